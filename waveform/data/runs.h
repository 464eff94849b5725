// Multiple and parallel runs: the runs file (.RUNS) lists one result file per run; the runs are
// loaded all at once or one by one, each under its run tag "#n".
#pragma once
#include "platform/wintypes.h"

constexpr int MAX_RUN_ENTRIES = 32;

struct RunEntry {
  char fileName[512];  // entry 0: the data file itself
  // The name the run was loaded under: its tag "#n", or the name of its data blocks (up to 32
  // characters) when they carry one; empty when not loaded.
  char runTag[33];
  int loaded;
};

extern RunEntry gRunTable[MAX_RUN_ENTRIES];
extern int gRunCount;

int ReadRunsFile();
void ResetRunTable();
void LoadAllRuns(HWND window);
// 0 failed, 1 shown in a new plot, 2 shown in the kept plot.
int LoadCurrentRun(HWND window);
void ShowFirstRun(HWND window);
void ShowLastRun(HWND window);
void ShowNextRun(HWND window);
void ShowPreviousRun(HWND window);
