// Picking probe targets. When a wire and a pin are both within reach the nearer one wins (on a
// tie the pin, which names the device as well as the node).
#include "probe/picking.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/pages.h"
#include "core/strings.h"
#include "editing/drawing.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "netlist/nodes.h"
#include "parts/partrecords.h"
#include "platform/winuser.h"

namespace {

constexpr int kPartKind = 2;
constexpr int kPowerRailKind = 4;

// A part without a symbol gives 0, which matches neither kind above.
int SymbolKind(const PartRecord* part) { return part->symbol != nullptr ? part->symbol->kind : 0; }

// The distance from (x, y) to a horizontal or vertical line when the point lies in its box (the
// line widened by one grid step across), else -1.
int DistanceInLineBox(int x, int y, int x1, int y1, int x2, int y2, bool horizontal) {
  // Sorting the ends lets a line be drawn in either direction. With a grid step of 10, a line from
  // (0,0) to (100,0) gives 7 for the point (50,7), but -1 for (50,12) and for (105,0), as the ends
  // are not extended.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (horizontal) {
    if (x < x1 || x > x2 || y < y1 - gGridStep[1] || y > y2 + gGridStep[1]) return -1;
    return std::abs(y - y1);
  }
  if (x < x1 - gGridStep[0] || x > x2 + gGridStep[0] || y < y1 || y > y2) return -1;
  return std::abs(x - x1);
}

const NodeLabel* FindLabelAtPoint(int x, int y) {
  const int s = gGridStep[1] * gSheetScale;
  for (const NodeLabel* l = gLabelList.head; l != nullptr; l = l->next) {
    if (l->owner != gCurrentBlock || l->disabled) continue;
    if (l->x <= x && x <= l->x + l->length && l->y - s <= y && y <= l->y + s) return l;
  }
  return nullptr;
}

// Returns the first wire in list order that is within reach, not the nearest one. distance is
// written only on a hit, so it may be read only when the result is not null.
const WireSegment* FindWireNearPoint(int x, int y, int* distance) {
  for (const WireSegment* w = gWireList.head; w != nullptr; w = w->next) {
    if (w->owner != gCurrentBlock || w->disabled) continue;
    const int d = DistanceInLineBox(x, y, w->x1, w->y1, w->x2, w->y2, w->direction == 1);
    if (d >= 0) {
      *distance = d;
      return w;
    }
  }
  return nullptr;
}

// Compares parts by the first of their pins found within reach; at equal distance the part earlier
// in the list stays. With no hit, pinOut is left alone and distance is INT_MAX.
const PartRecord* FindPinNearPoint(int x, int y, int* pinOut, int* distance) {
  const PartRecord* best = nullptr;
  int bestDistance = INT_MAX;
  for (const PartRecord* p = gPartList.head; p != nullptr; p = p->next) {
    if (p->owner != gCurrentBlock || p->disabled || p->symbol == nullptr) continue;
    if (SymbolKind(p) != kPartKind && SymbolKind(p) != kPowerRailKind) continue;
    for (int j = 0; j < p->symbol->pinCount; j++) {
      PinEndpoints e{};
      GetPartPinEndpoints(p, j, &e);
      if (e.direction == 0) continue;
      const int d = DistanceInLineBox(x, y, e.x, e.y, e.farX, e.farY, e.y == e.farY && e.x != e.farX);
      if (d >= 0 && d < bestDistance) {
        best = p, bestDistance = d, *pinOut = j;
        break;  // the part's other pins are not looked at
      }
    }
  }
  *distance = bestDistance;
  return best;
}

const PartRecord* FindPartAtPoint(int x, int y) {
  for (const PartRecord* p = gPartList.head; p != nullptr; p = p->next) {
    if (p->owner != gCurrentBlock || p->disabled) continue;
    // The region is relative to the part's position and its corners may come in any order. The box
    // is drawn in by 2 on each side: a region from 0 to 40 at position 100 accepts x from 102 to
    // 138.
    const int x1 = std::min(p->region[0], p->region[2]) + 2 + p->position[0];
    const int x2 = std::max(p->region[0], p->region[2]) - 2 + p->position[0];
    const int y1 = std::min(p->region[1], p->region[3]) + 2 + p->position[1];
    const int y2 = std::max(p->region[1], p->region[3]) - 2 + p->position[1];
    if (x1 <= x && x <= x2 && y1 <= y && y <= y2) return p;
  }
  return nullptr;
}

// A label's name takes precedence over the node's own name, and a pin with neither a label nor a
// node number gives empty text. The pin index is not checked here.
void PinNode(const PartRecord* part, int pin, char* out, int size) {
  const PartPin& p = part->pins[pin];
  CopyText(out, p.label != nullptr ? p.label->name : (p.node >= 0 ? NodeName(p.node) : ""), static_cast<size_t>(size));
}

}  // namespace

void FormDeviceName(const char* reference, const char* elementType, char* out, int size) {
  std::string upper = reference;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char letter = elementType != nullptr ? elementType[0] : '\0';
  // The type letter is put in front only when the reference does not already start with it: X1 of
  // type Q becomes QX1, while r1 of type R is copied as it stands, in its own case.
  if (letter != '\0' && letter != upper[0])
    FormatText(out, static_cast<size_t>(size), "%c%s", letter, upper.c_str());
  else
    CopyText(out, reference, static_cast<size_t>(size));
}

// Tries labels first, then wires against pins, and part bodies last. Returns the kind also stored
// in out: 1 for a node, 2 for a device, 0 with a beep when nothing was hit. out is reset on every
// call, so nothing from an earlier pick remains.
int PickSheetTarget(int x, int y, int bodyAsFirstPin, ProbePick* out) {
  *out = ProbePick{};
  out->pin = -1;
  if (const NodeLabel* label = FindLabelAtPoint(x, y)) {
    CopyText(out->node, label->name, sizeof out->node);
    return out->kind = 1;
  }
  int wireDistance = 0, pinDistance = 0, pin = -1;
  const WireSegment* wire = FindWireNearPoint(x, y, &wireDistance);
  const PartRecord* part = FindPinNearPoint(x, y, &pin, &pinDistance);
  // A wire at distance 2 beats a pin at 5. The null test on part comes first because pinDistance
  // means something only when a pin was found.
  if (wire != nullptr && (part == nullptr || wireDistance < pinDistance)) {
    CopyText(out->node, wire->label != nullptr ? wire->label->name : NodeName(wire->node), sizeof out->node);
    return out->kind = 1;
  }
  if (part == nullptr) {
    part = FindPartAtPoint(x, y);
    if (part == nullptr) {
      MessageBeep(MB_ICONEXCLAMATION);
      return 0;
    }
    // This pick is of kind 2 but has an empty device name, an empty node and pin -1, so callers
    // cannot take kind 2 to mean that a name is present.
    if (part->symbol == nullptr || part->symbol->pinCount == 0) return out->kind = 2;
    pin = bodyAsFirstPin ? 0 : -1;
  }
  FormDeviceName(part->reference, part->elementType, out->device, sizeof out->device);
  out->pin = pin;
  if (pin >= 0) PinNode(part, pin, out->node, sizeof out->node);
  return out->kind = 2;
}

// The old auto-scroll setting must be saved before it is switched on, so that the caller can put
// it back; entering again with the same variable before that would overwrite it with 1.
void EnterSheetProbeState(int editState, const char* modeText, int* savedAutoScroll) {
  gEditState = editState;
  SetStatusPaneText(2, modeText, -1);
  SetStatusPaneText(1, " Click on a wire or part pin", -1);
  *savedAutoScroll = gAutoScrollEnabled;
  gAutoScrollEnabled = 1;
  // The searches above accept only objects owned by gCurrentBlock, so this decides which block's
  // wires, labels and parts can be picked.
  gCurrentBlock = gBlockList;
  LoadBlockNodeTable();
}
