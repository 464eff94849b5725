// The FFT display. The transform is an in-place radix-2 FFT over an evenly resampled copy of a
// transient waveform; its bins are scaled so that a sine of amplitude A at a bin frequency shows
// magnitude A and phase 0. While the spectrum is shown, the transient traces are kept aside and
// the spectrum's vectors live in data class 2.
#include "viewer/fft.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include "data/calc.h"
#include "data/complexeval.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/names.h"
#include "platform/winuser.h"
#include "viewer/autoplot.h"
#include "viewer/complexoptions.h"
#include "viewer/eye.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/settings.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/varselect.h"

int gFftFormFlags[13];

namespace {

// The transient traces put aside while the FFT display is shown.
struct SavedTraces {
  // This array is a malloc'd copy of the pointers only. The traces belong to this list from
  // SaveTraceList until RestoreTraceList hands them back or DiscardTransform frees them.
  TraceItem** items = nullptr;
  int count = 0;
  // Frees the saved traces themselves, where no trace list holds them any more.
  void FreeTraces() {
    // The array and the count stay set, now with dangling pointers, so Forget has to follow.
    for (int i = 0; i < count; ++i) {
      FreeTraceItem(items[i]);
      std::free(items[i]);
    }
  }
  // Empties the list; the traces stay wherever they went.
  void Forget() {
    std::free(items);
    items = nullptr;
    count = 0;
  }
} gSavedTraces;

// These index the 13 form flags, and ShowFftTraces passes the same index on as the form to make.
constexpr int kFormPhaseShift = 1, kFormMagnitude = 2, kFormAngle = 3;

}  // namespace

// Puts the input in bit-reversed order, then merges blocks of 2, 4, ... up to n points. Both
// tables are allocated before the data is touched, so a return of 0 leaves re and im as they were.
// The inverse divides by n first, so forward followed by inverse gives the input back.
int ComputeFft(double* re, double* im, int n, int inverse) {
  // A power of two has a single bit set, so n & (n - 1) is 0 for it: 8 & 7 is 0, but 6 & 5 is 4.
  if (n < 1 || (n & (n - 1)) != 0) return 0;
  if (n == 1) return 1;
  double* cosines = static_cast<double*>(std::malloc(static_cast<std::size_t>(n) * sizeof(double)));
  double* sines = static_cast<double*>(std::malloc(static_cast<std::size_t>(n) * sizeof(double)));
  if (!cosines || !sines) {
    std::free(cosines);
    std::free(sines);
    return 0;
  }
  if (inverse) {
    for (int i = 0; i < n; ++i) {
      re[i] /= n;
      im[i] /= n;
    }
  }
  // j is i with its bits mirrored, counted up by carrying from the top bit downwards: for n = 8 it
  // runs 4, 2, 6, 1, ... as i runs 1, 2, 3, 4. Swapping only where i < j exchanges each pair once;
  // a second swap would undo the first.
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  const double s = inverse ? -1.0 : 1.0;
  // One table serves all spans, since a shorter span steps through it by stride. With n = 8 and
  // span = 4 the stride is 2, so l = 1 takes entry 2, a quarter turn.
  for (int j = 0; j < n; ++j) {
    double a = 2 * M_PI * j / n;
    cosines[j] = std::cos(a);
    sines[j] = s * std::sin(a);
  }
  for (int span = 2; span <= n; span <<= 1) {
    const int half = span / 2, stride = n / span;
    for (int start = 0; start < n; start += span)
      for (int l = 0; l < half; ++l) {
        const double wr = cosines[l * stride], wi = sines[l * stride];
        const int lo = start + l, up = lo + half;
        const double tr = re[up] * wr - im[up] * wi, ti = re[up] * wi + im[up] * wr;
        // The upper value is written first because it still needs the old lower one.
        re[up] = re[lo] - tr;
        im[up] = im[lo] - ti;
        re[lo] += tr;
        im[lo] += ti;
      }
  }
  std::free(cosines);
  std::free(sines);
  return 1;
}

void FftForward(double* re, double* im, int n) {
  ComputeFft(re, im, n, 0);
  // The caller divides each bin by n/2, which suits a sine but would double the mean. A constant A
  // sums to n * A; halved here and divided by n/2 there, it comes out as A.
  re[0] /= 2;
  im[0] /= 2;
}

int FftSampleCount(int taken) {
  // The exponent is held to 2..29, so the count fits an int. With a limit of 12, 1000 points give
  // 1024 samples, while 5000 points stop at 4096.
  int limit = gFftMaxSampleSizeN2 < 2 ? 2 : gFftMaxSampleSizeN2 > 29 ? 29 : gFftMaxSampleSizeN2;
  long long n = 2;
  while (n < taken && n < (1LL << limit)) n <<= 1;
  return static_cast<int>(n);
}

void MakeFftName(const DataVector* vector, char* name) {
  const char* v = vector->name;
  char first = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
  // For example, "v(out)" becomes "vFFT(out)" and "time" becomes "FFT[time]".
  std::string made = (first == 'V' || first == 'I') && v[1] == '(' ? std::string(1, v[0]) + "FFT" + (v + 1)
                                                                   : std::string("FFT[") + v + "]";
  wv::CopyText(name, 64, made.c_str());
}

// Takes real vectors with an X vector only; others return null without a message. The chosen
// points are resampled at even steps, transformed, and stored as a frequency vector and a complex
// vector that refers to it.
DataVector* FftOfVector(DataVector* vector, int dataClass, double xStart, double xStop) {
  if (!vector || vector->complex || !vector->xVector) return nullptr;
  std::vector<double> ys, xs;
  if (!ReadWholeVector(vector, &ys) || !ReadWholeVector(vector->xVector, &xs)) return nullptr;
  int count = static_cast<int>(std::min(xs.size(), ys.size()));
  int first = 0, taken = count;
  if (xStart < xStop) {
    while (first < count && xs[static_cast<std::size_t>(first)] < xStart) ++first;
    // When all points lie before xStart, the window is dropped: the search below then runs to the
    // last point and the whole waveform is used.
    if (first == count) first = 0;
    // The search ends on the first point past xStop, and that point is included. For times 0, 1,
    // 2, 3, 4 and a window of 1 to 2.5, points 1, 2 and 3 are taken.
    int last = first;
    while (last < count - 1 && xs[static_cast<std::size_t>(last)] <= xStop) ++last;
    taken = last - first + 1;
  }
  const double* x = xs.data() + first;
  const double* y = ys.data() + first;
  // One point, or points that span no time, have no spectrum: the frequency step would be
  // infinite.
  if (taken < 2 || !(x[taken - 1] > x[0])) {
    ShowViewerInfo("Not enough data points for FFT of %s", vector->name);
    return nullptr;
  }
  const int n = FftSampleCount(taken);
  // Dividing by n and not n - 1 treats the span as one full period, whose end point would repeat
  // the start. Bins then lie 1/span apart: 1 kHz for a span of 1 ms.
  const double dt = (x[taken - 1] - x[0]) / n;
  std::vector<double> re, im;
  try {
    re.assign(static_cast<std::size_t>(n), 0.0);
    im.assign(static_cast<std::size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    ShowViewerWarning("Not enough memory for FFT");
    return nullptr;
  }
  ResetInterpolationCursor();
  re[0] = y[0];
  for (int i = 1; i < n; ++i) re[static_cast<std::size_t>(i)] = InterpolateAt(x[0] + i * dt, x, y, taken);
  FftForward(re.data(), im.data(), n);
  // The spectrum of real input is mirrored about n/2, so the lower half holds all that is shown.
  const int half = n / 2;
  std::vector<double> freq(static_cast<std::size_t>(half)), bins(2 * static_cast<std::size_t>(half));
  for (int k = 0; k < half; ++k) {
    freq[static_cast<std::size_t>(k)] = k / (n * dt);
    // The imaginary part goes into the first slot of each pair. With the positive exponent, a sine
    // of amplitude A sums to re = 0, im = A * n/2, so the pair becomes (A, 0): magnitude A, phase
    // 0.
    bins[2 * static_cast<std::size_t>(k)] = im[static_cast<std::size_t>(k)] / half;
    bins[2 * static_cast<std::size_t>(k) + 1] = re[static_cast<std::size_t>(k)] / half;
  }
  DataVector* f = AddDataVector(freq.data(), half, "FREQ", dataClass, ANALYSIS_AC, 0, 0, nullptr, 0);
  if (!f) return nullptr;
  char name[64];
  MakeFftName(vector, name);
  return AddDataVector(bins.data(), half, name, dataClass, ANALYSIS_AC, ClassifyVariableName(ANALYSIS_AC, name), 1,
                       f, 0);
}

// Transforms the whole waveform into data class 0 and adds its magnitude and angle as Fourier
// vectors. Returns 0 if the name is empty or not found, or no spectrum could be made.
int ComputeFftOfVariable(const char* name) {
  if (!name || !*name) return 0;
  DataVector* v = FindDataVector(name, gDataSourceClass[0], ANALYSIS_TRANSIENT, -1, 0, gDataSourceClass[1]);
  if (!v) {
    ShowViewerInfo("FFT variable %s not found", name);
    return 0;
  }
  DataVector* f = FftOfVector(v, 0, 0, 0);
  if (!f) return 0;
  MakeComplexFormVector(f, nullptr, kFormMagnitude, 0, ANALYSIS_FOURIER, nullptr, nullptr);
  MakeComplexFormVector(f, nullptr, kFormAngle, 0, ANALYSIS_FOURIER, nullptr, nullptr);
  return 1;
}

// Moves ownership of the traces from the plot to the saved list. An earlier saved array is dropped
// without freeing its traces, so those must have been restored or discarded before.
void SaveTraceList() {
  gSavedTraces.Forget();
  if (gTraceCount > 0) {
    gSavedTraces.items = static_cast<TraceItem**>(std::malloc(static_cast<std::size_t>(gTraceCount) * sizeof(TraceItem*)));
    if (!gSavedTraces.items) return;
    std::memcpy(gSavedTraces.items, gTraceItems, static_cast<std::size_t>(gTraceCount) * sizeof(TraceItem*));
    gSavedTraces.count = gTraceCount;
  }
  // The list no longer owns them: the next clear must not free the saved traces.
  gTraceCount = 0;
  FreeTraceDataCache();
}

void DiscardTransform() {
  // No trace list holds the saved traces at this point, so they are freed here, before Forget
  // clears the count that the loop needs.
  gSavedTraces.FreeTraces();
  gSavedTraces.Forget();
  gTransformKind = 0;
  ForgetEyeXVectors();
}

// The transform's own traces are cleared first, then the saved pointers go back into the plot's
// list, which owns them again. With nothing saved, the plot stays empty.
void RestoreTraceList() {
  ClearPlot();
  if (!gSavedTraces.items) return;
  if (EnsureTraceCapacity(gSavedTraces.count)) {
    std::memcpy(gTraceItems, gSavedTraces.items, static_cast<std::size_t>(gSavedTraces.count) * sizeof(TraceItem*));
    gTraceCount = gSavedTraces.count;
  } else {
    // Without room in the list the traces would have no owner left, so they are freed.
    gSavedTraces.FreeTraces();
  }
  gSavedTraces.Forget();
}

// Writes from slot 0 without freeing what is there, so the list must have been emptied first, as
// SaveTraceList does. Null vectors leave no gap, and running out of memory keeps the traces made
// so far.
int SetTraceListFromVectors(DataVector** vectors, int n) {
  if (!EnsureTraceCapacity(n)) return 0;
  int made = 0;
  for (int i = 0; i < n; ++i) {
    if (!vectors[i]) continue;
    TraceItem* t = NewTraceItem();
    if (!t) break;
    t->yVector = vectors[i];
    t->xVector = vectors[i]->xVector;
    wv::CopyText(t->label, sizeof t->label, vectors[i]->name);
    SetTraceLabel(vectors[i], t);
    gTraceItems[made++] = t;
  }
  gTraceCount = made;
  return made;
}

// All spectra are computed while the transient traces are still listed; the lists are exchanged
// only once there is something to show. A return of 0 before that leaves the plot's trace list
// alone.
int ShowFftTraces(double xStart, double xStop) {
  int flags[13];
  std::memcpy(flags, gFftFormFlags, sizeof flags);
  // A phase shift request is shown as the angle form. Only the local copy changes, so the global
  // flags keep what was chosen.
  if (flags[kFormPhaseShift]) {
    flags[kFormPhaseShift] = 0;
    flags[kFormAngle] = 1;
  }
  int formCount = 0;
  for (int f : flags) formCount += f != 0;
  if (formCount == 0 || gTraceCount == 0) return 0;
  std::vector<DataVector*> made;
  try {
    // Reserving the largest possible number here keeps the push_back calls below from allocating,
    // so the wait cursor is always put back.
    made.reserve(static_cast<std::size_t>(formCount) * static_cast<std::size_t>(gTraceCount));
  } catch (const std::bad_alloc&) {
    ShowViewerWarning("Not enough memory for FFT");
    return 0;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool stop = false;
  for (int i = 0; i < gTraceCount && !stop; ++i) {
    TraceItem* t = gTraceItems[i];
    // Hidden traces, traces with neither line nor symbol, and digital ones are passed over.
    if (t->display == -1 || (t->lineType == 0 && t->symbol == 0) || !t->yVector ||
        t->yVector->subKind == PLOT_KIND_DIGITAL)
      continue;
    ShowStatusText("Calculating FFT of %s...", t->label);
    DataVector* f = FftOfVector(t->yVector, 2, xStart, xStop);
    PumpMessages(1);
    if (f) {
      for (int form = 0; form < 13 && !stop; ++form) {
        if (!flags[form]) continue;
        DataVector* v = MakeAcFormVectorInClass(f, nullptr, form, 2);
        // A form that cannot be made ends both loops, but the vectors already made are still
        // shown.
        if (!v) stop = true;
        else made.push_back(v);
      }
    }
    CloseStatusWindow();
  }
  SetCursor(previous);
  if (made.empty()) return 0;
  SaveTraceList();
  SetTraceListFromVectors(made.data(), static_cast<int>(made.size()));
  gAnalysisState[0] = ANALYSIS_AC;
  gTransformKind = 1;
  SetPlotTitlesFromSource();
  ArrangePlotLayout();
  // Short spectra are drawn as lines from the axis to each bin, not as a joined curve.
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->yVector->pointCount >= 4000) continue;
    int kind = t->yVector->subKind;
    t->lineType = 0;
    t->symbol = kind == 6 || kind == 16 || kind == 26 ? 11 : 9;
  }
  SetUpAndRedrawPlot();
  return gPlotCount > 0 ? 1 : 0;
}

// Works as a switch: while either transform is shown, the call undoes it and does nothing more.
void ShowFftPlot() {
  if (gTransformKind != 0) {
    UndoTransform();
    return;
  }
  if (gAnalysisState[0] != ANALYSIS_TRANSIENT && gAnalysisState[0] != ANALYSIS_OTHER) {
    ShowViewerInfo("FFT available only for TRANSIENT analysis data");
    return;
  }
  for (int& f : gFftFormFlags) f = 0;
  gFftFormFlags[kFormMagnitude] = 1;
  if (!ChooseComplexForms(gFftFormFlags, "FFTPLOT")) return;
  // Fixed limits on the X axis also choose the time window; equal bounds of 0 mean the whole
  // waveform.
  if (gXAxis.fixedLimits && gXAxis.min < gXAxis.max) ShowFftTraces(gXAxis.min, gXAxis.max);
  else ShowFftTraces(0, 0);
}

// Returns 0 when no FFT was asked for or no entry names a variable, -1 when it could not be shown,
// and otherwise the number of spectrum traces. The variables are named by the AC entries but
// loaded from transient data.
int AutoplotFft() {
  ChartSetup& c = gChartSetup;
  if (!c.fftRequested || c.entryCount[ANALYSIS_AC] <= 0) return 0;
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  int dataClass = gDataSourceClass[0];
  auto holds = [](int k) { return k < gDataClassCount && gDataClasses[k].typeCount[ANALYSIS_TRANSIENT] > 0; };
  // With no source class set, class 0 is preferred over class 1, provided it holds transient data.
  if (dataClass < 0) dataClass = holds(0) ? 0 : holds(1) ? 1 : -1;
  if (dataClass < 0) {
    ShowViewerInfo("#AUTOPLOT FFT data not available");
    return -1;
  }
  std::vector<VariableSelection> selections;
  for (AutoplotEntry* e = c.head; e; e = e->next) {
    if (e->analysis != ANALYSIS_AC || !e->selection.name[0]) continue;
    VariableSelection s;
    ResetVariableSelection(&s);
    wv::CopyText(s.name, sizeof s.name, e->selection.name);
    // The selection gets its own copy, since the selections are released below while the entry
    // keeps its string.
    if (e->selection.expression) s.expression = strdup(e->selection.expression);
    s.run = e->selection.run;
    selections.push_back(s);
  }
  if (selections.empty()) return 0;
  ShowStatusText("#AUTOPLOT FFT setup ...");
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int asked = static_cast<int>(selections.size());
  int loaded = LoadPlotVariables(selections.data(), asked, dataClass);
  if (loaded < asked && dataClass == 0 && holds(1)) {
    loaded += LoadPlotVariables(selections.data(), asked, 1);
  }
  for (VariableSelection& s : selections) FreeVariableSelection(&s);
  SetCursor(previous);
  CloseStatusWindow();
  if (gTraceCount == 0) {
    ShowViewerInfo("#AUTOPLOT FFT data not available");
    return -1;
  }
  // ShowFftTraces skips traces without line and symbol, so each one is given a line.
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->lineType = 1;
  std::memcpy(gFftFormFlags, c.fftForms, sizeof gFftFormFlags);
  if (!ShowFftTraces(0, 0)) return -1;
  return gTraceCount;
}

// The order matters: the spectrum's traces point into class 2, so they leave the plot before that
// class is cleared, and the state is back to transient before the redraw.
void UndoFft() {
  if (gTransformKind != 1) return;
  RestoreTraceList();
  if (gDataClassCount > 2) ClearDataClass(2);
  gTransformKind = 0;
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  LoadAutoplotAndDraw(0);
}

void UndoTransform() {
  if (gTransformKind == 1) UndoFft();
  else if (gTransformKind == 2) UndoEyeDisplay();
}

void InstallFftHooks() { gCalcFftHook = ComputeFftOfVariable; }
