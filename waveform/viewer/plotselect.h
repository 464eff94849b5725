// Plotting what a job asked for: the autoplot requests loaded as traces, the traces distributed
// into up to eight stacked plots by kind, the right axis, captions, trace styles, axis options
// and the header texts; the New Plot command; the pole-zero plot.
#pragma once
#include "platform/wintypes.h"

#include "data/expressions.h"  // gAnalysisState, gDataSourceClass: the analysis and class shown

extern int gPlotFirstTrace[9];
extern int gTraceLabelsOn;
extern int gFraPlotMode;
extern int gTransformKind;  // 0 none, 1 FFT shown, 2 eye display shown

// 1 when an analysis was chosen (gAnalysisState[0]), 0 when none was, -1 when no data exists.
int SelectAnalysis(int mode);
int RunAutoPlot(HWND window);
int LoadAutoplotAndDraw(int ignored);
int LoadAutoplotData();
void LoadAutoplotVariables();
int CountAutoplotVariables(int analysis, int dataClass);
int NewProbePlot(HWND window);
int LoadNewPlotData();
void ArrangePlotLayout();
void DistributeTracesToPlots();
int AssignRightAxisTraces();
void SetDefaultAxisCaptions();
void MakeXAxisCaption(int trace);
void MakePlotCaption(int axis, int trace);
void InitNewTraceStyles();
void ApplyAxisOptionsToPlots();
int SetPlotTitlesFromSource();
void ShowPoleZeroPlot();
void InstallViewerPlotHooks();
