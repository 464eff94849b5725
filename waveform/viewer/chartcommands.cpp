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
#include "viewer/measure.h"
#include "viewer/plotselect.h"
#include "viewer/status.h"

int OnChartCommand(HWND window, int id) {
  switch (id) {
    case 4146: ShowSmithChart(window); return 1;
    case 4148: ShowPolarChart(window); return 1;
    case 4150: ShowNyquistPlot(window); return 1;
    case 4151: ShowBodePlot(window); return 1;
    case 4230: UndoTransform(); return 1;
    case 4231: ShowFftPlot(); return 1;
    case 4232: ChangeEyeDisplay(window); return 1;
    default: return 0;
  }
}

void UpdateChartMenuItems(HMENU menu) {
  if (!menu) return;
}

int BuildAutoplotChart(int chartKind) {
  switch (chartKind) {
    case CHART_SMITH: CloseStatusWindow(); BuildSmithChart(0); return 1;
    case CHART_POLAR: CloseStatusWindow(); BuildPolarChart(0); return 1;
    case CHART_NYQUIST: CloseStatusWindow(); BuildNyquistChart(0); return 1;
    default: return 0;
  }
}

void ResetChartState() {
  DiscardTransform();
  gPolarChartShown = 0;
  gSmithChartShown = 0;
  gBodePlotShown = 0;
  gFraPlotMode = 0;
}
