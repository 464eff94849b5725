// Property: any primitive drawn twice with an XOR-type raster operation leaves every pixel of the
// image as it was, for every pen style and width, brush kind, text and mapping mode.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "platform/testkit.h"
#include "platform/wingdi.h"

namespace {

// Draws each shape or text twice on a noise-filled memory bitmap and compares all pixels with a
// copy taken at the start. The test crosses the primitives with pens, brushes, raster operations,
// mapping modes and background modes, on one shared surface. Each pass therefore depends on the
// previous one having restored both the image and the DC state.
constexpr int W = 96, H = 72;

struct Surface {
  // Initializers run in declaration order: the bitmap needs the DC, and the selection needs both.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, W, H);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Surface() {
    unsigned seed = 12345;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Unsigned arithmetic wraps, so the fixed seed gives the same noise on each run. The shift
        // drops the low bits, which repeat soonest in such a generator.
        seed = seed * 1103515245u + 12345u;
        SetPixel(dc, x, y, static_cast<COLORREF>((seed >> 8) & 0xFFFFFF));
      }
  }
  ~Surface() {
    // A bitmap still selected into a DC can't be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Device pixels, whatever mapping the DC has at the moment: read in one go from the surface.
  std::vector<COLORREF> Pixels() const {
    int width = 0, height = 0;
    std::vector<COLORREF> out;
    // A failed expectation doesn't stop the read; the caller notices it through HasFailure.
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &width, &height, &out));
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    return out;
  }
};

struct Primitive {
  const char* name;
  std::function<void(HDC)> draw;
};

std::vector<Primitive> Primitives() {
  // Static storage lets the captureless lambdas below name these arrays.
  static const POINT star[] = {{10, 60}, {48, 5}, {86, 60}, {5, 25}, {90, 25}};
  static const POINT zigzag[] = {{3, 3}, {40, 70}, {41, 10}, {93, 69}};
  return {
      {"line", [](HDC dc) { MoveToEx(dc, 2, 3, nullptr); LineTo(dc, 90, 61); LineTo(dc, 10, 70); }},
      {"rectangle", [](HDC dc) { Rectangle(dc, 7, 9, 80, 50); }},
      {"ellipse", [](HDC dc) { Ellipse(dc, 5, 4, 91, 67); }},
      {"small circle", [](HDC dc) { Ellipse(dc, 40, 30, 43, 33); }},
      {"arc", [](HDC dc) { Arc(dc, 5, 5, 85, 65, 85, 35, 5, 20); }},
      {"pie", [](HDC dc) { Pie(dc, 5, 5, 85, 65, 45, 0, 85, 35); }},
      {"polygon", [](HDC dc) { Polygon(dc, star, 5); }},
      {"polyline", [](HDC dc) { Polyline(dc, zigzag, 4); }},
      {"text", [](HDC dc) { TextOut(dc, 4, 10, "Vout R12 %&", 11); }},
      {"turned text", [](HDC dc) {
         LOGFONT lf{};
         lf.lfHeight = -20;
         // Tenths of a degree: 900 turns the baseline by 90 degrees.
         lf.lfEscapement = 900;
         std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
         HFONT f = CreateFontIndirect(&lf);
         HGDIOBJ old = SelectObject(dc, f);
         // Stays set after the drawing returns; the test loop resets it after each pass.
         SetTextAlign(dc, TA_CENTER | TA_BASELINE);
         TextOut(dc, 40, 60, "Q1 2N3904", 9);
         SelectObject(dc, old);
         DeleteObject(f);
       }},
      {"wrapped text", [](HDC dc) {
         RECT r{3, 3, 60, 70};
         DrawText(dc, "one two three four five six", -1, &r, DT_WORDBREAK | DT_CENTER);
       }},
  };
}

struct BrushKind {
  const char* name;
  std::function<HBRUSH()> make;
};

TEST(GdiXor, EveryPrimitiveDrawnTwiceRestoresEveryPixel) {
  Surface s;
  const std::vector<COLORREF> before = s.Pixels();
  const std::vector<BrushKind> brushes = {
      {"null", [] { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }},
      {"solid", [] { return CreateSolidBrush(RGB(0, 200, 90)); }},
      {"hatched", [] { return CreateHatchBrush(HS_DIAGCROSS, RGB(200, 30, 60)); }},
  };
  // Each operation undoes itself. For a pixel byte 0x0F and pen 0x3C, XOR gives 0x33, then 0x0F
  // again; NOTXOR gives 0xCC, then 0x0F. R2_NOT inverts the pixel and ignores the pen colour.
  const int rops[] = {R2_XORPEN, R2_NOTXORPEN, R2_NOT};
  const int mapModes[] = {MM_TEXT, MM_ANISOTROPIC};
  int drawnSomething = 0;
  for (const Primitive& prim : Primitives())
    for (int style = PS_SOLID; style <= PS_DASHDOTDOT; ++style)
      for (int width : {1, 3})
        for (const BrushKind& bk : brushes)
          for (int rop : rops)
            for (int mode : mapModes)
              for (int bkMode : {TRANSPARENT, OPAQUE}) {
                // CreatePen honours the dashed styles only at width 1, so wide ones would repeat
                // the solid case. That leaves six pens.
                if (width > 1 && style != PS_SOLID) continue;
                SCOPED_TRACE(std::string(prim.name) + " style " + std::to_string(style) + " width " + std::to_string(width) +
                             " brush " + bk.name + " rop " + std::to_string(rop) + " map " + std::to_string(mode) +
                             " bk " + std::to_string(bkMode));
                HPEN pen = CreatePen(style, width, RGB(30, 90, 200));
                HBRUSH brush = bk.make();
                HGDIOBJ oldPen = SelectObject(s.dc, pen), oldBrush = SelectObject(s.dc, brush);
                SetROP2(s.dc, rop);
                SetBkMode(s.dc, bkMode);
                SetTextColor(s.dc, RGB(250, 120, 5));
                SetMapMode(s.dc, mode);
                // Extents take effect only in a scalable mode, hence after SetMapMode. Logical
                // (80, 60) lands on device (74, 58): 80 * 0.9 + 2 and 60 * 0.95 + 1.
                if (mode == MM_ANISOTROPIC) {
                  SetWindowExtEx(s.dc, 100, 100, nullptr);
                  SetViewportExtEx(s.dc, 90, 95, nullptr);
                  SetViewportOrgEx(s.dc, 2, 1, nullptr);
                }
                prim.draw(s.dc);
                // Without this check, a primitive that draws nothing would pass the restore test
                // below.
                if (s.Pixels() != before) ++drawnSomething;
                else ADD_FAILURE() << "the first drawing changed nothing";
                prim.draw(s.dc);
                EXPECT_EQ(s.Pixels(), before);
                SetMapMode(s.dc, MM_TEXT);
                // SetMapMode leaves the viewport origin alone, so the shift by (2, 1) must be
                // undone separately.
                SetViewportOrgEx(s.dc, 0, 0, nullptr);
                SetTextAlign(s.dc, TA_LEFT | TA_TOP);
                SelectObject(s.dc, oldPen);
                SelectObject(s.dc, oldBrush);
                DeleteObject(pen);
                DeleteObject(brush);
                // Once the image differs from the first copy, later passes would fail too.
                // Stopping after the cleanup leaves one trace naming the combination and no leaked
                // pen or brush.
                if (HasFailure()) return;
              }
  EXPECT_GT(drawnSomething, 0);
}

}  // namespace
