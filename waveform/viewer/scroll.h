// Scrolling a zoomed plot: the Scroll menu's eight steps and Ctrl with the arrow, Home, End,
// Page Up and Page Down keys.
#pragma once
#include "platform/wintypes.h"

extern int gScrollPlot;  // the plot whose Y axis scrolls; -1 until the first scroll picks one

void ClearScrollPlotIndex();
// step 1..8 (menu id - 4210): left, right, start of data, end of data, Y down, Y up, previous
// and next scrollable plot. Returns 1 when the view changed.
int ScrollPlot(int step);
int ScrollPlotStep(int step);
// A key press with Ctrl held; everything else is ignored. Returns 1 when it scrolled.
int ScrollPlotByKey(HWND window, UINT message, WPARAM key);
// The key's step with Ctrl held, for the key handler and its tests (0: no step).
int ScrollStepOfKey(int key);
