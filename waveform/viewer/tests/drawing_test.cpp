// The drawing layer: page units to device, plot-relative units, pen rules, dashed and dotted
// lines, markers and the text item lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/wingdi.h"
#include <cmath>
#include "viewer/axes.h"
#include "viewer/drawing.h"
#include "viewer/plotareas.h"
#include "viewer/fonts.h"
#include "viewer/render.h"

namespace {

class DrawingLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, 243, 183);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 243, 183};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    gDrawDC = dc_;
    gDisplayMode = 1;
    gOutputDevice = OUTPUT_PICTURE;
    gDeviceMapping = DeviceMapping{0, 0, 243, 183, 243, 183, 0.01, 0.01, 16};
    gPlotArea = PlotAreaRect{4000, 2000, 16000, 12000};
  }
  void TearDown() override {
    ReleasePlotPen();
    ReleaseDrawFont();
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    gDrawDC = nullptr;
    gDisplayMode = 0;
    gOutputDevice = OUTPUT_SCREEN;
  }
  int Dark(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += GetPixel(dc_, x, y) != RGB(255, 255, 255);
    return n;
  }
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST_F(DrawingLayer, CoordinatesOfPageDeviceAndPlotArea) {
  int dx, dy, x, y;
  PageToDevice(12160, 9120, &dx, &dy);
  EXPECT_EQ(dx, 122);
  EXPECT_EQ(dy, 91);
  DeviceToPage(122, 91, &x, &y);
  EXPECT_EQ(x, 12200);
  EXPECT_EQ(y, 9100);
  PlotRelativeToPage(-10000, -10000, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  PlotRelativeToPage(-5000, -5000, &x, &y);  // half the margin
  EXPECT_EQ(x, 2000);
  EXPECT_EQ(y, 1000);
  PlotRelativeToPage(10000, 5000, &x, &y);
  EXPECT_EQ(x, 20000);
  EXPECT_EQ(y, 8000);
  int u, v;
  PageToPlotRelative(20000, 8000, &u, &v);
  EXPECT_EQ(u, 10000);
  EXPECT_EQ(v, 5000);
}

TEST_F(DrawingLayer, PenRulesKeepWhatIsOutOfRange) {
  SetPlotPen(0, 3, 12);
  EXPECT_EQ(gPlotPen.width, 3);
  EXPECT_EQ(gPlotPen.colour, RGB(255, 0, 0));
  SetPlotPen(0, 0, 16);  // width 0 and colour 16 keep the previous ones
  EXPECT_EQ(gPlotPen.width, 3);
  EXPECT_EQ(gPlotPen.colour, RGB(255, 0, 0));
  SetPlotPen(7, 51, 9);
  EXPECT_EQ(gPlotPen.width, 3);
  EXPECT_EQ(gPlotPen.style, 0);
  EXPECT_EQ(gPlotPen.colour, RGB(0, 0, 255));
  SetPlotPen(10, 1, 0);
  EXPECT_EQ(gPlotPen.dotted, 1);
  SetPlotPen(0, 1, 0);
  EXPECT_EQ(gPlotPen.dotted, 0);
  EXPECT_EQ(PlotColorToRgb(99), RGB(192, 192, 192));
  gColorRoles.trace[27] = 5;
  gColorRoles.trace[20] = 5;
  EXPECT_EQ(FindPaletteIndex(5), 27);
  for (int& slot : gColorRoles.trace) slot = 0;
  EXPECT_EQ(FindPaletteIndex(5), 16);
}

TEST_F(DrawingLayer, LineWidthsByOutput) {
  gDisplayMode = 1;
  gOutputDevice = OUTPUT_SCREEN;
  EXPECT_EQ(LineWidthForOutput(2), 2);
  gOutputDevice = OUTPUT_PRINTER;
  gDeviceMapping.deviceHeight = 6600;
  EXPECT_EQ(LineWidthForOutput(1), 11);
  EXPECT_EQ(LineWidthForOutput(0.5), static_cast<int>(11 * 0.5 + 0.6));
  gOutputDevice = OUTPUT_METAFILE;
  EXPECT_EQ(LineWidthForOutput(1), 16);
  gOutputDevice = OUTPUT_PICTURE;
  gDeviceMapping.deviceHeight = 600;
  EXPECT_EQ(LineWidthForOutput(1), 3);
  gDisplayMode = 3;  // graph modes draw one unit wider
  EXPECT_EQ(LineWidthForOutput(1), 6);
}

TEST_F(DrawingLayer, DashedLinesFollowTheirRowAcrossVertices) {
  SetPlotPen(0, 1, 0);
  // Row 1 is pen down for 8 of 12 steps of 42 page units: a long line shows gaps.
  SetDashStyle(1);
  DashedMoveTo(0, 9000);
  DashedLineTo(24000, 9000);
  int solid = Dark(0, 90, 242, 90);
  EXPECT_GT(solid, 120);
  EXPECT_LT(solid, 200);
  // A style outside 1..8 draws solid lines.
  SetDashStyle(0);
  DashedMoveTo(0, 12000);
  DashedLineTo(24000, 12000);
  EXPECT_GE(Dark(0, 120, 242, 120), 238);
  // Many short segments still advance the pattern by the distance they cover.
  SetDashStyle(3);
  DashedMoveTo(0, 15000);
  for (int x = 10; x <= 24000; x += 10) DashedLineTo(x, 15000);
  int dotted = Dark(0, 150, 242, 150);
  EXPECT_GT(dotted, 20);
  EXPECT_LT(dotted, 200);
}

TEST_F(DrawingLayer, DottedPenLeavesEveryOtherPixelOnTheScreen) {
  gOutputDevice = OUTPUT_SCREEN;
  SetDotPeriod();
  SetPlotPen(10, 1, 0);
  MoveToPlot(0, 5000);
  LineToPlot(20000, 5000);
  int n = Dark(0, 50, 242, 50);
  EXPECT_GE(n, 95);
  EXPECT_LE(n, 105);
}

TEST_F(DrawingLayer, MarkersAndTextItemLists) {
  gDeviceMapping.deviceHeight = 2000;  // markers of 12 pixels
  DrawMarker(50, 50, 4, 0);  // a solid circle
  EXPECT_NE(GetPixel(dc_, 50, 50), RGB(255, 255, 255));
  DrawMarker(100, 50, 1, 0);  // a hollow one
  EXPECT_EQ(GetPixel(dc_, 100, 50), RGB(255, 255, 255));
  DrawMarker(150, 50, 9, 0);  // not a shape
  EXPECT_EQ(Dark(140, 40, 160, 60), 0);

  FreeLegendTextList();
  TextItem* a = NewTextItem();
  TextItem* b = NewTextItem();
  ASSERT_TRUE(a && b);
  a->text = strdup("first");
  EXPECT_EQ(gLegendItems.count, 2);
  EXPECT_EQ(a->vAlign, 1);
  EXPECT_EQ(a->length, 64);
  RemoveTextItem(b);
  EXPECT_EQ(gLegendItems.tail, a);
  RemoveTextItem(a);
  EXPECT_EQ(gLegendItems.head, nullptr);
  EXPECT_EQ(gLegendItems.tail, nullptr);
  EXPECT_EQ(gLegendItems.count, 0);
}

TEST_F(DrawingLayer, TextIsWrittenInThePlotFont) {
  SetDefaultPlotFont();
  ApplyFontForOutput();
  SizeFontForOutput();
  EXPECT_GT(gTextMetrics.v[4], 0);
  EXPECT_GT(gTextMetrics.v[3], 0);
  SetTextColorIndex(0);
  SetTextAlignment(0, 2);
  DrawTextAt(1000, 1000, "Kelvane");
  EXPECT_GT(Dark(8, 8, 120, 40), 10);
  int before = Dark(0, 0, 242, 182);
  // An empty text item only moves.
  TextItem item{};
  ResetTextItem(&item);
  item.x = 5000;
  item.y = 5000;
  DrawTextItem(&item);
  EXPECT_EQ(Dark(0, 0, 242, 182), before);
  EXPECT_EQ(gCurrentPoint.x, 5000);
  SetFontRotation(1);
  HFONT rotated = gPlotFontHandles.created;
  SetFontRotation(1);  // unchanged: no new font
  EXPECT_EQ(gPlotFontHandles.created, rotated);
  SetFontRotation(0);
}

}  // namespace

namespace {

// The round charts' grids through plot 1's transform, on a white picture.
class RoundCharts : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, 640, 480);
    old_ = SelectObject(dc_, bitmap_);
    InitPlotRendering();
    gSavedDisplayMode = gDisplayMode = 1;
    gPlotCount = 1;
    gXAxis.min = gPlotTable[0].yAxis.min = -2;
    gXAxis.max = gPlotTable[0].yAxis.max = 2;
    gXAxis.tick = gPlotTable[0].yAxis.tick = 1;
    gXAxis.tickCount = gPlotTable[0].yAxis.tickCount = 2;
  }
  void TearDown() override {
    gChartKind = 0;
    gPlotCount = 0;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    gDrawDC = nullptr;
    gDisplayMode = gSavedDisplayMode = 0;
  }
  // The device point of a data point of plot 1.
  POINT At(double x, double y) {
    POINT p;
    DataToDevice(x, y, reinterpret_cast<int*>(&p.x), reinterpret_cast<int*>(&p.y));
    return p;
  }
  bool DarkNear(POINT p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (GetPixel(dc_, p.x + dx, p.y + dy) != RGB(255, 255, 255)) return true;
    return false;
  }
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST_F(RoundCharts, PolarRingsAxesAndSpokes) {
  gChartKind = 2;
  RECT rect{0, 0, 640, 480};
  RenderPlotsToDevice(dc_, rect, OUTPUT_PICTURE);
  SetUpDeviceScaling(640, 480, OUTPUT_PICTURE);
  LayOutPlotAreas();
  gCurrentPlot = 0;
  ASSERT_EQ(SelectAxisTransform(0, 0), 1);
  EXPECT_TRUE(DarkNear(At(1, 0)));   // a ring crosses the horizontal axis
  EXPECT_TRUE(DarkNear(At(0, 1.5)));  // the vertical axis
  double a = 45 * M_PI / 180;
  EXPECT_TRUE(DarkNear(At(1.5 * std::cos(a), 1.5 * std::sin(a))));   // a spoke
  EXPECT_FALSE(DarkNear(At(1.5 * std::cos(0.35), 1.5 * std::sin(0.35))));  // between spokes and rings
}

TEST_F(RoundCharts, SmithCirclesAndArcs) {
  gChartKind = 1;
  gXAxis.min = gPlotTable[0].yAxis.min = -1;
  gXAxis.max = gPlotTable[0].yAxis.max = 1;
  gXAxis.tick = gPlotTable[0].yAxis.tick = 0.5;
  RECT rect{0, 0, 640, 480};
  RenderPlotsToDevice(dc_, rect, OUTPUT_PICTURE);
  SetUpDeviceScaling(640, 480, OUTPUT_PICTURE);
  LayOutPlotAreas();
  gCurrentPlot = 0;
  ASSERT_EQ(SelectAxisTransform(0, 0), 1);
  EXPECT_TRUE(DarkNear(At(0, 1)));     // the unit circle
  EXPECT_TRUE(DarkNear(At(0, 0)));     // r = 1 circle and the real axis meet at the centre
  EXPECT_TRUE(DarkNear(At(0.5, 0.5)));
  EXPECT_TRUE(DarkNear(At(0, 1)));     // the x = 1 arc ends at (0, 1)
  EXPECT_FALSE(DarkNear(At(-0.55, 0.55)));  // open space in the left half
}

}  // namespace

namespace {

TEST_F(DrawingLayer, SegmentsBesideTheZoomedPlotLeaveNoMarkOnItsBorder) {
  // X 0..10 over page 4000..20000, Y 0..10 over page 2000..14000: device 40..200 by 20..140.
  const AxisMapping saved = gAxisMapping;
  gAxisMapping = AxisMapping{0, 10, 2, 5, 0, 10, 2, 1600, 1200, 4000, 2000, 12000, 16000};
  SetPlotPen(0, 1, 12);
  // Both ends right of the plot, one above and one below its middle: nothing of it is inside.
  DataMoveTo(20, 6);
  DataLineTo(30, 4);
  DataMoveTo(-20, 6);
  DataLineTo(-30, 4);
  EXPECT_EQ(Dark(0, 0, 242, 182), 0);
  // A segment that does cross the plot from above right to below left is still drawn inside it.
  DataMoveTo(15, 12);
  DataLineTo(-5, -2);
  EXPECT_GT(Dark(60, 40, 180, 120), 0);
  gAxisMapping = saved;
}

}  // namespace
