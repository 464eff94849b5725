// The selection of the current page and the idle state's clicks: object, group, area, subcircuit,
// node-net and Select All selection, clearing, the area drag and the start of a drag-move.
#include "editing/selection.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "core/autosave.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/graphics.h"
#include "editing/picturefiles.h"
#include "editing/texts.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/move.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/connectivity.h"
#include "netlist/nodes.h"
#include "netlist/nodetable.h"
#include "parts/commands.h"
#include "platform/winuser.h"

// -1 means idle, and HandleSelectionClick handles a click only then. A value of 0 or more, such as
// the 40 set by StartAreaSelect, belongs to a running edit, so clicks are returned to the caller
// unhandled.
int gEditState = -1;
int gSelectionMode = SELECT_OBJECT;
// Recounted from the selected flags by each SetSelectionColor call and zeroed by ClearSelection.
// PickDragTarget reads it outside object mode to decide whether there is anything to drag.
int gSelectedCount = 0;
// Points at the object picked by a plain click; the picked part is held apart in gSelectedPart.
// Group, area and net selections live in the selected flags of the objects instead. The pointers
// refer into the page lists, so they must be dropped before those lists are freed.
SelectedObjects gSelectedObjects{};
// Set by ArmPress on a button press and used up by CheckDragStart once the cursor has moved far
// enough. It separates a plain click from the start of a move.
int gPressArmed = 0;
POINT gPressPoint{0, 0};
int gDragMove = 0;
int gDisabledCount = 0;

namespace {

// Stops at the end of the chain or after list.count objects, whichever comes first. The next
// pointer is read after f returns, so f must not free or unlink the object it is given.
template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  int n = 0;
  for (T* object = list.head; object != nullptr && n < list.count; object = object->next, n++) f(object);
}

// Stores the mouse position in gCursorPos as snapped world coordinates. The hit tests and box
// tests read gCursorPos rather than the message point, so this must run before them.
void SnapPoint(LPARAM point) {
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
}

// Draws one object at once on the sheet window in its present colour.
template <class F>
void Redraw(F draw) {
  if (!BeginSheetDrawing()) return;
  draw();
  EndSheetDrawing();
}

int PictureColor() { return gDefaultColors.graphics; }

// Needs both the flag and the colour: an object that is flagged but not yet painted in the
// selection colour does not count as highlighted.
bool IsSelectedColor(int selected, int color) { return selected && color == gSelectionColor; }

// The edges count as inside, and the corners must be ordered: with x1 = 10 and x2 = 30 an x of 30
// is in, but with x1 = 30 and x2 = 10 no x can pass.
bool Inside(int x, int y, const RubberBox& b) { return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2; }

// Shapes of types 11 and 12 go back to their own normalColour when deselected, where other shapes
// take the default graphics colour. PickDragTarget also refuses to drag them.
bool HighlightArea(const GraphicShape* g) { return g->type == 11 || g->type == 12; }

void RepaintWhen(int count) {
  if (count) InvalidateSheetWindow();
}

// Brings the node numbers of the page up to date, as every reader of the node tables does, and
// loads the table of the block: 1 when it has nodes to select from. A page without parts has no
// node numbers at all.
int NumberNodesOfBlock(CircuitBlock* block) {
  if (NumberCircuitNodes(0) <= 0) return 0;
  // From here on the current block and the loaded node table are changed, also when the result is
  // 0. The caller has to save gCurrentBlock first, then restore it and reload the table.
  gCurrentBlock = block;
  LoadBlockNodeTable();
  return gNodeTable != nullptr && gNodeCount > 1 ? 1 : 0;
}

// The owner is compared along with the node number, so a wire of another block with the same
// number stays unselected. Dots are found by position, as those lying anywhere on a matching wire,
// while the label is reached through the wire's own pointer.
void SelectNodeWires(int node, CircuitBlock* block) {
  ForEach(gWireList, [&](WireSegment* w) {
    if (w->owner != block || w->node != node) return;
    w->selected = 1;
    ForEach(gJunctionList, [&](JunctionDot* d) {
      if (d->owner == block && ClassifyPointOnWire(d->x, d->y, w) != ON_SPAN_NONE) d->selected = 1;
    });
    if (w->label != nullptr) w->label->selected = 1;
  });
}

void SelectLabelsNamed(const char* name, CircuitBlock* block) {
  ForEach(gLabelList, [&](NodeLabel* l) {
    if (l->owner == block && std::strcmp(l->name, name) == 0) l->selected = 1;
  });
}

// The wires and dots of every other node of the table with the name of node n.
void SelectSameNamedNodes(int n, CircuitBlock* block) {
  // An unnamed node must stop here: its empty name would otherwise equal that of every other
  // unnamed node and select unrelated nets. The range test comes first because n indexes the
  // table.
  if (n < 0 || n >= gNodeCount || gNodeTable[n].name[0] == '\0') return;
  for (int other = 0; other < gNodeCount; other++)
    if (other != n && gNodeTable[other].connections > 0 && std::strcmp(gNodeTable[other].name, gNodeTable[n].name) == 0)
      SelectNodeWires(other, block);
}

// Expects the selected flags to be set already. SetSelectionColor turns them into colours and a
// count, which has to happen before the window is repainted.
void FinishNetSelection() {
  SetSelectionColor(gSelectionColor);
  InvalidateSheetWindow();
  RefreshStatusPanes();
}

}  // namespace

// ---- Text objects, graphic shapes and pictures ----------------------------------------------

TextObject* FindTextObjectAtCursor() {
  // The area holds offsets from the text's position: with x = 100, area[0] = -5 and area[2] = 40
  // the hit range is 95 to 140. Where texts overlap, the first one in the list wins.
  TextObject* found = nullptr;
  ForEach(gTextList, [&](TextObject* t) {
    if (!found && PointInRect(gCursorPos.x, gCursorPos.y, t->x + t->area[0], t->y + t->area[1], t->x + t->area[2],
                              t->y + t->area[3]))
      found = t;
  });
  return found;
}

GraphicShape* FindGraphicShapeAtCursor() {
  GraphicShape* found = nullptr;
  ForEach(gGraphicsList, [&](GraphicShape* g) {
    if (!found && GraphicShapeHit(g, gCursorPos.x, gCursorPos.y)) found = g;
  });
  return found;
}

PictureObject* FindPictureAtCursor() {
  PictureObject* found = nullptr;
  // Unlike a text's area, right and bottom are page coordinates and not offsets from x and y.
  ForEach(gPictureList, [&](PictureObject* p) {
    if (!found && PointInRect(gCursorPos.x, gCursorPos.y, p->x, p->y, p->right, p->bottom)) found = p;
  });
  return found;
}

// Does not release an earlier selection, so callers run DeselectSingleObjects first. A null text
// returns 0 and changes nothing.
int SelectTextObject(TextObject* text) {
  if (text == nullptr) return 0;
  text->selected = 1;
  // The colour must be set before Redraw, because the object is drawn in whatever colour it holds
  // at that moment.
  text->color = gSelectionColor;
  Redraw([text] { DrawTextObjectContent(text); });
  gSelectedObjects.text = text;
  return 1;
}

void DeselectTextObject() {
  TextObject* text = gSelectedObjects.text;
  if (text == nullptr) return;
  text->selected = 0;
  text->color = text->normalColour;
  Redraw([text] { DrawTextObjectContent(text); });
  gSelectedObjects.text = nullptr;
}

int SelectGraphicShape(GraphicShape* shape) {
  if (shape == nullptr) return 0;
  shape->selected = 1;
  shape->color = gSelectionColor;
  Redraw([shape] { DrawGraphicShapeContent(shape); });
  gSelectedObjects.graphic = shape;
  return 1;
}

void DeselectGraphicShape() {
  GraphicShape* shape = gSelectedObjects.graphic;
  if (shape == nullptr) return;
  shape->selected = 0;
  // HighlightArea shapes have a colour of their own to return to; the rest share the page default.
  shape->color = HighlightArea(shape) ? shape->normalColour : gDefaultColors.graphics;
  InvalidateSheetWindow();
  gSelectedObjects.graphic = nullptr;
}

int SelectPicture(PictureObject* picture) {
  if (picture == nullptr) return 0;
  picture->selected = 1;
  picture->color = gSelectionColor;
  Redraw([picture] { DrawPictureObject(picture); });
  gSelectedObjects.picture = picture;
  return 1;
}

void DeselectPicture() {
  PictureObject* picture = gSelectedObjects.picture;
  if (picture == nullptr) return;
  picture->selected = 0;
  picture->color = PictureColor();
  InvalidateSheetWindow();
  gSelectedObjects.picture = nullptr;
}

// ---- The selection ----------------------------------------------------------------------------

int AnySingleObjectSelected() {
  const SelectedObjects& s = gSelectedObjects;
  return (gSelectedPart || s.wire || s.junction || s.label || s.text || s.graphic || s.picture) ? 1 : 0;
}

// Going through here gives a pending autosave its turn. Assigning -1 directly, as FinishAreaSelect
// does when it has selected something, skips it.
void SetEditStateIdle() {
  gEditState = -1;
  RunPendingAutoSave();
}

// The index field serves as the mark. The walk starts after the head of the list, which stands for
// the page itself and is not marked by SelectAllObjects either.
int ClearBlockMarks() {
  int count = 0;
  if (gBlockList == nullptr) return 0;
  for (CircuitBlock* b = gBlockList->next; b != nullptr; b = b->next) {
    if (b->index) count++;
    b->index = 0;
  }
  return count;
}

int ClearSelection() {
  const SelectedObjects& s = gSelectedObjects;
  // The result tells whether anything was selected, not how many objects: one clicked wire counts
  // here and again through its selected flag, giving 2. A picture counts through its flag alone.
  int count = (gSelectedPart || s.wire || s.junction || s.label || s.text || s.graphic) ? 1 : 0;
  gSelectedObjects = SelectedObjects{};
  gSelectedPart = nullptr;
  count += ClearBlockMarks();
  // The colour is reset even when the object was not selected, so the whole page returns to its
  // normal colours.
  auto clear = [&count](auto* object, int normal) {
    if (object->selected) count++;
    object->selected = 0;
    object->color = normal;
  };
  ForEach(gPartList, [&](PartRecord* p) { clear(p, gDefaultColors.part); });
  ForEach(gWireList, [&](WireSegment* w) { clear(w, gDefaultColors.wire); });
  ForEach(gJunctionList, [&](JunctionDot* d) { clear(d, gDefaultColors.junction); });
  ForEach(gLabelList, [&](NodeLabel* l) { clear(l, gDefaultColors.label); });
  ForEach(gTextList, [&](TextObject* t) { clear(t, t->normalColour); });
  ForEach(gGraphicsList, [&](GraphicShape* g) { clear(g, HighlightArea(g) ? g->normalColour : gDefaultColors.graphics); });
  ForEach(gPictureList, [&](PictureObject* p) { clear(p, PictureColor()); });
  gSelectedCount = 0;
  // With a subcircuit open the current block stays as it is; otherwise work returns to the page's
  // own block.
  if (!gSubcircuitOpen) gCurrentBlock = gBlockList;
  gRubberBox.state = 0;
  gSelectionMode = SELECT_OBJECT;
  // Comes after the flags and colours are reset, so an autosave that runs now finds the objects in
  // their normal state.
  SetEditStateIdle();
  gDragMove = 0;
  RefreshStatusPanes();
  return count;
}

void ClearSelectionAndRedraw() { RepaintWhen(ClearSelection()); }

void ClearSelectionAndBuffers() {
  // Must come before the frees: it walks the lists and drops the pointers into them, which would
  // otherwise be left dangling.
  ClearSelection();
  FreeAllParts();
  FreeWireList();
  FreeJunctionList();
  FreeNodeLabelList();
  FreeTextObjectList();
  FreePartContents(&gPlacementPart);
  gSelectedCount = 0;
  gSelectionMode = SELECT_OBJECT;
  gRubberBox.state = 0;
}

// Besides painting, this is what brings gSelectedCount up to date, so it has to follow a change of
// the selected flags.
void SetSelectionColor(int color) {
  int count = 0;
  auto paint = [&](auto* object) {
    if (!object->selected) return;
    object->color = color;
    count++;
  };
  ForEach(gPartList, paint);
  ForEach(gWireList, paint);
  ForEach(gJunctionList, paint);
  ForEach(gLabelList, paint);
  ForEach(gTextList, paint);
  ForEach(gGraphicsList, paint);
  gSelectedCount = count;
}

void SelectAllObjects() {
  ClearBlockMarks();
  auto mark = [](auto* object) {
    object->selected = 1;
    // Marks the subcircuit an object belongs to. Objects owned by the head block, or by none,
    // leave no mark.
    if (object->owner != nullptr && object->owner != gBlockList) object->owner->index = 1;
  };
  ForEach(gPartList, mark);
  ForEach(gWireList, mark);
  ForEach(gJunctionList, mark);
  ForEach(gLabelList, mark);
  ForEach(gTextList, [](TextObject* t) { t->selected = 1; });
  ForEach(gGraphicsList, [](GraphicShape* g) { g->selected = 1; });
  ForEach(gPictureList, [](PictureObject* p) { p->selected = 1; });
  // Fills gRubberBox with the extent of the selection, which is then copied as the area of the
  // head block. It needs the selected flags set above.
  ComputeSelectionBox();
  if (gBlockList != nullptr) {
    gBlockList->area[0] = gRubberBox.x1;
    gBlockList->area[1] = gRubberBox.y1;
    gBlockList->area[2] = gRubberBox.x2;
    gBlockList->area[3] = gRubberBox.y2;
  }
  SetSelectionColor(gSelectionColor);
  RefreshStatusPanes();
  ZoomAll();
  gSelectionMode = SELECT_ALL;
}

void SetSelectionMode(HWND /*window*/, int id, int /*start*/) {
  // Apart from Select All, a choice here changes how later clicks are read and leaves the objects
  // already selected as they are. An unknown id returns without touching the panes.
  switch (id) {
    case 221: gSelectionMode = SELECT_OBJECT; break;
    case 222: gSelectionMode = SELECT_GROUP; break;
    case 223:
      // The area prompts of the rubber box stay in the panes: no refresh here.
      StartAreaSelect(40);
      gSelectionMode = SELECT_AREA;
      return;
    case 224:
      // The head block is in the count, so 1 means a page without subcircuits. The message is for
      // information only and the mode still changes.
      if (gBlockCount < 2) ShowInfoMessage("No subcircuits");
      gSelectionMode = SELECT_SUBCIRCUIT;
      break;
    case 225: SelectAllObjects(); break;
    case 245: gSelectionMode = SELECT_NODE_NET; break;
    default: return;
  }
  RefreshStatusPanes();
}

// The first pointer set, in the order below, decides the position; a wire reports its first end.
// When none is set the result is 0 and x and y are left untouched.
int GetSelectedObjectPosition(int* x, int* y) {
  const SelectedObjects& s = gSelectedObjects;
  auto put = [x, y](int px, int py) {
    *x = px;
    *y = py;
    return 1;
  };
  if (gSelectedPart) return put(gSelectedPart->position[0], gSelectedPart->position[1]);
  if (s.junction) return put(s.junction->x, s.junction->y);
  if (s.wire) return put(s.wire->x1, s.wire->y1);
  if (s.label) return put(s.label->x, s.label->y);
  if (s.text) return put(s.text->x, s.text->y);
  if (s.graphic) return put(s.graphic->x, s.graphic->y);
  return 0;
}

void EditSelectionAttributes(HWND window) {
  if (gSelectionMode != SELECT_OBJECT) return;
  if (gSelectedPart) {
    EditSelectedPartAttributes(window);
  } else if (gSelectedObjects.label) {
    EditNodeLabelText();
  } else if (gSelectedObjects.text) {
    EditSelectedTextObject(window);
  } else if (gSelectedObjects.graphic) {
    EditSelectedGraphicShape(window);
  } else if (gSelectedObjects.picture) {
    EditSelectedPicture(window);
  }
}

// Run before each new single selection so that an earlier pick of another kind does not stay
// highlighted beside it.
void DeselectSingleObjects() {
  DeselectJunction();
  DeselectWire();
  DeselectNodeLabel();
  DeselectPart();
  DeselectTextObject();
  DeselectGraphicShape();
  DeselectPicture();
}

// Relies on SnapPoint having set gCursorPos for this press, since CheckDragStart measures the
// movement from the point stored here.
void ArmPress() {
  gPressPoint = gCursorPos;
  gPressArmed = 1;
}

// ---- Clicks -----------------------------------------------------------------------------------

namespace {

// Step 5 of the idle click: the object hit test in object, area and all modes.
int ObjectHitClick(UINT message) {
  // The result is 1 when the press is dealt with, 0 when an object was hit but the press is left
  // to the caller, and -1 when nothing lies under the cursor.
  const bool left = message == WM_LBUTTONDOWN;
  SelectedObjects& s = gSelectedObjects;
  // Pictures, dots and wires: a right press deselects and opens no menu.
  auto single = [&](auto* hit, auto* current, auto select, auto deselect) {
    if (left) {
      // A left press on the object already selected changes nothing, so the same press can go on
      // to drag it.
      if (hit != current) {
        DeselectSingleObjects();
        select(hit);
      }
    } else {
      deselect();
    }
    return 1;
  };
  // Labels, parts, texts and graphic shapes: a right press opens the context menu.
  auto menu = [&](auto* hit, auto* current, auto select) {
    if (!left) return 0;
    if (hit != current) {
      DeselectSingleObjects();
      select(hit);
    }
    return 1;
  };
  // The order of the tests is the priority. A dot comes before wires because it lies on one, and
  // the wire would otherwise take the hit.
  if (PictureObject* p = FindPictureAtCursor()) return single(p, s.picture, SelectPicture, DeselectPicture);
  if (JunctionDot* d = FindJunctionAtCursor()) return single(d, s.junction, SelectJunction, DeselectJunction);
  if (WireSegment* w = FindWireAtCursor()) return single(w, s.wire, SelectWire, DeselectWire);
  if (NodeLabel* l = FindNodeLabelAtCursor()) return menu(l, s.label, SelectNodeLabel);
  if (PartRecord* p = FindPartAtCursor()) return menu(p, gSelectedPart, SelectPart);
  if (TextObject* t = FindTextObjectAtCursor()) return menu(t, s.text, SelectTextObject);
  if (GraphicShape* g = FindGraphicShapeAtCursor()) return menu(g, s.graphic, SelectGraphicShape);
  return -1;
}

// Uses one press both to enter the area state and to set the first corner. StartAreaSelect must
// run first because HandleAreaDrag accepts a press only while the box state is 0. The mode is set
// last, as ClearSelection puts it back to SELECT_OBJECT.
int StartAreaFromPress(HWND window, UINT message, WPARAM keyFlags, LPARAM point, bool clear) {
  if (clear) RepaintWhen(ClearSelection());
  StartAreaSelect(40);
  HandleAreaDrag(window, message, keyFlags, point);
  gSelectionMode = SELECT_AREA;
  return 1;
}

int SubcircuitClick(UINT message) {
  ClearBlockMarks();
  CircuitBlock* found = nullptr;
  if (gBlockList != nullptr)
    for (CircuitBlock* b = gBlockList->next; b != nullptr && !found; b = b->next)
      if (gCursorPos.x >= b->area[0] && gCursorPos.x <= b->area[2] && gCursorPos.y >= b->area[1] &&
          gCursorPos.y <= b->area[3])
        found = b;
  if (found == nullptr) {
    // ClearSelection also returns to SELECT_OBJECT, so a left press outside every subcircuit ends
    // this mode.
    if (message == WM_LBUTTONDOWN) RepaintWhen(ClearSelection());
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    // The first left press on a subcircuit makes it current and selects its objects; a second
    // press on the same one starts moving it.
    if (found == gCurrentBlock) {
      gDragMove = 1;
      StartMove();
    } else {
      gCurrentBlock = found;
      SelectBlockObjects();
      SetSelectionColor(gSelectionColor);
    }
  }
  InvalidateSheetWindow();
  return 1;
}

}  // namespace

int HandleSelectionClick(HWND window, UINT message, WPARAM keyFlags, LPARAM point) {
  if (gEditState >= 0) return 0;
  // Each message starts unarmed, so a press left over from an earlier click cannot begin a drag.
  gPressArmed = 0;
  if (message == WM_LBUTTONDBLCLK) {
    // A view-only level opens no dialog that would change it.
    if (gHierarchyLevel > 0) return 1;
    // No hit test is made for a double click; it acts on what the first press of the pair has
    // selected.
    if (gSelectedObjects.label) {
      EditNodeLabelText();
      return 1;
    }
    if (gSelectedPart) {
      EditSelectedPartAttributes(window);
      return 1;
    }
    return 0;
  }
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return 0;
  SnapPoint(point);
  const bool left = message == WM_LBUTTONDOWN;
  switch (gSelectionMode) {
    case SELECT_OBJECT:
      if (left && (keyFlags & MK_SHIFT)) {
        // The mode stays on group after Shift is released, until the selection is cleared or
        // another mode is chosen.
        gSelectionMode = SELECT_GROUP;
        return HandleGroupClick(message);
      }
      // Passing false keeps the present selection, so the new area adds to it.
      if (left && (keyFlags & MK_CONTROL)) return StartAreaFromPress(window, message, keyFlags, point, false);
      if (left) ArmPress();
      break;
    case SELECT_SUBCIRCUIT: return SubcircuitClick(message);
    case SELECT_GROUP: return HandleGroupClick(message);
    case SELECT_NODE_NET: return HandleNodeNetClick(message) > 0 ? 1 : 0;
    case SELECT_AREA:
      // A press inside a finished box skips the hit test, which would replace the area selection
      // by a single object. The press is only armed, so a drag moves the whole area.
      if (gRubberBox.state == 2 && Inside(gCursorPos.x, gCursorPos.y, gRubberBox)) {
        ArmPress();
        return 1;
      }
      if (left) ArmPress();
      break;
    default:
      if (left) ArmPress();
      break;
  }
  int hit = ObjectHitClick(message);
  if (hit >= 0) return hit;
  if (!left) return 0;
  // A left press on empty paper clears the selection and at once becomes the first corner of a new
  // area.
  return StartAreaFromPress(window, message, keyFlags, point, true);
}

int HandleGroupClick(UINT message) {
  ClearBlockMarks();
  const bool left = message == WM_LBUTTONDOWN;
  auto toggle = [&](auto* object, int normal, auto draw) {
    // A left press on a highlighted object arms a drag of the group instead of removing the
    // object; removal is done with the right button.
    if (left && IsSelectedColor(object->selected, object->color)) {
      ArmPress();
      return;
    }
    if (left) {
      object->selected = 1;
      object->color = gSelectionColor;
    } else if (object->selected) {
      object->selected = 0;
      object->color = normal;
    }
    Redraw([&] { draw(object); });
  };
  bool hit = true;
  if (JunctionDot* d = FindJunctionAtCursor())
    toggle(d, gDefaultColors.junction, [](JunctionDot* o) { DrawJunctionAt(o->x, o->y, o->color); });
  else if (WireSegment* w = FindWireAtCursor())
    toggle(w, gDefaultColors.wire, [](WireSegment* o) { DrawWireLine(o->x1, o->y1, o->dx, o->dy, o->color); });
  else if (NodeLabel* l = FindNodeLabelAtCursor())
    toggle(l, gDefaultColors.label, [](NodeLabel* o) { DrawNodeLabelWithColor(o, o->color); });
  else if (PartRecord* p = FindPartAtCursor())
    toggle(p, gDefaultColors.part, [](PartRecord* o) { DrawPartShape(o, 0); });
  else if (TextObject* t = FindTextObjectAtCursor())
    toggle(t, t->normalColour, [](TextObject* o) { DrawTextObjectContent(o); });
  else if (GraphicShape* g = FindGraphicShapeAtCursor())
    toggle(g, HighlightArea(g) ? g->normalColour : gDefaultColors.graphics, [](GraphicShape* o) { DrawGraphicShapeContent(o); });
  else if (PictureObject* p = FindPictureAtCursor())
    toggle(p, PictureColor(), [](PictureObject* o) { DrawPictureObject(o); });
  else
    hit = false;
  if (hit) {
    // Recounts after the change, so that PickDragTarget knows whether the group still holds
    // anything.
    SetSelectionColor(gSelectionColor);
    RefreshStatusPanes();
    return 1;
  }
  if (left) RepaintWhen(ClearSelection());
  return 0;
}

// Gives 1 when a net was selected or a drag armed, 0 when nothing was done, and -1 when a label
// was clicked but its block has no usable node table.
int HandleNodeNetClick(UINT message) {
  ClearBlockMarks();
  WireSegment* wire = FindWireAtCursor();
  NodeLabel* label = wire ? nullptr : FindNodeLabelAtCursor();
  if (wire == nullptr && label == nullptr) {
    if (FindPartAtCursor() != nullptr || FindTextObjectAtCursor() != nullptr) {
      ShowInfoMessage("To select a net, click on a wire or node label");
      return 0;
    }
    if (message == WM_LBUTTONDOWN) ClearSelectionAndRedraw();
    return 0;
  }
  if ((wire && wire->selected) || (label && label->selected)) {
    ArmPress();
    return 1;
  }
  // NumberNodesOfBlock switches the current block and the node table, so both later exits put this
  // block back and reload its table.
  CircuitBlock* saved = gCurrentBlock;
  CircuitBlock* block = wire ? wire->owner : label->owner;
  // An object without an owner belongs to the page, so the table of the head block is used for it.
  if (!NumberNodesOfBlock(block != nullptr ? block : gBlockList)) {
    gCurrentBlock = saved;
    LoadBlockNodeTable();
    ShowInfoMessage("Schematic node net not available");
    return label ? -1 : 0;
  }
  int node = -1;
  if (wire) {
    node = wire->node;
    if (node >= 0) {
      SelectNodeWires(node, block);
      if (node < gNodeCount && gNodeTable[node].name[0]) SelectLabelsNamed(gNodeTable[node].name, block);
      SelectSameNamedNodes(node, block);
    }
  } else {
    SelectLabelsNamed(label->name, block);
    // Takes the first connected node with the label's name. If node 1 is VCC with 0 connections
    // and nodes 2 and 5 are VCC with some, node becomes 2 and SelectSameNamedNodes then adds node
    // 5.
    for (int n = 0; n < gNodeCount && node < 0; n++)
      if (gNodeTable[n].connections > 0 && std::strcmp(gNodeTable[n].name, label->name) == 0) node = n;
    if (node >= 0) {
      SelectNodeWires(node, block);
      SelectSameNamedNodes(node, block);
    } else {
      // Serves just to pass the node < 0 test below; no wires of node 0 are selected.
      node = 0;  // only the labels
    }
  }
  gCurrentBlock = saved;
  LoadBlockNodeTable();
  if (node < 0) return 0;
  FinishNetSelection();
  return 1;
}

// ---- Area selection ---------------------------------------------------------------------------

void StartAreaSelect(int state) {
  gEditState = state;
  // State 0 means no corner yet, 1 a box being dragged and 2 a finished box. HandleAreaDrag takes
  // a first corner only from 0.
  gRubberBox.state = 0;
  SetRubberBoxPenStyle(2);
  SetStatusPaneText(1, " Select upper left corner", -1);
  SetStatusPaneText(2, " Select area", -1);
}

int HandleAreaDrag(HWND /*window*/, UINT message, WPARAM /*keyFlags*/, LPARAM point) {
  RubberBox& box = gRubberBox;
  switch (message) {
    case WM_LBUTTONDOWN:
      if (box.state != 0) return 0;
      SnapPoint(point);
      // Both corners start at the press point, so a release without movement is recognised by
      // equal corners.
      box.x1 = box.x2 = gCursorPos.x;
      box.y1 = box.y2 = gCursorPos.y;
      box.width = box.height = 0;
      box.color = 3;
      box.state = 1;
      box.followMode = 10;
      SetStatusPaneText(1, " Drag to opposite corner", -1);
      return 1;
    case WM_LBUTTONUP:
      if (box.state == 0) return 0;
      RefreshStatusPanes();
      // Both directions must be zero to count as a plain click. A box from (100, 50) to (100, 80)
      // is kept and can still catch a vertical wire at x = 100, as edges count as inside.
      if (box.x1 == box.x2 && box.y1 == box.y2) {
        EraseRubberBox();
        ClearSelection();
        return -1;
      }
      box.state = 2;
      return 1;
    case WM_RBUTTONDOWN:
      EraseRubberBox();
      return -1;
    default:
      return 0;
  }
}

void FinishAreaSelect() {
  const RubberBox& b = gRubberBox;
  ClearBlockMarks();
  int any = 0;
  auto take = [&any](auto* object, bool inside) {
    if (!inside) return;
    object->selected = 1;
    any = 1;
  };
  // Testing two opposite corners is enough, because the box is upright and anything spanned
  // between two inside points is inside too.
  auto whole = [&](int x1, int y1, int x2, int y2) { return Inside(x1, y1, b) && Inside(x2, y2, b); };
  // A part is taken by its centre and may stick out of the box. With position 100 and a region
  // from -20 to 40 the tested x is 100 + 20 / 2 = 110.
  ForEach(gPartList, [&](PartRecord* p) {
    take(p, Inside(p->position[0] + (p->region[0] + p->region[2]) / 2, p->position[1] + (p->region[1] + p->region[3]) / 2, b));
  });
  ForEach(gWireList, [&](WireSegment* w) { take(w, whole(w->x1, w->y1, w->x2, w->y2)); });
  ForEach(gJunctionList, [&](JunctionDot* d) {
    take(d, whole(d->x + d->area[0], d->y + d->area[1], d->x + d->area[2], d->y + d->area[3]));
  });
  // Judged by the middle of its length: a label at x = 200 with length 30 is tested at 215.
  ForEach(gLabelList, [&](NodeLabel* l) { take(l, Inside(l->x + l->length / 2, l->y, b)); });
  ForEach(gTextList, [&](TextObject* t) {
    take(t, whole(t->x + t->area[0], t->y + t->area[1], t->x + t->area[2], t->y + t->area[3]));
  });
  // A shape's area holds page coordinates, so no position is added as it is for dots and texts.
  ForEach(gGraphicsList, [&](GraphicShape* g) { take(g, whole(g->area[0], g->area[1], g->area[2], g->area[3])); });
  ForEach(gPictureList, [&](PictureObject* p) { take(p, whole(p->x, p->y, p->right, p->bottom)); });
  if (any) {
    SetSelectionColor(gSelectionColor);
    // The box state is left alone here, since a finished box is what later lets a press inside it
    // drag the area.
    gEditState = -1;
  } else {
    gRubberBox.state = 0;
    gSelectionMode = SELECT_OBJECT;
    SetEditStateIdle();
    gDragMove = 0;
  }
  RefreshStatusPanes();
  InvalidateSheetWindow();
}

// ---- Dragging ---------------------------------------------------------------------------------

void CheckDragStart(WPARAM keyFlags) {
  if (!gPressArmed || !(keyFlags & MK_LBUTTON)) return;
  // At a view-only level a drag moves nothing.
  if (gHierarchyLevel > 0) {
    gPressArmed = 0;
    return;
  }
  // Waits, still armed, while the movement is below one grid step in both directions. With steps
  // of 10, a move of 10 across and 0 down is enough to start.
  if (std::abs(gPressPoint.x - gCursorPos.x) < gGridStep[0] && std::abs(gPressPoint.y - gCursorPos.y) < gGridStep[1]) return;
  // Disarmed before the pick, so when nothing can be dragged the user has to press again.
  gPressArmed = 0;
  if (PickDragTarget()) {
    gDragMove = 1;
    StartMove();
  }
}

int PickDragTarget() {
  SelectedObjects& s = gSelectedObjects;
  if (gSelectionMode == SELECT_AREA && gRubberBox.state == 2 && Inside(gCursorPos.x, gCursorPos.y, gRubberBox)) return 1;
  // Outside object mode the drag takes the whole flagged selection, so no hit test is needed.
  if (gSelectionMode != SELECT_OBJECT) return gSelectedCount > 0 ? 1 : 0;
  // An object of the kind that is already selected is used without a hit test; otherwise the one
  // under the cursor replaces the single selection.
  auto pick = [](auto* current, auto find, auto select) {
    if (current) return 1;
    auto* hit = find();
    if (hit == nullptr) return 0;
    DeselectSingleObjects();
    select(hit);
    return 1;
  };
  if (pick(s.junction, FindJunctionAtCursor, SelectJunction)) return 1;
  if (pick(s.wire, FindWireAtCursor, SelectWire)) return 1;
  if (pick(s.label, FindNodeLabelAtCursor, SelectNodeLabel)) return 1;
  if (pick(gSelectedPart, FindPartAtCursor, SelectPart)) return 1;
  if (pick(s.text, FindTextObjectAtCursor, SelectTextObject)) return 1;
  if (s.graphic) return HighlightArea(s.graphic) ? 0 : 1;
  // Shapes of types 11 and 12 are passed over, so a drag that starts on one can still pick up a
  // picture beneath it.
  if (GraphicShape* g = FindGraphicShapeAtCursor(); g && !HighlightArea(g)) {
    DeselectSingleObjects();
    SelectGraphicShape(g);
    return 1;
  }
  return pick(s.picture, FindPictureAtCursor, SelectPicture);
}
