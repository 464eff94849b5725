// The symbol preview: one private symbol copy and a part placing it with the texts "REF" and the
// value (or "VAL"), drawn by the normal part drawing, scaled to fit the dialog control.
#include "parts/preview.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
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

// The preview part drawn alone into a white scratch bitmap at the zoom, its region's top-left
// corner at (x, y) of a picture of W x H pixels that the scratch surrounds by a margin of the
// picture's size on every side; the box of everything drawn, relative to the picture. False when
// nothing was drawn or no scratch bitmap could be made.
struct PixelBox {
  int left = 0, top = 0, right = -1, bottom = -1;
};

bool MeasurePreviewInk(HDC like, int W, int H, double zoom, int x, int y, PixelBox* box) {
  const int SW = 3 * W, SH = 3 * H;
  HDC scratch = CreateCompatibleDC(like);
  if (scratch == nullptr) return false;
  HBITMAP bitmap = CreateCompatibleBitmap(like != nullptr ? like : scratch, SW, SH);
  if (bitmap == nullptr) {
    DeleteDC(scratch);
    return false;
  }
  HGDIOBJ oldBitmap = SelectObject(scratch, bitmap);
  RECT all{0, 0, SW, SH};
  FillRect(scratch, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const SavedDrawing saved = SaveDrawing();
  gSheetDC = scratch;
  gOutputMode = OUTPUT_SCREEN;
  gSheetScale = 1;
  gZoom = DoublePair{zoom, zoom};
  gViewOrigin[0] = gViewOrigin[1] = 0;
  gOutputMargin = IntPair{W + x, H + y};
  gDrawFont.font = nullptr;
  gPenState.pen = nullptr;
  SetBkMode(scratch, TRANSPARENT);
  ScaleFontToZoom();
  gSymbolPreview.part.color = 0;
  DrawPartShape(&gSymbolPreview.part, 2);
  ReleaseDrawPen();
  ReleaseSheetFont();
  RestoreDrawing(saved);
  const COLORREF white = RGB(255, 255, 255);
  PixelBox found;
  found.left = SW;
  found.top = SH;
  for (int py = 0; py < SH; ++py)
    for (int px = 0; px < SW; ++px) {
      if (GetPixel(scratch, px, py) == white) continue;
      if (px < found.left) found.left = px;
      if (px > found.right) found.right = px;
      if (py < found.top) found.top = py;
      found.bottom = py;
    }
  SelectObject(scratch, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(scratch);
  if (found.right < found.left) return false;
  *box = PixelBox{found.left - W, found.top - H, found.right - W, found.bottom - H};
  return true;
}

// What the last fit was made for and what it gave: a dialog repaints its preview often.
struct PreviewFit {
  std::string key;
  double zoom = 0;
  int x = 0, y = 0;
};
PreviewFit gLastFit;

std::string FitKey(int W, int H) {
  const PartRecord& part = gSymbolPreview.part;
  const SymbolRecord& symbol = gSymbolPreview.symbol;
  std::string key = std::to_string(W) + "x" + std::to_string(H) + "|" + symbol.name + "|" + part.reference + "|" +
                    part.value + "|" + std::to_string(symbol.commandCount) + "|" + std::to_string(symbol.pinCount);
  for (int i = 0; i < 4; ++i) key += "," + std::to_string(part.region[i]);
  for (int i = 0; i < symbol.pinCount && symbol.pins; ++i) key += std::string("|") + symbol.pins[i].name;
  for (int i = 0; i < symbol.commandCount && symbol.commands; ++i) {
    const DrawCommand& c = symbol.commands[i];
    key += c.letter;
    for (int v : c.p) key += "," + std::to_string(v);
    key += c.text;
  }
  for (int i = 0; i < 4; ++i) {
    const char* text = part.parameterText[i];
    key += "|" + std::string(text ? text : "") + (part.parameterShown[i] ? "+" : "-");
  }
  return key;
}

// The zoom and offsets that show the whole part with its texts: the region's fit, made smaller
// and moved when the reference, value or pin texts reach out of the picture.
void FitPreviewWithTexts(HDC dc, int W, int H, double* zoom, int* x, int* y) {
  const std::string key = FitKey(W, H);
  if (key == gLastFit.key) {
    *zoom = gLastFit.zoom;
    *x = gLastFit.x;
    *y = gLastFit.y;
    return;
  }
  const PartRecord& part = gSymbolPreview.part;
  const int w = part.region[2] - part.region[0], h = part.region[3] - part.region[1];
  constexpr int kMargin = 3;
  for (int pass = 0; pass < 4; ++pass) {
    PixelBox box;
    if (!MeasurePreviewInk(dc, W, H, *zoom, *x, *y, &box)) break;
    const int bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
    if (box.left >= kMargin && box.top >= kMargin && box.right < W - kMargin && box.bottom < H - kMargin) break;
    const double room = std::min(static_cast<double>(W - 2 * kMargin) / bw, static_cast<double>(H - 2 * kMargin) / bh);
    if (room < 1) {
      // Smaller, with the region centred again; the next pass measures the texts at that size.
      *zoom *= room * 0.97;
      *x = static_cast<int>((W - w * *zoom) / 2 + 0.5);
      *y = static_cast<int>((H - h * *zoom) / 2 + 0.5);
    } else {
      // It fits at this size: the drawing is centred as a whole.
      *x += (W - 1 - box.right - box.left) / 2;
      *y += (H - 1 - box.bottom - box.top) / 2;
    }
  }
  gLastFit = PreviewFit{key, *zoom, *x, *y};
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
  FitPreviewWithTexts(dc, W, H, &zoom, &xOffset, &yOffset);
  if (zoomOut) *zoomOut = zoom;
  if (xOffsetOut) *xOffsetOut = xOffset;
  if (yOffsetOut) *yOffsetOut = yOffset;

  const SavedDrawing saved = SaveDrawing();
  gSheetDC = dc;
  gOutputMode = OUTPUT_SCREEN;
  gSheetScale = 1;
  gZoom = DoublePair{zoom, zoom};
  gViewOrigin[0] = gViewOrigin[1] = 0;
  gOutputMargin = IntPair{rect.left + xOffset, rect.top + yOffset};
  gDrawFont.font = nullptr;
  gPenState.pen = nullptr;

  IntersectClipRect(dc, rect.left + 1, rect.top + 1, rect.right - 2, rect.bottom - 2);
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
  SelectClipRgn(dc, nullptr);
  RestoreDrawing(saved);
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
