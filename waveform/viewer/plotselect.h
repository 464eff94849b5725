// What a plot is made of after a load: the analysis shown, the traces of its vectors grouped into
// plots by kind and unit, their captions, the header texts from the data source, and the
// pole-zero plot. This is the plain arrangement that the directive-driven autoplot refines.
#pragma once
#include "platform/wintypes.h"

#include "data/expressions.h"  // gAnalysisState, gDataSourceClass: the analysis and class shown

// 1 when an analysis was chosen (gAnalysisState[0]), 0 when none was, -1 when no data exists.
int SelectAnalysis(int mode);
void LoadAutoplotAndDraw(int mode);
void DistributeTracesToPlots();
void SetDefaultAxisCaptions();
void SetPlotTitlesFromSource();
void ShowPoleZeroPlot();
void InstallViewerPlotHooks();
