// The Tools > Measure spec commands: each kind's set-up dialog (one dialog procedure for all,
// driven by a list of the controls and the set-up fields they show), the launchers that choose
// the analysis, run the dialog, measure and show the result, and the result dialogs of the gain
// and phase margins and of the waveform properties.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/expressions.h"
#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/dialogutil.h"
#include "viewer/fields.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using wv::CopyText;
using wv::UNSET_VALUE;

// Each SetUp function builds a MeasureDialog, a list of Bindings that ties control numbers to
// fields of a global MeasureSetup, and runs it. The dialog procedure fills the controls from those
// fields and writes edits back on OK. The measuring routine takes no arguments, so the global
// set-up is what carries the user's input to it and its case count back. Leaving the dialog
// without OK, or a measurement that returns 0 or less, ends the command without a result dialog.
// OnMeasureCommand maps command numbers to these functions.
int gBodePlotShown = 0;

namespace {

// The kind fixes what a Binding's field points to: a char array for kText, a double for kNumber
// and an int for the other four. InitBindings and ReadBindings cast on the kind alone, so a wrong
// pairing compiles and corrupts memory.
enum BindingKind { kText, kNumber, kValueMode, kEdge, kHarmonics, kLevel };

// The field pointer is borrowed, here from a global set-up, and must stay valid until the dialog
// has closed.
struct Binding {
  BindingKind kind;
  int id;
  void* field;
  int size;  // text: characters read back (with the terminator)
};

// Lives on the launcher's stack and reaches the dialog procedure by address, so it must outlast
// the dialog.
struct MeasureDialog {
  const char* templateName;
  const char* caption;  // null: the template's own
  std::vector<Binding> bindings;
};

// The size becomes the limit for GetDlgItemText in ReadBindings, so it must not exceed the array
// behind the field.
Binding Text(int id, char* field, int size = 64) { return {kText, id, field, size}; }
Binding Number(int id, double* field) { return {kNumber, id, field, 0}; }

// Loads the set-up into the controls when the dialog opens; ReadBindings is its inverse and must
// use the same value mappings.
void InitBindings(HWND dialog, const MeasureDialog& d) {
  for (const Binding& b : d.bindings) {
    switch (b.kind) {
      case kText: SetDlgItemText(dialog, b.id, static_cast<const char*>(b.field)); break;
      case kNumber: {
        wv::NumberField f{b.id, 6, 0, 0, *static_cast<double*>(b.field)};
        wv::ShowDialogNumber(dialog, &f);
        break;
      }
      case kValueMode: FillValueModeCombo(dialog, b.id, *static_cast<int*>(b.field)); break;
      case kEdge: {
        SendDlgItemMessage(dialog, b.id, CB_RESETCONTENT, 0, 0);
        for (const char* t : {"Any", "Rise", "Fall"})
          SendDlgItemMessage(dialog, b.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // The set-up stores 0 for any edge, 1 for rise and -1 for fall, while the list has Fall at
        // index 2, so -1 selects entry 2.
        int edge = *static_cast<int*>(b.field);
        SendDlgItemMessage(dialog, b.id, CB_SETCURSEL, static_cast<WPARAM>(edge < 0 ? 2 : edge), 0);
        break;
      }
      case kHarmonics: SetDlgItemInt(dialog, b.id, static_cast<UINT>(*static_cast<int*>(b.field)), FALSE); break;
      // The button range is fixed at 4108 to 4110 and the binding's own id is not used. Level 2,
      // for example, checks button 4110. The delay dialog uses the same numbers for other
      // controls, so a level binding cannot be added there as it stands.
      case kLevel: CheckRadioButton(dialog, 4108, 4110, 4108 + *static_cast<int*>(b.field)); break;
    }
    // Marks the edit controls as unmodified after filling them, so that a later modify flag means
    // typing by the user.
    if (b.kind == kText || b.kind == kNumber || b.kind == kHarmonics)
      SendDlgItemMessage(dialog, b.id, EM_SETMODIFY, 0, 0);
  }
}

// Only fields the user changed are read back: untouched ones keep the set-up's values.
void ReadBindings(HWND dialog, const MeasureDialog& d) {
  for (const Binding& b : d.bindings) {
    switch (b.kind) {
      case kText:
        // Skipping an unedited box also keeps a stored name that the control could only show in
        // part.
        if (SendDlgItemMessage(dialog, b.id, EM_GETMODIFY, 0, 0))
          GetDlgItemText(dialog, b.id, static_cast<char*>(b.field), b.size);
        break;
      case kNumber: {
        wv::NumberField f{b.id, 6, 0, 0, *static_cast<double*>(b.field)};
        // Any return other than 1 leaves the stored number as it was.
        if (wv::GetDialogNumber(dialog, &f) == 1) *static_cast<double*>(b.field) = f.value;
        break;
      }
      case kValueMode: {
        int sel = GetComboSelection(dialog, b.id);
        // With nothing selected the index is -1, and the range test then keeps the old mode.
        if (sel >= 0 && sel <= 2) *static_cast<int*>(b.field) = sel;
        break;
      }
      case kEdge: {
        int sel = GetComboSelection(dialog, b.id);
        // Undoes the mapping in InitBindings: index 2 (Fall) becomes -1, while 0 and 1 are stored
        // as they are.
        if (sel >= 0 && sel <= 2) *static_cast<int*>(b.field) = sel == 2 ? -1 : sel;
        break;
      }
      case kHarmonics: {
        wv::IntegerField f{b.id, 1, 0, *static_cast<int*>(b.field)};
        if (wv::ReadDialogInteger(dialog, &f) == 1) {
          // A missing or out-of-range count falls back to 10 and is not clamped to the nearest
          // limit: 150 gives 10, and so does 1.
          int v = f.hasValue ? f.value : 10;
          *static_cast<int*>(b.field) = v >= 2 && v <= 100 ? v : 10;
        }
        break;
      }
      case kLevel: {
        // Unlike the other kinds this one is written on every OK; with neither 4109 nor 4110
        // checked the level becomes 0.
        int* level = static_cast<int*>(b.field);
        *level = IsDlgButtonChecked(dialog, 4109) == BST_CHECKED   ? 1
                 : IsDlgButtonChecked(dialog, 4110) == BST_CHECKED ? 2
                                                                   : 0;
        break;
      }
    }
  }
}

// The binding list arrives only with WM_INITDIALOG, so a static pointer keeps it for the later
// messages. That one pointer is shared by all set-up dialogs, so only one of them may be open at a
// time.
INT_PTR MeasureSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static const MeasureDialog* current = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      current = reinterpret_cast<const MeasureDialog*>(lParam);
      if (current->caption) SetWindowText(dialog, current->caption);
      InitBindings(dialog, *current);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The controls have to be read before EndDialog, because the launcher goes on to measure
        // from the set-up fields.
        if (current) ReadBindings(dialog, *current);
        // The result 1 is what the launchers compare with to tell OK from every other way out.
        EndDialog(dialog, 1);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// Chooses the analysis of the measurement; false when the command stops here.
bool ChooseMeasureAnalysis() {
  // FindMeasureVariables leaves the data class of the last measured variable here, so it is put
  // back to 0 before a new choice.
  gDataSourceClass[0] = 0;
  return SelectAnalysis(0) >= 0 && gAnalysisState[0] >= 0;
}

// Fills an empty field only, so a name kept from an earlier use wins. With two or more traces
// there is no single obvious choice and the field stays blank.
void PrefillSingleTrace(char* field, int size) {
  if (!field[0] && gTraceCount == 1 && gTraceItems[0] && gTraceItems[0]->yVector)
    CopyText(field, static_cast<std::size_t>(size), gTraceItems[0]->yVector->name);
}

// Returns 1 after OK; the callers treat any other value as a cancelled command.
INT_PTR RunSetupDialog(const MeasureDialog& d) {
  return RunViewerDialog(gViewerWindow, d.templateName, MeasureSetupDlgProc, reinterpret_cast<LPARAM>(&d));
}

// Puts back whatever cursor was active before, on success and on failure alike, since the result
// is only passed through.
int MeasureUnderWaitCursor(int (*measure)()) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int r = measure();
  SetCursor(previous);
  return r;
}

// The launcher every kind shares: analysis, default Y variable, dialog, measurement, result.
int LaunchMeasure(MeasureSetup* s, const MeasureDialog& d, int (*measure)(), const char* title, const char* unit,
                  bool prefill = true) {
  // The analysis comes first because the measurement looks up its variables in the analysis chosen
  // here.
  if (!ChooseMeasureAnalysis()) return 0;
  if (prefill) PrefillSingleTrace(s->yVariable, sizeof s->yVariable);
  if (RunSetupDialog(d) != 1) return 0;
  // A measurement that went through RunMeasureLoop and found no results still returns 1 with a
  // case count of 0. It therefore passes this test, and the report says that no data was found.
  if (MeasureUnderWaitCursor(measure) <= 0) return 0;
  if (unit) ReportMeasureResultWithUnit(title, s->specName, unit, s->caseCount);
  else ReportMeasureResult(title, s->specName, s->caseCount);
  return 1;
}

// Shared by the amplitude, area, mean and RMS commands, which need just a name, a variable and an
// X range. They use one template, so each passes its own caption.
MeasureDialog GenericDialog(MeasureSetup* s, const char* caption) {
  return {"KV_IDD_MEASURE_GENERIC", caption,
          {Text(4101, s->specName), Text(4102, s->yVariable), Number(4106, &s->xFrom), Number(4107, &s->xTo)}};
}

// Adds a level and its value mode to the generic set, for duty cycle and frequency. A null caption
// keeps the title stored in the template.
MeasureDialog LevelDialog(MeasureSetup* s, const char* caption) {
  return {"KV_IDD_MEASURE_FREQ", caption,
          {Text(4101, s->specName), Text(4102, s->yVariable), Number(4104, &s->value1),
           Binding{kValueMode, 4105, &s->valueMode, 0}, Number(4106, &s->xFrom), Number(4107, &s->xTo)}};
}

// The four extreme commands share one set-up, so a variable or range entered for the maximum shows
// up again for the minimum. The two flags have no controls in the dialog and must be set here
// before the measurement runs.
int LaunchExtreme(bool wantMaximum, bool wantX, const char* caption) {
  MeasureSetup* s = &gExtremeSetup;
  s->wantMaximum = wantMaximum;
  s->wantX = wantX;
  MeasureDialog d{"KV_IDD_MEASURE_MINMAX", caption,
                  {Text(4101, s->specName), Text(4102, s->yVariable), Text(4103, s->xVariable),
                   Number(4106, &s->xFrom), Number(4107, &s->xTo)}};
  // The title follows wantMaximum alone, so the X-at-maximum command also reports under "Maximum".
  return LaunchMeasure(s, d, MeasureExtreme, wantMaximum ? "Maximum" : "Minimum", nullptr);
}

}  // namespace

int SetUpAmplitudeMeasure(HWND) {
  return LaunchMeasure(&gAmplitudeSetup, GenericDialog(&gAmplitudeSetup, "Measure Amplitude Setup"), MeasureAmplitude,
                       "Amplitude", nullptr);
}

int SetUpAreaMeasure(HWND) {
  return LaunchMeasure(&gAreaSetup, GenericDialog(&gAreaSetup, "Measure Area Setup"), MeasureArea, "Area", nullptr);
}

int SetUpDutyCycleMeasure(HWND) {
  return LaunchMeasure(&gDutyCycleSetup, LevelDialog(&gDutyCycleSetup, "Measure Duty Cycle Setup"), MeasureDutyCycle,
                       "Duty Cycle", "%");
}

int SetUpFrequencyMeasure(HWND) {
  return LaunchMeasure(&gFrequencySetup, LevelDialog(&gFrequencySetup, nullptr), MeasureFrequency, "Frequency", "Hz");
}

// This template has control numbers of its own (4415 to 4420). An edited harmonic count always
// ends up between 2 and 100, because ReadBindings replaces anything else with 10.
int SetUpThdMeasure(HWND) {
  MeasureSetup* s = &gThdSetup;
  MeasureDialog d{"KV_IDD_MEASURE_THD", nullptr,
                  {Text(4415, s->specName), Text(4416, s->yVariable), Number(4417, &s->value1),
                   Binding{kHarmonics, 4418, &s->harmonics, 0}, Number(4419, &s->xFrom), Number(4420, &s->xTo)}};
  return LaunchMeasure(s, d, MeasureThd, "THD", "%");
}

// Prefilling is switched off for this kind, so both variable names stay as the set-up holds them
// even when a single trace is shown.
int SetUpDelayMeasure(HWND) {
  MeasureSetup* s = &gDelaySetup;
  MeasureDialog d{"KV_IDD_MEASURE_DELAY", nullptr,
                  {Text(4101, s->specName), Text(4102, s->yVariable), Text(4103, s->secondVariable),
                   Number(4104, &s->value1), Number(4108, &s->value2), Binding{kValueMode, 4105, &s->valueMode, 0},
                   Binding{kEdge, 4109, &s->edge1, 0}, Binding{kEdge, 4110, &s->edge2, 0}, Number(4106, &s->xFrom),
                   Number(4107, &s->xTo)}};
  return LaunchMeasure(s, d, MeasureDelay, "Delay", "sec", false);
}

// There are no range controls here, so xFrom and xTo keep whatever the set-up already holds.
int SetUpDeltaMeasure(HWND) {
  MeasureSetup* s = &gDeltaSetup;
  MeasureDialog d{"KV_IDD_MEASURE_DELTA", nullptr,
                  {Text(4101, s->specName), Text(4102, s->yVariable), Text(4103, s->xVariable),
                   Number(4104, &s->value1), Number(4108, &s->value2), Binding{kValueMode, 4105, &s->valueMode, 0}}};
  return LaunchMeasure(s, d, MeasureDelta, "Delta", nullptr);
}

int SetUpValueMeasure(HWND) {
  MeasureSetup* s = &gValueSetup;
  MeasureDialog d{"KV_IDD_MEASURE_VALUE", nullptr,
                  {Text(4101, s->specName), Text(4102, s->yVariable), Text(4103, s->xVariable),
                   Number(4104, &s->value1), Binding{kValueMode, 4105, &s->valueMode, 0}, Number(4106, &s->xFrom),
                   Number(4107, &s->xTo)}};
  return LaunchMeasure(s, d, MeasureValue, "Value", nullptr);
}

// The only kind with a level choice; its radio buttons take the numbers 4108 to 4110, which is why
// no second value is bound to 4108 here.
int SetUpWidthMeasure(HWND) {
  MeasureSetup* s = &gWidthSetup;
  MeasureDialog d{"KV_IDD_MEASURE_WIDTH", nullptr,
                  {Text(4101, s->specName), Text(4102, s->yVariable), Text(4103, s->xVariable),
                   Number(4104, &s->value1), Binding{kValueMode, 4105, &s->valueMode, 0}, Number(4106, &s->xFrom),
                   Number(4107, &s->xTo), Binding{kLevel, 4108, &s->level, 0}}};
  return LaunchMeasure(s, d, MeasureWidth, "Width", nullptr);
}

// The first flag chooses maximum or minimum, the second asks for the X position instead of the
// value.
int SetUpMaximumMeasure(HWND) { return LaunchExtreme(true, false, "Measure Maximum Value Setup"); }
int SetUpMinimumMeasure(HWND) { return LaunchExtreme(false, false, "Measure Minimum Value Setup"); }
int SetUpXAtMaximumMeasure(HWND) { return LaunchExtreme(true, true, "Measure X at Maximum Value Setup"); }
int SetUpXAtMinimumMeasure(HWND) { return LaunchExtreme(false, true, "Measure X at Minimum Value Setup"); }

int SetUpMeanMeasure(HWND) {
  return LaunchMeasure(&gMeanSetup, GenericDialog(&gMeanSetup, "Measure Mean Setup"), MeasureMean, "Average", nullptr);
}

int SetUpRmsMeasure(HWND) {
  return LaunchMeasure(&gRmsSetup, GenericDialog(&gRmsSetup, "Measure RMS Setup"), MeasureRms, "RMS", nullptr);
}

// ---- Gain and phase margins ---------------------------------------------------------------------

// Which of several falling crossings a margin was read at: the first.
static std::string Nth(int crossings) {
  // Three crossings give " (1st of 3)"; one or none gives an empty string, so the line ends after
  // "Hz".
  return crossings > 1 ? " (1st of " + std::to_string(crossings) + ")" : std::string();
}

// The results come in pairs: 0 and 1 hold the frequency and size of the gain margin, 2 and 3 those
// of the phase margin. Each pair has its own found flag, so one line can show a margin while the
// other says NOT FOUND. Both buffers must hold size characters.
void FormatMarginsInfo(char* gainLine, char* phaseLine, int size) {
  const MeasureSetup* s = &gMarginsSetup;
  char a[32], b[32];
  if (s->found[0]) {
    wv::FormatEngineeringLabel(s->results[1], 6, a, sizeof a);
    wv::FormatEngineeringLabel(s->results[0], 6, b, sizeof b);
    // The string made by Nth is a temporary that lives until this call ends, so its c_str() must
    // not be kept for later.
    std::snprintf(gainLine, static_cast<std::size_t>(size), "%s dB at %s Hz%s", a, b, Nth(s->crossings[0]).c_str());
  } else {
    CopyText(gainLine, static_cast<std::size_t>(size), "NOT FOUND");
  }
  if (s->found[1]) {
    wv::FormatEngineeringLabel(s->results[3], 6, a, sizeof a);
    wv::FormatEngineeringLabel(s->results[2], 6, b, sizeof b);
    std::snprintf(phaseLine, static_cast<std::size_t>(size), "%s deg at %s Hz%s", a, b, Nth(s->crossings[1]).c_str());
  } else {
    CopyText(phaseLine, static_cast<std::size_t>(size), "NOT FOUND");
  }
}

void ShowMarginsResult() {
  const int cases = gMarginsSetup.caseCount;
  if (cases < 1) {
    ShowViewerInfo("Measure gain and phase margins:\n\nNo data within spec found");
    return;
  }
  // The two text lines can describe one case only, so several cases are reported by their number.
  if (cases > 1) {
    ShowViewerInfo("Measure gain and phase margins:\n\n%d cases found", cases);
    return;
  }
  char gain[96], phase[96];
  // One size serves both buffers, so gain and phase must keep the same length.
  FormatMarginsInfo(gain, phase, sizeof gain);
  ShowMeasureInfoDialog("KV_IDD_MEASURE_GPMARGINSINFO", nullptr, 1026, gain, 1027, phase);
}

int SetUpMarginsMeasure(HWND) {
  MeasureSetup* s = &gMarginsSetup;
  // With a Bode plot shown the analysis choice is skipped and logarithmic interpolation is forced;
  // otherwise interpolation follows the X axis mode.
  if (gBodePlotShown) {
    s->logInterpolation = 1;
  } else {
    if (!ChooseMeasureAnalysis()) return 0;
    s->logInterpolation = gXAxis.logMode != 0;
  }
  // This measurement gives two results, so it needs two names. Names already entered are kept.
  if (!s->specName[0]) CopyText(s->specName, sizeof s->specName, "GAINMARGIN");
  if (!s->specName2[0]) CopyText(s->specName2, sizeof s->specName2, "PHASEMARGIN");
  // One trace fills the first variable only; with two, the second trace also fills the second
  // variable. Three or more traces fill neither.
  if (!s->yVariable[0] && gTraceCount >= 1 && gTraceCount <= 2 && gTraceItems[0]->yVector)
    CopyText(s->yVariable, sizeof s->yVariable, gTraceItems[0]->yVector->name);
  if (!s->secondVariable[0] && gTraceCount == 2 && gTraceItems[1]->yVector)
    CopyText(s->secondVariable, sizeof s->secondVariable, gTraceItems[1]->yVector->name);
  MeasureDialog d{"KV_IDD_MEASURE_GPMARGINS", nullptr,
                  {Text(4430, s->specName, 128), Text(4431, s->specName2, 128), Text(4432, s->yVariable, 128),
                   Text(4433, s->secondVariable, 128), Number(4434, &s->xFrom), Number(4435, &s->xTo)}};
  if (RunSetupDialog(d) != 1) return 0;
  if (MeasureUnderWaitCursor(MeasureMargins) <= 0) return 0;
  ShowMarginsResult();
  return 1;
}

// ---- Waveform properties ----------------------------------------------------------------------

int ShowWaveformProperties(HWND) {
  MeasureSetup* s = &gWaveformPropertiesSetup;
  if (!ChooseMeasureAnalysis()) return 0;
  PrefillSingleTrace(s->yVariable, sizeof s->yVariable);
  MeasureDialog d{"KV_IDD_WAVEFORM_PROPERTIES", nullptr,
                  {Text(4422, s->yVariable), Number(4423, &s->xFrom), Number(4424, &s->xTo)}};
  if (RunSetupDialog(d) != 1) return 0;
  // There is no result name or case count to report here; success leads straight to the text
  // dialog.
  if (MeasureUnderWaitCursor(ComputeWaveformProperties) < 1) return 0;
  char text[2000];
  FillWaveformPropertiesText(text, sizeof text);
  ShowMeasureInfoDialog("KV_IDD_GENERIC_SHOWINFO", "Waveform Properties", 4425, text);
  return 1;
}

// Returns 1 when the number belongs to a measure command, even if the user cancelled or the
// measurement failed. The comma operator drops the launcher's own result, so 0 means only that the
// command is not handled here.
int OnMeasureCommand(HWND window, int id) {
  switch (id) {
    case 4260: return SetUpAmplitudeMeasure(window), 1;
    case 4261: return SetUpMinimumMeasure(window), 1;
    case 4262: return SetUpMaximumMeasure(window), 1;
    case 4263: return SetUpDeltaMeasure(window), 1;
    case 4264: return SetUpDelayMeasure(window), 1;
    case 4265: return SetUpValueMeasure(window), 1;
    case 4266: return SetUpWidthMeasure(window), 1;
    case 4267: return SetUpFrequencyMeasure(window), 1;
    case 4269: return SetUpRmsMeasure(window), 1;
    case 4270: return SetUpAreaMeasure(window), 1;
    case 4271: return SetUpMeanMeasure(window), 1;
    case 4272: return SetUpXAtMinimumMeasure(window), 1;
    case 4273: return SetUpXAtMaximumMeasure(window), 1;
    case 4284: return ShowWaveformProperties(window), 1;
    case 4291: return SetUpDutyCycleMeasure(window), 1;
    case 4292: return SetUpThdMeasure(window), 1;
    case 4293: return SetUpMarginsMeasure(window), 1;
    default: return 0;
  }
}
