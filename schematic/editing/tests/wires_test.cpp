// The wire clean-ups and the automatic junction dots on pages built in code.
#include "connect_support.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/junctions.h"
#include "editing/wires.h"
#include "netlist/connectivity.h"

namespace {

using WireList = std::vector<std::vector<int>>;
using DotList = std::vector<std::pair<int, int>>;

// Builds small pages of wires, dots, labels and parts in code, runs a wire or junction operation
// and compares the resulting lists. An expected wire reads direction, x1, y1, x2, y2, with 1
// horizontal and 2 vertical, and its place in the list counts too. The live lists are shared
// globals, so a test that needs a second page frees them before drawing it. Automatic junctions
// are switched on before each test, since without them RedoConnections rebuilds nothing.
class WiresTest : public ConnectTestBase {
 protected:
  void SetUp() override {
    ConnectTestBase::SetUp();
    gAutoJunctionMode = 1;
  }
};

// Orientation picks the corner of the L: for a band from (0, 0) to (80, 40), 1 runs horizontally
// first and bends at (80, 0), 2 runs vertically first and bends at (0, 40). A band with no height
// or no width gives one wire, and a one-unit band gives none.
TEST_F(WiresTest, BandsBecomeOneOrTwoNormalisedWires) {
  struct Case {
    int x1, y1, x2, y2, orientation, made;
    WireList wires;
  } cases[] = {
      {0, 0, 80, 40, 1, 2, {{1, 0, 0, 80, 0}, {2, 80, 0, 80, 40}}},
      {0, 0, 80, 40, 2, 2, {{2, 0, 0, 0, 40}, {1, 0, 40, 80, 40}}},
      {0, 0, 0, 40, 1, 1, {{2, 0, 0, 0, 40}}},  // the empty horizontal leg's record is reused
      {80, 16, 8, 16, 1, 1, {{1, 8, 16, 80, 16}}},
      {0, 0, 1, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    EXPECT_EQ(AddRubberBandWires(c.x1, c.y1, c.x2, c.y2, c.orientation), c.made);
    EXPECT_EQ(Wires(), c.wires);
    // dx and dy must follow the swapped ends: the band drawn from x 80 back to 8 is stored as 8 to
    // 80, so its dx is 72 and not -72.
    for (WireSegment* w = gWireList.head; w; w = w->next) {
      EXPECT_EQ(w->owner, gCurrentBlock);
      EXPECT_EQ(w->dx, w->x2 - w->x1);
      EXPECT_EQ(w->dy, w->y2 - w->y1);
    }
    FreeLiveObjectLists();
  }
}

TEST_F(WiresTest, CollinearWiresMergeUnlessADotOrAnotherBlockKeepsThemApart) {
  Wire(0, 0, 40, 0);
  Wire(40, 0, 80, 0);
  Wire(0, 40, 60, 40);
  Wire(40, 40, 100, 40);
  Wire(0, 80, 80, 80);
  Wire(16, 80, 32, 80);
  // Three pairs, three merges: ends that touch at x 40, an overlap from 40 to 60, and a wire from
  // 16 to 32 lying wholly inside another.
  EXPECT_EQ(MergeCollinearWires(), 3);
  EXPECT_EQ(Wires(), (WireList{{1, 0, 0, 80, 0}, {1, 0, 40, 100, 40}, {1, 0, 80, 80, 80}}));
  FreeLiveObjectLists();
  Wire(0, 0, 40, 0);
  Wire(40, 0, 80, 0);
  Dot(40, 0);
  CircuitBlock* other = NewCircuitBlock();
  Wire(0, 40, 40, 40);
  // This pair also meets end to end, at (40, 40); the differing owner is what holds it apart.
  Wire(40, 40, 80, 40)->owner = other;
  EXPECT_EQ(MergeCollinearWires(), 0);
  EXPECT_EQ(gWireList.count, 4);
}

TEST_F(WiresTest, AMergedWireKeepsALabel) {
  Wire(0, 0, 40, 0);
  NodeLabel* label = Label("N", 48, 0);
  Wire(40, 0, 80, 0)->label = label;
  MergeCollinearWires();
  ASSERT_EQ(gWireList.count, 1);
  EXPECT_EQ(gWireList.head->label, label);
}

TEST_F(WiresTest, WiresSplitAtDotsInsideThemAndNotAtTheirEnds) {
  Wire(0, 0, 80, 0);
  Wire(40, -40, 40, 40);
  Dot(40, 0);
  // A dot on an end must not cut off a zero-length piece. The dot at (40, 0) cuts both wires, so
  // two become four.
  Dot(80, 0);
  SplitWiresAtJunctions();
  EXPECT_EQ(Wires(), (WireList{{1, 0, 0, 40, 0}, {2, 40, -40, 40, 0}, {1, 40, 0, 80, 0}, {2, 40, 0, 40, 40}}));
}

TEST_F(WiresTest, ZeroLengthWiresAreRemoved) {
  Wire(0, 0, 40, 0);
  // One unit off in both axes still counts as zero length, while the wire two units long below is
  // kept.
  WireSegment* stub = Wire(10, 10, 11, 11);
  stub->direction = 1;
  Wire(20, 20, 20, 20);
  Wire(0, 8, 2, 8);
  RemoveZeroLengthWires();
  EXPECT_EQ(Wires(), (WireList{{1, 0, 0, 40, 0}, {1, 0, 8, 2, 8}}));
  EXPECT_EQ(gCurrentBlock->renumber, 1);
}

TEST_F(WiresTest, AWireRunningBetweenFacingPinsOfATwoPinPartIsRemoved) {
  SymbolRecord* r = Resistor();
  Wire(84, 100, 116, 100);
  Wire(84, 200, 116, 200);
  PartRecord* part = Part(r, "R1", 100, 100);
  EXPECT_EQ(RemoveWireBetweenPins(part), 1);
  EXPECT_EQ(gWireList.count, 1);
  // Turned a quarter: the pins face each other vertically; this wire is horizontal.
  PartRecord* turned = Part(r, "R2", 100, 200, {1});
  EXPECT_EQ(RemoveWireBetweenPins(turned), 0);
  // Both pins have 4 as their first value, where the facing pins of the next symbol have 2 and 4,
  // so a wire between them is kept.
  SymbolRecord* sameWay = Symbol(SYMBOL_KIND_PART, {{4, -16, 0, -8, 1, 0, "A"}, {4, 16, 0, 8, 2, 0, "B"}});
  EXPECT_EQ(RemoveWireBetweenPins(Part(sameWay, "R3", 100, 200)), 0);
  SymbolRecord* three = Symbol(SYMBOL_KIND_PART, {{2, -16, 0, -8, 1, 0, "A"}, {4, 16, 0, 8, 2, 0, "B"}, {1, 0, -16, -8, 3, 0, "C"}});
  EXPECT_EQ(RemoveWireBetweenPins(Part(three, "U1", 100, 200)), 0);
  EXPECT_EQ(gWireList.count, 1);
}

TEST_F(WiresTest, TJointsGetADotCornersAndCrossingsDoNot) {
  Wire(0, 40, 80, 40);
  WireSegment* t = Wire(40, 40, 40, 80);
  EXPECT_GE(AddWireJunctions(t), 1);
  EXPECT_EQ(Dots(), (DotList{{40, 40}}));
  FreeLiveObjectLists();
  Wire(0, 0, 40, 0);
  WireSegment* corner = Wire(40, 0, 40, 40);
  AddWireJunctions(corner);
  // Passes through (20, 0) with neither wire ending there, so the two stay unconnected.
  WireSegment* crossing = Wire(20, -40, 20, 40);
  AddWireJunctions(crossing);
  EXPECT_TRUE(Dots().empty());
}

TEST_F(WiresTest, ThreeEndsWithACrossDirectionMeetAtOneDot) {
  Wire(0, 40, 40, 40);
  Wire(40, 40, 80, 40);
  WireSegment* down = Wire(40, 40, 40, 80);
  AddWireJunctions(down);
  EXPECT_EQ(Dots(), (DotList{{40, 40}}));
  WireSegment* up = Wire(40, 0, 40, 40);
  AddWireJunctions(up);
  EXPECT_EQ(Dots(), (DotList{{40, 40}}));
}

TEST_F(WiresTest, PinsGetADotInsideAWireOrWithAThirdConnection) {
  SymbolRecord* r = Resistor();
  Wire(0, 100, 200, 100);
  // Pin 1 of R2 lies inside the wire: the pin and the two halves make three connections.
  PartRecord* r2 = Part(r, "R2", 116, 100);
  PinEndpoints e{};
  GetPartPinEndpoints(r2, 0, &e);
  EXPECT_EQ(e.x, 100);
  EXPECT_EQ(CountPinConnections(e), 2);
  EXPECT_EQ(AddPartPinJunctions(r2), 2);  // its other pin at (132, 100) is inside the wire too
  EXPECT_EQ(Dots(), (DotList{{100, 100}, {132, 100}}));
  FreeLiveObjectLists();
  FreeAllParts();
  // A pin at a wire's end alone needs no dot; another wire end there makes one.
  Wire(0, 100, 100, 100);
  PartRecord* r3 = Part(r, "R3", 116, 100);
  EXPECT_EQ(AddPartPinJunctions(r3), 0);
  Wire(100, 100, 100, 160);
  EXPECT_EQ(AddPartPinJunctions(r3), 1);
  EXPECT_EQ(Dots(), (DotList{{100, 100}}));
}

TEST_F(WiresTest, NoAutomaticDotAtTheOriginOrOnAnotherDot) {
  EXPECT_EQ(AddJunctionAt(0, 0), nullptr);
  EXPECT_NE(AddJunctionAt(8, 0), nullptr);
  EXPECT_EQ(AddJunctionAt(8, 0), nullptr);
  JunctionDot* d = gJunctionList.head;
  // The area is relative to the dot: it starts at -3 although the dot sits at x 8.
  EXPECT_EQ(d->area[0], -3);
  EXPECT_EQ(d->area[3], 3);
  EXPECT_EQ(d->owner, gCurrentBlock);
}

TEST_F(WiresTest, PruningRemovesDotsLeftWithTwoConnectionsAndJoinsTheWires) {
  Wire(0, 40, 40, 40);
  Wire(40, 40, 80, 40);
  WireSegment* stub = Wire(40, 40, 40, 80);
  Dot(40, 40);
  // Three wire ends still need the dot. With the stub gone two are left, and the halves become one
  // wire from 0 to 80.
  EXPECT_EQ(RemoveUnneededJunctions(), 0);
  DeleteWire(stub);
  EXPECT_EQ(RemoveUnneededJunctions(), 1);
  EXPECT_TRUE(Dots().empty());
  EXPECT_EQ(Wires(), (WireList{{1, 0, 40, 80, 40}}));
}

TEST_F(WiresTest, ADotFoundBySizeScaledWithTheSheet) {
  Dot(100, 100);
  gSheetScale = 2;
  // The cursor is 6 units off on both axes: the dot's half width of 3, doubled at scale 2, just
  // reaches it, and at scale 1 it does not.
  gCursorPos = POINT{106, 94};
  EXPECT_NE(FindJunctionAtCursor(), nullptr);
  gSheetScale = 1;
  EXPECT_EQ(FindJunctionAtCursor(), nullptr);
}

TEST_F(WiresTest, RedoConnectionsRebuildsDotsAndWithAutoJunctionsOffOnlySaysSo) {
  Wire(0, 40, 80, 40);
  Wire(40, 40, 40, 80);
  Wire(20, 0, 20, 80);  // crosses, no dot
  Dot(60, 40);          // joins nothing
  gAutoJunctionMode = 0;
  RedoConnections();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Auto junction mode not selected"}));
  EXPECT_EQ(gJunctionList.count, 1);
  gAutoJunctionMode = 1;
  RedoConnections();
  EXPECT_EQ(Dots(), (DotList{{40, 40}}));
  // The horizontal wire is split at the new dot, its second half going to the end of the list. The
  // crossing at (20, 40) splits nothing, and the dot at (60, 40) is gone without leaving a cut.
  EXPECT_EQ(Wires(), (WireList{{1, 0, 40, 40, 40}, {2, 40, 40, 40, 80}, {2, 20, 0, 20, 80}, {1, 40, 40, 80, 40}}));
  for (WireSegment* w = gWireList.head; w; w = w->next) {
    EXPECT_EQ(w->selected, 0);
    EXPECT_EQ(w->color, gDefaultColors.wire);
  }
  EXPECT_EQ(gCurrentBlock->renumber, 1);
}

}  // namespace
