// The drawing layer and the sheet view without a window: conversions, pens, fonts, pen widths by
// output, distances, zoom steps, snapping, zones and the cursor text.
#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "core/pages.h"
#include "core/settings.h"
#include "editing/drawing.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "platform/testkit.h"

namespace {

// A memory bitmap as the drawing in progress.
class DrawingLayerTest : public ::testing::Test {
 protected:
  // The hook keeps the text of a request in boxes_ and returns no answer of its own. The bitmap
  // has to be selected into dc_ before anything is drawn, and gSheetDC must point at dc_ before
  // the font and the draw context are set up for it. A pen width of -1 means that no width was
  // chosen, so the tests start from computed widths.
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      boxes_.push_back(r.text);
      return std::nullopt;
    });
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 200, 150);
    old_ = SelectObject(dc_, bitmap_);
    gSheetDC = dc_;
    InitDefaultFont();
    gPageViewSettings = PageViewSettings{ZOOM_100, 1, 1, 1, 0, 1};
    gViewOrigin[0] = gViewOrigin[1] = 0;
    gPrinterPenWidth = gScreenPenWidth = -1;
    RECT r{0, 0, 200, 150};
    SetupDrawContext(r, OUTPUT_SCREEN);
    ApplyZoom();
  }
  // The hook captures this fixture, so it is removed before the fixture dies. The old bitmap goes
  // back into dc_ before DeleteObject, because GDI does not delete a bitmap that is still
  // selected. Clearing gSheetDC keeps the SheetView tests, which have no fixture, from reaching a
  // deleted DC.
  void TearDown() override {
    plat::testkit::SetHook(nullptr);
    ReleaseDrawPen();
    ReleaseSheetFont();
    gSheetDC = nullptr;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(DrawingLayerTest, ConversionsTruncateTowardZero) {
  gZoom = DoublePair{0.75, 0.75};
  gViewOrigin[0] = 16;
  gViewOrigin[1] = 8;
  gOutputMargin = IntPair{5, 7};
  POINT d = WorldToDevice(21, 3);  // (5 * 0.75 = 3.75 -> 3) + 5, (-5 * 0.75 = -3.75 -> -3) + 7
  EXPECT_EQ(d.x, 8);
  EXPECT_EQ(d.y, 4);
  POINT w = DeviceToWorld(8, 4);  // 3 / 0.75 + 16 = 20, -3 / 0.75 + 8 = 4
  EXPECT_EQ(w.x, 20);
  EXPECT_EQ(w.y, 4);
  // -7 * 0.75 = -5.25 gives -5 and -7 / 0.75 = -9.33 gives -9; rounding down would give -6 and
  // -10.
  EXPECT_EQ(WorldLengthToDevice(-7), -5);
  EXPECT_EQ(DeviceLengthToWorld(-7), -9);
  gZoom = DoublePair{1.0, 1.0};
  gOutputMargin = IntPair{0, 0};
  // At zoom 1 with no margin nothing is lost to truncation, so the round trip is exact even with
  // the origin still at (16, 8).
  for (int v : {-33, 0, 7, 1599}) {
    POINT p = WorldToDevice(v, v);
    POINT back = DeviceToWorld(p.x, p.y);
    EXPECT_EQ(back.x, v);
    EXPECT_EQ(back.y, v);
  }
}

TEST_F(DrawingLayerTest, ColoursAndPenAttributes) {
  // 24 and -1 lie on either side of the usable indices and both come back as light grey.
  EXPECT_EQ(ColorIndexToRgb(24), RGB(192, 192, 192));
  EXPECT_EQ(ColorIndexToRgb(-1), RGB(192, 192, 192));
  EXPECT_EQ(ColorIndexToRgb(18), RGB(255, 255, 220));
  SetPenAttributes(0, 1, 12);
  SetPenAttributes(9, 99, 24);  // all three out of range: nothing changes
  EXPECT_EQ(gPenState.style, 0);
  EXPECT_EQ(gPenState.width, 1);
  EXPECT_EQ(gPenState.color, 12);
  // The values just below and above the ranges are refused too: style 6, width 0 and colour -1
  // leave the pen as it was.
  SetPenAttributes(6, 0, -1);
  EXPECT_EQ(gPenState.style, 0);
  EXPECT_EQ(gPenState.width, 1);
  EXPECT_EQ(gPenState.color, 12);
  // 22 and 23 are colours of their own (a user setting of 3 is kept as 23, the same teal): a pen
  // takes them whatever colour it had before.
  SetPenAttributes(2, 3, 23);
  EXPECT_EQ(gPenState.style, 2);
  EXPECT_EQ(gPenState.width, 3);
  EXPECT_EQ(gPenState.color, 23);
  SetPenAttributes(0, 1, 22);
  EXPECT_EQ(gPenState.color, 22);
  // The two lines lie on rows 32 and 29, so the second check cannot read a pixel left by the
  // first.
  for (int first : {12, 9}) {
    SetPenAttributes(0, 1, first);
    SetPenAttributes(0, 1, 23);
    MoveToEx(dc_, 10, 20 + first, nullptr);
    LineTo(dc_, 20, 20 + first);
    EXPECT_EQ(GetPixel(dc_, 15, 20 + first), RGB(0, 128, 128)) << "after colour " << first;
  }
  // The attributes are checked one by one: style 10 is refused and 0 stays, while colour 9 in the
  // same call is taken, as the blue pixel below shows.
  SetPenAttributes(10, 1, 9);
  EXPECT_EQ(gPenState.style, 0);
  // The pen draws in the table colour.
  MoveToEx(dc_, 10, 10, nullptr);
  LineTo(dc_, 20, 10);
  EXPECT_EQ(GetPixel(dc_, 15, 10), RGB(0, 0, 255));
}

TEST_F(DrawingLayerTest, FontHeightsFollowSizeAndChosenPoints) {
  SetFontSize(18);
  EXPECT_EQ(gDrawFont.description.lfHeight, 18);
  EXPECT_NEAR(gDrawFont.textHeight, 18, 1);
  SetFontSize(36);
  EXPECT_EQ(gDrawFont.description.lfHeight, 36);
  EXPECT_NEAR(gDrawFont.textHeight, 36, 1);
  gDrawFont.pointSize = 12;  // a chosen 12-point font: (22 * 12) div 18 = 14
  // 264 / 18 is 14.67, so the division drops the fraction.
  SetFontSize(22);
  EXPECT_EQ(gDrawFont.description.lfHeight, 14);
  gDrawFont.pointSize = 18;
  // A face that cannot be made keeps the previous font and says so once per attempt.
  HFONT before = gDrawFont.font;
  gDrawFont.description.lfHeight = 100000;
  CreateDrawingFont();
  EXPECT_EQ(gDrawFont.font, before);
  // The count covers the whole test, so the size changes above must have shown no box either.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Cannot load font Arial");
}

TEST_F(DrawingLayerTest, PenWidthByOutput) {
  // A printer's width grows with its dpi: nominal 1 gives 5 at 600 dpi and 9 at 1200. A chosen
  // width replaces the nominal one, so printer 4 turns 3 into 4. In metafiles and bitmaps the
  // height and the sheet size count as well: a colour bitmap 8001 high gets 5 for size 4 but 3 for
  // size 5. A nominal 0 still draws 1 wide on the screen.
  struct Case { int mode; int size; int height; int dpi; int printer; int screen; int nominal; int expected; } cases[] = {
      {OUTPUT_SCREEN, 0, 500, 96, -1, -1, 1, 1},     {OUTPUT_SCREEN, 0, 500, 96, -1, 2, 1, 2},
      {OUTPUT_PRINTER, 0, 5000, 300, -1, -1, 2, 6},  {OUTPUT_PRINTER, 0, 5000, 600, -1, -1, 1, 5},
      {OUTPUT_PRINTER, 0, 5000, 1200, -1, -1, 1, 9}, {OUTPUT_PRINTER, 0, 5000, 600, 4, -1, 3, 4},
      {OUTPUT_PRINTER, 0, 5000, 600, 1, 2, 1, 2},    {OUTPUT_METAFILE, 4, 8000, 96, -1, -1, 1, 3},
      {OUTPUT_METAFILE, 5, 9000, 96, -1, -1, 1, 6},  {OUTPUT_METAFILE, 0, 7000, 96, -1, -1, 1, 16},
      {OUTPUT_METAFILE, 0, 3000, 96, -1, -1, 1, 9},  {OUTPUT_METAFILE, 0, 2000, 96, -1, 2, 1, 6},
      {OUTPUT_COLOR_BITMAP, 0, 481, 96, -1, -1, 1, 3}, {OUTPUT_COLOR_BITMAP, 1, 480, 96, -1, -1, 1, 1},
      {OUTPUT_COLOR_BITMAP, 4, 8001, 96, -1, -1, 1, 5}, {OUTPUT_COLOR_BITMAP, 5, 8001, 96, -1, -1, 1, 3},
      {OUTPUT_MONO_BITMAP, 0, 9000, 96, -1, 3, 1, 3}, {OUTPUT_SCREEN, 0, 500, 96, -1, -1, 0, 1},
  };
  // OutputPenWidth takes only the nominal width; the rest it reads from these globals, so they are
  // filled in before the call.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " size " + std::to_string(c.size) + " h " + std::to_string(c.height));
    gOutputMode = c.mode;
    gPageViewSettings.size = static_cast<short>(c.size);
    gOutputRect.height = c.height;
    gOutputRect.dpi = c.dpi;
    gPrinterPenWidth = c.printer;
    gScreenPenWidth = c.screen;
    EXPECT_EQ(OutputPenWidth(c.nominal), c.expected);
  }
  gOutputMode = OUTPUT_SCREEN;
}

TEST_F(DrawingLayerTest, Distances) {
  EXPECT_EQ(DistanceToNearerEnd(0, 0, 3, 4, 30, 40), 5);
  // The last argument is the direction, 0 for horizontal and 1 for vertical. Beside the span the
  // distance is perpendicular, 7 - 2 = 5; past the end it runs to that end, 15 - 10 = 5.
  EXPECT_EQ(DistanceToAxisSegment(5, 7, 0, 2, 10, 2, 0), 5);
  EXPECT_EQ(DistanceToAxisSegment(15, 2, 0, 2, 10, 2, 0), 5);
  EXPECT_EQ(DistanceToAxisSegment(3, 5, 1, 0, 1, 10, 1), 2);
  POINT a1{5, 0}, a2{5, 20}, b1{0, 10}, b2{10, 10};
  // The segments cross at (5, 10), which gives 0. The horizontal one at y 30 below lies 10 past
  // the vertical one's end at y 20.
  EXPECT_EQ(DistanceBetweenAxisSegments(a1, a2, 1, b1, b2, 0), 0);
  POINT c1{0, 30}, c2{10, 30};
  EXPECT_EQ(DistanceBetweenAxisSegments(a1, a2, 1, c1, c2, 0), 10);
  POINT d1{8, -5}, d2{8, 15};  // the end (5, 0) lies within its span
  EXPECT_EQ(DistanceBetweenAxisSegments(a1, a2, 1, d1, d2, 1), 3);
  POINT f1{8, 5}, f2{8, 15};  // neither end of a within: nearest ends (5, 0) and (8, 5)
  EXPECT_EQ(DistanceBetweenAxisSegments(a1, a2, 1, f1, f2, 1), 5);
  POINT e1{100, 100}, e2{100, 110};
  // The root of 95 * 95 + 80 * 80 = 15425 is 124.2, cut to 124.
  EXPECT_EQ(DistanceBetweenAxisSegments(a1, a2, 1, e1, e2, 1), 124);  // nearest ends (5, 20) and (100, 100)
}

TEST(SheetView, ZoomStepsAndAreas) {
  // A larger code shows more of the sheet. Stepping moves along 1, 2, 3, 4, 5, 8, 16, 25, 32 and
  // stops at both ends; 6 and 7 can be left but are not reached by a step.
  struct Step { int from, in, out; } steps[] = {{1, 1, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 5}, {5, 4, 8}, {6, 5, 16},
                                                 {7, 5, 16}, {8, 5, 16}, {16, 8, 25}, {25, 16, 32}, {32, 25, 32}};
  for (const Step& s : steps) {
    gPageViewSettings.zoom = static_cast<short>(s.from);
    ZoomIn();
    EXPECT_EQ(gPageViewSettings.zoom, s.in) << s.from;
    gPageViewSettings.zoom = static_cast<short>(s.from);
    ZoomOut();
    EXPECT_EQ(gPageViewSettings.zoom, s.out) << s.from;
  }
  gDrawableSize = IntPair{200, 100};
  // The code follows from how often the area fits into 200 by 100: four times gives 1, twice 2,
  // once 4. An area of 260 by 130 no longer fits at 4 and gets 5.
  struct Area { int w, h, code; } areas[] = {{50, 25, 1}, {100, 50, 2}, {200, 100, 4}, {260, 130, 5}, {1000, 500, 32}, {600, 300, 16}};
  for (const Area& a : areas) {
    ZoomToArea(0, 0, a.w, a.h);
    EXPECT_EQ(gPageViewSettings.zoom, a.code) << a.w;
  }
  gPageViewSettings.zoom = 4;
  ZoomToArea(0, 0, 0, 50);  // no width: nothing
  EXPECT_EQ(gPageViewSettings.zoom, 4);
}

TEST(SheetView, SnappingZonesAndCursorText) {
  int x = 12, y = 11;
  // The grid is 8 and a half goes up: 12 / 8 + 0.5 = 2 gives 16, and 11 / 8 + 0.5 = 1.875 gives 8.
  SnapToGrid(&x, &y);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 8);
  x = -12, y = -3;
  SnapToGrid(&x, &y);  // the integer part truncates toward zero
  EXPECT_EQ(x, -8);
  EXPECT_EQ(y, 0);
  char text[16];
  // The letter is the index modulo 26 and the number is the index divided by 26, left out when it
  // is 0: 51 gives Z and 1.
  const std::pair<int, const char*> zones[] = {{0, "A"}, {25, "Z"}, {26, "A1"}, {51, "Z1"}, {52, "A2"}};
  for (const auto& z : zones) {
    FormatZoneLetter(z.first, text, sizeof text);
    EXPECT_STREQ(text, z.second);
  }
  gPageViewSettings.border = 1;
  gCursorPos = POINT{400, 240};
  ShowCursorCoordinates();
  // With a border the position is shown in units of 160: 400 / 160 = 2.50 and 240 / 160 = 1.50.
  // The whole part 2 of the first gives the letter C.
  EXPECT_STREQ(GetStatusPaneText(0), "  2.50(C): 1.50");
  gPageViewSettings.border = 0;
  ShowCursorCoordinates();
  EXPECT_STREQ(GetStatusPaneText(0), "  400,240");
  // 9 names no sheet size and falls back to A.
  const std::pair<int, const char*> sizes[] = {{0, "Size: A"}, {1, "Size: AP"}, {6, "Size: LGL"}, {7, "Size: BP"}, {9, "Size: A"}};
  for (const auto& s : sizes) {
    gPageViewSettings.size = static_cast<short>(s.first);
    SetSheetSizeExtents();
    EXPECT_STREQ(gSheetSizeLabel, s.second);
  }
  // The page settings are global and outlive the test, so size and extents are put back together.
  gPageViewSettings.size = 0;
  SetSheetSizeExtents();
}

}  // namespace
