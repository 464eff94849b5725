// The editor's own waveform window: the viewer's main window, menus, dialogs and drawing, opened
// by the waveform probe on the listing of the last run and closed with it.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

extern int gFirstProbePlot;         // set at every opening, cleared by the first probe plot
extern int gEmbeddedViewerInit;     // result of the last InitEmbeddedViewer: 1, 0 or -1

// 1 when the window is open with data, 0 otherwise (see the window's failure handling).
int OpenEmbeddedViewer(HINSTANCE instance, HWND owner, const char* listingPath);
void CloseEmbeddedViewer();
LRESULT EmbeddedViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 1 ready, 0 nothing could be loaded, -1 set-up failed.
int InitEmbeddedViewer(const char* listingPath, HWND window);
void ReadProbeViewSettings();
void WriteProbeViewSettings();
void SaveProbeViewPlacement(HWND window);
void RestoreProbeViewPlacement(HWND window);
void ShutDownEmbeddedViewer();
void ResetEmbeddedPlotState(HWND window);
void RenderEmbeddedPlot(HDC dc, const RECT& rect, int output);
// The viewer's unit of a variable with the window's own rules for noise names; 1 when it decided.
int GetEmbeddedUnitLabel(char* label, std::size_t size, const char* variableName);
// The plot drawn into a bitmap of the window's size, or the window captured, as a .BMP file.
int WriteEmbeddedPlotBitmap(HWND window, const char* path);
int WriteEmbeddedCaptureBitmap(HWND window, const char* path);
