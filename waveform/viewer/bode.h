// The Bode plot: gain traces on the left axis and phase traces on the right axis of one plot.
#pragma once
#include <functional>
#include "platform/wintypes.h"

extern int gBodeVariableSelection;  // set while the user picks Bode plot variables

int ShowBodePlot(HWND window);
int SelectBodeVariables(const std::function<void()>& beforeLoading = {});
// Lays out the traces as a Bode plot: 1 done, 0 not possible (no gain or no phase trace).
int SetUpBodePlot(int firstTrace[9]);
