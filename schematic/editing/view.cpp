// The sheet's view: zoom commands, drawing defaults and the cursor position shown in the status
// bar. Zooming and scrolling need the view geometry of the rendering, which is not built yet:
// the zoom commands are reached from their menu items and do nothing.
#include <cstdio>
#include "editing/sheetwindow.h"

void ZoomIn() {}
void ZoomOut() {}
void Zoom100() {}
void ZoomAll() {}
void ZoomFitPage() {}
void ShowDrawingOptions(HWND /*owner*/) {}

void ApplyDrawingDefaults() {
  gCursorPos = POINT{0, 0};
  gSheetScale = 1;
}

void ShowCursorCoordinates() {
  char text[64];
  std::snprintf(text, sizeof text, "  %d,%d", static_cast<int>(gCursorPos.x), static_cast<int>(gCursorPos.y));
  SetStatusPaneText(0, text, -1);
}
