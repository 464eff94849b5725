// The histogram plot. The values of every selected trace are pooled; the bin size is chosen
// from half the standard deviation, rounded to a 1-1.5-2-2.5-4-5-7.5 step, and the bins are
// laid out so that the mean is the centre of one of them. The counts plot as the only trace
// (COUNT over the bin centres); a Gaussian of the same mean and deviation and the yield of an
// accept range can be added, and the data range and bin size changed.
#include "viewer/histogram.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "data/expressions.h"
#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axislimits.h"
#include "viewer/dialogutil.h"
#include "viewer/fft.h"
#include "viewer/fields.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

HistogramRecord gHistogram;
HistogramPool gHistogramPool = {nullptr, 0};
int gHistogramShown = 0;
int gGaussianFitShown = 0;
int gYieldShown = 0;

namespace {

// Bins beyond this many are refused: their arrays would be larger than any plot can show.
constexpr int kMostBins = 100000;

constexpr double kNormalZ[38] = {0,   0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2,
                                 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5,
                                 2.6, 2.7, 2.8, 2.9, 3.0, 3.1, 3.2, 3.3, 3.4, 3.5, 3.7, 3.9};
constexpr double kNormalArea[38] = {0,     .0398, .0793, .1179, .1554, .1915, .2258, .258,  .2881, .3159,
                                    .3414, .3643, .3849, .4032, .4192, .4332, .4452, .4554, .4641, .4713,
                                    .4772, .4821, .4861, .4893, .4918, .4938, .4953, .4965, .4974, .4981,
                                    .4987, .499,  .4993, .4995, .4997, .4998, .4999, .5};

void SetInfoLine(int line, const std::string& text) {
  wv::CopyText(gRunInfoLines[line].text, sizeof gRunInfoLines[line].text, text.c_str());
}

std::string Engineering(double v) {
  char text[32];
  wv::FormatEngineeringLabel(v, 5, text, sizeof text);
  return text;
}

void StyleHistogramTraces() {
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    t->plot = 0;
    t->lineType = 0;
    t->symbol = 8;
    t->colour = 16;
  }
}

// The lower edges of the bins, accumulated as the counting walks them, and the end of the last.
std::vector<double> BinEdges() {
  std::vector<double> edges(static_cast<std::size_t>(gHistogram.binCount) + 1);
  double b = gHistogram.firstBinStart;
  for (double& e : edges) {
    e = b;
    b += gHistogram.binSize;
  }
  return edges;
}

// Bins laid out around the mean (or kept from an earlier layout) may lie wholly below the data
// range's minimum or above its maximum: such bins hold nothing by construction and would be drawn
// as empty bars outside the data, so the layout keeps only the bins that reach into the range.
void TrimBinsToDataRange() {
  HistogramRecord& h = gHistogram;
  if (h.binCount < 1 || h.binCount > kMostBins) return;
  std::vector<double> edges = BinEdges();
  int first = 0, last = h.binCount - 1;
  while (first < last && edges[static_cast<std::size_t>(first) + 1] <= h.minimum) ++first;
  while (last > first && edges[static_cast<std::size_t>(last)] > h.maximum) --last;
  h.firstBinStart = edges[static_cast<std::size_t>(first)];
  h.binCount = last - first + 1;
  h.lastBinEnd = edges[static_cast<std::size_t>(last) + 1];
}

}  // namespace

void FreeHistogramPool() {
  std::free(gHistogramPool.values);
  gHistogramPool.values = nullptr;
  gHistogramPool.count = 0;
}

void ComputeSampleStatistics(const double* values, int n, double* mean, double* sd) {
  *mean = 0;
  *sd = 0;
  if (n <= 0) return;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i];
  *mean = sum / n;
  if (n < 2) return;
  double squares = 0;
  for (int i = 0; i < n; ++i) squares += (values[i] - *mean) * (values[i] - *mean);
  *sd = std::sqrt(squares / (n - 1));
}

void ChooseHistogramBins() {
  HistogramRecord& h = gHistogram;
  double a;
  if (h.sd != 0) a = h.sd / 2;
  else if (h.maximum > h.minimum) a = std::fabs((h.maximum - h.minimum) * 0.1);
  else a = std::fabs(h.maximum * 0.01);
  if (a == 0) a = 1e-29;
  const double L = std::log10(a);
  if (std::fabs(L - std::trunc(L)) < 1e-5) {
    h.binSize = a;
  } else {
    const double e = std::pow(10.0, std::floor(L)), m = a / e;
    const double v = m < 1.25 ? 1 : m < 1.75 ? 1.5 : m < 2.25 ? 2 : m < 3 ? 2.5 : m < 4.5 ? 4 : m < 7 ? 5 : m < 8 ? 7.5 : 10;
    h.binSize = e * v;
  }
  if (!std::isfinite(h.binSize) || !(h.binSize > 0)) h.binSize = 1e-29;
  int halvings = 0;
  bool grown = false;
  for (;;) {
    const double below = (h.mean - h.minimum) / h.binSize, above = (h.maximum - h.mean) / h.binSize;
    // Values far apart compared with the deviation: grow the bins until they are few enough.
    if (below > 1e9 || above > 1e9) {
      h.binSize *= 1.5;
      grown = true;
      continue;
    }
    const int o = static_cast<int>(below) + 1, k = static_cast<int>(above);
    h.binCount = k + o + 2;
    h.firstBinStart = h.mean - o * h.binSize - h.binSize / 2;
    h.lastBinEnd = h.mean + (k + 1) * h.binSize + h.binSize / 2;
    if (h.binCount > 50) {
      h.binSize *= 1.5;
      grown = true;
    } else if (!grown && h.sampleCount > 10 && h.binCount < 10 && halvings < 20 && std::isnormal(h.binSize / 2)) {
      // Never halved below the normal numbers: bins of values near zero would shrink to nothing
      // (a size of 0 makes every edge the same and every count a division by zero).
      h.binSize /= 2;
      ++halvings;
    } else {
      break;
    }
  }
  TrimBinsToDataRange();
}

int CountHistogramBins(const double* values, int n) {
  HistogramRecord& h = gHistogram;
  if (h.binCount < 1 || h.binCount > kMostBins || !(h.binSize > 0)) return 0;
  std::vector<double> edges = BinEdges(), centres(static_cast<std::size_t>(h.binCount)), counts(centres.size(), 0.0);
  for (int i = 0; i < h.binCount; ++i)
    centres[static_cast<std::size_t>(i)] = edges[static_cast<std::size_t>(i)] + h.binSize / 2;
  for (int j = 0; j < n; ++j) {
    const double v = values[j];
    double guess = std::floor((v - h.firstBinStart) / h.binSize);
    if (!(guess >= -1) || guess > h.binCount) continue;
    int i = static_cast<int>(guess);
    if (i < 0) i = 0;
    if (i >= h.binCount) i = h.binCount - 1;
    while (i > 0 && v < edges[static_cast<std::size_t>(i)]) --i;
    while (i < h.binCount - 1 && v >= edges[static_cast<std::size_t>(i) + 1]) ++i;
    if (v >= edges[static_cast<std::size_t>(i)] && v < edges[static_cast<std::size_t>(i) + 1])
      counts[static_cast<std::size_t>(i)] += 1;
  }
  const char* name = h.source ? h.source->name : "VALUE";
  DataVector* x = AddDataVector(centres.data(), h.binCount, name, 2, ANALYSIS_OTHER, 0, 0, nullptr, 0);
  DataVector* c = x ? AddDataVector(counts.data(), h.binCount, "COUNT", 2, ANALYSIS_OTHER, 0, 0, x, 0) : nullptr;
  if (!c) return 0;
  h.countVector = c;
  ClearTraceList();
  DataVector* list[1] = {c};
  return SetTraceListFromVectors(list, 1) == 1 ? 1 : 0;
}

int ScaleHistogramAxes() {
  HistogramRecord& h = gHistogram;
  AxisRecord& y = gPlotTable[0].yAxis;
  gXAxis.fixedLimits = y.fixedLimits = 0;
  // The ranges are the counts' and bins' of this build: the marks the last build left must not
  // keep its ranges (a new bin size changes every count).
  gXAxis.userDataRange = y.userDataRange = 0;
  ComputePlotDataRanges();
  y.dataMin = 0;
  gXAxis.dataMin = h.minimum - h.binSize;
  gXAxis.dataMax = h.maximum + h.binSize;
  gXAxis.userDataRange = y.userDataRange = 1;
  int ok = ScaleAllAxes();
  if (!ok) return 0;
  if (y.tick > 1) y.tick = std::trunc(y.tick);
  if (!(y.tick > 0)) y.tick = 1;
  y.min = 0;
  y.tickCount = static_cast<int>(y.dataMax / y.tick) + 1;
  y.max = y.tickCount * y.tick;
  if (y.max == y.dataMax) {
    ++y.tickCount;
    y.max += y.tick;
  }
  y.fixedLimits = 1;
  gXAxis.fixedLimits = 1;
  return 1;
}

void SetHistogramInfoLines() {
  const HistogramRecord& h = gHistogram;
  SetInfoLine(3, " ");
  SetInfoLine(4, "Mean=" + Engineering(h.mean));
  SetInfoLine(5, "S.D.=" + Engineering(h.sd));
  SetInfoLine(6, "Bin=" + Engineering(h.binSize));
  SetInfoLine(7, "Sample=" + std::to_string(h.sampleCount));
  SetInfoLine(8, "Min=" + Engineering(h.minimum));
  SetInfoLine(9, "Max=" + Engineering(h.maximum));
  if (gYieldShown) {
    char text[40];
    std::snprintf(text, sizeof text, "Yield=%G%%", h.yield);
    SetInfoLine(10, text);
  } else {
    SetInfoLine(10, "");
  }
}

int BuildHistogram() {
  FreeHistogramPool();
  if (gTraceCount == 0) return 0;
  long long total = 0;
  int largest = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    const DataVector* v = gTraceItems[i]->yVector;
    if (!v || v->complex || v->pointCount <= 0) continue;
    total += v->pointCount;
    if (v->pointCount > largest) largest = v->pointCount;
  }
  if (total == 0 || total > (1LL << 30)) return 0;
  gHistogramPool.values = static_cast<double*>(wv::AllocateMemory(static_cast<std::size_t>(total) * sizeof(double), 0));
  std::vector<double> buffer;
  if (!gHistogramPool.values) return 0;
  buffer.resize(static_cast<std::size_t>(largest));
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  for (int i = 0; i < gTraceCount; ++i) {
    DataVector* v = gTraceItems[i]->yVector;
    if (!v || v->complex || v->pointCount <= 0) continue;
    int n = ReadVectorData(v, buffer.data());
    // Values that are not numbers cannot be binned; they are left out of the pool.
    for (int k = 0; k < n && gHistogramPool.count < total; ++k)
      if (std::isfinite(buffer[static_cast<std::size_t>(k)]))
        gHistogramPool.values[gHistogramPool.count++] = buffer[static_cast<std::size_t>(k)];
  }
  if (gHistogramPool.count == 0) {
    SetCursor(previous);
    FreeHistogramPool();
    return 0;
  }
  HistogramRecord& h = gHistogram;
  h.source = gTraceItems[0]->yVector;
  h.countVector = nullptr;
  const double* p = gHistogramPool.values;
  const int n = gHistogramPool.count;
  h.minimum = h.maximum = p[0];
  for (int k = 1; k < n; ++k) {
    h.minimum = std::fmin(h.minimum, p[k]);
    h.maximum = std::fmax(h.maximum, p[k]);
  }
  h.sampleCount = n;
  h.binCount = 0;
  ComputeSampleStatistics(p, n, &h.mean, &h.sd);
  // Values near the limits of the number range overflow the sums: no bins can be laid out.
  if (!std::isfinite(h.mean) || !std::isfinite(h.sd) || !std::isfinite(h.maximum - h.minimum)) {
    SetCursor(previous);
    ShowViewerInfo("Invalid data range");
    FreeHistogramPool();
    return 0;
  }
  ChooseHistogramBins();
  if (!CountHistogramBins(p, n)) {
    SetCursor(previous);
    return 0;
  }
  SetCursor(previous);
  gAnalysisState[0] = ANALYSIS_OTHER;
  gHistogramShown = 1;
  gGaussianFitShown = 0;
  gYieldShown = 0;
  SetPlotTitlesFromSource();
  ArrangePlotLayout();
  StyleHistogramTraces();
  AxisRecord& y = gPlotTable[0].yAxis;
  y.unitMode = 1;
  y.unitPrefix[0] = '\0';
  y.unitName[0] = '\0';
  LayOutPlotAreas();
  gPlotOptions.gridMode = 0;
  gPlotOptions.labelTraces = 0;
  gPlotOptions.traceInfo = 0;
  if (!ScaleHistogramAxes()) return 0;
  h.acceptMinimum = h.minimum;
  h.acceptMaximum = h.maximum;
  h.yield = 100;
  UpdateAxisUnitScales();
  SetHistogramInfoLines();
  RebuildPlotScreen();
  return 1;
}

int RebuildHistogram() {
  HistogramRecord& h = gHistogram;
  int kept = 0;
  for (int k = 0; k < gHistogramPool.count; ++k) {
    double v = gHistogramPool.values[k];
    if (v >= h.minimum && v <= h.maximum) gHistogramPool.values[kept++] = v;
  }
  gHistogramPool.count = kept;
  ComputeSampleStatistics(gHistogramPool.values, kept, &h.mean, &h.sd);
  // The bins keep their first edge while they still cover the data range; a new bin size or
  // range that they no longer cover would leave values in no bin, so then they are laid out
  // around the mean again.
  const double end = h.firstBinStart + h.binCount * h.binSize;
  if (h.firstBinStart > h.minimum || end <= h.maximum) {
    const double below = (h.mean - h.minimum) / h.binSize, above = (h.maximum - h.mean) / h.binSize;
    if (!(below + above < kMostBins)) return 0;
    const int o = static_cast<int>(below) + 1, k = static_cast<int>(above);
    h.binCount = k + o + 2;
    h.firstBinStart = h.mean - o * h.binSize - h.binSize / 2;
    h.lastBinEnd = h.mean + (k + 1) * h.binSize + h.binSize / 2;
  }
  TrimBinsToDataRange();
  if (!CountHistogramBins(gHistogramPool.values, kept)) return 0;
  if (!gYieldShown) {
    h.acceptMinimum = h.minimum;
    h.acceptMaximum = h.maximum;
    h.yield = 100;
  }
  StyleHistogramTraces();
  if (!ScaleHistogramAxes()) return 0;
  UpdateAxisUnitScales();
  SetHistogramInfoLines();
  RebuildPlotScreen();
  return 1;
}

int ComputeHistogramYield() {
  HistogramRecord& h = gHistogram;
  if (gHistogramPool.count == 0 || !h.source) return 0;
  int counted = 0, accepted = 0;
  for (int k = 0; k < gHistogramPool.count; ++k) {
    double v = gHistogramPool.values[k];
    if (v < h.minimum || v > h.maximum) continue;
    ++counted;
    if (v >= h.acceptMinimum && v <= h.acceptMaximum) ++accepted;
  }
  h.yield = counted ? 100.0 * accepted / counted : 0;
  return 1;
}

double NormalAreaFromZero(double z) {
  z = std::fabs(z);
  for (int k = 1; k < 38; ++k)
    if (z <= kNormalZ[k]) return InterpolateLinear(kNormalZ[k - 1], kNormalArea[k - 1], kNormalZ[k], kNormalArea[k], z);
  return .5;
}

void ComputeGaussianBinCounts(double firstBinStart, double binSize, int binCount, double mean, double sd,
                              int sampleCount, double* centres, double* counts) {
  double lower = firstBinStart;
  for (int i = 0; i < binCount; ++i, lower += binSize) {
    const double upper = lower + binSize;
    centres[i] = upper - binSize / 2;
    if (!(sd > 0)) {
      // No spread: every value lies at the mean.
      counts[i] = mean >= lower && mean < upper ? sampleCount : 0;
      continue;
    }
    const double z0 = (lower - mean) / sd, z1 = (upper - mean) / sd;
    const double a0 = NormalAreaFromZero(z0), a1 = NormalAreaFromZero(z1);
    if (z0 >= 0) counts[i] = sampleCount * (a1 - a0);
    else if (z1 <= 0) counts[i] = sampleCount * (a0 - a1);
    else counts[i] = sampleCount * (a0 + a1);
  }
}

int FitGaussian(HWND window) {
  HistogramRecord& h = gHistogram;
  if (!gHistogramShown || !h.countVector || h.binCount < 1 || gTraceCount == 0 ||
      gTraceItems[0]->yVector != h.countVector)
    return 0;
  std::vector<double> centres(static_cast<std::size_t>(h.binCount)), counts(centres.size());
  ComputeGaussianBinCounts(h.firstBinStart, h.binSize, h.binCount, h.mean, h.sd, h.sampleCount, centres.data(),
                           counts.data());
  const char* name = h.countVector->xVector ? h.countVector->xVector->name : "VALUE";
  DataVector* x = AddDataVector(centres.data(), h.binCount, name, 2, ANALYSIS_OTHER, 0, 0, nullptr, 0);
  DataVector* g = x ? AddDataVector(counts.data(), h.binCount, "GAUSS", 2, ANALYSIS_OTHER, 0, 0, x, 0) : nullptr;
  if (!g || !EnsureTraceCapacity(gTraceCount + 1)) return 0;
  TraceItem* t = NewTraceItem();
  if (!t) return 0;
  t->yVector = g;
  t->xVector = x;
  wv::CopyText(t->label, sizeof t->label, "GAUSS");
  t->plot = 0;
  t->lineType = 3;
  t->symbol = 0;
  t->colour = 12;
  gTraceItems[gTraceCount++] = t;
  gGaussianFitShown = 1;
  // The fit's peak may rise above the tallest bar: the count axis takes the whole curve in.
  ScaleHistogramAxes();
  UpdateAxisUnitScales();
  RedrawPlotWindow(window);
  return 1;
}

namespace {

// A dialog of the histogram's number fields, numbered on from firstId and shown from values; the
// focus starts on focusId, and read checks and stores the fields on OK (0: the dialog stays).
struct NumberDialog {
  int count;
  int firstId;
  int focusId;
  int (*read)(HWND dialog);
  double values[3];
  wv::NumberField fields[3];
};
NumberDialog* gNumberDialog = nullptr;

INT_PTR NumberDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      NumberDialog& d = *(gNumberDialog = reinterpret_cast<NumberDialog*>(lParam));
      for (int i = 0; i < d.count; ++i) {
        d.fields[i] = wv::NumberField{d.firstId + i, 6, 0, 0, d.values[i]};
        wv::ShowDialogNumber(dialog, &d.fields[i]);
      }
      SetFocus(GetDlgItem(dialog, d.focusId));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (gNumberDialog->read(dialog)) EndDialog(dialog, IDOK);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, LOWORD(wParam), IDCANCEL);
    default: return FALSE;
  }
}

// Minimum, maximum, bin size.
int ReadHistogramOptionsDialog(HWND dialog);
NumberDialog gOptions{3, 4402, 4404, ReadHistogramOptionsDialog, {}, {}};

int ReadHistogramOptionsDialog(HWND dialog) {
  HistogramRecord& h = gHistogram;
  double* targets[3] = {&h.minimum, &h.maximum, &h.binSize};
  for (int i = 0; i < 3; ++i)
    if (wv::ReadDialogNumber(dialog, &gOptions.fields[i], 0) == 1 && gOptions.fields[i].value != wv::UNSET_VALUE)
      *targets[i] = gOptions.fields[i].value;
  if (h.maximum - h.minimum <= 0) {
    ShowViewerInfo("Invalid data range");
    return 0;
  }
  if (h.binSize <= 0) {
    ShowViewerInfo("Invalid bin size");
    return 0;
  }
  if (h.binSize < h.sd * 0.001) ShowViewerWarning("Bin size might be too small");
  else if (h.binSize > h.sd * 100) ShowViewerWarning("Bin size might be too large");
  const double bins = std::trunc((h.maximum - h.mean) / h.binSize) + std::trunc((h.mean - h.minimum) / h.binSize) + 3;
  if (!(bins <= kMostBins) || bins < 1) {
    ShowViewerInfo("Invalid bin size");
    return 0;
  }
  h.binCount = static_cast<int>(bins);
  if (h.binCount > 1000) return AskViewerQuestion(0, "Number of bins %d\n\nContinue?", h.binCount) == 1 ? 1 : 0;
  return 1;
}

// The yield's acceptance range, low and high.
int ReadHistogramYieldDialog(HWND dialog);
NumberDialog gYieldDialog{2, 4400, 4400, ReadHistogramYieldDialog, {}, {}};

int ReadHistogramYieldDialog(HWND dialog) {
  HistogramRecord& h = gHistogram;
  double low = h.acceptMinimum, high = h.acceptMaximum;
  double* targets[2] = {&low, &high};
  for (int i = 0; i < 2; ++i)
    if (wv::ReadDialogNumber(dialog, &gYieldDialog.fields[i], 0) == 1 && gYieldDialog.fields[i].value != wv::UNSET_VALUE)
      *targets[i] = gYieldDialog.fields[i].value;
  if (!(high - low > 0)) {
    ShowViewerInfo("Invalid yield acceptance range");
    return 0;
  }
  h.acceptMinimum = low;
  h.acceptMaximum = high;
  return 1;
}

}  // namespace

int EditHistogramOptions(HWND window) {
  if (!gHistogramShown) return 0;
  const HistogramRecord& h = gHistogram;
  gOptions.values[0] = h.minimum, gOptions.values[1] = h.maximum, gOptions.values[2] = h.binSize;
  if (RunViewerDialog(window, "KV_IDD_HISTOGRAM_OPTS", NumberDialogProc, reinterpret_cast<LPARAM>(&gOptions)) != IDOK) return 0;
  const int gauss = gGaussianFitShown, yield = gYieldShown;
  if (!RebuildHistogram()) return 0;
  if (gauss) FitGaussian(window);
  if (yield) ComputeHistogramYield();
  if (gauss || yield) {
    SetHistogramInfoLines();
    RedrawPlotWindow(window);
  }
  return 1;
}

int ShowHistogramYield(HWND window) {
  if (!gHistogramShown) return 0;
  gYieldDialog.values[0] = gHistogram.acceptMinimum, gYieldDialog.values[1] = gHistogram.acceptMaximum;
  if (RunViewerDialog(window, "KV_IDD_HISTOGRAM_YIELD", NumberDialogProc, reinterpret_cast<LPARAM>(&gYieldDialog)) != IDOK) return 0;
  ComputeHistogramYield();
  gYieldShown = 1;
  SetHistogramInfoLines();
  RedrawPlotWindow(window);
  return 1;
}

int ShowHistogram(HWND window) {
  auto choose = [](const std::function<void()>& beforeLoading) {
    gDataSourceClass[0] = 1;
    if (gDataClassCount > 1 && gDataClasses[1].typeCount[ANALYSIS_OTHER] > 0) gAnalysisState[0] = ANALYSIS_OTHER;
    if (SelectAnalysis(0) < 0) return 0;
    return SelectPlotVariables("Select Histogram Variables", 0, beforeLoading);
  };
  if (ChooseVariablesForNewPlot(window, choose) <= 0) return 0;
  int r = BuildHistogram();
  if (r) gPlotLoaded = 1;
  return r;
}
