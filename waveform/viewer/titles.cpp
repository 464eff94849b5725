// The Titles and Captions dialog: title, subtitle, comment, the X caption, each plot's Y caption
// and plot 1's right-axis caption. Y captions are edited in working copies so that switching
// plots inside the dialog keeps what was typed; nothing changes before OK.
#include <cstring>
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/commands.h"
#include "viewer/dialogutil.h"
#include "viewer/labels.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"

// Edits the plot texts in one dialog. EditPlotTitles loads the captions into gYCaptionCopies, runs
// the dialog, then refreshes the status bar and redraws. InitLabelsDialog fills the controls,
// SelectYCaptionPlot swaps the single Y caption field between plots, and ReadLabelsDialog writes
// the texts to the plots on OK. gYCaptionPlot says which copy the field shows, so the field must
// be saved into that copy before the index changes.
int gYCaptionPlot = 0;
// Marks captions the user typed over, indexed like gYCaptionCopies, with 8 for plot 1's right
// axis.
int gCaptionEdited[9] = {};

namespace {

char gYCaptionCopies[9][64];  // eight Y captions and plot 1's right-axis caption

bool Modified(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0) != 0; }

void InitLabelsDialog(HWND dialog) {
  SetDlgItemText(dialog, 4101, gPlotTitleText.text);
  SetDlgItemText(dialog, 4102, gPlotSubtitleText.text);
  SetDlgItemText(dialog, 4103, gPlotCommentText.text);
  SetDlgItemText(dialog, 4104, gXAxis.caption);
  // The choice outlives the dialog, so it is brought back into 0 to 7 before it indexes the
  // copies; 2 checks button 4108.
  if (gYCaptionPlot < 0 || gYCaptionPlot > 7) gYCaptionPlot = 0;
  CheckRadioButton(dialog, 4106, 4113, 4106 + gYCaptionPlot);
  for (int p = 1; p < gPlotCount && p < MAX_PLOTS; ++p) EnableWindow(GetDlgItem(dialog, 4106 + p), TRUE);
  SetDlgItemText(dialog, 4105, gYCaptionCopies[gYCaptionPlot]);
  if (gPlotCount > 0 && RightAxisInUse(gPlotTable[0])) {
    SetDlgItemText(dialog, 4114, gYCaptionCopies[8]);
    EnableWindow(GetDlgItem(dialog, 4114), TRUE);
  }
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 4101)), TRUE);
}

void SelectYCaptionPlot(HWND dialog) {
  int found = -1;
  for (int p = 0; p < gPlotCount && p < MAX_PLOTS && found < 0; ++p)
    if (IsDlgButtonChecked(dialog, 4106 + p) == BST_CHECKED) found = p;
  if (found < 0 || found == gYCaptionPlot) return;
  // Saves the outgoing text under the old index; once gYCaptionPlot has moved on, it would land in
  // another plot's copy.
  if (Modified(dialog, 4105)) {
    GetDlgItemText(dialog, 4105, gYCaptionCopies[gYCaptionPlot], 64);
    gCaptionEdited[gYCaptionPlot] = 1;
  }
  gYCaptionPlot = found;
  SetDlgItemText(dialog, 4105, gYCaptionCopies[found]);
  // Text loaded by the program must not count as typed at the next switch or on OK.
  SendDlgItemMessage(dialog, 4105, EM_SETMODIFY, 0, 0);
}

void ReadLabelsDialog(HWND dialog) {
  if (Modified(dialog, 4101)) GetDlgItemText(dialog, 4101, gPlotTitleText.text, 256);
  if (Modified(dialog, 4102)) GetDlgItemText(dialog, 4102, gPlotSubtitleText.text, 256);
  if (Modified(dialog, 4103)) GetDlgItemText(dialog, 4103, gPlotCommentText.text, 256);
  if (Modified(dialog, 4104)) GetDlgItemText(dialog, 4104, gXAxis.caption, 64);
  // The field on show has not been saved by a switch, so it must reach its copy before the loop
  // writes the copies back.
  if (Modified(dialog, 4105)) {
    GetDlgItemText(dialog, 4105, gYCaptionCopies[gYCaptionPlot], 64);
    gCaptionEdited[gYCaptionPlot] = 1;
  }
  for (int p = 0; p < gPlotCount && p < MAX_PLOTS; ++p)
    wv::CopyText(gPlotTable[p].yAxis.caption, sizeof gPlotTable[p].yAxis.caption, gYCaptionCopies[p]);
  // The right caption has its own field, which plot switching leaves alone, so it goes straight to
  // the plot without passing through copy 8.
  if (Modified(dialog, 4114)) {
    GetDlgItemText(dialog, 4114, gPlotTable[0].rightAxis.caption, 64);
    gCaptionEdited[8] = 1;
  }
}

INT_PTR EditLabelsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: InitLabelsDialog(dialog); return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id >= 4106 && id <= 4113) {
        SelectYCaptionPlot(dialog);
        return FALSE;
      }
      if (id == IDOK) {
        ReadLabelsDialog(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, id);
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

// Reloading the copies at each opening drops what a cancelled dialog left in them. Returns 1 on
// OK, and 0 on Cancel or when the dialog could not run.
int EditPlotTitles(HWND window) {
  for (auto& c : gYCaptionCopies) c[0] = '\0';
  for (int p = 0; p < gPlotCount && p < MAX_PLOTS; ++p)
    wv::CopyText(gYCaptionCopies[p], 64, gPlotTable[p].yAxis.caption);
  if (gPlotCount > 0 && RightAxisInUse(gPlotTable[0])) wv::CopyText(gYCaptionCopies[8], 64, gPlotTable[0].rightAxis.caption);
  INT_PTR r = RunViewerDialog(window, "KV_IDD_LABELS_EDIT", EditLabelsDlgProc);
  if (r == -1) return 0;
  SetStatusBarText(2, gPlotCommentText.text, 0);
  RedrawPlotWindow(window);
  return r == IDOK ? 1 : 0;
}
