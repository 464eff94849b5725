// Moving in the running editor: a part moved with wires attached to it, for each route the wires
// take (worked out by hand), wires moved alone, groups, and cancelled moves that leave the sheet as
// it was.
#include <functional>
#include "edit_support.h"
#include "editing/rubberband.h"
#include "editing/rubberbox.h"

namespace {

class MoveTest : public EditTestBase {
 protected:
  // Selects the part by a click, moves it with the Move command and puts it down at (x, y).
  void MovePart(PartRecord* part, int x, int y) {
    Click(part->position[0] - x0_, part->position[1] - y0_);
    ASSERT_EQ(gSelectedPart, part);
    Command(230);
    ASSERT_EQ(gEditState, 30);
    Mouse(WM_MOUSEMOVE, (part->position[0] - x0_ + x) / 2, (part->position[1] - y0_ + y) / 2);
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(gEditState, -1);
  }
};

TEST_F(MoveTest, APartMovedWithWiresAttachedStretchesThemByEveryRoute) {
  struct Case {
    const char* what;
    std::function<void(EditTestBase*)> build;  // the part R1 stands at (0, 0), its pins at -16 and 16
    std::vector<int> to;
    WireList wires;
  };
  const std::vector<Case> cases = {
      {"wires from both pins to dots, moved sideways: straight wires",
       [](EditTestBase* t) {
         t->Wire(-80, 0, -16, 0), t->Wire(16, 0, 64, 0), t->Dot(-80, 0), t->Dot(64, 0);
         t->Wire(-80, 0, -80, 40), t->Wire(64, 0, 64, 40), t->Wire(-120, 0, -80, 0), t->Wire(64, 0, 104, 0);
       },
       {24, 0},
       {{1, -120, 0, -80, 0}, {1, -80, 0, 8, 0}, {1, 40, 0, 64, 0}, {1, 64, 0, 104, 0}, {2, -80, 0, -80, 40}, {2, 64, 0, 64, 40}}},
      {"wires to dots, moved down as well: an L leaving each dot vertically",
       [](EditTestBase* t) {
         t->Wire(-80, 0, -16, 0), t->Wire(16, 0, 80, 0), t->Dot(-80, 0), t->Dot(80, 0);
         t->Wire(-80, 0, -80, -40), t->Wire(80, 0, 80, -40), t->Wire(-120, 0, -80, 0), t->Wire(80, 0, 120, 0);
       },
       {32, 40},
       // The dots stay: three wires still meet at each.
       {{1, -120, 0, -80, 0}, {1, -80, 40, 16, 40}, {1, 48, 40, 80, 40}, {1, 80, 0, 120, 0}, {2, -80, -40, -80, 0},
        {2, -80, 0, -80, 40}, {2, 80, -40, 80, 0}, {2, 80, 0, 80, 40}}},
      {"a dangling wire moves whole with its pin",
       [](EditTestBase* t) { t->Wire(16, 0, 64, 0); },
       {80, 40},
       {{1, 96, 40, 144, 40}}},
      {"a pin on a pin moved 6 steps sideways and 4 down: a Z from the fixed pin",
       [](EditTestBase* t) { t->Part(32, 0, "R2"); },
       {-48, 32},
       {{1, -32, 32, -8, 32}, {1, -8, 0, 16, 0}, {2, -8, 0, -8, 32}}},
      {"a pin on a pin moved 2 steps sideways and 4 down: an L",
       [](EditTestBase* t) { t->Part(32, 0, "R2"); },
       {-16, 32},
       {{1, 0, 32, 16, 32}, {2, 16, 0, 16, 32}}},
      {"a wire to another part's pin: bent at half its length",
       [](EditTestBase* t) { t->Part(192, 0, "R2"), t->Wire(16, 0, 176, 0); },
       {0, 40},
       {{1, 16, 40, 96, 40}, {1, 96, 0, 176, 0}, {2, 96, 0, 96, 40}}},
      {"a wire to another part's pin, the pin moved a little: bent two grid steps out",
       [](EditTestBase* t) { t->Part(192, 0, "R2"), t->Wire(16, 0, 176, 0); },
       {112, 40},
       {{1, 128, 40, 160, 40}, {1, 160, 0, 176, 0}, {2, 160, 0, 160, 40}}},
      {"a wire on to a free wire: an L from that wire's far end",
       [](EditTestBase* t) { t->Wire(16, 0, 80, 0), t->Wire(80, 0, 80, 80); },
       {0, 40},
       {{1, 16, 40, 80, 40}, {2, 80, 40, 80, 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearSelection();
    FreeLiveObjectLists();
    FreeAllParts();
    PartRecord* part = Part(0, 0, "R1");
    c.build(this);
    MovePart(part, c.to[0], c.to[1]);
    EXPECT_EQ(At(part), c.to);
    EXPECT_EQ(Wires(), c.wires);
    EXPECT_EQ(gRubberBandItems.count, 0);
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(MoveTest, EscapeDuringAMoveRestoresTheSheetExactly) {
  PartRecord* part = Part(0, 0, "R1");
  Part(192, 0, "R2");
  Wire(16, 0, 176, 0);
  Wire(-80, 0, -16, 0);
  Dot(-80, 0);
  Wire(-80, 0, -80, 40);
  Wire(-120, 0, -80, 0);
  Paint();
  const WireList wires = Wires();
  const std::vector<COLORREF> before = Pixels();
  Click(0, 0);
  Paint();
  const std::vector<COLORREF> selected = Pixels();
  Command(230);
  Paint();
  Mouse(WM_MOUSEMOVE, 40, 48);
  Mouse(WM_MOUSEMOVE, 64, 80);
  EXPECT_NE(Pixels(), selected);  // the preview and the stretched routes are drawn
  Escape();
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(At(part), (std::vector<int>{0, 0}));
  EXPECT_EQ(Wires(), wires);
  for (WireSegment* w = gWireList.head; w; w = w->next) EXPECT_EQ(w->color, gDefaultColors.wire);
  Paint();
  EXPECT_EQ(Pixels(), before);
  (void)selected;
}

TEST_F(MoveTest, MoveOnlyLeavesTheWiresAndRubberBandingAsItWas) {
  PartRecord* part = Part(0, 0, "R1");
  Wire(16, 0, 64, 0);
  Click(0, 0);
  Command(240);
  EXPECT_EQ(gRubberBandMode, 0);
  Mouse(WM_MOUSEMOVE, 0, 40);
  Mouse(WM_LBUTTONDOWN, 0, 40);
  EXPECT_EQ(gRubberBandMode, 1);
  EXPECT_EQ(At(part), (std::vector<int>{0, 40}));
  EXPECT_EQ(Wires(), (WireList{{1, 16, 0, 64, 0}}));
}

TEST_F(MoveTest, WiresMovedAlone) {
  // A free wire dragged from a third of its length keeps that point under the cursor and takes
  // its label along.
  WireSegment* free = Wire(0, 0, 96, 0);
  NodeLabel* label = Label("N1", 40, 0);
  ASSERT_EQ(free->label, label);
  Drag(32, 0, 32, 48);
  EXPECT_EQ(Wires(), (WireList{{1, 0, 48, 96, 48}}));
  EXPECT_EQ(label->y - y0_, 48);
  EXPECT_EQ(label->x - x0_, 40);
  // A wire between two fixed points moves only across itself, with stubs from the old points.
  ClearSelection();
  FreeLiveObjectLists();
  FreeAllParts();
  Part(-16, 0, "R1");
  Part(112, 0, "R2");
  Wire(0, 0, 96, 0);
  Click(48, 0);
  Command(230);
  EXPECT_EQ(gEditState, 31);
  Mouse(WM_MOUSEMOVE, 72, 24);
  Mouse(WM_MOUSEMOVE, 64, 40);
  Mouse(WM_LBUTTONDOWN, 64, 40);
  EXPECT_EQ(Wires(), (WireList{{1, 0, 40, 96, 40}, {2, 0, 0, 0, 40}, {2, 96, 0, 96, 40}}));
  // A wire with one free end becomes an L from its fixed end, leaving it vertically when the end
  // left the wire's line; the pointer starts at the free end.
  ClearSelection();
  FreeLiveObjectLists();
  FreeAllParts();
  Part(-16, 0, "R1");
  Wire(0, 0, 96, 0);
  Click(48, 0);
  Command(230);
  EXPECT_EQ(gCursorPos.x - x0_, 96);
  EXPECT_EQ(gCursorPos.y - y0_, 0);
  Mouse(WM_MOUSEMOVE, 80, 32);
  Mouse(WM_LBUTTONDOWN, 80, 32);
  EXPECT_EQ(Wires(), (WireList{{1, 0, 32, 80, 32}, {2, 0, 0, 0, 32}}));
  EXPECT_TRUE(seen_.empty());
}

TEST_F(MoveTest, AGroupMovesWholeAndStretchesTheWiresLeftBehind) {
  PartRecord* r1 = Part(0, 0, "R1");
  PartRecord* r2 = Part(96, 0, "R2");
  Wire(16, 0, 80, 0);    // between the two parts: moves with them
  Wire(112, 0, 160, 0);  // from R2 to a dot that stays
  Dot(160, 0);
  Wire(160, 0, 160, 40);
  Wire(160, 0, 200, 0);
  Command(222);
  Click(0, 0);
  Click(96, 0);
  Click(48, 0);
  EXPECT_EQ(gSelectedCount, 3);
  // Dragging a selected object moves the group; the frame's centre follows the cursor.
  Drag(48, 0, 48, 40);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(At(r1), (std::vector<int>{0, 40}));
  EXPECT_EQ(At(r2), (std::vector<int>{96, 40}));
  EXPECT_EQ(Wires(), (WireList{{1, 16, 40, 80, 40}, {1, 112, 40, 160, 40}, {1, 160, 0, 200, 0}, {2, 160, 0, 160, 40}}));
  // A cancelled group move puts everything back.
  Command(222);
  Click(0, 40);
  Click(96, 40);
  Command(230);
  EXPECT_EQ(gEditState, 35);
  Mouse(WM_MOUSEMOVE, 200, 200);
  Escape();
  EXPECT_EQ(At(r1), (std::vector<int>{0, 40}));
  EXPECT_EQ(At(r2), (std::vector<int>{96, 40}));
  EXPECT_EQ(Wires(), (WireList{{1, 16, 40, 80, 40}, {1, 112, 40, 160, 40}, {1, 160, 0, 200, 0}, {2, 160, 0, 160, 40}}));
}

TEST_F(MoveTest, DotsAndLabelsMoveAloneAndALabelNeedsSomethingToSitOn) {
  Wire(0, 0, 96, 0);
  Wire(0, 48, 96, 48);
  JunctionDot* dot = Dot(48, 0);
  NodeLabel* label = Label("N1", 16, 0);
  const WireList wires = Wires();
  // A dot moves without touching the wires.
  Click(48, 0);
  ASSERT_EQ(gSelectedObjects.junction, dot);
  Command(230);
  EXPECT_EQ(gEditState, 32);
  Mouse(WM_MOUSEMOVE, 64, 0);
  Mouse(WM_LBUTTONDOWN, 64, 0);
  EXPECT_EQ(dot->x - x0_, 64);
  EXPECT_EQ(Wires(), wires);
  // A label put down on the other wire is attached there.
  Click(24, 8);
  ASSERT_EQ(gSelectedObjects.label, label);
  Command(230);
  EXPECT_EQ(gEditState, 33);
  Mouse(WM_MOUSEMOVE, 32, 48);
  Mouse(WM_LBUTTONDOWN, 32, 48);
  ASSERT_EQ(gLabelList.count, 1);
  NodeLabel* moved = gLabelList.head;
  EXPECT_EQ(moved->y - y0_, 48);
  WireSegment* lower = gWireList.head->next;
  EXPECT_EQ(lower->label, moved);
  EXPECT_EQ(gWireList.head->label, nullptr);
  // Put down far from any wire or pin, it is gone with a warning.
  Click(40, 56);
  ASSERT_EQ(gSelectedObjects.label, moved);
  Command(230);
  Mouse(WM_MOUSEMOVE, 200, 200);
  Mouse(WM_LBUTTONDOWN, 200, 200);
  EXPECT_EQ(gLabelList.count, 0);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Cannot find valid wire or pin to assign label N1"), std::string::npos);
}

TEST_F(MoveTest, EverythingMovesByTheFrameAndADragWaitsForAGridStep) {
  PartRecord* part = Part(0, 0, "R1");
  Wire(16, 0, 64, 0);
  Command(225);
  EXPECT_EQ(gSelectionMode, SELECT_ALL);
  Command(230);
  EXPECT_EQ(gEditState, 36);
  EXPECT_STREQ(GetStatusPaneText(2), " Move all");
  // Only the frame follows; a right press leaves everything where it was.
  const int ax = gCursorPos.x - x0_, ay = gCursorPos.y - y0_;
  Mouse(WM_MOUSEMOVE, ax + 40, ay + 24);
  EXPECT_EQ(At(part), (std::vector<int>{0, 0}));
  Mouse(WM_RBUTTONDOWN, ax + 40, ay + 24);
  EXPECT_EQ(At(part), (std::vector<int>{0, 0}));
  Command(225);
  Command(230);
  Mouse(WM_MOUSEMOVE, ax + 40, ay + 24);
  Mouse(WM_LBUTTONDOWN, ax + 40, ay + 24);
  EXPECT_EQ(At(part), (std::vector<int>{40, 24}));
  EXPECT_EQ(Wires(), (WireList{{1, 56, 24, 104, 24}}));
  // A press on the part followed by a move of less than a grid step is no drag.
  Command(181);
  const int px = part->position[0] - x0_, py = part->position[1] - y0_;
  Mouse(WM_MOUSEMOVE, px, py);
  Mouse(WM_LBUTTONDOWN, px, py);
  Mouse(WM_MOUSEMOVE, px + 2, py + 3, MK_LBUTTON);
  EXPECT_EQ(gEditState, -1);
  Mouse(WM_MOUSEMOVE, px + 8, py, MK_LBUTTON);
  EXPECT_EQ(gEditState, 30);
  Mouse(WM_MOUSEMOVE, px + 16, py, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, px + 16, py);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(At(part), (std::vector<int>{px + 16, py}));
}

}  // namespace

namespace {

// Move and Move Only with nothing selected tell so and leave the document unchanged; a move that
// starts counts as a change, also when it is then cancelled.
TEST_F(MoveTest, MoveWithNothingSelectedLeavesTheDocumentUnchanged) {
  Part(0, 0, "R1");
  ClearSelection();
  for (int command : {230, 240}) {
    SCOPED_TRACE(command);
    gDocumentModified = 0;
    seen_.clear();
    Command(command);
    EXPECT_EQ(gDocumentModified, 0);
    EXPECT_EQ(gEditState, -1);
    EXPECT_EQ(gRubberBandMode, 1);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_NE(seen_[0].find("No object selected"), std::string::npos);
    EXPECT_NE(seen_[1].find("Nothing selected"), std::string::npos);
  }
  Click(0, 0);
  Command(230);
  EXPECT_EQ(gEditState, 30);
  EXPECT_GT(gDocumentModified, 0);
  RightClick(0, 40);
  EXPECT_EQ(gEditState, -1);
  EXPECT_GT(gDocumentModified, 0);
}

}  // namespace
