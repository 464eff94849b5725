// Zoom All and Fit Page show the whole sheet: on every sheet size and window shape the far frame
// lines, the title block and the last zone letter lie inside the window.
#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/drawing.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "platform/testkit.h"
#include "sheet_support.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

class WholeSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen_.push_back(r.text);
      return std::nullopt;
    });
    InitDefaultFont();
    gViewOrigin[0] = gViewOrigin[1] = 0;
    gTitleBlock = TitleBlock{};
    std::strncpy(gTitleBlock.title, "Whole sheet", sizeof gTitleBlock.title - 1);
    std::strncpy(gTitleBlock.sheet, "Page: 1 of 1", sizeof gTitleBlock.sheet - 1);
    std::strncpy(gTitleBlock.file, "File: whole.qvc", sizeof gTitleBlock.file - 1);
    gBlockList = nullptr;
    gPartList = {};
    gWireList = {};
    gJunctionList = {};
    gLabelList = {};
    gTextList = {};
    gGraphicsList = {};
    gPictureList = {};
  }
  void TearDown() override { plat::testkit::SetHook(nullptr); }

  // Renders the sheet into a fresh white bitmap of the given size.
  std::vector<COLORREF> Render(int width, int height, int zoom, int size, int border) {
    gPageViewSettings = PageViewSettings{static_cast<short>(zoom), static_cast<short>(border), 1, 1,
                                         static_cast<short>(size), 1};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RenderSheet(dc, r, OUTPUT_SCREEN);
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &pixels));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }

  std::vector<std::string> seen_;
};

struct Window { int width, height; };

TEST_F(WholeSheetTest, FrameTitleBlockAndLastLetterStayInside) {
  const Window windows[] = {{800, 600}, {640, 480}, {600, 800}, {1000, 500}, {333, 251}};
  for (int zoom : {ZOOM_ALL, ZOOM_FIT_PAGE}) {
    for (int size = 0; size < SHEET_SIZE_COUNT; ++size) {
      for (const Window& win : windows) {
        for (int border : {1, 2}) {
          SCOPED_TRACE("zoom " + std::to_string(zoom) + " size " + std::to_string(size) + " window " +
                       std::to_string(win.width) + "x" + std::to_string(win.height) + " border " + std::to_string(border));
          std::vector<COLORREF> px = Render(win.width, win.height, zoom, size, border);
          auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * win.width + x]; };
          const int W = gSheetExtents.width, H = gSheetExtents.height;
          POINT farCorner = WorldToDevice(W, H), middle = WorldToDevice(W / 2, H / 2);
          ASSERT_LT(farCorner.x, win.width);
          ASSERT_LT(farCorner.y, win.height);
          EXPECT_EQ(at(farCorner.x, middle.y), kBlack);  // the far frame lines are drawn
          EXPECT_EQ(at(middle.x, farCorner.y), kBlack);
          // Fit Page fills the window; Zoom All fills it along one axis.
          if (zoom == ZOOM_FIT_PAGE || farCorner.x < win.width - 2) {
            EXPECT_GE(farCorner.y, win.height - 2);
          }
          if (zoom == ZOOM_FIT_PAGE || farCorner.y < win.height - 2) {
            EXPECT_GE(farCorner.x, win.width - 2);
          }
          // The title block's bottom edge: on the inner frame with the ruler, on the far edge without.
          int blockBottom = border == 1 ? H - gRulerMargin[1] : H;
          POINT titleLine = WorldToDevice(W - 100, blockBottom);
          EXPECT_EQ(at(titleLine.x, titleLine.y), kBlack);
          if (border != 1) continue;
          // The ruler corner right of the inner frame's top edge holds no letter (grid dots may
          // show there): the last letter lies between the last zone tick and the inner frame.
          POINT inner = WorldToDevice(W - gRulerMargin[0], gRulerMargin[1]);
          int lastTick = ((W - gRulerMargin[0]) / ZONE_SIZE) * ZONE_SIZE;
          POINT tick = WorldToDevice(lastTick, 0);
          int cornerInk = 0, letterInk = 0;
          for (int y = 1; y < inner.y; ++y) {
            for (int x = inner.x + 1; x < farCorner.x; ++x) cornerInk += at(x, y) == kBlack;
            for (int x = tick.x + 1; x < inner.x; ++x) letterInk += at(x, y) == kBlack;
          }
          EXPECT_EQ(cornerInk, 0);
          if (size == 1 || size == 6) {  // the sizes whose last zone the inner frame cuts before its middle
            EXPECT_GT(letterInk, 0);
          }
        }
      }
    }
  }
  EXPECT_TRUE(seen_.empty());
}

// The two sizes whose last zone is cut before its middle, and Fit Page of the A size without the
// ruler, as pictures.
TEST_F(WholeSheetTest, Images) {
  const struct { const char* name; int zoom, size, border; Window win; } images[] = {
      {"zoom_all_a_portrait", ZOOM_ALL, 1, 1, {640, 480}},
      {"zoom_all_legal", ZOOM_ALL, 6, 1, {640, 480}},
      {"fit_page_a_box", ZOOM_FIT_PAGE, 0, 2, {640, 400}},
  };
  for (const auto& i : images) {
    SCOPED_TRACE(i.name);
    ExpectGolden(i.name, i.win.width, i.win.height, Render(i.win.width, i.win.height, i.zoom, i.size, i.border));
  }
}

}  // namespace
