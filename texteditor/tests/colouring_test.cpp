// A long netlist is coloured a line at a time as lines are drawn, not whole when it is opened;
// a line far down still gets the colours its earlier lines lead to.
#include "testsupport.h"

#include "texteditor/syntax.h"

namespace {

using namespace edtest;

TEST_F(EditorTest, ALongFileIsColouredOnlyDownToTheLinesShown) {
  constexpr int kInside = 20000;  // lines inside a block comment, far more than a screen
  std::string text = "long title\nR1 1 2 1k /* a block comment\n";
  for (int i = 0; i < kInside; ++i) text += "R2 2 0 1k\n";
  text += "end */ R3 3 0 1k\n.ENDS\nR4 4 0 1k $ a note\n";
  WriteFile(root_ + "/long.cir", text);
  Start(root_ + "/long.cir");
  ved::CSampleView* v = View();
  ASSERT_NE(v, nullptr);
  // ".ENDS" is seen only once its line is coloured: opening the file has not reached it.
  EXPECT_EQ(ved::gEndsSeen, 0);
  EXPECT_EQ(v->GetColorIndexAt(1, 0), 2);
  EXPECT_EQ(v->GetColorIndexAt(1, 12), 8);
  EXPECT_EQ(ved::gEndsSeen, 0);
  // The block comment runs on through every line down to its end; then the directive, and after
  // ".ENDS" a " $" starts a comment.
  const int close = 2 + kInside;
  EXPECT_EQ(v->GetColorIndexAt(close - 1, 3), 8);
  EXPECT_EQ(v->GetColorIndexAt(close, 2), 8);
  EXPECT_EQ(v->GetColorIndexAt(close, 8), 2);
  EXPECT_EQ(v->GetColorIndexAt(close + 1, 2), 6);
  EXPECT_EQ(ved::gEndsSeen, 1);
  EXPECT_EQ(v->GetColorIndexAt(close + 2, 3), 2);
  EXPECT_EQ(v->GetColorIndexAt(close + 2, 12), 8);
  // The text is as it was read, line ends included.
  EXPECT_EQ(Doc()->m_xTextBuffer.GetLineText(close + 1), ".ENDS");
}

}  // namespace
