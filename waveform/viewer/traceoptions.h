// The Traces menu's two dialogs: the trace options (names, plots, display, colour, symbol, line
// type, pen width) and moving, copying and deleting traces among the plots.
#pragma once
#include "platform/wintypes.h"

extern const char* const kTraceColourNames[16];
extern const char* const kTraceSymbolNames[12];
extern const char* const kTraceLineTypeNames[10];
extern const char* const kTracePenWidthNames[6];

// 2 when the plot of some trace was changed (rearrange), 1 OK, 0 cancelled or not shown.
int EditTraceOptions(int filter);
// The move/delete dialog under the given caption; redraws afterwards when redraw is set.
int MoveDeleteTraces(HWND window, const char* title, int redraw);
