// Pin geometry on the sheet and the node numbers of the wires and pins of one circuit block.
#include "netlist/connectivity.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "editing/connect.h"
#include "editing/connindex.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/nodetable.h"
#include "parts/partrecords.h"
#include "parts/symbols/transforms.h"

namespace {

// A zero or negative sheet scale counts as 1, so a bad setting can neither collapse all pins onto
// one point nor mirror them.
int SheetScale() { return gSheetScale > 0 ? gSheetScale : 1; }

// The test to make before indexing the symbol's pin array: a symbol with 4 pins accepts 0 to 3.
// The null checks come first because the last test reads through the same pointers.
bool HasPin(const PartRecord* part, int pin) {
  return part != nullptr && part->symbol != nullptr && part->symbol->pins != nullptr && pin >= 0 &&
         pin < part->symbol->pinCount;
}

// Symbol pins and part positions come from files: scaled and placed points are worked out in
// 64 bits and kept well inside the int range, so that no turn or sum overflows.
int Clamp(long long v) {
  // With a scale of 4, a coordinate of 400,000,000 gives 1,600,000,000 and is cut to
  // 1,073,741,824.
  constexpr long long limit = 1LL << 30;
  return static_cast<int>(v < -limit ? -limit : v > limit ? limit : v);
}

// One factor is widened before the multiplication; widening the finished product would come after
// the overflow.
int Scaled(int value) { return Clamp(static_cast<long long>(SheetScale()) * value); }

// Works in place on symbol coordinates that are already scaled. The turn must come before the
// shift, because it is made in the symbol's own coordinates and would otherwise swing the sheet
// position round as well.
void Place(const PartRecord* part, int* x, int* y) {
  TransformPointByPart(part, x, y);
  *x = Clamp(static_cast<long long>(*x) + part->position[0]);
  *y = Clamp(static_cast<long long>(*y) + part->position[1]);
}

// Tests the box spanned by the two ends, both included and in either order. For a horizontal or
// vertical pin line that box is the line itself: (10,20) to (10,50) holds (10,35) but not (11,35).
bool OnPinLine(int x, int y, const PinEndpoints& e) {
  if (x == e.x && y == e.y) return true;
  return std::min(e.x, e.farX) <= x && x <= std::max(e.x, e.farX) && std::min(e.y, e.farY) <= y &&
         y <= std::max(e.y, e.farY);
}

// Stops at the stored count or at a null link, whichever comes first, so a count that disagrees
// with the links does no harm. The next link is read after f returns, so f must not free or unlink
// its item.
template <class T, class F>
void ForEach(const ObjectList<T>& list, F f) {
  T* item = list.head;
  for (int i = 0; item != nullptr && i < list.count; ++i, item = item->next) f(item);
}

// The symbol test is part of the filter so that callers can read the symbol's kind straight after
// it.
bool InBlock(const PartRecord* p) { return p->owner == gCurrentBlock && !p->disabled && p->symbol != nullptr; }

// Ground connection points of the block, by row and by column, for the wire-on-ground test.
struct GroundPoints {
  // Rows are keyed by y and hold x values; columns are keyed by x and hold y values. A wire then
  // needs only the one list that lies along it.
  std::unordered_map<int, std::vector<int>> byRow, byColumn;
  void Build() {
    ForEach(gPartList, [this](PartRecord* p) {
      if (p->owner != gCurrentBlock || p->symbol == nullptr || p->symbol->kind != SYMBOL_KIND_GROUND) return;
      PinEndpoints g{};
      if (!GetGroundPinEndpoints(p, &g)) return;
      byRow[g.y].push_back(g.x);
      byColumn[g.x].push_back(g.y);
    });
    // The binary search in Touches needs each list in rising order, so this must follow the last
    // insertion.
    for (auto& [k, v] : byRow) std::sort(v.begin(), v.end());
    for (auto& [k, v] : byColumn) std::sort(v.begin(), v.end());
  }
  // Finds the first ground at or after the wire's start and compares just that one with its end,
  // since later ones lie further off. With grounds at 10 and 40, a wire from 20 to 50 finds 40 and
  // touches; one from 20 to 30 also finds 40 but does not. The start passed in must be the smaller
  // end.
  bool Touches(const WireSegment* w) const {
    auto any = [](const std::unordered_map<int, std::vector<int>>& m, int line, int a, int b) {
      auto it = m.find(line);
      if (it == m.end()) return false;
      auto lo = std::lower_bound(it->second.begin(), it->second.end(), a);
      return lo != it->second.end() && *lo <= b;
    };
    if (w->direction == 1) return any(byRow, w->y1, w->x1, w->x2);
    if (w->direction == 2) return any(byColumn, w->x1, w->y1, w->y2);
    return false;
  }
};

// Pin lines of the enabled ground parts of the block in a grid, for the pin-on-ground test.
struct GroundLines {
  std::vector<PinEndpoints> lines;  // in part-list order
  // Maps a packed cell position to indices into lines, for cells of 64 by 64 sheet units.
  std::unordered_map<std::uint64_t, std::vector<int>> cells;
  std::vector<int> longLines;
  // Going through the unsigned 32-bit type keeps a negative cy from spreading its sign bits over
  // cx: cell (1, -1) becomes 0x00000001FFFFFFFF.
  static std::uint64_t Key(int cx, int cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cy);
  }
  void Build() {
    ForEach(gPartList, [this](PartRecord* p) {
      if (!InBlock(p) || p->symbol->kind != SYMBOL_KIND_GROUND) return;
      PinEndpoints g{};
      if (GetGroundPinEndpoints(p, &g)) lines.push_back(g);
    });
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      const PinEndpoints& g = lines[i];
      // The shift divides by 64 and rounds down, so 130 falls in cell 2 and -1 in cell -1. At uses
      // the same shift for its lookup, so the two must change together.
      int cx1 = std::min(g.x, g.farX) >> 6, cx2 = std::max(g.x, g.farX) >> 6;
      int cy1 = std::min(g.y, g.farY) >> 6, cy2 = std::max(g.y, g.farY) >> 6;
      // A line may span up to 17 cells each way. Longer ones go to a separate list, which keeps a
      // huge coordinate from filling the map with entries.
      if (static_cast<long>(cx2) - cx1 > 16 || static_cast<long>(cy2) - cy1 > 16) {
        longLines.push_back(i);
        continue;
      }
      for (int cx = cx1; cx <= cx2; ++cx)
        for (int cy = cy1; cy <= cy2; ++cy) cells[Key(cx, cy)].push_back(i);
    }
  }
  // The first ground (list order) whose connection point is (x, y) or whose pin line holds it.
  const PartRecord* At(int x, int y) const {
    // The lowest index is kept whatever the order of looking, so the answer equals that of a plain
    // scan of the part list: a hit on 5 in the cell gives way to a hit on 2 among the long lines.
    int best = -1;
    auto look = [&](const std::vector<int>& list) {
      for (int i : list)
        if ((best < 0 || i < best) && OnPinLine(x, y, lines[i])) best = i;
    };
    auto it = cells.find(Key(x >> 6, y >> 6));
    if (it != cells.end()) look(it->second);
    // Long lines are in no cell, so they have to be tried for every point.
    look(longLines);
    return best < 0 ? nullptr : lines[best].part;
  }
};

}  // namespace

void GetPartPinEndpoints(const PartRecord* part, int pin, PinEndpoints* out) {
  *out = PinEndpoints{};
  // Set before the pin check, so a pin that does not exist still reports its part beside the
  // zeroed coordinates.
  out->part = const_cast<PartRecord*>(part);
  if (!HasPin(part, pin)) return;
  const SymbolPin& p = part->symbol->pins[pin];
  // The code as drawn in the symbol. It decides below whether the pin's end value is a y or an x,
  // so it must not be turned until both ends are known.
  int d = p.kind;
  out->x = Scaled(p.x);
  out->y = Scaled(p.y);
  Place(part, &out->x, &out->y);
  // For a vertical pin the end value is a y. With scale 2, x 3, y 10 and end 20, the line runs
  // from (6,20) to (6,40) before placing; for a horizontal pin the same end value would replace
  // the x.
  if (d == 1 || d == 3 || d == 5 || d == 7) {
    out->farX = Scaled(p.x);
    out->farY = Scaled(p.end);
    out->vertical = 1;
  } else if (d == 2 || d == 4 || d == 6 || d == 8) {
    out->farX = Scaled(p.end);
    out->farY = Scaled(p.y);
  } else {
    // A direction the symbol code never makes: a pin line of no length.
    out->farX = Scaled(p.x);
    out->farY = Scaled(p.y);
  }
  // The far end needs the same turn and shift as the connection point, or the line would no longer
  // join the two.
  Place(part, &out->farX, &out->farY);
  TransformDirectionByPart(part, &d);
  out->direction = static_cast<char>(d);
}

// Tries the pins in number order, so the lowest number wins where pin lines overlap. A part
// without a symbol or pins returns before out is written.
int FindPartPinAtPoint(int x, int y, const PartRecord* part, PinEndpoints* out) {
  if (part == nullptr || part->symbol == nullptr || part->symbol->pins == nullptr) return -1;
  PinEndpoints e{};
  for (int n = 0; n < part->symbol->pinCount; ++n) {
    GetPartPinEndpoints(part, n, &e);
    if (out) *out = e;
    if (OnPinLine(x, y, e)) return n;
  }
  return -1;
}

int GetGroundPinEndpoints(const PartRecord* part, PinEndpoints* out) {
  *out = PinEndpoints{};
  out->part = const_cast<PartRecord*>(part);
  if (!HasPin(part, 0)) return 0;
  const SymbolPin& p = part->symbol->pins[0];
  // The scaled value can be as large as 2^30 and the position any int, so the sum is formed in 64
  // bits before it is cut.
  out->x = Clamp(static_cast<long long>(Scaled(p.x)) + part->position[0]);
  out->y = Clamp(static_cast<long long>(Scaled(p.y)) + part->position[1]);
  out->farX = Scaled(p.x);
  out->farY = Scaled(p.end);
  Place(part, &out->farX, &out->farY);
  out->vertical = 1;
  out->direction = static_cast<char>(p.kind);
  return 1;
}

// Each wire in list order starts from ground, from a number a neighbour gave it, or from a new
// number, and then merges with its neighbours until they agree. Gaps are closed only after all
// merging, and names are given last, so that they land on the final numbers.
int AssignWireNodes() {
  ConnectBatch batch;
  std::vector<WireSegment*> wires;
  ForEach(gWireList, [&](WireSegment* w) {
    if (w->owner != gCurrentBlock || w->disabled) return;
    // Marks the wire as unnumbered; the merging below relies on this to tell new wires from
    // numbered ones.
    w->node = -1;
    wires.push_back(w);
  });
  if (gNodeTableCapacity < 1 && !ResetNodeTable(32)) return -1;
  gNodeTable[0].connections = 0;
  CopyText(gNodeTable[0].name, "0", sizeof gNodeTable[0].name);
  gNodeCount = 1;

  GroundPoints ground;
  ground.Build();
  // Neighbours of every wire in list order: wires that meet it, and wires with its label object.
  std::unordered_map<const NodeLabel*, std::vector<WireSegment*>> byLabel;
  // Wires are grouped by label object, not by text, and wires in one group are joined even when
  // they do not meet.
  for (WireSegment* w : wires)
    if (w->label != nullptr) byLabel[w->label].push_back(w);
  std::unordered_map<const WireSegment*, std::vector<WireSegment*>> neighbours;
  std::vector<WireSegment*> near;
  for (WireSegment* w : wires) {
    auto& list = neighbours[w];
    gConnectIndex->wires.Query(std::min(w->x1, w->x2), std::min(w->y1, w->y2), std::max(w->x1, w->x2),
                               std::max(w->y1, w->y2), &near);
    int x = 0, y = 0;
    // The query knows only a box, so block, enabled state and real contact are tested here. The
    // meeting point in x and y is not used.
    for (WireSegment* v : near)
      if (v != w && v->owner == gCurrentBlock && !v->disabled && IntersectWires(w, v, &x, &y) != WIRES_APART)
        list.push_back(v);
    if (w->label != nullptr)
      for (WireSegment* v : byLabel[w->label])
        if (v != w) list.push_back(v);
    // List order makes the numbering repeatable. It also brings duplicates together for the erase
    // below: a wire that both meets this one and shares its label was added twice.
    std::sort(list.begin(), list.end(), [](const WireSegment* a, const WireSegment* b) {
      return gConnectIndex->wires.Ordinal(a) < gConnectIndex->wires.Ordinal(b);
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  // Enabled wires by node, each with its place in its node's list for a quick removal.
  std::unordered_map<int, std::vector<WireSegment*>> members;
  std::unordered_map<const WireSegment*, size_t> place;
  // Fills the gap with the last member instead of shifting the rest: taking A from [A, B, C]
  // leaves [C, B], with C's place corrected. It must run while the wire still carries its old node
  // number.
  auto leave = [&](WireSegment* w) {
    if (w->node < 0) return;
    auto& m = members[w->node];
    size_t at = place[w];
    m[at] = m.back();
    place[m[at]] = at;
    m.pop_back();
  };
  // Does not take the wire off an earlier list; join does that first, and the merge of two nodes
  // empties the old list beforehand.
  auto enter = [&](WireSegment* w, int node) {
    w->node = node;
    auto& m = members[node];
    place[w] = m.size();
    m.push_back(w);
  };
  auto join = [&](WireSegment* w, int node) {
    leave(w);
    enter(w, node);
  };
  // A number is handed back when its last connection goes.
  auto lose = [](int node) {
    if (--gNodeTable[node].connections == 0) NoteNodeFreed(node);
  };

  // Bounds the merging rounds for each wire, so that the loop ends in every case.
  const int limit = static_cast<int>(wires.size());
  for (WireSegment* w : wires) {
    // Ground comes before any other number, so a wire already numbered by a neighbour gives that
    // number up for 0.
    if (ground.Touches(w)) {
      if (w->node > 0) lose(w->node);
      join(w, 0);
      gNodeTable[0].connections++;
    }
    if (w->node == -1) {
      int n = NewNodeEntry();
      if (n < 0) return -1;
      join(w, n);
      gNodeTable[n].connections = 1;
    }
    // Each round starts again at the first neighbour, because a move of this wire can make earlier
    // matches differ. With the wire and A on 5, B on 2 and C unnumbered, the wire moves to 2, then
    // A's node is merged into 2, then C joins 2.
    for (int round = 0; round < limit; ++round) {
      WireSegment* v = nullptr;
      for (WireSegment* c : neighbours[w])
        if (c->node != w->node) {
          v = c;
          break;
        }
      if (v == nullptr) break;
      // Must be tested first: -1 is below every node number and would otherwise pass for the lower
      // node to join.
      if (v->node == -1) {
        join(v, w->node);
        gNodeTable[w->node].connections++;
      } else if (v->node < w->node) {
        // Only this wire moves to the lower number. Neighbours left on the old one now differ and
        // are dealt with in later rounds. The old count is lowered before join overwrites the
        // number.
        lose(w->node);
        int target = v->node;
        join(w, target);
        gNodeTable[target].connections++;
      } else {
        int old = v->node, target = w->node;
        std::vector<WireSegment*> moved;
        // Takes the whole list out at once, so the old number has no members left when it is freed
        // for reuse.
        moved.swap(members[old]);
        for (WireSegment* m : moved) enter(m, target);
        gNodeTable[target].connections += gNodeTable[old].connections;
        gNodeTable[old].connections = 0;
        NoteNodeFreed(old);
      }
    }
    // The count is one above the highest node in use: a wire on node 7 makes it at least 8.
    gNodeCount = std::max(gNodeCount, w->node + 1);
  }

  // Close up numbers left without connections.
  if (gNodeCount > 2) {
    // Maps old numbers to new ones. If node 2 of 1 to 3 has no connections, 3 becomes 2, its entry
    // moves down and the count drops from 4 to 3.
    std::vector<int> renumber(static_cast<size_t>(gNodeCount), 0);
    int next = 1;
    for (int n = 1; n < gNodeCount; ++n) {
      if (gNodeTable[n].connections == 0) continue;
      renumber[static_cast<size_t>(n)] = next;
      // The target is never above the source, so no entry is overwritten before it has been read.
      if (next != n) gNodeTable[next] = gNodeTable[n];
      next++;
    }
    for (int n = next; n < gNodeCount; ++n) ClearNodeEntry(&gNodeTable[n]);
    if (next != gNodeCount) {
      for (WireSegment* w : wires)
        if (w->node > 0) w->node = renumber[static_cast<size_t>(w->node)];
      gNodeCount = next;
    }
  }

  // Names from labels, in node order; other label objects on a named node conflict.
  std::map<int, std::vector<WireSegment*>> labelled;
  // Ground is left out so that a label cannot replace its name "0". Within a node the wires stay
  // in list order, so the first labelled one gives the name.
  for (WireSegment* w : wires)
    if (w->node > 0 && w->label != nullptr) labelled[w->node].push_back(w);
  for (auto& [node, list] : labelled) {
    const NodeLabel* naming = list.front()->label;
    CopyText(gNodeTable[node].name, naming->name, sizeof gNodeTable[node].name);
    gNodeTable[node].state = 0;
    NoteNumericLabel(naming->name);
    for (size_t i = 1; i < list.size(); ++i) {
      if (list[i]->label == naming || gMapFile == nullptr) continue;
      std::fprintf(gMapFile, "ERROR: conflicting wire label %s assigned to node %s\n\n", list[i]->label->name,
                   naming->name);
      gBadNodeLabelCount++;
    }
  }
  return 1;
}

// Works in two passes over the part list. The first must be complete before the second starts, so
// that a pin meeting another part's pin can already see the wire or ground node that pin has.
int AssignPinNodes() {
  ConnectBatch batch;
  const PinGrid& pins = gConnectIndex->PinIndex();
  std::vector<WireSegment*> near;
  std::vector<const IndexedPin*> at;
  auto kindOf = [](const PartRecord* p) { return p->symbol->kind; };
  GroundLines grounds;
  grounds.Build();

  // Pass 1: pins on wires or ground.
  ForEach(gPartList, [&](PartRecord* p) {
    if (!InBlock(p) || p->pins == nullptr) return;
    int kind = kindOf(p);
    if (kind != SYMBOL_KIND_PART && kind != SYMBOL_KIND_POWER_RAIL && kind != SYMBOL_KIND_IO_PIN && kind != SYMBOL_KIND_NODE_LABEL)
      return;
    for (int n = 0; n < p->symbol->pinCount; ++n) {
      PinEndpoints e{};
      GetPartPinEndpoints(p, n, &e);
      PartPin& pin = p->pins[n];
      // Leaves the pin open for the second pass unless a wire or ground claims it below.
      pin.node = -1;
      gConnectIndex->wires.Query(e.x, e.y, e.x, e.y, &near);
      WireSegment* wire = nullptr;
      for (WireSegment* w : near)
        if (w->owner == gCurrentBlock && !w->disabled && ClassifyPointOnWire(e.x, e.y, w) != ON_SPAN_NONE) {
          wire = w;
          break;
        }
      // The range is checked before the node number indexes the table; a pin whose wire fails the
      // check is still tried against ground.
      if (wire != nullptr && wire->node >= 0 && wire->node < gNodeTableCapacity) {
        pin.node = wire->node;
        gNodeTable[pin.node].connections++;
        gNodeTable[pin.node].pins++;
        if (wire->label != nullptr && pin.label != nullptr && wire->label != pin.label) {
          if (gMapFile != nullptr) {
            std::fprintf(gMapFile, "ERROR: pin %s(%d) label %s conflicts", p->reference, n, pin.label->name);
            std::fprintf(gMapFile, " with wire label %s\n\n", wire->label->name);
          }
          gBadNodeLabelCount++;
        }
        // A wire takes precedence over ground. If that wire is itself grounded, its node is
        // already 0.
        continue;
      }
      if (grounds.At(e.x, e.y) != nullptr) {
        pin.node = 0;
        gNodeTable[0].connections++;
        gNodeTable[0].pins++;
      }
    }
  });

  // Pass 2: pins not on a wire share nodes with pins at the same place; pin names name nodes.
  bool failed = false;
  ForEach(gPartList, [&](PartRecord* p) {
    // Returning from the lambda ends only one part, so after a failure this flag makes the
    // remaining calls do nothing.
    if (failed || !InBlock(p) || p->pins == nullptr) return;
    int kind = kindOf(p);
    if (kind == SYMBOL_KIND_GROUND) return;
    for (int n = 0; n < p->symbol->pinCount; ++n) {
      PinEndpoints e{};
      GetPartPinEndpoints(p, n, &e);
      PartPin& pin = p->pins[n];
      const char* text = "";
      // Chooses the text that may name the node. An I/O pin with an empty value falls back to its
      // reference, and a plain part counts only when the pin carries a label.
      if (kind == SYMBOL_KIND_POWER_RAIL) text = p->reference;
      else if (kind == SYMBOL_KIND_IO_PIN) text = p->value[0] != '\0' ? p->value : p->reference;
      else if (kind == SYMBOL_KIND_NODE_LABEL) text = p->value;
      else if (kind == SYMBOL_KIND_PART && pin.label != nullptr) text = pin.label->name;
      // Pins numbered by the first pass, or earlier in this one as another pin's partner, skip to
      // the naming step and are not counted again.
      if (pin.node == -1) {
        int fresh = NewNodeEntry();
        if (fresh < 0) {
          failed = true;
          return;
        }
        pin.node = fresh;
        const IndexedPin* other = nullptr;
        pins.Query(e.x, e.y, e.x, e.y, &at);
        for (const IndexedPin* c : at) {
          if (c->part == p || !InBlock(c->part) || kindOf(c->part) == SYMBOL_KIND_GROUND || c->part->pins == nullptr)
            continue;
          PinEndpoints ce{};
          GetPartPinEndpoints(c->part, c->pin, &ce);
          // It is enough for this pin's connection point to lie anywhere on the other pin's line;
          // the two connection points need not coincide.
          if (!OnPinLine(e.x, e.y, ce)) continue;
          other = c;
          break;
        }
        // Neither pin had a node, so both are entered now with a count of 2. When the partner's
        // own turn comes it is no longer at -1, which keeps the count right.
        if (other != nullptr && other->part->pins[other->pin].node < 0) {
          other->part->pins[other->pin].node = fresh;
          gNodeTable[fresh].connections = 2;
          gNodeTable[fresh].pins = 2;
          gNodeTable[fresh].state = 1;
        } else if (other != nullptr && other->part->pins[other->pin].node < gNodeTableCapacity) {
          // The partner already has a node, from a wire or an earlier pin, so this pin joins it
          // and raises its counts by one.
          int m = other->part->pins[other->pin].node;
          pin.node = m;
          gNodeTable[m].connections++;
          gNodeTable[m].pins++;
        } else {
          gNodeTable[fresh].connections = 1;
          gNodeTable[fresh].pins = 1;
          gNodeTable[fresh].state = 1;
        }
      }
      // Guards the table access below.
      if (pin.node < 0 || pin.node >= gNodeTableCapacity) continue;
      gNodeCount = std::max(gNodeCount, pin.node + 1);
      if (text == nullptr || text[0] == '\0') continue;
      CircuitNode& node = gNodeTable[pin.node];
      if (pin.node == 0) {
        if (kind == SYMBOL_KIND_POWER_RAIL)
          ShowWarningMessage("Power rail %s output connected to ground node", text);
        else
          ShowWarningMessage("Part %s pin# %d pin label: %s assigned to ground node", p->reference, n + 1, text);
      } else if (node.name[0] == '\0') {
        // The first text to reach an unnamed node becomes its name; later ones are only compared
        // with it.
        CopyText(node.name, text, sizeof node.name);
        node.state = 0;
        NoteNumericLabel(text);
      } else if (strcasecmp(node.name, text) != 0) {
        // Names that differ only in letter case, such as "VCC" and "vcc", do not get here. A
        // differing label on a plain part's pin raises the count without a message.
        gBadNodeLabelCount++;
        if (kind == SYMBOL_KIND_POWER_RAIL) {
          ShowWarningMessage("Power rail %s shorted to node %s", text, node.name);
          if (gMapFile) std::fprintf(gMapFile, "ERROR: power rail %s shorted to node %s\n\n", text, node.name);
        } else if (kind == SYMBOL_KIND_IO_PIN) {
          ShowWarningMessage("I/O pin %s(%s) shorted to node %s", p->reference, text, node.name);
          if (gMapFile) std::fprintf(gMapFile, "ERROR: I/O pin %s(%s) shorted to node %s\n\n", p->reference, text, node.name);
        } else if (kind == SYMBOL_KIND_NODE_LABEL) {
          ShowWarningMessage("Label pin %s shorted to node %s", text, node.name);
          if (gMapFile) std::fprintf(gMapFile, "ERROR: label pin %s shorted to node %s\n\n", text, node.name);
        }
      }
    }
  });
  return failed ? -1 : 1;
}
