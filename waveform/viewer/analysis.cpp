// Which analysis and data class the viewer shows: chosen at once when the data or the autoplot
// requests leave one choice, otherwise in the Select Analysis/Data Source dialog.
#include <cstring>
#include "data/hooks.h"
#include "data/listing.h"
#include "data/store.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"
#include "viewer/plotselect.h"

// Decides which analysis type and data class (0 binary, 1 text) the viewer shows, and stores them
// in gAnalysisState[0] and gDataSourceClass[0]. It tabulates what the loaded data hold, settles
// the matter at once where it can, and otherwise opens a dialog with a preset choice. Mode 1
// narrows the choice by the autoplot requests, while mode 0 offers each type that has data. The
// result is 1 for a choice made, 0 for none, and -1 when there are no data or only an operating
// point.
int gFraTableRead = 0;

namespace {

constexpr int kTypes = 8;

// Arrays are indexed by analysis type. count adds the two class flags, so it runs from 0 to 2: a
// type held in both classes counts 2 and still needs a question about the class.
struct Availability {
  int binary[kTypes];
  int text[kTypes];
  int count[kTypes];
  int enabled[kTypes];
  int total;
};

// Carries the preset into the dialog and the choice out of it. The pointer a refers to a local of
// SelectAnalysis, so it is valid only while that call runs.
struct DialogState {
  Availability* a;
  int type;
  int dataClass;
  const char* title;
} gDialog;

// Whether the data hold operating-point values and nothing else.
bool OperatingPointOnly() {
  // Tests presence only; that nothing else is there follows from a.total being 0 at the call.
  for (int c = 0; c < 2 && c < gDataClassCount; ++c)
    if (gDataClasses[c].typeCount[ANALYSIS_DC_OP] > 0) return true;
  return false;
}

// Gives a flag, not the number of vectors; a class that does not exist counts as 0.
int Count(int dataClass, int k) {
  return dataClass < gDataClassCount && gDataClasses[dataClass].typeCount[k] > 0 ? 1 : 0;
}

// An entry with analysis -1 applies to every type, but counts here only for types with entries of
// their own in entryCount.
bool AutoplotFlag(int k) {
  if (k >= AUTOPLOT_ANALYSES) return false;
  for (AutoplotEntry* e = gChartSetup.head; e; e = e->next)
    if (e->analysis == k || (e->analysis == -1 && gChartSetup.entryCount[k] > 0)) return true;
  return false;
}

void ShowClassButtons(HWND dialog, int k) {
  EnableWindow(GetDlgItem(dialog, 4110), gDialog.a->binary[k]);
  EnableWindow(GetDlgItem(dialog, 4111), gDialog.a->text[k]);
}

INT_PTR SelectAnalysisProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  Availability& a = *gDialog.a;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(dialog, gDialog.title);
      for (int k = 0; k < kTypes; ++k) {
        // A type without a button in the dialog gives a null handle and is passed over, here and
        // on OK.
        HWND b = GetDlgItem(dialog, 4101 + k);
        if (b) EnableWindow(b, a.enabled[k]);
      }
      CheckDlgButton(dialog, 4101 + gDialog.type, BST_CHECKED);
      ShowClassButtons(dialog, gDialog.type);
      CheckDlgButton(dialog, gDialog.dataClass == 0 ? 4110 : 4111, BST_CHECKED);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id >= 4101 && id < 4101 + kTypes) {
        int k = id - 4101;
        ShowClassButtons(dialog, k);
        // A newly picked type starts on binary data when it has them, otherwise on text.
        CheckDlgButton(dialog, 4110, a.binary[k] ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, 4111, a.binary[k] ? BST_UNCHECKED : BST_CHECKED);
        return TRUE;
      }
      if (id == IDOK) {
        // Starting from the preset keeps a valid type when no enabled button is checked.
        int type = gDialog.type;
        for (int k = 0; k < kTypes; ++k) {
          HWND b = GetDlgItem(dialog, 4101 + k);
          if (b && a.enabled[k] && IsDlgButtonChecked(dialog, 4101 + k) == BST_CHECKED) {
            type = k;
            break;
          }
        }
        gDialog.type = type;
        if (a.binary[type] && IsDlgButtonChecked(dialog, 4110) == BST_CHECKED) gDialog.dataClass = 0;
        else if (a.text[type] && IsDlgButtonChecked(dialog, 4111) == BST_CHECKED) gDialog.dataClass = 1;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, id);
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

int SelectAnalysis(int mode) {
  if (gDataVectorCount <= 0) {
    ShowViewerInfo("No data available");
    return -1;
  }
  Availability a{};
  for (int k = 0; k < kTypes; ++k) {
    a.binary[k] = Count(0, k);
    a.text[k] = Count(1, k);
    a.count[k] = a.binary[k] + a.text[k];
    a.total += a.count[k];
  }
  if (a.total == 1 && a.count[ANALYSIS_PZ]) {
    gAnalysisState[0] = ANALYSIS_PZ;
    gDataSourceClass[0] = a.text[ANALYSIS_PZ] ? 1 : 0;
    return 1;
  }
  // An FFT request lets type 3 be chosen on the strength of type 2's data. total keeps its value,
  // as it counts only what was loaded.
  if (gChartSetup.fftRequested && gChartSetup.entryCount[ANALYSIS_AC] > 0) {
    a.count[3] = a.count[2];
    a.binary[3] = a.binary[2];
    a.text[3] = a.text[2];
  }
  int type = -1, dataClass = gDataSourceClass[0];
  if (mode == 1) {
    int n = 0;
    bool other = false;
    for (int k = 0; k < kTypes; ++k) {
      if (!AutoplotFlag(k) || a.count[k] == 0) continue;
      ++n;
      // Type 0 is only a placeholder that a later match replaces: with 0 and 2 both matching, type
      // ends as 2, n as 2 and other as true.
      if (type < 0 || type == 0) type = k;
      dataClass = a.binary[k] ? 0 : 1;
      if (k == 0) other = true;
    }
    if (gFraTableRead && n > 0 && a.text[ANALYSIS_FOURIER]) {
      gAnalysisState[0] = ANALYSIS_FOURIER;
      gDataSourceClass[0] = 1;
      return 1;
    }
    // When no requested type has data, the types with text data become the candidates.
    if (n == 0) {
      for (int k = 0; k < kTypes; ++k) {
        if (!a.text[k]) continue;
        ++n;
        if (type < 0 || type == 0) type = k;
        dataClass = 1;
      }
    }
    if (n == 1) {
      gAnalysisState[0] = type;
      gDataSourceClass[0] = dataClass;
      return 1;
    }
    // Type 0 stays in the running only if it yields autoplot variables. Otherwise its count is
    // cleared so the dialog cannot offer it, and with two candidates the other one is taken at
    // once.
    if (n >= 2 && other) {
      if (CountAutoplotVariables(0, dataClass) > 0) {
        type = 0;
        if (n == 2) {
          gAnalysisState[0] = 0;
          gDataSourceClass[0] = dataClass;
          return 1;
        }
      } else {
        a.count[0] = 0;
        if (n == 2) {
          for (int k = 1; k < kTypes; ++k)
            if (AutoplotFlag(k) && a.count[k] > 0) type = k;
          gAnalysisState[0] = type;
          gDataSourceClass[0] = a.binary[type] ? 0 : 1;
          return 1;
        }
        if (type == 0) type = -1;
      }
    }
  }
  int m = 0, first = -1;
  for (int k = 0; k < kTypes; ++k) {
    a.enabled[k] = a.count[k] > 0 && (mode == 0 || AutoplotFlag(k) || a.text[k]);
    if (a.enabled[k]) {
      ++m;
      if (first < 0) first = k;
    }
  }
  const int shown = gAnalysisState[0];
  int preset;
  // The preset prefers the type already shown, then AC if none is shown yet, then the autoplot
  // candidate, then the first enabled type.
  if (shown >= 0 && shown < kTypes && a.enabled[shown]) preset = shown;
  else if (shown < 0 && a.enabled[ANALYSIS_AC]) preset = ANALYSIS_AC;
  else if (type >= 0) preset = type;
  else preset = first;
  if (m == 0 || preset < 0) {
    // Without a sweep there is nothing to draw: an operating point alone would otherwise leave
    // New Plot and Add Trace doing nothing without a word.
    if (a.total == 0 && OperatingPointOnly()) {
      ShowViewerInfo("This file holds only a DC operating point: one value per variable and no sweep "
                     "to plot.\nRun a DC sweep, transient or AC analysis to plot waveforms, or show the "
                     "bias values on the schematic (DC bias display or probe).");
      return -1;
    }
    return 0;
  }
  int presetClass = a.binary[preset] ? 0 : 1;
  if (m == 1 && a.count[preset] == 1) {
    gAnalysisState[0] = preset;
    gDataSourceClass[0] = presetClass;
    return 1;
  }
  // For a histogram, loading the variables is itself the test: type 0 with text data is tried, and
  // the earlier state comes back if no trace results.
  if (mode == 1 && gChartSetup.chartKind == CHART_HISTOGRAM && a.enabled[0]) {
    int savedA = gAnalysisState[0], savedC = gDataSourceClass[0];
    gAnalysisState[0] = 0;
    gDataSourceClass[0] = 1;
    LoadAutoplotVariables();
    if (gTraceCount > 0) return 1;
    gAnalysisState[0] = savedA;
    gDataSourceClass[0] = savedC;
  }
  gDialog = {&a, preset, presetClass,
             mode == 0 ? "Select Analysis/Data Source" : "Select Autoplot Analysis/Data Source"};
  INT_PTR r = RunViewerDialog(gViewerWindow, "KV_IDD_SELANALYSIS", SelectAnalysisProc);
  if (r != 1) {
    // After a cancel the preset is still stored if no analysis was set, so the state does not stay
    // negative.
    if (shown < 0) gAnalysisState[0] = preset;
    return 0;
  }
  gAnalysisState[0] = gDialog.type;
  gDataSourceClass[0] = gDialog.dataClass;
  return 1;
}
