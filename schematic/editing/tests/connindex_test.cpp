// The grid indexes of a batch against a plain scan of the lists: every query must give exactly the
// wires (or pins) whose box meets the query box, in list order, on sheets made to trouble a grid -
// ends on cell borders, zero-length and overlapping wires, diagonal wires, coordinates at the int
// limits, a far outlier, wires longer than the grid takes - and after wires are moved, split,
// appended and deleted while the batch runs.
#include <climits>
#include <functional>
#include <random>
#include "connect_support.h"
#include "editing/connindex.h"
#include "editing/junctions.h"
#include "editing/wires.h"
#include "netlist/connectivity.h"

namespace {

struct Box {
  int x1, y1, x2, y2;
};

bool Meets(int ax1, int ay1, int ax2, int ay2, const Box& b) {
  return std::max(ax1, ax2) >= b.x1 && std::min(ax1, ax2) <= b.x2 && std::max(ay1, ay2) >= b.y1 &&
         std::min(ay1, ay2) <= b.y2;
}

class ConnIndexTest : public ConnectTestBase {
 protected:
  // Wires given as {x1, y1, x2, y2}; the direction follows the ends (0 for a diagonal wire).
  static void Sheet(const std::vector<Box>& wires) {
    for (const Box& b : wires) {
      WireSegment* w = NewWire();
      w->x1 = b.x1, w->y1 = b.y1, w->x2 = b.x2, w->y2 = b.y2;
      w->direction = b.y1 == b.y2 ? 1 : b.x1 == b.x2 ? 2 : 0;
      w->owner = gCurrentBlock;
    }
  }
  static std::vector<WireSegment*> Scan(const Box& b) {
    std::vector<WireSegment*> out;
    for (WireSegment* w = gWireList.head; w != nullptr; w = w->next)
      if (Meets(w->x1, w->y1, w->x2, w->y2, b)) out.push_back(w);
    return out;
  }
  // The boxes to ask about: each wire's box, its ends and the points beside them, points around
  // the cell corners near the origin, and boxes at and across the int limits.
  static std::vector<Box> Questions() {
    std::vector<Box> out;
    auto point = [&](long long x, long long y) {
      if (x >= INT_MIN && x <= INT_MAX && y >= INT_MIN && y <= INT_MAX)
        out.push_back(Box{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y)});
    };
    for (WireSegment* w = gWireList.head; w != nullptr; w = w->next) {
      out.push_back(Box{std::min(w->x1, w->x2), std::min(w->y1, w->y2), std::max(w->x1, w->x2), std::max(w->y1, w->y2)});
      for (int d : {-1, 0, 1}) {
        point(static_cast<long long>(w->x1) + d, w->y1);
        point(w->x2, static_cast<long long>(w->y2) + d);
      }
    }
    for (int x : {-129, -65, -64, -63, -1, 0, 1, 63, 64, 65, 127, 128})
      for (int y : {-65, -64, -1, 0, 63, 64}) point(x, y);
    for (int x : {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX})
      for (int y : {INT_MIN, 0, INT_MAX}) point(x, y);
    out.push_back(Box{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    out.push_back(Box{-200, -200, 200, 200});
    out.push_back(Box{INT_MAX - 300, INT_MAX - 300, INT_MAX, INT_MAX});
    out.push_back(Box{INT_MIN, INT_MIN, INT_MIN + 300, INT_MIN + 300});
    out.push_back(Box{-64, 0, 64, 0});
    return out;
  }
  // Every question answered by the index as by the scan; ordinals rise in list order.
  static void ExpectIndexMatchesScan(const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(gConnectIndex, nullptr);
    const WireGrid& grid = gConnectIndex->wires;
    long previous = -1;
    for (WireSegment* w = gWireList.head; w != nullptr; w = w->next) {
      const long ordinal = grid.Ordinal(w);
      EXPECT_GT(ordinal, previous);
      previous = ordinal;
    }
    std::vector<WireSegment*> found;
    std::vector<std::pair<long, WireSegment*>> slots;
    for (const Box& b : Questions()) {
      SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
      const std::vector<WireSegment*> expected = Scan(b);
      grid.Query(b.x1, b.y1, b.x2, b.y2, &found);
      EXPECT_EQ(found, expected);
      grid.QuerySlots(b.x1, b.y1, b.x2, b.y2, &slots);
      ASSERT_EQ(slots.size(), expected.size());
      for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].second, expected[i]);
        EXPECT_EQ(slots[i].first, grid.Ordinal(expected[i]));
      }
    }
  }
  // While one batch runs: every third wire moved (its ends pulled to a new place and re-indexed),
  // wires split at a point inside them, wires appended, every fifth wire deleted.
  static void Churn(const std::function<Box(const WireSegment*, int)>& moveTo) {
    std::vector<WireSegment*> wires;
    for (WireSegment* w = gWireList.head; w != nullptr; w = w->next) wires.push_back(w);
    for (size_t i = 0; i < wires.size(); i += 3) {
      const Box b = moveTo(wires[i], static_cast<int>(i));
      wires[i]->x1 = b.x1, wires[i]->y1 = b.y1, wires[i]->x2 = b.x2, wires[i]->y2 = b.y2;
      gConnectIndex->wires.Update(wires[i]);
    }
    ExpectIndexMatchesScan("after moves");
    // (Only wires whose length an int holds: the split works out the lengths of both halves.)
    auto splits = [](int a, int b) { return static_cast<long long>(b) - a >= 2 && static_cast<long long>(b) - a <= INT_MAX; };
    for (WireSegment* w : wires) {
      if (w->direction == 1 && w->y1 == w->y2 && splits(w->x1, w->x2)) SplitWire(w, w->x1 + (w->x2 - w->x1) / 2, w->y1);
      if (w->direction == 2 && w->x1 == w->x2 && splits(w->y1, w->y2)) SplitWire(w, w->x1, w->y1 + (w->y2 - w->y1) / 2);
    }
    ExpectIndexMatchesScan("after splits");
    for (size_t i = 0; i < wires.size(); i += 2) {
      const Box b = moveTo(wires[i], static_cast<int>(i) + 1);
      WireSegment* w = NewWire();
      w->x1 = b.x1, w->y1 = b.y1, w->x2 = b.x2, w->y2 = b.y2;
      w->owner = gCurrentBlock;
      gConnectIndex->wires.Insert(w);
      gConnectIndex->wires.Insert(w);  // a second insertion changes nothing
    }
    ExpectIndexMatchesScan("after appends");
    for (size_t i = 0; i < wires.size(); i += 5) DeleteWire(wires[i]);
    ExpectIndexMatchesScan("after deletions");
  }
};

struct HostileSheet {
  const char* name;
  std::vector<Box> wires;
};

const std::vector<HostileSheet>& HostileSheets() {
  static const std::vector<HostileSheet> sheets = {
      {"empty", {}},
      {"one wire", {{8, 8, 40, 8}}},
      {"ends on cell borders",
       {{0, 0, 64, 0}, {64, 0, 128, 0}, {63, -1, 63, 65}, {64, -64, 64, 64}, {-64, -65, -1, -65},
        {-1, -1, -1, 63}, {-65, 0, 0, 0}, {127, 64, 192, 64}}},
      {"zero length and overlapping",
       {{16, 16, 16, 16}, {16, 16, 16, 16}, {0, 16, 48, 16}, {8, 16, 40, 16}, {0, 16, 48, 16}, {48, 16, 96, 16},
        {-8, -8, -8, -8}, {64, 64, 64, 64}}},
      {"diagonal", {{0, 0, 64, 64}, {64, 0, 0, 64}, {-100, 30, 300, -70}, {10, 10, 20, 10}}},
      {"int limits",
       {{INT_MIN, INT_MIN, INT_MIN + 40, INT_MIN}, {INT_MAX - 40, INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, INT_MIN, INT_MAX, INT_MIN + 100}, {INT_MIN, INT_MAX - 8, INT_MIN, INT_MAX}, {0, 0, 32, 0},
        {INT_MIN, 0, INT_MAX, 0}, {0, INT_MIN, 0, INT_MAX}}},
      {"far outlier", {{0, 0, 40, 0}, {40, 0, 40, 40}, {0, 40, 40, 40}, {1000000000, -1000000000, 1000000040, -1000000000}}},
      {"longer than a grid takes", {{0, 0, 100000, 0}, {50000, -30000, 50000, 30000}, {10, 0, 10, 0}, {0, 0, 0, 20000}}},
  };
  return sheets;
}

TEST_F(ConnIndexTest, WireQueriesEqualAPlainScanOnHostileSheets) {
  for (const HostileSheet& sheet : HostileSheets()) {
    SCOPED_TRACE(sheet.name);
    FreeLiveObjectLists();
    Sheet(sheet.wires);
    ConnectBatch batch;
    ExpectIndexMatchesScan("built");
    // Moves stay clear of overflow: near a limit the wire is pulled back towards the origin.
    Churn([](const WireSegment* w, int i) {
      const int x = w->x1 / 2 + 24 * (i % 5), y = w->y1 / 2 - 8 * (i % 3);
      return Box{x, y, x + 8 * (i % 4), y};
    });
  }
}

TEST_F(ConnIndexTest, WireQueriesEqualAPlainScanOnRandomSheets) {
  for (std::mt19937::result_type seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    FreeLiveObjectLists();
    std::mt19937 random(seed);
    // Short wires on a few cells around the origin, some far out; the spread decides whether the
    // grid gets one bucket per cell or a hashed table.
    const int spread = seed % 4 == 0 ? 1 << 28 : 400;
    auto coordinate = [&] { return static_cast<int>(random() % (2 * spread)) - spread; };
    std::vector<Box> wires;
    const int count = 1 + static_cast<int>(random() % 120);
    for (int i = 0; i < count; ++i) {
      const int x = coordinate(), y = coordinate(), length = static_cast<int>(random() % 200);
      wires.push_back(random() % 2 ? Box{x, y, x + length, y} : Box{x, y, x, y + length});
    }
    Sheet(wires);
    ConnectBatch batch;
    ExpectIndexMatchesScan("built");
    Churn([&](const WireSegment*, int i) {
      const int x = coordinate(), y = coordinate();
      return i % 2 ? Box{x, y, x + 70, y} : Box{x, y, x, y + 130};
    });
  }
}

TEST_F(ConnIndexTest, PinQueriesEqualAPlainScan) {
  SymbolRecord* r = Resistor();
  SymbolRecord* tall = Symbol(SYMBOL_KIND_PART, {{1, 0, -20000, 0, 1, 0, "T"}, {3, 0, 64, 0, 2, 0, "U"}});
  const std::vector<std::pair<int, int>> places = {{0, 0},      {64, 0},     {-64, 64},        {16, 16},
                                                   {48, -16},   {0, 0},      {100000000, 50}, {-100000000, -100000000},
                                                   {INT_MAX / 2, INT_MIN / 2}};
  for (bool far : {false, true}) {
    SCOPED_TRACE(far);
    FreeAllParts();
    int k = 0;
    for (const auto& [x, y] : places) {
      if (!far && std::abs(static_cast<long long>(x)) > 1000000) continue;
      Part(k % 3 == 2 ? tall : r, "X", x, y, k % 2 ? std::vector<int>{1} : std::vector<int>{});
      k++;
    }
    // The expected answer: each part's pins in part order, then pin order.
    std::vector<PinEndpoints> all;
    for (PartRecord* p = gPartList.head; p != nullptr; p = p->next)
      for (int n = 0; n < p->symbol->pinCount; ++n) {
        PinEndpoints e{};
        GetPartPinEndpoints(p, n, &e);
        all.push_back(e);
      }
    std::vector<Box> questions = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-100, -100, 100, 100}};
    for (const PinEndpoints& e : all)
      for (int d : {-1, 0, 1}) {
        questions.push_back(Box{e.x + d, e.y, e.x + d, e.y});
        questions.push_back(Box{e.farX, e.farY + d, e.farX, e.farY + d});
      }
    ConnectBatch batch;
    std::vector<const IndexedPin*> found;
    for (const Box& b : questions) {
      SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
      gConnectIndex->PinIndex().Query(b.x1, b.y1, b.x2, b.y2, &found);
      std::vector<std::vector<int>> got, expected;
      for (const IndexedPin* p : found) got.push_back({p->x, p->y, p->farX, p->farY});
      for (const PinEndpoints& e : all)
        if (Meets(e.x, e.y, e.farX, e.farY, b)) expected.push_back({e.x, e.y, e.farX, e.farY});
      EXPECT_EQ(got, expected);
    }
  }
}

// Dots looked up by point while a batch runs give what a walk of the dot list gives, as dots come
// and go: several at one point, disabled ones, ones of another block, and points at the limits.
TEST_F(ConnIndexTest, DotLookupsEqualAWalkOfTheList) {
  CircuitBlock* other = NewCircuitBlock();
  const std::vector<std::pair<int, int>> points = {{8, 8},  {8, 8},      {64, 0},       {-64, -64},      {INT_MIN, INT_MAX},
                                                   {0, 8},  {INT_MAX, 0}, {8, 8},        {1 << 20, 1 << 20}};
  std::vector<std::pair<int, int>> asked = points;
  asked.emplace_back(9, 8);
  asked.emplace_back(0, 0);
  auto walk = [&](int x, int y) {
    std::pair<bool, bool> r{false, false};  // any block, enabled of the current block
    for (JunctionDot* d = gJunctionList.head; d != nullptr; d = d->next) {
      if (d->x != x || d->y != y) continue;
      r.first = true;
      if (d->owner == gCurrentBlock && !d->disabled) r.second = true;
    }
    return r;
  };
  ConnectBatch batch;
  std::vector<JunctionDot*> dots;
  for (size_t i = 0; i < points.size(); ++i) {
    JunctionDot* d = NewJunction();
    d->x = points[i].first, d->y = points[i].second;
    d->owner = i % 4 == 3 ? other : gCurrentBlock;
    d->disabled = i % 3 == 1;
    gConnectIndex->dots.Add(d->x, d->y, d->owner, d->disabled);
    dots.push_back(d);
  }
  // Enough dots at other points for the table to grow while it is in use.
  for (int i = 0; i < 300; ++i) AddJunctionAt(16 * i + 3, -5 * i - 1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const auto& [x, y] : asked) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const auto [any, enabled] = walk(x, y);
      EXPECT_EQ(gConnectIndex->dots.AnyAt(x, y), any);
      EXPECT_EQ(JunctionAtPoint(x, y), enabled);
    }
    for (int i = 0; i < 300; i += 2 + round) {
      for (JunctionDot* d = gJunctionList.head; d != nullptr; d = d->next)
        if (d->x == 16 * i + 3 && d->y == -5 * i - 1) {
          DeleteJunction(d);
          break;
        }
      EXPECT_FALSE(gConnectIndex->dots.AnyAt(16 * i + 3, -5 * i - 1));
    }
    // One dot of each repeated point goes.
    for (JunctionDot*& d : dots)
      if (d != nullptr && d->x == 8 && d->y == 8) {
        DeleteJunction(d);
        d = nullptr;
        break;
      }
  }
}

}  // namespace
