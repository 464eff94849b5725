// Connection tests on the grid and the attachment of node labels to wires and part pins.
#include "editing/connect.h"

#include <algorithm>
#include <vector>

#include "core/messages.h"
#include "editing/connindex.h"
#include "editing/drawing.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "netlist/nodetable.h"
#include "parts/partrecords.h"

// Answers how points, wires, dots, pins and labels touch on the grid, and attaches each node label
// to the nearest wire or pin. The point and span tests at the top are the base for IntersectWires
// and for the ground test. Label attachment searches wires and pins separately, compares the two
// distances and lets the chosen target accept or refuse. Searches use gConnectIndex when it is set
// and otherwise walk the page lists, limited to objects of gCurrentBlock. gLabelCheckState is
// shared: it steers the searches towards unlabelled targets, silences dialogs and counts
// conflicts, so whoever sets its flags must reset them.
LabelCheckState gLabelCheckState{};

namespace {

// A zero or negative scale counts as 1, so the search distances built from it do not collapse or
// turn negative.
int SheetScale() { return gSheetScale > 0 ? gSheetScale : 1; }

// Label positions and lengths come from files unchecked: their sums are taken in 64 bits and
// brought back into the int range.
int Clamp(long long v) {
  // The limit of 1,073,741,824 fits an int with room to spare; a sum of 3,000,000,000 comes back
  // as that limit.
  constexpr long long limit = 1LL << 30;
  return static_cast<int>(v < -limit ? -limit : v > limit ? limit : v);
}

// The visitor returns true to stop. The next pointer is read before the call, so the visitor may
// unlink its item, and the count ends the walk even if the chain runs on.
template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  T* item = list.head;
  for (int i = 0; item != nullptr && i < list.count; ++i) {
    T* next = item->next;
    if (f(item)) return;
    item = next;
  }
}

// The wires of the page that may meet the box, in list order: from the index while a batch runs.
const std::vector<WireSegment*>& WiresNear(int x1, int y1, int x2, int y2, std::vector<WireSegment*>* buffer) {
  buffer->clear();
  if (gConnectIndex != nullptr) {
    gConnectIndex->wires.Query(x1, y1, x2, y2, buffer);
  } else {
    // Without the index the box is ignored and wires of other blocks come along, so callers must
    // still test owner and distance. The result refers to the caller's buffer, which has to
    // outlive it.
    ForEach(gWireList, [&](WireSegment* w) {
      buffer->push_back(w);
      return false;
    });
  }
  return *buffer;
}

}  // namespace

// Ends are tested before the interior, so a span of zero length reports its first end. For y = 5
// and 2 to 8, the point (2, 5) is the first end, (8, 5) the second and (5, 5) interior. The
// interior needs xa <= xb.
int ClassifyPointOnHorizontalSpan(int px, int py, int y, int xa, int xb) {
  if (py != y) return ON_SPAN_NONE;
  if (px == xa) return ON_SPAN_FIRST_END;
  if (px == xb) return ON_SPAN_SECOND_END;
  if (xa <= px && px <= xb) return ON_SPAN_INTERIOR;
  return ON_SPAN_NONE;
}

int ClassifyPointOnVerticalSpan(int px, int py, int x, int ya, int yb) {
  if (px != x) return ON_SPAN_NONE;
  if (py == ya) return ON_SPAN_FIRST_END;
  if (py == yb) return ON_SPAN_SECOND_END;
  if (ya <= py && py <= yb) return ON_SPAN_INTERIOR;
  return ON_SPAN_NONE;
}

int ClassifyPointOnWire(int px, int py, const WireSegment* wire) {
  if (wire->direction == 1) return ClassifyPointOnHorizontalSpan(px, py, wire->y1, wire->x1, wire->x2);
  // A vertical wire uses the horizontal test with x and y exchanged. Directions other than 1 and 2
  // never match.
  if (wire->direction == 2) return ClassifyPointOnHorizontalSpan(py, px, wire->x1, wire->y1, wire->y2);
  return ON_SPAN_NONE;
}

bool PointsEqual(int xa, int ya, int xb, int yb) { return xa == xb && ya == yb; }

bool PointInRect(int px, int py, int x1, int y1, int x2, int y2) { return x1 <= px && px <= x2 && y1 <= py && py <= y2; }

// Limits are inclusive, so a corner or a T counts as a crossing. Both spans must run from low to
// high.
bool SpansCross(int hy, int hx1, int hx2, int vx, int vy1, int vy2) {
  return vy1 <= hy && hy <= vy2 && hx1 <= vx && vx <= hx2;
}

bool CollinearSpansOverlap(int line1, int a1, int a2, int line2, int b1, int b2) {
  if (line1 != line2) return false;
  auto in = [](int v, int lo, int hi) { return lo <= v && v <= hi; };
  // The last two tests catch B lying wholly inside A: for 0 to 10 and 3 to 4, neither end of A is
  // in B. Touching at one point counts as overlap.
  return in(a1, b1, b2) || in(a2, b1, b2) || in(b1, a1, a2) || in(b2, a1, a2);
}

bool JunctionAtPoint(int x, int y) {
  if (gConnectIndex != nullptr) return gConnectIndex->dots.EnabledAt(x, y);
  bool found = false;
  ForEach(gJunctionList, [&](JunctionDot* d) {
    // The walk stops at the first match; going on would let a later dot overwrite the result.
    found = d->owner == gCurrentBlock && !d->disabled && d->x == x && d->y == y;
    return found;
  });
  return found;
}

// Edges count as meeting. The rectangle's corners and the wire's ends must both be ordered low to
// high.
bool WireMeetsRect(const WireSegment* wire, int x1, int y1, int x2, int y2) {
  if (wire->direction == 1) return y1 <= wire->y1 && wire->y1 <= y2 && wire->x1 <= x2 && x1 <= wire->x2;
  if (wire->direction == 2) return x1 <= wire->x1 && wire->x1 <= x2 && wire->y1 <= y2 && y1 <= wire->y2;
  return false;
}

bool WireTouchesGround(const WireSegment* wire) {
  bool found = false;
  ForEach(gPartList, [&](PartRecord* p) {
    // Ground symbols are taken from gCurrentBlock, so the wire should belong to that block too.
    if (p->owner != gCurrentBlock || p->symbol == nullptr || p->symbol->kind != SYMBOL_KIND_GROUND) return false;
    PinEndpoints g{};
    if (!GetGroundPinEndpoints(p, &g)) return false;
    found = ClassifyPointOnWire(g.x, g.y, wire) != ON_SPAN_NONE;
    return found;
  });
  return found;
}

// The order of the tests decides the answer when several relations hold. The out parameters are
// set on each path, to 0, 0 when the wires are apart.
int IntersectWires(const WireSegment* a, const WireSegment* b, int* x, int* y) {
  const int ax1 = a->x1, ay1 = a->y1, ax2 = a->x2, ay2 = a->y2;
  const int bx1 = b->x1, by1 = b->y1, bx2 = b->x2, by2 = b->y2;
  auto result = [&](int relation, int px, int py) {
    *x = px;
    *y = py;
    return relation;
  };
  const bool aH = a->direction == 1, aV = a->direction == 2;
  const bool bH = b->direction == 1, bV = b->direction == 2;
  if (a->direction == b->direction) {
    // Shared ends come before overlap: on one line, 0 to 4 and 4 to 9 report a common end at 4,
    // although the overlap test would accept them too.
    if (PointsEqual(ax1, ay1, bx1, by1) || PointsEqual(ax1, ay1, bx2, by2)) return result(WIRES_COMMON_END, ax1, ay1);
    if (PointsEqual(ax2, ay2, bx1, by1) || PointsEqual(ax2, ay2, bx2, by2)) return result(WIRES_COMMON_END, ax2, ay2);
    // The point returned is A's second end, which need not lie in the overlap: A from 2 to 9 over
    // B from 4 to 6 gives 9.
    if (aH && CollinearSpansOverlap(ay1, ax1, ax2, by1, bx1, bx2)) return result(WIRES_COLLINEAR_OVERLAP, ax2, ay2);
    // Two horizontal wires can arrive here but cannot match: equal first x and equal y would
    // already have been a common end.
    if (CollinearSpansOverlap(ax1, ay1, ay2, bx1, by1, by2)) return result(WIRES_COLLINEAR_OVERLAP, ax2, ay2);
  }
  // A plain crossing does not connect; it needs an enabled dot. This comes before the end tests,
  // so a T with a dot on it is reported as a dot crossing.
  if (aH && !bH && SpansCross(ay1, ax1, ax2, bx1, by1, by2) && JunctionAtPoint(bx1, ay1))
    return result(WIRES_CROSS_AT_DOT, bx1, ay1);
  if (aV && !bV && SpansCross(by1, bx1, bx2, ax1, ay1, ay2) && JunctionAtPoint(ax1, by1))
    return result(WIRES_CROSS_AT_DOT, ax1, by1);
  if (a->direction == b->direction) return result(WIRES_APART, 0, 0);
  // Perpendicular: an end of A on B.
  auto endOfA = [&](int c, int px, int py) {
    return result(c == ON_SPAN_INTERIOR ? WIRES_A_END_INSIDE_B : WIRES_A_END_ON_B_END, px, py);
  };
  if (aH) {
    // These conditions rely on ON_SPAN_NONE being zero.
    if (int c = ClassifyPointOnVerticalSpan(ax1, ay1, bx1, by1, by2)) return endOfA(c, ax1, ay1);
    if (int c = ClassifyPointOnVerticalSpan(ax2, ay2, bx1, by1, by2)) return endOfA(c, ax2, ay2);
  } else if (aV) {
    if (int c = ClassifyPointOnHorizontalSpan(ax1, ay1, by1, bx1, bx2)) return endOfA(c, ax1, ay1);
    if (int c = ClassifyPointOnHorizontalSpan(ax2, ay2, by1, bx1, bx2)) return endOfA(c, ax2, ay2);
  }
  // An end of B on A.
  if (bH) {
    // A corner has already been returned by the tests of A's ends, so a hit here lies inside A.
    if (ClassifyPointOnVerticalSpan(bx1, by1, ax1, ay1, ay2)) return result(WIRES_B_END_ON_A, bx1, by1);
    if (ClassifyPointOnVerticalSpan(bx2, by2, ax1, ay1, ay2)) return result(WIRES_B_END_ON_A, bx2, by2);
  } else if (bV) {
    if (ClassifyPointOnHorizontalSpan(bx1, by1, ay1, ax1, ax2)) return result(WIRES_B_END_ON_A, bx1, by1);
    if (ClassifyPointOnHorizontalSpan(bx2, by2, ay1, ax1, ax2)) return result(WIRES_B_END_ON_A, bx2, by2);
  }
  return result(WIRES_APART, 0, 0);
}

// ---- Label attachment ----

WireSegment* FindNearestWireForLabel(int x, int y, int length, int* distance) {
  // The label is treated as a horizontal segment from x to x + length, and the arithmetic stays in
  // 64 bits until Clamp.
  const long long s = SheetScale(), gx = gGridStep[0], gy = gGridStep[1];
  const long long lx = x, ly = y, len = length;
  WireSegment* nearest = nullptr;
  WireSegment* nearestFree = nullptr;
  int best = 0, bestFree = 0;
  std::vector<WireSegment*> buffer;
  const auto& wires = WiresNear(Clamp(lx - 4 * s * gx), Clamp(ly - 4 * s * gy), Clamp(lx + len + 4 * s * gx),
                                Clamp(ly + 4 * s * gy), &buffer);
  for (WireSegment* w : wires) {
    if (w->owner != gCurrentBlock) continue;
    // The query box uses the wider reach of 4 steps; this narrows it to 3 sideways for vertical
    // wires. With scale 1, step 10 and a label at 100 of length 50, a horizontal wire starting at
    // 185 passes (185 - 40 - 50 = 95), but a vertical one there does not (105).
    const long long k = w->direction == 1 ? 4 : 3;
    if (!(w->x1 - k * s * gx - len <= lx && lx <= w->x2 + k * s * gx)) continue;
    if (!(w->y1 - 4 * s * gy <= ly && ly <= w->y2 + 4 * s * gy)) continue;
    POINT a1{Clamp(lx), Clamp(ly)}, a2{Clamp(lx + len), Clamp(ly)}, b1{Clamp(w->x1), Clamp(w->y1)}, b2{Clamp(w->x2), Clamp(w->y2)};
    int d = DistanceBetweenAxisSegments(a1, a2, 0, b1, b2, w->direction == 2 ? 1 : 0);
    // The strict comparison keeps the first wire found when distances are equal.
    if (nearest == nullptr || d < best) {
      nearest = w;
      best = d;
    }
    if (gLabelCheckState.preferFree && w->label == nullptr && (nearestFree == nullptr || d < bestFree)) {
      nearestFree = w;
      bestFree = d;
    }
  }
  // A free wire wins even when a labelled one is nearer. With no free wire the labelled one is
  // returned, and assignment then counts the conflict.
  if (gLabelCheckState.preferFree && nearestFree != nullptr) {
    *distance = bestFree;
    return nearestFree;
  }
  *distance = best;
  // With nothing in reach this is null and the distance is 0, so callers must test the pointer
  // first.
  return nearest;
}

PartRecord* FindNearestPinForLabel(int x, int y, int length, int* distance, int* pinIndex) {
  const long long s = SheetScale(), gx = gGridStep[0], gy = gGridStep[1];
  const long long lx = x, ly = y, len = length;
  PartRecord* nearest = nullptr;
  PartRecord* nearestFree = nullptr;
  int best = -1, bestPin = -1, bestFree = -1, bestFreePin = -1;
  auto consider = [&](PartRecord* part, int n, int px, int py) {
    // The pin must lie within three scaled grid steps of the label's segment on each side.
    if (!(lx - 3 * s * gx <= px && px <= lx + 3 * s * gx + len)) return;
    if (!(ly - 3 * s * gy <= py && py <= ly + 3 * s * gy)) return;
    int d = DistanceToAxisSegment(Clamp(px), Clamp(py), Clamp(lx), Clamp(ly), Clamp(lx + len), Clamp(ly), 0);
    if (nearest == nullptr || d < best) {
      nearest = part;
      best = d;
      bestPin = n;
    }
    if (gLabelCheckState.preferFree && part->pins != nullptr && part->pins[n].label == nullptr &&
        (nearestFree == nullptr || d < bestFree)) {
      nearestFree = part;
      bestFree = d;
      bestFreePin = n;
    }
  };
  // Both pin arrays are needed: the symbol's for the geometry, the part's for the labels.
  auto eligible = [](const PartRecord* p) {
    return p->owner == gCurrentBlock && p->symbol != nullptr && p->symbol->kind == SYMBOL_KIND_PART &&
           p->symbol->pins != nullptr && p->pins != nullptr;
  };
  if (gConnectIndex != nullptr) {
    std::vector<const IndexedPin*> pins;
    gConnectIndex->PinIndex().Query(Clamp(lx - 3 * s * gx), Clamp(ly - 3 * s * gy), Clamp(lx + 3 * s * gx + len),
                                    Clamp(ly + 3 * s * gy), &pins);
    for (const IndexedPin* p : pins)
      if (eligible(p->part)) consider(p->part, p->pin, p->x, p->y);
  } else {
    ForEach(gPartList, [&](PartRecord* p) {
      if (!eligible(p)) return false;
      for (int n = 0; n < p->symbol->pinCount; ++n) {
        PinEndpoints e{};
        GetPartPinEndpoints(p, n, &e);
        consider(p, n, e.x, e.y);
      }
      return false;
    });
  }
  // Unlike the wire search there is no fallback here: when free pins are preferred, labelled pins
  // are not returned at all.
  if (gLabelCheckState.preferFree) {
    nearest = nearestFree;
    best = bestFree;
    bestPin = bestFreePin;
  }
  if (nearest == nullptr || best < 0 || bestPin < 0) {
    *distance = -1;
    *pinIndex = -1;
    return nullptr;
  }
  *distance = best;
  *pinIndex = bestPin;
  return nearest;
}

int AssignLabelToWire(NodeLabel* label, WireSegment* wire) {
  // The first label to arrive keeps the wire. A later one is refused and counted, in
  // gBadNodeLabelCount while a map file is open and in wireConflicts otherwise.
  if (wire->label == nullptr) {
    wire->label = label;
    return 1;
  }
  if (gMapFile != nullptr) {
    std::fprintf(gMapFile, "ERROR: conflicting label %s - assigned to wire %s\n\n", label->name, wire->label->name);
    gBadNodeLabelCount++;
  } else {
    if (!gLabelCheckState.quiet && gLabelCheckState.wireConflicts == 0)
      ShowWarningMessage("Label %s already assigned to this wire", wire->label->name);
    gLabelCheckState.wireConflicts++;
  }
  return 0;
}

int AssignLabelToPin(NodeLabel* label, PartRecord* part, int pin) {
  // The pin index is zero-based and checked against the symbol's count, which is taken to be the
  // length of the part's pin array.
  if (part == nullptr || pin < 0 || part->pins == nullptr || part->symbol == nullptr || pin >= part->symbol->pinCount)
    return 0;
  PartPin& p = part->pins[pin];
  if (p.label == nullptr) {
    p.label = label;
    return 1;
  }
  if (gMapFile != nullptr) {
    std::fprintf(gMapFile, "ERROR: conflicting label %s\n", label->name);
    std::fprintf(gMapFile, "       assigned to part %s pin %d\n\n", part->reference, pin);
    gBadNodeLabelCount++;
    return 0;
  }
  int result = 0;
  // The question appears only for the first conflict since the counter was reset. Later conflicts,
  // and those met while quiet is set, keep the old label.
  if (!gLabelCheckState.quiet && gLabelCheckState.pinConflicts == 0) {
    if (AskWarningQuestion(0, "Label %s already assigned to this pin.\nReplace label?", p.label->name) == 1) {
      p.label = label;
      result = 1;
    }
  }
  gLabelCheckState.pinConflicts++;
  return result;
}

namespace {

// 1 attached; 0 refused by its target; -1 no target in reach.
int AttachLabel(NodeLabel* label) {
  int dw = 0, dp = 0, pin = -1;
  WireSegment* wire = FindNearestWireForLabel(label->x, label->y, label->length, &dw);
  PartRecord* part = FindNearestPinForLabel(label->x, label->y, label->length, &dp, &pin);
  // A tie goes to the wire: with both at distance 20 the label lands on the wire. If the chosen
  // target refuses, the other one is not tried.
  if (wire != nullptr && (part == nullptr || dw <= dp)) return AssignLabelToWire(label, wire);
  if (part != nullptr) return AssignLabelToPin(label, part, pin);
  if (gMapFile != nullptr) std::fprintf(gMapFile, "ERROR: label %s not assigned to any wire or pin\n", label->name);
  gBadNodeLabelCount++;
  return -1;
}

}  // namespace

// A refusal and a missing target both become 0.
int AssignLabel(NodeLabel* label) { return AttachLabel(label) > 0 ? 1 : 0; }

void CheckLabelAssignments() {
  ConnectBatch batch;
  gLabelCheckState.wireConflicts = 0;
  gLabelCheckState.pinConflicts = 0;
  // Set before the labels are attached, so a sheet with many conflicts does not open a dialog
  // during the pass.
  gLabelCheckState.quiet = 1;
  // Wires and pins of the block are all cleared before the first label is attached; leftovers
  // would look taken and cause false conflicts.
  ForEach(gWireList, [](WireSegment* w) {
    if (w->owner == gCurrentBlock) w->label = nullptr;
    return false;
  });
  ForEach(gPartList, [](PartRecord* p) {
    if (p->owner != gCurrentBlock || p->pins == nullptr || p->symbol == nullptr) return false;
    for (int n = 0; n < p->symbol->pinCount; ++n) p->pins[n].label = nullptr;
    return false;
  });
  gLabelCheckState.preferFree = 1;
  int unassigned = 0;
  const NodeLabel* first = nullptr;
  // Labels attach in list order, so an earlier label has first choice among free targets.
  ForEach(gLabelList, [&](NodeLabel* l) {
    if (l->owner != gCurrentBlock) return false;
    if (AttachLabel(l) <= 0) {
      if (unassigned++ == 0) first = l;
    }
    return false;
  });
  if (unassigned == 0) {
    // Only a pass with no unassigned labels rearms the summary, so repeated checks of a sheet with
    // loose labels show it once.
    gLabelCheckState.quiet = 0;
    gLabelCheckState.preferFree = 0;
    gLabelCheckState.summaryShown = 0;
    return;
  }
  if (!gLabelCheckState.summaryShown) {
    gLabelCheckState.summaryShown = 1;
    if (unassigned == 1)
      ShowInfoMessage("Label %s is not assigned", first->name);
    else
      ShowInfoMessage("Found %d labels not assigned", unassigned);
  }
  // Cleared again so that a single AssignLabel call later can warn and takes the nearest target,
  // labelled or not.
  gLabelCheckState.quiet = 0;
  gLabelCheckState.preferFree = 0;
}
