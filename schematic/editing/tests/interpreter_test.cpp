// The symbol draw-command interpreter on a memory bitmap at 100 %: fills, circles, turned
// ellipses, arrows, attribute texts, previews without texts and commands it does not know.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "core/pages.h"
#include "editing/drawing.h"
#include "editing/interpreter.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "fixture_sheet.h"
#include "platform/testkit.h"
#include "sheet_support.h"

namespace {

// Runs draw commands against a white 120 by 120 memory bitmap and judges the result by single
// pixels, by the box around the ink or by a stored picture. SetUp points the global drawing state
// at that bitmap at 100 %, where one unit is one pixel, and puts the part at (60, 60), so command
// coordinates count from the middle. Run feeds the interpreter, and Pixel adds the same 60 when
// reading back. TearDown undoes the global state, which would otherwise reach the next test.
constexpr int kSize = 120;
constexpr COLORREF kWhite = RGB(255, 255, 255);

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return std::nullopt; });
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, kSize, kSize);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, kSize, kSize};
    // A new bitmap has undefined contents, and Ink and InkBox count whatever is not pure white.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    gSheetDC = dc_;
    InitDefaultFont();
    gPageViewSettings = PageViewSettings{ZOOM_100, 1, 1, 1, 0, 1};
    gViewOrigin[0] = gViewOrigin[1] = 0;
    SetupDrawContext(all, OUTPUT_SCREEN);
    ApplyZoom();
    part_.position[0] = part_.position[1] = 60;
    std::strncpy(part_.reference, "R1", sizeof part_.reference - 1);
    std::strncpy(part_.value, "10k", sizeof part_.value - 1);
    gPartDrawColor = 12;
    SetPenAttributes(0, 1, 12);
    SetDrawTextColor(12);
    SetSymbolTextFontSize();
    SetBackgroundOpaque(0);
  }
  void TearDown() override {
    // The pen and the font are released while gSheetDC still names a live device context.
    ReleaseDrawPen();
    ReleaseSheetFont();
    gSheetDC = nullptr;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    plat::testkit::SetHook(nullptr);
  }
  // A null command opens every run, so that no position or pending fill is carried over from the
  // run before. Its result is dropped, which leaves exactly one result per command. Mode 1 is the
  // XOR preview.
  std::vector<int> Run(const std::vector<DrawCommand>& commands, int mode = 0) {
    std::vector<int> results;
    DrawSymbolCommand(nullptr, mode, &part_);
    for (const DrawCommand& c : commands) results.push_back(DrawSymbolCommand(&c, mode, &part_));
    return results;
  }
  COLORREF Pixel(int x, int y) { return GetPixel(dc_, 60 + x, 60 + y); }
  int Ink() {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += GetPixel(dc_, x, y) != kWhite;
    return n;
  }
  // Right and bottom are the last inked pixels themselves, so a shape from 40 to 80 gives a
  // difference of 40 although it covers 41 pixels. Without ink the box stays inverted, with left
  // 120 and right -1.
  RECT InkBox() {
    RECT r{kSize, kSize, -1, -1};
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (GetPixel(dc_, x, y) != kWhite) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x);
          r.bottom = std::max<LONG>(r.bottom, y);
        }
    return r;
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  PartRecord part_{};
};

using C = FixtureSheet;

TEST_F(InterpreterTest, FillReachesTheNextClosedShapeOnly) {
  const COLORREF red = ColorIndexToRgb(12);
  Run({C::Cmd('F', {}), C::Cmd('M', {0, 0}), C::Cmd('R', {-10, -10, 10, 10}), C::Cmd('R', {20, -10, 40, 10})});
  EXPECT_EQ(Pixel(0, 0), red);      // the first rectangle is filled
  EXPECT_EQ(Pixel(30, 0), kWhite);  // the second is not
  EXPECT_EQ(Pixel(40, 0), red);     // its outline reaches the second corner
  EXPECT_EQ(gCommandBrushState, 0);
}

TEST_F(InterpreterTest, AnOpenArrowLeavesTheFillForTheCircleAfterIt) {
  Run({C::Cmd('F', {}), C::Cmd('S', {0, 2, -40, -40, -20, -40}), C::Cmd('C', {20, 20, 8})});
  EXPECT_EQ(Pixel(20, 20), ColorIndexToRgb(12));
  EXPECT_EQ(Pixel(-40, -40), ColorIndexToRgb(12));  // the arrow's tip
}

TEST_F(InterpreterTest, ACircleOfRadiusZeroIsOnePixel) {
  Run({C::Cmd('C', {5, 5, 0})});
  EXPECT_EQ(Pixel(5, 5), ColorIndexToRgb(12));
  EXPECT_EQ(Ink(), 1);
}

TEST_F(InterpreterTest, AQuarterTurnExchangesTheEllipseRadii) {
  Run({C::Cmd('E', {0, 0, 20, 6})});
  RECT flat = InkBox();
  EXPECT_EQ(flat.right - flat.left, 40);
  EXPECT_EQ(flat.bottom - flat.top, 12);
  RECT all{0, 0, kSize, kSize};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  part_.rotationCount = 1;
  part_.rotationSteps[0] = 1;
  // The same command now runs through one quarter turn: the radii 20 and 6, which gave a box of 40
  // by 12, must give 12 by 40.
  Run({C::Cmd('E', {0, 0, 20, 6})});
  RECT turned = InkBox();
  EXPECT_EQ(turned.right - turned.left, 12);
  EXPECT_EQ(turned.bottom - turned.top, 40);
}

TEST_F(InterpreterTest, AttributeTextsFollowTheirKindsAndPreviewsHaveNone) {
  char text[] = "L=1u";
  part_.parameterText[1] = text;
  part_.parameterShown[1] = 0;
  // The 12 selects parameterText[1], as 11 selects parameterText[0]. The text is there, so only
  // its shown value of 0 keeps it off the bitmap.
  Run({C::Cmd('L', {12, 0, 0, 0, 0, 1})});
  EXPECT_EQ(Ink(), 0);  // the second parameter text is of kind 0
  // SetUp gave the part a reference and T brings its own text, so the empty bitmap is due to mode
  // 1 and not to missing texts.
  Run({C::Cmd('L', {0, 0, 0, 0, 0, 1}), C::Cmd('T', {0, 100, 0, 0}, 0, "Q")}, 1);
  EXPECT_EQ(Ink(), 0);  // an XOR preview draws no texts
  part_.parameterShown[1] = 1;
  Run({C::Cmd('L', {12, 0, 0, 0, 0, 1})});
  EXPECT_GT(Ink(), 0);
}

TEST_F(InterpreterTest, UnknownCommandsAndOverlongCountsAreSafe) {
  std::vector<int> r = Run({C::Cmd('O', {1}), C::Cmd('S', {1, 0, 0, 0, 10, 10}), C::Cmd('P', {0, 0, 10, 0, 10, 10}, 40),
                            C::Cmd('Z', {0, 0, 5, 5}, 1000), C::Cmd('S', {0, 1, 3, 3, 3, 3})});
  // The unknown letter O and an S whose first value is 1 are refused with -2. Counts of 40 and
  // 1000, far beyond the values given, and an arrow of no length still return 0.
  EXPECT_EQ(r, (std::vector<int>{-2, -2, 0, 0, 0}));
  EXPECT_GT(Ink(), 0);
}

}  // namespace

namespace {

TEST_F(InterpreterTest, AnInvertedPinDrawsItsLineAndBubble) {
  SymbolPin pin{5, 0, 20, 40, -1, 0, ""};
  // The symbol needs at least one command, even one that draws nothing, or its pin would not be
  // drawn.
  DrawCommand move = C::Cmd('M', {0, 0});
  SymbolRecord symbol{};
  symbol.kind = 2;
  symbol.commandCount = 1;
  symbol.commands = &move;
  symbol.pinCount = 1;
  symbol.pins = &pin;
  part_.symbol = &symbol;
  part_.position[1] = 30;
  gOutputMode = OUTPUT_MONO_BITMAP;  // no connection mark
  DrawPartShape(&part_, 1);
  const COLORREF ink = ColorIndexToRgb(part_.color);
  // The pin runs from y 20 to 40, and a bubble of radius 4 takes its last 8 units, so the line
  // ends at 40 - 8 = 32 and the bubble's centre is at 36.
  for (int y = 20; y <= 32; ++y) EXPECT_EQ(GetPixel(dc_, 60, 30 + y), ink) << y;
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 36), kWhite);  // the bubble is hollow
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 39), ink);     // its far side: the box's right and bottom are left out
  EXPECT_EQ(GetPixel(dc_, 56, 30 + 36), ink);     // radius 4 around y 36
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 41), kWhite);
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 19), kWhite);
  gOutputMode = OUTPUT_SCREEN;
  // The symbol, its pin and its command are locals, while part_ lives on into TearDown.
  part_.symbol = nullptr;
}

TEST_F(InterpreterTest, ASymbolWithPinsButNoCommandsShowsNothing) {
  SymbolPin pin{2, -20, 0, 0, 1, 0, "A"};
  SymbolRecord symbol{};
  symbol.kind = 2;
  symbol.pinCount = 1;
  symbol.pins = &pin;
  part_.symbol = &symbol;
  DrawPartShape(&part_, 0);
  EXPECT_EQ(Ink(), 0);
  part_.symbol = nullptr;
}

}  // namespace

namespace {

std::vector<COLORREF> Pixels(HDC dc) {
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &pixels));
  return pixels;
}

// An attribute text the part does not have still moves the position to the text's place: the
// line after it starts there, not where the previous command left off.
TEST_F(InterpreterTest, AnAttributeWithoutTextStillMovesTheCurrentPosition) {
  const COLORREF red = ColorIndexToRgb(12);
  // The part has no parameter texts, yet the first L moves the position to (10, 30), so V draws
  // along y 30. A line leaves out its end pixel, hence 10 to 39 and not 40.
  Run({C::Cmd('M', {-50, -50}), C::Cmd('L', {12, 0, 10, 30, 0, 2}), C::Cmd('V', {40, 30}),
       C::Cmd('L', {13, 1, -30, -20, 0, 1}), C::Cmd('V', {-30, 20})});
  for (int x = 10; x <= 39; ++x) EXPECT_EQ(Pixel(x, 30), red) << x;
  for (int y = -20; y <= 19; ++y) EXPECT_EQ(Pixel(-30, y), red) << y;
  EXPECT_EQ(Pixel(-20, -10), kWhite);  // on the line a V from (-50, -50) would have drawn
  EXPECT_EQ(Pixel(0, 10), kWhite);
  ExpectGolden("interpreter_attribute_moves", kSize, kSize, Pixels(dc_));
}

// T(text,vertical,size,h,v): h 0 left, 1 centre, 2 right; v 0 bottom, 1 baseline, 2 top. The text
// lies right of the point when left-aligned and below it when top-aligned.
TEST_F(InterpreterTest, TextCommandAlignsHorizontallyThenVertically) {
  struct Case { int h, v; bool right, below; } cases[] = {
      {0, 2, true, true}, {2, 0, false, false}, {0, 0, true, false}, {2, 2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
    RECT all{0, 0, kSize, kSize};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Run({C::Cmd('M', {0, 0}), C::Cmd('T', {0, 100, c.h, c.v}, 0, "HW")});
    RECT box = InkBox();
    // With no ink the inverted box has left 120 and right -1, which would pass for text on both
    // sides of the point at once.
    ASSERT_LE(box.left, box.right);
    EXPECT_EQ(box.left >= 60, c.right);
    EXPECT_EQ(box.right < 60, !c.right);
    EXPECT_EQ(box.top >= 60, c.below);
    EXPECT_EQ(box.bottom < 60, !c.below);
  }
  // One picture of the four corners and the centred text around crosses at the points.
  RECT all{0, 0, kSize, kSize};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  std::vector<DrawCommand> commands;
  const int at[5][4] = {{-50, -50, 0, 2}, {50, -50, 2, 2}, {-50, 50, 0, 0}, {50, 50, 2, 0}, {0, 0, 1, 1}};
  for (const auto& a : at) {
    // The arms run from -4 to +5 because the end pixel is not drawn, which leaves 4 pixels on
    // either side of the point.
    commands.push_back(C::Cmd('M', {a[0] - 4, a[1]}));
    commands.push_back(C::Cmd('V', {a[0] + 5, a[1]}));
    commands.push_back(C::Cmd('M', {a[0], a[1] - 4}));
    commands.push_back(C::Cmd('V', {a[0], a[1] + 5}));
    // The cross leaves the position at the end of its lower arm, and T places its text at the
    // current position.
    commands.push_back(C::Cmd('M', {a[0], a[1]}));
    commands.push_back(C::Cmd('T', {0, 100, a[2], a[3]}, 0, "Tx"));
  }
  Run(commands);
  ExpectGolden("interpreter_text_alignment", kSize, kSize, Pixels(dc_));
}

}  // namespace
