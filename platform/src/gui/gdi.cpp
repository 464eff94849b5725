// Device contexts and the basic drawing objects. Window DCs draw into the window's backing image,
// memory DCs into the selected bitmap. Thin lines are rasterised here so that the last pixel of
// a line is left out and XOR drawing erases exactly.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include "gui/gui_internal.h"

namespace plat {
struct GdiObject {
  enum Type { Pen, Brush, Font, Bitmap } type = Pen;
  bool stock = false;
  bool deletePending = false;
  int selectedCount = 0;
  // pen
  int penStyle = PS_SOLID;
  int penWidth = 1;
  COLORREF color = 0;
  bool nullBrush = false;
  QFont font;
  QImage image;
};

struct DeviceContext {
  HWND hwnd = nullptr;
  bool memory = false;
  bool paint = false;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  POINT pos{0, 0};
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  QRegion clip;
  bool hasClip = false;
};
}  // namespace plat

namespace plat::gui {

namespace {
std::unordered_set<HGDIOBJ>& Objects() {
  static auto& objects = *new std::unordered_set<HGDIOBJ>;
  return objects;
}
std::unordered_set<HDC>& DCs() {
  static auto& dcs = *new std::unordered_set<HDC>;
  return dcs;
}

HGDIOBJ MakeStock(GdiObject::Type type, COLORREF color, bool null, int penStyle = PS_SOLID) {
  auto* o = new GdiObject;
  o->type = type;
  o->stock = true;
  o->color = color;
  o->nullBrush = null;
  o->penStyle = penStyle;
  return o;
}

HGDIOBJ Stock(int index) {
  static HGDIOBJ table[18] = {};
  if (index < 0 || index >= 18) return nullptr;
  if (table[index] != nullptr) return table[index];
  switch (index) {
    case WHITE_BRUSH: table[index] = MakeStock(GdiObject::Brush, RGB(255, 255, 255), false); break;
    case LTGRAY_BRUSH: table[index] = MakeStock(GdiObject::Brush, RGB(192, 192, 192), false); break;
    case GRAY_BRUSH: table[index] = MakeStock(GdiObject::Brush, RGB(128, 128, 128), false); break;
    case DKGRAY_BRUSH: table[index] = MakeStock(GdiObject::Brush, RGB(64, 64, 64), false); break;
    case BLACK_BRUSH: table[index] = MakeStock(GdiObject::Brush, RGB(0, 0, 0), false); break;
    case NULL_BRUSH: table[index] = MakeStock(GdiObject::Brush, 0, true); break;
    case WHITE_PEN: table[index] = MakeStock(GdiObject::Pen, RGB(255, 255, 255), false); break;
    case BLACK_PEN: table[index] = MakeStock(GdiObject::Pen, RGB(0, 0, 0), false); break;
    case NULL_PEN: table[index] = MakeStock(GdiObject::Pen, 0, false, PS_NULL); break;
    case SYSTEM_FONT: case DEFAULT_GUI_FONT: {
      EnsureApplication();
      auto* f = static_cast<GdiObject*>(MakeStock(GdiObject::Font, 0, false));
      f->font = DefaultFont(index == SYSTEM_FONT ? 10 : 8);
      if (index == SYSTEM_FONT) f->font.setBold(true);
      table[index] = f;
      break;
    }
    default: return nullptr;
  }
  return table[index];
}

// The one-pixel bitmap a new memory device context holds.
HBITMAP DefaultBitmap() {
  static HBITMAP bitmap = nullptr;
  if (bitmap == nullptr) {
    auto* o = static_cast<GdiObject*>(MakeStock(GdiObject::Bitmap, 0, false));
    o->image = QImage(1, 1, QImage::Format_RGB32);
    o->image.fill(Qt::black);
    bitmap = o;
  }
  return bitmap;
}

bool Known(HGDIOBJ o) { return o != nullptr && (o->stock || Objects().count(o) != 0); }

void Release(HGDIOBJ o) {
  if (o == nullptr || o->stock) return;
  if (--o->selectedCount <= 0 && o->deletePending) {
    Objects().erase(o);
    delete o;
  }
}

void Hold(HGDIOBJ o) {
  if (o != nullptr && !o->stock) ++o->selectedCount;
}

QImage* Target(HDC dc) {
  if (dc == nullptr || DCs().count(dc) == 0) return nullptr;
  if (dc->memory) return dc->bitmap ? &dc->bitmap->image : nullptr;
  if (!IsLive(dc->hwnd)) return nullptr;
  EnsureBacking(dc->hwnd);
  return &dc->hwnd->backing;
}

void Shown(HDC dc, const QRect& r) {
  if (dc->memory || !IsLive(dc->hwnd) || dc->hwnd->client == nullptr) return;
  dc->hwnd->client->update(r.adjusted(-2, -2, 2, 2));
}

QPainter::CompositionMode ModeFor(int rop2) {
  switch (rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// A painter on the DC's target with its clip and raster operation; colour for R2_BLACK/R2_WHITE.
struct DcPainter {
  QPainter p;
  bool ok = false;
  DcPainter(HDC dc, bool useRop) {
    EnsureApplication();  // fonts need the application even for memory bitmaps
    QImage* img = Target(dc);
    if (img == nullptr || img->isNull()) return;
    ok = p.begin(img);
    if (!ok) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (dc->hasClip) p.setClipRegion(dc->clip);
    if (useRop) p.setCompositionMode(ModeFor(dc->rop2));
  }
};

QColor PenColor(HDC dc, COLORREF c) {
  if (dc->rop2 == R2_BLACK) return Qt::black;
  if (dc->rop2 == R2_WHITE) return Qt::white;
  if (dc->rop2 == R2_NOT) return Qt::white;
  return ToColor(c);
}

bool DashOn(int style, int step) {
  switch (style) {
    case PS_DASH: return step % 24 < 18;
    case PS_DOT: return step % 6 < 3;
    case PS_DASHDOT: { int s = step % 30; return s < 18 || (s >= 24 && s < 27); }
    case PS_DASHDOTDOT: { int s = step % 36; return s < 18 || (s >= 24 && s < 27) || (s >= 30 && s < 33); }
    default: return true;
  }
}

// Pixels of a line from (x0,y0) towards (x1,y1), the end point left out.
void LinePixels(int x0, int y0, int x1, int y1, int style, std::vector<QPoint>& out) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, step = 0;
  while (!(x0 == x1 && y0 == y1)) {
    if (DashOn(style, step)) out.emplace_back(x0, y0);
    ++step;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

void DrawThinLine(HDC dc, int x0, int y0, int x1, int y1) {
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  if (pen->penStyle == PS_NULL) return;
  std::vector<QPoint> pts;
  LinePixels(x0, y0, x1, y1, pen->penStyle, pts);
  if (pts.empty()) return;
  DcPainter dp(dc, true);
  if (!dp.ok) return;
  dp.p.setPen(QPen(PenColor(dc, pen->color), 0));
  dp.p.drawPoints(pts.data(), static_cast<int>(pts.size()));
  if (dc->bkMode == OPAQUE && pen->penStyle != PS_SOLID) {
    std::vector<QPoint> gaps;
    std::vector<QPoint> all;
    LinePixels(x0, y0, x1, y1, PS_SOLID, all);
    for (size_t i = 0; i < all.size(); ++i)
      if (!DashOn(pen->penStyle, static_cast<int>(i))) gaps.push_back(all[i]);
    dp.p.setPen(QPen(ToColor(dc->bkColor), 0));
    if (!gaps.empty()) dp.p.drawPoints(gaps.data(), static_cast<int>(gaps.size()));
  }
  dp.p.end();
  Shown(dc, QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))));
}

// Fills the pixels of a rectangle (right and bottom excluded) with the pen colour under the ROP.
void FillPenRect(QPainter& p, HDC dc, const QRect& r, QColor c) {
  (void)dc;
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(r, c);
}
}  // namespace

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

HBRUSH ClassBrush(HWND hwnd) {
  if (!IsLive(hwnd)) return nullptr;
  HBRUSH b = hwnd->background;
  if (b == nullptr) return nullptr;
  // A class background may be given as a system colour index + 1.
  auto v = reinterpret_cast<std::uintptr_t>(b);
  if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

void FillWithBrush(QImage& image, const QRect& rect, HBRUSH brush) {
  if (brush == nullptr || brush->nullBrush || image.isNull()) return;
  QPainter p(&image);
  p.fillRect(rect, ToColor(brush->color));
}

void EnsureBacking(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->client == nullptr) return;
  QSize size = hwnd->client->size().expandedTo(QSize(1, 1));
  if (hwnd->backing.size() == size) return;
  QImage img(size, QImage::Format_RGB32);
  HBRUSH b = ClassBrush(hwnd);
  img.fill(b && !b->nullBrush ? ToColor(b->color) : QColor(Qt::white));
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  if (!hwnd->backing.isNull()) {
    QPainter p(&img);
    p.drawImage(0, 0, hwnd->backing);
  }
  hwnd->backing = img;
}

void Repaint(HWND hwnd) {
  if (IsLive(hwnd) && hwnd->client != nullptr) hwnd->client->update();
}

void Invalidate(HWND hwnd, const QRect& rect, bool erase) {
  if (!IsLive(hwnd) || rect.isEmpty()) return;
  hwnd->dirty += rect;
  if (erase) hwnd->erasePending = true;
}

}  // namespace plat::gui

using namespace plat::gui;
using plat::GdiObject;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!IsLive(hwnd) || ps == nullptr) return nullptr;
  EnsureBacking(hwnd);
  auto* dc = new plat::DeviceContext;
  dc->hwnd = hwnd;
  dc->paint = true;
  hwnd->beganPaint = true;
  QRegion region = hwnd->dirty;
  QRect bounds = region.boundingRect();
  dc->clip = region.isEmpty() ? QRegion(0, 0, 0, 0) : region;
  dc->hasClip = true;
  DCs().insert(dc);
  bool erase = hwnd->erasePending;
  hwnd->dirty = QRegion();
  hwnd->erasePending = false;
  BOOL notErased = TRUE;
  if (erase) notErased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->fErase = erase ? notErased : FALSE;
  ps->rcPaint = RECT{bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps == nullptr) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  Repaint(hwnd);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!IsLive(hwnd)) return nullptr;
  EnsureBacking(hwnd);
  auto* dc = new plat::DeviceContext;
  dc->hwnd = hwnd;
  DCs().insert(dc);
  return dc;
}

namespace {
void FreeDC(HDC dc) {
  Release(dc->pen);
  Release(dc->brush);
  Release(dc->font);
  Release(dc->bitmap);
  DCs().erase(dc);
  delete dc;
}
}  // namespace

int ReleaseDC(HWND, HDC dc) {
  if (dc == nullptr || DCs().count(dc) == 0 || dc->memory) return 0;
  if (IsLive(dc->hwnd)) Repaint(dc->hwnd);
  FreeDC(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  auto* dc = new plat::DeviceContext;
  dc->memory = true;
  dc->bitmap = DefaultBitmap();
  DCs().insert(dc);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  FreeDC(dc);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
  auto* o = new GdiObject;
  o->type = GdiObject::Bitmap;
  o->image = QImage(width, height, QImage::Format_RGB32);
  if (o->image.isNull()) {
    delete o;
    return nullptr;
  }
  o->image.fill(Qt::black);
  o->image.setDotsPerMeterX(3780);
  o->image.setDotsPerMeterY(3780);
  Objects().insert(o);
  return o;
}

HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
  const plat::res::ImageDef* def = plat::res::FindImage(name, plat::res::kImageBitmap);
  if (def == nullptr) return nullptr;
  QImage img;
  if (!img.loadFromData(def->data, static_cast<int>(def->size))) return nullptr;
  auto* o = new GdiObject;
  o->type = GdiObject::Bitmap;
  o->image = img.convertToFormat(QImage::Format_RGB32);
  Objects().insert(o);
  return o;
}

namespace plat::gui {
const QImage* BitmapImage(HBITMAP bitmap) { return Known(bitmap) && bitmap->type == GdiObject::Bitmap ? &bitmap->image : nullptr; }
}  // namespace plat::gui

HGDIOBJ GetStockObject(int index) { return Stock(index); }

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* o = new GdiObject;
  o->type = GdiObject::Pen;
  o->penStyle = (style >= PS_SOLID && style <= PS_NULL) ? style : PS_SOLID;
  o->penWidth = std::max(width, 1);
  if (o->penWidth > 1 && o->penStyle != PS_NULL) o->penStyle = PS_SOLID;  // wide pens are always solid
  o->color = color;
  Objects().insert(o);
  return o;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* o = new GdiObject;
  o->type = GdiObject::Brush;
  o->color = color;
  Objects().insert(o);
  return o;
}

HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  if (brushes[index] == nullptr) brushes[index] = MakeStock(GdiObject::Brush, GetSysColor(index), false);
  return brushes[index];
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || DCs().count(dc) == 0 || !Known(object)) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (object->type) {
    case GdiObject::Pen: slot = &dc->pen; break;
    case GdiObject::Brush: slot = &dc->brush; break;
    case GdiObject::Font: slot = &dc->font; break;
    case GdiObject::Bitmap:
      if (!dc->memory) return nullptr;
      slot = &dc->bitmap;
      break;
  }
  HGDIOBJ old = *slot;
  if (old == nullptr) {
    switch (object->type) {
      case GdiObject::Pen: old = Stock(BLACK_PEN); break;
      case GdiObject::Brush: old = Stock(WHITE_BRUSH); break;
      case GdiObject::Font: old = Stock(SYSTEM_FONT); break;
      case GdiObject::Bitmap: old = DefaultBitmap(); break;
    }
  }
  Hold(object);
  Release(*slot);
  *slot = object;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->stock || Objects().count(object) == 0) return FALSE;
  if (object->selectedCount > 0) {
    object->deletePending = true;
    return TRUE;
  }
  Objects().erase(object);
  delete object;
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || !Known(brush) || brush->type != GdiObject::Brush) return 0;
  DcPainter dp(dc, false);
  if (!dp.ok) return 0;
  QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  if (!brush->nullBrush) dp.p.fillRect(r, ToColor(brush->color));
  dp.p.end();
  Shown(dc, r);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || !Known(brush) || brush->type != GdiObject::Brush || brush->nullBrush) return 0;
  DcPainter dp(dc, false);
  if (!dp.ok) return 0;
  QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  QColor c = ToColor(brush->color);
  dp.p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  dp.p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  dp.p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), c);
  dp.p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), c);
  dp.p.end();
  Shown(dc, r);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  DcPainter dp(dc, true);
  if (!dp.ok) return FALSE;
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  HBRUSH brush = dc->brush ? dc->brush : Stock(WHITE_BRUSH);
  bool hasPen = pen->penStyle != PS_NULL;
  int w = hasPen ? pen->penWidth : 0;
  QRect inner = hasPen ? QRect(QPoint(left + w, top + w), QPoint(right - 1 - w, bottom - 1 - w))
                       : QRect(QPoint(left, top), QPoint(right - 2, bottom - 2));
  if (!brush->nullBrush) dp.p.fillRect(inner, dc->rop2 == R2_NOT ? QColor(Qt::white) : ToColor(brush->color));
  if (hasPen && pen->penStyle == PS_SOLID) {
    QColor c = PenColor(dc, pen->color);
    int wd = right - left, ht = bottom - top;
    FillPenRect(dp.p, dc, QRect(left, top, wd, w), c);
    FillPenRect(dp.p, dc, QRect(left, bottom - w, wd, w), c);
    FillPenRect(dp.p, dc, QRect(left, top + w, w, ht - 2 * w), c);
    FillPenRect(dp.p, dc, QRect(right - w, top + w, w, ht - 2 * w), c);
    dp.p.end();
  } else if (hasPen) {
    dp.p.end();
    POINT old = dc->pos;
    DrawThinLine(dc, left, top, right - 1, top);
    DrawThinLine(dc, right - 1, top, right - 1, bottom - 1);
    DrawThinLine(dc, right - 1, bottom - 1, left, bottom - 1);
    DrawThinLine(dc, left, bottom - 1, left, top);
    dc->pos = old;
  } else {
    dp.p.end();
  }
  Shown(dc, QRect(QPoint(left, top), QPoint(right, bottom)));
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  DcPainter dp(dc, true);
  if (!dp.ok) return FALSE;
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  HBRUSH brush = dc->brush ? dc->brush : Stock(WHITE_BRUSH);
  if (pen->penStyle == PS_NULL) dp.p.setPen(Qt::NoPen);
  else dp.p.setPen(QPen(PenColor(dc, pen->color), pen->penWidth > 1 ? pen->penWidth : 0));
  if (brush->nullBrush) dp.p.setBrush(Qt::NoBrush);
  else dp.p.setBrush(ToColor(brush->color));
  dp.p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  dp.p.end();
  Shown(dc, QRect(QPoint(left, top), QPoint(right, bottom)));
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (previous != nullptr) *previous = dc->pos;
  dc->pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  if (pen->penWidth <= 1) {
    DrawThinLine(dc, dc->pos.x, dc->pos.y, x, y);
  } else if (pen->penStyle != PS_NULL) {
    DcPainter dp(dc, true);
    if (dp.ok) {
      dp.p.setPen(QPen(PenColor(dc, pen->color), pen->penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      dp.p.drawLine(dc->pos.x, dc->pos.y, x, y);
      dp.p.end();
      Shown(dc, QRect(QPoint(std::min(dc->pos.x, x), std::min(dc->pos.y, y)), QPoint(std::max(dc->pos.x, x), std::max(dc->pos.y, y)))
                    .adjusted(-pen->penWidth, -pen->penWidth, pen->penWidth, pen->penWidth));
    }
  }
  dc->pos = POINT{x, y};
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  QImage* img = Target(dc);
  if (img == nullptr || !img->rect().contains(x, y)) return CLR_INVALID;
  if (dc->hasClip && !dc->clip.contains(QPoint(x, y))) return CLR_INVALID;
  img->setPixel(x, y, ToColor(color).rgb());
  Shown(dc, QRect(x, y, 1, 1));
  return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  QImage* img = Target(dc);
  if (img == nullptr || !img->rect().contains(x, y)) return CLR_INVALID;
  return FromColor(QColor(img->pixel(x, y)));
}

namespace {
QFont DcFont(HDC dc) {
  HFONT f = dc->font ? dc->font : Stock(SYSTEM_FONT);
  QFont font = f->font;
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}
}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  if (text == nullptr || length < 0) return FALSE;
  DcPainter dp(dc, false);
  if (!dp.ok) return FALSE;
  QString s = ToQ(std::string(text, strnlen(text, static_cast<size_t>(length))));
  QFont font = DcFont(dc);
  dp.p.setFont(font);
  QFontMetrics fm(font, dp.p.device());
  QRect box(x, y, fm.horizontalAdvance(s), fm.height());
  if (dc->bkMode == OPAQUE) dp.p.fillRect(box, ToColor(dc->bkColor));
  dp.p.setPen(ToColor(dc->textColor));
  dp.p.drawText(QPoint(x, y + fm.ascent()), s);
  dp.p.end();
  Shown(dc, box);
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || size == nullptr || length < 0) return FALSE;
  EnsureApplication();
  QString s = ToQ(std::string(text, strnlen(text, static_cast<size_t>(length))));
  QImage probe(1, 1, QImage::Format_RGB32);
  probe.setDotsPerMeterX(3780);
  probe.setDotsPerMeterY(3780);
  QFontMetrics fm(DcFont(dc), &probe);
  *size = SIZE{fm.horizontalAdvance(s), fm.height()};
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr || DCs().count(dc) == 0) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (dc == nullptr || DCs().count(dc) == 0) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color;
  return old;
}

int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr || DCs().count(dc) == 0 || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

int SetROP2(HDC dc, int mode) {
  if (dc == nullptr || DCs().count(dc) == 0 || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->rop2;
  dc->rop2 = mode;
  return old;
}

int GetROP2(HDC dc) { return dc != nullptr && DCs().count(dc) ? dc->rop2 : 0; }

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  DcPainter dp(dest, false);
  if (!dp.ok) return FALSE;
  QRect r(x, y, width, height);
  if (rop == BLACKNESS || rop == WHITENESS) {
    dp.p.fillRect(r, rop == BLACKNESS ? Qt::black : Qt::white);
  } else {
    QImage* src = Target(source);
    if (src == nullptr) return FALSE;
    QImage part = src->copy(sx, sy, width, height);
    switch (rop) {
      case SRCINVERT: dp.p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
      case SRCAND: dp.p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
      case SRCPAINT: dp.p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
      default: dp.p.setCompositionMode(QPainter::CompositionMode_Source); break;
    }
    dp.p.drawImage(x, y, part);
  }
  dp.p.end();
  Shown(dest, r);
  return TRUE;
}
