// The drawing layer: conversions, colours, pens, text and distances over the one device context
// of the drawing in progress.
#include "editing/drawing.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/sheetwindow.h"
#include "platform/winuser.h"

// Draws lines, circles and text on whichever device context gSheetDC holds, converting world
// coordinates with the view origin, zoom and output margin. Pens and fonts are created on demand
// from gPenState and gDrawFont, and each state also remembers the object the device context held
// before, so that it can be put back before ours is deleted. BeginSheetDrawing and EndSheetDrawing
// bracket drawing outside a paint. The distance functions at the end are plain integer geometry
// and use none of this state.
int gOutputMode = OUTPUT_SCREEN;
HDC gSheetDC = nullptr;
OutputRect gOutputRect{0, 0, 0, 0, 0, 0, 96, 1};
DoublePair gZoom{1.0, 1.0};
IntPair gOutputMargin{0, 0};
IntPair gDrawableSize{0, 0};
DoublePair gWorldPerPixel{1.0, 1.0};
PenState gPenState{0, 1, 0, nullptr, nullptr};
DrawFont gDrawFont{};
int gFontSource = 0;
TextAlignState gTextAlign{TA_LEFT, TA_BOTTOM};
int gEnhancedMetafileOutput = 0;

int gColorTable[COLOR_TABLE_SIZE][3] = {
    {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0},     {128, 0, 128},
    {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255}, {230, 230, 230}, {245, 245, 245},
    {255, 255, 220}, {220, 255, 255}, {200, 255, 200}, {255, 220, 220}, {0, 0, 0},       {0, 128, 128}};

int gSheetBackgroundColor = 15;
int gFrameColor = 0;
int gGridColor = 7;
int gNodeNameColor = 2;
int gBiasColors[3] = {2, 3, 12};

POINT WorldToDevice(int x, int y) {
  // The scaled offset is truncated before the margin is added. With origin 10, zoom 1.5 and margin
  // 5, x = 13 gives 3 * 1.5 = 4.5, cut to 4, and so 9.
  return POINT{static_cast<LONG>((x - gViewOrigin[0]) * gZoom.x) + gOutputMargin.x,
               static_cast<LONG>((y - gViewOrigin[1]) * gZoom.y) + gOutputMargin.y};
}

POINT DeviceToWorld(int x, int y) {
  // The inverse is not exact because both directions truncate: with origin 10, zoom 1.5 and margin
  // 5, device 9 gives 12.67 and returns 12, though world 13 maps to 9. The zoom must not be zero.
  return POINT{static_cast<LONG>((x - gOutputMargin.x) / gZoom.x + gViewOrigin[0]),
               static_cast<LONG>((y - gOutputMargin.y) / gZoom.y + gViewOrigin[1])};
}

// Lengths are scaled only; origin and margin matter to positions alone.
int WorldLengthToDevice(int length) { return static_cast<int>(length * gZoom.x); }
int WorldLengthToDeviceY(int length) { return static_cast<int>(length * gZoom.y); }
int DeviceLengthToWorld(int length) { return static_cast<int>(length / gZoom.x); }
int DeviceLengthToWorldY(int length) { return static_cast<int>(length / gZoom.y); }

void MoveToWorld(int x, int y) {
  POINT p = WorldToDevice(x, y);
  MoveToEx(gSheetDC, p.x, p.y, nullptr);
}

void LineToWorld(int x, int y) {
  POINT p = WorldToDevice(x, y);
  LineTo(gSheetDC, p.x, p.y);
}

// Takes device units, unlike MoveToWorld and LineToWorld, so callers convert the centre and radius
// first. A radius of 1 or less is drawn as a rectangle, at 1 a box two units wide.
void DrawCircleAt(int x, int y, int r) {
  if (r > 1) Ellipse(gSheetDC, x - r, y - r, x + r, y + r);
  else Rectangle(gSheetDC, x - r, y - r, x + r, y + r);
}

COLORREF ColorIndexToRgb(int index) {
  // An index outside the table falls back to entry 7, light grey, so a bad colour still draws and
  // never reads outside the array.
  if (index < 0 || index >= COLOR_TABLE_SIZE) index = 7;
  // The platform's devices are true colour: the nearest colour is the colour itself.
  return RGB(gColorTable[index][0], gColorTable[index][1], gColorTable[index][2]);
}

void SetPenAttributes(int style, int width, int color) {
  // A value out of range leaves that attribute as it was, so a caller can pass -1 to change only
  // the others. Style 10 is accepted as another way to ask for solid.
  if (style >= 0 && style <= 5) gPenState.style = style;
  else if (style == 10) gPenState.style = 0;
  if (width >= 1 && width <= 50) gPenState.width = width;
  // 22 and 23 are real colours (a user setting of 3 is kept as 23): pens take them as brushes do.
  if (color >= 0 && color < COLOR_TABLE_SIZE) gPenState.color = color;
  CreateAndSelectPen();
}

void SetDrawPenStyle(int style) {
  // Unlike SetPenAttributes, this skips the pen creation when the style stays the same.
  if (style < 0 || style > 5 || style == gPenState.style) return;
  gPenState.style = style;
  CreateAndSelectPen();
}

void CreateAndSelectPen() {
  if (gSheetDC == nullptr) return;
  HPEN pen = CreatePen(gPenState.style, gPenState.width, ColorIndexToRgb(gPenState.color));
  // On failure the previous pen stays selected and owned, so drawing can go on with it.
  if (pen == nullptr) return;
  // The new pen is selected before the old one is deleted, because GDI does not allow deleting a
  // pen that is still selected. Only the first pen records what the device context held
  // originally; later ones replace our own.
  HGDIOBJ old = SelectObject(gSheetDC, pen);
  if (gPenState.pen != nullptr) DeleteObject(gPenState.pen);  // the pen it replaced was ours
  else gPenState.replaced = old;
  gPenState.pen = pen;
}

void ReleaseDrawPen() {
  if (gPenState.pen == nullptr) return;
  // The original pen goes back first so that ours is no longer selected when it is deleted.
  if (gSheetDC != nullptr && gPenState.replaced != nullptr) SelectObject(gSheetDC, gPenState.replaced);
  DeleteObject(gPenState.pen);
  gPenState.pen = nullptr;
  gPenState.replaced = nullptr;
}

int OutputPenWidth(int w) {
  if (w < 1) w = 1;
  // The height can be negative when the device's y axis points up, while the thresholds below
  // compare its magnitude.
  int h = std::abs(gOutputRect.height);
  int size = gPageViewSettings.size;
  int result = w;
  switch (gOutputMode) {
    case OUTPUT_PRINTER:
      if (gPrinterPenWidth > 0) result = gPrinterPenWidth;
      else result = gOutputRect.dpi >= 1200 ? w * 9 : (gOutputRect.dpi >= 600 ? w * 5 : w * 3);
      break;
    case OUTPUT_METAFILE:
      if (size == 4 || size == 5) result = h <= 8000 ? w * 3 : w * 6;
      else result = h > 6000 ? w * 16 : (h > 2000 ? w * 9 : w * 6);
      break;
    case OUTPUT_COLOR_BITMAP:
      if (size == 0 || size == 1) {
        result = h > 6000 ? w * 9 : (h > 3000 ? w * 5 : (h > 480 ? w * 3 : w));
      } else {
        // Here the page size moves the step to the widest pen: size 4 with a height of 8000 gives
        // w * 3, and 8001 gives w * 5.
        int threshold = size == 4 ? 8001 : (size == 5 ? 12001 : 6001);
        result = h >= threshold ? w * 5 : (h > 2000 ? w * 3 : w);
      }
      break;
    default: break;
  }
  // The screen width setting only replaces a result of exactly 1, so lines made thicker on purpose
  // keep their width. On a printer this can happen only when the printer setting itself is 1.
  if ((gOutputMode == OUTPUT_SCREEN || gOutputMode == OUTPUT_MONO_BITMAP || gOutputMode == OUTPUT_PRINTER) && result == 1 &&
      gScreenPenWidth > 0)
    result = gScreenPenWidth;
  return result;
}

// ---- Fonts ----

namespace {
float SizeFactor() {
  float f = static_cast<float>(gZoom.y);
  // The reductions multiply: a metafile that is also enhanced gets 0.9 * 0.85 = 0.765 of the zoom.
  if (gOutputMode == OUTPUT_METAFILE) f *= 0.9f;
  if (gEnhancedMetafileOutput) f *= 0.85f;
  if (gOutputMode == OUTPUT_COLOR_BITMAP) f *= 0.9f;
  return f;
}
}  // namespace

void ScaleFontToZoom() {
  gDrawFont.currentSize = 18;
  gDrawFont.factor = SizeFactor();
  // Adding 0.5 rounds to the nearest unit: point size 18 at factor 1.5 gives a height of 27.
  gDrawFont.description.lfHeight = static_cast<LONG>(gDrawFont.pointSize * gDrawFont.factor + 0.5f);
  CreateDrawingFont();
}

void SetFontSize(int n) {
  // Having no font forces creation even when size and zoom are unchanged, as after
  // ReleaseSheetFont.
  if (n == gDrawFont.currentSize && gDrawFont.factor == static_cast<float>(gZoom.y) && gDrawFont.font != nullptr) return;
  gDrawFont.currentSize = n;
  gDrawFont.factor = SizeFactor();
  // The size is relative to 18 and divided in integers before the factor applies: n = 20 with
  // point size 10 gives 200 / 18 = 11.
  gDrawFont.description.lfHeight =
      static_cast<LONG>(static_cast<float>((n * gDrawFont.pointSize) / 18) * gDrawFont.factor + 0.5f);
  CreateDrawingFont();
}

void ResetFontScale() {
  gDrawFont.baseSize = 18;
  SetFontSize(18);
}

// The sheet scale multiplies the base size, so scale 2 with base 18 asks for 36. A scale of zero
// or less counts as 1.
void SetSymbolTextFontSize() { SetFontSize((gSheetScale > 0 ? gSheetScale : 1) * gDrawFont.baseSize); }

void SetTextVertical(int flag) {
  // Reduced to 0 or 1 so the comparison with the stored flag holds for any nonzero argument.
  flag = flag ? 1 : 0;
  if (flag == gDrawFont.vertical) return;
  gDrawFont.vertical = flag;
  // GDI takes these angles in tenths of a degree, so 900 turns the text by 90 degrees.
  gDrawFont.description.lfEscapement = gDrawFont.description.lfOrientation = flag ? 900 : 0;
  CreateDrawingFont();
}

void CreateDrawingFont() {
  // Without a device context only the description is kept, and a later call builds the font from
  // it.
  if (gSheetDC == nullptr) return;
  HFONT font = CreateFontIndirect(&gDrawFont.description);
  if (font == nullptr) {
    ShowErrorMessage(0, "Cannot load font %s", gDrawFont.description.lfFaceName);
  } else {
    // Same order as for the pens: select the new font, then delete the one it replaced, keeping
    // the device context's original only the first time.
    HGDIOBJ old = SelectObject(gSheetDC, font);
    if (gDrawFont.font != nullptr) DeleteObject(gDrawFont.font);
    else gDrawFont.replaced = old;
    gDrawFont.font = font;
  }
  if (gOutputMode == OUTPUT_METAFILE) {
    // Metafiles cannot be measured: the metrics follow from the device size. A size above
    // 1188 would divide by zero and is treated as the largest measurable one.
    int size = gDrawFont.currentSize > 0 ? gDrawFont.currentSize : 1;
    // At size 18 this gives 1188 / 18 = 66 and 1584 / 18 = 88, so an output 660 units high has a
    // text height of 10.
    int hd = 1188 / size, wd = 1584 / size;
    gDrawFont.textHeight = gOutputRect.height / (hd > 0 ? hd : 1);
    gDrawFont.charWidth = gOutputRect.width / (wd > 0 ? wd : 1);
  } else {
    TEXTMETRIC tm{};
    if (GetTextMetrics(gSheetDC, &tm)) {
      gDrawFont.textHeight = tm.tmHeight;
      gDrawFont.charWidth = tm.tmAveCharWidth;
    }
  }
  // World sizes are kept with the device sizes so that layout in world units need not convert;
  // they hold only for the zoom at the time the font was made.
  gDrawFont.worldTextHeight = gDrawFont.textHeight / gZoom.y;
  gDrawFont.worldCharWidth = gDrawFont.charWidth / gZoom.x;
}

void ReleaseSheetFont() {
  if (gDrawFont.font == nullptr) return;
  if (gSheetDC != nullptr && gDrawFont.replaced != nullptr) SelectObject(gSheetDC, gDrawFont.replaced);
  DeleteObject(gDrawFont.font);
  gDrawFont.font = nullptr;
  gDrawFont.replaced = nullptr;
  gDrawFont.currentSize = 0;  // the next size request creates the font again
}

// ---- Text ----

void SetSheetTextAlignment(int h, int v) {
  static const UINT horizontal[] = {TA_LEFT, TA_CENTER, TA_RIGHT};
  static const UINT vertical[] = {TA_BOTTOM, TA_BASELINE, TA_TOP};
  // An index outside 0 to 2 leaves that direction alone; the measuring functions pass -1 to keep
  // the vertical alignment.
  if (h >= 0 && h <= 2) gTextAlign.horizontal = horizontal[h];
  if (v >= 0 && v <= 2) gTextAlign.vertical = vertical[v];
  if (gSheetDC != nullptr) SetTextAlign(gSheetDC, gTextAlign.horizontal | gTextAlign.vertical);
}

void SetDrawTextColor(int index) {
  if (gSheetDC != nullptr) SetTextColor(gSheetDC, ColorIndexToRgb(index));
}

void SetTextColors(int text, int background) {
  if (gSheetDC == nullptr) return;
  SetTextColor(gSheetDC, ColorIndexToRgb(text));
  SetBkColor(gSheetDC, ColorIndexToRgb(background));
  SetBkMode(gSheetDC, OPAQUE);
}

void SetBackgroundOpaque(int flag) {
  if (gSheetDC != nullptr) SetBkMode(gSheetDC, flag ? OPAQUE : TRANSPARENT);
}

void DrawSheetTextAt(int x, int y, const char* text) {
  if (gSheetDC == nullptr || text == nullptr) return;
  POINT p = WorldToDevice(x, y);
  SetTextAlign(gSheetDC, gTextAlign.horizontal | gTextAlign.vertical);
  // With baseline alignment, horizontal text is moved by 0.4 of its height, 8 units for a height
  // of 20. Vertical text is left out, since y runs along its reading direction.
  if (!gDrawFont.vertical && gTextAlign.vertical == TA_BASELINE) p.y += (4 * gDrawFont.textHeight) / 10;
  TextOut(gSheetDC, p.x, p.y, text, static_cast<int>(std::strlen(text)));
}

void DrawSheetTextAtCurrentPos(const char* text) {
  if (gSheetDC == nullptr || text == nullptr) return;
  // With TA_UPDATECP, GDI ignores the 0, 0 passed to TextOut, writes at the current position and
  // advances it, so successive calls continue one line. The flag is dropped again afterwards so
  // that DrawSheetTextAt's coordinates count.
  SetTextAlign(gSheetDC, gTextAlign.horizontal | gTextAlign.vertical | TA_UPDATECP);
  TextOut(gSheetDC, 0, 0, text, static_cast<int>(std::strlen(text)));
  SetTextAlign(gSheetDC, gTextAlign.horizontal | gTextAlign.vertical);
}

void DrawWideTextAtCurrentPos(const WCHAR* text) {
  if (gSheetDC == nullptr || text == nullptr) return;
  int n = 0;
  while (text[n] != 0) ++n;
  SetTextAlign(gSheetDC, gTextAlign.horizontal | gTextAlign.vertical | TA_UPDATECP);
  TextOutW(gSheetDC, 0, 0, text, n);
  SetTextAlign(gSheetDC, gTextAlign.horizontal | gTextAlign.vertical);
}

namespace {
int FinishMeasure(RECT r, int* width, int* height) {
  *width = DeviceLengthToWorld(r.right);
  *height = DeviceLengthToWorldY(r.bottom);
  return 1;
}
}  // namespace

int MeasureMultilineText(const char* text, int* width, int* height) {
  *width = *height = 0;
  if (text == nullptr || text[0] == '\0') return 0;
  SetSheetTextAlignment(0, -1);
  // Returns 1 for text that exists but cannot be measured here, with both sizes left at 0, so
  // callers cannot take 1 to mean usable sizes. As a side effect the horizontal alignment is now
  // left.
  if (gOutputMode == OUTPUT_METAFILE || gSheetDC == nullptr) return 1;
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only computes the rectangle and draws nothing. As it starts at 0, 0, its right and
  // bottom are the width and height in device units.
  DrawText(gSheetDC, text, -1, &r, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  return FinishMeasure(r, width, height);
}

int MeasureMultilineWideText(const WCHAR* text, int* width, int* height) {
  *width = *height = 0;
  if (text == nullptr || text[0] == 0) return 0;
  SetSheetTextAlignment(0, -1);
  if (gOutputMode == OUTPUT_METAFILE || gSheetDC == nullptr) return 1;
  RECT r{0, 0, 0, 0};
  DrawTextW(gSheetDC, text, -1, &r, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  return FinishMeasure(r, width, height);
}

// ---- Immediate drawing ----

int BeginSheetDrawing() {
  if (gSheetWindow == nullptr) return 0;
  HDC dc = GetDC(gSheetWindow);
  if (dc == nullptr) return 0;
  gSheetDC = dc;
  // With no font or pen recorded, the first one created on this device context saves the context's
  // own object as the one to restore. A result of 1 must be matched by EndSheetDrawing.
  gDrawFont.font = nullptr;
  gPenState.pen = nullptr;
  ScaleFontToZoom();
  ResetFontScale();
  SetBkMode(dc, TRANSPARENT);
  return 1;
}

void EndSheetDrawing() {
  if (gSheetDC == nullptr) return;
  // Font and pen must be released while gSheetDC is still valid, as both put the original objects
  // back into it.
  ReleaseSheetFont();
  ReleaseDrawPen();
  ReleaseDC(gSheetWindow, gSheetDC);
  gSheetDC = nullptr;
}

// ---- Distances ----

namespace {
int Distance(int x1, int y1, int x2, int y2) {
  // The squares are summed as doubles so that large coordinates do not overflow an int; the root
  // is truncated, so (0,0) to (1,1) gives 1.
  double dx = x2 - x1, dy = y2 - y1;
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}
// Accepts the bounds in either order, both ends included.
bool Within(int v, int a, int b) { return (a <= b) ? (a <= v && v <= b) : (b <= v && v <= a); }
}  // namespace

int DistanceToNearerEnd(int px, int py, int x1, int y1, int x2, int y2) {
  int a = Distance(px, py, x1, y1), b = Distance(px, py, x2, y2);
  return a < b ? a : b;
}

int DistanceToAxisSegment(int px, int py, int x1, int y1, int x2, int y2, int orientation) {
  // The range test needs the ends in ascending order; otherwise the distance to the nearer end is
  // used. For (0,0) to (10,0), the point (5,3) gives 3 while (13,4) is past the end and gives 5.
  // An orientation other than 0 or 1 also uses the ends.
  if (orientation == 0 && x1 <= px && px <= x2) return std::abs(py - y1);
  if (orientation == 1 && y1 <= py && py <= y2) return std::abs(px - x1);
  return DistanceToNearerEnd(px, py, x1, y1, x2, y2);
}

int DistanceBetweenAxisSegments(const POINT& a1, const POINT& a2, int oa, const POINT& b1, const POINT& b2, int ob) {
  if (oa == 1 && ob == 1 && (Within(a1.y, b1.y, b2.y) || Within(a2.y, b1.y, b2.y))) return std::abs(a1.x - b1.x);
  // Perpendicular segments whose ranges cover each other cross, so the distance is 0. Otherwise
  // the nearer end counts: a vertical from y = 0 to 10 at x = 5 and a horizontal at y = 14 over x
  // = 0 to 20 are min(14, 4) = 4 apart.
  if (oa == 1 && ob == 0 && Within(a1.x, b1.x, b2.x)) {
    if (Within(b1.y, a1.y, a2.y)) return 0;
    return std::min(std::abs(b1.y - a1.y), std::abs(b1.y - a2.y));
  }
  if (oa == 0 && ob == 1 && Within(b1.x, a1.x, a2.x)) {
    if (Within(a1.y, b1.y, b2.y)) return 0;
    return std::min(std::abs(a1.y - b1.y), std::abs(a1.y - b2.y));
  }
  if (oa == 0 && ob == 0 && (Within(a1.x, b1.x, b2.x) || Within(a2.x, b1.x, b2.x))) return std::abs(a1.y - b1.y);
  // Reached when no case above applies: the smallest of the four distances between an end of one
  // and an end of the other.
  int d = Distance(a1.x, a1.y, b1.x, b1.y);
  d = std::min(d, Distance(a1.x, a1.y, b2.x, b2.y));
  d = std::min(d, Distance(a2.x, a2.y, b1.x, b1.y));
  return std::min(d, Distance(a2.x, a2.y, b2.x, b2.y));
}
