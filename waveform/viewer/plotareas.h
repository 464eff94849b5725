// Plot areas, data mapping and clipping: the stacked plots share the plot area; data values of
// the axis pair being drawn map to page units, and trace segments are clipped to the limits.
#pragma once
#include "viewer/drawing.h"
#include "viewer/plots.h"

// One trace's drawing attributes, as the legend and the trace labels see them.
struct LegendEntry {
  const char* text;
  int lineStyle;   // 1 solid, 2..9 dash rows 1..8, 0 none
  int width;
  int colourSlot;  // trace colour slot of the colour roles
  int markerShape; // 0 and 8 none, 1..7 markers
  int defaultColour;
  int reserved;
  int placement;   // label placement mode
};

struct DataPoint {
  double x, y;
};

extern DataPoint gLastDataPoint;
extern int gDashActive;

void LayOutPlotAreas();
void ResetPlotLayout();
void AssignNextTraceStyle(int* lineStyle, int* colourSlot, int* width, int* marker);
void InitTraceDrawState(LegendEntry* state);
void DataToPage(double x, double y, int* px, int* py);
// A data X or Y of the axis pair being drawn in page units: rounded, within the page (NaN at its
// start). Inline, as a dense trace's walk takes thousands of them per pixel column.
inline int ClampRoundToPage(double v, int limit) {
  if (!(v > 0)) return 0;  // also NaN
  if (v > limit) v = limit;
  return static_cast<int>(v + 0.5);
}
inline int DataXToPage(double x) {
  return ClampRoundToPage((x - gAxisMapping.xMin) * gAxisMapping.xScale + gAxisMapping.xOrigin, PAGE_WIDTH);
}
inline int DataYToPage(double y) {
  return ClampRoundToPage((gAxisMapping.yMax - y) * gAxisMapping.yScale + gAxisMapping.yOrigin, PAGE_HEIGHT);
}
// The device column of a data X and row of a data Y, as a line to the point is drawn.
inline int DeviceColumn(double x) { return PageToDeviceX(DataXToPage(x)); }
inline int DeviceRow(double y) { return PageToDeviceY(DataYToPage(y)); }
void DataToDevice(double x, double y, int* dx, int* dy);
void PageToData(int px, int py, double* x, double* y);
void DataMoveTo(double x, double y);
void DataDrawTo(double x, double y);
void DataLineTo(double x, double y);
void DrawDataRectangle(double x1, double y1, double x2, double y2, int filled);
int PlotIndexAtPoint(int px, int py);
int PlotIndexAtY(int py);
void DrawTraceStem(double x, double y, double base, int colour, int clampBase);
void DrawHatchedBar(double x, double y, double width, double base, int colour, int clampBase);
int CompactLogValues(double* values, double* paired, int n);
int CompactLogValuesSigned(double* paired, double* values, int n, int logMode);
int RegionOf(double x, double y);
bool InterpolateOnSegment(double x1, double y1, double x2, double y2, double x, double* y);
DataPoint ClipSegment(DataPoint p1, int code1, DataPoint p2, int code2);
