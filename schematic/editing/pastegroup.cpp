// Placing the paste buffer's group (editing state 20) and its single wire (state 23): the frame
// that follows the cursor with an XOR preview of parts, wires and dots, and the click that puts
// copies on the page with new reference numbers and, for a subcircuit, a free name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/move.h"
#include "editing/objectcopies.h"
#include "editing/pastebuffer.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "parts/designators.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

// Carries the buffer's content from a floating preview to new records on the current page.
// StartPasteGroup measures the entries and starts the frame, TrackPasteGroup shifts the buffer's
// own entries under it, and HandlePasteGroupClick makes copies at the buffer's coordinates and
// then moves them the rest of the way. This works because gPasteBuffer.reference tells where the
// entries stand at the moment. gPreviewErased says whether the XOR image has been wiped from the
// screen, and so whether it still has to be drawn out. The single wire goes through gMoveState
// instead: StartPasteWire, then HandlePasteWireClick.
constexpr int PREVIEW_COLOUR = 3;

// Stops at the null link or after entryCount entries, whichever comes first. The next link is read
// after f returns, so f may change an entry but must not free it.
template <class F>
void ForEachEntry(F f) {
  int n = 0;
  for (PasteEntry* e = gPasteBuffer.first; e != nullptr && n < gPasteBuffer.entryCount; e = e->next, n++) f(e);
}

// A copied subcircuit sits in the buffer's own block field, while blocks copied as part of a group
// are entries, so both places are looked at.
bool HoldsBlocks() {
  if (gPasteBuffer.block.index != 0) return true;
  bool blocks = false;
  ForEachEntry([&](PasteEntry* e) { blocks = blocks || e->kind == PASTE_BLOCK_ENTRY; });
  return blocks;
}

// The XOR preview of the entries drawn once into the sheet window's context.
void XorPreview() {
  // XOR drawing undoes itself: a second call with the entries at the same coordinates takes the
  // image off again. Code that moves the entries must therefore erase first. The mode goes back to
  // R2_COPYPEN so that later drawing is not inverted.
  if (!BeginSheetDrawing()) return;
  SetROP2(gSheetDC, R2_XORPEN);
  DrawPastePreview();
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

// A new block of the page copied from a buffer block: its own definition copy and the table's
// equal block symbol (else a copy appended with table kind 3). Null when memory is short.
CircuitBlock* PasteBlock(const CircuitBlock* source) {
  CircuitBlock* block = NewCircuitBlock();
  if (block == nullptr) return nullptr;
  CopyCircuitBlock(block, source);
  // The pins that came with the copy are dropped and the node counts zeroed, so the new block
  // starts without connections and with renumber set.
  FreeIfNotNull(block->ioPins);
  block->ioPins = nullptr;
  block->ioPinCount = 0;
  block->nodeCapacity = block->nodeCount = 0;
  block->renumber = 1;
  // The definition is cloned, so the buffer keeps its own and can be pasted again. The block
  // symbol is different: it is the table's record, which equal blocks share.
  block->symbolDefinition = CloneSymbolDefinitionWithoutPins(source->symbolDefinition);
  block->blockSymbol =
      source->blockSymbol != nullptr ? TableSymbolForCopy(source->blockSymbol, SYMBOL_USE_BLOCK) : nullptr;
  return block;
}

// A block other than this one, on any page, with the name (case ignored).
bool NameTakenElsewhere(const CircuitBlock* self, const char* name) {
  // The loop reads gPageTable, so the current page's lists are stored there first; otherwise its
  // newest blocks could be missed.
  SavePageLists(gCurrentPage);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    int n = 0;
    // The block itself is skipped by address, since it may already be listed and would match its
    // own name.
    for (CircuitBlock* b = gPageTable[page].blocks.head; b != nullptr && n < gPageTable[page].blocks.count; b = b->next, n++)
      if (b != self && strcasecmp(b->name, name) == 0) return true;
  }
  return false;
}

void AskForFreeBlockName(CircuitBlock* block) {
  if (!NameTakenElsewhere(block, block->name)) return;
  char caption[128];
  std::snprintf(caption, sizeof caption, "PASTE SUBCIRCUIT: %s", block->name);
  char name[128];
  CopyText(name, block->name, sizeof name);
  // Cancel or an empty answer keeps the present name.
  if (InputTextDialog(caption, "Already exists! Enter new name:", name, sizeof name) <= 0 || name[0] == '\0') return;
  // A block name holds 63 characters and a definition name 31 with its leading X: longer
  // entries are cut to fit.
  CopyText(block->name, name, sizeof block->name);
  // The definition is renamed along with the block: AMP gives XAMP.
  if (block->symbolDefinition != nullptr)
    std::snprintf(block->symbolDefinition->name, sizeof block->symbolDefinition->name, "X%.30s", block->name);
}

// Puts one part entry on the page; 0 when memory is short.
int PastePartEntry(PasteEntry* e, CircuitBlock* owner, bool holdsSubcircuit) {
  // A part whose symbol cannot be resolved is left out and counts as handled, so the remaining
  // entries are still pasted. A return of 0 makes the caller stop.
  SymbolRecord* symbol = ResolvePasteSymbol(e->part, e->symbol, SYMBOL_USE_LIBRARY);
  if (symbol == nullptr) return 1;  // skipped
  // Set on the buffer's part before the numbering and the copy, which both work from that record.
  e->part->symbol = symbol;
  int number = 0;
  // A new number is looked up only when the reference is already in use under this owner: a pasted
  // R1 stays R1 if the owner has none. Power rails keep theirs, and so do the parts of a pasted
  // subcircuit, which go into a block of their own.
  if (e->part->reference[0] != '\0' && symbol->kind != SYMBOL_KIND_POWER_RAIL && !holdsSubcircuit &&
      FindPartByReference(e->part->reference, owner) != nullptr)
    number = GetNextDesignatorNumber(e->part, nullptr);
  PartRecord* part = NewPart();
  if (part == nullptr) return 0;
  CopyPartRecord(part, e->part);
  // Owner, colour and selection are set after the copy, which brings the buffer's values; a
  // preview may have left PREVIEW_COLOUR there.
  part->owner = owner;
  part->color = gDefaultColors.part;
  part->selected = 1;
  if (number > 0) SetPartReferenceNumber(part, number);
  part->modelLink = ResolvePasteLink(e->link);
  return 1;
}

// For records that have an owner. The selected flag is what lets the click handler shift all the
// new copies together afterwards.
template <class T>
T* FinishNew(T* record, CircuitBlock* owner) {
  if (record == nullptr) return nullptr;
  record->owner = owner;
  record->selected = 1;
  return record;
}

}  // namespace

// State 1 means that nothing is on the screen yet, so the first TrackPasteGroup draws without
// erasing. An empty buffer stays at 0.
int ArmPastePreview() {
  gPasteBuffer.preview = gPasteBuffer.entryCount > 0 ? 1 : 0;
  return gPasteBuffer.preview;
}

void StartPasteGroup() {
  // The bounds start inside out, so the first entry sets all four. If no entry grows them, the two
  // clamps after the loop turn the result into a box of size zero.
  int x1 = gSheetExtents.width, y1 = gSheetExtents.height, x2 = 0, y2 = 0;
  auto grow = [&](int ax, int ay, int bx, int by) {
    x1 = std::min({x1, ax, bx});
    y1 = std::min({y1, ay, by});
    x2 = std::max({x2, ax, bx});
    y2 = std::max({y2, ay, by});
  };
  const int g = gGridStep[1] * (gSheetScale > 0 ? gSheetScale : 1);
  ForEachEntry([&](PasteEntry* e) {
    if (e->part != nullptr) {
      const PartRecord* p = e->part;
      grow(p->position[0] + p->region[0], p->position[1] + p->region[1], p->position[0] + p->region[2], p->position[1] + p->region[3]);
    } else if (e->junction != nullptr) {
      const JunctionDot* d = e->junction;
      grow(d->x + d->area[0], d->y + d->area[1], d->x + d->area[2], d->y + d->area[3]);
    } else if (e->wire != nullptr) {
      grow(e->wire->x1, e->wire->y1, e->wire->x2, e->wire->y2);
    } else if (e->label != nullptr) {
      // The height of a label is taken as one scaled grid step on either side of its y.
      grow(e->label->x, e->label->y - g, e->label->x + e->label->length, e->label->y + g);
    } else if (e->text != nullptr) {
      const TextObject* t = e->text;
      grow(t->x + t->area[0], t->y + t->area[1], t->x + t->area[2], t->y + t->area[3]);
    } else if (e->graphic != nullptr) {
      grow(e->graphic->area[0], e->graphic->area[1], e->graphic->area[2], e->graphic->area[3]);
    } else if (e->picture != nullptr) {
      grow(e->picture->x, e->picture->y, e->picture->right, e->picture->bottom);
    }
  });
  if (x2 < x1) x2 = x1;
  if (y2 < y1) y2 = y1;
  CentreCursorOnGrid();
  RubberBox& box = gRubberBox;
  box.width = x2 - x1;
  box.height = y2 - y1;
  box.state = 1;
  box.followMode = 4;
  box.color = PREVIEW_COLOUR;
  const int halfWidth = (x2 - x1) / 2, halfHeight = (y2 - y1) / 2;
  // The view's extent follows a zoom only at the next paint: it is scaled here by the zoom.
  const int startPercent = ZoomPercent(gPageViewSettings.zoom);
  // Zooms out until half the frame fits into 40% of the view, which means the frame takes up at
  // most 80% of it. With a view 1000 wide at 100%, a half width of 600 exceeds 400; at 50% the
  // scale is 2, the limit becomes 800 and the loop ends. It also ends when ZoomOut changes
  // nothing, when the setting is past ZOOM_80, or after 16 rounds.
  for (int guard = 0; guard < 16 && startPercent > 0; guard++) {
    const int percent = ZoomPercent(gPageViewSettings.zoom);
    if (percent <= 0) break;
    const double scale = static_cast<double>(startPercent) / percent;
    const bool tooLarge = halfWidth > 0.4 * gViewExtent.width * scale || halfHeight > 0.4 * gViewExtent.height * scale;
    if (!tooLarge || gPageViewSettings.zoom > ZOOM_80) break;
    const int before = gPageViewSettings.zoom;
    ZoomOut();
    if (gPageViewSettings.zoom == before) break;
  }
  gEditState = 20;
  gPreviewErased = 0;
  // With a block in the buffer the preview is not armed here, and the frame alone shows the place.
  if (!HoldsBlocks()) ArmPastePreview();
  SetStatusPaneText(2, " Paste", -1);
  SetStatusPaneText(1, " Select paste location", -1);
}

// Moves the buffer's entries themselves, so that the reference point lands on the snapped centre
// of the frame. With the reference at (100,100) and the centre at (140,120), everything shifts by
// (40,20). The reference is then updated, so a second call at the same place moves nothing.
void MovePastePreview() {
  PasteBuffer& b = gPasteBuffer;
  int x = (gRubberBox.x1 + gRubberBox.x2) / 2, y = (gRubberBox.y1 + gRubberBox.y2) / 2;
  SnapToGrid(&x, &y);
  const int dx = x - b.reference[0], dy = y - b.reference[1];
  ForEachEntry([&](PasteEntry* e) {
    if (e->part != nullptr) e->part->position[0] += dx, e->part->position[1] += dy, e->part->color = PREVIEW_COLOUR;
    if (e->junction != nullptr) e->junction->x += dx, e->junction->y += dy, e->junction->color = PREVIEW_COLOUR;
    if (e->wire != nullptr) {
      WireSegment* w = e->wire;
      // Both ends move by the same amount, so the wire's dx and dy, which the drawing uses, stay
      // valid.
      w->x1 += dx, w->x2 += dx, w->y1 += dy, w->y2 += dy;
      w->color = PREVIEW_COLOUR;
    }
    if (e->label != nullptr) e->label->x += dx, e->label->y += dy;
    if (e->text != nullptr) e->text->x += dx, e->text->y += dy;
    if (e->graphic != nullptr) {
      GraphicShape* g = e->graphic;
      g->x += dx, g->y += dy;
      g->area[0] += dx, g->area[2] += dx, g->area[1] += dy, g->area[3] += dy;
    }
    if (e->picture != nullptr) {
      PictureObject* p = e->picture;
      p->x += dx, p->right += dx, p->y += dy, p->bottom += dy;
    }
  });
  b.reference[0] = x;
  b.reference[1] = y;
}

void DrawPastePreview() {
  ForEachEntry([](PasteEntry* e) {
    if (e->part != nullptr && e->symbol != nullptr) {
      // The part may still point to the symbol that an earlier paste resolved. It is drawn with
      // the buffer's copy and gets its pointer back afterwards.
      SymbolRecord* keep = e->part->symbol;
      e->part->symbol = e->symbol;
      DrawPartShape(e->part, 1);
      e->part->symbol = keep;
    }
    if (e->wire != nullptr) DrawWireLine(e->wire->x1, e->wire->y1, e->wire->dx, e->wire->dy, e->wire->color);
    if (e->junction != nullptr) DrawJunctionAt(e->junction->x, e->junction->y, e->junction->color);
  });
}

void ErasePastePreview() {
  // Must run while the entries still stand where they were drawn. If a paint has already wiped the
  // image, another XOR would put it back on the screen, so it is skipped.
  if (gPasteBuffer.preview == 2 && !gPreviewErased) XorPreview();
  gPasteBuffer.preview = 0;
}

void TrackPasteGroup() {
  PasteBuffer& b = gPasteBuffer;
  if (b.preview == 0) return;
  // The order matters: take the image off at the old place, move the entries, draw at the new
  // place. The first pass has nothing to take off and just switches from armed to drawn.
  if (b.preview == 1)
    b.preview = 2;
  else if (!gPreviewErased)
    XorPreview();
  MovePastePreview();
  XorPreview();
  gPreviewErased = 0;
}

void DrawPastePreviewAfterPaint() {
  // Draws straight into gSheetDC without opening it, so it has to be called while the paint's
  // context is still set.
  if (gEditState != 20 || gPasteBuffer.preview != 2 || gSheetDC == nullptr) return;
  SetROP2(gSheetDC, R2_XORPEN);
  DrawPastePreview();
  SetROP2(gSheetDC, R2_COPYPEN);
  gPreviewErased = 0;
}

// Returns -1 when a right click ends the paste, 1 when copies were placed, and 0 for other
// messages or when the subcircuit's block cannot be made.
int HandlePasteGroupClick(UINT message, LPARAM point) {
  RefreshStatusPanes();
  if (gRubberBox.state != 0) EraseRubberBox();
  if (message == WM_RBUTTONDOWN) {
    gEditState = -1;
    ErasePastePreview();
    gRubberBox.state = 0;
    return -1;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int cx = w.x, cy = w.y;
  SnapToGrid(&cx, &cy);
  gCursorPos = POINT{cx, cy};
  ErasePastePreview();
  PasteBuffer& b = gPasteBuffer;
  const bool holdsSubcircuit = b.block.index != 0;
  CircuitBlock* pasted = nullptr;
  // Old marks are cleared first, because the areas of marked blocks follow the move below.
  ClearBlockMarks();
  if (holdsSubcircuit) {
    pasted = PasteBlock(&b.block);
    if (pasted == nullptr) return 0;
    // The buffer's block carries mark word 1. The copy is unmarked because its area is shifted by
    // hand after the move and must not be shifted twice.
    pasted->index = 0;
    gCurrentBlock = pasted;
  }
  CircuitBlock* owner = gCurrentBlock;
  // Once memory runs out the remaining entries are passed over, but the copies made so far still
  // go through the move and the deselection below.
  bool stop = false;
  ForEachEntry([&](PasteEntry* e) {
    if (stop) return;
    switch (e->kind) {
      case PASTE_BLOCK_ENTRY: {
        CircuitBlock* block = e->block != nullptr ? PasteBlock(e->block) : nullptr;
        if (block == nullptr) return void(stop = true);
        block->index = 1;  // marked: its area follows its objects
        // The entries that follow go to this block until the next block entry, so the order of the
        // list decides who owns what.
        owner = block;
        break;
      }
      case PASTE_PART:
        if (e->part != nullptr && !PastePartEntry(e, owner, holdsSubcircuit)) stop = true;
        break;
      case PASTE_JUNCTION: {
        JunctionDot* d = e->junction != nullptr ? NewJunction() : nullptr;
        if (e->junction != nullptr && d == nullptr) return void(stop = true);
        if (d != nullptr) CopyJunctionFields(d, e->junction), d->color = gDefaultColors.junction, FinishNew(d, owner);
        break;
      }
      case PASTE_WIRE: {
        WireSegment* n = e->wire != nullptr ? NewWire() : nullptr;
        if (e->wire != nullptr && n == nullptr) return void(stop = true);
        if (n != nullptr) CopyWireFields(n, e->wire), n->color = gDefaultColors.wire, FinishNew(n, owner);
        break;
      }
      case PASTE_LABEL: {
        NodeLabel* l = e->label != nullptr ? NewNodeLabel() : nullptr;
        if (e->label != nullptr && l == nullptr) return void(stop = true);
        if (l != nullptr) CopyNodeLabelFields(l, e->label), l->color = gDefaultColors.label, FinishNew(l, owner);
        break;
      }
      case PASTE_TEXT: {
        TextObject* t = e->text != nullptr ? NewTextObject() : nullptr;
        if (e->text != nullptr && t == nullptr) return void(stop = true);
        if (t != nullptr) CopyTextObject(t, e->text), FinishNew(t, owner);
        break;
      }
      case PASTE_GRAPHIC_ENTRY: {
        GraphicShape* g = e->graphic != nullptr ? NewGraphicShape() : nullptr;
        if (e->graphic != nullptr && g == nullptr) return void(stop = true);
        // Graphic shapes and pictures get no owner, so they are selected here instead of through
        // FinishNew.
        if (g != nullptr) FreeGraphicShapeContents(g), CopyGraphicShape(g, e->graphic), g->color = g->normalColour, g->selected = 1;
        break;
      }
      case PASTE_PICTURE_ENTRY: {
        PictureObject* p = e->picture != nullptr ? NewPictureObject() : nullptr;
        if (e->picture != nullptr && p == nullptr) return void(stop = true);
        if (p != nullptr) CopyPictureObject(p, e->picture), p->color = gDefaultColors.graphics, p->selected = 1;
        break;
      }
      default: break;
    }
  });
  int centreX = (gRubberBox.x1 + gRubberBox.x2) / 2, centreY = (gRubberBox.y1 + gRubberBox.y2) / 2;
  SnapToGrid(&centreX, &centreY);  // the centre, not the offset: a negative offset would round the wrong way
  // If the preview has been following the frame, the reference is already close to the centre and
  // this is just the remaining step; without a preview it is the whole way from the copied place.
  const int dx = centreX - b.reference[0], dy = centreY - b.reference[1];
  MoveSelectedObjects(dx, dy);
  if (pasted != nullptr) {
    pasted->area[0] += dx, pasted->area[2] += dx, pasted->area[1] += dy, pasted->area[3] += dy;
    AskForFreeBlockName(pasted);
    gCurrentBlock = gBlockList;
  }
  // Has to follow the move, which finds the new copies by their selected flag.
  ClearSelection();
  CheckLabelAssignments();
  MarkDocumentModified();
  InvalidateSheetWindow();
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
  return 1;
}

void StartPasteWire() {
  const WireSegment& source = gPasteBuffer.wire;
  if (!WireHasLength(&source)) return;
  MoveState& m = gMoveState;
  CopyWireFields(&m.wire, &source);
  m.wire.color = PREVIEW_COLOUR;
  m.wirePreview = 0;
  m.wireTarget[0] = m.wireTarget[1] = 0;
  // The offset snapped as the point it gives: a negative offset snapped alone would round the
  // wrong way.
  int fx = gCursorPos.x - source.dx / 2, fy = gCursorPos.y - source.dy / 2;
  SnapToGrid(&fx, &fy);
  const int ox = fx - gCursorPos.x, oy = fy - gCursorPos.y;
  m.wireOffset[0] = ox;
  m.wireOffset[1] = oy;
  m.wire.x1 = gCursorPos.x + ox;
  m.wire.y1 = gCursorPos.y + oy;
  m.wire.x2 = m.wire.x1 + source.dx;
  m.wire.y2 = m.wire.y1 + source.dy;
  gEditState = 23;
  SetStatusPaneText(2, " Paste wire", -1);
  m.wireFirstMove = 1;
  gPreviewErased = 0;
}

int HandlePasteWireClick(HWND /*window*/, UINT message) {
  if (message == WM_RBUTTONDOWN) {
    gEditState = -1;
    RefreshStatusPanes();
    InvalidateSheetWindow();
    return -1;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  const WireSegment& source = gPasteBuffer.wire;
  WireSegment* w = NewWire();
  gEditState = -1;
  if (w == nullptr) return -1;
  CopyWireFields(w, &source);
  w->color = gDefaultColors.wire;
  w->selected = 0;
  // Node and label belong to the wire that was copied, so the new one starts without them.
  w->node = 0;
  w->label = nullptr;
  w->owner = gCurrentBlock;
  w->x1 = gCursorPos.x + gMoveState.wireOffset[0];
  w->y1 = gCursorPos.y + gMoveState.wireOffset[1];
  w->x2 = w->x1 + source.dx;
  w->y2 = w->y1 + source.dy;
  RefreshStatusPanes();
  InvalidateSheetWindow();
  MergeCollinearWires();
  if (gAutoJunctionMode) {
    // The merge may have taken the new wire into an older one: the dots go to whichever wire now
    // holds the pasted ends.
    WireSegment* holder = nullptr;
    int n = 0;
    // After the merge w may no longer be a valid record, so it is compared as an address and used
    // only if the list still contains it.
    for (WireSegment* v = gWireList.head; v != nullptr && n < gWireList.count; v = v->next, n++)
      if (v == w) holder = w;
    if (holder != nullptr) AddWireJunctions(holder);
    SplitWiresAtJunctions();
  }
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
  gDocumentModified = 1;
  return 1;
}
