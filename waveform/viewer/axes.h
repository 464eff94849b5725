// Axis and plot records, the mapping of one axis pair, and the frame, grid and tick marks of a
// plot; the axis limits row checks of the Axis Limits dialog.
#pragma once
#include "viewer/plots.h"

extern int gPrintGridLineStyle;
extern int gPrintGridLineThick;

void InitAxisRecord(AxisRecord* axis);
void ResetAxisRecord(AxisRecord* axis);
void UpdateAxisGeometry(AxisRecord* axis);
void CopyAxisRecord(AxisRecord* to, const AxisRecord* from);

void InitPlotRecord(PlotRecord* plot);
void ResetPlotRecord(PlotRecord* plot);
void UpdatePlotGeometry(PlotRecord* plot);
void CopyPlotRecord(PlotRecord* to, const PlotRecord* from);
inline bool RightAxisInUse(const PlotRecord& p) { return p.rightAxis.placement == 1; }

int SelectAxisTransform(int xAxis, int yAxis);
void DrawPlotFrame(int sides);

int CountAxisTicks(double low, double high, double tick, int logMode);
double ClampedLog10(double value);

// A row of the Axis Limits dialog.
struct AxisLimitsRow {
  double dataMin, dataMax, low, high, tick;
  bool changed[5];
  int tickCount;
};
// 0 valid; otherwise what is wrong: 1 the data range, 3 the limits, 5 the tick spacing, 6 the
// number of ticks (outside 1..100, stored in tickCount).
int CheckAxisLimitsRow(AxisLimitsRow* row, int logMode);
void ApplyAxisLimitsRow(const AxisLimitsRow* row, AxisRecord* axis);
