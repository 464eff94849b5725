// The menu commands of the transforms and special charts, their menu greying, and the hand-over
// of autoplot requests for special charts.
#pragma once
#include "platform/wintypes.h"

// 1 when the command was one of them.
int OnChartCommand(HWND window, int id);
void UpdateChartMenuItems(HMENU menu);
// Builds the special chart of an autoplot chart kind from the loaded traces: 1 when one was
// built (Smith, histogram, polar, Nyquist), 0 for the others.
int BuildAutoplotChart(int chartKind);
// A new plot starts: no transform, no special chart, no special format.
void ResetChartState();
