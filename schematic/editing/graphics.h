// Graphic shapes: hit tests by type, the Line, Rectangle and Circle tools (editing state 5), the
// graphic text and highlight area tools, moving one shape (state 39) and pasting one (state 24).
#pragma once
#include "platform/wintypes.h"

struct GraphicShape;

extern int gGraphicToolKind;  // 0 line, 1 rectangle, 2 circle, 12 highlight circle, 21 graphic text
extern GraphicShape gPlacementGraphicText;

struct HighlightOptionsState {
  int shape;   // 0 rectangle, 1 circle
  int colour;  // 0 grey, 1 yellow, 2 cyan, 3 green, 4 pink
};
extern HighlightOptionsState gHighlightOptions;

bool GraphicShapeHit(const GraphicShape* shape, int x, int y);
bool GraphicShapeIntersectsRect(const GraphicShape* shape, int left, int top, int right, int bottom);
bool GraphicShapeHasSize(const GraphicShape* shape);
// Copies every field, duplicating both texts; the destination keeps its link and is not selected.
void CopyGraphicShape(GraphicShape* destination, const GraphicShape* source);
void CopyGraphicTextFields(GraphicShape* destination, const GraphicShape* source);
void DrawGraphicShape(const GraphicShape* shape);
void EditSelectedGraphicShape(HWND window);

int AddLineShape(int x1, int y1, int x2, int y2);
int AddRectangleFromBox();
int AddHighlightRectangleFromBox();
int AddHighlightAreaCircle(int x, int y, int radius);

void TrackGraphicsTool();
int HandleGraphicsToolClick(HWND window, UINT message, LPARAM point);

// Graphic texts (state 44).
int EditGraphicText(HWND window, GraphicShape* shape);
int MeasureGraphicText(GraphicShape* shape, int x, int y);
void StartInsertGraphicText(HWND window, int start);
int HandleGraphicTextClick(HWND window, UINT message, LPARAM point);
int ShowHighlightOptionsDialog(HWND window);

// Moving and pasting one shape.
void StartMoveGraphicShape();
void TrackMovingGraphicShape();
void RedrawMovingGraphicShape();
int HandleMoveGraphicClick(HWND window, UINT message);
void StartPasteGraphicShape(const GraphicShape* shape);
int HandlePasteGraphicClick(HWND window, UINT message);
