// Autoplot setups: the graphs the waveform window draws after a run, each with its plots (trace
// groups), and the post-processor setup record.
#pragma once

#include "netlist/setuplists.h"

struct PlotSetup {
  int STATUS;
  char DESCR[64];
  int IDESCR, PLOT, YRIGHT, YLOG, YSCALE;
  double YMIN, YMAX, YTICK;
  char YLABEL[64];
  SetupVarList PLOTVARLIST;  // the traces: each entry one line of variables or expressions
};

struct GraphSetup {
  int STATUS;
  char DESCR[128];
  int TYPE, ANLYS, LOG, XSCALE;
  double XMIN, XMAX, XTICK;
  int YSCALE;
  double YMIN, YMAX, YTICK;
  char XVAR[64], XLABEL[64], YLABEL[64];
  char TITLE[128], SUBTITLE[128];
  int OPT1, OPT2;
  int NPLOT;
  int selectedPlot;
  int plotCapacity;
  PlotSetup* plots;
};

constexpr int MAX_AUTOPLOT_GRAPHS = 32;
constexpr int DEFAULT_GRAPH_PLOTS = 16;

struct AutoplotSetup {
  int STATUS, SEL, NGRAPH;
  GraphSetup graphs[MAX_AUTOPLOT_GRAPHS];
};
extern AutoplotSetup gAutoplotSetup;

// 1 when the graph has room for n plots (grown to n + 4 when it had less), 0 when memory failed.
int ReserveGraphPlots(GraphSetup* graph, int n);
void InitPlotSetup(PlotSetup* plot);
void ClearPlotSetup(PlotSetup* plot);
void ResetGraphSetup(GraphSetup* graph);
void InitAutoplotSetup();
void ResetAutoplotSetup();
// Program end and tests: releases every plot array.
void FreeAutoplotSetup();

void InitPostSetup();
void ResetPostSetup();
