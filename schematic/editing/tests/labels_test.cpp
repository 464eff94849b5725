// Node label records: finding one under the cursor, removing one with every reference to it,
// and snapshots that number the labels for the references recorded by index.
#include "connect_support.h"
#include "editing/labels.h"
#include "editing/wires.h"

namespace {

// Checks node labels through the global label list, with sheets built by the base class's helpers.
// Labels are found by cursor position, removed together with the wire and pin references to them,
// and carried through a snapshot that outlives the list and fills a table from old index to new
// record.
class LabelsTest : public ConnectTestBase {};

TEST_F(LabelsTest, ALabelIsFoundAlongItsTextAndOneGridStepAboveAndBelow) {
  NodeLabel* label = Label("N", 100, 200, 40);
  struct Case {
    int x, y;
    bool found;
  } cases[] = {{100, 192, true}, {140, 208, true}, {120, 200, true}, {99, 200, false}, {141, 200, false}, {120, 191, false}, {120, 209, false}};
  for (const Case& c : cases) {
    gCursorPos = POINT{c.x, c.y};
    EXPECT_EQ(FindNodeLabelAtCursor(), c.found ? label : nullptr) << c.x << "," << c.y;
  }
  // The reach above and below grows with the sheet scale: 8 * 2 = 16, so y 216 now still finds the
  // label at 200.
  gSheetScale = 2;
  gCursorPos = POINT{120, 216};
  EXPECT_EQ(FindNodeLabelAtCursor(), label);
}

TEST_F(LabelsTest, RemovingALabelClearsTheWireAndEveryPinThatReferToIt) {
  NodeLabel* label = Label("N", 0, 0);
  NodeLabel* other = Label("M", 0, 40);
  WireSegment* w = Wire(0, 0, 80, 0);
  w->label = label;
  PartRecord* part = Part(Resistor(), "R1", 200, 200);
  part->pins[0].label = label;
  part->pins[1].label = other;
  RemoveNodeLabel(label);
  EXPECT_EQ(w->label, nullptr);
  EXPECT_EQ(part->pins[0].label, nullptr);
  EXPECT_EQ(part->pins[1].label, other);
  EXPECT_EQ(gLabelList.count, 1);
  EXPECT_EQ(gCurrentBlock->renumber, 1);
  ReplaceLabelReferences(other, nullptr);
  EXPECT_EQ(part->pins[1].label, nullptr);
}

TEST_F(LabelsTest, SnapshotsNumberTheLabelsAndRestoreThemInOrder) {
  Label("A", 8, 8)->disabled = 1;
  Label("B", 16, 16)->color = 5;
  int count = 0;
  NodeLabel* snapshot = SnapshotNodeLabels(&count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(gLabelList.head->index, 0);
  EXPECT_EQ(gLabelList.tail->index, 1);
  EXPECT_EQ(snapshot[1].index, 1);
  // The snapshot holds the default label colour, not the 5 set above.
  EXPECT_EQ(snapshot[1].color, gDefaultColors.label);
  FreeNodeLabelList();
  // Restoring writes one entry per label, so the table needs room for count pointers.
  NodeLabel* table[2] = {nullptr, nullptr};
  ASSERT_EQ(RestoreNodeLabels(snapshot, count, table), 1);
  FreeNodeLabelSnapshot(snapshot);
  ASSERT_EQ(gLabelList.count, 2);
  EXPECT_EQ(table[0], gLabelList.head);
  EXPECT_STREQ(table[1]->name, "B");
  EXPECT_EQ(table[0]->disabled, 0);
  FreeNodeLabelList();
  // Starts at -1 to prove that an empty list still writes a count of 0.
  int none = -1;
  EXPECT_EQ(SnapshotNodeLabels(&none), nullptr);
  EXPECT_EQ(none, 0);
}

}  // namespace
