// The records of the stacked plots: axis records, plot records, the shared X axes, the format
// options in force and the mapping of the axis pair being drawn.
#pragma once
#include <cstdint>
#include "viewer/drawing.h"

constexpr int MAX_PLOTS = 8;
constexpr int PLOT_KIND_DIGITAL = 9;

// Stored whole in plot format files: 296 bytes, fields in this order.
struct AxisRecord {
  int placement;   // position code; for a right axis also its in-use flag (1 in use)
  int logMode;     // 0 linear, 1 log, -1 log of negated values, -2 log of absolute values
  int gridOn;
  int fixedLimits;
  int userDataRange;
  int x, y;
  int length;
  double dataMin, dataMax;
  double min, max;
  double tick;
  int tickCount;
  int logStartStep;
  int unitMode;    // 0 auto, 1 user, 2 none, 3 automatic exponent labels
  int reserved0;
  double unitScale;
  char unitPrefix[8];
  char unitName[16];
  char caption[64];
  int captionX, captionY;
  int reserved1, reserved2, reserved3;
  int captionColour;
  TextMetrics captionMetrics;
};
static_assert(sizeof(AxisRecord) == 296, "axis records are stored whole in format files");

struct PlotRecord {
  int kind;
  int gridMode;
  int lastStyle;
  int lastColor;
  int lastThird;
  int markersOn;
  int traceCount;
  int rightTraceCount;
  int firstRightTrace;
  int left, top, right, bottom;
  AxisRecord yAxis;
  AxisRecord rightAxis;
};

struct PlotOptions {
  int areaShape;     // 0 square, 1 rectangular
  int gridMode;      // 0 none, 1 single, 2 double
  int labelTraces;
  int plottingMode;  // -1 all data, 0 auto, 1 fast
  int direction;     // 0 both, 1 up, 2 down
  int traceInfo;
  int runInfo;
};

struct AxisMapping {
  double xMin, xMax, xStep;
  int xTickCount;
  double yMin, yMax, yStep;
  double xScale, yScale;
  int xOrigin, yOrigin;
  int plotHeight, plotWidth;
};

struct AxisDrawState {
  double xDataMin, xDataMax, yDataMin, yDataMax;
  int yTickCount;
  int xLogStartStep, yLogStartStep;
  int xLogMode, yLogMode;
  int xGridOn, yGridOn;
  int xClip, yClip;  // the axis' limit flag: the data range clips
};

extern PlotRecord gPlotTable[MAX_PLOTS];
extern int gPlotCount;
extern int gCurrentPlot;
extern AxisRecord gXAxes[2];
extern AxisRecord& gXAxis;
extern AxisRecord& gSecondXAxis;
extern PlotOptions gPlotOptions;       // working copy used while drawing
extern PlotOptions gSavedPlotOptions;  // the saved defaults of the settings
extern int gSavedDisplayMode;
extern int gUnitLabelMode;
extern int gSavedUnitLabelMode;
extern AxisMapping gAxisMapping;
extern AxisDrawState gAxisDrawState;
extern int gAxisLimitsError;
extern int gChartKind;  // 0 stacked plots, 1 Smith, 2 polar, 3 Nyquist

inline RECT PlotRect(const PlotRecord& p) { return RECT{p.left, p.top, p.right, p.bottom}; }
