// Autoplot graph and plot records: their defaults, plot arrays, and the post-processor setup.
#include "netlist/autoplot.h"

#include "core/messages.h"
#include "core/strings.h"
#include "netlist/setup.h"

// Holds the one global autoplot record and manages the heap arrays of plots inside it.
// InitAutoplotSetup must run first, because it gives the graphs their arrays. A plot array
// outlives a reset: the trace lists are freed and the defaults put back, while the array and its
// capacity stay until FreeAutoplotSetup releases them. Plot records are moved by plain assignment,
// which hands the trace list over by pointer.
AutoplotSetup gAutoplotSetup;

void InitPlotSetup(PlotSetup* plot) {
  plot->STATUS = 1;
  plot->DESCR[0] = '\0';
  plot->IDESCR = 0;
  plot->PLOT = 0;
  plot->YRIGHT = 0;
  plot->YLOG = 0;
  plot->YSCALE = 0;
  plot->YMIN = UNSET_VALUE;
  plot->YMAX = UNSET_VALUE;
  plot->YTICK = UNSET_VALUE;
  plot->YLABEL[0] = '\0';
  ClearSetupList(&plot->PLOTVARLIST);
}

// For a plot that owns a trace list; InitPlotSetup alone serves records that own none, such as new
// array slots.
void ClearPlotSetup(PlotSetup* plot) {
  FreeSetupVarList(&plot->PLOTVARLIST);
  InitPlotSetup(plot);
}

int ReserveGraphPlots(GraphSetup* graph, int n) {
  if (n < 0) n = 0;
  if (graph->plots != nullptr && graph->plotCapacity >= n) return 1;
  // Four spare places save reallocations: asking for 17 with room for 16 gives 21.
  const int capacity = n + 4;
  auto* plots = static_cast<PlotSetup*>(AllocateMemory(static_cast<int>(sizeof(PlotSetup)) * capacity, 0));
  if (plots == nullptr) return 0;
  for (int i = 0; i < capacity; i++) InitPlotSetup(&plots[i]);
  if (graph->plots != nullptr) {
    // The trace lists move to the new array with the assignment, so the old array is freed without
    // clearing its plots.
    for (int i = 0; i < graph->NPLOT && i < graph->plotCapacity; i++) plots[i] = graph->plots[i];
    // The old array goes whether or not plots were in use, so that nothing leaks.
    FreeIfNotNull(graph->plots);
  }
  graph->plots = plots;
  graph->plotCapacity = capacity;
  return 1;
}

void ResetGraphSetup(GraphSetup* graph) {
  // Needs the old NPLOT, so it runs before the count is zeroed below.
  if (graph->plots != nullptr)
    for (int i = 0; i < graph->NPLOT && i < graph->plotCapacity; i++) ClearPlotSetup(&graph->plots[i]);
  graph->STATUS = 1;
  graph->DESCR[0] = '\0';
  graph->XVAR[0] = '\0';
  graph->XLABEL[0] = '\0';
  graph->YLABEL[0] = '\0';
  graph->TITLE[0] = '\0';
  graph->SUBTITLE[0] = '\0';
  graph->TYPE = graph->ANLYS = graph->LOG = graph->XSCALE = graph->YSCALE = 0;
  graph->OPT1 = graph->OPT2 = 0;
  graph->XMIN = graph->XMAX = graph->XTICK = UNSET_VALUE;
  graph->YMIN = graph->YMAX = graph->YTICK = UNSET_VALUE;
  graph->NPLOT = 0;
  graph->selectedPlot = 0;
}

void InitAutoplotSetup() {
  gAutoplotSetup.STATUS = -1;
  gAutoplotSetup.SEL = 0;
  gAutoplotSetup.NGRAPH = 0;
  // One message covers the whole start-up, however many graphs fail; those graphs stay without an
  // array.
  bool reported = false;
  for (GraphSetup& graph : gAutoplotSetup.graphs) {
    ResetGraphSetup(&graph);
    if (graph.plots != nullptr) continue;  // a second start-up keeps the arrays it has
    graph.plotCapacity = 0;
    auto* plots = static_cast<PlotSetup*>(AllocateMemory(static_cast<int>(sizeof(PlotSetup)) * DEFAULT_GRAPH_PLOTS, 0));
    if (plots == nullptr) {
      if (!reported) ShowErrorMessage(0, "Cannot initialize autoplot graph setup");
      reported = true;
      continue;
    }
    for (int i = 0; i < DEFAULT_GRAPH_PLOTS; i++) InitPlotSetup(&plots[i]);
    graph.plots = plots;
    graph.plotCapacity = DEFAULT_GRAPH_PLOTS;
  }
}

void ResetAutoplotSetup() {
  for (int g = 0; g < gAutoplotSetup.NGRAPH && g < MAX_AUTOPLOT_GRAPHS; g++) ResetGraphSetup(&gAutoplotSetup.graphs[g]);
  gAutoplotSetup.STATUS = -1;
  gAutoplotSetup.SEL = 0;
  gAutoplotSetup.NGRAPH = 0;
}

void FreeAutoplotSetup() {
  // The reset frees the trace lists, which has to happen while the arrays holding them still
  // exist.
  ResetAutoplotSetup();
  for (GraphSetup& graph : gAutoplotSetup.graphs) {
    FreeIfNotNull(graph.plots);
    graph.plots = nullptr;
    graph.plotCapacity = 0;
  }
}

void InitPostSetup() { gPostSetup = PostSetup{0, 0, 0}; }

void ResetPostSetup() { gPostSetup = PostSetup{-1, 0, 0}; }
