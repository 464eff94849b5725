// Nyquist, polar and Smith charts. A trace of a complex vector, or of one form of it together
// with the partner form found in the same data (dB or magnitude with phase, real with imaginary
// part), becomes the curve of its real and imaginary parts; on a Smith chart an impedance (a
// name beginning with Z) is first mapped to its reflection coefficient.
#include "viewer/complexcharts.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "data/complexmath.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/names.h"
#include "data/store.h"
#include "viewer/autoplot.h"
#include "viewer/axislimits.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"
#include "viewer/varselect.h"

// Turns chosen AC variables into curves in the complex plane and gives each chart its axes. A Show
// call lets the user pick variables, then a Build...Chart function rewrites the trace list in
// place and, if at least one trace was converted, runs the matching SetUp function. Nyquist and
// polar axes follow the data range, while Smith axes are fixed at -1 to 1. The steps communicate
// through the trace list, gXAxis, the first plot's y axis and gNyquistInRange, so traces must be
// converted before the axes are set up.
int gPolarChartShown = 0;
int gSmithChartShown = 0;

namespace {

// Selects the conversion only. gChartKind numbers the charts differently: 1 Smith, 2 polar, 3
// Nyquist.
enum ChartType { kNyquist, kPolar, kSmith };
constexpr int kFormDb = 0, kFormPhase = 1, kFormMagnitude = 2, kFormReal = 4, kFormImaginary = 5;
constexpr double kNyquistRange = 500;

// Becomes 1 once a converted Nyquist point has both parts within +-kNyquistRange;
// BuildNyquistChart reads it after the build.
int gNyquistInRange = 0;

// The real and imaginary parts of a trace's vector; false when the trace cannot be converted.
bool gFormReported = false;

// A complex vector supplies both parts itself and must deliver all its points. Any other vector
// needs its partner form from the same run. base receives the name without its form, or the whole
// name of a complex vector, and must hold 64 characters.
bool ComplexPoints(DataVector* v, std::vector<double>* re, std::vector<double>* im, char* base) {
  if (v->complex) {
    try {
      re->assign(static_cast<std::size_t>(v->pointCount), 0.0);
      im->assign(re->size(), 0.0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    wv::CopyText(base, 64, v->name);
    return v->pointCount > 0 && ReadComplexVectorData(v, re->data(), im->data()) == v->pointCount;
  }
  int form = SplitOutputVariableForm(v->name, base);
  int partnerForm;
  // The pairing is not symmetric: dB looks for phase, but phase looks for magnitude, so a phase
  // trace needs the magnitude vector in the data even if a dB vector exists.
  switch (form) {
    case kFormDb: partnerForm = kFormPhase; break;
    case kFormPhase: partnerForm = kFormMagnitude; break;
    case kFormMagnitude: partnerForm = kFormPhase; break;
    case kFormReal: partnerForm = kFormImaginary; break;
    case kFormImaginary: partnerForm = kFormReal; break;
    default:
      ShowViewerError(0, "%s not a valid Smith chart variable", v->name);
      gFormReported = true;
      return false;
  }
  char partnerName[64];
  MakeOutputVariableFormName(base, partnerForm, partnerName);
  DataVector* partner = FindDataVector(partnerName, gDataSourceClass[0], gAnalysisState[0], -1, 0, v->run);
  std::vector<double> own, other;
  if (!partner || !ReadWholeVector(v, &own) || !ReadWholeVector(partner, &other)) return false;
  // The two vectors may differ in length, so both are cut to the shorter one to keep the points
  // paired.
  const std::size_t n = std::min(own.size(), other.size());
  own.resize(n);
  other.resize(n);
  // Either partner may have been the one selected; this puts magnitude or real part into re and
  // phase or imaginary part into im.
  const bool ownIsFirst = form == kFormDb || form == kFormMagnitude || form == kFormReal;
  *re = ownIsFirst ? own : other;
  *im = ownIsFirst ? other : own;
  // Decibels become a plain magnitude before the polar conversion: 20 dB gives 10^(20/20) = 10.
  // With a phase trace the partner is already a magnitude, so nothing is converted here.
  if (form == kFormDb)
    for (double& x : *re) x = std::pow(10.0, x / 20);
  if (form != kFormReal && form != kFormImaginary) PolarToRectangularArrays(re->data(), im->data(), static_cast<int>(n));
  return n > 0;
}

// Converts the traces from start onwards and packs the results into the slots from start, dropping
// those that fail. Returns how many were converted; if that is 0, the original traces are left as
// they were.
int BuildChartTraces(int start, ChartType chart) {
  int n = 0;
  if (chart == kNyquist) gNyquistInRange = 0;
  gFormReported = false;
  const DataVector* firstDropped = nullptr;
  const int count = gTraceCount;
  for (int j = start; j < count; ++j) {
    DataVector* v = gTraceItems[j]->yVector;
    if (!v) continue;
    std::vector<double> re, im;
    char base[64] = "";
    if (!ComplexPoints(v, &re, &im, base)) {
      if (!firstDropped) firstDropped = v;
      continue;
    }
    // Maps z to (z - 1) / (z + 1), which takes the impedance as already normalised to 1: z = 3
    // gives 2 / 4 = 0.5 and z = 1 gives 0, the chart's centre. Only a capital Z triggers it.
    if (chart == kSmith && base[0] == 'Z') {
      for (std::size_t k = 0; k < re.size(); ++k) {
        ComplexPair zm{re[k] - 1, im[k]}, zp{re[k] + 1, im[k]}, g{};
        ApplyComplexOperator('/', &zm, &zp, &g);
        re[k] = g.re;
        im[k] = g.im;
      }
    }
    char rName[64], iName[64];
    // The names are cut to 19 characters.
    wv::CopyText(rName, 20, (std::string("R[") + base + "]").c_str());
    wv::CopyText(iName, 20, (std::string("I[") + base + "]").c_str());
    const int points = static_cast<int>(re.size());
    DataVector* rv = AddDataVector(re.data(), points, rName, 2, ANALYSIS_AC, 0, 0, nullptr, 0);
    DataVector* iv = rv ? AddDataVector(im.data(), points, iName, 2, ANALYSIS_AC, 0, 0, rv, 0) : nullptr;
    if (!iv) continue;
    // Read before the slot is cleared, and kept as paramVector because the new x axis holds real
    // parts instead of the source's x values.
    DataVector* frequency = v->xVector;
    // n never exceeds j - start, so the slot is either the trace just converted or one already
    // passed, never one still to be read.
    TraceItem* t = gTraceItems[start + n];
    FreeTraceItem(t);
    t->yVector = iv;
    t->xVector = rv;
    t->paramVector = frequency;
    wv::CopyText(t->label, sizeof t->label, base);
    t->plot = 0;
    SetTraceLabel(iv, t);
    if (chart == kNyquist && !gNyquistInRange)
      for (std::size_t k = 0; k < re.size() && !gNyquistInRange; ++k)
        if (std::fabs(re[k]) <= kNyquistRange && std::fabs(im[k]) <= kNyquistRange) gNyquistInRange = 1;
    ++n;
  }
  if (n > 0) {
    // Slots behind the last converted trace hold dropped or already converted originals; they are
    // released before the count shrinks and puts them out of reach.
    for (int j = start + n; j < gTraceCount; ++j) {
      FreeTraceItem(gTraceItems[j]);
      std::free(gTraceItems[j]);
      gTraceItems[j] = nullptr;
    }
    gTraceCount = start + n;
    FreeTraceDataCache();
  } else if (firstDropped && !gFormReported) {
    // Nothing could be converted (a form without its partner form in the data): say so rather
    // than leave the command without a visible result.
    ShowViewerError(0, "%s not a valid Smith chart variable", firstDropped->name);
  }
  return n;
}

void SetChartSymbols() {
  // More than 100 points select symbol 0; shorter traces alternate between 4 and 5 by index, so
  // neighbours differ.
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    t->symbol = t->yVector && t->yVector->pointCount > 100 ? 0 : (i % 2 == 0 ? 4 : 5);
  }
}

void FixAxis(AxisRecord* a, double min, double max, double tick, int ticks) {
  a->min = min;
  a->max = max;
  a->tick = tick;
  a->tickCount = ticks;
  a->fixedLimits = 1;
  a->logMode = 0;
}

// The layout all three charts share: titles, one plot, the chart kind and a square plot area.
void StartChartLayout(int kind, int grid) {
  SetPlotTitlesFromSource();
  ArrangePlotLayout();
  gXAxis.logMode = 0;
  SetChartSymbols();
  gChartKind = kind;
  LayOutPlotAreas();
  gPlotOptions.areaShape = 0;
  gPlotOptions.gridMode = grid;
  gPlotOptions.plottingMode = 0;
}

// On failure the plot is marked as not loaded and the plot count is cleared, and the set-up
// functions return 0 without rebuilding the screen.
bool ScaleChartFromData() {
  ComputePlotDataRanges();
  if (!ScaleAllAxes()) {
    gPlotLoaded = 0;
    gPlotCount = 0;
    return false;
  }
  return true;
}

// The limits of an axis whose data lies beyond +-10 on a Nyquist plot.
void ClampNyquistAxis(AxisRecord* a) {
  // Acts only on limits beyond +-500, and keeps the short side when little lies there: 0 to 2000
  // becomes -100 to 500, but -300 to 2000 becomes -500 to 500. The negative side is the mirror
  // image.
  if (a->max > kNyquistRange) {
    if (a->min > -100) FixAxis(a, -100, 500, 100, 6);
    else FixAxis(a, -500, 500, 100, 10);
  } else if (a->min < -kNyquistRange) {
    if (a->max < 100) FixAxis(a, -500, 100, 100, 6);
    else FixAxis(a, -500, 500, 100, 10);
  }
}

}  // namespace

int BuildNyquistTraces(int start) { return BuildChartTraces(start, kNyquist); }
int BuildPolarTraces(int start) { return BuildChartTraces(start, kPolar); }
int BuildSmithTraces(int start) { return BuildChartTraces(start, kSmith); }

// Uses a symmetric window around the origin when any data extreme lies within 10 of zero;
// otherwise the scaled axes are widened to include zero and clamped to +-500.
int SetUpNyquistPlot() {
  StartChartLayout(3, 2);
  wv::CopyText(gXAxis.caption, sizeof gXAxis.caption, "REAL");
  AxisRecord& y = gPlotTable[0].yAxis;
  wv::CopyText(y.caption, sizeof y.caption, "IMAG");
  gXAxis.unitMode = 2;
  y.unitMode = 2;
  if (!ScaleChartFromData()) return 0;
  const double bounds[4] = {std::fabs(gXAxis.dataMin), std::fabs(gXAxis.dataMax), std::fabs(y.dataMin),
                            std::fabs(y.dataMax)};
  double small = bounds[0], large = bounds[0];
  for (double b : bounds) {
    small = std::fmin(small, b);
    large = std::fmax(large, b);
  }
  double half = 0, step = 0;
  // The extreme nearest zero sets the window, so far-reaching curves do not squeeze the region
  // around the origin. Extremes -0.5, 200, -3 and 40 give small = 0.5 and a window of +-2 with
  // step 0.5.
  if (small <= 2) half = 2, step = 0.5;
  else if (small <= 5) half = 5, step = 1;
  else if (small <= 10) half = 10, step = 2;
  // Tightens a window larger than all the data: with extremes of 0.2 to 0.8 in size, +-2 shrinks
  // to +-1 with step 0.2, making 10 ticks.
  if (small != 0 && half > large && large < 10) {
    int w = static_cast<int>(std::ceil(large));
    if (w < 1) w = 1;
    half = w;
    step = w == 1 ? 0.2 : w <= 3 ? 0.5 : w <= 8 ? 1 : 2;
  }
  if (half > 0) {
    int ticks = static_cast<int>(2 * half / step);
    if (ticks * step < 2 * half) ticks += 2;
    const double edge = ticks * step / 2;
    FixAxis(&gXAxis, -edge, edge, step, ticks);
    FixAxis(&y, -edge, edge, step, ticks);
  } else {
    bool extended = false;
    for (AxisRecord* a : {&gXAxis, &y}) {
      if (a->dataMin > 0) a->dataMin = 0, extended = true;
      if (a->dataMax < 0) a->dataMax = 0, extended = true;
      a->dataMin = std::fmax(a->dataMin, -kNyquistRange);
      a->dataMax = std::fmin(a->dataMax, kNyquistRange);
    }
    // userDataRange is raised just for this rescaling, so that the widened ranges count. Clamping
    // comes afterwards because it works on the resulting min and max.
    if (extended) {
      gXAxis.userDataRange = y.userDataRange = 1;
      ScaleAllAxes();
      gXAxis.userDataRange = y.userDataRange = 0;
    }
    ClampNyquistAxis(&gXAxis);
    ClampNyquistAxis(&y);
  }
  UpdateAxisUnitScales();
  RebuildPlotScreen();
  return 1;
}

// Gives both axes the same symmetric limits, a whole number of steps from centre to edge. Needs
// the data ranges and, for data beyond 300, the limits and ticks left by ScaleAllAxes.
void ScalePolarChartAxes() {
  AxisRecord& y = gPlotTable[0].yAxis;
  double e = std::fmax(std::fmax(std::fabs(gXAxis.dataMin), std::fabs(gXAxis.dataMax)),
                       std::fmax(std::fabs(y.dataMin), std::fabs(y.dataMax)));
  static const double kUpTo[] = {1, 6, 12, 18, 24, 30, 36, 48, 60, 120, 180, 240, 300};
  static const double kStep[] = {0.2, 1, 2, 3, 4, 5, 6, 8, 10, 20, 30, 40, 50};
  double f = 0;
  for (int k = 0; k < 13; ++k)
    if (e <= kUpTo[k]) {
      f = kStep[k];
      if (k == 0) e = 1;
      break;
    }
  // Beyond the table the larger scaled axis decides, with at most 6 steps: a limit of 400 with
  // tick 50 would need 8, so f becomes 80 and the edge stays 400. Below 1e9 the step is cut to a
  // whole number and the edge set to 5 or 6 steps.
  if (f == 0) {
    const double xl = std::fmax(std::fabs(gXAxis.min), std::fabs(gXAxis.max));
    const double yl = std::fmax(std::fabs(y.min), std::fabs(y.max));
    e = std::fmax(xl, yl);
    f = yl > xl ? y.tick : gXAxis.tick;
    if (!(f > 0)) f = e / 5;
    if (e / f > 6) f = e / 5;
    if (e < 1e9) {
      f = std::trunc(f);
      if (f < 1) f = 1;
      e = e > 5 * f ? 6 * f : 5 * f;
    }
  }
  // Rounds up so that the data fits: e = 7.5 with step 2 gives 3, then 4, and limits of +-8.
  int n = static_cast<int>(e / f);
  if (n * f < e) ++n;
  for (AxisRecord* a : {&gXAxis, &y}) {
    FixAxis(a, -n * f, n * f, f, n);
    a->userDataRange = 0;
    a->unitMode = 1;
  }
  RebuildPlotScreen();
}

int SetUpPolarPlot() {
  gPolarChartShown = 1;
  StartChartLayout(2, 0);
  if (!ScaleChartFromData()) return 0;
  ScalePolarChartAxes();
  return 1;
}

// Needs no scaling from data, since reflection coefficients up to magnitude 1 fit the fixed
// square. It therefore sets gPlotLoaded itself.
int SetUpSmithChart() {
  gSmithChartShown = 1;
  StartChartLayout(1, 0);
  gXAxis.dataMin = -1;
  gXAxis.dataMax = 1;
  FixAxis(&gXAxis, -1, 1, 0.5, 5);
  gXAxis.userDataRange = 1;
  gXAxis.unitMode = 1;
  AxisRecord& y = gPlotTable[0].yAxis;
  y.dataMin = -1;
  y.dataMax = 1;
  FixAxis(&y, -1, 1, 1.0, 2);
  y.userDataRange = 1;
  y.unitMode = 1;
  gPlotLoaded = 1;
  RebuildPlotScreen();
  return 1;
}

void BuildNyquistChart(int start) {
  if (BuildNyquistTraces(start) > 0) SetUpNyquistPlot();
  if (!gNyquistInRange)
    ShowViewerInfo(
        "No data points found within default Nyquist plot axis limits.\nYou can change the axis limits using "
        "Axis|Limits command");
}

void BuildPolarChart(int start) {
  if (BuildPolarTraces(start) > 0) SetUpPolarPlot();
}

void BuildSmithChart(int start) {
  if (BuildSmithTraces(start) > 0) SetUpSmithChart();
}

namespace {

// Complex vectors are accepted only while the variable selection runs; the previous setting is
// then restored for other plots.
int SelectChartVariables(const char* title, const std::function<void()>& beforeLoading) {
  gAnalysisState[0] = ANALYSIS_AC;
  if (SelectAnalysis(0) <= 0) return 0;
  const int saved = gAcceptComplexVectors;
  gAcceptComplexVectors = 1;
  int r = SelectPlotVariables(title, 0, beforeLoading);
  gAcceptComplexVectors = saved;
  return r;
}

// Returns 1 once variables were chosen, whatever build achieved. Building from 0 converts the
// whole trace list.
int ShowChart(HWND window, int (*select)(const std::function<void()>&), void (*build)(int)) {
  if (ChooseVariablesForNewPlot(window, select) <= 0) return 0;
  build(0);
  gChartSetup.inUse = 1;
  return 1;
}

}  // namespace

int SelectNyquistVariables(const std::function<void()>& beforeLoading) {
  return SelectChartVariables("SELECT NYQUIST PLOT VARIABLES", beforeLoading);
}
int SelectPolarVariables(const std::function<void()>& beforeLoading) {
  return SelectChartVariables("SELECT POLAR CHART VARIABLES", beforeLoading);
}
int SelectSmithVariables(const std::function<void()>& beforeLoading) {
  return SelectChartVariables("SELECT SMITH CHART VARIABLES", beforeLoading);
}

int ShowNyquistPlot(HWND window) { return ShowChart(window, SelectNyquistVariables, BuildNyquistChart); }
int ShowPolarChart(HWND window) { return ShowChart(window, SelectPolarVariables, BuildPolarChart); }
int ShowSmithChart(HWND window) { return ShowChart(window, SelectSmithVariables, BuildSmithChart); }

// Deletes only class 2 vectors, the class BuildChartTraces gives its results, so source data
// survives. Both pointers are cleared either way; paramVector is untouched.
void FreeChartTraceVectors(int index) {
  if (index < 0 || index >= gTraceCount) return;
  TraceItem* t = gTraceItems[index];
  if (t->yVector && t->yVector->dataClass == 2) DeleteDataVector(t->yVector);
  if (t->xVector && t->xVector->dataClass == 2) DeleteDataVector(t->xVector);
  t->yVector = nullptr;
  t->xVector = nullptr;
}

// Inverse of the Smith mapping, giving normalised resistance and reactance: re = 0.5, im = 0
// yields d = 0.25, r = 0.75 / 0.25 = 3, x = 0 and vswr = 1.5 / 0.5 = 3. At re = 1, im = 0 the
// divisor d is 0, so the results are not finite.
void ReflectionToImpedance(double re, double im, double* r, double* x, double* vswr) {
  const double d = (1 - re) * (1 - re) + im * im;
  *r = (1 - re * re - im * im) / d;
  *x = 2 * im / d;
  const double g = std::hypot(re, im);
  *vswr = (1 + g) / (1 - g);
}
