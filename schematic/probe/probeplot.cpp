// Looking up and plotting what the waveform probe picked: the waveform names of a node, a device
// pin or a node pair in the last run's data, the probe's option dialogs, and the plot in the
// editor's waveform window.
#include "probe/waveprobe.h"

#include <cstring>

#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/store.h"
#include "platform/winuser.h"
#include "probe/embedded.h"
#include "probe/probe.h"
#include "viewer/autoplot.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/status.h"
#include "viewer/traces.h"
#include "viewer/varselect.h"

// Finds the waveforms behind a picked node, node pair or device pin and plots the one chosen. The
// routines pass their data through gProbeTarget: ResetProbeTarget clears the pick, the options
// dialog stores the analysis and data type, FindProbeTraces fills found and vectors from them, and
// PlotProbeTrace loads the trace that traceKind selects. The plot options dialog reads found, so
// the search has to come before it. File-level variables carry the last dialog choices from one
// probe to the next.
ProbeTarget gProbeTarget = {};

namespace {

// Choices remembered for the whole run of the editor.
int gLastAnalysis = -1;
// Holds the radio index 0 to 3, which is one more than dataTypeFilter; -1 means that nothing has
// been chosen yet.
int gLastDataType = -1;
// An index into found: 0 node voltage, 1 device current, 2 digital.
int gLastTraceKind = -1;
// Shared by the probe options and plot options dialogs, so a choice made in one is preset in the
// other.
int gPlotModeRadio = 0;

// The order must match selectedAnalysis and the radio buttons 330 to 332, because the index is
// used for all three.
constexpr int kAnalysisCodes[3] = {ANALYSIS_AC, ANALYSIS_DC_SWEEP, ANALYSIS_TRANSIENT};

// A selection outside 0 to 2 counts as transient, so the table is never read out of bounds.
int AnalysisCode() {
  const int a = gProbeTarget.selectedAnalysis;
  return a >= 0 && a < 3 ? kAnalysisCodes[a] : ANALYSIS_TRANSIENT;
}

// The search name is limited to 63 characters, while the callers format theirs in 128-byte
// buffers.
DataVector* FindProbeVector(const char* name) {
  char cut[64];
  CopyText(cut, name, sizeof cut);
  return FindDataVector(cut, 0, AnalysisCode(), -1, -1, 0);
}

void SetFound(int kind, const char* name, DataVector* vector) {
  gProbeTarget.found[kind].found = 1;
  CopyText(gProbeTarget.found[kind].name, name, sizeof gProbeTarget.found[kind].name);
  gProbeTarget.vectors[kind] = vector;
}

// A negative pinIndex means that no device pin was picked. Filter -1 lets every type through, and
// 1 asks for currents only.
int FindDeviceCurrentTrace() {
  const ProbeTarget& t = gProbeTarget;
  if (t.pinIndex < 0 || (t.dataTypeFilter != -1 && t.dataTypeFilter != 1)) return 0;
  char name[128];
  if (!FormDeviceCurrentName(t.deviceName, t.pinIndex, name, sizeof name)) return 0;
  DataVector* v = FindProbeVector(name);
  if (v == nullptr) return 0;
  SetFound(1, name, v);
  return 1;
}

// With a second node picked, both single voltages must exist. Nodes OUT and IN give the name
// V(OUT,IN), with the vector of V(OUT) in slot 0 and that of V(IN) in slot 3.
int FindNodeVoltageTrace() {
  const ProbeTarget& t = gProbeTarget;
  if (t.dataTypeFilter != -1 && t.dataTypeFilter != 0) return 0;
  char name[128];
  FormatText(name, sizeof name, "V(%s)", t.nodeName);
  DataVector* first = FindProbeVector(name);
  if (!t.secondNodePicked) {
    if (first == nullptr) return 0;
    SetFound(0, name, first);
    return 1;
  }
  char second[128];
  FormatText(second, sizeof second, "V(%s)", t.secondNodeName);
  DataVector* other = FindProbeVector(second);
  if (first == nullptr || other == nullptr) return 0;
  // The buffer is reused only after both lookups; the pair name itself is not searched for here.
  FormatText(name, sizeof name, "V(%s,%s)", t.nodeName, t.secondNodeName);
  SetFound(0, name, first);
  gProbeTarget.vectors[3] = other;
  return 1;
}

// Analysis 0 is AC, for which no digital trace is looked up.
int FindDigitalTrace() {
  const ProbeTarget& t = gProbeTarget;
  if (t.selectedAnalysis == 0 || (t.dataTypeFilter != -1 && t.dataTypeFilter != 2)) return 0;
  char name[128];
  FormatText(name, sizeof name, "D(%s)", t.nodeName);
  DataVector* v = FindProbeVector(name);
  if (v == nullptr) return 0;
  SetFound(2, name, v);
  return 1;
}

// ---- Dialogs ---------------------------------------------------------------------------------

// Cancel and the close box end a probe dialog with 0.
bool CancelsDialog(HWND dialog, UINT message, WPARAM wParam) {
  // The remembered choices are written only under IDOK, so leaving this way keeps the earlier
  // ones.
  if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
    EndDialog(dialog, 0);
    return true;
  }
  return false;
}

// Field 0 tells whether the analysis can be chosen; fields 1 to 3 do the same for the data types,
// in the order of buttons 334 to 336.
int Summary(int analysis, int field) { return gProbeTarget.summary[analysis][field]; }

INT_PTR ProbeOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (CancelsDialog(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      int analysis = gLastAnalysis;
      // A remembered analysis counts only while the current data has it. Otherwise transient is
      // preferred, then AC, then DC sweep.
      if (analysis < 0 || analysis > 2 || Summary(analysis, 0) == 0)
        analysis = Summary(2, 0) ? 2 : Summary(0, 0) ? 0 : 1;
      for (int a = 0; a < 3; ++a) EnableWindow(GetDlgItem(dialog, 330 + a), Summary(a, 0) != 0);
      CheckRadioButton(dialog, 330, 332, 330 + analysis);
      for (int k = 1; k <= 3; ++k) EnableWindow(GetDlgItem(dialog, 333 + k), Summary(analysis, k) != 0);
      int type = gLastDataType;
      // Type 0 sets no filter and needs no data. A remembered 3 falls back to 0 when the analysis
      // has no data of that type.
      if (type < 0 || type > 3 || (type > 0 && Summary(analysis, type) == 0)) type = 0;
      CheckRadioButton(dialog, 333, 336, 333 + type);
      CheckRadioButton(dialog, 338, 339, 338 + (gPlotModeRadio ? 1 : 0));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        ProbeTarget& t = gProbeTarget;
        t.selectedAnalysis = IsDlgButtonChecked(dialog, 331) ? 1 : IsDlgButtonChecked(dialog, 332) ? 2 : 0;
        const int type = IsDlgButtonChecked(dialog, 334) ? 1
                         : IsDlgButtonChecked(dialog, 335) ? 2
                         : IsDlgButtonChecked(dialog, 336) ? 3
                                                           : 0;
        // Moves the radio index to the filter's numbering: button 333 gives type 0 and filter -1,
        // button 335 gives type 2 and filter 1, currents.
        t.dataTypeFilter = type - 1;
        gPlotModeRadio = t.plotMultiple = IsDlgButtonChecked(dialog, 339) ? 1 : 0;
        gLastAnalysis = t.selectedAnalysis;
        gLastDataType = type;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

INT_PTR PlotOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (CancelsDialog(dialog, message, wParam)) return TRUE;
  ProbeTarget& t = gProbeTarget;
  switch (message) {
    case WM_INITDIALOG: {
      int kind = gLastTraceKind;
      // If the remembered kind was not found this time, a current is preferred to a voltage, and a
      // voltage to a digital trace.
      if (kind < 0 || kind > 2 || !t.found[kind].found) kind = t.found[1].found ? 1 : t.found[0].found ? 0 : 2;
      for (int k = 0; k < 3; ++k) {
        SetDlgItemText(dialog, 180 + k, t.found[k].found ? t.found[k].name : "");
        EnableWindow(GetDlgItem(dialog, 334 + k), t.found[k].found != 0);
      }
      CheckRadioButton(dialog, 334, 336, 334 + kind);
      CheckRadioButton(dialog, 338, 339, 338 + (gPlotModeRadio ? 1 : 0));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        t.traceKind = IsDlgButtonChecked(dialog, 335) ? 1 : IsDlgButtonChecked(dialog, 336) ? 2 : 0;
        gLastTraceKind = t.traceKind;
        gPlotModeRadio = t.plotMultiple = IsDlgButtonChecked(dialog, 339) ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// The choice lives in complexForm, which ResetProbeTarget leaves alone, so it carries over to the
// next probe.
INT_PTR ComplexOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (CancelsDialog(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      const int form = gProbeTarget.complexForm >= 0 && gProbeTarget.complexForm <= 6 ? gProbeTarget.complexForm : 0;
      CheckRadioButton(dialog, 102, 108, 102 + form);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        for (int i = 0; i <= 6; ++i)
          if (IsDlgButtonChecked(dialog, 102 + i)) gProbeTarget.complexForm = i;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

int RunDialog(const char* name, DLGPROC proc) {
  // The waveform window owns the dialog when it is open, otherwise the main window does.
  const INT_PTR r = DialogBoxParam(gInstance, name, gEmbeddedViewerWindow != nullptr ? gEmbeddedViewerWindow : gMainWindow,
                                   proc, 0);
  if (r == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return r == 1 ? 1 : 0;
}

}  // namespace

// Clears only the pick and the search results. The analysis, filter, plot mode and complex form
// stay as the dialogs set them, and the vectors are dropped without being freed here.
void ResetProbeTarget() {
  ProbeTarget& t = gProbeTarget;
  t.pinIndex = -1;
  t.traceKind = 0;
  t.secondNodePicked = 0;
  t.nodeName[0] = t.secondNodeName[0] = t.deviceName[0] = '\0';
  for (ProbeFoundTrace& f : t.found) f = ProbeFoundTrace{};
  for (DataVector*& v : t.vectors) v = nullptr;
}

// The pin number selects the terminal of J, M and Q devices: pin 1 of M1 gives IG(M1), pin 2 of Q1
// gives IE(Q1). Pins past the tables return 0. Other devices have one current whatever the pin, so
// R1 gives I(R1).
int FormDeviceCurrentName(const char* deviceName, int pin, char* out, int size) {
  if (deviceName == nullptr || deviceName[0] == '\0' || pin < 0) return 0;
  static const char* const kField[4] = {"ID(%s)", "IG(%s)", "IS(%s)", "IB(%s)"};
  static const char* const kBipolar[3] = {"IC(%s)", "IB(%s)", "IE(%s)"};
  const char* format = "I(%s)";
  // Clearing bit 0x20 turns a lower-case ASCII letter into its capital: q, 0x71, becomes Q, 0x51.
  switch (deviceName[0] & ~0x20) {  // the letter in either case
    case 'J': case 'M': format = pin < 4 ? kField[pin] : nullptr; break;
    case 'Q': format = pin < 3 ? kBipolar[pin] : nullptr; break;
    default: break;
  }
  if (format == nullptr) return 0;
  FormatText(out, static_cast<size_t>(size), format, deviceName);
  return 1;
}

// Returns how many kinds were found, 0 to 3. Nothing here clears found, so entries of an earlier
// search remain until ResetProbeTarget.
int FindProbeTraces() {
  gDataSourceClass[0] = 0;
  gAnalysisState[0] = AnalysisCode();
  int n = FindDeviceCurrentTrace();
  n += FindNodeVoltageTrace();
  if (gProbeTarget.selectedAnalysis != 0) n += FindDigitalTrace();
  return n;
}

int ShowProbeOptionsDialog() { return RunDialog("PROBE_WFM_DLG", ProbeOptionsProc); }
int ShowProbePlotOptionsDialog() { return RunDialog("PROBE_WFM_OPT_DLG", PlotOptionsProc); }
int ShowProbeComplexOptionsDialog() { return RunDialog("PROBE_COMPLEXOPTS_DLG", ComplexOptionsProc); }

int PlotProbeTrace() {
  ProbeTarget& t = gProbeTarget;
  if (t.traceKind < 0 || t.traceKind > 2) return 0;
  // A plot that replaces the last one drops its traces and setups before anything is loaded.
  if (!gFirstProbePlot && t.plotMultiple == 0) {
    ClearPlot();
    ResetPlotWindowState(nullptr);
    FreeChartSetupList();
  }
  gAnalysisState[0] = AnalysisCode();
  FreeVariableSelection(&gXVariableSelection);
  ResetVariableSelection(&gXVariableSelection);
  VariableSelection selections[2];
  for (VariableSelection& s : selections) ResetVariableSelection(&s);
  int count = 1;
  const char* name = t.found[t.traceKind].name;
  if (t.selectedAnalysis != 0) {
    CopyText(selections[0].name, name, sizeof selections[0].name);
  } else {
    // The complex form wanted: output forms DB, P, M, A, R, I, G, GV are numbers 0..7.
    static const int kForms[7][2] = {{0, 1}, {2, 1}, {1, -1}, {3, -1}, {4, 5}, {6, -1}, {7, -1}};
    const int* forms = kForms[t.complexForm >= 0 && t.complexForm <= 6 ? t.complexForm : 0];
    for (int i = 0; i < 2 && forms[i] >= 0; ++i) {
      CopyText(selections[i].baseName, name, sizeof selections[i].baseName);
      selections[i].name[0] = '\0';
      selections[i].form = forms[i];
      count = i + 1;
    }
  }
  // Taken after any clearing, so it shows whether loading added traces and at which index the new
  // ones start.
  const int tracesBefore = gTraceCount;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowStatusText("Loading plot data...");
  const int loaded = LoadPlotVariables(selections, count, 0);
  SetCursor(previous);
  CloseStatusWindow();
  // Freed before the result is tested, so the failure return releases them too.
  for (VariableSelection& s : selections) FreeVariableSelection(&s);
  if (loaded <= 0 || gTraceCount < 1 || gTraceCount == tracesBefore) {
    ShowViewerInfo("Probe circuit data %s not available", name);
    return 0;
  }
  ShowStatusText("Initializing plot...");
  // The layout steps run with chart kind 0; the saved kind is put back before the redraw.
  const int savedChart = gChartSetup.chartKind;
  gChartSetup.chartKind = 0;
  if (gFirstProbePlot || t.plotMultiple == 0) {
    SetPlotTitlesFromSource();
    ArrangePlotLayout();
  } else {
    DistributeTracesToPlots();
    CompactPlotList();
    // When some traces go to a right axis, slot 8 takes the first of them and gets its own
    // caption.
    if (AssignRightAxisTraces() != 0) {
      gPlotFirstTrace[8] = gPlotTable[0].firstRightTrace;
      MakePlotCaption(8, gPlotFirstTrace[8]);
    }
    // Only the added traces are initialized. With 2 before and 3 now, index 2 alone is set and the
    // older ones keep their attributes.
    for (int i = tracesBefore; i < gTraceCount; ++i) InitTraceAttributes(i, 0);
  }
  gChartSetup.chartKind = savedChart;
  CloseStatusWindow();
  SetUpAndRedrawPlot();
  gChartSetup.inUse = 1;
  // Cleared only on success, so after a failed first load the next attempt still counts as the
  // first plot.
  gFirstProbePlot = 0;
  return 1;
}

