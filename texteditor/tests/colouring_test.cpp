// A long netlist is coloured a line at a time as lines are drawn, not whole when it is opened;
// a line far down still gets the colours its earlier lines lead to.
#include "testsupport.h"

#include "platform/testkit.h"
#include "platform/winexport.h"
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

// The document keeps no style per character: the colours the parser gives the lines on screen
// are drawn all the same, each token in its own colour.
TEST_F(EditorTest, TheLinesOnScreenAreDrawnInTheirColours) {
  WriteFile(root_ + "/shown.cir", "title\n* a comment line\nR1 1 2 1k\n.TRAN 1N 100U\n");
  Start(root_ + "/shown.cir");
  ved::CSampleView* v = View();
  ASSERT_NE(v, nullptr);
  const int comment = v->GetColorIndexAt(1, 2), directive = v->GetColorIndexAt(3, 1);
  ASSERT_NE(comment, directive);
  Pump();
  HBITMAP image = CaptureWindowImage(v->m_hWnd, FALSE);
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  const bool read = plat::testkit::ReadBitmapPixels(image, &width, &height, &pixels);
  DeleteObject(image);
  ASSERT_TRUE(read);
  // Pixels of each token's colour (its glyphs' cores, whatever the smoothing of their edges).
  auto shows = [&](COLORREF colour) {
    for (COLORREF p : pixels)
      if (std::abs(GetRValue(p) - GetRValue(colour)) + std::abs(GetGValue(p) - GetGValue(colour)) + std::abs(GetBValue(p) - GetBValue(colour)) < 24)
        return true;
    return false;
  };
  for (int index : {comment, directive}) {
    const COLORREF colour = v->GetColor(index);
    ASSERT_NE(colour, v->GetColor(0)) << index;
    EXPECT_TRUE(shows(colour)) << "colour index " << index;
  }
}

}  // namespace
