// Junction dots: the live list's operations, the Insert Junction tool, and the automatic rules
// that add dots where three connections meet, prune dots that no longer join anything and
// rebuild them all (Redo Connections).
#include "editing/junctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/connindex.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "platform/winuser.h"
#include "probe/probe.h"

namespace {

// Keeps the junction dots of the current block in step with its wires and pins. The adding
// functions count what meets at a point and call AddJunctionAt, which refuses a place already
// taken; PruneJunctions asks DotNeeded about each dot and unlinks those no longer needed.
// UpdateJunctionsForSelection runs adding, pruning, merging and splitting in a fixed order, and
// RedoConnections repeats that with each block made current in turn. While gConnectIndex is set,
// searches use it instead of the lists, and AddJunctionAt and UnlinkJunction keep its dots up to
// date.
int SheetScale() { return gSheetScale > 0 ? gSheetScale : 1; }

// The next link is read before f runs, so f may free its item. The count is read afresh each
// round, though: if f removed each of 4 items, the walk would end after 2.
template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  T* item = list.head;
  for (int i = 0; item != nullptr && i < list.count; ++i) {
    T* next = item->next;
    f(item);
    item = next;
  }
}

// Marks the current block's node numbers as out of date; without a current block nothing happens.
void SetRenumber() {
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
}

// Scratch lists of the queries below, kept between calls (none of them calls another).
std::vector<WireSegment*> gNearWires;
std::vector<IndexedPin> gNearPins;

// The block's wires near a point or a box in list order (all of the page without a batch).
void WiresNear(int x1, int y1, int x2, int y2, std::vector<WireSegment*>* out) {
  // The result holds candidates only. Without the index the box is ignored and the wires of all
  // blocks come back, so callers still test owner and position.
  out->clear();
  if (gConnectIndex != nullptr) {
    gConnectIndex->wires.Query(x1, y1, x2, y2, out);
  } else {
    ForEach(gWireList, [&](WireSegment* w) { out->push_back(w); });
  }
}

// Pins (part, number, connection point, far end) of the page near a box, part by part.
void PinsNear(int x1, int y1, int x2, int y2, std::vector<IndexedPin>* out) {
  // As with the wires, callers must compare positions themselves, because without the index the
  // box is not applied.
  out->clear();
  if (gConnectIndex != nullptr) {
    static std::vector<const IndexedPin*> found;
    gConnectIndex->PinIndex().Query(x1, y1, x2, y2, &found);
    for (const IndexedPin* p : found) out->push_back(*p);
    return;
  }
  // Counts parts without pins too, so it stays the part's position in the list.
  long ordinal = 0;
  ForEach(gPartList, [&](PartRecord* p) {
    if (p->symbol != nullptr && p->symbol->pins != nullptr) {
      for (int n = 0; n < p->symbol->pinCount; ++n) {
        PinEndpoints e{};
        GetPartPinEndpoints(p, n, &e);
        out->push_back(IndexedPin{p, n, ordinal, e.x, e.y, e.farX, e.farY});
      }
    }
    ordinal++;
  });
}

// Accepts the box spanned by both pin ends, which for a level or upright pin is its line: a pin
// from 10, 20 to 10, 40 holds 10, 30 but not 11, 30.
bool PinLineHolds(const IndexedPin& p, int x, int y) {
  if (p.x == x && p.y == y) return true;
  return std::min(p.x, p.farX) <= x && x <= std::max(p.x, p.farX) && std::min(p.y, p.farY) <= y &&
         y <= std::max(p.y, p.farY);
}

// Unlinks d, whose predecessor in the list is previous (null for the head), and frees it.
void UnlinkJunction(JunctionDot* previous, JunctionDot* d) {
  if (previous == nullptr)
    gJunctionList.head = d->next;
  else
    previous->next = d->next;
  // When the last dot goes, its predecessor becomes the tail, or later additions would hang on a
  // freed record.
  if (gJunctionList.tail == d) gJunctionList.tail = previous;
  gJunctionList.count--;
  if (gJunctionList.count == 0) gJunctionList.head = gJunctionList.tail = nullptr;
  // Reads the dot's fields, so it must come before the record is freed; the selection pointer is
  // cleared for the same reason.
  if (gConnectIndex != nullptr) gConnectIndex->dots.Remove(d->x, d->y, d->owner, d->disabled);
  if (gSelectedObjects.junction == d) gSelectedObjects.junction = nullptr;
  FreeIfNotNull(d);
}

// Call it after position, owner and disabled are set, because the index is given these values and
// UnlinkJunction later removes the dot by them.
void DotAdded(const JunctionDot* dot) {
  if (gConnectIndex != nullptr) gConnectIndex->dots.Add(dot->x, dot->y, dot->owner, dot->disabled);
}

bool AnyDotAt(int x, int y) {
  if (gConnectIndex != nullptr) return gConnectIndex->dots.AnyAt(x, y);
  bool found = false;
  // The owner is not compared, so a dot of another block at the same point counts as well.
  ForEach(gJunctionList, [&](JunctionDot* d) { found = found || (d->x == x && d->y == y); });
  return found;
}

// The dots that one wire needs. others: the block's other wires that may meet it, in list order,
// each with the number of the block's wires before it in the list that cannot meet it (skipped
// records still run the after-each-wire step of the rule); trailing: such wires after the last.
int AddWireJunctionsAmong(WireSegment* t, const std::vector<WireSegment*>& others, const std::vector<int>& skipped,
                          int trailing) {
  // Counts attempts, not new dots: a point that already has a dot still adds one, so callers learn
  // that a junction belongs on the wire.
  int attempted = 0;
  // For each end of t, the number of other wires ending there, and whether one of them runs in
  // another direction.
  int count[2] = {0, 0};
  bool cross[2] = {false, false};
  auto attempt = [&](int x, int y) {
    attempted++;
    AddJunctionAt(x, y);
  };
  auto afterEach = [&](int x, int y) {
    for (int e = 0; e < 2; ++e) {
      // Two other wires at an end make three with t, and one must turn off, or they merely
      // continue a straight line. After the attempt a count of 2 falls to 1, so a further wire at
      // that end triggers another attempt, which AddJunctionAt turns away.
      if (count[e] >= 2 && cross[e]) {
        attempt(x, y);
        count[e] = std::max(0, count[e] - 1);
        // Only one end is handled per call; if both are due, the second waits for the next step.
        return;
      }
    }
  };
  auto stop = [&]() { return count[0] > 2 && count[1] > 2; };
  // Repeats the step for wires that cannot meet t. The point 0, 0 adds no dot but still counts as
  // an attempt. Once neither end is due, further steps change nothing, so the loop stops early
  // however large n is.
  auto skip = [&](int n) {
    for (int k = 0; k < n && !stop(); ++k) {
      if (!((count[0] >= 2 && cross[0]) || (count[1] >= 2 && cross[1]))) break;
      afterEach(0, 0);
    }
  };
  bool stopped = false;
  for (size_t i = 0; i < others.size() && !stopped; ++i) {
    skip(skipped.empty() ? 0 : skipped[i]);
    if (stop()) break;
    WireSegment* w = others[i];
    int x = 0, y = 0;
    int relation = IntersectWires(t, w, &x, &y);
    // An end touching the other wire between its ends already makes three connections, two from
    // the wire passing through and one from the end.
    if (relation == WIRES_A_END_INSIDE_B || relation == WIRES_B_END_ON_A) {
      attempt(x, y);
    } else if (relation == WIRES_COMMON_END || relation == WIRES_A_END_ON_B_END) {
      // A shared point that is not the first end is taken as the second.
      int e = (x == t->x1 && y == t->y1) ? 0 : 1;
      count[e]++;
      if (w->direction != t->direction) cross[e] = true;
    }
    afterEach(x, y);
    stopped = stop();
  }
  if (!stopped) skip(trailing);

  static std::vector<IndexedPin> pins;  // kept between calls; the loop below queries into other lists
  PinsNear(std::min(t->x1, t->x2), std::min(t->y1, t->y2), std::max(t->x1, t->x2), std::max(t->y1, t->y2), &pins);
  for (const IndexedPin& p : pins) {
    if (p.part->owner != gCurrentBlock) continue;
    // A pin at the wire's end needs one more connection: t itself counts as one, so more than one
    // means that something else meets there too.
    if ((p.x == t->x1 && p.y == t->y1) || (p.x == t->x2 && p.y == t->y2)) {
      PinEndpoints e{};
      e.part = p.part;
      e.x = p.x;
      e.y = p.y;
      e.farX = p.farX;
      e.farY = p.farY;
      if (CountPinConnections(e) > 1) attempt(p.x, p.y);
    } else if (ClassifyPointOnWire(p.x, p.y, t) != ON_SPAN_NONE) {
      attempt(p.x, p.y);
    }
  }
  return attempted;
}

// The pruning rule for one dot: 1 when it still joins three connections.
bool DotNeeded(const JunctionDot* d) {
  std::vector<WireSegment*>& near = gNearWires;
  WiresNear(d->x, d->y, d->x, d->y, &near);
  int connections = 0, changes = 0, previous = -1;
  for (WireSegment* w : near) {
    if (w->owner != gCurrentBlock) continue;
    int c = ClassifyPointOnWire(d->x, d->y, w);
    if (c == ON_SPAN_NONE) continue;
    // A wire passing through counts twice because it leaves the dot on both sides; one ending
    // there counts once.
    connections += c == ON_SPAN_INTERIOR ? 2 : 1;
    // The first wire counts as a change, so more than one means at least two directions. A level
    // wire passing through and an upright one ending there give 3 connections and 2 changes, and
    // the dot stays.
    if (previous == -1 || w->direction != previous) changes++;
    previous = w->direction;
    if (connections > 2 && changes > 1) return true;
  }
  std::vector<IndexedPin>& pins = gNearPins;
  PinsNear(d->x, d->y, d->x, d->y, &pins);
  const PartRecord* counted = nullptr;
  for (const IndexedPin& p : pins) {
    // Only the connection point counts here, not the pin's line, and a part counts once even if
    // several of its pins lie there. This relies on pins coming part by part.
    if (p.part->owner != gCurrentBlock || p.part == counted || p.x != d->x || p.y != d->y) continue;
    counted = p.part;
    // The direction test is not applied once pins are counted: a straight wire passing through and
    // one pin are enough.
    if (++connections > 2) return true;
  }
  return false;
}

int PruneJunctions() {
  int removed = 0;
  JunctionDot* previous = nullptr;
  JunctionDot* d = gJunctionList.head;
  // Taken beforehand, because each removal lowers the list's own count and would end the walk too
  // soon.
  const int count = gJunctionList.count;
  for (int i = 0; d != nullptr && i < count; ++i) {
    JunctionDot* next = d->next;
    if (d->owner == gCurrentBlock && !DotNeeded(d)) {
      UnlinkJunction(previous, d);
      removed++;
    } else {
      // Moves on only past a dot that is kept, so it remains the true predecessor of the next one.
      previous = d;
    }
    d = next;
  }
  if (removed > 0) gDocumentModified++;
  return removed;
}

int PartPinDots(const PartRecord* part, bool split) {
  if (part == nullptr || part->symbol == nullptr || part->symbol->pins == nullptr) return 0;
  int count = 0;
  for (int n = 0; n < part->symbol->pinCount; ++n) {
    PinEndpoints e{};
    GetPartPinEndpoints(part, n, &e);
    // The pin itself is the third connection, so more than one other is enough for a dot.
    if (CountPinConnections(e) <= 1) continue;
    count++;
    JunctionDot* dot = AddJunctionAt(e.x, e.y);
    // AddJunctionAt returns null where a dot already exists, so wires are split only at dots added
    // here, while the count includes both cases.
    if (split && dot != nullptr) SplitWiresAtJunction(dot);
  }
  return count;
}

// Undo the block selection Redo Connections makes: every object back to its kind's colour.
void DeselectBlockObjects() {
  // Works on the block that is current, so it must run before RedoConnections moves on to the next
  // one.
  const CircuitBlock* block = gCurrentBlock;
  ForEach(gPartList, [&](PartRecord* p) {
    if (p->owner == block && p->selected) p->selected = 0, p->color = gDefaultColors.part;
  });
  ForEach(gWireList, [&](WireSegment* w) {
    if (w->owner == block && w->selected) w->selected = 0, w->color = gDefaultColors.wire;
  });
  ForEach(gJunctionList, [&](JunctionDot* d) {
    if (d->owner == block && d->selected) d->selected = 0, d->color = gDefaultColors.junction;
  });
  ForEach(gLabelList, [&](NodeLabel* l) {
    if (l->owner == block && l->selected) l->selected = 0, l->color = gDefaultColors.label;
  });
  ForEach(gTextList, [&](TextObject* t) {
    if (t->owner == block && t->selected) t->selected = 0, t->color = t->normalColour;
  });
  ClearSelectionAndRedraw();
}

}  // namespace

// ---- records and the list ----

int DeleteJunction(JunctionDot* dot) {
  JunctionDot* previous = nullptr;
  JunctionDot* d = gJunctionList.head;
  // The list is linked one way only, so the walk carries the predecessor along for unlinking. A
  // dot that is not in the list is not freed, and the result is 0.
  for (int i = 0; d != nullptr && i < gJunctionList.count; ++i, previous = d, d = d->next) {
    if (d != dot) continue;
    UnlinkJunction(previous, d);
    return 1;
  }
  return 0;
}

void RemoveJunction(JunctionDot* dot) {
  if (dot != nullptr) DeleteJunction(dot);
  // Marks the block for renumbering even when the dot is null or not found.
  SetRenumber();
}

void FreeJunctionList() {
  FreeRecordChain(gJunctionList.head, gJunctionList.count);
  gJunctionList = {};
  // The selected dot was one of the records just freed, so the pointer must not outlive them.
  gSelectedObjects.junction = nullptr;
}

// Sets the caller's count to 0 but cannot clear its chain pointer, which is invalid afterwards.
void FreeJunctionChain(JunctionDot* chain, int* count) {
  FreeRecordChain(chain, *count);
  *count = 0;
}

// Link and owner are left as they are in the destination, so it stays in its list and block;
// disabled is always cleared.
void CopyJunctionFields(JunctionDot* destination, const JunctionDot* source) {
  destination->x = source->x;
  destination->y = source->y;
  std::memcpy(destination->area, source->area, sizeof destination->area);
  destination->color = source->color;
  destination->selected = source->selected;
  destination->disabled = 0;
}

JunctionDot* DuplicateJunctionChain(const JunctionDot* chain, int count, int* copied) {
  JunctionDot* head = nullptr;
  JunctionDot* tail = nullptr;
  *copied = 0;
  for (int i = 0; chain != nullptr && i < count; ++i, chain = chain->next) {
    auto* copy = static_cast<JunctionDot*>(AllocateMemory(static_cast<int>(sizeof(JunctionDot)), 0));
    // Out of memory ends the copy early; the part made so far is returned and copied holds its
    // length.
    if (copy == nullptr) break;
    // The zero fill ends the chain at each new record and leaves the copy unselected. It also gets
    // the normal colour, so a copy of a selected dot does not look selected.
    std::memset(static_cast<void*>(copy), 0, sizeof *copy);
    copy->x = chain->x;
    copy->y = chain->y;
    std::memcpy(copy->area, chain->area, sizeof copy->area);
    copy->owner = chain->owner;
    copy->color = gDefaultColors.junction;
    if (tail == nullptr)
      head = copy;
    else
      tail->next = copy;
    tail = copy;
    (*copied)++;
  }
  return head;
}

// Returns one array, to be walked by index since its links are zero. A null result means an empty
// list when count is 0 and failed memory when it is -1, so callers must look at the count.
JunctionDot* SnapshotJunctions(int* count) {
  *count = 0;
  if (gJunctionList.count <= 0) return nullptr;
  auto* array = static_cast<JunctionDot*>(AllocateMemory(static_cast<int>(sizeof(JunctionDot)) * gJunctionList.count, 0));
  if (array == nullptr) {
    *count = -1;
    return nullptr;
  }
  int n = 0;
  for (JunctionDot* d = gJunctionList.head; d != nullptr && n < gJunctionList.count; d = d->next, ++n) {
    std::memset(static_cast<void*>(&array[n]), 0, sizeof array[n]);
    array[n].x = d->x;
    array[n].y = d->y;
    std::memcpy(array[n].area, d->area, sizeof d->area);
    array[n].owner = d->owner;
    array[n].color = gDefaultColors.junction;
  }
  *count = n;
  return array;
}

// Makes a new record for each entry and does not clear the list first. If one cannot be made the
// result is 0, and the dots restored before it remain.
int RestoreJunctions(const JunctionDot* array, int count) {
  for (int i = 0; i < count; ++i) {
    JunctionDot* d = NewJunction();
    if (d == nullptr) return 0;
    d->x = array[i].x;
    d->y = array[i].y;
    std::memcpy(d->area, array[i].area, sizeof d->area);
    d->color = array[i].color;
    d->selected = array[i].selected;
    d->owner = array[i].owner;
    d->disabled = 0;
    d->rubberBand = 0;
  }
  return 1;
}

void FreeJunctionSnapshot(JunctionDot* array) { FreeIfNotNull(array); }

void DrawJunction(const JunctionDot* dot) {
  if (dot == nullptr || !BeginSheetDrawing()) return;
  DrawJunctionAt(dot->x, dot->y, dot->color);
  EndSheetDrawing();
}

JunctionDot* FindJunctionAtCursor() {
  const int s = SheetScale();
  JunctionDot* d = gJunctionList.head;
  for (int i = 0; d != nullptr && i < gJunctionList.count; ++i, d = d->next) {
    // The area holds offsets from the centre, scaled with the sheet: a dot at 100 with offsets of
    // -3 and 3 and a scale of 2 is hit from 94 to 106. The first dot in list order wins, whichever
    // block owns it.
    if (PointInRect(gCursorPos.x, gCursorPos.y, d->x + s * d->area[0], d->y + s * d->area[1], d->x + s * d->area[2],
                    d->y + s * d->area[3]))
      return d;
  }
  return nullptr;
}

// Does not deselect a dot chosen before; the selection pointer is simply replaced.
int SelectJunction(JunctionDot* dot) {
  if (dot == nullptr) return 0;
  dot->selected = 1;
  dot->color = gSelectionColor;
  DrawJunction(dot);
  gSelectedObjects.junction = dot;
  return 1;
}

void DeselectJunction() {
  JunctionDot* dot = gSelectedObjects.junction;
  if (dot == nullptr) return;
  dot->selected = 0;
  dot->color = gDefaultColors.junction;
  DrawJunction(dot);
  gSelectedObjects.junction = nullptr;
}

// ---- automatic dots ----

JunctionDot* AddJunctionAt(int x, int y) {
  // The point 0, 0 stands for no intersection in the wire rule, so automatic dots are not put
  // there.
  if (x == 0 && y == 0) return nullptr;
  if (AnyDotAt(x, y)) return nullptr;
  JunctionDot* dot = NewJunction();
  if (dot == nullptr) return nullptr;
  dot->x = x;
  dot->y = y;
  dot->area[0] = dot->area[1] = -JUNCTION_HALF_SIZE;
  dot->area[2] = dot->area[3] = JUNCTION_HALF_SIZE;
  dot->color = gDefaultColors.junction;
  dot->owner = gCurrentBlock;
  // Comes after the position and owner are filled in, so that the next AnyDotAt finds this dot.
  DotAdded(dot);
  DrawJunction(dot);
  return dot;
}

int AddWireJunctions(WireSegment* wire) {
  if (wire == nullptr) return 0;
  std::vector<WireSegment*> others;
  if (gConnectIndex != nullptr) {
    // Only wires that reach the wire's box can meet it; the index gives them in list order.
    std::vector<WireSegment*> near;
    gConnectIndex->wires.Query(std::min(wire->x1, wire->x2), std::min(wire->y1, wire->y2), std::max(wire->x1, wire->x2),
                               std::max(wire->y1, wire->y2), &near);
    for (WireSegment* w : near)
      if (w != wire && w->owner == gCurrentBlock) others.push_back(w);
    return AddWireJunctionsAmong(wire, others, {}, 0);
  }
  ForEach(gWireList, [&](WireSegment* w) {
    if (w != wire && w->owner == gCurrentBlock) others.push_back(w);
  });
  return AddWireJunctionsAmong(wire, others, {}, 0);
}

// Counts what meets the pin, leaving out its own part. It stops as soon as the count passes 1, so
// a result above 1 only means at least two and must not be used as an exact number.
int CountPinConnections(const PinEndpoints& pin) {
  int count = 0;
  std::vector<WireSegment*>& near = gNearWires;
  WiresNear(pin.x, pin.y, pin.x, pin.y, &near);
  for (WireSegment* w : near) {
    if (w->owner != gCurrentBlock) continue;
    int c = ClassifyPointOnWire(pin.x, pin.y, w);
    if (c == ON_SPAN_NONE) continue;
    count += c == ON_SPAN_INTERIOR ? 2 : 1;
    if (count > 1) return count;
  }
  std::vector<IndexedPin>& pins = gNearPins;
  PinsNear(pin.x, pin.y, pin.x, pin.y, &pins);
  const PartRecord* counted = nullptr;
  for (const IndexedPin& p : pins) {
    // Two pins of the same part touching each other make no connection here, and another part
    // counts once, however many of its pins meet the point.
    if (p.part == pin.part || p.part == counted || p.part->owner != gCurrentBlock) continue;
    if (!PinLineHolds(p, pin.x, pin.y)) continue;
    counted = p.part;
    if (++count > 1) return count;
  }
  return count;
}

int AddPartPinJunctions(const PartRecord* part) { return PartPinDots(part, false); }

int AddPartPinJunctionsAndSplit(const PartRecord* part) { return PartPinDots(part, true); }

int RemoveUnneededJunctions() {
  int removed = 0;
  {
    ConnectBatch batch;
    removed = PruneJunctions();
  }
  MergeCollinearWires();
  return removed;
}

int AddJunctionsForSelectedWires() {
  // Must stand first: the code below uses gConnectIndex without testing it for null.
  ConnectBatch batch;
  int count = 0;
  // Each wire's position among the block's wires (by its index ordinal), for the rule's walk.
  std::vector<WireSegment*> blockWires;
  // Indexed by a wire's ordinal in the index; -1 marks wires of other blocks.
  std::vector<int> blockPosition;
  {
    WireSegment* w = gWireList.head;
    for (int i = 0; w != nullptr && i < gWireList.count; ++i, w = w->next) {
      long ordinal = gConnectIndex->wires.Ordinal(w);
      if (ordinal >= static_cast<long>(blockPosition.size())) blockPosition.resize(static_cast<size_t>(ordinal) + 1, -1);
      if (w->owner != gCurrentBlock) continue;
      blockPosition[static_cast<size_t>(ordinal)] = static_cast<int>(blockWires.size());
      blockWires.push_back(w);
    }
  }
  std::vector<std::pair<long, WireSegment*>> near;
  std::vector<WireSegment*> others;
  std::vector<int> skipped;
  for (size_t self = 0; self < blockWires.size(); ++self) {
    WireSegment* t = blockWires[self];
    if (!t->selected) continue;
    gConnectIndex->wires.QuerySlots(std::min(t->x1, t->x2), std::min(t->y1, t->y2), std::max(t->x1, t->x2),
                                    std::max(t->y1, t->y2), &near);
    others.clear();
    skipped.clear();
    const int me = static_cast<int>(self);
    int previous = -1;
    for (const auto& [ordinal, w] : near) {
      if (w == t || w->owner != gCurrentBlock) continue;
      int p = blockPosition[static_cast<size_t>(ordinal)];
      others.push_back(w);
      // Counts the block's wires between two neighbours, leaving out t itself. With t at position
      // 2, the previous neighbour at 0 and this one at 4, wires 1, 2 and 3 lie between, and the
      // result is 2.
      skipped.push_back(p - previous - 1 - (me > previous && me < p ? 1 : 0));
      previous = p;
    }
    const int last = static_cast<int>(blockWires.size()) - 1;
    // The same count for the wires after the last neighbour: with the last position 6 and the last
    // neighbour at 4, two remain, or one if t is among them.
    int trailing = last - previous - (me > previous ? 1 : 0);
    // Counts wires with at least one attempt, not dots.
    if (AddWireJunctionsAmong(t, others, skipped, trailing) > 0) count++;
  }
  return count;
}

int UpdateJunctionsForSelection() {
  ConnectBatch batch;
  const int dotsBefore = gJunctionList.count;
  int count = AddJunctionsForSelectedWires();
  ForEach(gPartList, [&](PartRecord* p) {
    if (p->owner == gCurrentBlock && p->selected && PartPinDots(p, false) > 0) count++;
  });
  // Without any attempt nothing is pruned, merged or split either.
  if (count == 0) return 0;
  // Pruning comes before splitting, so that no wire is cut at a dot that is about to go. Wires are
  // merged once before the cut and once more after it.
  PruneJunctions();
  MergeCollinearWires();
  SplitWiresAtJunctions();
  MergeCollinearWires();
  // PruneJunctions already marks the document for its own removals; this also covers dots that
  // were only added.
  if (gJunctionList.count != dotsBefore) gDocumentModified++;
  return count;
}

void RedoConnections() {
  if (!gAutoJunctionMode) {
    ShowInfoMessage("Auto junction mode not selected");
    return;
  }
  // The functions below work on gCurrentBlock, so it is switched for each block and put back at
  // the end.
  CircuitBlock* edited = gCurrentBlock;
  for (CircuitBlock* block = gBlockList; block != nullptr; block = block->next) {
    gCurrentBlock = block;
    // Selecting the whole block makes the selection rule cover all its wires and parts.
    SelectBlockObjects();
    UpdateJunctionsForSelection();
    block->renumber = 1;
    DeselectBlockObjects();
  }
  gCurrentBlock = edited;
}

// ---- the Insert Junction tool ----

void StartInsertJunction(HWND window, int start) {
  if (start) {
    ControlPartPlacement(window, 0, 0);
    gEditState = 2;
    SetStatusPaneText(2, " Insert junction", -1);
    SetStatusPaneText(1, " Select junction point", -1);
    return;
  }
  // A request to stop is ignored while another tool is active.
  if (gEditState != 2) return;
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  // The sheet is redrawn only when a node name mode is on and the block's numbers are out of date.
  if (gNodeNameMode != 0 && gCurrentBlock != nullptr && gCurrentBlock->renumber) InvalidateSheetWindow();
}

int HandleJunctionToolClick(HWND window, UINT message, LPARAM point) {
  if (message == WM_RBUTTONDOWN) {
    StartInsertJunction(window, 0);
    return 1;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
  // Added directly, not through AddJunctionAt, so a dot placed by hand may also stand at 0, 0.
  JunctionDot* dot = NewJunction();
  if (dot == nullptr) {
    StartInsertJunction(window, 0);
    return 1;
  }
  dot->x = x;
  dot->y = y;
  dot->area[0] = dot->area[1] = -JUNCTION_HALF_SIZE;
  dot->area[2] = dot->area[3] = JUNCTION_HALF_SIZE;
  dot->color = gDefaultColors.junction;
  dot->owner = gCurrentBlock;
  RememberInsertForUndo(2);
  DrawJunction(dot);
  MarkDocumentModified();
  SetRenumber();
  // Starts the tool again, so that further dots can be placed until a right click ends it.
  StartInsertJunction(window, 1);
  CheckPointInBlockArea(x, y, x, y, 0, "junction dot added");
  return 1;
}
