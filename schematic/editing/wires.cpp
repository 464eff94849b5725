// Wires: the live list's operations, the clean-ups that keep the wire set canonical, and the
// Insert Wire tool with its L-shaped XOR band.
#include "editing/wires.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/connindex.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "probe/probe.h"

namespace {

// A wire takes two presses. startSet is 0 while the tool waits for the first one; after it,
// bandNotDrawn tells whether a band is up that must be erased.
struct WireToolState {
  int startX, startY;
  // End point of the band last drawn. Drawing the same L again with XOR takes it off, so these
  // must match what is on the screen.
  int lastX, lastY;
  int orientation;       // 0 none, 1 horizontal leg first, 2 vertical leg first
  int drawnOrientation;  // the band now on the screen
  int startSet;
  // Set after the first press and whenever the cursor is back on the start point. A press in this
  // state drops the start instead of making a wire.
  int bandNotDrawn;
  int savedAutoScroll;
};
WireToolState gWireTool{};

void SetRenumber() {
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
}

// A wire appended for the edited block, known to a running batch's index.
WireSegment* AppendWire() {
  WireSegment* wire = NewWire();
  if (wire == nullptr) return nullptr;
  // SplitAt and RemoveWireBetweenPins skip wires of another owner, and MergeCollinearWires joins
  // only wires of one owner.
  wire->owner = gCurrentBlock;
  return wire;
}

// Serves new and moved wires alike, and does nothing when no index exists. Call it after the end
// points are set, because the index is searched by position.
void IndexChanged(WireSegment* wire) {
  if (gConnectIndex == nullptr) return;
  if (gConnectIndex->wires.Contains(wire))
    gConnectIndex->wires.Update(wire);
  else
    gConnectIndex->wires.Insert(wire);
}

void DrawL(int x1, int y1, int x2, int y2, int orientation, int color) {
  DrawElbowLine(x1, y1, x2, y2, orientation, color);
}

// The band of the wire tool from the start to (x, y) with XOR in the preview colour.
void DrawBand(int x, int y, int orientation) {
  if (!BeginSheetDrawing()) return;
  SetROP2(gSheetDC, R2_XORPEN);
  DrawL(gWireTool.startX, gWireTool.startY, x, y, orientation, PREVIEW_COLOR);
  // The sheet's context is shared, so the normal mode goes back before other drawing can come out
  // inverted.
  SetROP2(gSheetDC, R2_COPYPEN);
  EndSheetDrawing();
}

// Waits for a new start point, both on entry and after each finished or dropped wire. It leaves
// savedAutoScroll alone and erases nothing, so a band on the screen has to come off before the
// call.
void ArmWireTool() {
  ControlPartPlacement(gSheetWindow, 0, 0);
  gEditState = 1;
  SetStatusPaneText(2, " Insert wire", -1);
  SetStatusPaneText(1, " Select start point", -1);
  gWireTool.startSet = 0;
  gWireTool.bandNotDrawn = 0;
  gWireTool.orientation = gWireTool.drawnOrientation = 0;
}

// The state test keeps a stop request that arrives while another tool is active from overwriting
// the auto-scroll setting with a stale saved value.
void EndWireTool() {
  if (gEditState != 1) return;
  gWireTool.startSet = 0;
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  gAutoScrollEnabled = gWireTool.savedAutoScroll;
  if (gNodeNameMode != 0 && gCurrentBlock != nullptr && gCurrentBlock->renumber) InvalidateSheetWindow();
}

}  // namespace

// ---- records and the list ----

void InitWire(WireSegment* wire) {
  // Zeroing leaves next, owner and label null and the selected and disabled flags clear.
  std::memset(static_cast<void*>(wire), 0, sizeof *wire);
  wire->color = gDefaultColors.wire;
}

namespace {

// Unlinks w, whose predecessor in the list is previous (null for the head), and frees it.
void UnlinkWire(WireSegment* previous, WireSegment* w) {
  if (previous == nullptr)
    gWireList.head = w->next;
  else
    previous->next = w->next;
  // Removing the last wire makes its predecessor the tail, which the SetTailWire functions write
  // to.
  if (gWireList.tail == w) gWireList.tail = previous;
  gWireList.count--;
  if (gWireList.count == 0) gWireList.head = gWireList.tail = nullptr;
  // The index and the selection hold plain pointers to the record, so both must let go before it
  // is freed.
  if (gConnectIndex != nullptr) gConnectIndex->wires.Remove(w);
  if (gSelectedObjects.wire == w) gSelectedObjects.wire = nullptr;
  FreeIfNotNull(w);
}

// Frees the wires that remove() picks, in one walk of the list; the number freed.
template <class Pick>
int SweepWires(Pick remove) {
  int removed = 0;
  WireSegment* previous = nullptr;
  WireSegment* w = gWireList.head;
  // Taken once, because UnlinkWire lowers the live count. With 4 wires and the first two removed,
  // a test against the live count would stop at i = 2 and miss the last two.
  const int count = gWireList.count;
  for (int i = 0; w != nullptr && i < count; ++i) {
    WireSegment* next = w->next;
    if (remove(w)) {
      UnlinkWire(previous, w);
      removed++;
    } else {
      // Moves on past kept wires only, so neighbours that are both removed are unlinked from the
      // same predecessor.
      previous = w;
    }
    w = next;
  }
  return removed;
}

}  // namespace

// Matches by address, so a pointer that is not in the list changes nothing and gives 0. It does
// not set the renumber flag; RemoveWire does.
int DeleteWire(WireSegment* wire) {
  WireSegment* previous = nullptr;
  WireSegment* w = gWireList.head;
  for (int i = 0; w != nullptr && i < gWireList.count; ++i, previous = w, w = w->next) {
    if (w != wire) continue;
    UnlinkWire(previous, w);
    // Returning here keeps the loop from stepping on through the freed record.
    return 1;
  }
  return 0;
}

void RemoveWire(WireSegment* wire) {
  DeleteWire(wire);
  SetRenumber();
}

void FreeWireList() {
  FreeRecordChain(gWireList.head, gWireList.count);
  gWireList = {};
  gSelectedObjects.wire = nullptr;
}

// Only the count is reset; the chain pointer comes in by value, so the caller must drop its own
// copy.
void FreeWireChain(WireSegment* chain, int* count) {
  FreeRecordChain(chain, *count);
  *count = 0;
}

// The hit zone reaches half a grid step to either side of the wire but not past its ends. With a
// step of 8, a horizontal wire at y 100 is tested against y 96 to 104. The first hit in list order
// wins.
WireSegment* FindWireAtCursor() {
  const int hx = gGridStep[0] / 2, hy = gGridStep[1] / 2;
  const int cx = gCursorPos.x, cy = gCursorPos.y;
  WireSegment* w = gWireList.head;
  for (int i = 0; w != nullptr && i < gWireList.count; ++i, w = w->next) {
    if (w->direction == 1 && PointInRect(cx, cy, w->x1, w->y1 - hy, w->x2, w->y2 + hy)) return w;
    if (w->direction != 1 && PointInRect(cx, cy, w->x1 - hx, w->y1, w->x2 + hx, w->y2)) return w;
  }
  return nullptr;
}

void DrawWire(const WireSegment* wire) {
  if (wire == nullptr || !BeginSheetDrawing()) return;
  DrawWireLine(wire->x1, wire->y1, wire->dx, wire->dy, wire->color);
  EndSheetDrawing();
}

// One selected wire is remembered. An earlier one keeps its flag and highlight colour unless
// DeselectWire runs first.
int SelectWire(WireSegment* wire) {
  if (wire == nullptr) return 0;
  wire->selected = 1;
  wire->color = gSelectionColor;
  DrawWire(wire);
  gSelectedObjects.wire = wire;
  return 1;
}

void DeselectWire() {
  WireSegment* wire = gSelectedObjects.wire;
  if (wire == nullptr) return;
  wire->selected = 0;
  wire->color = gDefaultColors.wire;
  DrawWire(wire);
  gSelectedObjects.wire = nullptr;
}

// Leaves next, owner and label of the destination alone, so a wire can be overwritten while it
// stays linked in its list.
void CopyWireFields(WireSegment* destination, const WireSegment* source) {
  destination->direction = source->direction;
  destination->x1 = source->x1;
  destination->y1 = source->y1;
  destination->x2 = source->x2;
  destination->y2 = source->y2;
  destination->dx = source->dx;
  destination->dy = source->dy;
  destination->color = source->color;
  destination->selected = source->selected;
  destination->rubberBand = source->rubberBand;
  destination->node = source->node;
  destination->disabled = 0;
}

// The copies form a chain apart from the live list, which the caller frees with FreeWireChain.
// When memory runs out, the part copied so far is returned and *copied gives its length.
WireSegment* DuplicateWireChain(const WireSegment* chain, int count, int* copied) {
  WireSegment* head = nullptr;
  WireSegment* tail = nullptr;
  *copied = 0;
  for (int i = 0; chain != nullptr && i < count; ++i, chain = chain->next) {
    auto* copy = static_cast<WireSegment*>(AllocateMemory(static_cast<int>(sizeof(WireSegment)), 0));
    if (copy == nullptr) break;
    *copy = *chain;
    copy->color = gDefaultColors.wire;
    copy->disabled = 0;
    copy->next = nullptr;
    if (tail == nullptr)
      head = copy;
    else
      tail->next = copy;
    tail = copy;
    (*copied)++;
  }
  return head;
}

// A null result has two meanings, told apart by *count: 0 for an empty list, -1 for a failed
// allocation.
WireSegment* SnapshotWires(int* count) {
  *count = 0;
  if (gWireList.count <= 0) return nullptr;
  auto* array = static_cast<WireSegment*>(AllocateMemory(static_cast<int>(sizeof(WireSegment)) * gWireList.count, 0));
  if (array == nullptr) {
    *count = -1;
    return nullptr;
  }
  WireSegment* w = gWireList.head;
  int n = 0;
  for (; w != nullptr && n < gWireList.count; ++n, w = w->next) {
    array[n] = *w;
    // The stored colour is the default one, so a highlighted wire does not come back in the
    // selection colour.
    array[n].color = gDefaultColors.wire;
    array[n].disabled = 0;
    array[n].next = nullptr;
  }
  *count = n;
  return array;
}

// Appends to the live list without emptying it first. When a record cannot be made it returns 0,
// and the wires restored up to then stay.
int RestoreWires(const WireSegment* array, int count) {
  for (int i = 0; i < count; ++i) {
    WireSegment* w = NewWire();
    if (w == nullptr) return 0;
    // The assignment below overwrites the whole record, so the link NewWire set is saved and put
    // back.
    WireSegment* keep = w->next;
    *w = array[i];
    w->next = keep;
    w->disabled = 0;
  }
  return 1;
}

void FreeWireSnapshot(WireSegment* array) { FreeIfNotNull(array); }

// A difference of 1 on both axes still counts as no length: (10,10) to (11,11) gives false,
// (10,10) to (12,10) true.
bool WireHasLength(const WireSegment* wire) {
  return std::abs(wire->x2 - wire->x1) > 1 || std::abs(wire->y2 - wire->y1) > 1;
}

// DrawWire passes dx and dy rather than the second end, so run this after moving an end. For
// directions 1 and 2 the delta across the wire is forced to 0.
void UpdateWireLength(WireSegment* wire) {
  if (wire->direction == 1) {
    wire->dx = wire->x2 - wire->x1;
    wire->dy = 0;
  } else if (wire->direction == 2) {
    wire->dx = 0;
    wire->dy = wire->y2 - wire->y1;
  } else {
    wire->dx = wire->x2 - wire->x1;
    wire->dy = wire->y2 - wire->y1;
  }
}

// ---- clean-ups ----

void SplitWire(WireSegment* wire, int x, int y) {
  // The new record takes the far part. A wire from x 0 to 80 split at 32 becomes 0 to 32, and the
  // new one runs 32 to 80. Without memory the wire stays whole, since it is shortened only later.
  WireSegment* half = AppendWire();
  if (half == nullptr) return;
  half->direction = wire->direction;
  half->x1 = x;
  half->y1 = y;
  half->x2 = wire->x2;
  half->y2 = wire->y2;
  half->rubberBand = wire->rubberBand;
  half->node = wire->node;
  half->color = gDefaultColors.wire;
  wire->x2 = x;
  wire->y2 = y;
  UpdateWireLength(half);
  UpdateWireLength(wire);
  IndexChanged(wire);
  IndexChanged(half);
}

namespace {

// Splits the edited block's wires whose interior holds (x, y), in list order.
void SplitAt(int x, int y) {
  static std::vector<WireSegment*> near;  // kept between calls: a split makes no query
  near.clear();
  if (gConnectIndex != nullptr) {
    // A box of one point fetches candidates only; ClassifyPointOnWire makes the exact test below.
    gConnectIndex->wires.Query(x, y, x, y, &near);
  } else {
    WireSegment* w = gWireList.head;
    for (int i = 0; w != nullptr && i < gWireList.count; ++i, w = w->next) near.push_back(w);
  }
  // The new halves need no visit: they begin at (x, y), so the point is not in their interior. For
  // the same reason a second dot at this point splits nothing more.
  for (WireSegment* w : near)
    if (w->owner == gCurrentBlock && ClassifyPointOnWire(x, y, w) == ON_SPAN_INTERIOR) SplitWire(w, x, y);
}

}  // namespace

void SplitWiresAtJunction(const JunctionDot* dot) {
  if (dot == nullptr) return;
  {
    // The braces end the batch before CheckLabelAssignments runs.
    ConnectBatch batch;
    SplitAt(dot->x, dot->y);
  }
  CheckLabelAssignments();
}

void SplitWiresAtJunctions() {
  {
    ConnectBatch batch;
    JunctionDot* dot = gJunctionList.head;
    // Later dots see the halves made by earlier ones through IndexChanged. With dots at 32 and 64
    // on a wire from 0 to 80, the first leaves 0 to 32 and 32 to 80, and the second cuts the
    // latter at 64.
    for (int i = 0; dot != nullptr && i < gJunctionList.count; ++i, dot = dot->next) SplitAt(dot->x, dot->y);
  }
  CheckLabelAssignments();
}

// Lets each wire absorb later ones of its owner and direction until nothing more fits. Pieces 0 to
// 32, 32 to 64 and 64 to 96 end as one wire, 0 to 96. Returns how many were deleted.
int MergeCollinearWires() {
  ConnectBatch batch;
  WireGrid& grid = gConnectIndex->wires;
  // Absorbed wires leave the index at once and the list in one sweep at the end.
  std::unordered_set<const WireSegment*> absorbed;
  std::vector<WireSegment*> near;
  WireSegment* a = gWireList.head;
  for (int i = 0; a != nullptr && i < gWireList.count; ++i, a = a->next) {
    if (absorbed.count(a)) continue;
    bool again = true;
    while (again) {
      again = false;
      // Asked again after each absorption, because the grown wire may now touch wires outside its
      // former box.
      grid.Query(a->x1, a->y1, a->x2, a->y2, &near);
      // The wires after A in the list: near is in list order and holds A itself.
      bool afterA = false;
      for (WireSegment* b : near) {
        if (b == a) {
          afterA = true;
          continue;
        }
        if (!afterA || b->owner != a->owner || b->direction != a->direction) continue;
        // Relies on x1 <= x2 and y1 <= y2. A contained wire adds no length and is absorbed without
        // looking at junctions.
        bool inside = b->x1 >= a->x1 && b->y1 >= a->y1 && b->x2 <= a->x2 && b->y2 <= a->y2;
        if (!inside) {
          int x = 0, y = 0;
          int relation = IntersectWires(a, b, &x, &y);
          // A dot on a shared end keeps the two wires apart. An overlap is merged in spite of
          // dots, so SplitWiresAtJunctions has to run afterwards to restore the cuts.
          if (!((relation == WIRES_COMMON_END && !JunctionAtPoint(x, y)) || relation == WIRES_COLLINEAR_OVERLAP)) continue;
          a->x1 = std::min(a->x1, b->x1);
          a->y1 = std::min(a->y1, b->y1);
          a->x2 = std::max(a->x2, b->x2);
          a->y2 = std::max(a->y2, b->y2);
          UpdateWireLength(a);
          // If both wires carry a label, the label of the earlier one stays.
          if (a->label == nullptr && b->label != nullptr) a->label = b->label;
          grid.Update(a);
        }
        absorbed.insert(b);
        // Out of the index, it cannot turn up in the next query. Its record stays linked, so the
        // outer walk and its count remain valid.
        grid.Remove(b);
        again = true;
        break;
      }
    }
  }
  if (absorbed.empty()) return 0;
  // UnlinkWire asks the index to remove these wires a second time, so Remove has to accept a wire
  // it no longer holds.
  int deleted = SweepWires([&](const WireSegment* w) { return absorbed.count(w) != 0; });
  gDocumentModified++;
  return deleted;
}

void RemoveZeroLengthWires() {
  if (SweepWires([](const WireSegment* w) { return std::abs(w->x2 - w->x1) <= 1 && std::abs(w->y2 - w->y1) <= 1; }) > 0)
    SetRenumber();
}

// Deletes at most one wire, one that runs exactly from pin to pin of a two-pin part whose pins
// point in opposite directions. Returns 1 if it did.
int RemoveWireBetweenPins(const PartRecord* part) {
  if (gWireList.count <= 0 || part == nullptr || part->symbol == nullptr || part->symbol->pinCount != 2) return 0;
  PinEndpoints a{}, b{};
  GetPartPinEndpoints(part, 0, &a);
  GetPartPinEndpoints(part, 1, &b);
  // Folds directions 5 to 8 onto 1 to 4, so 7 counts as 3; opposite directions then differ by 2.
  auto reduce = [](int d) { return d >= 5 && d <= 8 ? d - 4 : d; };
  int da = reduce(a.direction), db = reduce(b.direction);
  bool facing = (da == 1 && db == 3) || (da == 3 && db == 1) || (da == 2 && db == 4) || (da == 4 && db == 2);
  if (!facing) return 0;
  int direction = 0;
  if (a.x != b.x) {
    if (a.y != b.y) return 0;
    direction = 1;
  } else {
    direction = 2;
  }
  WireSegment* w = gWireList.head;
  for (int i = 0; w != nullptr && i < gWireList.count; ++i, w = w->next) {
    if (w->owner != gCurrentBlock || w->direction != direction) continue;
    // The pins may come in either order relative to the wire's ends.
    bool same = (PointsEqual(w->x1, w->y1, a.x, a.y) && PointsEqual(w->x2, w->y2, b.x, b.y)) ||
                (PointsEqual(w->x1, w->y1, b.x, b.y) && PointsEqual(w->x2, w->y2, a.x, a.y));
    if (!same) continue;
    DeleteWire(w);
    return 1;
  }
  return 0;
}

// ---- the Insert Wire tool ----

void StartInsertWire(HWND /*window*/, int start) {
  if (!start) {
    EndWireTool();
    return;
  }
  // Saved before it is forced on; EndWireTool puts it back when the tool ends, however many wires
  // were drawn.
  gWireTool.savedAutoScroll = gAutoScrollEnabled;
  gAutoScrollEnabled = 1;
  ArmWireTool();
}

int SetTailWireHorizontal(int y, int xa, int xb) {
  // Works on the list's tail, so the wire must be the one appended last, with its direction
  // already set by the caller.
  WireSegment* w = gWireList.tail;
  if (w == nullptr) return 0;
  w->y1 = w->y2 = y;
  // A leg without length returns 0 but stays in the list, and AddRubberBandWires reuses it for the
  // other leg.
  if (xa == xb) return 0;
  // Ends are stored in ascending order, which the merge's containment test needs: 96 and 32 give
  // x1 = 32, x2 = 96 and dx = 64.
  w->x1 = std::min(xa, xb);
  w->x2 = std::max(xa, xb);
  w->dx = w->x2 - w->x1;
  w->dy = 0;
  IndexChanged(w);
  if (gAutoJunctionMode) AddWireJunctions(w);
  return 1;
}

int SetTailWireVertical(int x, int ya, int yb) {
  WireSegment* w = gWireList.tail;
  if (w == nullptr) return 0;
  w->x1 = w->x2 = x;
  if (ya == yb) return 0;
  w->y1 = std::min(ya, yb);
  w->y2 = std::max(ya, yb);
  w->dx = 0;
  w->dy = w->y2 - w->y1;
  IndexChanged(w);
  if (gAutoJunctionMode) AddWireJunctions(w);
  return 1;
}

// Returns the number of wires made. From (0,0) to (80,40) with orientation 1 come a horizontal at
// y 0 from x 0 to 80 and a vertical at x 80 from y 0 to 40, so 2.
int AddRubberBandWires(int x1, int y1, int x2, int y2, int orientation) {
  if (std::abs(x2 - x1) <= 1 && std::abs(y2 - y1) <= 1) return 0;
  if (orientation != 1 && orientation != 2) orientation = x1 != x2 ? 1 : 2;
  WireSegment* first = AppendWire();
  if (first == nullptr) {
    ShowErrorMessage(0, "Cannot save wire");
    return 0;
  }
  first->direction = orientation;
  first->color = gDefaultColors.wire;
  int made = 1;
  WireSegment* second = nullptr;
  const bool bend = orientation == 1 ? y2 != y1 : x2 != x1;
  // Must be placed before the second record is appended, since that one then becomes the tail.
  int firstLeg = orientation == 1 ? SetTailWireHorizontal(y1, x1, x2) : SetTailWireVertical(x1, y1, y2);
  if (bend) {
    if (firstLeg) {
      second = AppendWire();
      if (second == nullptr) {
        ShowErrorMessage(0, "Cannot save wire");
        return 1;
      }
      made = 2;
    } else {
      // The first leg had no length, so its record becomes the second leg and the count stays 1.
      second = first;
    }
    second->direction = orientation == 1 ? 2 : 1;
    second->color = gDefaultColors.wire;
    if (orientation == 1)
      SetTailWireVertical(x2, y1, y2);
    else
      SetTailWireHorizontal(y2, x1, x2);
  }
  if (!CheckPointInBlockArea(first->x1, first->y1, first->x2, first->y2, 0, "wire added") && second != nullptr &&
      second != first)
    CheckPointInBlockArea(second->x1, second->y1, second->x2, second->y2, 0, "wire added");
  return made;
}

void TrackWireRubberBand() {
  WireToolState& t = gWireTool;
  if (!t.startSet) return;
  if (gCursorPos.x == t.lastX && gCursorPos.y == t.lastY) return;
  const bool wasDrawn = !t.bandNotDrawn;
  // The first step away from the start picks the leading leg, which then holds until the cursor
  // returns there. From (40,40), a step to (40,48) means vertical first, even when the cursor goes
  // on to (80,48).
  if (t.bandNotDrawn) t.orientation = gCursorPos.x == t.startX ? 2 : 1;
  // If a repaint already wiped the band, a second XOR would draw it instead of removing it.
  if (wasDrawn && !gPreviewErased) DrawBand(t.lastX, t.lastY, t.drawnOrientation);
  t.bandNotDrawn = 0;
  gPreviewErased = 0;
  // Back on the start there is nothing to draw, and clearing the orientation lets the next move
  // choose again.
  if (gCursorPos.x == t.startX && gCursorPos.y == t.startY) {
    t.bandNotDrawn = 1;
    t.orientation = 0;
    t.lastX = t.startX;
    t.lastY = t.startY;
    return;
  }
  DrawBand(gCursorPos.x, gCursorPos.y, t.orientation);
  t.drawnOrientation = t.orientation;
  t.lastX = gCursorPos.x;
  t.lastY = gCursorPos.y;
}

int HandleWireToolClick(HWND /*window*/, UINT message, LPARAM point) {
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return 0;
  WireToolState& t = gWireTool;
  // Takes the end point from the press itself, which may differ from the last tracked position.
  auto snapPress = [point]() {
    POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
    int x = w.x, y = w.y;
    SnapToGrid(&x, &y);
    gCursorPos = POINT{x, y};
  };
  if (!t.startSet) {
    if (message == WM_RBUTTONDOWN) {
      EndWireTool();
      return 1;
    }
    snapPress();
    t.startX = t.lastX = gCursorPos.x;
    t.startY = t.lastY = gCursorPos.y;
    t.orientation = t.drawnOrientation = 0;
    t.startSet = 1;
    t.bandNotDrawn = 1;
    SetStatusPaneText(1, "Move to and select end point", -1);
    gPreviewErased = 0;
    return 1;
  }
  // No band is up, so either button just drops the start and the tool waits for a new one.
  if (t.bandNotDrawn) {
    ArmWireTool();
    return 1;
  }
  // Cancels this wire but keeps the tool active; a further right press, with no start set, ends
  // it.
  if (message == WM_RBUTTONDOWN) {
    if (!gPreviewErased) DrawBand(t.lastX, t.lastY, t.drawnOrientation);
    ArmWireTool();
    return 1;
  }
  // The band comes off first, so that a press away from the last drawn end leaves no trace of it.
  if (!gPreviewErased) DrawBand(t.lastX, t.lastY, t.drawnOrientation);
  snapPress();
  const int x1 = t.startX, y1 = t.startY, x2 = gCursorPos.x, y2 = gCursorPos.y, orientation = t.orientation;
  if (BeginSheetDrawing()) {
    DrawL(x1, y1, x2, y2, orientation, gDefaultColors.wire);
    EndSheetDrawing();
  }
  // A full snapshot rather than the insertion record: the new path splits the wires it ends on,
  // and only the snapshot gives those back whole.
  SaveUndoSnapshot();
  AddRubberBandWires(x1, y1, x2, y2, orientation);
  MarkDocumentModified();
  // Merging comes first because it can swallow cuts at dots inside an overlap; the split then
  // restores them.
  MergeCollinearWires();
  SplitWiresAtJunctions();
  SetRenumber();
  ArmWireTool();
  return 1;
}

// The set's pointers are compared, not followed. After the call those of deleted wires are
// dangling.
int DeleteWireSet(const std::unordered_set<const WireSegment*>& wires) {
  if (wires.empty()) return 0;
  return SweepWires([&wires](const WireSegment* w) { return wires.count(w) != 0; });
}
