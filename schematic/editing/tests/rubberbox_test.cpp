// The rubber box's follow modes and how it is held inside the sheet, the box around the
// selection, and the extents of the drawing.
#include "connect_support.h"
#include "editing/drawing.h"
#include "editing/rubberbox.h"
#include "editing/view.h"

namespace {

class RubberBoxTest : public ConnectTestBase {
 protected:
  void SetUp() override {
    ConnectTestBase::SetUp();
    gSheetExtents = SheetExtents{0, 0, 1000, 800};
    gRubberBox = RubberBox{};
  }
  static std::vector<int> Corners() { return {gRubberBox.x1, gRubberBox.y1, gRubberBox.x2, gRubberBox.y2}; }
  static void MoveTo(int x, int y) {
    gCursorPos = POINT{x, y};
    TrackRubberBox();
  }
};

TEST_F(RubberBoxTest, ADraggedAreaSpansFromThePressPointAndFollowsACrossedCorner) {
  gRubberBox.followMode = 10;
  gRubberBox.state = 1;
  gRubberBox.x1 = gRubberBox.x2 = 100;
  gRubberBox.y1 = gRubberBox.y2 = 100;
  MoveTo(40, 60);
  EXPECT_EQ(Corners(), (std::vector<int>{40, 60, 100, 100}));
  EXPECT_EQ(gRubberBox.state, 2);
  EXPECT_EQ(gRubberBox.color, 3);
  MoveTo(70, 80);
  EXPECT_EQ(Corners(), (std::vector<int>{40, 60, 70, 80}));
}

TEST_F(RubberBoxTest, FramesFollowTheCursorAndStayInsideTheSheet) {
  struct Case {
    int mode, width, height, x, y;
    std::vector<int> corners;
  } cases[] = {
      {2, 40, 16, 200, 200, {200, 184, 240, 200}},   // text: cursor at the lower left
      {4, 80, 40, 200, 200, {160, 180, 240, 220}},   // group: centred
      {4, 80, 40, 10, 200, {0, 180, 80, 220}},       // pushed back from the left edge, still 80 wide
      {4, 80, 40, 990, 790, {920, 760, 1000, 800}},  // and from the right and bottom edges
      {5, 30, 20, 200, 200, {200, 200, 230, 220}},   // box: cursor at the upper left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    gRubberBox = RubberBox{1, c.mode, c.width, c.height, 0, 0, 0, 0, 0};
    MoveTo(c.x, c.y);
    EXPECT_EQ(Corners(), c.corners);
  }
}

TEST_F(RubberBoxTest, ALabelFrameReachesFourTenthsOfATextHeightBelowTheBaseline) {
  gDrawFont.worldTextHeight = 20;
  gRubberBox = RubberBox{1, 3, 40, 24, 0, 0, 0, 0, 0};
  MoveTo(200, 200);
  EXPECT_EQ(Corners(), (std::vector<int>{200, 184, 240, 208}));
}

TEST_F(RubberBoxTest, TheSelectionBoxLeavesOutPicturesAndStaysInvertedWhenEmpty) {
  ComputeSelectionBox();
  EXPECT_GT(gRubberBox.x1, gRubberBox.x2);
  WireSegment* w = Wire(100, 100, 200, 100);
  w->selected = 1;
  NodeLabel* l = Label("N", 300, 300, 40);
  l->selected = 1;
  PictureObject* picture = NewPictureObject();
  picture->x = 900, picture->y = 700, picture->right = 950, picture->bottom = 750, picture->selected = 1;
  ComputeSelectionBox();
  EXPECT_EQ(Corners(), (std::vector<int>{100, 100, 340, 308}));
  EXPECT_EQ(gRubberBox.state, 0);
}

TEST_F(RubberBoxTest, DrawingExtentsWidenForPartsOnlyWhereTheyPushOut) {
  RECT box{};
  EXPECT_EQ(ComputeDrawingExtents(&box), 0);
  Wire(200, 300, 400, 300);  // a page of wires still has extents
  ASSERT_EQ(ComputeDrawingExtents(&box), 1);
  EXPECT_EQ(box.left, 192);
  EXPECT_EQ(box.top, 292);
  EXPECT_EQ(box.right, 400);
  EXPECT_EQ(box.bottom, 300);
  // Parts come first: the first sets the minimum 8 beyond its left edge; a second whose left
  // edge lies 4 right of that minimum leaves it, though its edge less the margin would not.
  SymbolRecord* r = Resistor();
  for (int x : {216, 212}) {
    PartRecord* p = Part(r, "R", x, 300);
    p->region[0] = -16, p->region[1] = -8, p->region[2] = 16, p->region[3] = 8;
  }
  ASSERT_EQ(ComputeDrawingExtents(&box), 1);
  EXPECT_EQ(box.left, 200 - 8 - 8);
  EXPECT_EQ(box.top, 292 - 8 - 8);
  EXPECT_EQ(box.right, 400);
  EXPECT_EQ(box.bottom, 308 + 8);
}

}  // namespace
