// Plot format slots: slot n of data file D.OUT is D.Fnn. The recall dialog lists the slots in use
// and the groups of settings to apply; the save dialog lists all hundred with their descriptions.
#include "viewer/formatslots.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "data/hooks.h"
#include "data/openfile.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/cursors.h"
#include "viewer/dialogutil.h"
#include "viewer/formatfile.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/settings.h"
#include "viewer/status.h"
#include "viewer/text.h"

namespace {

// Recall dialog check boxes, by recall option.
constexpr int kRecallBoxes[12] = {4103, 4104, 4105, 4106, 4108, 4107, 4109, 4110, 4114, 4111, 4113, 4112};

// captions and slots run in parallel: list row i shows captions[i] and stands for slots[i],
// because unused slots are not listed. A chosenPath takes precedence over the row.
struct RecallDialogState {
  std::vector<std::string> captions;
  std::vector<int> slots;
  char chosenPath[260] = "";
};
RecallDialogState gRecall;
// A list row, not a slot number. It lives outside gRecall so that the choice outlasts the dialog.
int gRecallIndex = 0;

// Here the row is the slot number itself, since all the slots are listed in order.
struct SaveDialogState {
  std::vector<std::string> captions;
  int selected = 1;
  char description[256] = "";
  char chosenPath[260] = "";
};
SaveDialogState gSave;

// Working copy for the options dialog; gPlotOptions changes only in EditFormatOptions, after the
// dialog has closed. changed means that a control was used, even if the values end up the same.
struct FormatOptionsWork {
  PlotOptions options;
  int changed;
};
FormatOptionsWork gFormatOptionsWork;

// The prefix is four characters for slots 0 to 99, as in "07: Gain", and SaveFormatDlgProc cuts
// off exactly that many, so both must change together.
std::string SlotCaption(int slot, const char* description) {
  char text[300];
  std::snprintf(text, sizeof text, "%2.2d: %s", slot, description);
  return text;
}

// path must have room for 260 characters. It is written only when the user accepts a file, so a
// cancelled choice keeps an earlier one.
bool ChooseFormatFile(HWND owner, char* path, bool mustExist) {
  char file[300];
  if (mustExist) wv::CopyText(file, sizeof file, "*.F*");
  else std::snprintf(file, sizeof file, "%.258s*", gFormatFileBase);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The literal's own terminator supplies the second zero that ends the filter list.
  ofn.lpstrFilter = "Format Files(*.F*)\0*.F*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Select Plot Format File";
  ofn.lpstrDefExt = "FMT";
  ofn.Flags = (mustExist ? OFN_FILEMUSTEXIST : 0) | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  BOOL ok = mustExist ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
  if (!ok) {
    // Zero means that the user cancelled, which needs no message.
    unsigned long error = CommDlgExtendedError();
    if (error) {
      char text[64];
      std::snprintf(text, sizeof text, "GetOpenFileName error 0x%lx", error);
      if (mustExist) ShowViewerError(0, "Open error: %s", text);
      else ShowViewerError(0, "%s", text);
    }
    return false;
  }
  wv::CopyText(path, 260, file);
  return true;
}

INT_PTR RecallFormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (const std::string& c : gRecall.captions)
        SendDlgItemMessage(dialog, 4102, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.c_str()));
      SendDlgItemMessage(dialog, 4102, LB_SETCURSEL, static_cast<WPARAM>(gRecallIndex), 0);
      for (int k = 0; k < 12; ++k) CheckDlgButton(dialog, kRecallBoxes[k], gRecallOptions[k] ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // The dialog stays open; RecallPlotFormat uses the path once OK has been pressed.
        case 4115: ChooseFormatFile(dialog, gRecall.chosenPath, true); return TRUE;
        case IDOK: {
          // LB_GETCURSEL gives -1 when nothing is selected, which becomes row 0.
          int index = static_cast<int>(SendDlgItemMessage(dialog, 4102, LB_GETCURSEL, 0, 0));
          gRecallIndex = index >= 0 ? index : 0;
          for (int k = 0; k < 12; ++k) gRecallOptions[k] = IsDlgButtonChecked(dialog, kRecallBoxes[k]) == BST_CHECKED;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// Preselects the lowest free slot from 1 up, since slot 0 holds the last session: with 0, 1 and 3
// in use it is 2. If none is free, it is slot 1.
void BuildSaveCaptions() {
  gSave.captions.clear();
  int firstFree = -1;
  for (int slot = 0; slot < 100; ++slot) {
    char description[256];
    bool used = ReadFormatSlotDescription(slot, description) != 0;
    gSave.captions.push_back(SlotCaption(slot, used ? description : ""));
    if (!used && slot >= 1 && firstFree < 0) firstFree = slot;
  }
  gSave.selected = firstFree > 0 ? firstFree : 1;
}

void FillFormatSlotDialog(HWND dialog) {
  SetDlgItemText(dialog, 4103, gSave.description);
  SendDlgItemMessage(dialog, 4104, LB_RESETCONTENT, 0, 0);
  for (const std::string& c : gSave.captions)
    SendDlgItemMessage(dialog, 4104, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.c_str()));
  SendDlgItemMessage(dialog, 4104, LB_SETCURSEL, static_cast<WPARAM>(gSave.selected), 0);
}

// Joins the Y captions of the plots with semicolons and adds the X caption: A and B over T give
// "A;B vs T".
void DefaultSaveDescription() {
  std::string d;
  for (int p = 0; p < gPlotCount; ++p) d += std::string(p ? ";" : "") + gPlotTable[p].yAxis.caption;
  d += std::string(" vs ") + gXAxis.caption;
  wv::CopyText(gSave.description, sizeof gSave.description, d.c_str());
}

INT_PTR SaveFormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: FillFormatSlotDialog(dialog); return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Is -1 when no row is selected, so the cases below have to allow for that.
      int index = static_cast<int>(SendDlgItemMessage(dialog, 4104, LB_GETCURSEL, 0, 0));
      switch (id) {
        case 4104:
          if (HIWORD(wParam) == LBN_SELCHANGE && index >= 0 && index < 100) {
            const std::string& c = gSave.captions[static_cast<std::size_t>(index)];
            // Offers the slot's description for reuse: "07: Gain" gives "Gain". The caption of an
            // unused slot has just its four-character prefix and clears the field.
            SetDlgItemText(dialog, 4103, c.size() >= 5 ? c.c_str() + 4 : "");
            SetFocus(GetDlgItem(dialog, IDOK));
          }
          return TRUE;
        case 4102: ChooseFormatFile(dialog, gSave.chosenPath, false); return TRUE;
        case 4105:
          if (index >= 0) DeleteFormatSlotFile(index);
          // The captions and the preselected slot depend on which files exist, so both are worked
          // out again after a deletion. A typed description gives way to the default one.
          BuildSaveCaptions();
          DefaultSaveDescription();
          FillFormatSlotDialog(dialog);
          return TRUE;
        case 4106:
          if (AskViewerQuestion(0, "Are you sure you want to delete all the format files for this project?") == 1) {
            // Includes slot 0, the file of the last session.
            for (int slot = 0; slot < 100; ++slot) DeleteFormatSlotFile(slot);
            BuildSaveCaptions();
            DefaultSaveDescription();
            FillFormatSlotDialog(dialog);
          }
          return TRUE;
        case IDOK:
          // May be -1, for which SavePlotFormat takes slot 0.
          gSave.selected = index;
          GetDlgItemText(dialog, 4103, gSave.description, sizeof gSave.description);
          EndDialog(dialog, IDOK);
          return TRUE;
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// Values outside a group's range still check one of its buttons: a gridMode of 7 is shown as 2, a
// direction of 7 as 0.
void ShowFormatOptions(HWND dialog, const PlotOptions& o) {
  CheckRadioButton(dialog, 4101, 4103, 4101 + (o.gridMode >= 0 && o.gridMode <= 2 ? o.gridMode : 2));
  CheckRadioButton(dialog, 4104, 4105, o.areaShape == 0 ? 4104 : 4105);
  CheckRadioButton(dialog, 4108, 4110, 4108 + (o.direction >= 0 && o.direction <= 2 ? o.direction : 0));
  CheckRadioButton(dialog, 4115, 4117, o.plottingMode < 0 ? 4115 : o.plottingMode == 0 ? 4116 : 4117);
  CheckDlgButton(dialog, 4111, o.traceInfo ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, 4112, o.runInfo ? BST_CHECKED : BST_UNCHECKED);
}

// The reverse of ShowFormatOptions, with the same ids. The last value of each chain also covers a
// group with no button checked. labelTraces has no control here and is left alone.
void ReadFormatOptions(HWND dialog, PlotOptions* o) {
  auto on = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
  o->gridMode = on(4101) ? 0 : on(4102) ? 1 : 2;
  o->plottingMode = on(4115) ? -1 : on(4116) ? 0 : 1;
  o->direction = on(4108) ? 0 : on(4109) ? 1 : 2;
  o->areaShape = on(4104) ? 0 : 1;
  o->traceInfo = on(4111) ? 1 : 0;
  o->runInfo = on(4112) ? 1 : 0;
}

INT_PTR FormatOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: ShowFormatOptions(dialog, gPlotOptions); return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // The ranges leave out 4113 and 4114, which are commands handled below.
      if ((id >= 4101 && id <= 4105) || (id >= 4108 && id <= 4112) || (id >= 4115 && id <= 4117)) {
        gFormatOptionsWork.changed = 1;
        return FALSE;
      }
      switch (id) {
        case IDOK:
        case 4113:
          // If no control was used, options is still the copy that EditFormatOptions made of the
          // current settings.
          if (gFormatOptionsWork.changed) ReadFormatOptions(dialog, &gFormatOptionsWork.options);
          if (id == 4113) {
            // The saved options keep their own labelTraces, because this dialog does not offer it.
            int labels = gSavedPlotOptions.labelTraces;
            gSavedPlotOptions = gFormatOptionsWork.options;
            gSavedPlotOptions.labelTraces = labels;
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        case 4114: {
          ResetFormatOptions();
          int labels = gFormatOptionsWork.options.labelTraces;
          gFormatOptionsWork.options = gSavedPlotOptions;
          gFormatOptionsWork.options.labelTraces = labels;
          // Makes EditFormatOptions apply the saved values although no control was used.
          gFormatOptionsWork.changed = 1;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

// Numbers outside 1 to 99 become slot 0. Slot 7 gives the base name followed by "07".
void FormatSlotPath(char* out, int size, int slot) {
  if (slot < 1 || slot > 99) slot = 0;
  std::snprintf(out, static_cast<std::size_t>(size), "%s%2.2d", gFormatFileBase, slot);
}

// Returns 1 with the stored text, or 0 with an empty string if the file is missing, too short or
// does not start with the mark. description must hold 256 bytes.
int ReadFormatSlotDescription(int slot, char* description) {
  description[0] = '\0';
  char path[300];
  FormatSlotPath(path, sizeof path, slot);
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  char head[8 + 4 + 256];
  // After the mark it jumps to byte 64, behind the header field. Four version bytes come ahead of
  // the description, so the text starts at head + 8 + 4 = head + 12.
  bool ok = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, "*KelVANE", 8) == 0 && std::fseek(f, 64, SEEK_SET) == 0 &&
            std::fread(head + 8, 1, 4 + 256, f) == 4 + 256;
  std::fclose(f);
  if (!ok) return 0;
  std::memcpy(description, head + 12, 256);
  description[255] = '\0';
  return 1;
}

void DeleteFormatSlotFile(int slot) {
  char path[300];
  FormatSlotPath(path, sizeof path, slot);
  // A slot without a file is no error, so the result is not looked at.
  std::remove(path);
}

void SaveLastSessionFormat() {
  // With no plot loaded, the file of an earlier session stays as it is.
  if (!gPlotLoaded) return;
  char path[300];
  FormatSlotPath(path, sizeof path, 0);
  WritePlotFormatFile(path, "Last session");
}

// Returns 0 if the recall is switched off or there is no file, and 1 once it has been tried, even
// if the read failed.
int RecallLastSessionFormat() {
  if (!gAutoRecallFormat) return 0;
  char path[300];
  FormatSlotPath(path, sizeof path, 0);
  // Without a last-session file the analysis is asked for once, by the usual start-up.
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::fclose(f);
  if (SelectAnalysis(1) > 0) LoadAutoplotData();
  // No dialog sets the options on this path, and the reader takes them from the global, so they
  // are put to their defaults first.
  ResetRecallOptions();
  ShowStatusText("Recall plot format data...");
  if (ReadPlotFormatFile(path, 1)) {
    gPlotLoaded = 1;
    SetUpAndRedrawPlot();
  }
  return 1;
}

// Returns 0 only if the dialog did not end with OK; a failed read still gives 1, but without a
// redraw.
int RecallPlotFormat() {
  gRecall = RecallDialogState{};
  for (int slot = 0; slot < 100; ++slot) {
    char description[256];
    if (!ReadFormatSlotDescription(slot, description)) continue;
    gRecall.captions.push_back(SlotCaption(slot, description));
    gRecall.slots.push_back(slot);
  }
  // The list may have become shorter since the row was remembered.
  if (gRecallIndex >= static_cast<int>(gRecall.captions.size())) gRecallIndex = 0;
  ResetRecallOptions();
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_RECALL_FORMAT", RecallFormatDlgProc);
  if (r != IDOK) return 0;
  char path[300];
  if (gRecall.chosenPath[0]) {
    wv::CopyText(path, sizeof path, gRecall.chosenPath);
  } else {
    // Turns the row into a slot: with slots 0, 4 and 7 in use, row 2 is slot 7. An empty list
    // gives slot 0.
    int slot = gRecallIndex >= 0 && gRecallIndex < static_cast<int>(gRecall.slots.size()) ? gRecall.slots[gRecallIndex] : 0;
    FormatSlotPath(path, sizeof path, slot);
  }
  // Comes after path has been filled, because the chosen path is cleared with the rest.
  gRecall = RecallDialogState{};
  if (RecallPlotFormatFile(path)) {
    // A read can succeed and still leave no trace on the plot.
    gPlotLoaded = gTraceCount > 0;
    SetUpAndRedrawPlot();
  }
  return 1;
}

void SavePlotFormat() {
  gSave = SaveDialogState{};
  // This and the description must be ready before the dialog opens, since WM_INITDIALOG shows
  // gSave as it stands.
  BuildSaveCaptions();
  DefaultSaveDescription();
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_SAVE_FORMAT", SaveFormatDlgProc);
  if (r == IDOK) {
    char path[300];
    // A file chosen by name wins over the selected row.
    if (gSave.chosenPath[0]) wv::CopyText(path, sizeof path, gSave.chosenPath);
    else FormatSlotPath(path, sizeof path, gSave.selected >= 0 ? gSave.selected : 0);
    WritePlotFormatFile(path, gSave.description);
  }
  gSave = SaveDialogState{};
}

// Returns 1 for OK even when nothing was changed; in that case the plot is not redrawn and the
// cursors stay.
int EditFormatOptions() {
  gFormatOptionsWork.options = gPlotOptions;
  gFormatOptionsWork.changed = 0;
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_FORMATOPTIONS", FormatOptionsDlgProc);
  if (r != IDOK) return 0;
  if (gFormatOptionsWork.changed) {
    ClearCursors();
    gPlotOptions = gFormatOptionsWork.options;
    SetUpAndRedrawPlot();
  }
  return 1;
}
