// The connection tests: point-on-span classes, how two wires meet, and attaching node labels to
// the wire or pin under them with the conflict reports.
#include <cstdio>
#include "connect_support.h"
#include "editing/labels.h"
#include "netlist/nodetable.h"

namespace {

// Checks the geometry of connections first and the attaching of labels after it. The geometry
// tests classify a point against a wire and two wires against each other, including the dot that
// turns a crossing into a joint. The label tests place wires and one-pin parts around a label,
// call AssignLabel or CheckLabelAssignments and look at which wire or pin now carries it. Refusals
// show up as recorded boxes or, while gMapFile is set, as lines in that file. Earlier assignments
// and warnings influence later calls, so the order of calls within a test matters.
class ConnectTest : public ConnectTestBase {};

TEST_F(ConnectTest, PointOnSpanClasses) {
  WireSegment* h = Wire(10, 10, 50, 10);
  WireSegment* v = Wire(10, 10, 10, 50);
  // Both ends lie on one point here, and the first end is the one reported.
  WireSegment* dot = Wire(10, 10, 10, 10);
  struct Case {
    const WireSegment* wire;
    int x, y, expected;
  } cases[] = {
      {h, 10, 10, ON_SPAN_FIRST_END}, {h, 50, 10, ON_SPAN_SECOND_END}, {h, 30, 10, ON_SPAN_INTERIOR},
      {h, 30, 11, ON_SPAN_NONE},      {h, 60, 10, ON_SPAN_NONE},       {h, 9, 10, ON_SPAN_NONE},
      {v, 10, 10, ON_SPAN_FIRST_END}, {v, 10, 50, ON_SPAN_SECOND_END}, {v, 10, 30, ON_SPAN_INTERIOR},
      {v, 11, 30, ON_SPAN_NONE},      {v, 10, 51, ON_SPAN_NONE},       {dot, 10, 10, ON_SPAN_FIRST_END},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyPointOnWire(c.x, c.y, c.wire), c.expected) << c.x << "," << c.y << " dir " << c.wire->direction;
  // A copy outside the wire list, so the sheet itself keeps its valid wire. The point (30, 10) is
  // interior to h, and only the direction 0 makes the answer none.
  WireSegment odd = *h;
  odd.direction = 0;
  EXPECT_EQ(ClassifyPointOnWire(30, 10, &odd), ON_SPAN_NONE);
}

TEST_F(ConnectTest, IntersectWiresRelations) {
  // The relation is told from A's side: the same T gives WIRES_A_END_INSIDE_B or, with the wires
  // swapped, WIRES_B_END_ON_A. Two wires in line that share an end count as a common end even
  // where they also overlap. For the other overlaps the point is A's second end, which may lie off
  // B: with A from 0 to 80 and B from 16 to 40 it is 80.
  struct Case {
    const char* what;
    int a[4], b[4];
    int relation, x, y;
  } cases[] = {
      {"ends meet in line", {0, 0, 40, 0}, {40, 0, 80, 0}, WIRES_COMMON_END, 40, 0},
      {"ends meet in line, A after B", {40, 0, 80, 0}, {0, 0, 40, 0}, WIRES_COMMON_END, 40, 0},
      {"vertical ends meet", {0, 0, 0, 40}, {0, 40, 0, 80}, WIRES_COMMON_END, 0, 40},
      {"same first ends", {0, 0, 40, 0}, {0, 0, 80, 0}, WIRES_COMMON_END, 0, 0},
      {"horizontal overlap", {0, 0, 60, 0}, {40, 0, 80, 0}, WIRES_COLLINEAR_OVERLAP, 60, 0},
      {"vertical overlap", {0, 0, 0, 60}, {0, 40, 0, 80}, WIRES_COLLINEAR_OVERLAP, 0, 60},
      {"B inside A", {0, 0, 80, 0}, {16, 0, 40, 0}, WIRES_COLLINEAR_OVERLAP, 80, 0},
      {"A inside B", {16, 0, 40, 0}, {0, 0, 80, 0}, WIRES_COLLINEAR_OVERLAP, 40, 0},
      {"parallel apart", {0, 0, 40, 0}, {0, 8, 40, 8}, WIRES_APART, 0, 0},
      {"collinear with a gap", {0, 0, 40, 0}, {48, 0, 80, 0}, WIRES_APART, 0, 0},
      {"plain crossing", {0, 40, 80, 40}, {40, 0, 40, 80}, WIRES_APART, 0, 0},
      {"vertical end on horizontal middle", {40, 0, 40, 40}, {0, 40, 80, 40}, WIRES_A_END_INSIDE_B, 40, 40},
      {"horizontal middle under a vertical end", {0, 40, 80, 40}, {40, 0, 40, 40}, WIRES_B_END_ON_A, 40, 40},
      {"horizontal end on vertical middle", {0, 40, 40, 40}, {40, 0, 40, 80}, WIRES_A_END_INSIDE_B, 40, 40},
      {"vertical first end on horizontal middle", {40, 40, 40, 80}, {0, 40, 80, 40}, WIRES_A_END_INSIDE_B, 40, 40},
      {"corner", {0, 0, 40, 0}, {40, 0, 40, 40}, WIRES_A_END_ON_B_END, 40, 0},
      {"corner, vertical first", {40, 0, 40, 40}, {0, 0, 40, 0}, WIRES_A_END_ON_B_END, 40, 0},
      {"corner at both first ends", {0, 0, 40, 0}, {0, 0, 0, 40}, WIRES_A_END_ON_B_END, 0, 0},
      {"perpendicular apart", {0, 0, 40, 0}, {48, 8, 48, 40}, WIRES_APART, 0, 0},
      {"perpendicular, one short of touching", {0, 0, 40, 0}, {40, 1, 40, 40}, WIRES_APART, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireSegment* a = Wire(c.a[0], c.a[1], c.a[2], c.a[3]);
    WireSegment* b = Wire(c.b[0], c.b[1], c.b[2], c.b[3]);
    // Start values that no case expects, so the 0, 0 of wires apart must have been written by the
    // call.
    int x = -1, y = -1;
    EXPECT_EQ(IntersectWires(a, b, &x, &y), c.relation);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // Clears the pair, so the wires of one case do not stay on the sheet for the next.
    FreeLiveObjectLists();
  }
}

TEST_F(ConnectTest, ACrossingIsAJointOnlyWithAnEnabledDotOfTheEditedBlock) {
  WireSegment* h = Wire(0, 40, 80, 40);
  WireSegment* v = Wire(40, 0, 40, 80);
  int x = 0, y = 0;
  JunctionDot* dot = Dot(40, 40);
  // Each condition is broken alone: first a disabled dot of the right block, then an enabled dot
  // without it.
  dot->disabled = 1;
  EXPECT_EQ(IntersectWires(h, v, &x, &y), WIRES_APART);
  dot->disabled = 0;
  dot->owner = nullptr;
  EXPECT_EQ(IntersectWires(h, v, &x, &y), WIRES_APART);
  dot->owner = gCurrentBlock;
  EXPECT_EQ(IntersectWires(h, v, &x, &y), WIRES_CROSS_AT_DOT);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 40);
  // Unlike a T joint, a crossing reads the same from either wire.
  EXPECT_EQ(IntersectWires(v, h, &x, &y), WIRES_CROSS_AT_DOT);
}

TEST_F(ConnectTest, SpanPredicates) {
  EXPECT_TRUE(SpansCross(10, 0, 20, 20, 0, 10));  // touching at the corner counts
  EXPECT_FALSE(SpansCross(11, 0, 20, 20, 0, 10));
  EXPECT_TRUE(CollinearSpansOverlap(5, 0, 10, 5, 10, 20));
  EXPECT_FALSE(CollinearSpansOverlap(5, 0, 10, 6, 0, 10));
  EXPECT_FALSE(CollinearSpansOverlap(5, 0, 10, 5, 11, 20));
  WireSegment* h = Wire(0, 10, 40, 10);
  // The wire's end (40, 10) just touches a corner of the rectangle, which counts; one unit further
  // right or down does not.
  EXPECT_TRUE(WireMeetsRect(h, 40, 0, 60, 10));
  EXPECT_FALSE(WireMeetsRect(h, 41, 0, 60, 20));
  EXPECT_FALSE(WireMeetsRect(h, 0, 11, 60, 20));
}

// A one-pin part whose pin point is its position, its line running 8 units left.
class LabelAttachTest : public ConnectTestBase {
 protected:
  // The reference T1 turns up again in the conflict line of the map file test.
  PartRecord* Tap(int x, int y) { return Part(Symbol(SYMBOL_KIND_PART, {{4, 0, 0, -8, 1, 0, "T"}}), "T1", x, y); }
};

TEST_F(LabelAttachTest, TheNearerOfWireAndPinTakesTheLabelAndTheWireWinsATie) {
  // The label runs from 40 to 64 at height 84, so the pin at 88 is 24 away. The wire is 16 away at
  // 100, 24 at 108 and 32 at 116: it wins, ties and loses.
  struct Case {
    int wireY;
    bool wire;
  } cases[] = {{100, true}, {108, true}, {116, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wireY);
    WireSegment* w = Wire(0, c.wireY, 200, c.wireY);
    PartRecord* tap = Tap(88, 84);  // 24 units from the label's right end
    NodeLabel* label = Label("N1", 40, 84);
    EXPECT_EQ(AssignLabel(label), 1);
    EXPECT_EQ(w->label == label, c.wire);
    // Checked along with the wire, so a label attached to both or to neither fails.
    EXPECT_EQ(tap->pins[0].label == label, !c.wire);
    FreeLiveObjectLists();
    FreeAllParts();
  }
}

TEST_F(LabelAttachTest, ASecondLabelOnAWireIsRefusedWithOneWarningUntilTheNextCheck) {
  WireSegment* w = Wire(0, 100, 200, 100);
  NodeLabel* first = Label("A", 40, 100);
  NodeLabel* second = Label("B", 120, 100);
  EXPECT_EQ(AssignLabel(first), 1);
  EXPECT_EQ(AssignLabel(second), 0);
  // The repeated call is refused again but silently, hence the single box below.
  EXPECT_EQ(AssignLabel(second), 0);
  EXPECT_EQ(w->label, first);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Label A already assigned to this wire");
}

TEST_F(LabelAttachTest, ALabelledPinIsReplacedOnlyWhenTheUserSaysYes) {
  // Label A ends exactly at the pin (40 + 24 = 64), and B, from 48 to 72, passes over it, so both
  // reach the same pin.
  PartRecord* tap = Tap(64, 100);
  NodeLabel* first = Label("A", 40, 100);
  NodeLabel* second = Label("B", 48, 100);
  EXPECT_EQ(AssignLabel(first), 1);
  answers_["Replace label?"] = "IDNO";
  EXPECT_EQ(AssignLabel(second), 0);
  EXPECT_EQ(tap->pins[0].label, first);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Label A already assigned to this pin.\nReplace label?");
  CheckLabelAssignments();  // a new round of questions; B stays unassigned there
  // Drops the boxes of the check just made.
  boxes_.clear();
  answers_["Replace label?"] = "IDYES";
  EXPECT_EQ(AssignLabel(second), 1);
  EXPECT_EQ(tap->pins[0].label, second);
}

TEST_F(LabelAttachTest, TheCheckPrefersFreeTargetsAndSummarisesOnceUntilItRunsClean) {
  WireSegment* near = Wire(0, 100, 200, 100);
  WireSegment* far = Wire(0, 124, 200, 124);
  PartRecord* tap = Tap(300, 100);
  // A lies on the near wire and takes it, which leaves B only the far one.
  NodeLabel* a = Label("A", 40, 100);
  NodeLabel* b = Label("B", 80, 100);  // nearest to the labelled wire; the free one is 24 away
  NodeLabel* c = Label("C", 276, 100);
  // D ends at 292, 8 short of the pin, but C ends right on it at 300.
  NodeLabel* d = Label("D", 268, 100);  // the only pin in reach carries C
  CheckLabelAssignments();
  EXPECT_EQ(near->label, a);
  EXPECT_EQ(far->label, b);
  EXPECT_EQ(tap->pins[0].label, c);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Label D is not assigned");
  CheckLabelAssignments();
  EXPECT_EQ(boxes_.size(), 1u);  // the same failure again: nothing new
  // Without D all labels find a place, so the next check runs clean and a later failure is
  // reported again.
  DeleteNodeLabel(d);
  CheckLabelAssignments();  // clean
  // Two stray labels are summed up by number, where the single one above was named.
  Label("E", 500, 500);
  Label("F", 600, 600);
  CheckLabelAssignments();
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "Found 2 labels not assigned");
}

TEST_F(LabelAttachTest, WhileAMapFileIsOpenConflictsAndStrayLabelsAreWrittenAndCounted) {
  std::FILE* map = std::tmpfile();
  ASSERT_NE(map, nullptr);
  // While this is set, conflicts go to the file instead of to boxes, as the empty boxes_ at the
  // end confirms.
  gMapFile = map;
  // A global count, so it starts from zero here.
  gBadNodeLabelCount = 0;
  Wire(0, 100, 200, 100);
  PartRecord* tap = Tap(300, 100);
  EXPECT_EQ(AssignLabel(Label("A", 40, 100)), 1);
  EXPECT_EQ(AssignLabel(Label("B", 80, 100)), 0);
  EXPECT_EQ(AssignLabel(Label("P", 280, 100)), 1);
  EXPECT_EQ(AssignLabel(Label("Q", 284, 100)), 0);
  EXPECT_EQ(AssignLabel(Label("S", 900, 900)), 0);
  // Reset before the file is closed, so later tests do not write to a closed stream.
  gMapFile = nullptr;
  // Going from writing to reading needs a repositioning in between, and the text is wanted from
  // its start.
  std::rewind(map);
  std::string text;
  // An int, so that EOF stays distinct from each byte value.
  for (int ch; (ch = std::fgetc(map)) != EOF;) text += static_cast<char>(ch);
  std::fclose(map);
  EXPECT_EQ(text,
            "ERROR: conflicting label B - assigned to wire A\n\n"
            "ERROR: conflicting label Q\n       assigned to part T1 pin 0\n\n"
            "ERROR: label S not assigned to any wire or pin\n");
  // B, Q and S were refused; A and P found their places and are not counted.
  EXPECT_EQ(gBadNodeLabelCount, 3);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_NE(tap->pins[0].label, nullptr);
}

}  // namespace
