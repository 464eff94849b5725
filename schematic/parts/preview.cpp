// The symbol preview: one private symbol copy and a part placing it with the texts "REF" and the
// value (or "VAL"), drawn by the normal part drawing, scaled to fit the dialog control.
#include "parts/preview.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "editing/drawing.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

SymbolPreview gSymbolPreview{};

namespace {

// Points the preview part at the copied symbol when it has a name.
void PreparePreviewPart() {
  SymbolPreview& p = gSymbolPreview;
  if (p.symbol.name[0] == '\0') {
    p.part.symbol = nullptr;
    return;
  }
  p.part.symbol = &p.symbol;
  std::memcpy(p.part.region, p.symbol.region, sizeof p.part.region);
  std::snprintf(p.part.reference, sizeof p.part.reference, "REF");
  if (p.part.value[0] == '\0') std::snprintf(p.part.value, sizeof p.part.value, "VAL");
  p.part.position[0] = -p.symbol.region[0];
  p.part.position[1] = -p.symbol.region[1];
}

void ResetPreviewPart() {
  PartRecord& part = gSymbolPreview.part;
  for (char*& text : part.parameterText) {
    std::free(text);
    text = nullptr;
  }
  InitPartRecord(&part);
}

// The drawing globals the preview borrows.
struct SavedDrawing {
  HDC dc;
  DoublePair zoom;
  IntPair margin;
  int origin[2];
  int scale;
  int outputMode;
  DrawFont font;
  PenState pen;
};

SavedDrawing SaveDrawing() {
  return SavedDrawing{gSheetDC, gZoom, gOutputMargin, {gViewOrigin[0], gViewOrigin[1]}, gSheetScale, gOutputMode, gDrawFont,
                      gPenState};
}

void RestoreDrawing(const SavedDrawing& s) {
  gSheetDC = s.dc;
  gZoom = s.zoom;
  gOutputMargin = s.margin;
  gViewOrigin[0] = s.origin[0];
  gViewOrigin[1] = s.origin[1];
  gSheetScale = s.scale;
  gOutputMode = s.outputMode;
  gDrawFont = s.font;
  gPenState = s.pen;
}

// Empties a preview whose contents another owner has taken over: nothing is freed.
void ForgetMovedPreview(SymbolPreview& preview) {
  InitSymbolRecord(&preview.symbol);
  for (char*& text : preview.part.parameterText) text = nullptr;
  InitPartRecord(&preview.part);
}

}  // namespace

void InitSymbolPreview() {
  ClearSymbolRecord(&gSymbolPreview.symbol);
  InitSymbolRecord(&gSymbolPreview.symbol);
  ResetPreviewPart();
}

void ClearSymbolPreview() {
  ClearSymbolRecord(&gSymbolPreview.symbol);
  gSymbolPreview.part.symbol = nullptr;
}

void SetAsideSymbolPreview(SymbolPreview* keep) {
  if (!keep) return;
  *keep = gSymbolPreview;  // the contents move over: the preview starts empty
  ForgetMovedPreview(gSymbolPreview);
}

void BringBackSymbolPreview(SymbolPreview* keep) {
  if (!keep) return;
  InitSymbolPreview();  // frees what the inner dialog showed
  gSymbolPreview = *keep;  // part.symbol points at the global's symbol again
  ForgetMovedPreview(*keep);
}

int SymbolPreviewShown() { return gSymbolPreview.part.symbol != nullptr ? 1 : 0; }

void SetSymbolPreview(const SymbolRecord* symbol) {
  InitSymbolPreview();
  if (symbol == nullptr || !CopySymbolRecord(symbol, &gSymbolPreview.symbol)) return;
  if (symbol->value[0]) std::snprintf(gSymbolPreview.part.value, sizeof gSymbolPreview.part.value, "%s", symbol->value);
  PreparePreviewPart();
}

void SetSymbolPreviewFromDescription(const char* description, int libraryIndex, int tableIndex) {
  InitSymbolPreview();
  char name[64] = "";
  ParsePartDescription(description, &gSymbolPreview.part, name);
  if (libraryIndex < 0) {
    SymbolRecord* symbol = FindSymbolInTable(name, tableIndex);
    if (symbol == nullptr || !CopySymbolRecord(symbol, &gSymbolPreview.symbol)) return;
  } else if (!CopyLibrarySymbol(libraryIndex, name, &gSymbolPreview.symbol)) {
    ShowErrorMessage(0, "Reading symbol library file");
    ClearSymbolPreview();
    return;
  }
  PreparePreviewPart();
}

namespace {

// Draws the preview part into rect at the zoom, its region's corner at the offsets; clip says
// whether the drawing is kept inside the rectangle's frame.
void RenderPreview(HDC dc, const RECT& rect, int gridMode, double zoom, int xOffset, int yOffset, bool clip) {
  PartRecord& part = gSymbolPreview.part;
  const SavedDrawing saved = SaveDrawing();
  gSheetDC = dc;
  gOutputMode = OUTPUT_SCREEN;
  gSheetScale = 1;
  gZoom = DoublePair{zoom, zoom};
  gViewOrigin[0] = gViewOrigin[1] = 0;
  gOutputMargin = IntPair{rect.left + xOffset, rect.top + yOffset};
  gDrawFont.font = nullptr;
  gPenState.pen = nullptr;

  if (clip) IntersectClipRect(dc, rect.left + 1, rect.top + 1, rect.right - 2, rect.bottom - 2);
  SetBkMode(dc, TRANSPARENT);
  ScaleFontToZoom();
  const int ox = part.position[0], oy = part.position[1];
  if (gridMode) {
    SetPenAttributes(2, 1, 12);
    CreateAndSelectPen();
    HGDIOBJ hollow = SelectObject(dc, GetStockObject(NULL_BRUSH));
    POINT a = WorldToDevice(ox + part.region[0], oy + part.region[1]), b = WorldToDevice(ox + part.region[2], oy + part.region[3]);
    Rectangle(dc, a.x, a.y, b.x + 1, b.y + 1);
    SelectObject(dc, hollow);
    SetPenAttributes(2, 1, 10);
    CreateAndSelectPen();
    POINT o = WorldToDevice(ox, oy);
    MoveToEx(dc, o.x, rect.top, nullptr);
    LineTo(dc, o.x, rect.bottom);
    MoveToEx(dc, rect.left, o.y, nullptr);
    LineTo(dc, rect.right, o.y);
  }
  part.color = 0;
  DrawPartShape(&part, 2);
  if (gridMode) {
    const COLORREF grid = ColorIndexToRgb(gGridColor);
    const double step = 8 * zoom;
    POINT o = WorldToDevice(ox, oy);
    for (double x = o.x - static_cast<int>((o.x - rect.left) / step) * step; x < rect.right; x += step)
      for (double y = o.y - static_cast<int>((o.y - rect.top) / step) * step; y < rect.bottom; y += step)
        SetPixel(dc, static_cast<int>(x), static_cast<int>(y), grid);
  }
  ReleaseDrawPen();
  ReleaseSheetFont();
  if (clip) SelectClipRgn(dc, nullptr);
  RestoreDrawing(saved);
}

// The box of everything the part draws (its reference and value texts as well as its shape) at
// the zoom and offsets, in the rectangle's coordinates; false when it draws nothing. The part is
// drawn without a clip on a white sheet three times the rectangle's size with the rectangle in
// its middle, so texts that stand out of the symbol's region are seen.
bool MeasurePreview(HDC dc, int width, int height, double zoom, int xOffset, int yOffset, RECT* box) {
  const int cw = 3 * width, ch = 3 * height;
  HDC canvas = CreateCompatibleDC(dc);
  HBITMAP bitmap = canvas != nullptr ? CreateCompatibleBitmap(dc, cw, ch) : nullptr;
  bool found = false;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(canvas, bitmap);
    const RECT all{0, 0, cw, ch};
    FillRect(canvas, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RenderPreview(canvas, RECT{width, height, 2 * width, 2 * height}, 0, zoom, xOffset, yOffset, false);
    const COLORREF white = RGB(255, 255, 255);
    RECT ink{cw, ch, -1, -1};
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const COLORREF c = GetPixel(canvas, x, y);
        if (c == white || c == CLR_INVALID) continue;
        ink.left = std::min<LONG>(ink.left, x), ink.right = std::max<LONG>(ink.right, x);
        ink.top = std::min<LONG>(ink.top, y), ink.bottom = std::max<LONG>(ink.bottom, y);
      }
    found = ink.right >= ink.left;
    if (found) *box = RECT{ink.left - width, ink.top - height, ink.right - width + 1, ink.bottom - height + 1};
    SelectObject(canvas, old);
    DeleteObject(bitmap);
  }
  if (canvas != nullptr) DeleteDC(canvas);
  return found;
}

}  // namespace

void DrawSymbolPreviewInto(HDC dc, const RECT& rect, int gridMode, double* zoomOut, int* xOffsetOut, int* yOffsetOut) {
  if (dc == nullptr) return;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
  SelectObject(dc, oldBrush);
  PartRecord& part = gSymbolPreview.part;
  if (part.symbol == nullptr) return;
  const int W = rect.right - rect.left, H = rect.bottom - rect.top;
  const int w = part.region[2] - part.region[0], h = part.region[3] - part.region[1];
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) {
    ClearSymbolPreview();
    return;
  }
  double zoom = static_cast<double>(h) / w >= static_cast<double>(H) / W ? H / (1.5 * h) : W / (1.5 * w);
  if (zoom > 3) zoom = 3;
  int xOffset = static_cast<int>((W - w * zoom) / 2 + 0.5), yOffset = static_cast<int>((H - h * zoom) / 2 + 0.5);
  // The reference and value texts often stand out of the symbol's region: where they would be
  // cut by the control's frame, the drawing is made smaller until all of it shows, and centred.
  // (The symbol editors' grid view keeps the region's scale: their clicks are mapped with it.)
  RECT box{};
  constexpr int kInset = 3;
  for (int pass = 0; !gridMode && pass < 4 && MeasurePreview(dc, W, H, zoom, xOffset, yOffset, &box); ++pass) {
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    const bool fits = box.left >= kInset && box.top >= kInset && box.right <= W - kInset && box.bottom <= H - kInset;
    if (fits) break;
    // Texts and shape scale about the drawing's origin (the offsets); the box is then centred.
    const double shrink = std::min({1.0, (W - 2.0 * kInset) / bw, (H - 2.0 * kInset) / bh});
    const double f = shrink < 1.0 ? shrink * 0.97 : 1.0;
    zoom *= f;
    xOffset = static_cast<int>(std::lround((W - bw * f) / 2 - (box.left - xOffset) * f));
    yOffset = static_cast<int>(std::lround((H - bh * f) / 2 - (box.top - yOffset) * f));
  }
  if (zoomOut) *zoomOut = zoom;
  if (xOffsetOut) *xOffsetOut = xOffset;
  if (yOffsetOut) *yOffsetOut = yOffset;
  RenderPreview(dc, rect, gridMode, zoom, xOffset, yOffset, true);
}

void DrawSymbolPreview(HWND control, int gridMode) {
  HWND dialog = GetParent(control);
  if (control == nullptr || dialog == nullptr) return;
  RECT r;
  GetWindowRect(control, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  HDC dc = GetDC(dialog);
  DrawSymbolPreviewInto(dc, RECT{a.x, a.y, b.x, b.y}, gridMode);
  ReleaseDC(dialog, dc);
}
