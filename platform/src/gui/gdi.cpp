// Device contexts and the basic drawing objects. Window DCs draw into the window's backing image,
// memory DCs into the selected bitmap. Thin lines are rasterised here so that the last pixel of
// a line is left out and XOR drawing erases exactly.
#include <QPainter>
#include <QPainterPath>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include "gui/gui_internal.h"
#include "platform/hugepages.h"
#include "platform/testkit.h"

namespace plat {
// Draws the GDI calls into Qt images. Handles are plain pointers to the two structs below, and the
// sets Objects() and DCs() tell which are live. A drawing call checks its DC, hands the call to
// the recorder if there is one, maps logical to device units with Lp, and changes the image found
// by Target through a painter, directly or by a mask. Shown then gathers the changed rectangle for
// the widget. A window's image stays a size and one colour until something needs its pixels, and a
// selected object outlives DeleteObject until the last DC lets it go.
struct GdiObject {
  enum Type { Pen, Brush, Font, Bitmap, Region } type = Pen;
  bool stock = false;
  // Set when DeleteObject meets an object that is still selected; Release then frees it when the
  // last DC lets go.
  bool deletePending = false;
  // The number of DC slots that hold this object. Hold and Release keep it, and stock objects are
  // left out of the count.
  int selectedCount = 0;
  // pen
  int penStyle = PS_SOLID;
  // Used in device pixels by the drawing code, whatever the mapping mode.
  int penWidth = 1;
  COLORREF color = 0;
  bool nullBrush = false;
  int hatch = -1;       // hatched brush style, -1 solid
  int escapement = 0;   // font escapement in tenths of a degree
  QFont font;
  QRect rect;           // rectangular region
  QImage image;
  // Stock fonts leave this empty; SelectObject builds a description when one is selected into a
  // recording DC.
  LOGFONT logFont{};   // the description a font was made from
};

// Drawing state of one DC. A null pen, brush or font stands for the stock black pen, white brush
// and system font, which the drawing calls put in its place. Positions, origins and window extents
// are logical, while the clip regions are in device units.
struct DeviceContext {
  HWND hwnd = nullptr;
  // Decides in Target where drawing goes: the selected bitmap if set, otherwise the backing image
  // of hwnd.
  bool memory = false;
  bool paint = false;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  // Kept in logical units and mapped anew at each use, so a change of mapping mode between
  // MoveToEx and LineTo also moves the starting point.
  POINT pos{0, 0};
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  // Counts only while hasClip is set. An empty region with hasClip set lets nothing through,
  // whereas hasClip unset means no limit at all.
  QRegion clip;
  bool hasClip = false;
  QRegion paintClip;  // the update region of a paint DC, kept when the clip is changed
  bool paintClipSet = false;
  int polyFillMode = 1;
  int mapMode = 1;  // MM_TEXT
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  UINT textAlign = 0;
  MetafileRecorder* recorder = nullptr;  // set on metafile device contexts
};
}  // namespace plat

namespace plat::gui {

namespace {
// The set is allocated once and never destroyed, so it can still be used while other static
// objects are torn down at exit. Stock objects are not entered in it.
std::unordered_set<HGDIOBJ>& Objects() {
  static auto& objects = *new std::unordered_set<HGDIOBJ>;
  return objects;
}
std::unordered_set<HDC>& DCs() {
  static auto& dcs = *new std::unordered_set<HDC>;
  return dcs;
}

// The stock flag stands in for an entry in Objects(): Known accepts the object by it, and Hold,
// Release and DeleteObject leave the object alone. Such objects live as long as the process.
HGDIOBJ MakeStock(GdiObject::Type type, COLORREF color, bool null, int penStyle = PS_SOLID) {
  auto* o = new GdiObject;
  o->type = type;
  o->stock = true;
  o->color = color;
  o->nullBrush = null;
  o->penStyle = penStyle;
  return o;
}

// Each object is made on first request and kept, so the same index gives the same handle every
// time. That lets handles be compared, as FontOfHandle does. An index outside the table or without
// a case gives null.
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
  // One shared object serves every memory DC that has no bitmap of its own selected.
  static HBITMAP bitmap = nullptr;
  if (bitmap == nullptr) {
    auto* o = static_cast<GdiObject*>(MakeStock(GdiObject::Bitmap, 0, false));
    o->image = QImage(1, 1, QImage::Format_RGB32);
    o->image.fill(Qt::black);
    bitmap = o;
  }
  return bitmap;
}

// The stock flag is read before the lookup, so o must be null or point at an object. A value that
// may be anything has to be looked up first, as in FontOfHandle.
bool Known(HGDIOBJ o) { return o != nullptr && (o->stock || Objects().count(o) != 0); }

// Undoes one Hold. For an object selected into two DCs and then deleted, the count goes 2, 1, 0
// and the memory is freed at 0. Without a pending delete the object stays, ready to be selected
// again.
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

// Null for an unknown DC or a window without an image. For a window this goes through BackingImage
// and so creates the real pixels; code that needs just the size or one colour should avoid calling
// it.
QImage* Target(HDC dc) {
  if (dc == nullptr || DCs().count(dc) == 0) return nullptr;
  if (dc->memory) return dc->bitmap ? &dc->bitmap->image : nullptr;
  return BackingImage(dc->hwnd);
}

// Logical to device coordinates by the DC's mapping mode (window and viewport origin and extent).
QPoint Lp(HDC dc, int x, int y) {
  if (dc->mapMode == 1) return QPoint(x, y);
  long long wx = dc->windowExt.cx == 0 ? 1 : dc->windowExt.cx, wy = dc->windowExt.cy == 0 ? 1 : dc->windowExt.cy;
  // Widened to 64 bits first, since the product of two 32-bit coordinates may not fit in 32 bits.
  long long dx = (static_cast<long long>(x) - dc->windowOrg.x) * dc->viewportExt.cx;
  long long dy = (static_cast<long long>(y) - dc->windowOrg.y) * dc->viewportExt.cy;
  // Round to nearest, halves away from zero, as integer device units.
  auto div = [](long long n, long long d) {
    // The sign is moved to the numerator so that half the divisor can be added before the
    // division. With 254 units to 96 pixels, x = 100 gives (9600 + 127) / 254 = 38, and -100 gives
    // -38.
    if (d < 0) { n = -n; d = -d; }
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
  };
  return QPoint(static_cast<int>(div(dx, wx) + dc->viewportOrg.x), static_cast<int>(div(dy, wy) + dc->viewportOrg.y));
}

// The widget is asked to show what was drawn on its window since it was last asked.
void ShowPending(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->shownPending.isEmpty()) return;
  const QRect pending = hwnd->shownPending;
  // Emptied before the update is asked for, so the next drawing finds it empty and queues a new
  // call.
  hwnd->shownPending = QRect();
  if (hwnd->client != nullptr) hwnd->client->update(pending);
}

void Shown(HDC dc, const QRect& r) {
  if (dc->memory || !IsLive(dc->hwnd) || dc->hwnd->client == nullptr) return;
  HWND hwnd = dc->hwnd;
  // A rectangle that is not empty means a ShowPending call is already waiting. Later drawing then
  // just widens it, and a thousand short lines cost one queued call.
  const bool first = hwnd->shownPending.isEmpty();
  hwnd->shownPending |= r.adjusted(-2, -2, 2, 2);
  // Once per batch of drawing: the widget's own queue runs it when events are next processed
  // (a drawing that pumps messages shows its progress), and drops it with the widget.
  if (first) QMetaObject::invokeMethod(hwnd->client.data(), [hwnd] { ShowPending(hwnd); }, Qt::QueuedConnection);
}

// A fill on a window whose client image holds no pixels, being of one colour, that leaves it of one
// colour: one that covers it all (the erasing of its background, mostly), one in its own colour or
// one that reaches none of it. True when the fill was such a one and is done.
bool FillUniformWindow(HDC dc, const QRect& r, const QColor& colour) {
  if (dc == nullptr || DCs().count(dc) == 0 || dc->memory || !IsLive(dc->hwnd)) return false;
  HWND hwnd = dc->hwnd;
  EnsureBacking(hwnd);
  // Real pixels already exist, or there is no size yet; the caller has to paint in the ordinary
  // way.
  if (!hwnd->backing.isNull() || !hwnd->backingSize.isValid()) return false;
  const QRegion whole(QRect(QPoint(0, 0), hwnd->backingSize));
  // The part of the window this fill really reaches, after the clip. Whether it covers the window
  // must be judged on this and not on r alone.
  const QRegion filled = whole.intersected(dc->hasClip ? dc->clip.intersected(r) : QRegion(r));
  if (filled.isEmpty() || colour.rgb() == hwnd->backingFill.rgb()) return true;
  // Some of the window would keep the old colour, so one colour no longer describes it. In a
  // window of 100 by 50, a fill of 100 by 49 ends here, while one of 100 by 50 just changes
  // backingFill.
  if (!(whole - filled).isEmpty()) return false;
  hwnd->backingFill = colour;
  return true;
}

// R2_BLACK and R2_WHITE fall to the default on purpose of the pairing with PenColor, which
// supplies plain black or white as the colour to draw.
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
  // Leaves ok false when there is no image to paint on, so callers test it before drawing. An
  // image takes one painter at a time: callers end this one before they use ApplyMask or
  // DrawThinLine on the same DC.
  DcPainter(HDC dc, bool useRop) {
    EnsureApplication();  // fonts need the application even for memory bitmaps
    QImage* img = Target(dc);
    if (img == nullptr || img->isNull()) return;
    ok = p.begin(img);
    if (!ok) return;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (dc->hasClip) p.setClipRegion(dc->clip);
    // Fills and block copies pass false, as the DC's pen operation does not apply to them.
    if (useRop) p.setCompositionMode(ModeFor(dc->rop2));
  }
};

QColor PenColor(HDC dc, COLORREF c) {
  if (dc->rop2 == R2_BLACK) return Qt::black;
  if (dc->rop2 == R2_WHITE) return Qt::white;
  if (dc->rop2 == R2_NOT) return Qt::white;
  return ToColor(c);
}

// Step is the pixel's number from the start of the line. PS_DASH repeats every 24 pixels, with 0
// to 17 on and 18 to 23 off; PS_DASHDOT has 18 on, 6 off, 3 on and 3 off.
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
  // Integer stepping with an error term, one pixel per round along the longer axis. From (0, 0) to
  // (3, 1) it gives (0, 0), (1, 0) and (2, 1). Skipped dash pixels still advance step, so the
  // pattern keeps its rhythm.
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

// A solid thin line whose pixels simply take the pen colour (no raster operation) on a 32-bit
// image is set pixel by pixel here: the pixels are those LinePixels gives and the painter would
// set, but a painter begun, clipped and ended for each of the many short segments of a long trace
// costs far more than the few pixels each one sets.
struct SolidLineTarget {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  QRgb colour = 0;
  int left = 0, right = -1, top = 0, bottom = -1;
  const QRegion* region = nullptr;

  // False when lines of this pen on this DC are not such lines.
  bool Open(HDC dc, HPEN pen) {
    // Pens under R2_BLACK and R2_WHITE pass this test too, because they also just store a colour,
    // which PenColor chooses below.
    if (pen->penStyle != PS_SOLID || ModeFor(dc->rop2) != QPainter::CompositionMode_SourceOver) return false;
    QImage* img = Target(dc);
    if (img == nullptr || img->isNull()) return false;
    const QImage::Format format = img->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
      return false;
    colour = PenColor(dc, pen->color).rgba();  // opaque: the same in every one of them
    QRect limit = img->rect();
    // A clip of one rectangle, or an empty one, is folded into the limit, and an empty limit then
    // rejects every pixel. Only a clip of several rectangles costs a region test per pixel.
    if (dc->hasClip) {
      if (dc->clip.rectCount() <= 1) limit &= dc->clip.boundingRect();
      else region = &dc->clip;
    }
    // bits() gives the image its own copy of the pixels if they are shared, so writing through the
    // pointer cannot change another image. The pointer must not be kept past a change of the
    // image.
    bits = img->bits();
    stride = img->bytesPerLine();
    // The limit is the image's rectangle or a part of it, or empty (left past right): plain
    // comparisons with its edges are what QRect::contains tests for it, without a call per pixel.
    left = limit.left();
    right = limit.right();
    top = limit.top();
    bottom = limit.bottom();
    return true;
  }
  // Every coordinate is tested here, so lines may run far outside the image. The format check in
  // Open is what allows the write as a 32-bit word.
  void Put(int x, int y) const {
    if (x >= left && x <= right && y >= top && y <= bottom && (region == nullptr || region->contains(QPoint(x, y))))
      reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
  }
  // The pixels LinePixels gives for a solid line.
  void Line(int x0, int y0, int x1, int y1) const {
    // Must step exactly as LinePixels does, or a shape drawn partly by this path and partly by the
    // painter would not line up.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (!(x0 == x1 && y0 == y1)) {
      Put(x0, y0);
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
};

// False when the line is not such a one.
bool PutSolidLine(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  SolidLineTarget target;
  if (!target.Open(dc, pen)) return false;
  target.Line(x0, y0, x1, y1);
  return true;
}

void DrawThinLine(HDC dc, int x0, int y0, int x1, int y1) {
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  if (pen->penStyle == PS_NULL) return;
  // A line from a point to itself sets nothing, as its one pixel is the end point that is left
  // out.
  if (x0 == x1 && y0 == y1) return;
  if (PutSolidLine(dc, pen, x0, y0, x1, y1)) {
    Shown(dc, QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))));
    return;
  }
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
    // The index in the solid line equals the step number LinePixels used, so the gaps are exactly
    // the pixels the pen skipped. A dotted line of 12 pixels has the pen on 0 to 2 and 6 to 8, and
    // the background colour on 3 to 5 and 9 to 11.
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
  // A frame thicker than its rectangle gives side strips of negative height: a height of 3 with a
  // pen of 2 leaves 3 - 4 = -1. Such strips are dropped.
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(r, c);
}

// One raster operation on one pixel (colours as 0x00RRGGBB).
QRgb Rop(int rop2, QRgb dest, QRgb src) {
  // Works on the colour bits alone and returns an opaque pixel. XOR of white with red gives
  // 0x00FFFF, and a second XOR with red gives white again.
  QRgb d = dest & 0xFFFFFF, c = src & 0xFFFFFF, r;
  switch (rop2) {
    case R2_BLACK: r = 0; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    case R2_NOT: r = ~d & 0xFFFFFF; break;
    case R2_XORPEN: r = d ^ c; break;
    case R2_NOTXORPEN: r = ~(d ^ c) & 0xFFFFFF; break;
    case R2_NOP: r = d; break;
    default: r = c; break;
  }
  return 0xFF000000u | r;
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Whether a hatched brush colours device pixel (x, y); the pattern repeats every 8 pixels.
bool HatchOn(int style, int x, int y) {
  // The pattern is tied to device pixel (0, 0) and not to the shape, so hatched areas that touch
  // continue each other's lines.
  bool h = (y & 7) == 0, v = (x & 7) == 0, f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 0;
  switch (style) {
    case HS_HORIZONTAL: return h;
    case HS_VERTICAL: return v;
    case HS_FDIAGONAL: return f;
    case HS_BDIAGONAL: return b;
    case HS_CROSS: return h || v;
    case HS_DIAGCROSS: return f || b;
    default: return true;
  }
}

// Applies a coverage mask to the DC's target: value 1 takes the brush, 2 the pen. Every pixel is
// touched once, so an XOR shape drawn twice leaves the image as it was.
void ApplyMask(HDC dc, const QImage& mask, QPoint at, QRgb penColor, HBRUSH brush, const QRect* limit = nullptr) {
  QImage* img = Target(dc);
  if (img == nullptr) return;
  // The mask may reach past the image on any side; at is where its top left pixel lies in the
  // target. Target and mask rows are both read as 32-bit words.
  QRect box(at, mask.size());
  QRect area = box.intersected(img->rect());
  if (limit != nullptr) area = area.intersected(*limit);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y - at.y()));
    QRgb* line = reinterpret_cast<QRgb*>(img->scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      // The masks hold pure colours, as they are drawn without smoothing: black is untouched, full
      // blue takes the pen colour and anything else, green in practice, takes the brush.
      QRgb mv = m[x - at.x()] & 0xFFFFFF;
      if (mv == 0) continue;
      if (dc->hasClip && !dc->clip.contains(QPoint(x, y))) continue;
      if (mv == 0x0000FF) {
        line[x] = Rop(dc->rop2, line[x], penColor);
      } else if (brush != nullptr && !brush->nullBrush) {
        // Between hatch lines, the background colour is drawn in opaque mode, and in transparent
        // mode the pixel keeps what it had. A solid brush has hatch -1 and takes the first branch.
        if (brush->hatch < 0 || HatchOn(brush->hatch, x, y)) line[x] = Rop(dc->rop2, line[x], Rgb(brush->color));
        else if (dc->bkMode == OPAQUE) line[x] = Rop(dc->rop2, line[x], Rgb(dc->bkColor));
      }
    }
  }
  Shown(dc, box);
}

Qt::PenStyle QtStyle(int style) {
  switch (style) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT: return Qt::DotLine;
    case PS_DASHDOT: return Qt::DashDotLine;
    case PS_DASHDOTDOT: return Qt::DashDotDotLine;
    case PS_NULL: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// Ellipse (kind 0), arc (1), pie (2), chord (3) or polygon (4) in device units: the interior in
// the brush, the outline in the pen, rasterised without smoothing into a mask first.
BOOL DrawShape(HDC dc, int kind, const QRect& box, int start16, int span16, const QPolygon& poly = QPolygon(),
               bool winding = false) {
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  HBRUSH brush = dc->brush ? dc->brush : Stock(WHITE_BRUSH);
  // For a polygon the box argument is unused and the bounds come from its points. The margin of
  // the pen width plus one makes room for the outline, which reaches beyond the shape.
  QRect bounds = kind == 4 ? poly.boundingRect() : box;
  int w = std::max(pen->penWidth, 1);
  QRect area = bounds.adjusted(-w - 1, -w - 1, w + 1, w + 1);
  if (area.width() > 20000 || area.height() > 20000) area = area.intersected(QRect(-10000, -10000, 40000, 40000));
  QImage* img = Target(dc);
  if (img == nullptr) return FALSE;
  // The mask need be no larger than the part that can be seen, so a huge shape on a small window
  // does not allocate a huge image. The extra margin keeps outlines that cross the edge.
  area = area.intersected(img->rect().adjusted(-w - 2, -w - 2, w + 2, w + 2));
  // A shape wholly outside the image has been drawn correctly by doing nothing.
  if (area.isEmpty()) return TRUE;
  EnsureApplication();
  QImage mask(area.size(), QImage::Format_RGB32);
  mask.fill(0);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.translate(-area.topLeft());
  // The interior goes into the mask first and the outline over it, so each pixel ends up as one or
  // the other. ApplyMask then applies the raster operation to it once. An arc (kind 1) has no
  // interior.
  if (kind != 1 && !brush->nullBrush) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 255, 0));
    if (kind == 0) p.drawEllipse(box);
    else if (kind == 2) p.drawPie(box, start16, span16);
    else if (kind == 3) p.drawChord(box, start16, span16);
    else p.drawPolygon(poly, winding ? Qt::WindingFill : Qt::OddEvenFill);
  }
  if (pen->penStyle != PS_NULL) {
    // A width of 0 is Qt's pen of exactly one pixel. Wider outlines are drawn solid, matching what
    // CreatePen does with wide pens.
    QPen qp(QColor(0, 0, 255), w > 1 ? w : 0, w > 1 ? Qt::SolidLine : QtStyle(pen->penStyle));
    p.setPen(qp);
    p.setBrush(Qt::NoBrush);
    if (kind == 0) p.drawEllipse(box);
    else if (kind == 1) p.drawArc(box, start16, span16);
    else if (kind == 2) p.drawPie(box, start16, span16);
    else if (kind == 3) p.drawChord(box, start16, span16);
    else p.drawPolygon(poly);
  }
  p.end();
  ApplyMask(dc, mask, area.topLeft(), Rgb(pen->color), brush);
  return TRUE;
}

// Qt angle (1/16 degree, counter-clockwise, y up) of a radial point around the box centre.
int RadialAngle16(const QRect& box, QPoint pt) {
  // Device y grows downwards, so it is negated to give angles that grow counter-clockwise. A point
  // straight right of the centre gives 0, one straight above gives 90 * 16 = 1440 and one straight
  // below gives -1440.
  double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
  double a = std::atan2(-(pt.y() - cy), pt.x() - cx) * 180.0 / M_PI;
  return static_cast<int>(std::lround(a * 16.0));
}

BOOL DrawRadialShape(HDC dc, int kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  // The recorder gets the logical values as passed, before any mapping. RecorderOf is null for an
  // unknown DC as well, so the DC is still checked after this.
  if (plat::MetafileRecorder* rec = RecorderOf(dc)) {
    MfRecord(rec, kind == 1 ? MfCall::Arc : kind == 2 ? MfCall::Pie : MfCall::Chord, {l, t, r, b, xs, ys, xe, ye});
    return TRUE;
  }
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  QPoint a = Lp(dc, l, t), c = Lp(dc, r, b), s = Lp(dc, xs, ys), e = Lp(dc, xe, ye);
  // The right and bottom edges are left out, and a one-pixel outline covers one pixel more than
  // the rectangle's size, so 1 is taken off. From 0 to 10 the width is 9 and the outline covers
  // columns 0 to 9.
  QRect box(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())), QSize(std::abs(c.x() - a.x()) - 1, std::abs(c.y() - a.y()) - 1));
  int start = RadialAngle16(box, s), end = RadialAngle16(box, e);
  // Made positive because the shapes run counter-clockwise from start. Start 1440 and end 0 give
  // -1440, which becomes 4320, three quarters of a turn.
  int span = end - start;
  while (span <= 0) span += 360 * 16;  // counter-clockwise; equal directions give the whole ellipse
  return DrawShape(dc, kind, box, start, span);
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
  // Such small values are no addresses of objects and must not be followed. The value 6, for
  // example, means system colour 5.
  if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

// Paints straight into the image given, with no DC and so no clip or raster operation.
void FillWithBrush(QImage& image, const QRect& rect, HBRUSH brush) {
  if (brush == nullptr || brush->nullBrush || image.isNull()) return;
  QPainter p(&image);
  p.fillRect(rect, ToColor(brush->color));
}

namespace {
// 3780 dots per metre is 96 dots per inch (3780 * 0.0254 is about 96), the resolution
// GetDeviceCaps reports. It also settles how large point-sized fonts come out when drawn on the
// image.
QImage UniformImage(QSize size, const QColor& colour) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  return img;
}
}  // namespace

// Brings the stored image into step with the client widget's size. Whoever reads backing,
// backingSize or backingFill calls this first, since a resize is noticed here and the function
// returns at once when nothing changed.
void EnsureBacking(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd->client == nullptr) return;
  // At least one pixel each way, so a collapsed window still has a valid image to draw on.
  QSize size = hwnd->client->size().expandedTo(QSize(1, 1));
  const QSize old = hwnd->backingSize;
  if (old == size) return;
  HBRUSH b = ClassBrush(hwnd);
  const QColor fill = b && !b->nullBrush ? ToColor(b->color) : QColor(Qt::white);
  hwnd->backingSize = size;
  if (hwnd->backing.isNull()) {
    // An image of one colour stays one: the first, one that shrinks, one that grows in its own colour.
    if (!old.isValid()) {
      hwnd->backingFill = fill;
      return;
    }
    // A white window growing from 100 to 120 columns with a white class brush stays one colour. If
    // the program had filled it grey, the old part must stay grey beside 20 white columns, and
    // real pixels are needed.
    if (fill == hwnd->backingFill || (size.width() <= old.width() && size.height() <= old.height())) return;
    hwnd->backing = UniformImage(old, hwnd->backingFill);
  }
  // The pixels drawn so far stay where they are; what the window gains takes the class colour.
  QImage img = UniformImage(size, fill);
  QPainter p(&img);
  // When the window has shrunk, what lies beyond the new size is cut off here and is not brought
  // back by growing again.
  p.drawImage(0, 0, hwnd->backing);
  p.end();
  hwnd->backing = img;
}

// Turns a window of one colour into real pixels, for callers that are about to write or read
// single ones. The image belongs to the window, so the pointer must not outlive it.
QImage* BackingImage(HWND hwnd) {
  EnsureBacking(hwnd);
  if (!IsLive(hwnd) || !hwnd->backingSize.isValid()) return nullptr;
  if (hwnd->backing.isNull()) hwnd->backing = UniformImage(hwnd->backingSize, hwnd->backingFill);
  return &hwnd->backing;
}

// The counterpart of BackingImage for reading: a window of one colour stays without pixels of its
// own, as the full image is built for the caller alone.
QImage BackingCopy(HWND hwnd) {
  EnsureBacking(hwnd);
  if (!IsLive(hwnd) || !hwnd->backingSize.isValid()) return QImage();
  return hwnd->backing.isNull() ? UniformImage(hwnd->backingSize, hwnd->backingFill) : hwnd->backing;
}

void PaintBacking(HWND hwnd, QPainter& painter) {
  if (!hwnd->backing.isNull()) painter.drawImage(0, 0, hwnd->backing);
  else painter.fillRect(QRect(QPoint(0, 0), hwnd->backingSize), hwnd->backingFill);
}

void Repaint(HWND hwnd) {
  if (!IsLive(hwnd)) return;
  hwnd->shownPending = QRect();  // the whole widget is shown again, the pending part with it
  if (hwnd->client != nullptr) hwnd->client->update();
}

// Adds to what is already waiting for BeginPaint. A call without erase does not take back an
// earlier request to erase.
void Invalidate(HWND hwnd, const QRect& rect, bool erase) {
  if (!IsLive(hwnd) || rect.isEmpty()) return;
  hwnd->dirty += rect;
  if (erase) hwnd->erasePending = true;
}

QImage* ImageOfDC(HDC dc) { return Target(dc); }

// Lets a program's draw callback paint one item into a temporary bitmap and returns the picture.
// An empty size, or a bitmap that cannot be made, gives a null image and the callback is not run.
QImage DrawOwnerDrawnItem(DRAWITEMSTRUCT dis, QSize size, HGDIOBJ font, COLORREF background, COLORREF text,
                          const std::function<void(DRAWITEMSTRUCT*)>& draw) {
  QImage result;
  if (size.isEmpty()) return result;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc != nullptr ? CreateCompatibleBitmap(dc, size.width(), size.height()) : nullptr;
  if (bitmap == nullptr) {
    if (dc != nullptr) DeleteDC(dc);
    return result;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  // The background is laid down before the callback, so parts of the item it leaves alone show the
  // right colour and not the bitmap's initial black.
  if (QImage* image = ImageOfDC(dc)) image->fill(ToColor(background));
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hDC = dc;
  dis.rcItem = RECT{0, 0, size.width(), size.height()};
  draw(&dis);
  // Copied now, because the bitmap that holds the pixels is deleted a few lines further down.
  if (QImage* image = ImageOfDC(dc)) result = image->copy();
  // The old objects go back first, so that the bitmap is no longer selected and DeleteObject frees
  // it at once.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return result;
}

// Font metrics in Qt depend on the device they are measured for. Measuring against this 96 dpi
// image gives the same numbers whatever screen the program runs on.
QImage MetricsProbe() {
  QImage probe(1, 1, QImage::Format_RGB32);
  probe.setDotsPerMeterX(3780);
  probe.setDotsPerMeterY(3780);
  return probe;
}

}  // namespace plat::gui

using namespace plat::gui;
using plat::GdiObject;

// Takes over the window's pending update region as the new DC's clip and resets it. The DC belongs
// to the paint until EndPaint releases it, so the two must be paired.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!IsLive(hwnd) || ps == nullptr) return nullptr;
  EnsureBacking(hwnd);
  auto* dc = new plat::DeviceContext;
  dc->hwnd = hwnd;
  dc->paint = true;
  hwnd->beganPaint = true;
  QRegion region = hwnd->dirty;
  QRect bounds = region.boundingRect();
  // With nothing to update, the clip is set to an empty region and not left off; otherwise a paint
  // without cause could draw over the whole window.
  dc->clip = region.isEmpty() ? QRegion(0, 0, 0, 0) : region;
  dc->hasClip = true;
  DCs().insert(dc);
  bool erase = hwnd->erasePending;
  // Cleared before the erase message goes out, so anything its handler invalidates is kept for the
  // next paint and not lost.
  hwnd->dirty = QRegion();
  hwnd->erasePending = false;
  BOOL notErased = TRUE;
  // A result other than zero says the program erased the background itself. fErase then reports
  // false, and true tells the painter that it still has to erase.
  if (erase) notErased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->fErase = erase ? notErased : FALSE;
  // RECT leaves out its right and bottom edge while QRect::right() includes it, so the width and
  // height are added to the origin here.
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
// Each Release may free its object, if it was deleted while this DC held it. The DC leaves the set
// before its memory goes, so later calls with the old handle find it unknown.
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
  // Memory DCs are refused and have to go through DeleteDC. The window is taken from the DC
  // itself; the argument is ignored.
  if (dc == nullptr || DCs().count(dc) == 0 || dc->memory) return 0;
  if (IsLive(dc->hwnd)) Repaint(dc->hwnd);
  FreeDC(dc);
  return 1;
}

// Starts with the shared one-pixel bitmap, so a bitmap of the wanted size must be selected before
// drawing shows anything useful.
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
  // Bounding both sides also keeps the byte count below well within 64 bits: 32768 * 32768 * 4 is
  // 4 GiB.
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
  auto* o = new GdiObject;
  o->type = GdiObject::Bitmap;
  // A bitmap of a window's size is megabytes filled at once: it is taken in huge pages (see
  // platform/hugepages.h), a fault per 2 MiB instead of one per 4 KiB.
  const qsizetype stride = static_cast<qsizetype>(width) * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  if (bytes >= 2 * plat::memory::kHugePage) {
    if (void* block = plat::memory::AllocateHugeBlock(bytes)) {
      // The image does not copy the block but works in it, and the cleanup function frees it with
      // the image's last copy.
      o->image = QImage(static_cast<uchar*>(block), width, height, stride, QImage::Format_RGB32,
                        [](void* p) { std::free(p); }, block);
      // A null image has not taken the block over, so it is freed here. The ordinary allocation
      // below then steps in, as it does when no huge block was to be had.
      if (o->image.isNull()) std::free(block);
    }
  }
  if (o->image.isNull()) o->image = QImage(width, height, QImage::Format_RGB32);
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
  // Put into 32 bits a pixel because the mask and pixel code reads and writes whole words.
  o->image = img.convertToFormat(QImage::Format_RGB32);
  Objects().insert(o);
  return o;
}

namespace plat::gui {
// A memory DC with a recorder attached. The drawing calls that support recording see the recorder
// and pass their arguments on instead of drawing. The DC does not own the recorder.
HDC CreateRecordingDC(MetafileRecorder* recorder) {
  HDC dc = CreateCompatibleDC(nullptr);
  dc->recorder = recorder;
  return dc;
}
MetafileRecorder* RecorderOf(HDC dc) { return dc != nullptr && DCs().count(dc) ? dc->recorder : nullptr; }
// Frees the DC and leaves the recorder alone, which remains with whoever made it.
void FreeRecordingDC(HDC dc) {
  if (dc == nullptr || DCs().count(dc) == 0) return;
  dc->recorder = nullptr;
  FreeDC(dc);
}
// The pointer leads into the bitmap object and is good only until that object is freed.
const QImage* BitmapImage(HBITMAP bitmap) { return Known(bitmap) && bitmap->type == GdiObject::Bitmap ? &bitmap->image : nullptr; }
}  // namespace plat::gui

HGDIOBJ GetStockObject(int index) { return Stock(index); }

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* o = new GdiObject;
  o->type = GdiObject::Pen;
  // A style outside the known range falls back to solid, so the drawing code need not deal with
  // others.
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

// Cached as stock objects, so DeleteObject refuses them and a program may try to delete one
// without harm to the others who use it. The colour is the one GetSysColor gave at the first
// request.
HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  if (brushes[index] == nullptr) brushes[index] = MakeStock(GdiObject::Brush, GetSysColor(index), false);
  return brushes[index];
}

// Puts the object into the slot for its type and returns what was there, so the caller can put it
// back. Unknown handles, and bitmaps on window DCs, return null and change nothing.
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
    case GdiObject::Region:
      // A region becomes the clip and is copied, so it takes no slot and no hold; it may be
      // deleted straight away.
      SelectClipRgn(dc, object);
      return object;
  }
  HGDIOBJ old = *slot;
  // An empty slot reports the stock object that drawing would have used, so the usual save and
  // restore by the caller works on a fresh DC too.
  if (old == nullptr) {
    switch (object->type) {
      case GdiObject::Pen: old = Stock(BLACK_PEN); break;
      case GdiObject::Brush: old = Stock(WHITE_BRUSH); break;
      case GdiObject::Font: old = Stock(SYSTEM_FONT); break;
      case GdiObject::Bitmap: old = DefaultBitmap(); break;
      case GdiObject::Region: break;
    }
  }
  if (dc->recorder && object->type != GdiObject::Bitmap) {
    MfObject o;
    // The recorder's numbers for the types: 0 for a pen, 1 for a brush and 2 for a font.
    o.type = object->type == GdiObject::Pen ? 0 : object->type == GdiObject::Brush ? 1 : 2;
    o.style = object->penStyle;
    o.width = object->penWidth;
    o.color = object->color;
    o.hatch = object->hatch;
    o.nullBrush = object->nullBrush;
    o.font = object->logFont;
    // An empty face name marks the missing description. The height is negative because it gives
    // the character size and not the cell; a size in points is turned into pixels at 96 dpi, so 12
    // points become 16.
    if (o.type == 2 && o.font.lfFaceName[0] == '\0') {
      // Stock fonts have no description of their own: one is made from the font.
      o.font.lfHeight = -std::max(1, object->font.pixelSize() > 0 ? object->font.pixelSize() : object->font.pointSize() * 4 / 3);
      o.font.lfWeight = object->font.bold() ? FW_BOLD : FW_NORMAL;
      std::snprintf(o.font.lfFaceName, LF_FACESIZE, "%s", object->font.family().toLatin1().constData());
    }
    MfSelect(dc->recorder, object, o);
  }
  // Held before the old one is released. When the same object is selected again after a delete,
  // the count goes 1, 2, 1; the other order would reach 0 and free it while in use.
  Hold(object);
  Release(*slot);
  *slot = object;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->stock || Objects().count(object) == 0) return FALSE;
  // Still drawn with by some DC, so the object stays valid and known until the last Release. The
  // caller is told it succeeded.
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
  if (plat::MetafileRecorder* r = RecorderOf(dc)) {
    if (!brush->nullBrush) MfFillRect(r, *rect, brush->color);
    return 1;
  }
  QRect r(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  // Tried before any DcPainter is made, because the painter's constructor asks Target for the
  // image and so would create the pixels this path saves.
  if (!brush->nullBrush && FillUniformWindow(dc, r, ToColor(brush->color))) {
    Shown(dc, r);
    return 1;
  }
  DcPainter dp(dc, false);
  if (!dp.ok) return 0;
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
  // Four strips one pixel thick inside the rectangle, in the brush colour. The side strips start a
  // row below the top and end a row above the bottom, so the corners are not drawn twice.
  dp.p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
  dp.p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
  dp.p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), c);
  dp.p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), c);
  dp.p.end();
  Shown(dc, r);
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (dc->recorder) {
    MfRecord(dc->recorder, MfCall::Rectangle, {left, top, right, bottom});
    return TRUE;
  }
  {
    QPoint a = Lp(dc, left, top), b = Lp(dc, right, bottom);
    left = a.x(); top = a.y(); right = b.x(); bottom = b.y();
  }
  // Sorted after the mapping, since a mode with y pointing up turns top and bottom round.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  DcPainter dp(dc, true);
  if (!dp.ok) return FALSE;
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  HBRUSH brush = dc->brush ? dc->brush : Stock(WHITE_BRUSH);
  bool hasPen = pen->penStyle != PS_NULL;
  int w = hasPen ? pen->penWidth : 0;
  // Inside the outline, with QRect's inclusive corners: from 0 to 10 with a pen of 1 the interior
  // is 1 to 8 and the outline takes 0 and 9. Without a pen it runs from 0 to 8, one pixel short of
  // the usual edge.
  QRect inner = hasPen ? QRect(QPoint(left + w, top + w), QPoint(right - 1 - w, bottom - 1 - w))
                       : QRect(QPoint(left, top), QPoint(right - 2, bottom - 2));
  bool hatched = !brush->nullBrush && brush->hatch >= 0;
  if (!brush->nullBrush && !hatched) dp.p.fillRect(inner, dc->rop2 == R2_NOT ? QColor(Qt::white) : ToColor(brush->color));
  if (hasPen && pen->penStyle == PS_SOLID) {
    QColor c = PenColor(dc, pen->color);
    int wd = right - left, ht = bottom - top;
    // The top and bottom strips take the corners and the sides lie between them. A pixel covered
    // twice would cancel itself out under XOR.
    FillPenRect(dp.p, dc, QRect(left, top, wd, w), c);
    FillPenRect(dp.p, dc, QRect(left, bottom - w, wd, w), c);
    FillPenRect(dp.p, dc, QRect(left, top + w, w, ht - 2 * w), c);
    FillPenRect(dp.p, dc, QRect(right - w, top + w, w, ht - 2 * w), c);
    dp.p.end();
  } else if (hasPen) {
    // Ended first, because DrawThinLine opens its own painter on the same image. Each of the four
    // lines leaves out its end pixel, where the next one starts, so every corner is drawn once.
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
  if (hatched && inner.isValid()) {
    // A hatched interior is given as a full mask, and ApplyMask picks line or gap for each pixel.
    // This waits until no painter is active on the image.
    QImage mask(inner.size(), QImage::Format_RGB32);
    mask.fill(qRgb(0, 255, 0));
    ApplyMask(dc, mask, inner.topLeft(), Rgb(pen->color), brush);
  }
  Shown(dc, QRect(QPoint(left, top), QPoint(right, bottom)));
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (dc->recorder) {
    MfRecord(dc->recorder, MfCall::Ellipse, {left, top, right, bottom});
    return TRUE;
  }
  QPoint a = Lp(dc, left, top), b = Lp(dc, right, bottom);
  QPoint tl(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
  // The size is one less than the distance between the corners, for the same reason as in
  // DrawRadialShape; 360 * 16 is a full turn in Qt's sixteenths of a degree.
  return DrawShape(dc, 0, QRect(tl, QSize(std::abs(b.x() - a.x()) - 1, std::abs(b.y() - a.y()) - 1)), 0, 360 * 16);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (previous != nullptr) *previous = dc->pos;
  dc->pos = POINT{x, y};
  if (dc->recorder) MfRecord(dc->recorder, MfCall::MoveTo, {x, y});
  return TRUE;
}

// Draws from the current position to the point and makes the point the new position. The position
// moves even with a null pen or outside the image, so a chain of calls stays connected.
BOOL LineTo(HDC dc, int x, int y) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (dc->recorder) {
    MfRecord(dc->recorder, MfCall::LineTo, {x, y});
    dc->pos = POINT{x, y};
    return TRUE;
  }
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  QPoint from = Lp(dc, dc->pos.x, dc->pos.y), to = Lp(dc, x, y);
  if (pen->penWidth <= 1) {
    DrawThinLine(dc, from.x(), from.y(), to.x(), to.y());
  } else if (pen->penStyle != PS_NULL) {
    DcPainter dp(dc, true);
    if (dp.ok) {
      // Wide lines have round ends that reach past both points, unlike thin lines, which leave the
      // end pixel out. The rectangle shown is therefore widened by the pen width.
      dp.p.setPen(QPen(PenColor(dc, pen->color), pen->penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      dp.p.drawLine(from, to);
      dp.p.end();
      Shown(dc, QRect(from, to).normalized().adjusted(-pen->penWidth, -pen->penWidth, pen->penWidth, pen->penWidth));
    }
  }
  dc->pos = POINT{x, y};
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (plat::MetafileRecorder* r = RecorderOf(dc)) {
    MfRecord(r, MfCall::Pixel, {x, y, static_cast<int>(color)});
    return color;
  }
  QImage* img = Target(dc);
  if (img != nullptr) { QPoint d = Lp(dc, x, y); x = d.x(); y = d.y(); }
  if (img == nullptr || !img->rect().contains(x, y)) return CLR_INVALID;
  // A clipped pixel is reported like one outside the image, so the caller can tell that nothing
  // was set.
  if (dc->hasClip && !dc->clip.contains(QPoint(x, y))) return CLR_INVALID;
  // Dotted lines are drawn a pixel at a time: an opaque colour goes straight into the formats of
  // 32 bits a pixel, where it is stored as it is.
  const QRgb rgb = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
  const QImage::Format format = img->format();
  if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
      format == QImage::Format_ARGB32_Premultiplied)
    reinterpret_cast<QRgb*>(img->scanLine(y))[x] = rgb;
  else
    img->setPixel(x, y, rgb);
  Shown(dc, QRect(x, y, 1, 1));
  return color;
}

// Asks Target for the image, so reading a pixel of a window of one colour creates its real pixels.
// The clip is not looked at.
COLORREF GetPixel(HDC dc, int x, int y) {
  QImage* img = Target(dc);
  if (img != nullptr) { QPoint d = Lp(dc, x, y); x = d.x(); y = d.y(); }
  if (img == nullptr || !img->rect().contains(x, y)) return CLR_INVALID;
  return FromColor(QColor(img->pixel(x, y)));
}

namespace {
// Works on a copy of the font, so turning smoothing off does not touch the shared object.
QFont DcFont(HDC dc) {
  HFONT f = dc->font ? dc->font : Stock(SYSTEM_FONT);
  QFont font = f->font;
  MakeAliased(&font);
  return font;
}
}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr || DCs().count(dc) == 0) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::TextColor, {static_cast<int>(color)});
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (dc == nullptr || DCs().count(dc) == 0) return CLR_INVALID;
  COLORREF old = dc->bkColor;
  dc->bkColor = color;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::BkColor, {static_cast<int>(color)});
  return old;
}

COLORREF GetBkColor(HDC dc) { return dc == nullptr || DCs().count(dc) == 0 ? CLR_INVALID : dc->bkColor; }

int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr || DCs().count(dc) == 0 || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::BkMode, {mode});
  return old;
}

int SetROP2(HDC dc, int mode) {
  if (dc == nullptr || DCs().count(dc) == 0 || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->rop2;
  dc->rop2 = mode;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::Rop2, {mode});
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
    // The source part is copied before anything is drawn, so a bitmap can be moved within itself
    // although the two areas overlap.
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

// ---- Text, fonts, mapping modes, clipping, polygons and arcs ----

namespace {
int DcEscapement(HDC dc) { return dc->font ? dc->font->escapement : 0; }

// Logical length of a device offset along each axis (for the current position after text).
POINT DeviceOffsetToLogical(HDC dc, double dx, double dy) {
  // Only lengths are converted, so the origins play no part. With 254 units to 96 pixels and y
  // pointing up, 96 pixels right give 254 and 96 pixels down give -254.
  if (dc->mapMode == 1) return POINT{static_cast<LONG>(std::lround(dx)), static_cast<LONG>(std::lround(dy))};
  double sx = dc->viewportExt.cx == 0 ? 1 : static_cast<double>(dc->windowExt.cx) / dc->viewportExt.cx;
  double sy = dc->viewportExt.cy == 0 ? 1 : static_cast<double>(dc->windowExt.cy) / dc->viewportExt.cy;
  return POINT{static_cast<LONG>(std::lround(dx * sx)), static_cast<LONG>(std::lround(dy * sy))};
}

// Switched by RecordDrawnTexts and read in RenderText; the list grows by one entry per text drawn
// while it is on.
bool gRecordingTexts = false;
std::vector<plat::testkit::DrawnText> gDrawnTexts;

// A text drawn while the layout tests record: its ink's box from the mask it was drawn with.
void RecordDrawnText(const QString& s, const QImage& mask, QPoint origin, const QRect& cell) {
  plat::testkit::DrawnText d;
  d.text = FromQ(s);
  d.cell = RECT{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
  // The bounds start inside out, so the first ink pixel sets all four. If right is still -1 at the
  // end, no ink was found and d.ink keeps its default.
  int left = mask.width(), top = mask.height(), right = -1, bottom = -1;
  for (int y = 0; y < mask.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    // Ink is drawn in blue and the opaque background in green, so testing the blue part leaves the
    // background out of the box.
    for (int x = 0; x < mask.width(); ++x)
      if (qBlue(line[x]) != 0) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right >= 0) d.ink = RECT{origin.x() + left, origin.y() + top, origin.x() + right + 1, origin.y() + bottom + 1};
  gDrawnTexts.push_back(d);
}

// Draws one line of text with its reference point at device point ref, aligned by the flags,
// turned by the font's escapement; the glyph pixels take the text colour under the raster op.
// Returns the advance width in device units.
int RenderText(HDC dc, QPoint ref, const QString& s, UINT align, const QRect* limit) {
  QFont font = DcFont(dc);
  QImage probe = MetricsProbe();
  QFontMetrics fm(font, &probe);
  int w = fm.horizontalAdvance(s), a = fm.ascent(), d = fm.descent();
  int dx = 0;
  // The bits of TA_CENTER include those of TA_RIGHT, so the full pattern must be compared first.
  // TA_BASELINE and TA_BOTTOM below are related in the same way.
  if ((align & TA_CENTER) == TA_CENTER) dx = -w / 2;
  else if (align & TA_RIGHT) dx = -w;
  int base = a;  // TA_TOP
  if ((align & TA_BASELINE) == TA_BASELINE) base = 0;
  else if (align & TA_BOTTOM) base = -d;
  QTransform t;
  t.translate(ref.x(), ref.y());
  // The escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise on a y
  // axis that points down. 900 therefore becomes -90 and the text runs upwards.
  t.rotate(-DcEscapement(dc) / 10.0);
  // The text's cell relative to the reference point, before turning. With top alignment base
  // equals the ascent and the cell starts at 0; with the baseline it starts at minus the ascent.
  QRect cell(dx, base - a, w, a + d);
  QImage* img = Target(dc);
  if (img == nullptr || s.isEmpty()) return w;
  // Two pixels of slack take in glyphs that lean out of their cell. Cutting to the image and the
  // limit keeps the mask small and does the clipping of DrawText.
  QRect area = t.mapRect(cell).adjusted(-2, -2, 2, 2).intersected(img->rect());
  if (limit != nullptr) area = area.intersected(*limit);
  if (area.isEmpty()) {
    if (gRecordingTexts) RecordDrawnText(s, QImage(), QPoint(), t.mapRect(cell));
    return w;
  }
  QImage mask(area.size(), QImage::Format_RGB32);
  mask.fill(0);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.translate(-area.topLeft());
  p.setTransform(t, true);
  // Green marks the background box and blue, drawn over it, the glyphs. In transparent mode there
  // is no green, and so the pixels around the glyphs stay as they are.
  if (dc->bkMode == OPAQUE) p.fillRect(cell, QColor(0, 255, 0));
  p.setFont(font);
  p.setPen(QColor(0, 0, 255));
  p.drawText(QPoint(dx, base), s);
  p.end();
  if (gRecordingTexts) RecordDrawnText(s, mask, area.topLeft(), t.mapRect(cell));
  // A brush on the stack, never entered in Objects(), that carries the background colour to
  // ApplyMask. The text colour travels in the place of the pen colour.
  plat::GdiObject background;
  background.type = plat::GdiObject::Brush;
  background.color = dc->bkColor;
  ApplyMask(dc, mask, area.topLeft(), Rgb(dc->textColor), &background);
  return w;
}

QString Text8(LPCSTR text, int length) {
  // A negative length means the text ends at its terminator. Otherwise strnlen stops at an earlier
  // terminator, so a length larger than the text is harmless.
  if (length < 0) return ToQ(text);
  return ToQ(std::string(text, strnlen(text, static_cast<size_t>(length))));
}

}  // namespace

QString plat::gui::FaceFor(const char* face, int pitchAndFamily) {
  std::string f;
  for (const char* c = face; c != nullptr && *c; ++c) f += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  static const char* serif[] = {"times new roman", "times", "ms serif", "liberation serif", "roman", "georgia"};
  static const char* mono[] = {"courier new", "courier", "lucida console", "liberation mono", "consolas", "fixedsys", "terminal"};
  for (const char* n : serif) if (f == n) return QStringLiteral("Liberation Serif");
  for (const char* n : mono) if (f == n) return QStringLiteral("Liberation Mono");
  // A face that was named but is not in the lists becomes the sans face, whatever its pitch. The
  // family and pitch bits decide only when no name was given.
  if (!f.empty()) return QStringLiteral("Liberation Sans");
  if ((pitchAndFamily & 0xF0) == FF_ROMAN) return QStringLiteral("Liberation Serif");
  if ((pitchAndFamily & 0xF0) == FF_MODERN || (pitchAndFamily & 3) == FIXED_PITCH) return QStringLiteral("Liberation Mono");
  return QStringLiteral("Liberation Sans");
}

bool plat::gui::FontOfHandle(HGDIOBJ handle, QFont* font) {
  // Looked up before it is read: a message parameter may hold anything.
  if (Objects().count(handle) == 0 && handle != Stock(SYSTEM_FONT) && handle != Stock(DEFAULT_GUI_FONT)) return false;
  auto* o = static_cast<GdiObject*>(handle);
  if (o->type != GdiObject::Font) return false;
  if (font != nullptr) *font = o->font;
  return true;
}

QFont plat::gui::LogFontStyle(const LOGFONT& lf) {
  QFont font(FaceFor(lf.lfFaceName, lf.lfPitchAndFamily));
  // Rounded to the nearest hundred: 650 gives 700 and 349 gives 300. Zero or less means no
  // preference and becomes the normal 400.
  int weight = lf.lfWeight <= 0 ? 400 : std::clamp((lf.lfWeight + 50) / 100 * 100, 100, 900);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  return font;
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (lf == nullptr) return nullptr;
  // Sizes far out of range are refused before any font is built, so the font code never works with
  // absurd sizes.
  if (lf->lfHeight < -4000 || lf->lfHeight > 4000 || lf->lfWidth < 0 || lf->lfWidth > 4000) return nullptr;
  EnsureApplication();
  QFont font = LogFontStyle(*lf);
  MakeAliased(&font);
  int height = lf->lfHeight;
  if (height == 0) height = 16;
  if (height < 0) {
    font.setPixelSize(std::max(-height, 1));  // character height: the em size
  } else {
    // Cell height: find the em size whose ascent plus descent is the height asked for.
    font.setPixelSize(200);
    QImage probe = MetricsProbe();
    QFontMetricsF fm(font, &probe);
    double cell = fm.ascent() + fm.descent();
    // Measured at 200 pixels and scaled in proportion. If ascent plus descent come to 230 there, a
    // wanted height of 23 gives 23 * 200 / 230 = 20 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * 200.0 / (cell > 0 ? cell : 200.0)))));
  }
  if (lf->lfWidth > 0) {
    QImage probe = MetricsProbe();
    QFontMetrics fm(font, &probe);
    // Measured after the height is set, as the average width depends on it. A wanted width of 12
    // against an average of 8 gives a stretch of 150 percent.
    int average = std::max(fm.averageCharWidth(), 1);
    font.setStretch(std::clamp(lf->lfWidth * 100 / average, 1, 4000));
  }
  auto* o = new GdiObject;
  o->type = GdiObject::Font;
  o->font = font;
  o->escapement = lf->lfEscapement;
  o->logFont = *lf;
  Objects().insert(o);
  return o;
}

UINT SetTextAlign(HDC dc, UINT align) {
  if (dc == nullptr || DCs().count(dc) == 0) return GDI_ERROR;
  UINT old = dc->textAlign;
  dc->textAlign = align;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::TextAlign, {static_cast<int>(align)});
  return old;
}

UINT GetTextAlign(HDC dc) { return dc != nullptr && DCs().count(dc) ? dc->textAlign : GDI_ERROR; }

namespace {
// The common end of both TextOut calls, which have already checked the DC.
BOOL TextOutQ(HDC dc, int x, int y, const QString& s) {
  if (dc->recorder) {
    MfText(dc->recorder, x, y, s);
    return TRUE;
  }
  if (Target(dc) == nullptr) return FALSE;
  EnsureApplication();
  // With TA_UPDATECP the passed x and y are ignored: the text starts at the current position and
  // moves it on, so successive calls join up.
  bool updateCp = (dc->textAlign & TA_UPDATECP) != 0;
  QPoint ref = updateCp ? Lp(dc, dc->pos.x, dc->pos.y) : Lp(dc, x, y);
  int w = RenderText(dc, ref, s, dc->textAlign, nullptr);
  if (updateCp) {
    // The current position moves past the text along the escapement (centred text leaves it).
    double move = 0;
    if ((dc->textAlign & TA_CENTER) == TA_CENTER) move = 0;
    else if (dc->textAlign & TA_RIGHT) move = -w;
    else move = w;
    double angle = DcEscapement(dc) / 10.0 * M_PI / 180.0;
    // The sine is negated because device y points down. Text 50 pixels wide at an escapement of
    // 900 moves the position by (0, -50) in device units.
    POINT d = DeviceOffsetToLogical(dc, move * std::cos(angle), -move * std::sin(angle));
    dc->pos.x += d.x;
    dc->pos.y += d.y;
  }
  return TRUE;
}
}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || length < 0) return FALSE;
  return TextOutQ(dc, x, y, Text8(text, length));
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int length) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || length < 0) return FALSE;
  return TextOutQ(dc, x, y, QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length));
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int length, SIZE* size) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || size == nullptr || length < 0) return FALSE;
  EnsureApplication();
  QImage probe = MetricsProbe();
  // Measured with the same font and probe that RenderText uses, so the width agrees with the drawn
  // advance. An empty text has width 0 but still the full line height.
  QFontMetrics fm(DcFont(dc), &probe);
  *size = SIZE{fm.horizontalAdvance(QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length)), fm.height()};
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || size == nullptr || length < 0) return FALSE;
  EnsureApplication();
  QImage probe = MetricsProbe();
  QFontMetrics fm(DcFont(dc), &probe);
  *size = SIZE{fm.horizontalAdvance(Text8(text, length)), fm.height()};
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  if (dc == nullptr || DCs().count(dc) == 0 || tm == nullptr) return FALSE;
  EnsureApplication();
  QFont font = DcFont(dc);
  QImage probe = MetricsProbe();
  QFontMetrics fm(font, &probe);
  *tm = TEXTMETRIC{};
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmHeight = fm.ascent() + fm.descent();
  // The em size is what the internal leading is measured from: ascent 15 and descent 4 with a
  // 16-pixel font leave 3. A font sized in points has no pixel size, so the height stands in and
  // the leading is 0.
  int em = font.pixelSize() > 0 ? font.pixelSize() : tm->tmHeight;
  tm->tmInternalLeading = std::max(0, tm->tmHeight - em);
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = font.weight();
  tm->tmItalic = font.italic() ? 1 : 0;
  tm->tmUnderlined = font.underline() ? 1 : 0;
  tm->tmStruckOut = font.strikeOut() ? 1 : 0;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

// The lines DrawText makes of a text at a width (a word-wrapping static control shows the same).
QStringList plat::gui::BreakTextLines(const QFontMetrics& fm, const QString& s, int width, UINT format) {
  // Break into lines: at line ends (unless single line), and at blanks when words must wrap.
  QStringList lines;
  // A single line turns line ends into blanks instead of splitting there; the carriage returns are
  // removed below in both cases.
  QStringList raw = (format & DT_SINGLELINE) ? QStringList{QString(s).replace(QLatin1Char('\n'), QLatin1Char(' '))}
                                             : s.split(QLatin1Char('\n'));
  for (QString line : raw) {
    line.remove(QLatin1Char('\r'));
    if (format & DT_EXPANDTABS) {
      QString expanded;
      for (QChar c : line) {
        // Pads with at least one blank up to the next multiple of 8 characters: "ab" and a tab
        // fill 8 columns, and a tab after exactly 8 characters goes on to 16.
        if (c == QLatin1Char('\t')) do expanded += QLatin1Char(' '); while (expanded.size() % 8 != 0);
        else expanded += c;
      }
      line = expanded;
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines << line;
      continue;
    }
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '))) {
      QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
      // A word wider than the whole width is not cut: with nothing before it on the line, it is
      // accepted and gets a line of its own.
      if (!current.isEmpty() && fm.horizontalAdvance(candidate) > width) {
        lines << current;
        current = word;
      } else {
        current = candidate;
      }
    }
    // Adds the last piece even when it is empty, so blank lines in the text keep their height.
    lines << current;
  }
  return lines;
}

namespace {
int DrawTextQ(HDC dc, QString s, RECT* rect, UINT format) {
  EnsureApplication();
  if (!(format & DT_NOPREFIX)) {
    QString out;
    // Drops the ampersand that marks a shortcut letter and keeps the character after it. "&File"
    // gives "File", "a&&b" gives "a&b", and an ampersand at the very end disappears.
    for (int i = 0; i < s.size(); ++i) {
      if (s[i] == QLatin1Char('&') && i + 1 < s.size()) ++i;
      else if (s[i] == QLatin1Char('&')) continue;
      out += s[i];
    }
    s = out;
  }
  QImage probe = MetricsProbe();
  QFontMetrics fm(DcFont(dc), &probe);
  QPoint tl = Lp(dc, rect->left, rect->top), br = Lp(dc, rect->right, rect->bottom);
  QRect box(tl, QSize(br.x() - tl.x(), br.y() - tl.y()));
  QStringList lines = BreakTextLines(fm, s, box.width(), format);
  int lineHeight = fm.height();
  int width = 0;
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  int height = lineHeight * static_cast<int>(lines.size());
  if ((format & DT_CALCRECT) && dc->recorder) {
    // A metafile's fonts are sized in its logical units: the measure is in them already.
    int down = (dc->viewportExt.cy < 0) != (dc->windowExt.cy < 0) ? -1 : 1;
    rect->right = rect->left + width;
    rect->bottom = rect->top + down * height;
    return height;
  }
  if (format & DT_CALCRECT) {
    // Only measures and sets the rectangle's right and bottom. In a mode with y pointing up the
    // height comes back negative, which keeps the rectangle the right way round for the later
    // drawing call.
    POINT d = DeviceOffsetToLogical(dc, width, height);
    rect->right = rect->left + d.x;
    rect->bottom = rect->top + d.y;
    return d.y;
  }
  if (dc->recorder) {
    // Recorded as one text line each, aligned to the rectangle in logical units (the font's
    // size is given in logical units there).
    UINT h = (format & DT_CENTER) ? TA_CENTER : (format & DT_RIGHT) ? TA_RIGHT : TA_LEFT;
    int x = h == TA_CENTER ? (rect->left + rect->right) / 2 : h == TA_RIGHT ? rect->right : rect->left;
    // As in the drawing branch below, bottom alignment holds for single lines; several lines are
    // laid out from the top.
    bool bottom = (format & DT_SINGLELINE) && (format & DT_BOTTOM);
    int down = (dc->viewportExt.cy < 0) != (dc->windowExt.cy < 0) ? -1 : 1;
    for (int i = 0; i < lines.size(); ++i)
      MfTextAligned(dc->recorder, x, bottom ? rect->bottom : rect->top + down * lineHeight * i,
                    h | (bottom ? TA_BOTTOM : TA_TOP), lines[i]);
    MfRecord(dc->recorder, MfCall::TextAlign, {static_cast<int>(dc->textAlign)});  // the caller's again
    return lineHeight * static_cast<int>(lines.size());
  }
  int y = box.top();
  if (format & DT_SINGLELINE) {
    // Centres the line in the box: a box 30 high and a line of 16 start 7 pixels down. Several
    // lines ignore both vertical flags.
    if (format & DT_VCENTER) y = box.top() + (box.height() - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = box.bottom() + 1 - lineHeight;
  }
  QRect limit = box;
  for (const QString& line : lines) {
    int w = fm.horizontalAdvance(line);
    int x = box.left();
    if (format & DT_CENTER) x = box.left() + (box.width() - w) / 2;
    else if (format & DT_RIGHT) x = box.left() + box.width() - w;
    // The position has been worked out here already, so the DC's own text alignment is overridden.
    // Without DT_NOCLIP the box cuts off what sticks out.
    RenderText(dc, QPoint(x, y), line, TA_LEFT | TA_TOP, (format & DT_NOCLIP) ? nullptr : &limit);
    y += lineHeight;
  }
  return DeviceOffsetToLogical(dc, 0, height).y;
}
}  // namespace

int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || rect == nullptr) return 0;
  return DrawTextQ(dc, Text8(text, length), rect, format);
}

int DrawTextW(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format) {
  if (dc == nullptr || DCs().count(dc) == 0 || text == nullptr || rect == nullptr) return 0;
  if (length < 0) {
    length = 0;
    while (text[length] != 0) ++length;
  }
  return DrawTextQ(dc, QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length), rect, format);
}

// Mapping modes: logical units become device pixels at 96 dots per inch.
int SetMapMode(HDC dc, int mode) {
  if (dc == nullptr || DCs().count(dc) == 0 || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = dc->mapMode;
  dc->mapMode = mode;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::MapMode, {mode});
  int perInch = 0;
  switch (mode) {
    // Logical units per inch: a tenth of a millimetre here, then a hundredth of a millimetre, a
    // hundredth and a thousandth of an inch, and twentieths of a point.
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    case MM_TEXT:
      dc->windowExt = SIZE{1, 1};
      dc->viewportExt = SIZE{1, 1};
      break;
    default: break;  // isotropic and anisotropic keep the extents they had
  }
  if (perInch != 0) {
    // One inch in logical units maps to 96 pixels. The negative height makes y grow upwards, so in
    // MM_LOMETRIC a y of 254 lies 96 pixels above the origin.
    dc->windowExt = SIZE{perInch, perInch};
    dc->viewportExt = SIZE{96, -96};
  }
  return old;
}

int GetMapMode(HDC dc) { return dc != nullptr && DCs().count(dc) ? dc->mapMode : 0; }

namespace {
// In the isotropic mode one unit is as long in x as in y: the larger scale shrinks to the other.
void KeepIsotropic(HDC dc) {
  // Run after either extent changes. A window of 100 by 100 on a viewport of 200 by 100 has scales
  // 2 and 1, so the viewport's width shrinks to 100. The signs are kept, and with them the
  // direction of the axes.
  if (dc->mapMode != MM_ISOTROPIC || dc->windowExt.cx == 0 || dc->windowExt.cy == 0) return;
  double sx = static_cast<double>(dc->viewportExt.cx) / dc->windowExt.cx;
  double sy = static_cast<double>(dc->viewportExt.cy) / dc->windowExt.cy;
  if (std::fabs(sx) < std::fabs(sy)) {
    dc->viewportExt.cy = static_cast<LONG>(std::lround((sy < 0 ? -1 : 1) * std::fabs(sx) * dc->windowExt.cy));
  } else if (std::fabs(sy) < std::fabs(sx)) {
    dc->viewportExt.cx = static_cast<LONG>(std::lround((sx < 0 ? -1 : 1) * std::fabs(sy) * dc->windowExt.cx));
  }
}

bool Scalable(HDC dc) { return dc->mapMode == MM_ISOTROPIC || dc->mapMode == MM_ANISOTROPIC; }
}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (previous) *previous = dc->windowOrg;
  dc->windowOrg = POINT{x, y};
  if (dc->recorder) MfRecord(dc->recorder, MfCall::WindowOrg, {x, y});
  return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (previous) *previous = dc->viewportOrg;
  dc->viewportOrg = POINT{x, y};
  if (dc->recorder) MfRecord(dc->recorder, MfCall::ViewportOrg, {x, y});
  return TRUE;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (previous) *previous = dc->windowExt;
  if (!Scalable(dc)) return TRUE;  // fixed modes ignore new extents
  // A zero extent would end up as a divisor in the mapping, so it is refused and the old extent
  // stays.
  if (x == 0 || y == 0) return FALSE;
  dc->windowExt = SIZE{x, y};
  KeepIsotropic(dc);
  if (dc->recorder) MfRecord(dc->recorder, MfCall::WindowExt, {x, y});
  return TRUE;
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  if (dc == nullptr || DCs().count(dc) == 0) return FALSE;
  if (previous) *previous = dc->viewportExt;
  // As in SetWindowExtEx, the fixed modes report success and keep their extents, and *previous has
  // been filled by then.
  if (!Scalable(dc)) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->viewportExt = SIZE{x, y};
  KeepIsotropic(dc);
  if (dc->recorder) MfRecord(dc->recorder, MfCall::ViewportExt, {x, y});
  return TRUE;
}

BOOL GetWindowOrgEx(HDC dc, POINT* point) {
  if (dc == nullptr || DCs().count(dc) == 0 || point == nullptr) return FALSE;
  *point = dc->windowOrg;
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* point) {
  if (dc == nullptr || DCs().count(dc) == 0 || point == nullptr) return FALSE;
  *point = dc->viewportOrg;
  return TRUE;
}

BOOL GetWindowExtEx(HDC dc, SIZE* size) {
  if (dc == nullptr || DCs().count(dc) == 0 || size == nullptr) return FALSE;
  *size = dc->windowExt;
  return TRUE;
}

BOOL GetViewportExtEx(HDC dc, SIZE* size) {
  if (dc == nullptr || DCs().count(dc) == 0 || size == nullptr) return FALSE;
  *size = dc->viewportExt;
  return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  if (dc == nullptr || DCs().count(dc) == 0 || points == nullptr || count < 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    // Goes through the same function as the drawing calls, so the rounding agrees with where
    // things are drawn.
    QPoint d = Lp(dc, points[i].x, points[i].y);
    points[i] = POINT{d.x(), d.y()};
  }
  return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  if (dc == nullptr || DCs().count(dc) == 0 || points == nullptr || count < 0) return FALSE;
  if (dc->viewportExt.cx == 0 || dc->viewportExt.cy == 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    // Lp turned round: the viewport origin is taken off, the scale inverted and the window origin
    // added. With 254 units to -96 pixels and origins at 0, a device y of -96 gives 254.
    double x = static_cast<double>(points[i].x - dc->viewportOrg.x) * dc->windowExt.cx / dc->viewportExt.cx + dc->windowOrg.x;
    double y = static_cast<double>(points[i].y - dc->viewportOrg.y) * dc->windowExt.cy / dc->viewportExt.cy + dc->windowOrg.y;
    points[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  }
  return TRUE;
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
  auto* o = new GdiObject;
  o->type = GdiObject::Brush;
  o->color = color;
  o->hatch = style;
  Objects().insert(o);
  return o;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawRadialShape(dc, 1, l, t, r, b, xs, ys, xe, ye);
}

BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawRadialShape(dc, 2, l, t, r, b, xs, ys, xe, ye);
}

BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawRadialShape(dc, 3, l, t, r, b, xs, ys, xe, ye);
}

int SetPolyFillMode(HDC dc, int mode) {
  if (dc == nullptr || DCs().count(dc) == 0 || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->polyFillMode;
  dc->polyFillMode = mode;
  if (dc->recorder) MfRecord(dc->recorder, MfCall::PolyFillMode, {mode});
  return old;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || DCs().count(dc) == 0 || points == nullptr || count < 2) return FALSE;
  if (dc->recorder) {
    MfPoints(dc->recorder, true, points, count);
    return TRUE;
  }
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << Lp(dc, points[i].x, points[i].y);
  return DrawShape(dc, 4, QRect(), 0, 0, poly, dc->polyFillMode == WINDING);
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || DCs().count(dc) == 0 || points == nullptr || count < 2) return FALSE;
  if (dc->recorder) {
    MfPoints(dc->recorder, false, points, count);
    return TRUE;
  }
  // LineTo moves the current position, so it is put back afterwards. PolylineTo is the call that
  // starts from the position and leaves it at the last point.
  POINT saved = dc->pos;
  dc->pos = points[0];
  for (int i = 1; i < count; ++i) LineTo(dc, points[i].x, points[i].y);
  dc->pos = saved;
  return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  if (dc == nullptr || DCs().count(dc) == 0 || (points == nullptr && count > 0)) return FALSE;
  if (count == 0) return TRUE;
  HPEN pen = dc->pen ? dc->pen : Stock(BLACK_PEN);
  SolidLineTarget target;
  // Recording, wide or styled pens and raster operations need each line on its own, and LineTo
  // also moves the position for them.
  if (dc->recorder || pen->penWidth > 1 || !target.Open(dc, pen)) {
    for (DWORD i = 0; i < count; ++i) LineTo(dc, points[i].x, points[i].y);
    return TRUE;
  }
  // Every pixel takes the same colour, so the pixels set are the union of those of the lines,
  // whatever the order. Lines between points of one pixel column are vertical: a run of them
  // sets every row between the run's lowest and highest point, and the last point's row too
  // unless the run only ever ends on it there (each line leaves its end pixel out, and the
  // line after sets it by starting there). A dense trace has thousands of such lines per column.
  QRect shown;
  QPoint from = Lp(dc, dc->pos.x, dc->pos.y);
  QPoint to = Lp(dc, points[0].x, points[0].y);
  DWORD i = 0;
  while (i < count) {
    // The line leaves the column, so it is drawn as usual, including its start pixel. The next
    // line starts at its end and sets that pixel.
    if (to.x() != from.x()) {
      target.Line(from.x(), from.y(), to.x(), to.y());
      shown |= QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                     QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
      from = to;
      if (++i < count) to = Lp(dc, points[i].x, points[i].y);
      continue;
    }
    const int x = from.x();
    // From here y is the last point reached and lo and hi are the span covered so far in this
    // column.
    int y = from.y(), lo = y, hi = y;
    bool loLeft = false, hiLeft = false;  // a line of the run starts on the lowest / highest row
    while (to.x() == x) {
      // A repeated point is a line of no length and sets nothing.
      if (to.y() != y) {
        // Leaving a row sets its pixel, and a new extreme has not been left yet. From row 5 to 8
        // and then 3, row 8 is left but row 3 is not, so rows 4 to 8 are set and 3 stays clear.
        loLeft |= y == lo;
        hiLeft |= y == hi;
        if (to.y() < lo) {
          lo = to.y();
          loLeft = false;
        }
        if (to.y() > hi) {
          hi = to.y();
          hiLeft = false;
        }
        y = to.y();
      }
      if (++i == count) break;
      to = Lp(dc, points[i].x, points[i].y);
    }
    // If the run never moved, lo equals hi and no pixel is due.
    if (lo < hi) {
      const bool endSet = y == hi ? hiLeft : y == lo ? loLeft : true;
      for (int r = lo; r <= hi; ++r)
        if (r != y || endSet) target.Put(x, r);
      shown |= QRect(QPoint(x, lo), QPoint(x, hi));
    }
    // The next line starts at the run's last point, and by starting there sets the pixel that may
    // have been left out.
    from = QPoint(x, y);
  }
  // One request for the whole trace instead of one per line.
  if (!shown.isNull()) Shown(dc, shown);
  dc->pos = points[count - 1];
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
  if (dc == nullptr || DCs().count(dc) == 0 || point == nullptr) return FALSE;
  *point = dc->pos;
  return TRUE;
}

// Clipping: rectangles in logical units; the update region of a paint stays the outer limit.
namespace {
int RegionKind(const QRegion& r) { return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION); }
// Saves the update region the first time a paint DC's clip is changed, and must run before that
// change. Later calls leave the saved region alone, so it cannot be narrowed.
void KeepPaintClip(HDC dc) {
  if (dc->paint && !dc->paintClipSet) {
    dc->paintClip = dc->clip;
    dc->paintClipSet = true;
  }
}
}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) {
  auto* o = new GdiObject;
  o->type = GdiObject::Region;
  // The corners may come in any order. The size is the plain difference, so the right and bottom
  // edges lie outside: from 0 to 10 it covers pixels 0 to 9.
  o->rect = QRect(QPoint(std::min(l, r), std::min(t, b)), QSize(std::abs(r - l), std::abs(b - t)));
  Objects().insert(o);
  return o;
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  if (dc == nullptr || DCs().count(dc) == 0) return ERROR;
  if (dc->recorder) {
    MfRecord(dc->recorder, MfCall::ClipRect, {l, t, r, b});
    return SIMPLEREGION;
  }
  KeepPaintClip(dc);
  QPoint a = Lp(dc, l, t), c = Lp(dc, r, b);
  QRegion rect(QRect(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())), QSize(std::abs(c.x() - a.x()), std::abs(c.y() - a.y()))));
  // Can only narrow an existing clip; to widen it again, SelectClipRgn has to be called first.
  dc->clip = dc->hasClip ? dc->clip.intersected(rect) : rect;
  dc->hasClip = true;
  return RegionKind(dc->clip);
}

int SelectClipRgn(HDC dc, HRGN region) {
  if (dc == nullptr || DCs().count(dc) == 0) return ERROR;
  if (region != nullptr && (!Known(region) || region->type != GdiObject::Region)) return ERROR;
  KeepPaintClip(dc);
  if (region == nullptr) {
    // No region means back to the start: the update region for a paint DC whose clip was saved, no
    // clip at all for any other.
    dc->clip = dc->paintClipSet ? dc->paintClip : QRegion();
    dc->hasClip = dc->paintClipSet;
    return dc->hasClip ? RegionKind(dc->clip) : SIMPLEREGION;
  }
  QRegion r(region->rect);  // region coordinates are device units
  // Replaces the current clip instead of narrowing it, but on a paint DC never beyond the update
  // region.
  dc->clip = dc->paintClipSet ? r.intersected(dc->paintClip) : r;
  dc->hasClip = true;
  return RegionKind(dc->clip);
}

int GetDeviceCaps(HDC dc, int index) {
  if (dc == nullptr || DCs().count(dc) == 0) return 0;
  // The size of a window's image is known without its pixels.
  QSize size;
  // Read from backingSize and not through Target, which would create the window's pixels just to
  // answer a question about its size.
  if (!dc->memory && IsLive(dc->hwnd)) {
    EnsureBacking(dc->hwnd);
    size = dc->hwnd->backingSize;
  } else if (const QImage* img = Target(dc)) {
    size = img->size();
  }
  const int w = std::max(size.width(), 0), h = std::max(size.height(), 0);
  switch (index) {
    case HORZRES: return w;
    case VERTRES: return h;
    // Millimetres at 96 dots per inch: 960 pixels are 10 inches, or 254 mm.
    case HORZSIZE: return static_cast<int>(w * 25.4 / 96.0);
    case VERTSIZE: return static_cast<int>(h * 25.4 / 96.0);
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case POLYGONALCAPS: return PC_POLYGON | PC_RECTANGLE;
    case TECHNOLOGY: return DT_RASDISPLAY;
    default: return 0;
  }
}

// ---- Pixel images for tests ----

namespace {

// 0x00RRGGBB and 0x00BBGGRR into each other; the top byte (alpha) is dropped.
inline std::uint32_t SwapRedBlue(std::uint32_t p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }

// Every pixel of a 32-bit image, row by row, as COLORREF: the words as they are stored (alpha
// and premultiplication are not looked at). The tests read pictures of millions of pixels in
// their sanitised debug builds, so the rows are copied whole with memcpy (the sanitiser's memmove,
// which a copy of a range comes to, goes byte by byte) and turned in place in one plain loop.
void CopyRgb32Pixels(const QImage& img, std::vector<COLORREF>* pixels) {
  static_assert(sizeof(COLORREF) == sizeof(QRgb));
  const size_t width = static_cast<size_t>(img.width()), height = static_cast<size_t>(img.height());
  pixels->resize(width * height);
  COLORREF* to = pixels->data();
  // Rows without padding lie end to end and go over in one copy. Otherwise each row is copied by
  // itself, leaving its padding behind.
  if (static_cast<size_t>(img.bytesPerLine()) == width * sizeof(QRgb)) {
    std::memcpy(to, img.constBits(), width * height * sizeof(QRgb));
  } else {
    for (size_t y = 0; y < height; ++y) std::memcpy(to + y * width, img.constScanLine(static_cast<int>(y)), width * sizeof(QRgb));
  }
  COLORREF* const end = to + width * height;
  for (COLORREF* p = to; p != end; ++p) *p = SwapRedBlue(*p);
}

}  // namespace

bool plat::testkit::WritePng(const std::string& path, int width, int height, const std::vector<COLORREF>& pixels) {
  // The product is formed in size_t, so large sides do not overflow an int. A list that does not
  // match the size is refused before any row is read.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  QImage img(width, height, QImage::Format_RGB32);
  const COLORREF* from = pixels.data();
  for (int y = 0; y < height; ++y, from += width) {
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | SwapRedBlue(from[x]);
  }
  return img.save(ToQ(path), "PNG");
}

bool plat::testkit::ReadPng(const std::string& path, int* width, int* height, std::vector<COLORREF>* pixels) {
  QImage img;
  if (!img.load(ToQ(path), "PNG")) return false;
  // CopyRgb32Pixels expects 32 bits a pixel, and a PNG file may hold fewer. When loading fails,
  // the outputs are left untouched.
  img = img.convertToFormat(QImage::Format_RGB32);
  *width = img.width();
  *height = img.height();
  CopyRgb32Pixels(img, pixels);
  return true;
}

// Switching on starts a fresh list. Switching off keeps it, so a test can stop recording first and
// then read DrawnTexts.
void plat::testkit::RecordDrawnTexts(bool on) {
  gRecordingTexts = on;
  if (on) gDrawnTexts.clear();
}

std::vector<plat::testkit::DrawnText> plat::testkit::DrawnTexts() { return gDrawnTexts; }

bool plat::testkit::ReadDcPixels(HDC dc, int* width, int* height, std::vector<COLORREF>* pixels) {
  QImage* img = Target(dc);
  if (img == nullptr || img->isNull()) return false;
  *width = img->width();
  *height = img->height();
  CopyRgb32Pixels(*img, pixels);
  return true;
}

// Reads the stored image directly, so asking does not create it. A window that is still one colour
// answers 0.
std::size_t plat::testkit::WindowPixelBytes(HWND window) {
  return plat::gui::IsLive(window) ? static_cast<std::size_t>(window->backing.sizeInBytes()) : 0;
}

// Selects the bitmap into a temporary DC to reach its pixels, then puts the old one back so that
// the bitmap's hold count is as it was.
bool plat::testkit::ReadBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<COLORREF>* pixels) {
  if (bitmap == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const bool read = ReadDcPixels(dc, width, height, pixels);
  SelectObject(dc, old);
  DeleteDC(dc);
  return read;
}

namespace plat::gui {

// Works out, before a picture is scaled, where it lands and how much of it can be seen, so the
// caller need prepare no more than *visible. Recording DCs have no pixels and give false, with
// both outputs untouched.
bool DcPictureArea(HDC dc, const RECT& logical, const RECT& logicalClip, QRect* device, QRect* visible) {
  if (dc == nullptr || DCs().count(dc) == 0 || dc->recorder != nullptr) return false;
  QImage* img = Target(dc);
  if (img == nullptr || img->isNull()) return false;
  *device = QRect(Lp(dc, logical.left, logical.top), Lp(dc, logical.right, logical.bottom)).normalized();
  QRect clip = QRect(Lp(dc, logicalClip.left, logicalClip.top), Lp(dc, logicalClip.right, logicalClip.bottom)).normalized();
  QRect shown = device->intersected(clip).intersected(img->rect());
  // The bounding box is enough here, as DcPainter applies the exact clip when the picture is
  // drawn.
  if (dc->hasClip) shown = shown.intersected(dc->clip.boundingRect());
  *visible = shown;
  return true;
}

// Draws the prepared part with its top left at device point at. Either part or frame may be null,
// and the rectangle shown covers just what was drawn.
bool DcDrawPicture(HDC dc, const QImage& part, const QPoint& at, const QRect& frame) {
  DcPainter dp(dc, false);
  if (!dp.ok) return false;
  QRect drawn;
  if (!part.isNull()) {
    dp.p.drawImage(at, part);
    drawn = QRect(at, part.size());
  }
  if (!frame.isNull()) {
    // A one-pixel black outline on the edge of the picture's rectangle.
    dp.p.setPen(QPen(Qt::black, 0));
    dp.p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
    // rectangle is made smaller by one to stay inside the frame.
    dp.p.drawRect(frame.adjusted(0, 0, -1, -1));
    drawn = drawn.united(frame);
  }
  dp.p.end();
  Shown(dc, drawn);
  return true;
}

}  // namespace plat::gui
