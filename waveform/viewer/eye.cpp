// The eye display. Every X vector of the plotted traces gets a folded copy named TEYE, in which
// each time lands in one period around 0; the traces plot their unchanged Y values over it.
// Times outside the chosen data range go far off the plot. The traces' own X vectors are
// remembered so the display can be undone.
#include "viewer/eye.h"
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include "data/hooks.h"
#include "data/store.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/dialogutil.h"
#include "viewer/fields.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"

EyeSettings gEyeSettings = {0, 0, 0, 0};

namespace {

constexpr double kOffPlot = 1e28;
constexpr int kPeriodLine = 4, kDelayLine = 5;

// Each folded X vector with the X vector it was made from.
std::vector<std::pair<DataVector*, DataVector*>> gSavedXVectors;
int gSavedEyeDirection = 0;  // the plot direction option before the eye display

void ClearEyeInfoLines() {
  gRunInfoLines[kPeriodLine].text[0] = '\0';
  gRunInfoLines[kDelayLine].text[0] = '\0';
}

struct EyeDialogState {
  wv::NumberField fields[4];
};

void InitEyeDialog(HWND dialog, EyeDialogState* s) {
  const double values[4] = {gEyeSettings.period, gEyeSettings.delay, gEyeSettings.minimum, gEyeSettings.maximum};
  for (int i = 0; i < 4; ++i) {
    s->fields[i] = wv::NumberField{4101 + i, 6, 0, 0, values[i]};
    wv::ShowDialogNumber(dialog, &s->fields[i]);
  }
  SetFocus(GetDlgItem(dialog, 4101));
}

// 1 when the fields hold a usable set-up (stored), 0 after a message.
int ReadEyeDialog(HWND dialog, EyeDialogState* s) {
  double v[4] = {gEyeSettings.period, gEyeSettings.delay, gEyeSettings.minimum, gEyeSettings.maximum};
  for (int i = 0; i < 4; ++i)
    if (wv::ReadDialogNumber(dialog, &s->fields[i], 0) == 1 && s->fields[i].value != wv::UNSET_VALUE)
      v[i] = s->fields[i].value;
  if (!(v[0] > 0)) {
    ShowViewerInfo("Invalid period - must be greater than 0");
    return 0;
  }
  if (!(v[3] > v[2])) {
    ShowViewerInfo("Invalid eye plot data range specified");
    return 0;
  }
  gEyeSettings = {v[0], v[1], v[2], v[3]};
  return 1;
}

INT_PTR EyeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  static EyeDialogState state;
  switch (message) {
    case WM_INITDIALOG: InitEyeDialog(dialog, &state); return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (ReadEyeDialog(dialog, &state)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, LOWORD(wParam), IDCANCEL);
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam, IDCANCEL);
    default: return FALSE;
  }
}

}  // namespace

double FoldEyeTime(double t, double period, double delay) {
  const double shift = period / 2 + delay;
  double r = std::fmod(t + shift, period);
  if (r < 0) r += period;
  return r - shift;
}

int BuildEyeDisplay(double period, double delay) {
  if (!(period > 0)) return 0;
  if (gAnalysisState[0] != ANALYSIS_TRANSIENT && gAnalysisState[0] != ANALYSIS_OTHER) {
    ShowViewerInfo("TRANSIENT analysis data needed for eye display");
    return 0;
  }
  if (gTraceCount == 0) return 0;
  // Fold every distinct X vector once; traces that share one share its folded copy.
  std::vector<DataVector*> originals, folded;
  std::vector<std::vector<double>> values;
  double low = 1e300, high = -1e300;
  for (int i = 0; i < gTraceCount; ++i) {
    DataVector* x = gTraceItems[i]->xVector;
    if (!x) return 0;
    bool seen = false;
    for (DataVector* o : originals) seen = seen || o == x;
    if (seen) continue;
    std::vector<double> v(static_cast<std::size_t>(x->pointCount > 0 ? x->pointCount : 0));
    if (v.empty() || ReadVectorData(x, v.data()) != x->pointCount) return 0;
    for (double& t : v) {
      if (t < gEyeSettings.minimum) t = -kOffPlot;
      else if (t > gEyeSettings.maximum) t = kOffPlot;
      else {
        t = FoldEyeTime(t, period, delay);
        low = std::fmin(low, t);
        high = std::fmax(high, t);
      }
    }
    originals.push_back(x);
    values.push_back(std::move(v));
  }
  if (low > high) {
    ShowViewerInfo("No data in eye plot");
    return 0;
  }
  for (std::size_t k = 0; k < originals.size(); ++k) {
    DataVector* t = AddDataVector(values[k].data(), static_cast<int>(values[k].size()), "TEYE", 1, ANALYSIS_TRANSIENT,
                                  0, 0, nullptr, 0);
    if (!t) return 0;
    folded.push_back(t);
  }
  gSavedXVectors.clear();
  for (std::size_t k = 0; k < originals.size(); ++k) gSavedXVectors.emplace_back(folded[k], originals[k]);
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* tr = gTraceItems[i];
    for (std::size_t k = 0; k < originals.size(); ++k)
      if (originals[k] == tr->xVector) {
        tr->xVector = folded[k];
        break;
      }
  }
  FreeTraceDataCache();
  wv::CopyText(gXAxis.caption, sizeof gXAxis.caption, "TIME EYE SWEEP");
  // The X range is that of the folded times inside the data range (the points outside lie far
  // off it); the axis scaling rounds it.
  gXAxis.fixedLimits = 0;
  gXAxis.userDataRange = 1;
  gXAxis.dataMin = low;
  gXAxis.dataMax = high;
  gXAxis.logMode = 0;
  gTransformKind = 2;
  // Each fold sends the time back by a period; drawing only the rising steps keeps the line
  // from the end of one period back to the start of the next off the eye.
  gSavedEyeDirection = gPlotOptions.direction;
  gPlotOptions.direction = 1;
  char text[32];
  wv::FormatEngineeringLabel(period, 5, text, sizeof text);
  wv::CopyText(gRunInfoLines[kPeriodLine].text, sizeof gRunInfoLines[kPeriodLine].text, (std::string("Period=") + text).c_str());
  wv::FormatEngineeringLabel(delay, 5, text, sizeof text);
  wv::CopyText(gRunInfoLines[kDelayLine].text, sizeof gRunInfoLines[kDelayLine].text, (std::string("Delay=") + text).c_str());
  SetUpAndRedrawPlot();
  return 1;
}

void UndoEyeDisplay() {
  ClearEyeInfoLines();
  if (gTransformKind != 2) return;
  gTransformKind = 0;
  gPlotOptions.direction = gSavedEyeDirection;
  // Traces added or deleted meanwhile do not matter: a trace over a folded vector gets the vector
  // it was folded from, any other keeps its own (or its data vector's) X vector.
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    DataVector* x = nullptr;
    for (const auto& [fold, original] : gSavedXVectors)
      if (t->xVector == fold) x = original;
    if (x) t->xVector = x;
    else if (!t->xVector && t->yVector) t->xVector = t->yVector->xVector;
  }
  gSavedXVectors.clear();
  FreeTraceDataCache();
  gXAxis.fixedLimits = 0;
  gXAxis.userDataRange = 0;
  gXAxis.caption[0] = '\0';
  MakeXAxisCaption(0);
  LoadAutoplotAndDraw(0);
}

void ForgetEyeXVectors() { gSavedXVectors.clear(); }

int ChangeEyeDisplay(HWND parent) {
  if (gTransformKind == 2) {
    UndoEyeDisplay();
    return 0;
  }
  // The data range starts as the X range shown (the zoomed one when zoomed).
  gEyeSettings.minimum = gXAxis.min;
  gEyeSettings.maximum = gXAxis.max;
  INT_PTR r = RunViewerDialog(parent, "KV_IDD_EYE_CHANGE", EyeDialogProc);
  if (r != IDOK) return 0;
  return BuildEyeDisplay(gEyeSettings.period, gEyeSettings.delay);
}
