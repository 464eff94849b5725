// Graphics objects on the plot: arrows, lines, rectangles and ellipses kept in plot-relative
// units, the add tools of mouse mode 7, picking and deleting (mode 8) and moving (mode 9).
#pragma once
#include "platform/wintypes.h"

constexpr int MAX_GRAPHICS_OBJECTS = 100;

struct GraphicsObject {
  int kind;  // 0 line, 1 arrow, 2 rectangle, 3 ellipse
  int centreX, centreY;  // page units, at creation
  int x1, y1;            // plot-relative
  int x2, y2;            // plot-relative
  int colour;
  int createdColour;
};

extern GraphicsObject gGraphicsObjects[MAX_GRAPHICS_OBJECTS];
extern int gGraphicsObjectCount;
extern int gGraphicsKind;
extern int gPickedGraphicsObject;
extern int gGraphicsDragPhase;

void StartGraphicsCommand(HWND window, int commandId, int turnOn);
int GraphicsAddMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int PickGraphicsObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int DeleteGraphicsObject(int index);
int MoveGraphicsMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int AppendGraphicsObject();
void InitGraphicsObject(int i);
void ClearGraphicsObjects();
int DrawAllGraphicsObjects();
void DrawGraphicsObject(int i);
void DrawOneGraphicsObject(int i);
// Ends whatever graphics tool is under way (Esc or a new plot); erases nothing.
void CancelGraphicsTools();
// Page-unit hit tests, exposed for their tests.
int HitTestGraphicsObject(const GraphicsObject& o, int x, int y);
