// The rubber box: drawn with XOR, moved with the cursor by its follow mode and held inside the
// sheet; and the box around the current selection.
#include "editing/rubberbox.h"

#include <algorithm>

#include "core/pages.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "parts/partrecords.h"
#include "platform/wingdi.h"

// Keeps one box that follows the cursor. State 0 means no box, 1 a box not drawn yet and 2 a box
// on the screen. UpdateRubberBox opens the drawing and lets TrackRubberBox erase, move and redraw
// it; EraseRubberBox takes it off and returns to state 0. ComputeSelectionBox uses the same
// gRubberBox for the bounds of the selection, which ends any tracking.
RubberBox gRubberBox{};
int gRubberBoxPenStyle = 2;

void ResetRubberBox() {
  gRubberBox = RubberBox{};
  gRubberBoxPenStyle = 2;
}

void SetRubberBoxPenStyle(int style) { gRubberBoxPenStyle = style; }

void DrawRubberBox(const RubberBox& box, int xorFlag) {
  if (gSheetDC == nullptr) return;
  // An empty or inverted box is not drawn. The erasing call passes the same tests, so box and view
  // must be unchanged since the draw.
  if (box.x1 >= box.x2 || box.y1 >= box.y2) return;
  if (box.x2 < gViewOrigin[0] || box.x1 > gViewExtent.right || box.y2 < gViewOrigin[1] || box.y1 > gViewExtent.bottom)
    return;
  SetPenAttributes(gRubberBoxPenStyle, OutputPenWidth(1), box.color);
  HGDIOBJ oldBrush = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
  if (xorFlag) SetROP2(gSheetDC, R2_XORPEN);
  POINT a = WorldToDevice(box.x1, box.y1), b = WorldToDevice(box.x2, box.y2);
  // Rectangle leaves out its right and bottom edges, hence the added pixel.
  Rectangle(gSheetDC, a.x, a.y, b.x + 1, b.y + 1);
  SelectObject(gSheetDC, oldBrush);
  if (xorFlag) SetROP2(gSheetDC, R2_COPYPEN);
}

void TrackRubberBox() {
  RubberBox& box = gRubberBox;
  box.color = 3;
  // In state 1 there is no old box to erase, and drawing one would leave it on the sheet.
  if (box.state == 1)
    box.state = 2;
  else
    DrawRubberBox(box, 1);
  const int cx = gCursorPos.x, cy = gCursorPos.y, w = box.width, h = box.height;
  const int firstX = box.x1, firstY = box.y1;
  box.x2 = cx;
  box.y2 = cy;
  switch (box.followMode) {
    case 2:
      box.x1 = cx, box.x2 = cx + w, box.y1 = cy - h, box.y2 = cy;
      break;
    case 3: {
      box.x1 = cx;
      box.x2 = cx + w;
      // The bottom lies four tenths of the text height below the cursor: a height of 20 gives 8.
      box.y2 = cy + static_cast<int>(4 * gDrawFont.worldTextHeight) / 10;
      box.y1 = box.y2 - h;
      break;
    }
    case 4:
      box.x1 = cx - w / 2, box.x2 = cx + w / 2, box.y1 = cy - h / 2, box.y2 = cy + h / 2;
      break;
    case 5:
      box.x1 = cx, box.y1 = cy, box.x2 = cx + w, box.y2 = cy + h;
      break;
    case 10:
      box.x1 = std::min(cx, firstX);
      box.x2 = std::max(cx, firstX);
      box.y1 = std::min(cy, firstY);
      box.y2 = std::max(cy, firstY);
      break;
    default:
      break;
  }
  const SheetExtents& s = gSheetExtents;
  // Moves the box back inside at its full size. The right and bottom tests come last, so they
  // decide for a box larger than the sheet.
  if (box.x1 < s.minX) box.x1 = s.minX, box.x2 = box.x1 + box.width;
  if (box.y1 < s.minY) box.y1 = s.minY, box.y2 = box.y1 + box.height;
  if (box.x2 > s.width) box.x2 = s.width, box.x1 = box.x2 - box.width;
  if (box.y2 > s.height) box.y2 = s.height, box.y1 = box.y2 - box.height;
  DrawRubberBox(box, 1);
  gPreviewErased = 0;
}

int UpdateRubberBox() {
  if (gRubberBox.state == 0) return 0;
  if (BeginSheetDrawing()) {
    TrackRubberBox();
    EndSheetDrawing();
  }
  return 1;
}

void EraseRubberBox() {
  if (gRubberBox.state == 0) return;
  // A box in state 1 was not drawn, so a second XOR draw would make it appear.
  if (gRubberBox.state == 2 && BeginSheetDrawing()) {
    DrawRubberBox(gRubberBox, 1);
    EndSheetDrawing();
  }
  gRubberBox.state = 0;
}

void RedrawRubberBoxAfterPaint() {
  if (gRubberBox.state == 2) DrawRubberBox(gRubberBox, 1);
}

void ComputeSelectionBox() {
  RubberBox& box = gRubberBox;
  box.state = 0;
  // Starts inverted so that the first selected object sets all four edges. With nothing selected
  // it stays inverted.
  box.x1 = gSheetExtents.width;
  box.y1 = gSheetExtents.height;
  box.x2 = box.y2 = 0;
  auto grow = [&](int x1, int y1, int x2, int y2) {
    box.x1 = std::min({box.x1, x1, x2});
    box.y1 = std::min({box.y1, y1, y2});
    box.x2 = std::max({box.x2, x1, x2});
    box.y2 = std::max({box.y2, y1, y2});
  };
  // A label has no height of its own here, so it takes one scaled grid step above and below: scale
  // 2 and step 8 give 16.
  const int s = (gSheetScale > 0 ? gSheetScale : 1) * gGridStep[1];
  for (PartRecord* p = gPartList.head; p != nullptr; p = p->next)
    if (p->selected)
      grow(p->position[0] + p->region[0], p->position[1] + p->region[1], p->position[0] + p->region[2],
           p->position[1] + p->region[3]);
  for (WireSegment* w = gWireList.head; w != nullptr; w = w->next)
    if (w->selected) grow(w->x1, w->y1, w->x2, w->y2);
  for (JunctionDot* d = gJunctionList.head; d != nullptr; d = d->next)
    if (d->selected) grow(d->x + d->area[0], d->y + d->area[1], d->x + d->area[2], d->y + d->area[3]);
  for (NodeLabel* l = gLabelList.head; l != nullptr; l = l->next)
    if (l->selected) grow(l->x, l->y - s, l->x + l->length, l->y + s);
  for (TextObject* t = gTextList.head; t != nullptr; t = t->next)
    if (t->selected) grow(t->x + t->area[0], t->y + t->area[1], t->x + t->area[2], t->y + t->area[3]);
  for (GraphicShape* g = gGraphicsList.head; g != nullptr; g = g->next)
    if (g->selected) grow(g->area[0], g->area[1], g->area[2], g->area[3]);
}
