// What the data side asks of the viewer's plot side. The viewer sets these when it starts;
// while one is unset (the data side running on its own, as in tests) the step is skipped.
#pragma once
#include <cstdio>
#include "platform/wintypes.h"

struct ViewerHooks {
  void (*clearTraceList)();
  void (*clearPlot)();
  void (*clearPostprocessorState)();
  void (*freeChartSetupList)();
  void (*resetPlotWindowState)(HWND window);
  void (*applyAutoplotSettings)();
  int (*selectAnalysis)(int mode);
  void (*newProbePlot)(HWND window);
  void (*loadAutoplotAndDraw)(int mode);
  void (*openViewStatusDialog)(HWND window);
  void (*browseOutputFile)(const char* fileName);
  void (*runTabulateDirectives)();
  // Takes one queued #MEASURE line when the queued directives run.
  int (*parseMeasureDirective)(const char* upperLine, const char* writtenLine);
  void (*runScriptFile)();
  void (*runWriteDataDirectives)();
  // Picks variables to export when no trace is shown (the export commands' selection dialog).
  int (*selectVariablesForExport)(const char* title, int mode);
  // Puts the same variables of other runs on the plot shown (multiple runs).
  void (*reloadTracesFromSource)(const char* sourceName);
  void (*reloadTracesForRun)(int run);
  // The data file's name was set: the main window's title shows it.
  void (*dataFileNamed)();
};
extern ViewerHooks gViewerHooks;
extern void (*gClearTraceListHook)();
extern int gPlotLoaded;
extern int gTraceCount;
