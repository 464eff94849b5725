// Plot set-up and redraw, the plot window state, data ranges of the plots and axis units.
#include "viewer/plotsetup.h"
#include "viewer/cursors.h"
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>
#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/axes.h"
#include "viewer/axislimits.h"
#include "viewer/chartcommands.h"
#include "viewer/fonts.h"
#include "viewer/legend.h"
#include "viewer/messages.h"
#include "viewer/objectcommands.h"
#include "viewer/plotselect.h"
#include "viewer/quietrun.h"
#include "viewer/render.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"

HWND gPlotWindow = nullptr;
int gRadianFrequency = 0;
int (*gVariableUnitHook)(char*, std::size_t, const char*) = nullptr;
int gMouseState = 0;

namespace {

HDC gWindowDC = nullptr;
constexpr double OUT_OF_RANGE = 1e100;
int gLoadFailureReported = 0;  // only the first trace that fails to load in one pass is reported

struct Extents {
  double min = 1e300, max = -1e300;
  void Take(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  bool Empty() const { return min > max; }
};

// The name of a trace's X vector.
const char* SweepName(const TraceItem* t) {
  if (t->xName) return t->xName;
  return t->xVector ? t->xVector->name : "";
}

// The first shown trace, whose X is the plots' X axis; null when none is shown.
const TraceItem* FirstShownTrace() {
  for (int i = 0; i < gTraceCount; ++i)
    if (gTraceItems[i]->display != -1) return gTraceItems[i];
  return nullptr;
}

// Whether a trace is a single point over another sweep than the plots' X axis (the X of first,
// the first shown trace): ngspice's integrated noise is one point over the total noise, not over
// the frequency. Such a trace does not set the X range, or one point would stretch the X axis
// over decades.
bool OverAnotherSweep(const TraceItem* t, const TraceItem* first) {
  if (!first || first == t) return false;
  // Only a single point stands apart like that; traces of their own X (the poles and the zeros
  // of a pole-zero plot) share the ranges as they always did.
  const DataVector* x = t->xVector;
  const DataVector* firstX = first->xVector;
  if (!x || !firstX || x->pointCount != 1 || firstX->pointCount <= 1) return false;
  return strcasecmp(SweepName(first), SweepName(t)) != 0;
}

// The extents of the points from `from` up to `to`, one by one: a sample that is not a number is
// a gap in the trace, not an out-of-range value; values beyond OUT_OF_RANGE count only in the raw
// extents.
void WalkExtents(const double* xs, const double* ys, int from, int to, bool otherSweep, Extents* x, Extents& ye,
                 Extents* rawX, Extents* raw, bool* outOfRange) {
  for (int k = from; k < to; ++k) {
    double xv = xs[k], yv = ys[k];
    if (std::isnan(xv) || std::isnan(yv)) continue;
    if (!otherSweep) rawX->Take(xv);
    raw->Take(yv);
    if (std::fabs(xv) > OUT_OF_RANGE) {
      *outOfRange = true;
      continue;
    }
    if (!otherSweep) x->Take(xv);
    if (std::fabs(yv) > OUT_OF_RANGE) {
      *outOfRange = true;
      continue;
    }
    ye.Take(yv);
    ++gExpectedPoints;
  }
}

// Loads every shown trace of the plot and finds the extents; right-axis traces go to `right`
// when it is given.
int RangeTraces(int plot, Extents* x, Extents* y, Extents* right, int yLogMode, bool reportOutOfRange) {
  Extents rawX, rawY, rawRight;
  int loaded = 0;
  bool outOfRange = false;
  const TraceItem* first = FirstShownTrace();
  bool mainSweepShown = false;
  for (int i = 0; i < gTraceCount; ++i)
    if (gTraceItems[i]->plot == plot && gTraceItems[i]->display != -1 && !OverAnotherSweep(gTraceItems[i], first))
      mainSweepShown = true;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->plot != plot || t->display == -1) continue;
    const bool otherSweep = OverAnotherSweep(t, first);
    // Beside traces of the plots' own sweep it sets neither range; alone in its plot it gives
    // that plot its Y range.
    if (otherSweep && mainSweepShown) continue;
    PumpMessages(1);
    if (gPlotSetupCancelled) break;
    if (!LoadTraceData(i, gXAxis.logMode != 0, yLogMode, !gLoadFailureReported)) {
      gLoadFailureReported = 1;
      t->display = -1;
      if (t == first) first = FirstShownTrace();  // the X axis is the next shown trace's now
      continue;
    }
    ++loaded;
    TraceDataCache& c = gTraceDataCache;
    bool toRight = right && t->axis == 1;
    Extents& ye = toRight ? *right : *y;
    Extents& raw = toRight ? rawRight : rawY;
    // A big trace gets the block extremes its drawing skips by here (those the store made as its
    // values were read, or made now in a pass over them): a block without NaN and without
    // out-of-range values gives its extremes to the extents at once (the values between them
    // change neither), and only the other blocks and the last few points are walked one by one.
    if (c.count >= kQuietSummaryPoints && gSkipQuietRuns && !c.quiet && gPlotTable[plot].kind != PLOT_KIND_DIGITAL)
      SummariseCachedTrace();
    const auto* summary = static_cast<const QuietSummary*>(c.quiet);
    if (summary && (summary->xs != c.x || summary->ys != c.y || summary->n != c.count)) summary = nullptr;
    int k = 0;
    if (summary) {
      const int blocks = c.count / kQuietBlock;
      for (int b = 0; b < blocks; ++b) {
        const double xl = summary->xLow[b], xh = summary->xHigh[b], yl = summary->yLow[b], yh = summary->yHigh[b];
        // (NaN bounds fail these, and such a block is walked below.)
        const bool clean = std::fabs(xl) <= OUT_OF_RANGE && std::fabs(xh) <= OUT_OF_RANGE &&
                           std::fabs(yl) <= OUT_OF_RANGE && std::fabs(yh) <= OUT_OF_RANGE;
        if (!clean) {
          WalkExtents(c.x, c.y, b * kQuietBlock, (b + 1) * kQuietBlock, otherSweep, x, ye, &rawX, &raw, &outOfRange);
          continue;
        }
        if (!otherSweep) {
          rawX.Take(xl);
          rawX.Take(xh);
          x->Take(xl);
          x->Take(xh);
        }
        raw.Take(yl);
        raw.Take(yh);
        ye.Take(yl);
        ye.Take(yh);
        gExpectedPoints += kQuietBlock;
      }
      k = blocks * kQuietBlock;
    }
    WalkExtents(c.x, c.y, k, c.count, otherSweep, x, ye, &rawX, &raw, &outOfRange);
  }
  if (x->Empty() && !rawX.Empty()) *x = rawX;
  if (y->Empty() && !rawY.Empty()) *y = rawY;
  if (right && right->Empty() && !rawRight.Empty()) *right = rawRight;
  if (outOfRange && reportOutOfRange) ShowViewerInfo("Plot data contains out of range (>1E100) values");
  return loaded;
}

int RangeWithLogDecision(int plot, double* xMin, double* xMax, double* yMin, double* yMax, double* rMin,
                         double* rMax) {
  PlotRecord& p = gPlotTable[plot];
  Extents x, y, right;
  Extents* r = rMin ? &right : nullptr;
  int loaded = RangeTraces(plot, &x, &y, r, 0, true);
  if (loaded > 0) {
    int mode = p.kind == PLOT_KIND_DIGITAL ? 0 : p.yAxis.logMode;
    if (mode != 0) {
      if (y.min < 0 && y.max <= 0) mode = -1;
      else if (y.min * y.max < 0 &&
               AskViewerQuestion(0, "Y log axis data range includes negative values.Plot absolute values?") == 1)
        mode = -2;
      else if (mode != -1 && mode != -2)
        mode = 1;
      FreeTraceDataCache();
      Extents x2, y2, r2;
      long long saved = gExpectedPoints;
      if (RangeTraces(plot, &x2, &y2, r ? &r2 : nullptr, mode, false) > 0) {
        y = y2;
        if (r) right = r2;
      } else {
        y.min = -30;
        y.max = -29;
        if (r) right = y;
      }
      gExpectedPoints = saved;
      p.yAxis.logMode = mode;
    }
    *xMin = x.min;
    *xMax = x.max;
    *yMin = y.min;
    *yMax = y.max;
    if (r) {
      *rMin = right.Empty() ? y.min : right.min;
      *rMax = right.Empty() ? y.max : right.max;
    }
    return loaded;
  }
  bool xLog = gXAxis.logMode != 0, yLog = p.yAxis.logMode != 0;
  *xMin = xLog ? -30 : -1e300;
  *xMax = xLog ? -29 : 1e300;
  *yMin = yLog ? -30 : -1e300;
  *yMax = yLog ? -29 : 1e300;
  if (r) {
    *rMin = *yMin;
    *rMax = *yMax;
  }
  return 0;
}

}  // namespace

int RangePlotData(int plot, double* xMin, double* xMax, double* yMin, double* yMax) {
  return RangeWithLogDecision(plot, xMin, xMax, yMin, yMax, nullptr, nullptr);
}

int RangePlotDataWithRightAxis(int plot, double* xMin, double* xMax, double* yMin, double* yMax, double* rMin,
                               double* rMax) {
  return RangeWithLogDecision(plot, xMin, xMax, yMin, yMax, rMin, rMax);
}

namespace {
// Reading the traces pumps messages (and may ask a question), while the plots are laid out but
// their axes not yet scaled: a paint that comes then would draw the half-made plot and complain
// about its empty axis limits. It is put off; the window is painted again afterwards.
class PaintsPutOff {
 public:
  PaintsPutOff() : saved_(gPlotSetupPending) { gPlotSetupPending = 1; }
  ~PaintsPutOff() {
    gPlotSetupPending = saved_;
    if (!saved_ && gPlotWindow) InvalidateRect(gPlotWindow, nullptr, FALSE);
  }
  PaintsPutOff(const PaintsPutOff&) = delete;
  PaintsPutOff& operator=(const PaintsPutOff&) = delete;

 private:
  int saved_;
};
}  // namespace

void ComputePlotDataRanges() {
  gExpectedPoints = 0;
  gLoadFailureReported = 0;
  if (gPlotCount <= 0) return;
  PaintsPutOff putOff;
  bool rightForm = false, xSet = false;
  for (int i = 0; i < gPlotCount && !gPlotSetupCancelled; ++i) {
    PlotRecord& p = gPlotTable[i];
    double xMin, xMax, yMin, yMax, rMin = 0, rMax = 0;
    if (p.kind != PLOT_KIND_DIGITAL && RightAxisInUse(p)) rightForm = true;
    int loaded = rightForm ? RangePlotDataWithRightAxis(i, &xMin, &xMax, &yMin, &yMax, &rMin, &rMax)
                           : RangePlotData(i, &xMin, &xMax, &yMin, &yMax);
    if (!p.yAxis.userDataRange) {
      p.yAxis.dataMin = yMin;
      p.yAxis.dataMax = yMax;
    }
    if (rightForm && RightAxisInUse(p) && !p.rightAxis.userDataRange) {
      p.rightAxis.dataMin = rMin;
      p.rightAxis.dataMax = rMax;
    }
    if (!gXAxis.userDataRange && (gPlotCount == 1 || loaded > 0)) {
      if (!xSet) {
        gXAxis.dataMin = xMin;
        gXAxis.dataMax = xMax;
        xSet = true;
      } else {
        if (xMin < gXAxis.dataMin) gXAxis.dataMin = xMin;
        if (xMax > gXAxis.dataMax) gXAxis.dataMax = xMax;
      }
    }
  }
}

void CompactPlotList() {
  gPlotCount = 0;
  for (PlotRecord& p : gPlotTable) p.traceCount = p.rightTraceCount = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->plot < 0 || t->plot >= MAX_PLOTS) continue;
    if (t->plot + 1 > gPlotCount) gPlotCount = t->plot + 1;
    // Plot 1's right-axis traces are counted apart from those on its left axis.
    if (t->axis && t->plot == 0 && RightAxisInUse(gPlotTable[0])) ++gPlotTable[0].rightTraceCount;
    else ++gPlotTable[t->plot].traceCount;
    if (t->lineType != 0 && t->symbol == 0 && t->yVector && t->yVector->pointCount == 1) t->symbol = 4;
  }
  int empty = 0;
  for (int j = gPlotCount - 1; j >= 0; --j) {
    if (gPlotTable[j].traceCount + gPlotTable[j].rightTraceCount > 0) continue;
    ++empty;
    if (j == gPlotCount - 1) continue;
    for (int i = 0; i < gTraceCount; ++i)
      if (gTraceItems[i]->plot > j) --gTraceItems[i]->plot;
    for (int k = j; k + 1 < MAX_PLOTS; ++k) CopyPlotRecord(&gPlotTable[k], &gPlotTable[k + 1]);
  }
  gPlotCount -= empty;
}

namespace {

// What the data ranges of the last set-up were found from, and what they were: a zoom that finds
// all of it unchanged keeps the trace values (and their block extremes) and these ranges instead
// of reading every trace again.
struct VectorKey {
  const DataVector* vector;
  int points;
  std::int64_t filePos;
  bool operator==(const VectorKey&) const = default;
};
VectorKey KeyOf(const DataVector* v) { return {v, v ? v->pointCount : 0, v ? v->filePos : 0}; }

struct TraceKey {
  VectorKey y, x, param;
  const char* xName;
  int display, plot, axis;
  bool operator==(const TraceKey&) const = default;
};

struct AxisKey {
  int logMode, userDataRange;
  double dataMin, dataMax;
  bool operator==(const AxisKey&) const = default;
};
AxisKey KeyOf(const AxisRecord& a) { return {a.logMode, a.userDataRange, a.dataMin, a.dataMax}; }

struct RangeState {
  unsigned generation = 0;
  unsigned long long storeGeneration = 0;
  int plotCount = 0, chartKind = 0;
  long long expectedPoints = 0;
  std::vector<TraceKey> traces;
  std::vector<AxisKey> axes;
  std::vector<int> kinds;
  bool operator==(const RangeState&) const = default;
};
bool gRangesKept = false;
RangeState gKeptRanges;

RangeState CurrentRangeState() {
  RangeState r;
  r.generation = gTraceDataGeneration;
  r.storeGeneration = gStoreGeneration;
  r.plotCount = gPlotCount;
  r.chartKind = gChartKind;
  r.expectedPoints = gExpectedPoints;
  for (int i = 0; i < gTraceCount; ++i) {
    const TraceItem* t = gTraceItems[i];
    r.traces.push_back({KeyOf(t->yVector), KeyOf(t->xVector), KeyOf(t->paramVector), t->xName, t->display, t->plot,
                        t->axis});
  }
  r.axes.push_back(KeyOf(gXAxis));
  for (int i = 0; i < gPlotCount && i < MAX_PLOTS; ++i) {
    r.axes.push_back(KeyOf(gPlotTable[i].yAxis));
    r.axes.push_back(KeyOf(gPlotTable[i].rightAxis));
    r.kinds.push_back(gPlotTable[i].kind);
  }
  return r;
}

void SetUpPlots(bool keepValues) {
  gPlotSetupCancelled = 0;
  gCancelPlotting = 0;
  if (!keepValues) FreeTraceDataCache();
  CompactPlotList();
  if (gPlotCount <= 0) {
    gRangesKept = false;
    return;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowStatusText("Plot setup...");
  const bool reuse = keepValues && gRangesKept && CurrentRangeState() == gKeptRanges;
  gRangesKept = false;
  if (!reuse) {
    if (keepValues) FreeTraceDataCache();
    ComputePlotDataRanges();
  }
  if (gPlotSetupCancelled) {
    CloseStatusWindow();
    SetCursor(previous);
    return;
  }
  gKeptRanges = CurrentRangeState();
  gRangesKept = true;
  if (!ScaleAllAxes()) {
    gRangesKept = false;
    gPlotLoaded = 0;
    gPlotCount = 0;
    CloseStatusWindow();
    SetCursor(previous);
    return;
  }
  UpdateAxisUnitScales();
  if (gTraceCount > 0) {
    const TraceItem* t = gTraceItems[0];
    const char* name = t->xName ? t->xName : (t->xVector ? t->xVector->name : "");
    GetVariableUnit(gXAxis.unitName, sizeof gXAxis.unitName, name);
  }
  gPlotSetupPending = 0;
  CloseStatusWindow();
  SetCursor(previous);
  RebuildPlotScreen();
}

}  // namespace

void SetUpAndRedrawPlot() { SetUpPlots(false); }

void RescaleAndRedrawPlot() { SetUpPlots(true); }

void RearrangeAndRedrawPlots() {
  if (gChartKind == 1 || gChartKind == 2 || gTraceCount == 0) {
    RebuildPlotScreen();
    return;
  }
  for (PlotRecord& p : gPlotTable) ResetPlotRecord(&p);
  DistributeTracesToPlots();
  SetDefaultAxisCaptions();
  for (int i = 0; i < gTraceCount; ++i) InitTraceAttributes(i, 1);
  SetUpAndRedrawPlot();
}

namespace {

// A trace of the template's vector of another run, with the template's attributes.
bool AddRunTrace(const TraceItem* model, DataVector* vector) {
  if (!vector || !EnsureTraceCapacity(gTraceCount)) return false;
  TraceItem* t = NewTraceItem();
  if (!t) return false;
  CopyTraceItem(t, model);
  t->yVector = vector;
  t->xVector = gXVectorOverride ? gXVectorOverride : vector->xVector;
  wv::CopyText(t->label, sizeof t->label, vector->name);
  SetTraceLabel(vector, t);
  gTraceItems[gTraceCount++] = t;
  return true;
}

bool IsRunTemplate(const TraceItem* t) {
  return t->yVector && t->yVector->dataClass != 3 && t->display != -1 && (t->lineType || t->symbol) &&
         t->yVector->run == 1;
}

}  // namespace

void ReloadTracesForRun(int run) {
  int templates = gTraceCount;
  for (int i = 0; i < templates; ++i) {
    const TraceItem* t = gTraceItems[i];
    if (!IsRunTemplate(t)) continue;
    DataVector* y = t->yVector;
    int last = run;
    int first = run;
    if (run <= 0) {
      first = 2;
      int slot = y->analysisType >= 0 && y->analysisType < ANALYSIS_SLOTS ? y->analysisType : 0;
      last = gDataClasses[y->dataClass].maxRun[slot];
    }
    for (int r = first; r <= last; ++r) AddRunTrace(gTraceItems[i], FindVectorForRun(y, r));
  }
  SetUpAndRedrawPlot();
}

void ReloadTracesFromSource(const char* sourceName) {
  int templates = gTraceCount;
  for (int i = 0; i < templates; ++i) {
    const TraceItem* t = gTraceItems[i];
    if (!IsRunTemplate(t)) continue;
    int run = FindRunOfSourceFile(t->yVector->dataClass, t->yVector->analysisType, sourceName);
    if (run > 0) AddRunTrace(gTraceItems[i], FindVectorForRun(t->yVector, run));
  }
  SetUpAndRedrawPlot();
}

void RebuildPlotScreen() {
  gPlotSetupCancelled = 0;
  gCancelPlotting = 0;
  if (gPlotCount <= 0) return;
  gPlotLoaded = 1;
  if (gRenderMode == 1 && gPlotWindow && !CreatePlotScreenBitmap(gPlotWindow)) {
    ShowViewerError(0, "Error creating plot screen bitmap");
    return;
  }
  if (gPlotWindow) InvalidateRect(gPlotWindow, nullptr, TRUE);
  // The cursors find their traces and points again in the new layout.
  if (gCursors[0].shown || gCursors[1].shown) RefreshCursors();
}

void RedrawPlotWindow(HWND window) {
  if (!window) window = gPlotWindow;
  if (gRenderMode == 1 && window) CreatePlotScreenBitmap(window);
  if (window) InvalidateRect(window, nullptr, TRUE);
}

namespace {
// Nothing plotted, nothing pending, nothing cancelled.
void ClearPlotState() {
  gPlotLoaded = 0;
  gChartKind = 0;
  gPlotSetupCancelled = 0;
  gCancelPlotting = 0;
  gPlotSetupPending = 0;
  gExpectedPoints = 0;
}
}  // namespace

void ClearPlot() {
  ClearCursors();
  ClearPlotAnnotations();
  ClearTraceList();
  if (gDataClassCount > 2) ClearDataClass(2);
  for (PlotTextRecord& r : gRunInfoLines) r.text[0] = '\0';
  gPlotCount = 0;
  ClearPlotState();
  RedrawPlotWindow(gPlotWindow);
}

void ResetPlotWindowState(HWND window) {
  if (window) gPlotWindow = window;
  ClearPlotState();
  ResetChartState();
  ResetCursorState();
  gRadianFrequency = 0;
  gMouseState = 0;
}

void InitPlotWindowState(HWND window) { ResetPlotWindowState(window); }

int AcquirePlotWindowDC() {
  if (!gPlotWindow) return 0;
  gWindowDC = GetDC(gPlotWindow);
  if (!gWindowDC) return 0;
  gDrawDC = gWindowDC;
  SetDisplayTextColors();
  return 1;
}

void ReleaseWindowDC() {
  if (!gWindowDC) return;
  EndPlotDrawing();
  ReleaseDC(gPlotWindow, gWindowDC);
  gWindowDC = nullptr;
  gDrawDC = nullptr;
}

void ComputeUnitScale(int mode, double minimum, double maximum, double* factor, char* label, std::size_t size) {
  if (mode == 1 || mode == 2) return;
  *factor = 1.0;
  if (size) label[0] = '\0';
  double m = std::fmax(std::fabs(minimum), std::fabs(maximum));
  if (!(m > 0) || !std::isfinite(m)) return;
  int e = 3 * static_cast<int>(std::floor(std::log10(m) / 3));
  if (e < -15 || e > 12) return;
  *factor = std::pow(10.0, e);
  static const char* const letters[] = {"f", "p", "n", "u", "m", "", "K", "M", "G", "T"};
  static const char* const exponents[] = {"x1E-15", "x1E-12", "x1E-9", "x1E-6", "x1E-3", "",
                                          "x1E3",   "x1E6",   "x1E9",  "x1E12"};
  int index = e / 3 + 5;
  wv::CopyText(label, size, mode == 3 ? exponents[index] : letters[index]);
}

void UpdateAxisUnitScales() {
  auto update = [](AxisRecord& a) {
    if (a.logMode != 0) {
      // Limits of a log axis are decades: they are never divided by a unit scale.
      if (a.unitMode != 1 && a.unitMode != 2) {
        a.unitScale = 1.0;
        a.unitPrefix[0] = '\0';
      }
      return;
    }
    ComputeUnitScale(a.unitMode, a.min, a.max, &a.unitScale, a.unitPrefix, sizeof a.unitPrefix);
  };
  for (int i = 0; i < gPlotCount; ++i) {
    update(gPlotTable[i].yAxis);
    if (i == 0 && RightAxisInUse(gPlotTable[0])) update(gPlotTable[0].rightAxis);
  }
  update(gXAxis);
}

void GetVariableUnit(char* unit, std::size_t size, const char* name) {
  if (size == 0) return;
  unit[0] = '\0';
  if (gRadianFrequency) {
    wv::CopyText(unit, size, "Rad/s");
    return;
  }
  if (!name) return;
  if (gVariableUnitHook && gVariableUnitHook(unit, size, name)) return;
  static const char kHalf[] = "\xBD";
  struct Rule {
    bool whole;
    const char* text;
    const char* unit;
  };
  static const Rule rules[] = {
      {false, "VP(", "deg"},     {false, "VA(", "deg"},     {false, "VPFFT(", "deg"}, {false, "VDBMV", "dBmV"},
      {false, "VDBUV", "dBuV"},  {false, "VDBM", "dBm"},    {false, "VDBV", "dBV"},   {false, "VDB", "dB"},
      {true, "VINOISE", "V/Hz^"}, {false, "VG(M", "V"},     {false, "VG(J", "V"},     {false, "VG(B", "V"},
      {false, "VG(", "s"},       {true, "VELOCITY", ""},    {false, "V", "V"},        {false, "IP(", "deg"},
      {false, "IA(", "deg"},     {false, "IPFFT(", "deg"},  {false, "IDBM", "dBm"},   {false, "IDB", "dB"},
      {true, "INOISE", "A/Hz^"}, {true, "IINOISE", "A/Hz^"}, {false, "IG(M", "A"},    {false, "IG(J", "A"},
      {false, "IG(B", "A"},      {false, "IG(", "s"},       {false, "I[V", "V"},      {false, "I[I", "A"},
      {false, "INDUC", "H"},     {false, "IMPED", "Ohm"},   {false, "I", "A"},        {false, "TEMP", "C"},
      {false, "T", "s"},         {false, "FREQ", "Hz"},     {false, "FFT[I", "A"},    {false, "FFT[V", "V"},
      {false, "FG(", "Hz"},      {false, "FLUX", "gauss"},  {false, "ANGLE", "deg"},  {false, "A[", "deg"},
      {false, "BANDW", "Hz"},    {false, "B(", "gauss"},    {false, "CURRENT", "A"},  {false, "CONDUC", "S"},
      {false, "CHARGE", "coul"}, {false, "C", "F"},         {false, "DBMV[", "dBmV"}, {false, "DBM(", "dBm"},
      {false, "DBM[", "dBm"},    {false, "DB[", "dB"},      {false, "GAINDB", "dB"},  {false, "GAIN", ""},
      {false, "G[", "s"},        {false, "G", "S"},         {false, "H(", "oeds"},    {false, "M[V", "V"},
      {false, "M[I", "A"},       {false, "OMEGA", "Rad/s"}, {true, "ONOISE", "V/Hz^"}, {false, "POLES", "Rad/s"},
      {false, "PHASE", "deg"},   {false, "P[", "deg"},      {false, "P", "W"},        {false, "RUN", ""},
      {false, "R[V", "V"},       {false, "R[I", "A"},       {false, "R", "Ohm"},      {false, "ZEROS", "Rad/s"},
      {false, "ZP(", "deg"},     {false, "ZA(", "deg"},     {false, "Z", "Ohm"},      {false, "YP(", "deg"},
      {false, "YA(", "deg"},     {false, "Y", "S"},         {true, "GAINMARGIN", "dB"}, {true, "PHASEMARGIN", "deg"}};
  for (const Rule& r : rules) {
    bool match = r.whole ? wv::EqualNoCase(name, r.text) : wv::StartsWithNoCase(name, r.text);
    if (!match) continue;
    char text[32];
    bool half = r.unit[0] && r.unit[std::strlen(r.unit) - 1] == '^';
    std::snprintf(text, sizeof text, "%s%s", r.unit, half ? kHalf : "");
    wv::CopyText(unit, size, text);
    return;
  }
}
