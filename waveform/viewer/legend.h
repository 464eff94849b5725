// Around the plots: the header (title, subtitle, comment, run information), the legend with one
// entry per trace, and the trace labels written beside the traces.
#pragma once
#include <utility>
#include <vector>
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
// With stack set, a label whose first place (the trace's end) is taken by an earlier label goes
// just below it (kStackUp: just above it), beside the same end, before the walk along the trace is
// tried: labels drawn in the order of their traces' ends then read in that order.
enum TraceLabelStack { kNoStack = 0, kStackDown = 1, kStackUp = 2 };
void DrawTraceLabel(const double* xs, const double* ys, int n, const LegendEntry* entry, double yStart,
                    int stack = kNoStack);
// The page y of the point a trace's label is tried at first (its end, or its start in the modes
// that label the start); false when no point of the trace is inside the plot.
bool TraceLabelFirstY(const double* xs, const double* ys, int n, const LegendEntry* entry, int* py);
// How the labels of a plot, whose first places' page y are given from the top down, are stacked:
// the order to draw them in (indices into firstYs) and the way each stacks. A run of labels whose
// stack would pass the plot's bottom is drawn from its lowest end up, each above the one before,
// so that the run still reads in the order of the ends.
std::vector<std::pair<int, int>> TraceLabelStacking(const std::vector<int>& firstYs);
TextItem* NewTraceLabelItem();
void FreeSavedLegendList();
// A text drawn on the page (page point, alignment as SetTextAlignment takes it, the font now
// selected) that the trace labels drawn after it on the same page keep clear of.
void NoteTextOnPage(int x, int y, const char* text, int hAlign, int vAlign);
void NoteBoxOnPage(int x, int y, int width, int hAlign, int vAlign);
