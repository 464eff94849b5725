// Around the plots: the header (title, subtitle, comment, run information), the legend with one
// entry per trace, and the trace labels written beside the traces.
#pragma once
#include "viewer/drawing.h"
#include "viewer/plotareas.h"

struct PlotHeaderText {
  char text[256];
  int x, y;
  int horizontal, vertical;
  int colour;
  TextMetrics metrics;
};

struct LegendCursor {
  int x, y;
  int sampleLength;
  int rightLimit;
  int full;
  int wrapped;
};

extern PlotHeaderText gPlotTitleText;
extern PlotHeaderText gPlotSubtitleText;
extern PlotHeaderText gPlotCommentText;
extern PlotTextRecord gRunInfoLines[12];
extern LegendCursor gLegendCursor;
extern TextList gTraceLabelList;

void InitPlotHeaderText(PlotHeaderText* header);
void DrawPlotHeaderText(const PlotHeaderText* header);
void DrawPlotHeader();
void LayOutLegend();
// The page x where the legend column's widest entry ends (square layout).
int LegendColumnRight();
void DrawLegendEntry(int continued, const LegendEntry* entry);
void DrawTraceLabel(const double* xs, const double* ys, int n, const LegendEntry* entry, double yStart);
TextItem* NewTraceLabelItem();
void FreeSavedLegendList();
