// The Bode plot. Phase traces (sub-kind 5) go on plot 1's right axis, every other trace on its
// left axis, over one frequency axis; the gain and phase margins are measured on the result.
#include "viewer/bode.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "viewer/autoplot.h"
#include "viewer/measure.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

// Lets the user choose AC variables, has them loaded and drawn, and arranges loaded traces as a
// single plot with gain on the left and phase on the right. The layout works on the global trace
// list, plot table and x axis, so the traces must be loaded before it runs. It first resets the
// plot table, then assigns axes, units and captions, and adds the margins last.
int gBodeVariableSelection = 0;

namespace {
constexpr int kPhaseKind = 5;

// A zero tick leaves the axis's tick and tickCount alone. Otherwise the count is rounded to the
// nearest whole number: -180 to 180 in steps of 45 gives 8.
void ApplyFraLimits(AxisRecord* axis, double min, double max, double tick) {
  axis->fixedLimits = 1;
  axis->min = min;
  axis->max = max;
  if (tick != 0) {
    axis->tick = tick;
    axis->tickCount = static_cast<int>((max - min) / tick + 0.5);
  }
}
}  // namespace

// By the time this can return 0 for a missing gain or phase trace, the plot kinds and counts have
// been reset and the traces moved to plot 0, so the caller has to arrange them anew.
int SetUpBodePlot(int firstTrace[9]) {
  if (gTraceCount == 0) return 0;
  for (int p = 0; p < MAX_PLOTS; ++p) {
    firstTrace[p] = 0;
    gPlotTable[p].kind = -1;
    gPlotTable[p].traceCount = 0;
    gPlotTable[p].rightTraceCount = 0;
  }
  int firstGain = -1, firstPhase = -1, phases = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    t->plot = 0;
    // A trace without a y vector counts as gain.
    const bool phase = t->yVector && t->yVector->subKind == kPhaseKind;
    t->axis = phase ? 1 : 0;
    ++gPlotTable[0].traceCount;
    if (phase) {
      ++phases;
      if (firstPhase < 0) firstPhase = i;
    } else if (firstGain < 0) {
      firstGain = i;
    }
  }
  if (firstGain < 0) {
    // With phase traces alone, they go back to the left axis. The opposite case below needs no
    // such step, because gain traces are there already.
    for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->axis = 0;
    return 0;
  }
  if (firstPhase < 0) return 0;
  PlotRecord& p = gPlotTable[0];
  gPlotCount = 1;
  firstTrace[0] = 0;
  p.kind = 6;
  // The right axis carries the phase traces; the left count keeps the gain traces.
  p.traceCount -= phases;
  // The loop counted all traces on the left: of 5 traces with 2 phases, 3 stay left and 2 go
  // right.
  p.rightTraceCount = phases;
  p.firstRightTrace = firstPhase;
  firstTrace[8] = firstPhase;
  p.rightAxis.placement = 1;
  GetVariableUnit(p.yAxis.unitName, sizeof p.yAxis.unitName, gTraceItems[firstGain]->label);
  GetVariableUnit(p.rightAxis.unitName, sizeof p.rightAxis.unitName, gTraceItems[firstPhase]->label);
  const DataVector* x = gTraceItems[0]->xVector;
  GetVariableUnit(gXAxis.unitName, sizeof gXAxis.unitName, x ? x->name : "");
  // GAIN and PHASE are used only where neither a caption nor a label from the chart setup exists.
  // They are set before the default captions are made.
  if (!p.yAxis.caption[0] && !gChartSetup.yOptions[0].label[0]) wv::CopyText(p.yAxis.caption, sizeof p.yAxis.caption, "GAIN");
  if (!p.rightAxis.caption[0] && !gChartSetup.rightOptions.label[0])
    wv::CopyText(p.rightAxis.caption, sizeof p.rightAxis.caption, "PHASE");
  SetDefaultAxisCaptions();
  if (!gXAxis.caption[0]) MakeXAxisCaption(firstTrace[0]);
  InitNewTraceStyles();
  ApplyAxisOptionsToPlots();
  if (gFraPlotMode) {
    const ChartSetup& c = gChartSetup;
    // Flag 1 fixes the left axis, 2 the right and 3 both. The fraX values go to the left y axis.
    // This follows ApplyAxisOptionsToPlots so that these limits have the last word.
    if (c.fraLimitFlags == 1 || c.fraLimitFlags == 3) ApplyFraLimits(&p.yAxis, c.fraXMin, c.fraXMax, c.fraXTick);
    if (c.fraLimitFlags == 2 || c.fraLimitFlags == 3)
      ApplyFraLimits(&p.rightAxis, c.fraRightMin, c.fraRightMax, c.fraRightTick);
  }
  AddBodeMarginInfo();
  return 1;
}

int SelectBodeVariables(const std::function<void()>& beforeLoading) {
  gAnalysisState[0] = ANALYSIS_AC;
  if (SelectAnalysis(0) <= 0) return 0;
  // The flag is raised only around the variable dialog and lowered whatever its result, so later
  // selections do not run as Bode ones.
  gBodeVariableSelection = 1;
  int r = SelectPlotVariables("SELECT BODE PLOT VARIABLES", 0, beforeLoading);
  gBodeVariableSelection = 0;
  return r;
}

int ShowBodePlot(HWND window) {
  // Leaving the selection with no variables returns before chartKind is touched.
  if (ChooseVariablesForNewPlot(window, SelectBodeVariables, FreeChartSetupList) <= 0) return 0;
  gChartSetup.chartKind = CHART_BODE;
  int r = LoadAutoplotAndDraw(0);
  gChartSetup.inUse = 1;
  return r;
}
