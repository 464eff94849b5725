// Plot set-up and redraw: the entry points every plotting command ends in, the plot window
// state, data ranges of the plots, and the unit text and unit scale of every axis.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

extern HWND gPlotWindow;
extern int gRadianFrequency;
extern int gMouseState;

void SetUpAndRedrawPlot();
// As SetUpAndRedrawPlot after only axis limits changed (a zoom): the values and data ranges found
// by the last set-up are used again when the traces, their vectors and the axis modes are still
// those they were found for; otherwise everything is set up anew.
void RescaleAndRedrawPlot();
void CompactPlotList();
void RearrangeAndRedrawPlots();
// Adds traces of other runs of the first-run traces: run k, every later run (k <= 0), or the
// run that came from the named source file; then sets the plot up again.
void ReloadTracesForRun(int run);
void ReloadTracesFromSource(const char* sourceName);
void RebuildPlotScreen();
void RedrawPlotWindow(HWND window);
void ClearPlot();
void ResetPlotWindowState(HWND window);
void InitPlotWindowState(HWND window);
int AcquirePlotWindowDC();
void ReleaseWindowDC();
// A program's own unit for some names: 1 when it wrote the unit, 0 to use the viewer's table.
extern int (*gVariableUnitHook)(char* unit, std::size_t size, const char* name);
void GetVariableUnit(char* unit, std::size_t size, const char* name);
void ComputeUnitScale(int mode, double minimum, double maximum, double* factor, char* label, std::size_t size);
void UpdateAxisUnitScales();
void ComputePlotDataRanges();
int RangePlotData(int plot, double* xMin, double* xMax, double* yMin, double* yMax);
int RangePlotDataWithRightAxis(int plot, double* xMin, double* xMax, double* yMin, double* yMax, double* rMin,
                               double* rMax);
