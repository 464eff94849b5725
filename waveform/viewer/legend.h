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
// The page x where the widest run information line ends (square layout), 0 without them.
int RunInfoColumnRight();
// What the formats for runs leave out: the Monte Carlo format gives a variable's later runs
// neither a legend entry nor a label (its first run stands for all of them); the I-V curves
// format labels every curve and lists none in the legend.
struct TraceItem;
bool TraceHasLegendEntry(const TraceItem* t);
bool TraceLabelDrawn(const TraceItem* t);
void DrawLegendEntry(int continued, const LegendEntry* entry);
void DrawTraceLabel(const double* xs, const double* ys, int n, const LegendEntry* entry, double yStart);
TextItem* NewTraceLabelItem();
void FreeSavedLegendList();
// A text drawn on the page (page point, alignment as SetTextAlignment takes it, the font now
// selected) that the trace labels drawn after it on the same page keep clear of.
void NoteTextOnPage(int x, int y, const char* text, int hAlign, int vAlign);
void NoteBoxOnPage(int x, int y, int width, int hAlign, int vAlign);
