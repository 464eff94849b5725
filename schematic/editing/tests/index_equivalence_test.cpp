// The batch clean-ups find their wires, dots and pins through grid indexes; on random sheets they
// must give exactly what the rules give when every wire is looked at in list order.
#include <random>
#include "connect_support.h"
#include "core/settings.h"
#include "editing/junctions.h"
#include "editing/wires.h"

namespace {

class IndexEquivalenceTest : public ConnectTestBase {
 protected:
  // Short wires on a small grid, so that they meet, cross, overlap and share ends often; a few
  // dots, some disabled or of another block; some wires of another block.
  void RandomSheet(std::mt19937& random, int wires, CircuitBlock* other) {
    auto coordinate = [&random] { return 8 * static_cast<int>(random() % 12); };
    for (int i = 0; i < wires; ++i) {
      int x = coordinate(), y = coordinate(), length = 8 * (1 + static_cast<int>(random() % 5));
      WireSegment* w = random() % 2 ? Wire(x, y, x + length, y) : Wire(x, y, x, y + length);
      if (random() % 10 == 0) w->owner = other;
      w->selected = random() % 4 != 0;
    }
    for (int i = 0; i < wires / 6; ++i) {
      JunctionDot* d = Dot(coordinate(), coordinate());
      if (random() % 5 == 0) d->disabled = 1;
      if (random() % 7 == 0) d->owner = other;
    }
  }
  // The merge rule as written: each wire A in list order against the wires after it, the scan
  // starting again after every deletion.
  static void ReferenceMerge() {
    for (WireSegment* a = gWireList.head; a != nullptr; a = a->next) {
      bool again = true;
      while (again) {
        again = false;
        for (WireSegment* b = a->next; b != nullptr; b = b->next) {
          if (b->owner != a->owner || b->direction != a->direction) continue;
          if (!(b->x1 >= a->x1 && b->y1 >= a->y1 && b->x2 <= a->x2 && b->y2 <= a->y2)) {
            int x = 0, y = 0;
            int r = IntersectWires(a, b, &x, &y);
            if (!((r == WIRES_COMMON_END && !JunctionAtPoint(x, y)) || r == WIRES_COLLINEAR_OVERLAP)) continue;
            a->x1 = std::min(a->x1, b->x1);
            a->y1 = std::min(a->y1, b->y1);
            a->x2 = std::max(a->x2, b->x2);
            a->y2 = std::max(a->y2, b->y2);
            UpdateWireLength(a);
            if (a->label == nullptr) a->label = b->label;
          }
          DeleteWire(b);
          again = true;
          break;
        }
      }
    }
  }
  struct Snapshot {
    std::vector<std::vector<int>> wires;
    std::vector<std::pair<int, int>> dots;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Take() { return Snapshot{Wires(), Dots()}; }
  void Rebuild(std::mt19937::result_type seed, int wires, CircuitBlock* other) {
    FreeLiveObjectLists();
    std::mt19937 random(seed);
    RandomSheet(random, wires, other);
  }
};

TEST_F(IndexEquivalenceTest, BatchResultsEqualTheListOrderRules) {
  gAutoJunctionMode = 1;
  CircuitBlock* other = NewCircuitBlock();
  for (std::mt19937::result_type seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const int wires = 10 + static_cast<int>(seed % 50);
    // Dots of the selected wires.
    Rebuild(seed, wires, other);
    int expectedCount = 0;
    for (WireSegment* w = gWireList.head; w != nullptr; w = w->next)
      if (w->owner == gCurrentBlock && w->selected && AddWireJunctions(w) > 0) expectedCount++;
    const Snapshot expected = Take();
    Rebuild(seed, wires, other);
    EXPECT_EQ(AddJunctionsForSelectedWires(), expectedCount);
    EXPECT_TRUE(Take() == expected);
    // Merging.
    Rebuild(seed, wires, other);
    ReferenceMerge();
    const Snapshot merged = Take();
    Rebuild(seed, wires, other);
    MergeCollinearWires();
    EXPECT_TRUE(Take() == merged);
  }
}

// Two collinear wires and a crossing one end at the left end of T: the dot there brings the count
// of that end back to two, and every other wire of the block walked after it lowers the count
// once more; a corner at T's right end later in the list then gets no dot. The index, which never
// looks at the far wire, must still count it.
TEST_F(IndexEquivalenceTest, WiresThatMeetNothingStillCountInTheDotRule) {
  gAutoJunctionMode = 1;
  for (bool far : {false, true}) {
    SCOPED_TRACE(far);
    FreeLiveObjectLists();
    WireSegment* t = Wire(40, 0, 80, 0);
    Wire(0, 0, 40, 0);
    Wire(16, 0, 40, 0);
    Wire(40, -40, 40, 0);
    if (far) Wire(400, 400, 480, 400);
    Wire(80, 0, 80, 40);
    t->selected = 1;
    EXPECT_EQ(AddJunctionsForSelectedWires(), 1);
    if (far)
      EXPECT_EQ(Dots(), (std::vector<std::pair<int, int>>{{40, 0}}));
    else
      EXPECT_EQ(Dots(), (std::vector<std::pair<int, int>>{{40, 0}, {80, 0}}));
    FreeLiveObjectLists();
  }
}

}  // namespace
