// A sheet with one object of every kind renders to the same image as its golden file on the
// screen and in the monochrome and colour bitmap outputs; the colours follow the output.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "core/pages.h"
#include "core/settings.h"
#include "core/titleblock.h"
#include "editing/drawing.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "fixture_sheet.h"
#include "netlist/blocks.h"
#include "platform/testkit.h"
#include "sheet_support.h"

namespace {

class FixtureRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen_.push_back(r.text);
      return std::nullopt;
    });
    InitDefaultFont();
    gPageViewSettings = PageViewSettings{ZOOM_ALL, 1, 1, 1, 0, 1};
    gViewOrigin[0] = gViewOrigin[1] = 0;
    gTitleBlock = TitleBlock{};
    std::strncpy(gTitleBlock.title, "Fixture amplifier", sizeof gTitleBlock.title - 1);
    std::strncpy(gTitleBlock.sheet, "Page: 1 of 1", sizeof gTitleBlock.sheet - 1);
    std::strncpy(gTitleBlock.number, "No: 7", sizeof gTitleBlock.number - 1);
    std::strncpy(gTitleBlock.rev, "Rev: 3", sizeof gTitleBlock.rev - 1);
    std::strncpy(gTitleBlock.drawnBy, "Drawn by: test", sizeof gTitleBlock.drawnBy - 1);
    std::strncpy(gTitleBlock.created, "Created: 01-Jan-2026", sizeof gTitleBlock.created - 1);
    std::strncpy(gTitleBlock.file, "File: fixture.qvc", sizeof gTitleBlock.file - 1);
    gBlockList = nullptr;
    fixture_.Attach();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, kWidth, kHeight);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    FixtureSheet::Detach();
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    plat::testkit::SetHook(nullptr);
  }
  std::vector<COLORREF> Render(int mode) {
    RECT white{0, 0, kWidth, kHeight};
    FillRect(dc_, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r{0, 0, kWidth, kHeight};
    RenderSheet(dc_, r, mode);
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc_, &w, &h, &pixels));
    return pixels;
  }
  COLORREF At(const std::vector<COLORREF>& pixels, int worldX, int worldY) {
    POINT p = WorldToDevice(worldX, worldY);
    return pixels[static_cast<size_t>(p.y) * kWidth + p.x];
  }

  static constexpr int kWidth = 800, kHeight = 600;
  FixtureSheet fixture_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::vector<std::string> seen_;
};

TEST_F(FixtureRenderTest, ScreenImage) {
  std::vector<COLORREF> pixels = Render(OUTPUT_SCREEN);
  ExpectGolden("fixture_screen", kWidth, kHeight, pixels);
  EXPECT_EQ(At(pixels, 450, 500), ColorIndexToRgb(9));  // wire in its colour
  EXPECT_EQ(At(pixels, 350, 560), ColorIndexToRgb(8));  // disabled wire grey
  EXPECT_EQ(Render(OUTPUT_SCREEN), pixels);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(FixtureRenderTest, MonochromeBitmapImage) {
  std::vector<COLORREF> pixels = Render(OUTPUT_MONO_BITMAP);
  ExpectGolden("fixture_mono", kWidth, kHeight, pixels);
  EXPECT_EQ(At(pixels, 450, 500), RGB(0, 0, 0));
  EXPECT_EQ(At(pixels, 350, 560), RGB(0, 0, 0));
  EXPECT_TRUE(seen_.empty());
}

TEST_F(FixtureRenderTest, ColourBitmapImage) {
  fixture_.wires[0].color = 12;  // a colour of its own gives way to the kind's colour in exports
  std::vector<COLORREF> pixels = Render(OUTPUT_COLOR_BITMAP);
  ExpectGolden("fixture_colour", kWidth, kHeight, pixels);
  EXPECT_EQ(At(pixels, 450, 500), ColorIndexToRgb(9));
  EXPECT_TRUE(seen_.empty());
}

}  // namespace

namespace {

TEST_F(FixtureRenderTest, SelectedObjectsDrawnTwiceAsXorPreviewLeaveTheImage) {
  std::vector<COLORREF> before = Render(OUTPUT_SCREEN);
  for (PartRecord& p : fixture_.parts) p.selected = 1;
  for (WireSegment& w : fixture_.wires) w.selected = 1;
  fixture_.junction.selected = fixture_.label.selected = 1;
  for (TextObject& t : fixture_.texts) t.selected = 1;
  for (GraphicShape& g : fixture_.shapes) g.selected = 1;
  gSheetDC = dc_;
  RECT r{0, 0, kWidth, kHeight};
  SetupDrawContext(r, OUTPUT_SCREEN);
  ApplyZoom();
  SetROP2(dc_, R2_XORPEN);
  RenderObjects(1);
  int w = 0, h = 0;
  std::vector<COLORREF> shown;
  ASSERT_TRUE(plat::testkit::ReadDcPixels(dc_, &w, &h, &shown));
  EXPECT_NE(shown, before);
  RenderObjects(1);
  std::vector<COLORREF> after;
  ASSERT_TRUE(plat::testkit::ReadDcPixels(dc_, &w, &h, &after));
  EXPECT_EQ(after, before);
  SetROP2(dc_, R2_COPYPEN);
  ReleaseDrawPen();
  ReleaseSheetFont();
  gSheetDC = nullptr;
}

}  // namespace

namespace {

TEST_F(FixtureRenderTest, PreviewColourHiddenKindThreeSkippedAndExportsShowNoSelection) {
  std::vector<COLORREF> normal = Render(OUTPUT_SCREEN);
  fixture_.wires[0].color = 3;  // hidden while its preview is shown
  std::vector<COLORREF> hidden = Render(OUTPUT_SCREEN);
  EXPECT_EQ(At(hidden, 450, 500), RGB(255, 255, 255));
  fixture_.wires[0].color = 9;
  fixture_.symbol.kind = 3;  // a symbol kind that is never drawn
  std::vector<COLORREF> noParts = Render(OUTPUT_SCREEN);
  EXPECT_EQ(At(noParts, 420, 300), RGB(255, 255, 255));  // inside the filled box of U1
  EXPECT_EQ(At(normal, 420, 300), RGB(0, 0, 0));
  fixture_.symbol.kind = 2;
  fixture_.wires[0].color = gSelectionColor;
  fixture_.wires[0].selected = 1;
  EXPECT_EQ(At(Render(OUTPUT_SCREEN), 450, 500), ColorIndexToRgb(12));
  EXPECT_EQ(At(Render(OUTPUT_MONO_BITMAP), 450, 500), RGB(0, 0, 0));
  EXPECT_EQ(At(Render(OUTPUT_COLOR_BITMAP), 450, 500), ColorIndexToRgb(9));
}

}  // namespace

namespace {

TEST_F(FixtureRenderTest, PrinterOutputKeepsItsMarginsAndDrawsInBlack) {
  gPrinterPenWidth = gScreenPenWidth = -1;
  std::vector<COLORREF> pixels = Render(OUTPUT_PRINTER);
  EXPECT_EQ(gOutputMargin.x, 16);  // 2 % of the width
  EXPECT_EQ(gOutputMargin.y, 30);  // 5 % of the height
  EXPECT_EQ(gDrawableSize.x, 784 - 16);
  EXPECT_EQ(gDrawableSize.y, 570 - 30);  // a landscape page uses 95 % of its height
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pixels[static_cast<size_t>(300) * kWidth + x], RGB(255, 255, 255));
  POINT p = WorldToDevice(450, 500);
  bool black = false;  // printer lines are three units wide at 96 dots per inch
  for (int dy = -1; dy <= 1; ++dy) black = black || pixels[static_cast<size_t>(p.y + dy) * kWidth + p.x] == RGB(0, 0, 0);
  EXPECT_TRUE(black);
  EXPECT_EQ(OutputPenWidth(1), 3);
}

}  // namespace

namespace {

// A wire colour setting of 3 is kept as 23, the same teal: the wires show teal whatever the part
// drawn before them left in the pen, and a disabled wire in that colour still shows grey.
TEST_F(FixtureRenderTest, WireColourSettingThreeDrawsTealWires) {
  const int saved = gIniColors[0];
  gIniColors[0] = 3;
  for (WireSegment& w : fixture_.wires) w.color = 23;
  fixture_.parts[1].color = 12;  // the last part drawn before the wires is red
  std::vector<COLORREF> pixels = Render(OUTPUT_SCREEN);
  gIniColors[0] = saved;
  EXPECT_EQ(gDefaultColors.wire, 23);
  EXPECT_EQ(At(pixels, 450, 500), RGB(0, 128, 128));
  EXPECT_EQ(At(pixels, 600, 450), RGB(0, 128, 128));
  EXPECT_EQ(At(pixels, 350, 560), ColorIndexToRgb(8));
  ExpectGolden("fixture_teal_wires", kWidth, kHeight, pixels);
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
