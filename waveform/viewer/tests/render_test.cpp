// Output device scaling and colour sets: screen strips, printer margins, metafile and monochrome
// colours, and a whole render into a picture bitmap on paper colours.
#include <gtest/gtest.h>

#include "data/hooks.h"
#include "platform/wingdi.h"
#include "viewer/axes.h"
#include "viewer/fonts.h"
#include "viewer/plotareas.h"
#include "viewer/render.h"

namespace {

// Checks how plots are fitted to an output device: SetUpDeviceScaling takes a size and a device
// kind, reads the global settings (bar heights, margins, display mode, trace colours) and leaves
// its results in gDeviceMapping, gColorRoles and the font globals, which the tests then read. A
// changed setting shows up only after another call. One test renders through a real memory bitmap,
// and the last calls MapLogicState directly, without the fixture. TearDown resets the shared
// settings it names; other globals are the test's own business.
class DeviceScaling : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlotRendering();
    gDrawDC = nullptr;
  }
  void TearDown() override {
    ReleaseDrawFont();
    gToolbarHeight = gStatusBarHeight = 0;
    gPrintMonochrome = 0;
    gDisplayMode = 0;
    gOutputDevice = OUTPUT_SCREEN;
    for (double& m : gPageMargins) m = 0.1;
  }
};

// The strips come off in pixels: the drawing starts one past the toolbar, 29 + 1 = 30, and ends at
// 750 - 21 = 729.
TEST_F(DeviceScaling, TheScreenLosesTheToolbarAndStatusBarStrips) {
  gToolbarHeight = 29;
  gStatusBarHeight = 21;
  SetUpDeviceScaling(1000, 750, OUTPUT_SCREEN);
  EXPECT_DOUBLE_EQ(gDeviceMapping.scaleX, 1000.0 / PAGE_WIDTH);
  EXPECT_EQ(gDeviceMapping.originY, 30);
  EXPECT_EQ(gDeviceMapping.bottom, 729);
  EXPECT_DOUBLE_EQ(gDeviceMapping.scaleY, (729.0 - 30) / PAGE_HEIGHT);
  EXPECT_EQ(gColorRoles.frame, 2);
  EXPECT_EQ(gColorRoles.text, 15);
  EXPECT_EQ(gColorRoles.trace[16], 14);  // ScreenTraceColor1
}

// Margins are fractions of the page: 0.1 of 4800 is 480, so right is 4800 - 480 = 4320; 0.05 of
// 6400 is 320, so bottom is 6080.
TEST_F(DeviceScaling, PrintedPagesKeepTheirMarginsAndPaperColours) {
  gPageMargins[0] = gPageMargins[1] = 0.1;
  gPageMargins[2] = gPageMargins[3] = 0.05;
  SetUpDeviceScaling(4800, 6400, OUTPUT_PRINTER);
  EXPECT_EQ(gDeviceMapping.originX, 480);
  EXPECT_EQ(gDeviceMapping.originY, 320);
  EXPECT_EQ(gDeviceMapping.right, 4320);
  EXPECT_EQ(gDeviceMapping.bottom, 6080);
  EXPECT_EQ(gColorRoles.frame, 0);
  EXPECT_EQ(gColorRoles.trace[16], 9);  // PrintTraceColor1
  EXPECT_EQ(gColorRoles.trace[0], 9);
  gPrintMonochrome = 1;
  SetUpDeviceScaling(4800, 6400, OUTPUT_PRINTER);
  for (int slot = 0; slot < 28; ++slot) EXPECT_EQ(gColorRoles.trace[slot], 0) << slot;
}

TEST_F(DeviceScaling, MetafilesUseFixedColoursAndMonochromeModesDash) {
  // Values unlike the expected 9 show that a metafile ignores both configurable sets.
  gScreenTraceColors[0] = 3;
  gPrintTraceColors[0] = 4;
  SetUpDeviceScaling(6000, 4500, OUTPUT_METAFILE);
  EXPECT_EQ(gDeviceMapping.colourCount, 16);
  EXPECT_EQ(gColorRoles.trace[16], 9);
  EXPECT_EQ(gColorRoles.trace[12], 14);
  EXPECT_EQ(gColorRoles.grid, 8);
  gDisplayMode = 4;
  SetUpDeviceScaling(6000, 4500, OUTPUT_METAFILE);
  EXPECT_EQ(gDeviceMapping.colourCount, 2);
  EXPECT_EQ(gColorRoles.trace[16], 0);
  gDisplayMode = 1;
  SetUpDeviceScaling(800, 600, OUTPUT_SCREEN);
  EXPECT_EQ(gColorRoles.trace[16], 4);  // white background: the paper colours
  EXPECT_EQ(gColorRoles.text, 0);
  // TearDown leaves these arrays alone, and the tests above expect 14 and 9 in slot 16.
  gScreenTraceColors[0] = 14;
  gPrintTraceColors[0] = 9;
}

TEST_F(DeviceScaling, FontsFollowTheOutput) {
  SetUpDeviceScaling(1280, 960, OUTPUT_SCREEN);
  EXPECT_EQ(gPlotFontSize.baseHeight, 460);
  SetUpDeviceScaling(1050, 800, OUTPUT_SCREEN);
  EXPECT_EQ(gPlotFontSize.baseHeight, 540);
  gPageMargins[2] = gPageMargins[3] = 0.1;
  SetUpDeviceScaling(4800, 6400, OUTPUT_PRINTER);  // portrait with narrow margins
  EXPECT_EQ(gPlotFontSize.baseHeight, 462);
  // Integer arithmetic: 16 * 75 / 100 = 12.
  EXPECT_EQ(gTextMetrics.v[1], 16 * 75 / 100);  // the printer font ratio
  SetUpDeviceScaling(4800, 3600, OUTPUT_PICTURE);
  EXPECT_EQ(gPlotFontSize.baseHeight, 660);
}

TEST_F(DeviceScaling, NothingIsDrawnButTheBackgroundWithoutPlots) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 100, 80);
  HGDIOBJ old = SelectObject(dc, bitmap);
  gDisplayMode = 1;
  gPlotCount = 0;
  RECT rect{0, 0, 100, 80};
  RenderPlotsToDevice(dc, rect, OUTPUT_PICTURE);
  EXPECT_EQ(GetPixel(dc, 50, 40), RGB(255, 255, 255));
  // The same bitmap is still white here, so a black pixel proves the background was painted again.
  gDisplayMode = 0;
  RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN);
  EXPECT_EQ(GetPixel(dc, 50, 40), RGB(0, 0, 0));
  // GDI does not delete a bitmap that is still selected into a device context.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  gDrawDC = nullptr;
}

// The fourth argument is the pass: state 1 with otherwise equal arguments gives 1 in the first and
// 4 in the second.
TEST(LogicStates, LevelsOfTheTwoPasses) {
  int counts = 0;
  EXPECT_EQ(MapLogicState(1, 0, 0, 1, &counts), 1);
  EXPECT_EQ(counts, 1);
  EXPECT_EQ(MapLogicState(1, 0, 0, 2, &counts), 4);
  EXPECT_EQ(MapLogicState(1, 1, 3, 1, &counts), 4);
  EXPECT_EQ(MapLogicState(1, 1, 2, 2, &counts), 2);
  EXPECT_EQ(MapLogicState(6, -1, 0, 1, &counts), 2);
  EXPECT_EQ(MapLogicState(6, 5, 0, 2, &counts), 2);
  EXPECT_EQ(MapLogicState(6, 6, 3.5, 1, &counts), 3.5);
  EXPECT_EQ(MapLogicState(6, 7, 1, 2, &counts), 3);
  counts = 0;
  EXPECT_EQ(MapLogicState(4, 1, 0, 1, &counts), 4);  // other states are their own level
  EXPECT_EQ(counts, 0);
}

}  // namespace
