// The selection of the current page: the idle state's clicks, group, area, subcircuit, node-net
// and Select All selection, and the start of a drag.
#pragma once
#include "platform/wintypes.h"

struct TextObject;
struct GraphicShape;
struct PictureObject;

extern int gPressArmed;        // an idle left press that may become a drag
extern POINT gPressPoint;      // its point in world units
extern int gDragMove;          // the running move was started by dragging

int ClearSelection();
void ClearSelectionAndBuffers();
void SetSelectionColor(int color);
int ClearBlockMarks();
int GetSelectedObjectPosition(int* x, int* y);
void DeselectSingleObjects();
int HandleGroupClick(UINT message);
int HandleNodeNetClick(UINT message);
// The rubber-box handler of states 40 to 43: 1 taken, 0 not, -1 cancelled.
int HandleAreaDrag(HWND window, UINT message, WPARAM keyFlags, LPARAM point);
void FinishAreaSelect();
void ArmPress();
void CheckDragStart(WPARAM keyFlags);
int PickDragTarget();
// Select every object of the page (command 225).
void SelectAllObjects();

// Hit tests and selection of the kinds without their own tools yet: text objects, graphic shapes
// and pictures (by their areas).
TextObject* FindTextObjectAtCursor();
GraphicShape* FindGraphicShapeAtCursor();
PictureObject* FindPictureAtCursor();
int SelectTextObject(TextObject* text);
void DeselectTextObject();
int SelectGraphicShape(GraphicShape* shape);
void DeselectGraphicShape();
int SelectPicture(PictureObject* picture);
void DeselectPicture();
