// Moving the selection: Move, Move Only and drags of single objects, groups, areas, node nets,
// subcircuit blocks and everything, their XOR previews, the drop and the cancel.
#include "editing/move.h"
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/graphics.h"
#include "editing/picturefiles.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/pastebuffer.h"
#include "editing/render.h"
#include "editing/rubberband.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// Moves the selection in three stages. StartMove chooses what to move and sets gEditState, the
// tracking routines redraw an XOR preview at the cursor, and the click handlers drop the selection
// or cancel. A single part or wire is previewed through a copy, a group by shifting the real
// objects, and a whole block only by its frame. An XOR image is erased by drawing it again at the
// same place, so the preview flags must tell whether it is on the sheet. A finished or cancelled
// click ends in EndMove, which resets the shared state.
MoveState gMoveState{};

namespace {

// Stops at the end of the links or at the count, whichever comes first. The next pointer is read
// after the callback, so the callback must not free the object.
template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  int n = 0;
  for (T* object = list.head; object != nullptr && n < list.count; object = object->next, n++) f(object);
}

// Covers both ways of moving: a second click puts the object down, while in a drag releasing the
// button does.
bool PutDown(UINT message) { return message == WM_LBUTTONDOWN || (message == WM_LBUTTONUP && gDragMove); }

void MarkChange() {
  if (gCurrentBlock) gCurrentBlock->renumber = 1;
  gDocumentModified++;
}

// Draws the selected objects with XOR (the group preview).
void XorSelectedObjects() {
  if (!BeginSheetDrawing()) return;
  // With XOR the second identical drawing restores the pixels. The copy mode must come back
  // afterwards, or later drawing would be inverted too.
  SetROP2(gSheetDC, R2_XORPEN);
  RenderObjects(2);
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

// Draws with whatever raster mode is set; the callers switch to XOR and back.
void XorMovingWire() {
  const WireSegment& w = gMoveState.wire;
  DrawWireLine(w.x1, w.y1, w.dx, w.dy, w.color);
}

void DrawMovingWireNow() {
  if (!BeginSheetDrawing()) return;
  SetROP2(gSheetDC, R2_XORPEN);
  XorMovingWire();
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

// The edit states in which gPlacementPart is the part at the cursor; 30 is the one set by
// StartMovePart.
bool PlacementState() { return gEditState == 0 || (gEditState >= 11 && gEditState <= 14) || gEditState == 30; }

}  // namespace

void ResetMoveFlags() {
  gEditState = -1;
  gDragMove = 0;
  gPlacementActive = 0;
  gPressArmed = 0;
}

// Shared end of drops and cancels. It begins by cancelling the rubber-band wires, so a drop that
// wants to keep them must call FinishRubberBandWires first.
void EndMove() {
  CancelRubberBandWires();
  ResetMoveFlags();
  gMoveState.groupPreview = 0;
  gMoveState.wirePreview = 0;
  ClearSelection();
  // Rubber-banding is switched on again only if Move Only had switched it off, so a user who works
  // without it keeps that setting.
  if (gMoveState.moveOnly) {
    gRubberBandMode = 1;
    gMoveState.moveOnly = 0;
  }
  InvalidateSheetWindow();
}

// Shifts the real objects, not a preview. It takes a distance and not a position, so callers have
// to keep track of how far the objects have already gone.
void MoveSelectedObjects(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  ForEach(gPartList, [=](PartRecord* p) {
    if (!p->selected) return;
    p->position[0] += dx;
    p->position[1] += dy;
  });
  ForEach(gWireList, [=](WireSegment* w) {
    if (!w->selected) return;
    // Both ends are shifted; the dx and dy of the wire are the distance between them and stay as
    // they are.
    w->x1 += dx, w->x2 += dx, w->y1 += dy, w->y2 += dy;
  });
  // Enough for text objects as well: their area is relative to x and y and follows by itself.
  auto shift = [=](auto* o) {
    if (!o->selected) return;
    o->x += dx;
    o->y += dy;
  };
  ForEach(gJunctionList, shift);
  ForEach(gLabelList, shift);
  ForEach(gTextList, shift);
  ForEach(gGraphicsList, [=](GraphicShape* g) {
    if (!g->selected) return;
    g->x += dx, g->y += dy;
    // The area of a shape holds absolute sheet coordinates, unlike that of a text, so it has to
    // move along with x and y.
    g->area[0] += dx, g->area[2] += dx, g->area[1] += dy, g->area[3] += dy;
  });
  ForEach(gPictureList, [=](PictureObject* p) {
    if (!p->selected) return;
    p->x += dx, p->right += dx, p->y += dy, p->bottom += dy;
  });
  if (gBlockList == nullptr) return;
  // ComputeBlockArea works on the current block, so each numbered block is made current in turn
  // and the user's block is put back at the end.
  CircuitBlock* saved = gCurrentBlock;
  for (CircuitBlock* b = gBlockList->next; b != nullptr; b = b->next) {
    if (!b->index) continue;
    gCurrentBlock = b;
    ComputeBlockArea();
  }
  gCurrentBlock = saved;
}

// ---- Start ------------------------------------------------------------------------------------

void StartMove() {
  // In object mode one StartMove routine takes over and sets its own edit state; the other modes
  // share the moving frame set up at the end.
  RubberBox& box = gRubberBox;
  if (gSelectionMode == SELECT_OBJECT) {
    // Taken before the start routines recolour the object, so that undo does not bring back the
    // preview colour.
    SaveUndoSnapshot();
    gPreviewErased = 0;
    bool started = true;
    const SelectedObjects& s = gSelectedObjects;
    // The first match wins. Shapes of type 11 and 12 are passed over here and caught by the last
    // graphic test.
    if (gSelectedPart)
      StartMovePart();
    else if (s.wire)
      StartMoveWire();
    else if (s.junction)
      StartMoveJunction();
    else if (s.label)
      StartMoveLabel();
    else if (s.text)
      StartMoveText();
    else if (s.graphic && s.graphic->type != 11 && s.graphic->type != 12)
      StartMoveGraphicShape();
    else if (s.picture)
      StartMovePicture();
    else if (s.graphic)
      return;  // a highlight area never moves: nothing starts and nothing changes
    else {
      ShowInfoMessage("No object selected");
      started = false;
    }
    if (!started) {
      // Nothing moves, so the document stays as it was (a save would otherwise raise its
      // revision and closing would ask to save after a no-op).
      ShowInfoMessage("Nothing selected");
      CancelRubberBandWires();
      ResetMoveFlags();
      ClearSelection();
      if (gMoveState.moveOnly) {
        gRubberBandMode = 1;
        gMoveState.moveOnly = 0;
      }
      InvalidateSheetWindow();
      return;
    }
    MarkDocumentModified();
    return;
  }
  switch (gSelectionMode) {
    // Subcircuit and whole-page moves take no undo snapshot here, because nothing shifts until
    // HandleMoveBlockClick, which takes it then.
    case SELECT_SUBCIRCUIT:
      SetStatusPaneText(2, " Move subckt", -1);
      if (gCurrentBlock) {
        box.x1 = gCurrentBlock->area[0], box.y1 = gCurrentBlock->area[1];
        box.x2 = gCurrentBlock->area[2], box.y2 = gCurrentBlock->area[3];
        gCurrentBlock->renumber = 1;
      }
      break;
    case SELECT_ALL:
      SetStatusPaneText(2, " Move all", -1);
      if (gBlockList) {
        box.x1 = gBlockList->area[0], box.y1 = gBlockList->area[1];
        box.x2 = gBlockList->area[2], box.y2 = gBlockList->area[3];
      }
      gRenumberAllBlocks = 1;
      break;
    // A group needs its box worked out from the selected objects, while an area move uses the box
    // already in gRubberBox.
    default:
      if (gSelectionMode == SELECT_GROUP) {
        SetStatusPaneText(2, " Move group", -1);
        ComputeSelectionBox();
      } else {
        SetStatusPaneText(2, " Move area", -1);
      }
      // Must come before the preview is started, since that recolours the objects and tracking
      // then shifts them for real.
      SaveUndoSnapshot();
      StartGroupMovePreview();
      break;
  }
  box.width = box.x2 - box.x1;
  box.height = box.y2 - box.y1;
  int ax = (box.x1 + box.x2) / 2, ay = (box.y1 + box.y2) / 2;
  SnapToGrid(&ax, &ay);
  // The drop measures its distance from this point. The cursor is placed on it below, so a click
  // without any movement shifts by zero.
  gMoveState.anchor[0] = ax;
  gMoveState.anchor[1] = ay;
  box.state = 1;
  box.followMode = 4;
  box.color = 3;
  // State 35 shows the objects themselves while moving; in state 36 only the frame follows the
  // cursor.
  gEditState = (gSelectionMode == SELECT_SUBCIRCUIT || gSelectionMode == SELECT_ALL) ? 36 : 35;
  MoveCursorTo(ax, ay);
  gCursorPos = POINT{ax, ay};
  MarkDocumentModified();
}

// Rubber-banding goes off before StartMove, because the start routines already set up the
// stretching wires. moveOnly is set only if it was on, which tells EndMove to restore it.
void StartMoveOnly() {
  if (gRubberBandMode) {
    gRubberBandMode = 0;
    gMoveState.moveOnly = 1;
  }
  StartMove();
}

// The part itself keeps its position until the drop, and a copy in gPlacementPart follows the
// cursor, so a cancel has no coordinates to restore.
void StartMovePart() {
  PartRecord* part = gSelectedPart;
  part->color = PREVIEW_COLOR;
  // The copy owns its contents, so those of an earlier placement are freed before they are
  // overwritten.
  FreePartContents(&gPlacementPart);
  if (!CopyPartRecord(&gPlacementPart, part)) return;
  gPlacementPart.color = PREVIEW_COLOR;
  SetUpRubberBandWires();
  InvalidateSheetWindow();
  gEditState = 30;
  SetStatusPaneText(2, " Move part", -1);
  // 1 means set up but not yet drawn; TrackPlacementPart raises it to 2 once there is an image to
  // erase.
  gPlacementActive = 1;
  MoveCursorTo(part->position[0], part->position[1]);
  gCursorPos = POINT{part->position[0], part->position[1]};
}

void StartMoveWire() {
  WireSegment* w = gSelectedObjects.wire;
  MoveState& m = gMoveState;
  m.wirePreview = 0;
  // Cleared before SetUpRubberBandWires, because the test further down takes any other value as a
  // cursor target set in the meantime.
  m.wireTarget[0] = m.wireTarget[1] = 0;
  w->color = PREVIEW_COLOR;
  CopyWireFields(&m.wire, w);
  m.wire.color = PREVIEW_COLOR;
  if (gDragMove) {
    // The wire keeps its place relative to the point where it was grabbed (the press), not to
    // where the drag was noticed a grid step later.
    m.wireOffset[0] = w->x1 - gPressPoint.x;
    m.wireOffset[1] = w->y1 - gPressPoint.y;
  } else {
    // Puts the cursor in the middle of the wire: with x1 = 100 and dx = 40 the offset is -20 and
    // the cursor goes to 120.
    m.wireOffset[0] = -w->dx / 2;
    m.wireOffset[1] = -w->dy / 2;
  }
  SetUpRubberBandWires();
  InvalidateSheetWindow();
  gEditState = 31;
  SetStatusPaneText(2, " Move wire", -1);
  m.wireFirstMove = 1;
  int tx = 0, ty = 0;
  // A given target becomes the new start of the wire, so the offset drops to zero.
  if (m.wireTarget[0] != 0 || m.wireTarget[1] != 0) {
    m.wireOffset[0] = m.wireOffset[1] = 0;
    tx = m.wireTarget[0], ty = m.wireTarget[1];
  } else if (gDragMove) {
    // A dragged wire follows the hand from where it is now.
    return;
  } else {
    tx = w->x1 - m.wireOffset[0];
    ty = w->y1 - m.wireOffset[1];
    m.wireTarget[0] = tx, m.wireTarget[1] = ty;
  }
  MoveCursorTo(tx, ty);
  gCursorPos = POINT{tx, ty};
}

// Nothing follows the cursor here: the dot is only recoloured and takes the cursor position when
// it is put down.
void StartMoveJunction() {
  JunctionDot* dot = gSelectedObjects.junction;
  gEditState = 32;
  SetStatusPaneText(1, " Select new junction point", -1);
  SetStatusPaneText(2, " Move junction", -1);
  dot->color = PREVIEW_COLOR;
  InvalidateSheetWindow();
}

// The measured text size becomes the size of the frame that follows the cursor; the label itself
// stays in place until the drop.
void StartMoveLabel() {
  NodeLabel* label = gSelectedObjects.label;
  label->color = PREVIEW_COLOR;
  DrawNodeLabel(label);
  int w = 0, h = 0;
  MeasureNodeLabel(label, &w, &h);
  gRubberBox.width = w;
  gRubberBox.height = h;
  gEditState = 33;
  SetStatusPaneText(2, " Move label", -1);
  gRubberBox.state = 1;
  gRubberBox.followMode = 3;
}

void StartMoveText() {
  TextObject* text = gSelectedObjects.text;
  gEditState = 34;
  SetStatusPaneText(2, " Move text", -1);
  text->color = PREVIEW_COLOR;
  InvalidateSheetWindow();
  // The area is relative to the text's origin, but the differences give its size all the same.
  gRubberBox.width = text->area[2] - text->area[0];
  gRubberBox.height = text->area[3] - text->area[1];
  gRubberBox.state = 1;
  gRubberBox.followMode = text->box ? 5 : 2;
}

// Returns 0 and leaves the preview off when nothing is selected. Otherwise start and current
// centre begin equal, and their difference is later the distance a cancel has to undo.
int StartGroupMovePreview() {
  MoveState& m = gMoveState;
  if (gSelectedCount == 0) {
    m.groupPreview = 0;
    return 0;
  }
  SetSelectionColor(PREVIEW_COLOR);
  int cx = (gRubberBox.x1 + gRubberBox.x2) / 2, cy = (gRubberBox.y1 + gRubberBox.y2) / 2;
  SnapToGrid(&cx, &cy);
  m.groupStart[0] = m.groupCurrent[0] = cx;
  m.groupStart[1] = m.groupCurrent[1] = cy;
  SetUpRubberBandWires();
  InvalidateSheetWindow();
  m.groupPreview = 1;
  return 1;
}

// ---- Tracking ---------------------------------------------------------------------------------

void DrawPlacementPart(int beginDrawing) {
  if (!PlacementState() || !gPlacementActive || gPlacementPart.symbol == nullptr) return;
  if (beginDrawing && !BeginSheetDrawing()) return;
  if (gSheetDC != nullptr) {
    SetROP2(gSheetDC, R2_XORPEN);
    DrawPartShape(&gPlacementPart, 1);
    SetROP2(gSheetDC, R2_COPYPEN);
  }
  if (beginDrawing) EndSheetDrawing();
}

void TrackPlacementPart() {
  if (!gPlacementActive) return;
  // The old image is erased before the position changes, since XOR removes it only at exactly the
  // same place. With the flag at 1 nothing is on the sheet, and drawing would leave a stray image.
  if (gPlacementActive == 2) DrawPlacementPart(1);
  gPlacementPart.position[0] = gCursorPos.x;
  gPlacementPart.position[1] = gCursorPos.y;
  gPlacementActive = 1;
  DrawPlacementPart(1);
  gPlacementActive = 2;
  gPreviewErased = 0;
}

void TrackMovingWire() {
  MoveState& m = gMoveState;
  if (m.wirePreview == -1) return;
  // m.wire still holds the previous position here, so this removes the old line.
  if (m.wirePreview == 1) DrawMovingWireNow();
  m.wireFirstMove = 0;
  // With the cursor at 150, an offset of -20 and dx = 40 the wire runs from 130 to 170.
  m.wire.x1 = gCursorPos.x + m.wireOffset[0];
  m.wire.y1 = gCursorPos.y + m.wireOffset[1];
  m.wire.x2 = m.wire.x1 + m.wire.dx;
  m.wire.y2 = m.wire.y1 + m.wire.dy;
  DrawMovingWireNow();
  m.wirePreview = 1;
}

// For use during a paint: the paint has wiped the old line, so it is drawn once without erasing,
// and the flag is set so that the next tracking step removes it.
void DrawMovingWire() {
  if (gEditState != 31 && gEditState != 23) return;
  if (gMoveState.wirePreview == -1 || gSheetDC == nullptr) return;
  SetROP2(gSheetDC, R2_XORPEN);
  XorMovingWire();
  SetROP2(gSheetDC, R2_COPYPEN);
  gMoveState.wirePreview = 1;
}

// Shifts the real objects by the step since the last call. If the centre goes from 100 to 110 and
// then to 125, they move by 10 and then by 15, and groupCurrent ends at 125.
void TrackGroupMove() {
  MoveState& m = gMoveState;
  if (m.groupPreview == 0) return;
  if (m.groupPreview == 2) XorSelectedObjects();
  const int nx = (gRubberBox.x1 + gRubberBox.x2) / 2, ny = (gRubberBox.y1 + gRubberBox.y2) / 2;
  MoveSelectedObjects(nx - m.groupCurrent[0], ny - m.groupCurrent[1]);
  m.groupCurrent[0] = nx;
  m.groupCurrent[1] = ny;
  XorSelectedObjects();
  m.groupPreview = 2;
  gPreviewErased = 0;
}

// Gives the snapped centre from before the move, which tracking leaves unchanged.
void GetGroupMoveCentre(int* x, int* y) {
  *x = gMoveState.groupStart[0];
  *y = gMoveState.groupStart[1];
}

void SetWireCursorTarget(int x, int y) {
  gMoveState.wireTarget[0] = x;
  gMoveState.wireTarget[1] = y;
}

// Holds for the running move only: both StartMoveWire and EndMove set the flag back to 0.
void DisableWirePreview() { gMoveState.wirePreview = -1; }

// Each preview is drawn once and flagged as drawn. Without the flag the next tracking step would
// not erase it, and a copy would stay on the sheet.
void DrawMovePreviewsAfterPaint() {
  if (gSheetDC == nullptr) return;
  if (PlacementState() && gPlacementActive) {
    DrawPlacementPart(0);
    gPlacementActive = 2;
  }
  DrawMovingWire();
  if (gEditState == 35 && gMoveState.groupPreview != 0) {
    SetROP2(gSheetDC, R2_XORPEN);
    RenderObjects(2);
    SetROP2(gSheetDC, R2_COPYPEN);
    gMoveState.groupPreview = 2;
  }
  if (gEditState == 30 || gEditState == 31 || gEditState == 35) DrawRubberBandWires();
  DrawPastePreviewAfterPaint();
}

// ---- Drop and cancel --------------------------------------------------------------------------

int HandleMovePartClick(HWND /*window*/, UINT message) {
  // Like the other click handlers, returns 0 for a message it does not use, -1 for a cancel and 1
  // for a drop.
  if (!gPlacementActive) return 0;
  if (message == WM_RBUTTONDOWN) {
    FreePartContents(&gPlacementPart);
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  PartRecord* part = gSelectedPart;
  part->position[0] = gCursorPos.x;
  part->position[1] = gCursorPos.y;
  part->color = gDefaultColors.part;
  // The part already has its new position, so junctions are added where its pins are now, and
  // those left without need are removed after that.
  if (gAutoJunctionMode) {
    AddPartPinJunctions(part);
    RemoveUnneededJunctions();
  }
  gSelectedPart = nullptr;
  FreePartContents(&gPlacementPart);
  ResetMoveFlags();
  // Has to run before EndMove, which cancels rubber-band wires that are still pending.
  FinishRubberBandWires();
  EndMove();
  MarkChange();
  return 1;
}

int HandleMoveWireClick(HWND /*window*/, UINT message) {
  MoveState& m = gMoveState;
  if (message == WM_RBUTTONDOWN) {
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  WireSegment* w = gSelectedObjects.wire;
  // With the preview switched off the wire does not move as a whole, so its label stays and no
  // junctions are added.
  const bool whole = m.wirePreview != -1;
  if (w != nullptr) {
    const int nx = gCursorPos.x + m.wireOffset[0], ny = gCursorPos.y + m.wireOffset[1];
    // Worked out before x1 and y1 are overwritten, because the label needs the distance: from x1 =
    // 100 to 130 it moves by 30.
    const int dx = nx - w->x1, dy = ny - w->y1;
    w->x1 = nx, w->y1 = ny;
    w->x2 = nx + w->dx, w->y2 = ny + w->dy;
    w->color = gDefaultColors.wire;
    if (w->label != nullptr && whole) {
      w->label->x += dx;
      w->label->y += dy;
    }
  }
  ResetMoveFlags();
  FinishRubberBandWires();
  // The order matters: new junctions first, then the wires are split at them, and only then are
  // the unneeded ones removed.
  if (gAutoJunctionMode && whole && gSelectedObjects.wire != nullptr) {
    AddWireJunctions(gSelectedObjects.wire);
    SplitWiresAtJunctions();
    RemoveUnneededJunctions();
  }
  gSelectedObjects.wire = nullptr;
  EndMove();
  MarkChange();
  return 1;
}

int HandleMoveJunctionClick(HWND /*window*/, UINT message) {
  if (message == WM_RBUTTONDOWN) {
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  // The junction had no preview copy, so the drop writes the cursor position straight into it.
  if (JunctionDot* dot = gSelectedObjects.junction) {
    dot->x = gCursorPos.x;
    dot->y = gCursorPos.y;
    dot->color = gDefaultColors.junction;
  }
  gSelectedObjects.junction = nullptr;
  EndMove();
  MarkChange();
  return 1;
}

int HandleMoveLabelClick(HWND /*window*/, UINT message) {
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  EraseRubberBox();
  NodeLabel* old = gSelectedObjects.label;
  if (old != nullptr) {
    NodeLabel* label = NewNodeLabel();
    if (label != nullptr) {
      // A moved label is a new object that has to be assigned to a wire or pin at its new place.
      // The fields are copied before the old label is removed.
      CopyNodeLabelFields(label, old);
      label->x = gCursorPos.x;
      label->y = gCursorPos.y;
      label->color = gDefaultColors.label;
      label->selected = 0;
      label->owner = old->owner;
      // Cleared before the removal, so that the selection never points to a removed label.
      gSelectedObjects.label = nullptr;
      RemoveNodeLabel(old);
      if (AssignLabel(label)) {
        gDocumentModified++;
      } else {
        ShowWarningMessage("Cannot find valid wire or pin to assign label %s", label->name);
        DeleteNodeLabel(label);
      }
    }
  }
  gSelectedObjects.label = nullptr;
  EndMove();
  return 1;
}

int HandleMoveTextClick(HWND /*window*/, UINT message) {
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  EraseRubberBox();
  // Setting the origin is enough, since the area of the text is relative to it.
  if (TextObject* text = gSelectedObjects.text) {
    text->x = gCursorPos.x;
    text->y = gCursorPos.y;
  }
  gSelectedObjects.text = nullptr;
  EndMove();
  MarkChange();
  return 1;
}

int HandleMoveGroupClick(HWND /*window*/, UINT message) {
  MoveState& m = gMoveState;
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    // Tracking has moved the real objects, so a cancel shifts them back by the whole distance:
    // start 100 and current 125 give -25.
    MoveSelectedObjects(m.groupStart[0] - m.groupCurrent[0], m.groupStart[1] - m.groupCurrent[1]);
    m.groupCurrent[0] = m.groupStart[0];
    m.groupCurrent[1] = m.groupStart[1];
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  EraseRubberBox();
  // The objects already stand at their new place, so a drop only has to settle the wires and
  // junctions.
  if (gRubberBandMode)
    FinishRubberBandWires();
  else if (gAutoJunctionMode)
    RemoveUnneededJunctions();
  EndMove();
  MarkChange();
  return 1;
}

int HandleMoveBlockClick(HWND /*window*/, UINT message) {
  if (message == WM_RBUTTONDOWN) {
    if (gRubberBox.state != 0) EraseRubberBox();
    EndMove();
    return -1;
  }
  if (!PutDown(message)) return 0;
  EraseRubberBox();
  // With the anchor at (200, 100) and the cursor at (260, 90) the shift is (60, -10).
  const int dx = gCursorPos.x - gMoveState.anchor[0], dy = gCursorPos.y - gMoveState.anchor[1];
  // Nothing has been shifted yet, so this snapshot still holds the old positions.
  SaveUndoSnapshot();
  MoveSelectedObjects(dx, dy);
  if (gSelectionMode == SELECT_SUBCIRCUIT) {
    // Works on the current block, so it must run before gCurrentBlock goes back to the head of the
    // list.
    ComputeBlockArea();
    gCurrentBlock = gBlockList;
  }
  EndMove();
  MarkChange();
  return 1;
}
