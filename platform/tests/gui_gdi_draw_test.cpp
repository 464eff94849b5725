// Drawing results of the device context: text alignment and the current position, fonts from a
// font description, mapping modes, clipping, hatched brushes and arc directions.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "platform/wingdi.h"

namespace {

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  int w, h;
  Canvas(int width, int height) : bitmap(CreateCompatibleBitmap(dc, width, height)), old(SelectObject(dc, bitmap)), w(width), h(height) {
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Bounding box of the non-white pixels (device units); empty when none.
  RECT Ink() const {
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x);
          r.bottom = std::max<LONG>(r.bottom, y);
        }
    return r;
  }
};

HFONT Font(int height, int escapement = 0, const char* face = "Arial") {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

TEST(GdiText, AlignmentFlagsPlaceTheTextAroundTheReferencePoint) {
  struct Case { UINT align; int checkX; int checkY; } cases[] = {
      {TA_LEFT | TA_TOP, 0, 0}, {TA_RIGHT | TA_BOTTOM, 1, 1}, {TA_CENTER | TA_BASELINE, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    Canvas cv(200, 100);
    HFONT f = Font(-20);
    SelectObject(cv.dc, f);
    SetBkMode(cv.dc, TRANSPARENT);
    SetTextAlign(cv.dc, c.align);
    TextOut(cv.dc, 100, 50, "HHHH", 4);
    RECT ink = cv.Ink();
    SIZE ext;
    GetTextExtentPoint32(cv.dc, "HHHH", 4, &ext);
    ASSERT_GE(ink.right, ink.left);
    if (c.checkX == 0) { EXPECT_GE(ink.left, 100); }
    if (c.checkX == 1) { EXPECT_LT(ink.right, 100); }
    if (c.checkX == 2) { EXPECT_LE(std::abs((ink.left + ink.right) / 2 - 100), 2); }
    if (c.checkY == 0) { EXPECT_GE(ink.top, 50); }
    if (c.checkY == 1) { EXPECT_LT(ink.bottom, 50); }
    if (c.checkY == 2) { EXPECT_EQ(ink.bottom, 49); }  // capitals stand on the baseline
    EXPECT_NEAR(ink.right - ink.left, ext.cx, 6);
    DeleteObject(f);
  }
}

TEST(GdiText, UpdateCurrentPositionMovesPastTheTextAndEscapementTurnsIt) {
  Canvas cv(200, 200);
  HFONT f = Font(-16);
  HGDIOBJ old = SelectObject(cv.dc, f);
  SetTextAlign(cv.dc, TA_UPDATECP);
  MoveToEx(cv.dc, 10, 10, nullptr);
  SIZE ext;
  GetTextExtentPoint32(cv.dc, "R1 10k", 6, &ext);
  TextOut(cv.dc, 150, 150, "R1 10k", 6);  // the point given is ignored
  POINT cp;
  GetCurrentPositionEx(cv.dc, &cp);
  EXPECT_EQ(cp.x, 10 + ext.cx);
  EXPECT_EQ(cp.y, 10);
  EXPECT_EQ(cv.Ink().left >= 10 && cv.Ink().right < 10 + ext.cx + 2, true);

  Canvas turned(200, 200);
  HFONT up = Font(-16, 900);
  SelectObject(turned.dc, up);
  SetBkMode(turned.dc, TRANSPARENT);
  TextOut(turned.dc, 50, 180, "R1 10k resistor", 15);
  RECT ink = turned.Ink();
  EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));  // runs upward
  EXPECT_LE(ink.bottom, 180);
  SelectObject(cv.dc, old);
  DeleteObject(f);
  DeleteObject(up);
}

TEST(GdiText, MetricsFollowTheRequestedHeight) {
  Canvas cv(10, 10);
  for (int height : {12, 18, 36}) {
    HFONT cell = Font(height), character = Font(-height);
    TEXTMETRIC a, b;
    SelectObject(cv.dc, cell);
    ASSERT_TRUE(GetTextMetrics(cv.dc, &a));
    SelectObject(cv.dc, character);
    ASSERT_TRUE(GetTextMetrics(cv.dc, &b));
    EXPECT_NEAR(a.tmHeight, height, 1);
    EXPECT_GT(b.tmHeight, a.tmHeight);
    EXPECT_EQ(a.tmHeight, a.tmAscent + a.tmDescent);
    EXPECT_GT(a.tmAveCharWidth, 0);
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(cell);
    DeleteObject(character);
  }
  LOGFONT bad{};
  bad.lfHeight = 100000;
  EXPECT_EQ(CreateFontIndirect(&bad), nullptr);
}

TEST(GdiText, DrawTextWrapsAndMeasures) {
  Canvas cv(300, 200);
  RECT r{10, 10, 80, 10};
  int height = DrawText(cv.dc, "alpha beta gamma delta", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  TEXTMETRIC tm;
  GetTextMetrics(cv.dc, &tm);
  EXPECT_GE(height, 2 * tm.tmHeight);
  EXPECT_EQ(r.bottom - r.top, height);
  EXPECT_LE(r.right, 80);
  EXPECT_EQ(cv.Ink().right, -1);  // measuring draws nothing
  RECT box{10, 10, 80, 10 + height};
  DrawText(cv.dc, "alpha beta gamma delta", -1, &box, DT_WORDBREAK);
  RECT ink = cv.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LT(ink.right, 80);
  EXPECT_GT(ink.bottom - ink.top, tm.tmHeight);
}

struct Enumerated {
  std::string face, script;
  int charset;
  DWORD type;
};
int Collect(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM data) {
  const auto* extended = reinterpret_cast<const ENUMLOGFONTEX*>(font);
  EXPECT_EQ(metrics->tmCharSet, font->lfCharSet);
  reinterpret_cast<std::vector<Enumerated>*>(data)->push_back({font->lfFaceName, extended->elfScript, font->lfCharSet, type});
  return 1;
}

TEST(GdiFonts, EnumerationGivesEachFaceInItsScripts) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto run = [dc](BYTE charset, const char* face) {
    std::vector<Enumerated> found;
    LOGFONT which{};
    which.lfCharSet = charset;
    std::snprintf(which.lfFaceName, sizeof which.lfFaceName, "%s", face);
    EXPECT_EQ(EnumFontFamiliesEx(dc, &which, Collect, reinterpret_cast<LPARAM>(&found), 0), 1);
    return found;
  };
  auto has = [](const std::vector<Enumerated>& list, const std::string& face, const std::string& script, int charset) {
    for (const auto& e : list)
      if (e.face == face && e.script == script && e.charset == charset) return true;
    return false;
  };
  // The Liberation faces (the suite's stand-ins for the common Windows faces) are outline fonts
  // that come in the Western, Greek and Cyrillic scripts.
  const std::vector<Enumerated> every = run(DEFAULT_CHARSET, "");
  EXPECT_TRUE(has(every, "Liberation Sans", "Western", ANSI_CHARSET));
  EXPECT_TRUE(has(every, "Liberation Sans", "Greek", GREEK_CHARSET));
  EXPECT_TRUE(has(every, "Liberation Sans", "Cyrillic", RUSSIAN_CHARSET));
  for (const auto& e : every) {
    if (e.face.rfind("Liberation", 0) == 0) {
      EXPECT_EQ(e.type, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << e.face;
    }
  }
  // One script: each face once; one face: only that face.
  const std::vector<Enumerated> western = run(ANSI_CHARSET, "");
  std::set<std::string> faces;
  for (const auto& e : western) {
    EXPECT_EQ(e.charset, ANSI_CHARSET) << e.face;
    EXPECT_EQ(e.script, "Western") << e.face;
    EXPECT_TRUE(faces.insert(e.face).second) << e.face << " twice";
  }
  EXPECT_TRUE(faces.count("Liberation Serif"));
  const std::vector<Enumerated> one = run(DEFAULT_CHARSET, "Liberation Mono");
  ASSERT_FALSE(one.empty());
  for (const auto& e : one) EXPECT_EQ(e.face, "Liberation Mono");
  EXPECT_TRUE(run(ANSI_CHARSET, "No Such Face Here").empty());
  // The procedure stops the enumeration by answering 0, which is then the answer.
  int calls = 0;
  LOGFONT all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesEx(dc, &all, [](const LOGFONT*, const TEXTMETRIC*, DWORD, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 0;
  }, reinterpret_cast<LPARAM>(&calls), 0), 0);
  EXPECT_EQ(calls, 1);
  DeleteDC(dc);
}

TEST(GdiMapping, ModesTurnLogicalUnitsIntoPixels) {
  Canvas cv(100, 100);
  POINT p[2] = {{254, -254}, {0, 0}};
  SetMapMode(cv.dc, MM_LOMETRIC);
  LPtoDP(cv.dc, p, 2);
  EXPECT_EQ(p[0].x, 96);
  EXPECT_EQ(p[0].y, 96);
  SetMapMode(cv.dc, MM_ANISOTROPIC);
  SetWindowExtEx(cv.dc, 1000, 1000, nullptr);
  SetViewportExtEx(cv.dc, 100, -50, nullptr);
  SetViewportOrgEx(cv.dc, 0, 60, nullptr);
  POINT q{500, 400};
  LPtoDP(cv.dc, &q, 1);
  EXPECT_EQ(q.x, 50);
  EXPECT_EQ(q.y, 40);
  DPtoLP(cv.dc, &q, 1);
  EXPECT_EQ(q.x, 500);
  EXPECT_EQ(q.y, 400);
  SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(cv.dc, 100, 200, 300, 600);  // device (10, 30) to (30, 50)
  SetMapMode(cv.dc, MM_TEXT);             // pixels are read back in device units
  SetViewportOrgEx(cv.dc, 0, 0, nullptr);
  RECT ink = cv.Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 30);
  EXPECT_EQ(ink.right, 29);
  EXPECT_EQ(ink.bottom, 49);
  SetMapMode(cv.dc, MM_ISOTROPIC);
  SetWindowExtEx(cv.dc, 100, 100, nullptr);
  SetViewportExtEx(cv.dc, 200, 50, nullptr);
  SIZE ve;
  GetViewportExtEx(cv.dc, &ve);
  EXPECT_EQ(ve.cx, 50);  // the smaller scale wins in both axes
  EXPECT_EQ(ve.cy, 50);
}

TEST(GdiClip, IntersectAndResetTheClip) {
  Canvas cv(60, 60);
  EXPECT_EQ(IntersectClipRect(cv.dc, 10, 10, 30, 30), SIMPLEREGION);
  RECT all{0, 0, 60, 60};
  FillRect(cv.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT ink = cv.Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 29);
  EXPECT_EQ(IntersectClipRect(cv.dc, 40, 40, 50, 50), NULLREGION);
  SelectClipRgn(cv.dc, nullptr);
  SetPixel(cv.dc, 55, 55, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(cv.dc, 55, 55), RGB(1, 2, 3));
}

TEST(GdiShapes, HatchedBrushesAndArcDirections) {
  Canvas cv(40, 40);
  HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  SelectObject(cv.dc, cross);
  SelectObject(cv.dc, GetStockObject(NULL_PEN));
  SetBkMode(cv.dc, TRANSPARENT);
  Rectangle(cv.dc, 0, 0, 33, 33);
  EXPECT_EQ(GetPixel(cv.dc, 8, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(cv.dc, 3, 16), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(cv.dc, 3, 3), RGB(255, 255, 255));
  SetBkMode(cv.dc, OPAQUE);
  SetBkColor(cv.dc, RGB(0, 0, 255));
  Rectangle(cv.dc, 0, 0, 33, 33);
  EXPECT_EQ(GetPixel(cv.dc, 3, 3), RGB(0, 0, 255));
  SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(cross);

  // A quarter arc from the right to the top runs counter-clockwise through the upper right.
  Canvas arc(60, 60);
  Arc(arc.dc, 10, 10, 50, 50, 60, 30, 30, 0);
  RECT ink = arc.Ink();
  EXPECT_GE(ink.left, 29);
  EXPECT_LE(ink.bottom, 31);
  EXPECT_GE(ink.right, 48);
  EXPECT_LE(ink.top, 11);
}

}  // namespace

namespace {

// A solid thin line in the pen colour sets its pixels without a painter; one drawn with XOR goes
// through the painter. On black, XOR of the pen colour is the pen colour: the two must set the
// same pixels, for every slope and direction, lines running off the bitmap and clip rectangles
// (the last pixel of each line left out either way).
TEST(GdiLines, SolidThinLinesSetThePixelsThePainterSets) {
  constexpr int n = 48;
  struct Clip {
    const char* name;
    RECT r;  // an empty one is none
  } clips[] = {{"none", {0, 0, 0, 0}}, {"inner", {9, 5, 37, 30}}, {"nothing", {60, 60, 70, 70}}};
  int drawn = 0;
  for (const Clip& clip : clips)
    for (int from : {0, 1})
      for (int k = 0; k < 40; ++k) {
        // Ends round a circle (through every octant, steep and shallow), beyond the bitmap's
        // edge for some, from the middle or from a corner.
        const double angle = k * 2 * 3.14159265358979 / 40;
        const int x0 = from ? 2 : 23, y0 = from ? 45 : 21;
        const int x1 = x0 + static_cast<int>(std::lround(std::cos(angle) * (k % 3 == 0 ? 40 : 17)));
        const int y1 = y0 + static_cast<int>(std::lround(std::sin(angle) * (k % 3 == 0 ? 40 : 17)));
        std::vector<COLORREF> pictures[2];
        for (int rop : {R2_COPYPEN, R2_XORPEN}) {
          Canvas cv(n, n);
          RECT all{0, 0, n, n};
          FillRect(cv.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
          if (clip.r.right > clip.r.left) IntersectClipRect(cv.dc, clip.r.left, clip.r.top, clip.r.right, clip.r.bottom);
          HPEN pen = CreatePen(PS_SOLID, 1, RGB(30, 200, 90));
          HGDIOBJ old = SelectObject(cv.dc, pen);
          SetROP2(cv.dc, rop);
          MoveToEx(cv.dc, x0, y0, nullptr);
          LineTo(cv.dc, x1, y1);
          SelectObject(cv.dc, old);
          DeleteObject(pen);
          for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) pictures[rop == R2_XORPEN].push_back(GetPixel(cv.dc, x, y));
        }
        EXPECT_EQ(pictures[0], pictures[1]) << clip.name << " from " << x0 << "," << y0 << " to " << x1 << "," << y1;
        for (COLORREF c : pictures[0]) drawn += c != RGB(0, 0, 0);
        // The end pixel is left out.
        if (x1 >= 0 && x1 < n && y1 >= 0 && y1 < n) {
          EXPECT_EQ(pictures[0][static_cast<std::size_t>(y1 * n + x1)], RGB(0, 0, 0)) << x1 << "," << y1;
        }
      }
  EXPECT_GT(drawn, 1000);
}


// A polyline from the current position sets the pixels, and leaves the position, that LineTo to
// each point in turn does: dense runs of points in one column (where it sets the column's span at
// once), repeated points, runs whose last point is only ever an end, points off the bitmap and
// under a clip rectangle, a scaled mapping mode, and pens and raster operations it hands to
// LineTo (wide, dashed, XOR).
TEST(GdiLines, PolylineToSetsThePixelsOfLineToAtEachPoint) {
  constexpr int n = 40;
  std::uint32_t seed = 7;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  struct Path {
    const char* name;
    std::vector<POINT> points;  // the first is the current position
  };
  std::vector<Path> paths = {
      {"run ending on its highest row, left before", {{5, 5}, {5, 9}, {5, 3}, {5, 9}}},
      {"run ending on its highest row, never left", {{5, 5}, {5, 3}, {5, 9}}},
      {"run ending on its lowest row, left before", {{5, 5}, {5, 2}, {5, 8}, {5, 2}, {5, 2}}},
      {"run ending on its lowest row, never left", {{7, 6}, {7, 8}, {7, 1}, {7, 1}}},
      {"run ending inside", {{3, 3}, {3, 12}, {3, 0}, {3, 6}}},
      {"one point over and over", {{4, 4}, {4, 4}, {4, 4}, {9, 4}, {9, 4}}},
      {"into a column and out", {{1, 20}, {8, 3}, {8, 30}, {8, 10}, {8, 17}, {15, 2}, {15, 2}, {16, 39}}},
      {"off the bitmap", {{-5, 10}, {-5, -8}, {-5, 50}, {3, 45}, {3, -3}, {60, 20}, {60, 0}, {38, 20}, {38, 60}}},
  };
  // Noise around a slow slope, a few points per column, as a dense trace gives; and columns
  // walked right, left and across the bitmap's edges.
  for (int k = 0; k < 3; ++k) {
    Path p{k == 0 ? "noise" : k == 1 ? "noise, back and forth" : "noise past the edges", {}};
    for (int i = 0; i < 400; ++i) {
      const int column = k == 1 ? (i / 7) % 12 * (i % 2 ? 1 : -1) + 20 : i / 9 - (k == 2 ? 4 : 0);
      p.points.push_back({column, 10 + i / 40 + next(k == 2 ? 50 : 7) - (k == 2 ? 20 : 0)});
    }
    paths.push_back(p);
  }
  struct Setting {
    const char* name;
    int style, width, rop;
    RECT clip;  // an empty one is none
    bool scaled;
  } settings[] = {
      {"solid", PS_SOLID, 1, R2_COPYPEN, {0, 0, 0, 0}, false},
      {"clipped", PS_SOLID, 0, R2_COPYPEN, {6, 4, 30, 33}, false},
      {"clipped to nothing", PS_SOLID, 1, R2_COPYPEN, {50, 50, 60, 60}, false},
      {"scaled", PS_SOLID, 1, R2_COPYPEN, {0, 0, 0, 0}, true},
      {"black", PS_SOLID, 1, R2_BLACK, {0, 0, 0, 0}, false},
      {"xor", PS_SOLID, 1, R2_XORPEN, {0, 0, 0, 0}, false},
      {"dashed", PS_DASH, 1, R2_COPYPEN, {0, 0, 0, 0}, false},
      {"wide", PS_SOLID, 3, R2_COPYPEN, {0, 0, 0, 0}, false},
  };
  int drawn = 0;
  for (const Setting& setting : settings)
    for (const Path& path : paths) {
      std::vector<COLORREF> pictures[2];
      POINT ends[2];
      for (int polyline : {0, 1}) {
        Canvas cv(n, n);
        if (setting.clip.right > setting.clip.left)
          IntersectClipRect(cv.dc, setting.clip.left, setting.clip.top, setting.clip.right, setting.clip.bottom);
        if (setting.scaled) {
          SetMapMode(cv.dc, MM_ANISOTROPIC);
          SetWindowExtEx(cv.dc, 3, 2, nullptr);
          SetViewportExtEx(cv.dc, 2, 3, nullptr);
        }
        HPEN pen = CreatePen(setting.style, setting.width, RGB(200, 30, 90));
        HGDIOBJ old = SelectObject(cv.dc, pen);
        SetROP2(cv.dc, setting.rop);
        MoveToEx(cv.dc, path.points[0].x, path.points[0].y, nullptr);
        if (polyline) {
          EXPECT_TRUE(PolylineTo(cv.dc, path.points.data() + 1, static_cast<DWORD>(path.points.size() - 1)));
        } else {
          for (std::size_t i = 1; i < path.points.size(); ++i) LineTo(cv.dc, path.points[i].x, path.points[i].y);
        }
        GetCurrentPositionEx(cv.dc, &ends[polyline]);
        SelectObject(cv.dc, old);
        DeleteObject(pen);
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) pictures[polyline].push_back(GetPixel(cv.dc, x, y));
      }
      int differ = 0;
      for (int k = 0; k < n * n; ++k) {
        differ += pictures[0][k] != pictures[1][k];
        drawn += pictures[0][k] != RGB(255, 255, 255);
      }
      EXPECT_EQ(differ, 0) << setting.name << ", " << path.name;
      EXPECT_EQ(ends[1].x, ends[0].x) << setting.name << ", " << path.name;
      EXPECT_EQ(ends[1].y, ends[0].y) << setting.name << ", " << path.name;
    }
  EXPECT_GT(drawn, 5000);
  // The hand-made runs: the last point's row is set only where a line of the run starts on it.
  Canvas cv(n, n);
  MoveToEx(cv.dc, 5, 5, nullptr);
  const POINT once[] = {{5, 3}, {5, 9}}, again[] = {{5, 9}, {5, 3}, {5, 9}};
  PolylineTo(cv.dc, once, 2);
  EXPECT_EQ(GetPixel(cv.dc, 5, 9), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(cv.dc, 5, 8), RGB(0, 0, 0));
  MoveToEx(cv.dc, 5, 5, nullptr);
  PolylineTo(cv.dc, again, 3);
  EXPECT_EQ(GetPixel(cv.dc, 5, 9), RGB(0, 0, 0));
  EXPECT_FALSE(PolylineTo(nullptr, once, 2));
  EXPECT_TRUE(PolylineTo(cv.dc, once, 0));
}

}  // namespace
