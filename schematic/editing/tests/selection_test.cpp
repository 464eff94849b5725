// Selection in the running editor: each selection mode on one page built in code selects exactly
// the expected objects, in the hit order of its mode.
#include <set>
#include <string>
#include "edit_support.h"
#include "editing/rubberbox.h"

namespace {

class SelectionTest : public EditTestBase {
 protected:
  void SetUp() override {
    EditTestBase::SetUp();
    if (HasFatalFailure()) return;
    // P1 with a wire to a T at (80, 0): W2 down, W3 on to the right with the label OUT; a wire
    // elsewhere also labelled OUT, an unnamed wire and a second part.
    objects_["P1"] = Part(0, 0, "R1");
    objects_["W1"] = Wire(16, 0, 80, 0);
    objects_["W2"] = Wire(80, 0, 80, 64);
    objects_["W3"] = Wire(80, 0, 160, 0);
    objects_["D1"] = Dot(80, 0);
    objects_["L1"] = Label("OUT", 112, 0);
    objects_["W4"] = Wire(240, 96, 320, 96);
    objects_["L2"] = Label("OUT", 256, 96);
    objects_["W5"] = Wire(240, 160, 320, 160);
    objects_["P2"] = Part(400, 0, "R2");
    // Built in code rather than by the editing commands, which mark the block for numbering.
    gBlockList->renumber = 1;
  }
  // The names of the selected objects.
  std::set<std::string> Selected() const {
    std::set<std::string> out;
    for (const auto& [name, object] : objects_) {
      int selected = 0;
      switch (name[0]) {
        case 'P': selected = static_cast<PartRecord*>(object)->selected; break;
        case 'W': selected = static_cast<WireSegment*>(object)->selected; break;
        case 'D': selected = static_cast<JunctionDot*>(object)->selected; break;
        default: selected = static_cast<NodeLabel*>(object)->selected; break;
      }
      if (selected) out.insert(name);
    }
    return out;
  }
  std::map<std::string, void*> objects_;
};

TEST_F(SelectionTest, EachModeSelectsExactlyItsObjects) {
  struct Case {
    const char* what;
    int command;  // the mode's command, 0 for object mode
    std::vector<std::vector<int>> clicks;  // {x, y, button: 0 left, 1 right, 2 left with Shift}
    std::set<std::string> selected;
    int mode;
  };
  const std::vector<Case> cases = {
      {"a wire", 0, {{48, 0, 0}}, {"W1"}, SELECT_OBJECT},
      {"a dot before the wires under it", 0, {{80, 0, 0}}, {"D1"}, SELECT_OBJECT},
      {"a wire before the label on it", 0, {{120, 0, 0}}, {"W3"}, SELECT_OBJECT},
      {"a label beside its wire's line", 0, {{120, 8, 0}}, {"L1"}, SELECT_OBJECT},
      {"a part", 0, {{0, 0, 0}}, {"P1"}, SELECT_OBJECT},
      {"another object replaces the first", 0, {{0, 0, 0}, {48, 0, 0}}, {"W1"}, SELECT_OBJECT},
      {"a right click deselects a wire", 0, {{48, 0, 0}, {48, 0, 1}}, {}, SELECT_OBJECT},
      {"a right click keeps a part", 0, {{0, 0, 0}, {0, 0, 1}}, {"P1"}, SELECT_OBJECT},
      {"group: left adds, right removes", 222, {{0, 0, 0}, {80, 32, 0}, {400, 0, 0}, {0, 0, 1}}, {"W2", "P2"}, SELECT_GROUP},
      {"group: empty space clears", 222, {{0, 0, 0}, {200, 200, 0}}, {}, SELECT_OBJECT},
      {"shift turns object mode into group mode", 0, {{0, 0, 2}, {48, 0, 2}}, {"P1", "W1"}, SELECT_GROUP},
      {"node net from a wire, with the same-named wire", 245, {{48, 0, 0}}, {"W1", "W2", "W3", "D1", "L1", "W4", "L2"},
       SELECT_NODE_NET},
      {"node net from a label", 245, {{264, 96, 0}}, {"W1", "W2", "W3", "D1", "L1", "W4", "L2"}, SELECT_NODE_NET},
      {"node net of an unnamed wire", 245, {{280, 160, 0}}, {"W5"}, SELECT_NODE_NET},
      {"everything", 225, {}, {"P1", "W1", "W2", "W3", "D1", "L1", "W4", "L2", "W5", "P2"}, SELECT_ALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSelection();
    InvalidateSheetWindow();
    if (c.command) Command(c.command);
    for (const auto& click : c.clicks) {
      if (click[2] == 1)
        RightClick(click[0], click[1]);
      else
        Click(click[0], click[1], click[2] == 2 ? MK_SHIFT : 0);
    }
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(gSelectionMode, c.mode);
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(SelectionTest, AreaSelectionTakesPartsByTheirCentreAndWiresWhollyInside) {
  // From empty space: P1's centre, W1 and the dot are inside; W2 and W3 reach out of the box.
  Drag(-24, -24, 96, 24);
  EXPECT_EQ(Selected(), (std::set<std::string>{"P1", "W1", "D1"}));
  EXPECT_EQ(gSelectionMode, SELECT_AREA);
  EXPECT_EQ(gRubberBox.state, 2);
  EXPECT_EQ(gSelectedCount, 3);
  EXPECT_STREQ(GetStatusPaneText(2), " Edit area");
  // A part sticking out of the box counts by its centre: the box ends 8 past P2's centre.
  ClearSelection();
  Drag(392, -16, 408, 4);
  EXPECT_EQ(Selected(), (std::set<std::string>{"P2"}));
  // A press on empty space released without moving clears the selection: object mode again.
  Click(200, 200);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(gSelectionMode, SELECT_OBJECT);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(gRubberBox.state, 0);
  // Ctrl with a press on an object starts an area drag instead of selecting it.
  Mouse(WM_MOUSEMOVE, 48, 0);
  Mouse(WM_LBUTTONDOWN, 48, 0, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(gEditState, 40);
  EXPECT_TRUE(Selected().empty());
  Mouse(WM_RBUTTONDOWN, 48, 0);
  EXPECT_EQ(gEditState, -1);
}

TEST_F(SelectionTest, SubcircuitModeSelectsTheClickedBlocksObjects) {
  Command(224);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(seen_[0].find("No subcircuits"), std::string::npos);
  ClearSelection();
  // P2 and W5 become a subcircuit block with its own area.
  CircuitBlock* block = NewCircuitBlock();
  ASSERT_NE(block, nullptr);
  static_cast<PartRecord*>(objects_["P2"])->owner = block;
  static_cast<WireSegment*>(objects_["W5"])->owner = block;
  block->area[0] = x0_ + 232, block->area[1] = y0_ - 16, block->area[2] = x0_ + 424, block->area[3] = y0_ + 168;
  Command(224);
  Click(300, 100);
  EXPECT_EQ(Selected(), (std::set<std::string>{"P2", "W5"}));
  EXPECT_EQ(gCurrentBlock, block);
  EXPECT_EQ(gSelectedCount, 2);
  // Outside every block a left press clears the selection.
  Click(-100, -60);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(gCurrentBlock, gBlockList);
}

TEST_F(SelectionTest, ANetClickOnAPartExplainsItself) {
  Command(245);
  Click(0, 0);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("To select a net, click on a wire or node label"), std::string::npos);
  EXPECT_TRUE(Selected().empty());
}

// A net selection brings the page's node numbering up to date as the netlist and the probes do:
// the blocks keep their tables and the page its last node number, which the saved file carries.
// On a page without parts there are no node numbers and nothing is selected.
TEST_F(SelectionTest, ANetSelectionNumbersThePageOrSaysTheNetIsNotAvailable) {
  gPageInfo[gCurrentPage].lastNode = -1;
  gBlockList->renumber = 1;
  Command(245);
  Click(48, 0);
  EXPECT_EQ(Selected(), (std::set<std::string>{"W1", "W2", "W3", "D1", "L1", "W4", "L2"}));
  EXPECT_GT(gBlockList->nodeCount, 1);
  EXPECT_GT(gBlockList->nodeCapacity, 0);
  EXPECT_GT(gPageInfo[gCurrentPage].lastNode, 0);
  EXPECT_EQ(gBlockList->renumber, 0);
  EXPECT_EQ(gCurrentBlock, gBlockList);

  ClearSelection();
  seen_.clear();
  objects_.erase("P1");
  objects_.erase("P2");
  FreeAllParts();
  Command(245);
  Click(48, 0);
  EXPECT_TRUE(Selected().empty());
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Schematic node net not available"), std::string::npos);
  seen_.clear();
  Click(264, 96);  // a label: the same
  EXPECT_TRUE(Selected().empty());
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Schematic node net not available"), std::string::npos);
}

}  // namespace
