// Wire rubber-banding: the items collected when a move starts, their routes recomputed from the
// cursor (one or two legs, or three from a stationary pin) and the wires rebuilt at the drop.
#include "editing/rubberband.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/connect.h"
#include "editing/connindex.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/move.h"
#include "editing/objects.h"
#include "editing/recordlists.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "platform/wingdi.h"

// Turns the connections between a moving selection and the rest of the block into an array of
// route items, and the items back into wires. SetUpRubberBandWires fills gRubberBandItems through
// the Collect functions, which claim wires by setting their rubberBand field. TrackRubberBandWires
// then moves the end of an item with the reference point and has UpdateRubberBandItem choose its
// corner and bend; nothing is drawn until DrawRubberBandWires has set drawn. FinishRubberBandWires
// deletes the wires named by the items and adds new ones from anchor, corner and end, while
// CancelRubberBandWires just drops the items. Both clear the rubberBand marks.
RubberBandSet gRubberBandItems{};

namespace {

constexpr int kGrowBy = 32;

// Lookups of the collection, built once per set-up: dots of the block by point, and the wire and
// pin grids of a connection batch.
struct Lookup {
  // emplace keeps the first dot stored for a key, so the map gives the same answer as the list
  // search in DotAt when two dots share a point.
  std::unordered_map<std::uint64_t, JunctionDot*> dots;
  void Build() {
    dots.clear();
    ForEach(gJunctionList, [&](JunctionDot* d) {
      if (d->owner == gCurrentBlock) dots.emplace(PointKey(d->x, d->y), d);
    });
  }
};
// Set only while SetUpRubberBandWires collects. The map is not updated when dots change, so it
// must not outlive that call; with a null pointer DotAt searches the list instead.
Lookup* gLookup = nullptr;

JunctionDot* DotAt(int x, int y) {
  if (gLookup != nullptr) {
    auto it = gLookup->dots.find(PointKey(x, y));
    return it == gLookup->dots.end() ? nullptr : it->second;
  }
  JunctionDot* found = nullptr;
  ForEach(gJunctionList, [&](JunctionDot* d) {
    if (!found && d->owner == gCurrentBlock && d->x == x && d->y == y) found = d;
  });
  return found;
}

// A nonzero rubberBand means an item has claimed the wire, which takes it out of all later
// searches. This relies on ClearFlags having run before the collection.
bool FreeWire(const WireSegment* w) { return w->owner == gCurrentBlock && !w->selected && w->rubberBand == 0; }

// The first free wire in list order, other than except, on which (x, y) lies; its class.
WireSegment* FreeWireAt(int x, int y, const WireSegment* except, int* cls) {
  std::vector<WireSegment*> near;
  if (gConnectIndex != nullptr) {
    gConnectIndex->wires.Query(x, y, x, y, &near);
  } else {
    ForEach(gWireList, [&](WireSegment* w) { near.push_back(w); });
  }
  // The candidates may belong to another block or be claimed already, and without an index they
  // are the whole wire list, so each one is still tested here.
  for (WireSegment* w : near) {
    if (w == except || !FreeWire(w)) continue;
    int c = ClassifyPointOnWire(x, y, w);
    if (c != ON_SPAN_NONE) {
      *cls = c;
      return w;
    }
  }
  return nullptr;
}

// An unselected part of the block, other than except, with a pin at (x, y): exactly at its
// connection point when exact, else anywhere on its pin line.
PartRecord* UnselectedPartPinAt(int x, int y, const PartRecord* except, bool exact) {
  // The symbol test also protects the list search below, which reads symbol->pinCount.
  auto fits = [&](PartRecord* p) { return p != except && p->owner == gCurrentBlock && !p->selected && p->symbol; };
  if (gConnectIndex != nullptr) {
    std::vector<const IndexedPin*> pins;
    gConnectIndex->PinIndex().Query(x, y, x, y, &pins);
    for (const IndexedPin* pin : pins) {
      if (!fits(pin->part)) continue;
      // The connection point is compared before the pin line is tried, so an exact request costs
      // no endpoint calculation when the index is there.
      if (pin->x == x && pin->y == y) return pin->part;
      if (!exact) {
        PinEndpoints e;
        if (FindPartPinAtPoint(x, y, pin->part, &e) >= 0) return pin->part;
      }
    }
    return nullptr;
  }
  PartRecord* found = nullptr;
  ForEach(gPartList, [&](PartRecord* p) {
    if (found || !fits(p)) return;
    for (int i = 0; i < p->symbol->pinCount && !found; i++) {
      PinEndpoints e;
      GetPartPinEndpoints(p, i, &e);
      if (e.x == x && e.y == y) found = p;
    }
    PinEndpoints e;
    if (!found && !exact && FindPartPinAtPoint(x, y, p, &e) >= 0) found = p;
  });
  return found;
}

// The pointer goes into an array that the next call may reallocate, so an item has to be filled
// before another is requested. Zeroing leaves the wires and label null, the offset zero and the
// bend 0, which means not chosen yet. Null is returned when the array cannot grow.
RubberBandItem* NewItem() {
  RubberBandSet& s = gRubberBandItems;
  if (s.count >= s.capacity && !GrowRubberBandItems()) return nullptr;
  RubberBandItem* item = &s.items[s.count++];
  std::memset(item, 0, sizeof *item);
  return item;
}

void SetPoint(int* target, int x, int y) {
  target[0] = x;
  target[1] = y;
}

// The offset is measured from the wire's first end, the point PlaceLabelOnNewWire adds it to
// again. A label at (120, 92) on a wire starting at (100, 100) gives (20, -8). A wire without a
// label leaves the item's present label alone.
void TakeLabel(RubberBandItem* item, const WireSegment* w) {
  if (w == nullptr || w->label == nullptr) return;
  item->label = w->label;
  item->labelOffset[0] = w->label->x - w->x1;
  item->labelOffset[1] = w->label->y - w->y1;
}

// The item of a wire W whose end of class cls touches a moving pin.
void InitWireItem(RubberBandItem* item, WireSegment* w, int cls, int ox, int oy) {
  item->wireA = w;
  item->direction = w->direction;
  TakeLabel(item, w);
  if (cls == ON_SPAN_FIRST_END) {
    SetPoint(item->anchor, w->x2, w->y2);
    SetPoint(item->end, w->x1, w->y1);
  } else {
    SetPoint(item->anchor, w->x1, w->y1);
    SetPoint(item->end, w->x2, w->y2);
  }
  // With the corner on the anchor the route begins as a single L; a separate first leg appears
  // once the corner is moved away.
  SetPoint(item->corner, item->anchor[0], item->anchor[1]);
  SetPoint(item->origEnd, item->end[0], item->end[1]);
  // Signed distance from the fixed to the moving end: anchor (100, 40) and end (60, 40) give (-40,
  // 0). Shape 0 uses it to carry the wire at its length, and RoutePinToPinWire to divide the
  // original span.
  item->extent[0] = item->end[0] - item->anchor[0];
  item->extent[1] = item->end[1] - item->anchor[1];
  item->offset[0] = ox;
  item->offset[1] = oy;
}

// Decides from the far end of the wire how the route may behave. A dot is tested first, so it
// holds the route even where other wires end on it. An end touching nothing gives type 0, and the
// whole wire travels with the pin.
void ClassifyFarEnd(RubberBandItem* item, const WireSegment* w, const PartRecord* moving) {
  const int x = item->anchor[0], y = item->anchor[1];
  if (DotAt(x, y) != nullptr) {
    item->type = 3;
    return;
  }
  int cls = 0;
  if (WireSegment* v = FreeWireAt(x, y, w, &cls)) {
    v->rubberBand = cls;
    if (cls == ON_SPAN_INTERIOR) {
      // Rebuilding the wire met in its middle from one of its ends would drop its other half;
      // the meeting point stays fixed as a dot would.
      item->type = 3;
      return;
    }
    // The neighbour V is absorbed and the route now starts at its far end. If W runs from the
    // moving pin at (100, 50) to (140, 50) and V from there to (140, 90), the anchor becomes (140,
    // 90) and one L replaces both wires. V's label is preferred to W's. The extent keeps its old
    // value, which shape 1 does not read.
    item->wireB = v;
    if (v->label != nullptr) TakeLabel(item, v);
    if (cls == ON_SPAN_FIRST_END)
      SetPoint(item->anchor, v->x2, v->y2);
    else
      SetPoint(item->anchor, v->x1, v->y1);
    SetPoint(item->corner, item->anchor[0], item->anchor[1]);
    item->direction = v->direction;
    item->bend = v->direction;
    item->type = 2;
    return;
  }
  // The moving part is left out, so a wire between two of its own pins gets type 0 and is carried
  // whole.
  item->type = UnselectedPartPinAt(x, y, moving, true) != nullptr ? 1 : 0;
}

// What the end of W touches: 3 a dot (single moves only), 2 another free wire (its anchor in the
// item), 1 a fixed point of a part pin or the middle of a wire, 0 nothing.
int FindEndAttachmentAt(const WireSegment* w, int end, RubberBandItem* item, bool group) {
  const int x = end == 1 ? w->x1 : w->x2, y = end == 1 ? w->y1 : w->y2;
  if (!group && DotAt(x, y) != nullptr) return 3;
  int cls = 0;
  if (WireSegment* v = FreeWireAt(x, y, w, &cls)) {
    if (cls == ON_SPAN_INTERIOR) {
      // Only single moves mark the wire while probing. In a group the probe may still be rejected,
      // so CollectGroupWireEnds sets the marks itself once it has chosen an item.
      if (!group) v->rubberBand = cls;
      return 1;
    }
    if (!group) v->rubberBand = cls;
    item->wireA = v;
    if (cls == ON_SPAN_FIRST_END)
      SetPoint(item->anchor, v->x2, v->y2);
    else
      SetPoint(item->anchor, v->x1, v->y1);
    return 2;
  }
  return UnselectedPartPinAt(x, y, nullptr, true) != nullptr ? 1 : 0;
}

void WireEnd(const WireSegment* w, int end, int* point) {
  point[0] = end == 1 ? w->x1 : w->x2;
  point[1] = end == 1 ? w->y1 : w->y2;
}

// An item carries one label: that of wireA if it has one, else that of wireB. W is asked only when
// the item has no wireB.
void LabelOf(RubberBandItem* item, const WireSegment* w) {
  if (item->wireA != nullptr && item->wireA->label != nullptr)
    TakeLabel(item, item->wireA);
  else if (item->wireB != nullptr)
    TakeLabel(item, item->wireB);
  else
    TakeLabel(item, w);
}

// Type 12: an L from the far end of the other wire V (met at end `from`) to W's other end.
void MakeType12(RubberBandItem* item, WireSegment* w, int from) {
  // wireA and the anchor must be filled from the probe before this call, because the corner,
  // direction and label are derived from them. Both wires are named in the item, so both are
  // deleted at the drop.
  item->type = 12;
  SetPoint(item->corner, item->anchor[0], item->anchor[1]);
  WireEnd(w, from == 1 ? 2 : 1, item->end);
  item->direction = item->wireA->direction;
  item->wireB = w;
  LabelOf(item, w);
}

// Type 11: an L from W's fixed end `from` to its other end.
void MakeType11(RubberBandItem* item, WireSegment* w, int from) {
  item->type = 11;
  WireEnd(w, from, item->anchor);
  SetPoint(item->corner, item->anchor[0], item->anchor[1]);
  WireEnd(w, from == 1 ? 2 : 1, item->end);
  item->direction = w->direction;
  item->wireA = w;
  LabelOf(item, w);
}

// Call this after anchor and end are final. The offset is left alone: where it is still zero the
// end follows the reference point itself, until a group set-up replaces it.
void FinishItemPoints(RubberBandItem* item) {
  SetPoint(item->origEnd, item->end[0], item->end[1]);
  item->extent[0] = item->end[0] - item->anchor[0];
  item->extent[1] = item->end[1] - item->anchor[1];
}

// Zero counts as positive, so the result can be used as a side or factor even for an extent of 0.
int Sign(int v) { return v >= 0 ? 1 : -1; }

// SnapToGrid works on a pair, so the axis that is not wanted gets a dummy zero.
int SnapX(int x) {
  int y = 0;
  SnapToGrid(&x, &y);
  return x;
}
int SnapY(int y) {
  int x = 0;
  SnapToGrid(&x, &y);
  return y;
}

// The reference the item offsets are relative to: the cursor, or the group's frame centre.
void ReferencePoint(int* x, int* y) {
  // Group offsets were taken from groupStart, so an end at x 130 with a start of 100 has offset 30
  // and goes to 180 when groupCurrent is 150.
  if (gRubberBandItems.group) {
    *x = gMoveState.groupCurrent[0];
    *y = gMoveState.groupCurrent[1];
  } else {
    *x = gCursorPos.x;
    *y = gCursorPos.y;
  }
}

// XOR removes a route when it is drawn a second time, so erasing needs exactly the points and bend
// of the first draw. Shapes 3 and 4 have a straight leg from anchor to corner before the elbow; it
// is left out when its length is zero.
void DrawRoute(const RubberBandItem& item, int bend) {
  const int color = PREVIEW_COLOR;
  if (item.shape == 3 || item.shape == 4) {
    if (item.anchor[0] != item.corner[0] || item.anchor[1] != item.corner[1])
      DrawElbowLine(item.anchor[0], item.anchor[1], item.corner[0], item.corner[1], item.anchor[1] == item.corner[1] ? 1 : 2,
                    color);
  }
  DrawElbowLine(item.corner[0], item.corner[1], item.end[0], item.end[1], bend, color);
}

void ForgetLookups() {
  delete gLookup;
  gLookup = nullptr;
}

// Resetting drawn keeps the next move from drawing until DrawRubberBandWires has put its routes on
// the sheet.
void FreeItems() {
  std::free(gRubberBandItems.items);
  gRubberBandItems.items = nullptr;
  gRubberBandItems.capacity = 0;
  gRubberBandItems.count = 0;
  gRubberBandItems.drawn = 0;
}

// Covers the whole lists, whatever block owns the wire or dot.
void ClearFlags() {
  ForEach(gWireList, [](WireSegment* w) { w->rubberBand = 0; });
  ForEach(gJunctionList, [](JunctionDot* d) { d->rubberBand = 0; });
}

}  // namespace

// Shape 0 shifts the wire whole, 1 and 2 route one L from the corner, 3 and 4 add a leg between
// anchor and corner, 5 holds the end on one axis, and 6 is the moved wire itself between its two
// side legs.
int RubberBandShapeOfType(int type) {
  switch (type) {
    case 0: return 0;
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    case 4:
    case 5: return 4;
    case 11: return 2;
    case 12: return 1;
    case 13: return 5;
    case 14: return 6;
    default: return 1;
  }
}

// On failure realloc leaves the old array valid and still owned by items, but the count goes to 0
// and what was collected is dropped. On success item pointers taken earlier may be stale.
int GrowRubberBandItems() {
  RubberBandSet& s = gRubberBandItems;
  int capacity = std::max(s.capacity + kGrowBy, s.count + kGrowBy);
  void* grown = std::realloc(s.items, static_cast<size_t>(capacity) * sizeof(RubberBandItem));
  if (grown == nullptr) {
    ShowErrorMessage(0, "Memory allocation error setting up wire rubber-banding");
    s.count = 0;
    return 0;
  }
  s.items = static_cast<RubberBandItem*>(grown);
  s.capacity = capacity;
  return 1;
}

void SetUpRubberBandWires() {
  if (!gRubberBandMode) return;
  RubberBandSet& s = gRubberBandItems;
  FreeItems();
  s.items = static_cast<RubberBandItem*>(std::malloc(kGrowBy * sizeof(RubberBandItem)));
  if (s.items == nullptr) {
    ShowErrorMessage(0, "Memory allocation error setting up wire rubber-banding");
    return;
  }
  s.capacity = kGrowBy;
  ClearFlags();
  ConnectBatch batch;
  gLookup = new Lookup;
  gLookup->Build();
  if (gSelectionMode == SELECT_OBJECT) {
    s.group = 0;
    // In single selection a part takes precedence over a wire.
    if (gSelectedPart != nullptr)
      CollectPartPinWires(gSelectedPart);
    else if (gSelectedObjects.wire != nullptr)
      CollectWireEnds(gSelectedObjects.wire);
  } else if (gSelectionMode == SELECT_GROUP || gSelectionMode == SELECT_AREA) {
    s.group = 1;
    // Wires go before parts, because a neighbour marked by CollectGroupWireEnds is then passed
    // over when the part pins are searched.
    std::vector<WireSegment*> wires;
    ForEach(gWireList, [&](WireSegment* w) {
      if (w->selected) wires.push_back(w);
    });
    for (WireSegment* w : wires)
      if (w->rubberBand == 0) CollectGroupWireEnds(w);
    std::vector<PartRecord*> parts;
    ForEach(gPartList, [&](PartRecord* p) {
      if (p->selected) parts.push_back(p);
    });
    for (PartRecord* p : parts) CollectPartPinWires(p);
    s.reference[0] = gMoveState.groupStart[0];
    s.reference[1] = gMoveState.groupStart[1];
    // Replaces the part-relative offsets from CollectPartPinWires and the zero ones of the wire
    // items by distances from the frame reference. An end at (130, 70) with the reference at (100,
    // 50) gets (30, 20).
    for (int i = 0; i < s.count; i++) {
      s.items[i].offset[0] = s.items[i].end[0] - s.reference[0];
      s.items[i].offset[1] = s.items[i].end[1] - s.reference[1];
    }
  }
  ForgetLookups();
  if (s.count == 0) FreeItems();
  ForEach(gWireList, [](WireSegment* w) {
    if (w->rubberBand) w->color = PREVIEW_COLOR;
  });
}

// Makes at most one item for a pin, trying a dot, then a free wire, then the pin of an unselected
// part. A pin that touches none of them gets no item. Returns the number made, which is cut short
// if memory runs out.
int CollectPartPinWires(PartRecord* part) {
  if (part == nullptr || part->symbol == nullptr) return 0;
  int made = 0;
  for (int i = 0; i < part->symbol->pinCount; i++) {
    PinEndpoints e;
    GetPartPinEndpoints(part, i, &e);
    const int x = e.x, y = e.y;
    // Odd pin directions give a vertical first leg and even ones a horizontal one: 3 gives 2, and
    // 2 gives 1.
    const int direction = (e.direction % 2 == 1) ? 2 : 1;
    const int ox = x - part->position[0], oy = y - part->position[1];
    // All points start on the pin, so there is no route yet. skip keeps the item untouched until
    // the pin moves away; the anchor then stays behind as the fixed point.
    auto fixedPointItem = [&](int type) {
      RubberBandItem* item = NewItem();
      if (item == nullptr) return false;
      item->type = type;
      item->skip = 1;
      SetPoint(item->anchor, x, y);
      SetPoint(item->corner, x, y);
      SetPoint(item->end, x, y);
      SetPoint(item->origEnd, x, y);
      item->direction = direction;
      item->offset[0] = ox;
      item->offset[1] = oy;
      made++;
      return true;
    };
    if (JunctionDot* dot = DotAt(x, y)) {
      int cls = 0;
      // A dot holds its place if it is unselected or if a free wire or an unselected part still
      // needs it. When none of these is true, the two searches below find nothing either and the
      // pin gets no item.
      bool stays = !dot->selected || FreeWireAt(x, y, nullptr, &cls) != nullptr ||
                   UnselectedPartPinAt(x, y, part, false) != nullptr;
      if (stays) {
        if (!fixedPointItem(5)) return made;
        continue;
      }
    }
    int cls = 0;
    if (WireSegment* w = FreeWireAt(x, y, nullptr, &cls)) {
      w->rubberBand = cls;
      RubberBandItem* item = NewItem();
      if (item == nullptr) return made;
      if (cls == ON_SPAN_INTERIOR) {
        // A pin on the middle of a wire: the wire stays; the pin is joined to that point.
        item->type = 5;
        item->skip = 1;
        // The mark is taken back because this wire is not replaced, and other moving pins on it
        // must still find it.
        w->rubberBand = 0;
        SetPoint(item->anchor, x, y);
        SetPoint(item->corner, x, y);
        SetPoint(item->end, x, y);
        SetPoint(item->origEnd, x, y);
        item->direction = direction;
        item->offset[0] = ox;
        item->offset[1] = oy;
      } else {
        InitWireItem(item, w, cls, ox, oy);
        ClassifyFarEnd(item, w, part);
      }
      made++;
      continue;
    }
    // Here the pin may touch anywhere along the other part's pin line, not just its connection
    // point.
    if (UnselectedPartPinAt(x, y, part, false) != nullptr && !fixedPointItem(4)) return made;
  }
  return made;
}

// Both ends are probed before an item is made. With neither attached there is nothing to stretch
// and 0 is returned; with one attached a single L replaces the wire; with both, two side legs and
// the wire itself become three items and the result is 14.
int CollectWireEnds(WireSegment* w) {
  RubberBandItem probe1{}, probe2{};
  const int r1 = FindEndAttachmentAt(w, 1, &probe1, false);
  const int r2 = FindEndAttachmentAt(w, 2, &probe2, false);
  if (r1 == 0 && r2 == 0) return 0;
  int made = 0;
  if (r1 != 0 && r2 != 0) {
    // The side legs run across the wire. Moving a horizontal wire from (100, 80) to (200, 80) down
    // to y 120 gives vertical legs ending at (100, 120) and (200, 120), while the type 14 item
    // keeps both x values and takes the new y.
    const int perpendicular = w->direction == 1 ? 2 : 1;
    for (int end = 1; end <= 2; end++) {
      const int r = end == 1 ? r1 : r2;
      const RubberBandItem& probe = end == 1 ? probe1 : probe2;
      RubberBandItem* item = NewItem();
      if (item == nullptr) return made;
      item->type = 13;
      WireEnd(w, end, item->end);
      // A neighbouring wire is absorbed and its far end becomes the anchor. Any other attachment
      // anchors the leg where the end is now, with zero length, hence skip.
      if (r == 2) {
        item->wireA = probe.wireA;
        SetPoint(item->anchor, probe.anchor[0], probe.anchor[1]);
      } else {
        SetPoint(item->anchor, item->end[0], item->end[1]);
        item->skip = 1;
      }
      SetPoint(item->corner, item->anchor[0], item->anchor[1]);
      item->direction = perpendicular;
      // The moving reference stands for the wire's first end, so the second end needs the wire's
      // own span as its offset.
      if (end == 2) {
        item->offset[0] = w->dx;
        item->offset[1] = w->dy;
      }
      LabelOf(item, w);
      FinishItemPoints(item);
      made++;
    }
    RubberBandItem* item = NewItem();
    if (item == nullptr) return made;
    item->type = 14;
    SetPoint(item->anchor, w->x1, w->y1);
    SetPoint(item->corner, w->x1, w->y1);
    SetPoint(item->end, w->x2, w->y2);
    item->direction = w->direction;
    item->wireA = w;
    LabelOf(item, w);
    FinishItemPoints(item);
    item->extent[0] = w->dx;
    item->extent[1] = w->dy;
    w->rubberBand = 1;
    DisableWirePreview();
    return 14;
  }
  RubberBandItem* item = NewItem();
  if (item == nullptr) return 0;
  int type = 0;
  // Exactly one end is attached at this point, so the end chosen is that one and the opposite end
  // is free to move.
  if (r1 == 2 || r2 == 2) {
    const int from = r1 == 2 ? 1 : 2;
    const RubberBandItem& probe = from == 1 ? probe1 : probe2;
    item->wireA = probe.wireA;
    SetPoint(item->anchor, probe.anchor[0], probe.anchor[1]);
    MakeType12(item, w, from);
    type = 12;
  } else {
    MakeType11(item, w, r1 != 0 ? 1 : 2);
    type = 11;
  }
  FinishItemPoints(item);
  w->rubberBand = 1;
  DisableWirePreview();
  // The item's offset is zero, so its end will be wherever the cursor is; the cursor target is set
  // to that end to match.
  SetWireCursorTarget(item->end[0], item->end[1]);
  return type;
}

int CollectGroupWireEnds(WireSegment* w) {
  RubberBandItem probe[2]{};
  int r[2];
  for (int end = 1; end <= 2; end++) {
    int point[2];
    WireEnd(w, end, point);
    JunctionDot* dot = DotAt(point[0], point[1]);
    const int found = FindEndAttachmentAt(w, end, &probe[end - 1], true);
    if (dot != nullptr)
      r[end - 1] = (found != 0 && dot->rubberBand == 0) ? 3 : 0;
    else
      r[end - 1] = found;
  }
  const int a = r[0], b = r[1];
  auto dotMark = [](int x, int y) {
    if (JunctionDot* d = DotAt(x, y)) d->rubberBand = 1;
  };
  if ((a == 2 && b == 0) || (a == 0 && b == 2)) {
    const int from = a == 2 ? 1 : 2;
    RubberBandItem* item = NewItem();
    if (item == nullptr) return 0;
    item->wireA = probe[from - 1].wireA;
    SetPoint(item->anchor, probe[from - 1].anchor[0], probe[from - 1].anchor[1]);
    item->wireA->rubberBand = 1;
    MakeType12(item, w, from);
    FinishItemPoints(item);
    w->rubberBand = 1;
    return 12;
  }
  if ((a == 1 && b == 0) || (a == 0 && b == 1)) {
    RubberBandItem* item = NewItem();
    if (item == nullptr) return 0;
    MakeType11(item, w, a == 1 ? 1 : 2);
    FinishItemPoints(item);
    w->rubberBand = 1;
    return 11;
  }
  // The selected wire W moves with the group and is not named in these items, so it survives the
  // drop. They add just the connection: from the neighbour's far end when viaWire is set,
  // replacing that neighbour, or else from the point where W's end was.
  auto type2At = [&](int end, bool viaWire) {
    RubberBandItem* item = NewItem();
    if (item == nullptr) return false;
    item->type = 2;
    WireEnd(w, end, item->end);
    if (viaWire) {
      item->wireA = probe[end - 1].wireA;
      SetPoint(item->anchor, probe[end - 1].anchor[0], probe[end - 1].anchor[1]);
      item->bend = item->wireA->direction;
      item->direction = item->wireA->direction;
    } else {
      SetPoint(item->anchor, item->end[0], item->end[1]);
      item->skip = 1;
      item->direction = w->direction;
      // Claims the dot so that later wires ending on it make no second connection; without a dot
      // at the point it does nothing.
      dotMark(item->end[0], item->end[1]);
    }
    SetPoint(item->corner, item->anchor[0], item->anchor[1]);
    LabelOf(item, w);
    FinishItemPoints(item);
    return true;
  };
  if ((a == 3 && b == 0) || (a == 0 && b == 3)) {
    type2At(a == 3 ? 1 : 2, false);
    return 2;
  }
  if (a != 0 && b != 0) {
    for (int end = 1; end <= 2; end++)
      if (!type2At(end, r[end - 1] == 2)) return 2;
    return 2;
  }
  return 0;
}

void TrackRubberBandWires() {
  RubberBandSet& s = gRubberBandItems;
  if (!gRubberBandMode || s.count == 0) return;
  int rx = 0, ry = 0;
  ReferencePoint(&rx, &ry);
  // The routes are recomputed on every step; they are drawn once the items are on the screen.
  const bool draw = s.drawn && BeginSheetDrawing();
  if (draw) SetROP2(gSheetDC, R2_XORPEN);
  for (int i = 0; i < s.count; i++) {
    RubberBandItem& item = s.items[i];
    const int px = rx + item.offset[0], py = ry + item.offset[1];
    // An item whose end has not moved is left alone if it is on the screen or has nothing to show.
    // One that is due but not yet drawn goes on.
    if (px == item.end[0] && py == item.end[1] && (item.onScreen || item.skip)) continue;
    // The first movement away from the corner chooses the bend, x before y: from corner (100, 100)
    // an end at (108, 104) gives 1, and one at (100, 104) gives 2.
    if (item.bend == 0) {
      if (px != item.corner[0])
        item.bend = 1;
      else if (py != item.corner[1])
        item.bend = 2;
    }
    item.shape = RubberBandShapeOfType(item.type);
    // These routes leave a fixed point in the wire's own direction, so their bend is chosen again
    // on every step: a horizontal wire has bend 1 while its end is level with the corner and 2
    // otherwise.
    if (item.type == 3 || item.type == 11) {
      if (item.direction == 1)
        item.bend = py == item.corner[1] ? 1 : 2;
      else
        item.bend = px == item.corner[0] ? 2 : 1;
    }
    UpdateRubberBandItem(i);
  }
  if (draw) {
    SetROP2(gSheetDC, R2_COPYPEN);
    EndSheetDrawing();
  }
}

void UpdateRubberBandItem(int index) {
  RubberBandItem& item = gRubberBandItems.items[index];
  item.skip = 0;
  // Must come before any point changes. drawnBend is used because TrackRubberBandWires may already
  // have put a new value in bend.
  if (item.onScreen) DrawRoute(item, item.drawnBend);
  item.onScreen = 0;
  int rx = 0, ry = 0;
  ReferencePoint(&rx, &ry);
  item.end[0] = rx + item.offset[0];
  item.end[1] = ry + item.offset[1];
  // The moved wire slides only across its own direction, so the coordinate along it goes back to
  // the original.
  if (item.shape == 6) {
    if (item.direction == 1)
      item.end[0] = item.origEnd[0];
    else
      item.end[1] = item.origEnd[1];
  }
  // The route has shrunk to a point. Clearing the bend lets the next movement choose it afresh.
  // Shapes 0 and 6 are exempt because their corner is worked out from the end below.
  if (item.end[0] == item.corner[0] && item.end[1] == item.corner[1] && item.shape != 0 && item.shape != 6) {
    item.skip = 1;
    item.bend = item.drawnBend = 0;
    return;
  }
  const int gx = gGridStep[0] > 0 ? gGridStep[0] : 8, gy = gGridStep[1] > 0 ? gGridStep[1] : 8;
  switch (item.shape) {
    case 0:
    case 6:
      if (item.shape == 6) item.bend = item.direction;
      // Subtracting the extent carries the wire at its old length: extent (-40, 0) and end (70,
      // 90) put the corner at (110, 90).
      item.corner[0] = item.end[0] - item.extent[0];
      item.corner[1] = item.end[1] - item.extent[1];
      break;
    case 3: RoutePinToPinWire(index); break;
    case 4:
      if (item.direction == 1) {
        if (item.end[1] == item.anchor[1]) {
          item.corner[0] = item.anchor[0];
          item.bend = 1;
        } else {
          item.bend = 2;
          const int d = item.end[0] - item.anchor[0];
          // Past two grid steps the middle leg stands halfway. With a step of 8, anchor x 100 and
          // end x 160 give 130 before snapping, while an end at 116 leaves the corner on the
          // anchor.
          item.corner[0] = std::abs(d) > 2 * gx ? SnapX(item.anchor[0] + d / 2) : item.anchor[0];
        }
        item.corner[1] = item.anchor[1];
      } else if (item.direction == 2) {
        if (item.end[0] == item.anchor[0]) {
          item.corner[1] = item.anchor[1];
          item.bend = 2;
        } else {
          item.bend = 1;
          const int d = item.end[1] - item.anchor[1];
          item.corner[1] = std::abs(d) > 2 * gy ? SnapY(item.anchor[1] + d / 2) : item.anchor[1];
        }
        item.corner[0] = item.anchor[0];
      } else {
        SetPoint(item.corner, item.anchor[0], item.anchor[1]);
        item.bend = item.direction;
      }
      break;
    case 5:
      item.bend = item.direction;
      if (item.direction == 2)
        item.end[0] = item.origEnd[0];
      else
        item.end[1] = item.origEnd[1];
      break;
    default: break;  // shapes 1 and 2: the L from the corner with the present bend
  }
  item.drawnBend = item.bend;
  if ((item.bend == 1 || item.bend == 2) && gRubberBandItems.drawn && gSheetDC != nullptr) {
    DrawRoute(item, item.bend);
    item.onScreen = 1;
  }
}

// Puts the middle leg of a three-leg route at a fraction of the original span, as long as the
// moving end leaves room for it, and otherwise draws it back to the stationary pin. An end level
// with the anchor gives one straight leg.
void RoutePinToPinWire(int index) {
  RubberBandItem& item = gRubberBandItems.items[index];
  const int dx = item.end[0] - item.anchor[0], dy = item.end[1] - item.anchor[1];
  const int gx = gGridStep[0] > 0 ? gGridStep[0] : 8, gy = gGridStep[1] > 0 ? gGridStep[1] : 8;
  if (item.direction == 1) {
    item.corner[1] = item.anchor[1];
    if (dy == 0) {
      item.bend = 1;
      item.corner[0] = item.anchor[0];
      return;
    }
    item.bend = 2;
    // e is the distance of the end from the anchor, counted towards the original side and negative
    // once the end has crossed over. With a step of 8 (g = 16) and ext = 80, e = 60 puts the
    // corner 40 from the anchor, e = 50 puts it at 20, e = 30 at 16, and e = 10 on the anchor.
    const int s = Sign(item.extent[0]), e = dx * s, g = 2 * gx, ext = item.extent[0];
    if (std::abs(ext / 2) + g < e)
      item.corner[0] = SnapX(item.anchor[0] + ext / 2);
    else if (std::abs(ext / 4) + g < e)
      item.corner[0] = SnapX(item.anchor[0] + ext / 4);
    else if (g < e)
      item.corner[0] = item.anchor[0] + s * g;
    else
      item.corner[0] = item.anchor[0];
  } else if (item.direction == 2) {
    item.corner[0] = item.anchor[0];
    if (dx == 0) {
      item.bend = 2;
      item.corner[1] = item.anchor[1];
      return;
    }
    item.bend = 1;
    const int s = Sign(item.extent[1]), e = dy * s, g = 2 * gy, ext = item.extent[1];
    if (std::abs(ext / 2) + g < e)
      item.corner[1] = SnapY(item.anchor[1] + ext / 2);
    else if (std::abs(ext / 4) + g < e)
      item.corner[1] = SnapY(item.anchor[1] + ext / 4);
    else if (g < e)
      item.corner[1] = item.anchor[1] + s * g;
    else
      item.corner[1] = item.anchor[1];
  } else {
    SetPoint(item.corner, item.anchor[0], item.anchor[1]);
    item.bend = item.direction;
  }
}

// Draws without erasing, so no routes may be on the sheet when it is called, or XOR would remove
// them. Items without a route or bend stay off the screen and TrackRubberBandWires draws them when
// they move.
void DrawRubberBandWires() {
  RubberBandSet& s = gRubberBandItems;
  if (s.count == 0 || gSheetDC == nullptr) return;
  SetROP2(gSheetDC, R2_XORPEN);
  for (int i = 0; i < s.count; i++) {
    RubberBandItem& item = s.items[i];
    item.onScreen = 0;
    if (item.skip || (item.bend != 1 && item.bend != 2)) continue;
    DrawRoute(item, item.bend);
    item.drawnBend = item.bend;
    item.onScreen = 1;
  }
  SetROP2(gSheetDC, R2_COPYPEN);
  s.drawn = 1;
}

// Works on the tail of the wire list, so it must follow a successful AddRubberBandWires directly,
// before another wire is appended.
void PlaceLabelOnNewWire(int index) {
  RubberBandItem& item = gRubberBandItems.items[index];
  WireSegment* t = gWireList.tail;
  NodeLabel* label = item.label;
  if (label == nullptr || t == nullptr) return;
  const int s = gSheetScale > 0 ? gSheetScale : 1, gx = gGridStep[0], gy = gGridStep[1];
  int x = t->x1 + item.labelOffset[0], y = t->y1 + item.labelOffset[1];
  if (t->direction == 1) {
    // A label too far from the wire is pulled in: with scale 1 and a step of 8, an offset of 40
    // exceeds 32 and becomes 16, while 20 is kept. Next, a label reaching past either end is
    // centred; one of length 30 on a wire from 100 to 200 starts at 135.
    if (std::abs(item.labelOffset[1]) > 4 * s * gy) y = t->y1 + Sign(item.labelOffset[1]) * 2 * s * gy;
    if (x < t->x1 || t->x2 < x + label->length) x = (t->x1 + t->x2) / 2 - label->length / 2;
  } else {
    if (std::abs(item.labelOffset[0]) > 4 * s * gx) x = t->x1 + Sign(item.labelOffset[0]) * 2 * s * gx;
    if (y < t->y1 || t->y2 < y) y = (t->y1 + t->y2) / 2;
  }
  label->x = x;
  label->y = y;
}

void FinishRubberBandWires() {
  RubberBandSet& s = gRubberBandItems;
  if (!gRubberBandMode || s.count == 0) {
    ClearFlags();
    return;
  }
  // The replaced wires go in one sweep; a wire named by two items is deleted once.
  std::unordered_set<const WireSegment*> replaced;
  for (int i = 0; i < s.count; i++) {
    if (s.items[i].wireA) replaced.insert(s.items[i].wireA);
    if (s.items[i].wireB) replaced.insert(s.items[i].wireB);
  }
  {
    // One set of indexes serves the deletions, the new wires and their junction dots.
    ConnectBatch batch;
    // From here on the items' wireA and wireB pointers are stale; the loop below uses just points,
    // bend, shape and label.
    DeleteWireSet(replaced);
    for (int i = 0; i < s.count; i++) {
      RubberBandItem& item = s.items[i];
      if (AddRubberBandWires(item.corner[0], item.corner[1], item.end[0], item.end[1], item.bend) > 0) PlaceLabelOnNewWire(i);
      // The same condition as in DrawRoute, so the wires built match the preview. When this leg is
      // added the label is placed again and ends up on it, not on the elbow.
      if ((item.shape == 3 || item.shape == 4) && (item.anchor[0] != item.corner[0] || item.anchor[1] != item.corner[1])) {
        if (AddRubberBandWires(item.anchor[0], item.anchor[1], item.corner[0], item.corner[1], item.direction) > 0)
          PlaceLabelOnNewWire(i);
      }
    }
  }
  // The items hold raw wire pointers, so they go before the clean-up calls, which rework the wire
  // list.
  FreeItems();
  ClearFlags();
  RemoveUnneededJunctions();
  MergeCollinearWires();
  RemoveUnneededJunctions();
  SplitWiresAtJunctions();
  gDocumentModified++;
  if (gCurrentBlock) gCurrentBlock->renumber = 1;
}

// The collected wires are still in their list, since replacement happens only at the drop. Routes
// on the screen are not erased here.
void CancelRubberBandWires() {
  if (gRubberBandItems.count > 0 || gRubberBandItems.items != nullptr) FreeItems();
  ClearFlags();
}
