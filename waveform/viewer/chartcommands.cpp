// The menu commands of the FFT and eye displays, the Bode plot, the Nyquist, polar and Smith
// charts, the histogram and the trace formats for runs, dispatched from the main window.
#include "viewer/chartcommands.h"
#include "platform/winuser.h"
#include "viewer/autoplot.h"
#include "viewer/bode.h"
#include "viewer/commands.h"
#include "viewer/complexcharts.h"
#include "viewer/eye.h"
#include "viewer/fft.h"
#include "viewer/histogram.h"
#include "viewer/measure.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/runformats.h"
#include "viewer/status.h"

int OnChartCommand(HWND window, int id) {
  switch (id) {
    case 4143: ShowHistogramYield(window); return 1;
    case 4144: FitGaussian(window); return 1;
    case 4145: ShowHistogram(window); return 1;
    case 4149: EditHistogramOptions(window); return 1;
    case 4146: ShowSmithChart(window); return 1;
    case 4148: ShowPolarChart(window); return 1;
    case 4150: ShowNyquistPlot(window); return 1;
    case 4151: ShowBodePlot(window); return 1;
    case 4167: MergeSameNameTraces(); return 1;
    case 4191: ToggleMonteCarloFormat(); return 1;
    case 4195: ToggleIvCurveFormat(); return 1;
    case 4230: UndoTransform(); return 1;
    case 4231: ShowFftPlot(); return 1;
    case 4232: ChangeEyeDisplay(window); return 1;
    default: return 0;
  }
}

void UpdateChartMenuItems(HMENU menu) {
  if (!menu) return;
  for (int id : {4143, 4144})
    EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (gHistogramShown ? MF_ENABLED : MF_GRAYED));
  // The formats for runs do not apply to a histogram's counts.
  if (gHistogramShown)
    for (int id : {4191, 4195}) EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | MF_GRAYED);
  CheckMenuItem(menu, 4144, MF_BYCOMMAND | (gHistogramShown && gGaussianFitShown ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, 4143, MF_BYCOMMAND | (gHistogramShown && gYieldShown ? MF_CHECKED : MF_UNCHECKED));
}

int BuildAutoplotChart(int chartKind) {
  // A chart that could not be built (no convertible trace, no values) leaves its traces to the
  // plain arrangement, so that the plot does not stay empty.
  switch (chartKind) {
    case CHART_SMITH: CloseStatusWindow(); BuildSmithChart(0); return gChartKind == 1;
    case CHART_POLAR: CloseStatusWindow(); BuildPolarChart(0); return gChartKind == 2;
    case CHART_HISTOGRAM: CloseStatusWindow(); return BuildHistogram();
    case CHART_NYQUIST: CloseStatusWindow(); BuildNyquistChart(0); return gChartKind == 3;
    default: return 0;
  }
}

void ResetChartState() {
  DiscardTransform();
  gPolarChartShown = 0;
  gSmithChartShown = 0;
  gBodePlotShown = 0;
  gFraPlotMode = 0;
  gFormatMode = 0;
  gHistogramShown = 0;
  gGaussianFitShown = 0;
  gYieldShown = 0;
  gHistogram.source = nullptr;
  gHistogram.countVector = nullptr;
}
