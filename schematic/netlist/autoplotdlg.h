// The autoplot setup dialogs: the graphs of the setup with their plots, and one plot's traces and
// Y axis options.
#pragma once
#include "netlist/autoplot.h"
#include "platform/wintypes.h"

extern GraphSetup* gCurrentGraph;  // the graph shown in the autoplot dialog
extern PlotSetup* gCurrentPlotSetup;    // its selected plot, or null
extern PlotSetup gPlotSetupCopy;   // the plot the plot dialog edits

// Runs the autoplot dialog; after OK the setup's STATUS is at least 0. 0 for Cancel, or when the
// dialog cannot be shown (after its message).
int ShowAutoplotSetupDialog(HWND owner);
// Runs the plot dialog on a copy of the plot, stored back after OK; -1 without a plot.
int ShowPlotSetupDialog(HWND owner, PlotSetup* plot, int graphType);
