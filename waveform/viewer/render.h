// Plot rendering into any output (window, plot screen bitmap, printer, metafile, picture bitmap):
// device scaling and colour sets, the plot area layout, the stacked plots with their traces, and
// the off-screen plot screen of the bitmap render mode.
#pragma once
#include "platform/wingdi.h"
#include "platform/wintypes.h"
#include "viewer/plotareas.h"

extern int gRenderMode;  // 0 direct, 1 plot screen bitmap
extern int gRenderBusy;
// Set when a paint of the window was skipped because a drawing was in progress.
extern int gPaintMissedWhileBusy;
extern int& gCancelPlotting;
extern int& gPlotSetupCancelled;
extern int gPlotSetupPending;
extern long long gExpectedPoints;
extern long long gPointsDrawn;
// The least time between two moments a drawing on the window lets it answer (paints, Escape).
extern int gDrawPumpMs;
extern int gScreenTraceColors[12];
extern int gPrintTraceColors[12];
extern int gPrintMonochrome;
extern int gToolbarHeight;
extern int gStatusBarHeight;
extern int gCursorReadoutActive;
// Set by a window that draws the whole plot on every paint, whatever part was invalidated.
extern int gRenderClearsClip;

struct PlotScreen {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ replaced;
  RECT client;
};
extern PlotScreen gPlotScreen;

void SetUpDeviceScaling(int width, int height, int device);
void SetPlotAreaLayout();
int InitPlotRendering();
void ResetFormatOptions();
void SetDisplayTextColors();
void FillPlotBackground(const RECT& rect);
void RenderPlotsToDevice(HDC dc, const RECT& rect, int device);
void RenderAllPlots();
// The plot's traces of one axis; walkedAhead when the caller started their long walks already
// (WalkTracesAhead with meanwhile), which this waits for.
void DrawPlotTraces(int rightAxis, bool walkedAhead = false);
void DrawXYTrace(const double* xs, const double* ys, int n, const LegendEntry* state);
void DrawDigitalTrace(const double* xs, const double* ys, int n, const LegendEntry* state, double offset);
// The level of a logic state; *counts is set when a second pass is needed.
double MapLogicState(int state, int previous, double previousLevel, int pass, int* counts);
void BeginPlotPaint(HDC dc, const RECT& rect);
int CreatePlotScreenBitmap(HWND window);
int ResizePlotScreenBitmap(HWND window);
void DeletePlotScreenBitmap();
// The plot screen bitmap copied to the window, and the cursor markers drawn over it where they
// are now (the bitmap holds none: a marker moved since it was made would show twice).
int BlitPlotScreenBitmap(HDC dc, const RECT& rect);
void EndPlotDrawing();
