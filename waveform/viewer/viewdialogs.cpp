// Page setup (margins in percent, monochrome, doubled printer pens), the status summary of the
// listing and the data store, and starting the output browser on the loaded file.
#include "viewer/viewdialogs.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "data/hooks.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/store.h"
#include "platform/process.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/dialogutil.h"
#include "viewer/drawing.h"
#include "viewer/fields.h"
#include "viewer/fonts.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/render.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace {

// Two modal dialogs and the launch of external programs. The page setup dialog copies the page
// margins and two print flags from global state into its controls, and writes them back only when
// OK passes the margin checks. gMarginFields carries the field descriptions from the dialog's
// start to that read, so initialisation has to run first. The status dialog only reads the listing
// summary, data classes and traces to fill its controls. Starting the browser goes through the
// general command starter, which builds one command line and reports a failed start.
wv::NumberField gMarginFields[4];

void InitPageSetupDialog(HWND dialog) {
  for (int k = 0; k < 4; ++k) {
    // Margins are stored as fractions and shown as percent, so 0.05 appears as 5. Controls 103 to
    // 106 follow the order of gPageMargins.
    gMarginFields[k] = wv::NumberField{103 + k, 3, 10, 0, gPageMargins[k] * 100};
    wv::ShowDialogNumber(dialog, &gMarginFields[k]);
  }
  CheckDlgButton(dialog, 107, gPrintMonochrome ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, 108, gDoublePrintPen ? BST_CHECKED : BST_UNCHECKED);
  SetFocus(GetDlgItem(dialog, 103));
}

bool ReadPageSetupDialog(HWND dialog) {
  // Values are collected in a local array first, so a rejected pair leaves the global margins and
  // print flags untouched.
  double margins[4];
  for (int k = 0; k < 4; ++k) {
    // A field that yields no number keeps the margin already in force.
    margins[k] = gPageMargins[k];
    if (wv::GetDialogNumber(dialog, &gMarginFields[k]) == 1) {
      double v = gMarginFields[k].value;
      // Out-of-range input becomes 0 rather than the nearest limit: 150 gives 0, not 100. The
      // negated test also catches NaN, which fails both comparisons.
      if (!(v >= 0 && v <= 100)) v = 0;
      margins[k] = v / 100;
    }
  }
  // The first two margins share the page width, so 60 and 40 percent are refused because nothing
  // would remain between them.
  if (margins[0] + margins[1] >= 1) {
    ShowViewerInfo("Invalid horizontal margins");
    SetFocus(GetDlgItem(dialog, 103));
    return false;
  }
  if (margins[2] + margins[3] >= 1) {
    ShowViewerInfo("Invalid vertical margins");
    SetFocus(GetDlgItem(dialog, 105));
    return false;
  }
  bool changed = false;
  for (int k = 0; k < 4; ++k) {
    changed = changed || margins[k] != gPageMargins[k];
    gPageMargins[k] = margins[k];
  }
  // Printing keeps margins the user typed (until the paper is turned).
  if (changed) wv::gPageMarginsUserSet = 1;
  gPrintMonochrome = IsDlgButtonChecked(dialog, 107) == BST_CHECKED;
  gDoublePrintPen = IsDlgButtonChecked(dialog, 108) == BST_CHECKED;
  return true;
}

INT_PTR PageSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    // FALSE keeps the focus that initialisation set on the first margin; TRUE would let Windows
    // choose the focus itself.
    case WM_INITDIALOG: InitPageSetupDialog(dialog); return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // After a failed check the dialog stays open with the typed text for correction.
        if (ReadPageSetupDialog(dialog)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

void SetNumber(HWND dialog, int id, long long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", n);
  SetDlgItemText(dialog, id, text);
}

void FillViewStatusDialog(HWND dialog) {
  SetDlgItemText(dialog, 4130, gListingInfo.titleLine);
  const char* sub = gListingInfo.commentLine;
  while (*sub == ' ' || *sub == '*') ++sub;
  SetDlgItemText(dialog, 4131, sub);
  SetDlgItemText(dialog, 4132, gListingInfo.jobTimeText);
  SetNumber(dialog, 4119, gListingInfo.errorCount);
  SetNumber(dialog, 4120, gListingInfo.warningCount);
  // The order here fixes the dialog row each analysis type lands in, since the control numbers
  // below are computed from the index.
  const int types[6] = {ANALYSIS_DC_SWEEP, ANALYSIS_TRANSIENT, ANALYSIS_AC, ANALYSIS_NOISE, ANALYSIS_DISTORTION,
                        ANALYSIS_OTHER};
  // A class that is not loaded counts as zero instead of being read past the end of the loaded
  // classes.
  auto count = [](int c, int a) { return c < gDataClassCount ? gDataClasses[c].typeCount[a] : 0; };
  auto points = [](int c, int a) { return c < gDataClassCount ? gDataClasses[c].maxPoints[a] : 0; };
  for (int k = 0; k < 6; ++k) {
    int a = types[k];
    // Each row takes three consecutive controls: class 1, class 0, then their sum. For AC, k is 2,
    // giving 4107, 4108 and 4109, with the larger point count in 4123.
    SetNumber(dialog, 4101 + 3 * k, count(1, a));
    SetNumber(dialog, 4102 + 3 * k, count(0, a));
    SetNumber(dialog, 4103 + 3 * k, count(0, a) + count(1, a));
    char text[32];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(std::max(points(0, a), points(1, a))));
    SetDlgItemText(dialog, 4121 + k, text);
  }
  long long vectors = 0;
  for (int c = 0; c < 2 && c < gDataClassCount; ++c) vectors += gDataClasses[c].count;
  SetNumber(dialog, 4127, vectors);
  SetNumber(dialog, 4129, gTraceCount);
  int largest = 0;
  // Traces without a Y vector are skipped; with no usable trace the result stays 0.
  for (int i = 0; i < gTraceCount; ++i)
    if (gTraceItems[i]->yVector && gTraceItems[i]->yVector->pointCount > largest) largest = gTraceItems[i]->yVector->pointCount;
  SetNumber(dialog, 4128, largest);
}

INT_PTR ViewStatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: FillViewStatusDialog(dialog); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

int ShowPageSetupDialog(HWND window) {
  INT_PTR r = RunViewerDialog(window, "KV_IDD_PAGESETUP", PageSetupDlgProc);
  return r == IDOK ? 1 : 0;
}

int OpenViewStatusDialog(HWND window) {
  INT_PTR r = RunViewerDialog(window, "KV_IDD_VIEW_STATUS", ViewStatusDlgProc);
  // Only a dialog that could not be created gives 0; closing it either way counts as success.
  if (r == -1) return 0;
  return 1;
}

unsigned RunExternalCommand(const char* program, const char* argument1, const char* argument2, int showCommand) {
  // Arguments are joined with plain spaces and not quoted here, so a caller must quote one that
  // contains spaces.
  std::string line = program ? program : "";
  if (argument1 && argument1[0]) line += std::string(" ") + argument1;
  if (argument2 && argument2[0]) line += std::string(" ") + argument2;
  // The command line has room for 511 characters; a longer one is refused rather than cut, which
  // could start the program on another file.
  if (line.size() > 511) {
    ShowViewerError(0, "Command: %.200s...\ntoo long to start", line.c_str());
    return 0;
  }
  UINT result = WinExec(line.c_str(), static_cast<UINT>(showCommand));
  // WinExec signals failure with values below 32, and that value is both shown and returned.
  if (result < 32) ShowViewerError(0, "Command: %s failed.\nError code %d", line.c_str(), static_cast<int>(result));
  return result;
}

unsigned BrowseOutputFile() {
  // With no file loaded this returns 0 silently, without an error message.
  if (!gDataFileName[0]) return 0;
  // A quote inside the name would end the quoted argument early and split the name in two.
  if (std::strchr(gDataFileName, '"')) {
    ShowViewerError(0, "Command: LISDORN.EXE \"%s\" failed.\nError code %d", gDataFileName, 0);
    return 0;
  }
  std::string quoted = std::string("\"") + gDataFileName + "\"";
  return RunExternalCommand("LISDORN.EXE", quoted.c_str(), nullptr, SW_SHOW);
}
