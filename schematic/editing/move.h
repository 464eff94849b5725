// Moving the selection: single objects, groups, areas, node nets, subcircuit blocks and the whole
// page, with XOR previews, the drop and the cancel.
#pragma once
#include "editing/objects.h"
#include "platform/wintypes.h"

struct MoveState {
  int anchor[2];        // snapped centre of the moving frame (modes other than object)
  int moveOnly;         // rubber-banding was switched off by Move Only
  int groupStart[2];
  int groupCurrent[2];
  int groupPreview;     // 0 none, 1 set up, 2 drawn
  WireSegment wire;     // copy of the wire being moved or pasted
  int wireOffset[2];
  int wirePreview;      // 0 not drawn, 1 drawn, -1 switched off
  int wireFirstMove;
  int wireTarget[2];    // (0, 0): none
};

extern MoveState gMoveState;

void EndMove();
void ResetMoveFlags();
void MoveSelectedObjects(int dx, int dy);
void StartMovePart();
void StartMoveWire();
void StartMoveJunction();
void StartMoveLabel();
void StartMoveText();
int StartGroupMovePreview();
void TrackPlacementPart();
void DrawPlacementPart(int beginDrawing);
void TrackMovingWire();
void DrawMovingWire();
void TrackGroupMove();
void GetGroupMoveCentre(int* x, int* y);
void SetWireCursorTarget(int x, int y);
void DisableWirePreview();
int HandleMovePartClick(HWND window, UINT message);
int HandleMoveWireClick(HWND window, UINT message);
int HandleMoveJunctionClick(HWND window, UINT message);
int HandleMoveLabelClick(HWND window, UINT message);
int HandleMoveTextClick(HWND window, UINT message);
int HandleMoveGroupClick(HWND window, UINT message);
int HandleMoveBlockClick(HWND window, UINT message);
// The previews of the running move or placement drawn again after a paint of the sheet window
// (the paint wiped them); the drawing context of the paint is current.
void DrawMovePreviewsAfterPaint();
