// Pin endpoints on the sheet after every rotation and mirror step, and the wire and pin nodes of
// a block with their names, conflicts and shorts.
#include <cstdio>
#include <string>
#include <vector>
#include "editing/tests/connect_support.h"
#include "netlist/connectivity.h"
#include "netlist/nodetable.h"

namespace {

// Each test draws parts, wires and dots on an empty sheet, runs the numbering and compares the
// node numbers on the wires and pins with the entries of the global node table. The fixture gives
// every test a fresh table of 32 entries and frees it afterwards. Numbering goes through one
// helper that does wires first and pins second, so a pin can take the node of the wire it lies on.
// Conflicts are read back from three places: the map file, which exists only if the test opens it,
// the bad label counter and the message boxes caught by the base class.
class ConnectivityTest : public ConnectTestBase {
 protected:
  void SetUp() override {
    ConnectTestBase::SetUp();
    ASSERT_EQ(ResetNodeTable(32), 1);
    gNodeNumbers[0] = gNodeNumbers[1] = 1;
    gBadNodeLabelCount = 0;
    gMapFile = nullptr;
  }
  void TearDown() override {
    if (gMapFile != nullptr) std::fclose(gMapFile);
    gMapFile = nullptr;
    FreeNodeTable();
    ConnectTestBase::TearDown();
  }
  void OpenMap() { gMapFile = std::tmpfile(); }
  // Needs OpenMap first, as gMapFile is null otherwise. The stream was last written to, so it has
  // to be flushed and rewound before it may be read.
  std::string MapText() {
    std::string text;
    std::fflush(gMapFile);
    std::rewind(gMapFile);
    for (int ch; (ch = std::fgetc(gMapFile)) != EOF;) text += static_cast<char>(ch);
    return text;
  }
  // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
  void Number() {
    ASSERT_EQ(AssignWireNodes(), 1);
    ASSERT_EQ(AssignPinNodes(), 1);
  }
  // The single pin lies at the part's own position, so a ground placed on a wire end touches that
  // wire.
  SymbolRecord* Ground() { return Symbol(SYMBOL_KIND_GROUND, {{1, 0, 0, 8, -1, 0, ""}}); }
};

TEST_F(ConnectivityTest, PinEndpointsAfterEveryTurnAndMirrorAtBothScales) {
  // A right-hand pin at (16, 4) whose line runs in to x = 8, on a part at (200, 100).
  SymbolRecord* symbol = Symbol(SYMBOL_KIND_PART, {{4, 16, 4, 8, 1, 0, "P"}});
  struct Case {
    // Step 1 takes (x, y) to (y, -x) and step 5 takes it to (-x, y). {5, 1} thus moves (16, 4) to
    // (-16, 4) and then to (4, 16). Each turn raises the direction by one, with 4 going to 1, and
    // the mirror swaps 4 for 2.
    std::vector<int> steps;
    int x, y, farX, farY, direction;  // at scale 1, relative to the position
  } cases[] = {
      {{}, 16, 4, 8, 4, 4},           {{1}, 4, -16, 4, -8, 1},       {{1, 1}, -16, -4, -8, -4, 2},
      {{1, 1, 1}, -4, 16, -4, 8, 3},  {{5}, -16, 4, -8, 4, 2},       {{5, 1}, 4, 16, 4, 8, 3},
      {{5, 1, 1}, 16, -4, 8, -4, 4},  {{5, 1, 1, 1}, -4, -16, -4, -8, 1},
  };
  for (int scale : {1, 2}) {
    // The scale stretches the pin's offset but not the part's position: at scale 2 the unturned
    // pin ends at (232, 108).
    gSheetScale = scale;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " steps " << c.steps.size() << " first "
                                      << (c.steps.empty() ? 0 : c.steps[0]));
      PartRecord* part = Part(symbol, "X1", 200, 100, c.steps);
      PinEndpoints e{};
      GetPartPinEndpoints(part, 0, &e);
      EXPECT_EQ(e.part, part);
      EXPECT_EQ(e.x, 200 + scale * c.x);
      EXPECT_EQ(e.y, 100 + scale * c.y);
      EXPECT_EQ(e.farX, 200 + scale * c.farX);
      EXPECT_EQ(e.farY, 100 + scale * c.farY);
      EXPECT_EQ(e.direction, c.direction);
      // Stays 0 even after a quarter turn, when the line runs up and down on the sheet; it follows
      // the pin as the symbol draws it.
      EXPECT_EQ(e.vertical, 0);
      PinEndpoints found{};
      EXPECT_EQ(FindPartPinAtPoint(e.x, e.y, part, &found), 0);
      EXPECT_EQ(FindPartPinAtPoint((e.x + e.farX) / 2, (e.y + e.farY) / 2, part, &found), 0);  // on the pin line
      // One unit off in both axes misses the line whether it lies flat or upright.
      EXPECT_EQ(FindPartPinAtPoint(e.x + 1, e.y + 1, part, &found), -1);
    }
  }
  gSheetScale = 1;
  SymbolRecord* bottom = Symbol(SYMBOL_KIND_PART, {{3, 0, 16, 8, 1, 0, "B"}});
  PinEndpoints e{};
  GetPartPinEndpoints(Part(bottom, "X2", 0, 0), 0, &e);
  EXPECT_EQ(e.farX, 0);
  EXPECT_EQ(e.farY, 8);
  EXPECT_EQ(e.vertical, 1);
  // e still holds the result of the call before, so the zero has to come from this call.
  GetPartPinEndpoints(Part(bottom, "X3", 0, 0), 5, &e);  // a pin the symbol lacks
  EXPECT_EQ(e.direction, 0);
}

TEST_F(ConnectivityTest, CrossingWiresShareANodeOnlyWithADot) {
  WireSegment* h = Wire(0, 40, 80, 40);
  WireSegment* v = Wire(40, 0, 40, 80);
  Number();
  EXPECT_EQ(h->node, 1);
  EXPECT_EQ(v->node, 2);
  // The count includes node 0, the ground node, so two wire nodes make 3.
  EXPECT_EQ(gNodeCount, 3);
  Dot(40, 40);
  ResetNodeTable(32);
  Number();
  EXPECT_EQ(h->node, 1);
  EXPECT_EQ(v->node, 1);
  EXPECT_EQ(gNodeCount, 2);
  EXPECT_EQ(gNodeTable[1].connections, 2);
}

TEST_F(ConnectivityTest, NodesAreNumberedInListOrderWithoutGaps) {
  // The third wire joins the first two, which got nodes 1 and 2; the chain ends on node 1.
  WireSegment* a = Wire(0, 0, 40, 0);
  WireSegment* b = Wire(80, 0, 120, 0);
  WireSegment* c = Wire(40, 0, 80, 0);
  WireSegment* d = Wire(0, 200, 40, 200);
  Number();
  EXPECT_EQ(a->node, 1);
  EXPECT_EQ(b->node, 1);
  EXPECT_EQ(c->node, 1);
  // b gave up number 2 when c joined it to node 1, and d takes that number instead of 3.
  EXPECT_EQ(d->node, 2);
  EXPECT_EQ(gNodeCount, 3);
  EXPECT_EQ(gNodeTable[1].connections, 3);
}

TEST_F(ConnectivityTest, ABigSheetKeepsItsNodesAndTheTableCapacityItSaves) {
  // 100 rows of two wires joined by a third that comes later in the list: the table grows well past
  // its first 32 entries, one node per row.
  constexpr int kRows = 100;
  std::vector<WireSegment*> a, b, c;
  for (int k = 0; k < kRows; ++k) {
    a.push_back(Wire(0, 40 * k, 40, 40 * k));
    b.push_back(Wire(80, 40 * k, 120, 40 * k));
  }
  // Rows are 40 apart, so no wire touches another row. Until these joining wires come, each row is
  // two separate pieces.
  for (int k = 0; k < kRows; ++k) c.push_back(Wire(40, 40 * k, 80, 40 * k));
  Number();
  for (int k = 0; k < kRows; ++k) {
    EXPECT_EQ(a[k]->node, k + 1) << k;
    EXPECT_EQ(b[k]->node, k + 1) << k;
    EXPECT_EQ(c[k]->node, k + 1) << k;
    EXPECT_EQ(gNodeTable[k + 1].connections, 3) << k;
  }
  EXPECT_EQ(gNodeCount, kRows + 1);
  // The capacity the sheet saves grows by 32 past each node number that does not fit.
  int capacity = 32;
  // With 100 rows the capacity goes to 64 at number 32, to 96 at 64 and to 128 at 96. Counting
  // both loose pieces of every row, 200 numbers, would give 224 instead.
  for (int number = 1; number <= kRows; ++number)
    if (number >= capacity) capacity = number + 32;
  EXPECT_EQ(gNodeTableCapacity, capacity);
  for (int n = gNodeCount; n < gNodeTableCapacity; ++n) {
    EXPECT_EQ(gNodeTable[n].connections, 0) << n;
    EXPECT_EQ(gNodeTable[n].labelIndex, -1) << n;
  }
}

TEST_F(ConnectivityTest, AChainTouchingGroundIsNodeZero) {
  WireSegment* a = Wire(0, 40, 80, 40);
  WireSegment* b = Wire(80, 40, 80, 120);
  WireSegment* other = Wire(0, 200, 80, 200);
  Part(Ground(), "GND", 80, 120);
  Number();
  EXPECT_EQ(a->node, 0);
  // Only b touches the ground pin; a gets node 0 through their shared corner at (80, 40).
  EXPECT_EQ(b->node, 0);
  EXPECT_EQ(other->node, 1);
  EXPECT_STREQ(gNodeTable[0].name, "0");
  EXPECT_EQ(gNodeTable[0].connections, 2);
}

TEST_F(ConnectivityTest, LabelsNameNodesAndTwoLabelObjectsOnOneNodeConflict) {
  OpenMap();
  WireSegment* a = Wire(0, 0, 40, 0);
  WireSegment* b = Wire(40, 0, 40, 40);
  WireSegment* c = Wire(200, 0, 240, 0);
  a->label = Label("IN", 8, 0);
  b->label = Label("IN", 40, 16);  // same text, another object
  c->label = Label("IN", 208, 0);
  Number();
  EXPECT_EQ(a->node, 1);
  EXPECT_EQ(c->node, 2);
  EXPECT_STREQ(gNodeTable[1].name, "IN");
  EXPECT_STREQ(gNodeTable[2].name, "IN");
  EXPECT_EQ(gNodeTable[1].state, 0);
  // The clash is between label objects, not texts, so the message shows IN twice. The separate
  // wire c may carry the same name without an error.
  EXPECT_EQ(MapText(), "ERROR: conflicting wire label IN assigned to node IN\n\n");
  EXPECT_EQ(gBadNodeLabelCount, 1);
}

TEST_F(ConnectivityTest, NumericLabelsKeepGeneratedNumbersAboveThem) {
  gNodeNumbers[0] = gNodeNumbers[1] = 100;
  Wire(0, 0, 40, 0)->label = Label("120", 8, 0);
  Number();
  EXPECT_EQ(gNodeNumbers[1], 121);
  NoteNumericLabel("99");
  // 99 is below the next number and OUT is no number, so neither moves it.
  NoteNumericLabel("OUT");
  EXPECT_EQ(gNodeNumbers[1], 121);
}

TEST_F(ConnectivityTest, APinOnAnotherPinSharesItsNodeWithoutAWire) {
  SymbolRecord* r = Resistor();
  PartRecord* r1 = Part(r, "R1", 100, 100);
  // The resistor's pins lie 16 to either side of its position, so both parts have a pin at x =
  // 116.
  PartRecord* r2 = Part(r, "R2", 132, 100);  // its first pin lies on R1's second
  Number();
  EXPECT_EQ(r1->pins[0].node, 1);
  EXPECT_EQ(r1->pins[1].node, 2);
  EXPECT_EQ(r2->pins[0].node, 2);
  EXPECT_EQ(r2->pins[1].node, 3);
  EXPECT_EQ(gNodeTable[2].connections, 2);
  EXPECT_EQ(gNodeTable[2].pins, 2);
  EXPECT_EQ(gNodeTable[1].connections, 1);
  EXPECT_EQ(gNodeCount, 4);
}

TEST_F(ConnectivityTest, PinsOnWiresAndGroundTakeThoseNodes) {
  SymbolRecord* r = Resistor();
  WireSegment* w = Wire(40, 100, 84, 100);
  PartRecord* r1 = Part(r, "R1", 100, 100);
  Part(Ground(), "GND", 116, 100);
  Number();
  EXPECT_EQ(r1->pins[0].node, w->node);
  EXPECT_EQ(r1->pins[1].node, 0);
  // Only the resistor's pin is counted here, not the ground symbol's own.
  EXPECT_EQ(gNodeTable[0].pins, 1);
  EXPECT_EQ(gNodeTable[w->node].pins, 1);
  // One wire and one pin: connections counts both kinds.
  EXPECT_EQ(gNodeTable[w->node].connections, 2);
}

TEST_F(ConnectivityTest, APinLabelDifferentFromItsWireLabelIsReported) {
  OpenMap();
  SymbolRecord* r = Resistor();
  WireSegment* w = Wire(40, 100, 84, 100);
  w->label = Label("IN", 48, 100);
  PartRecord* r1 = Part(r, "R1", 100, 100);
  r1->pins[0].label = Label("X", 80, 100);
  Number();
  EXPECT_EQ(MapText(), "ERROR: pin R1(0) label X conflicts with wire label IN\n\n");
  // Once on the wire's node, and once more when the pin's name meets the node's other name.
  EXPECT_EQ(gBadNodeLabelCount, 2);
}

TEST_F(ConnectivityTest, RailsShortedOrOnGroundAreWarnedAbout) {
  OpenMap();
  SymbolRecord* rail = Symbol(SYMBOL_KIND_POWER_RAIL, {{3, 0, 0, -8, -1, 0, ""}});
  Wire(0, 100, 200, 100)->label = Label("OUT", 8, 100);
  Part(rail, "+5V", 100, 100);
  Wire(0, 300, 200, 300);
  Part(Ground(), "GND", 200, 300);
  Part(rail, "VEE", 40, 300);
  Number();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Power rail +5V shorted to node OUT",
                                              "Power rail VEE output connected to ground node"}));
  // The rail on ground gets a message box only; it adds neither a map line nor a bad label.
  EXPECT_EQ(MapText(), "ERROR: power rail +5V shorted to node OUT\n\n");
  EXPECT_EQ(gBadNodeLabelCount, 1);
}

TEST_F(ConnectivityTest, ARailNamesTheNodeOfAnUnlabelledWire) {
  SymbolRecord* rail = Symbol(SYMBOL_KIND_POWER_RAIL, {{3, 0, 0, -8, -1, 0, ""}});
  WireSegment* w = Wire(0, 100, 200, 100);
  // The rail's pin meets the wire partway along, not at an end, and still connects.
  Part(rail, "VCC", 100, 100);
  Number();
  EXPECT_STREQ(gNodeTable[w->node].name, "VCC");
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
