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

namespace {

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
    ReleaseDrawPen();
    ReleaseDrawFont();
    gSheetDC = nullptr;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    plat::testkit::SetHook(nullptr);
  }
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
  Run({C::Cmd('E', {0, 0, 20, 6})});
  RECT turned = InkBox();
  EXPECT_EQ(turned.right - turned.left, 12);
  EXPECT_EQ(turned.bottom - turned.top, 40);
}

TEST_F(InterpreterTest, AttributeTextsFollowTheirKindsAndPreviewsHaveNone) {
  char text[] = "L=1u";
  part_.parameterText[1] = text;
  part_.parameterShown[1] = 0;
  Run({C::Cmd('L', {12, 0, 0, 0, 0, 1})});
  EXPECT_EQ(Ink(), 0);  // the second parameter text is of kind 0
  Run({C::Cmd('L', {0, 0, 0, 0, 0, 1}), C::Cmd('T', {0, 100, 0, 0}, 0, "Q")}, 1);
  EXPECT_EQ(Ink(), 0);  // an XOR preview draws no texts
  part_.parameterShown[1] = 1;
  Run({C::Cmd('L', {12, 0, 0, 0, 0, 1})});
  EXPECT_GT(Ink(), 0);
}

TEST_F(InterpreterTest, UnknownCommandsAndOverlongCountsAreSafe) {
  std::vector<int> r = Run({C::Cmd('O', {1}), C::Cmd('S', {1, 0, 0, 0, 10, 10}), C::Cmd('P', {0, 0, 10, 0, 10, 10}, 40),
                            C::Cmd('Z', {0, 0, 5, 5}, 1000), C::Cmd('S', {0, 1, 3, 3, 3, 3})});
  EXPECT_EQ(r, (std::vector<int>{-2, -2, 0, 0, 0}));
  EXPECT_GT(Ink(), 0);
}

}  // namespace

namespace {

TEST_F(InterpreterTest, AnInvertedPinDrawsItsLineAndBubble) {
  SymbolPin pin{5, 0, 20, 40, -1, 0, ""};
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
  for (int y = 20; y <= 32; ++y) EXPECT_EQ(GetPixel(dc_, 60, 30 + y), ink) << y;
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 36), kWhite);  // the bubble is hollow
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 39), ink);     // its far side: the box's right and bottom are left out
  EXPECT_EQ(GetPixel(dc_, 56, 30 + 36), ink);     // radius 4 around y 36
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 41), kWhite);
  EXPECT_EQ(GetPixel(dc_, 60, 30 + 19), kWhite);
  gOutputMode = OUTPUT_SCREEN;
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
