// The main window's commands for the viewer's own objects and formats: titles, user labels,
// graphics, trace options and the move/delete dialog, scrolling, plot format files and slots,
// trace history, page setup, view status and the external programs.
#pragma once
#include "platform/wintypes.h"

// 1 when the command id is one of these and was carried out.
int OnObjectCommand(HWND window, int id);
// Ends the drags and tools of the label and graphics modes (Esc, right click).
void EndObjectMouseMode();
// Drawn over every rendering of the plots: graphics objects, then user labels.
void DrawPlotAnnotations();
// A new plot drops the labels and graphics of the old one.
void ClearPlotAnnotations();
// Save and Exit: the trace history when its option is on, then the last-session format.
void SaveSessionBeforeExit();
