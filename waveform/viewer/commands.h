// The main window's commands, mouse modes, menu state, toolbar and status bar.
#pragma once
#include "platform/wintypes.h"
#include "viewer/cursors.h"

struct StatusBarPart {
  int width;
  char text[256];
};

extern HWND gMainToolbar;
extern HWND gStatusBar;
extern StatusBarPart gStatusBarParts[3];
extern int gMouseStep;
extern int gFormatMode;  // 1 Monte Carlo, 2 I-V curves
extern int gRunCount;    // runs listed for the data file

// The client point of a mouse message.
POINT PointOf(LPARAM lParam);

// While it lives, dc draws outlines that drawing them again erases: the raster operation
// (R2_XORPEN or R2_NOTXORPEN), a one-pixel pen of the style and colour, and no brush.
class OutlinePen {
 public:
  OutlinePen(HDC dc, int rop, int penStyle, COLORREF colour);
  ~OutlinePen();
  OutlinePen(const OutlinePen&) = delete;
  OutlinePen& operator=(const OutlinePen&) = delete;

 private:
  HDC dc_;
  int oldRop_;
  HPEN pen_;
  HGDIOBJ previousPen_, previousBrush_;
};
// The page position of a client point, with the plot layout of the last rendering (or a fresh
// one for the window's client area when nothing was rendered yet).
void ClientToPage(HWND window, POINT p, int* x, int* y);

void PaintMainWindow(HWND window);
// Tools > Calculator: the configured calculator, or the desktop's; the WinExec result.
UINT StartCalculator();
void OnViewerCommand(HWND window, int id);
int DispatchMouseMode(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void UpdateMenuState(HMENU menu);
void UpdateTransformMenuItems(HMENU menu);

int CreateViewerToolbars(HWND mainWindow);
int HandleToolbarTooltip(HWND window, WPARAM wParam, LPARAM notification);
void CreateMainStatusBar(HWND mainWindow);
void SetStatusBarParts();
void ResetStatusBarParts();
LRESULT SetStatusBarText(int part, const char* text, int width);
void ClearStatusBar();
void PlaceViewerBars(HWND window);

void StartZoomArea();
int ZoomAreaMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int ApplyZoomArea();
void ZoomAllPlots();
