// The symbol preview of the part dialogs: its scale and centring in the control, what it draws,
// and the preview of a part description read from a library.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include "core/folders.h"
#include "editing/drawing.h"
#include "parts/preview.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/wingdi.h"
#include "sheet_support.h"

namespace {

class PreviewTest : public SheetTestBase {
 protected:
  void SetUp() override {
    SheetTestBase::SetUp();
    if (HasFatalFailure()) return;
    InitSymbolRecord(&symbol_);
    std::snprintf(symbol_.name, sizeof symbol_.name, "BOX");
    symbol_.kind = SYMBOL_KIND_PART;
    ParseDrawCommandList("R(0,-8,48,8)", &symbol_, 0);
    SetRegion(0, -8, 48, 8);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 200, 100);
    SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    ClearSymbolPreview();
    ClearSymbolRecord(&symbol_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
    SheetTestBase::TearDown();
  }
  void SetRegion(int x1, int y1, int x2, int y2) {
    symbol_.region[0] = x1, symbol_.region[1] = y1, symbol_.region[2] = x2, symbol_.region[3] = y2;
  }
  // The default symbol library the suite ships, copied into the program folder and opened.
  static void OpenShippedDefaultLibrary() {
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::copy_file(std::filesystem::path(source) / "data" / "default.sym",
                               std::filesystem::path(gProgramFolder) / "default.sym",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(OpenDefaultSymbolLibrary());
  }
  std::vector<COLORREF> Pixels() {
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc_, &w, &h, &pixels));
    return pixels;
  }
  SymbolRecord symbol_{};
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

TEST_F(PreviewTest, TheSymbolIsScaledToFitAndCentred) {
  SetSymbolPreview(&symbol_);
  ASSERT_TRUE(SymbolPreviewShown());
  EXPECT_STREQ(gSymbolPreview.part.reference, "REF");
  EXPECT_STREQ(gSymbolPreview.part.value, "VAL");
  double zoom = 0;
  int x = 0, y = 0;
  DrawSymbolPreviewInto(dc_, RECT{0, 0, 200, 100}, 0, &zoom, &x, &y);
  EXPECT_NEAR(zoom, 200.0 / 72, 1e-9);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 28);
  // The frame of the symbol is drawn where the scale puts it; the control is white elsewhere.
  const std::vector<COLORREF> pixels = Pixels();
  auto at = [&](int px, int py) { return pixels[static_cast<size_t>(py) * 200 + static_cast<size_t>(px)]; };
  EXPECT_NE(at(33, 50), RGB(255, 255, 255));
  EXPECT_EQ(at(20, 50), RGB(255, 255, 255));
  EXPECT_EQ(at(100, 20), RGB(255, 255, 255));
  // A very small symbol is drawn at most three times its size; what it draws beyond its region
  // (here its 48 x 16 rectangle) is moved into the picture, centred.
  SetRegion(0, 0, 4, 4);
  SetSymbolPreview(&symbol_);
  DrawSymbolPreviewInto(dc_, RECT{0, 0, 200, 100}, 1, &zoom, &x, &y);
  EXPECT_EQ(zoom, 3);
  EXPECT_NEAR(x, 28, 1);
  EXPECT_NEAR(y, 49, 1);
  // A region without height shows nothing and clears the preview.
  SetRegion(0, 0, 48, 0);
  SetSymbolPreview(&symbol_);
  zoom = 0;
  DrawSymbolPreviewInto(dc_, RECT{0, 0, 200, 100}, 0, &zoom, &x, &y);
  EXPECT_EQ(zoom, 0);
  EXPECT_FALSE(SymbolPreviewShown());
  for (COLORREF c : Pixels()) ASSERT_TRUE(c == RGB(255, 255, 255) || c == RGB(0, 0, 0));
}

// Every symbol of the default library is shown whole with its reference, value and pin texts:
// nothing reaches the edge where the preview is cut, in a control of the Insert Part dialog's
// proportions and in a small one.
TEST_F(PreviewTest, TheTextsAreShownWholeFromTheFirstPaint) {
  ASSERT_NO_FATAL_FAILURE(OpenShippedDefaultLibrary());
  struct Size { int w, h; };
  int checked = 0;
  for (const Size size : {Size{200, 100}, Size{120, 60}}) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, size.w, size.h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int entry = 0; entry < gSymbolLibrary.symbolCount; ++entry) {
      std::string description = std::string(gSymbolLibrary.entries[entry].name) + ",R1,10k";
      SetSymbolPreviewFromDescription(description.c_str(), entry, -1);
      if (!SymbolPreviewShown()) continue;
      SCOPED_TRACE(description + " in " + std::to_string(size.w) + " x " + std::to_string(size.h));
      DrawSymbolPreviewInto(dc, RECT{0, 0, size.w, size.h}, 0);
      int w = 0, h = 0;
      std::vector<COLORREF> pixels;
      ASSERT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &pixels));
      // Inside the outline, drawing is clipped to [1, w - 3] x [1, h - 3]: its edges stay white.
      int onEdge = 0, inside = 0;
      for (int py = 1; py <= h - 3; ++py)
        for (int px = 1; px <= w - 3; ++px) {
          const bool ink = pixels[static_cast<size_t>(py) * w + px] != RGB(255, 255, 255);
          inside += ink;
          if (ink && (py == 1 || py == h - 3 || px == 1 || px == w - 3)) onEdge++;
        }
      EXPECT_EQ(onEdge, 0);
      EXPECT_GT(inside, 0);
      checked++;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  EXPECT_GT(checked, 20);
}

TEST_F(PreviewTest, APartDescriptionShowsTheLibrarySymbolWithItsValue) {
  ASSERT_NO_FATAL_FAILURE(OpenShippedDefaultLibrary());
  const int entry = FindSymbolInLibrary("R");
  ASSERT_GE(entry, 0);
  SetSymbolPreviewFromDescription("R,R1,10k", entry, -1);
  ASSERT_TRUE(SymbolPreviewShown());
  EXPECT_STREQ(gSymbolPreview.symbol.name, "R");
  EXPECT_STREQ(gSymbolPreview.part.reference, "REF");
  EXPECT_STREQ(gSymbolPreview.part.value, "10k");
  SetSymbolPreviewFromDescription("R,R1", entry, -1);
  EXPECT_STREQ(gSymbolPreview.part.value, "VAL");
  // A library entry that cannot be read is reported and shows nothing.
  SetSymbolPreviewFromDescription("R,R1,10k", 999, -1);
  EXPECT_FALSE(SymbolPreviewShown());
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Reading symbol library file"), std::string::npos);
}

// The library resistor's reference and value stand above and below its region: the preview shows
// them whole, with nothing of the drawing reaching the control's frame.
TEST_F(PreviewTest, TheReferenceAndValueTextsShowWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenShippedDefaultLibrary());
  for (const char* name : {"R", "C", "V"}) {
    SCOPED_TRACE(name);
    const int entry = FindSymbolInLibrary(name);
    ASSERT_GE(entry, 0);
    const std::string description = std::string(name) + ",X1,100k";
    SetSymbolPreviewFromDescription(description.c_str(), entry, -1);
    ASSERT_TRUE(SymbolPreviewShown());
    const RECT frame{0, 0, 200, 100};
    FillRect(dc_, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    double zoom = 0;
    int x = 0, y = 0;
    DrawSymbolPreviewInto(dc_, frame, 0, &zoom, &x, &y);
    const std::vector<COLORREF> pixels = Pixels();
    auto ink = [&](int px, int py) { return pixels[static_cast<size_t>(py) * 200 + static_cast<size_t>(px)] != RGB(255, 255, 255); };
    // Inside the one-pixel frame, the two pixels along each side stay white.
    for (int i = 1; i < 199; ++i)
      for (int band : {1, 2}) {
        ASSERT_FALSE(ink(i, band)) << "top at " << i;
        ASSERT_FALSE(ink(i, 99 - band)) << "bottom at " << i;
      }
    for (int j = 1; j < 99; ++j)
      for (int band : {1, 2}) {
        ASSERT_FALSE(ink(band, j)) << "left at " << j;
        ASSERT_FALSE(ink(199 - band, j)) << "right at " << j;
      }
    // Both texts are there: the drawing reaches beyond the region's height at the zoom used.
    int top = 100, bottom = -1;
    for (int j = 3; j < 97; ++j)
      for (int i = 3; i < 197; ++i)
        if (ink(i, j)) top = std::min(top, j), bottom = std::max(bottom, j);
    const SymbolRecord& symbol = gSymbolPreview.symbol;
    EXPECT_GT(bottom - top, (symbol.region[3] - symbol.region[1]) * zoom + 8);
  }
}

}  // namespace
