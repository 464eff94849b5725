// Metafile playback: the records of a Windows metafile (16-bit words, a record size in words and a
// function number) or an enhanced metafile (32-bit type and size), as the published format
// descriptions lay them out, drawn onto a device context's pixels fitted into a rectangle. Only the
// records pictures use in practice are drawn (mapping, objects, lines, shapes, text, paths, bitmaps);
// the rest are passed over. The bytes come from documents of unknown origin: every record and every
// field is checked against the bytes there are, and a shape whose device coordinates run far off
// the picture is left out rather than handed to the rasteriser.
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>
#include "gui/gui_internal.h"
#include "platform/dib.h"
#include "platform/winexport.h"

namespace plat::gui {

// Turns a packed DIB into an image by putting a file header in front of it and handing the result
// to Qt's BMP loader. Both players call it with bytes cut out of a record. A refused header or a
// failed load gives a null image, which Picture takes as nothing to draw.
QImage DibImage(const std::uint8_t* bytes, size_t size) {
  QImage image;
  // A packed DIB is a .BMP file without its file header; a header shorter than its kind's is refused.
  if (size < 12) return image;
  // The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or more
  // would be shifted into the sign bit.
  const std::uint32_t headerSize = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  // 12 is the old core header, already covered by the size test above. Other headers need at least
  // 40 bytes and must fit in the data: a header size of 40 with only 30 bytes present is refused,
  // as is one of 20.
  if (headerSize != 12 && (headerSize < 40 || headerSize > size)) return image;
  const PackedDib dib(bytes, bytes + size);
  std::vector<std::uint8_t> file = BmpFileHeader(dib);
  file.insert(file.end(), dib.begin(), dib.end());
  image.loadFromData(file.data(), static_cast<qsizetype>(file.size()), "BMP");
  return image;
}

namespace {

// Device coordinates further out than this are not drawn (a picture is at most a few thousand
// pixels; the rasteriser's fixed-point arithmetic is not asked to cope with the rest).
constexpr double kDeviceLimit = 1 << 20;
// Save drops states past this count, so a long run of save records cannot grow memory without end;
// each state may hold a whole clip path.
constexpr int kMaxSavedStates = 64;
// Create ignores indexes from this value up, so the highest usable slot is 65534. FreeSlot applies
// the same bound on top of the table size given in the file.
constexpr size_t kMaxObjects = 65535;

// A view of bytes owned by the caller, which must outlive it. The numeric accessors read
// little-endian fields byte by byte, so alignment does not matter, and give 0 for a field past the
// end. Code that uses the data pointer directly must check the length itself.
struct Bytes {
  const std::uint8_t* data;
  size_t size;
  // The remainder is compared instead of the sum, since at + n could wrap round for large values.
  // With size 10, at 8 and n 4, the test is 4 <= 2 and fails.
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  std::uint32_t U8(size_t at) const { return Has(at, 1) ? data[at] : 0; }
  std::uint32_t U16(size_t at) const { return Has(at, 2) ? data[at] | data[at + 1] << 8 : 0; }
  // The cast to 16 bits brings the sign back: 0xFFFF becomes -1, not 65535.
  int S16(size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  // The two halves are checked separately, so a field of which only the first two bytes exist
  // gives its low half with a zero high half.
  std::uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  int S32(size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  // Copies the bit pattern without converting the number. The result can be infinite or not a
  // number, which SetWorld filters out before it reaches the state.
  float F32(size_t at) const {
    const std::uint32_t v = U32(at);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
  }
  // Colours are stored red, green, blue; the fourth byte of the field is not read.
  QColor Color(size_t at) const { return QColor(U8(at), U8(at + 1), U8(at + 2)); }
};

// The style is kept as the record gives it, flags included. Paint masks it down to the line kind
// when it draws.
struct PenSpec {
  int style = 0;  // PS_SOLID; 5 null
  double width = 0;  // logical units; 0 one device pixel
  QColor color = Qt::black;
};
// Styles other than null and hatched are painted as a solid fill of the colour, see Brush.
struct BrushSpec {
  int style = 0;  // BS_SOLID; 1 null, 2 hatched
  int hatch = 0;
  QColor color = Qt::white;
};
// A height of 0 means 16 pixels whatever the mapping, and an empty face name means a generic sans
// serif; Text applies both defaults. A stock font is simply this struct with its initial values.
struct FontSpec {
  int height = 0;  // logical units; negative: character height, positive: cell height
  int escapement = 0;  // tenths of a degree, anticlockwise
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  QString face;
};
// An entry of the object table. Only the member that matches kind has a meaning. An entry of kind
// kOther holds a slot for an object that is not drawn with, and selecting it changes nothing.
struct Object {
  enum Kind { kPen, kBrush, kFont, kOther } kind = kOther;
  PenSpec pen;
  BrushSpec brush;
  FontSpec font;
};

// The drawing state that Save copies and Restore brings back as one piece. The object table and
// the path being built are kept in Player instead, so restoring a state does not touch them. The
// clip is in device coordinates, so later mapping changes do not move it.
struct State {
  int mapMode = MM_TEXT;
  QPointF windowOrg{0, 0}, viewportOrg{0, 0};
  QSizeF windowExt{1, 1}, viewportExt{1, 1};
  QTransform world;
  PenSpec pen;
  BrushSpec brush;
  FontSpec font;
  QColor textColor = Qt::black, bkColor = Qt::white;
  bool opaque = true;
  unsigned textAlign = 0;
  Qt::FillRule fill = Qt::OddEvenFill;
  QPointF position;
  bool clipped = false;
  QPainterPath clip;  // device coordinates
};

// The drawing engine shared by both formats. The readers decode records into calls here; the calls
// change the state or draw shapes in logical units, which are mapped with the transform in force
// at that moment. For the enhanced format, SetFrame and SetPixelsPerMm must come before the first
// drawing. The painter is borrowed, and its own transform stays the identity outside Text.
class Player {
 public:
  Player(QPainter* painter, const QRectF& target, bool enhanced) : p_(painter), target_(target), enhanced_(enhanced) {}

  // ---- the picture's mapping ----
  // Windows format: the window (org and extent) fills the target. Enhanced: logical units go
  // through the world transform and the page mapping to the reference device's pixels; the
  // picture frame, in those pixels, fills the target.
  void SetFrame(const QRectF& frame) { frame_ = frame; }
  // Built afresh from the state on each call, so a mapping record takes effect on the next shape
  // without any cached matrix to refresh.
  QTransform Transform() const {
    const State& s = s_;
    if (!enhanced_) {
      // SetWindowExt keeps zero extents out, so the divisions hold. With the window at (100, 50),
      // extent 200 by 100 and a target of 400 by 200 at the origin, both scales are 2 and the
      // point (150, 75) lands on (100, 50).
      const double sx = target_.width() / s.windowExt.width(), sy = target_.height() / s.windowExt.height();
      return QTransform(sx, 0, 0, sy, target_.left() - s.windowOrg.x() * sx, target_.top() - s.windowOrg.y() * sy);
    }
    double sx = 1, sy = 1;
    switch (s.mapMode) {
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC: {
        // A viewport extent of 100 over a window extent of 1000 gives 0.1 pixel per unit. Extents
        // of opposite sign give a negative scale, which mirrors the axis.
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        if (s.mapMode == MM_ISOTROPIC) {
          // Both axes take the smaller size of scale but keep their own direction: 2 and -0.5
          // become 0.5 and -0.5.
          const double m = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      }
      // From here on the units have a fixed physical size and y runs upwards, hence the minus
      // signs. At 96 dots per inch a twip is 96 / 1440 of a pixel, so 1440 units cover 96 pixels.
      case MM_LOMETRIC: sx = pxPerMm_.x() / 10; sy = -pxPerMm_.y() / 10; break;
      case MM_HIMETRIC: sx = pxPerMm_.x() / 100; sy = -pxPerMm_.y() / 100; break;
      case MM_LOENGLISH: sx = pxPerMm_.x() * 0.254; sy = -pxPerMm_.y() * 0.254; break;
      case MM_HIENGLISH: sx = pxPerMm_.x() * 0.0254; sy = -pxPerMm_.y() * 0.0254; break;
      case MM_TWIPS: sx = pxPerMm_.x() * 25.4 / 1440; sy = -pxPerMm_.y() * 25.4 / 1440; break;
      default: break;
    }
    // The offsets put the window origin exactly on the viewport origin. With scale 0.1, window
    // origin 100 and viewport origin 20 the offset is 10, and x = 100 gives 20.
    const QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx, s.viewportOrg.y() - s.windowOrg.y() * sy);
    // The frame's width and height are above zero here because PlayEnhanced refuses a picture
    // without a usable frame before it calls SetFrame.
    const double fx = target_.width() / frame_.width(), fy = target_.height() / frame_.height();
    const QTransform fit(fx, 0, 0, fy, target_.left() - frame_.left() * fx, target_.top() - frame_.top() * fy);
    // QTransform products apply the left factor first: world, then page, then the fit into the
    // target. Another order would scale the page offsets wrongly.
    return s.world * page * fit;
  }
  void SetPixelsPerMm(QPointF v) { pxPerMm_ = v; }

  // The reference stays good for the player's whole life, because Restore assigns into the same
  // object. Both readers rely on this by keeping it in a local variable.
  State& state() { return s_; }
  void Save() {
    if (saved_.size() < kMaxSavedStates) saved_.push_back(s_);
  }
  void Restore(int which) {
    // Negative: that many states back; positive: the state of that number (1 the first saved).
    const int n = static_cast<int>(saved_.size());
    // With three states saved, -1 gives index 2, the latest, and 1 gives index 0, the first. Zero
    // gives -1 and is ignored, like other numbers outside the stack.
    const int index = which < 0 ? n + which : which - 1;
    if (index < 0 || index >= n) return;
    s_ = saved_[static_cast<size_t>(index)];
    // The restored state leaves the stack together with those saved after it, so going back to
    // state 1 of 3 empties it.
    saved_.resize(static_cast<size_t>(index));
    // The painter holds its own copy of the clip, which assigning the state does not change; it
    // has to be set again.
    ApplyClip();
  }
  void SetWindowOrg(double x, double y) { s_.windowOrg = {x, y}; }
  // A zero extent is dropped and the former one kept, since Transform divides by the window
  // extent.
  void SetWindowExt(double x, double y) {
    if (x != 0 && y != 0) s_.windowExt = {x, y};
  }
  void SetViewportOrg(double x, double y) { s_.viewportOrg = {x, y}; }
  // A zero here would flatten the picture to a line and leave the mapping without an inverse, so
  // the former extent stays.
  void SetViewportExt(double x, double y) {
    if (x != 0 && y != 0) s_.viewportExt = {x, y};
  }
  // Replaces or combines the world transform, and keeps the former one when the result is
  // unusable. In mode 2 the new transform acts before the present one, in mode 3 after it. The
  // callers pass modes 1 to 4 only.
  void SetWorld(const QTransform& t, int mode) {
    // 1 identity, 2 left multiply, 3 right multiply, 4 set
    QTransform next = mode == 1 ? QTransform() : mode == 2 ? t * s_.world : mode == 3 ? s_.world * t : t;
    // The result is tested, not just the operand, because repeated multiplications can grow
    // ordinary factors past the limit.
    const double values[] = {next.m11(), next.m12(), next.m21(), next.m22(), next.dx(), next.dy()};
    for (double v : values)
      if (!std::isfinite(v) || std::fabs(v) > 1e9) return;
    // A determinant near zero means the plane collapses to a line or a point, for instance with a
    // horizontal scale of 0.
    if (std::fabs(next.determinant()) < 1e-12) return;
    s_.world = next;
  }

  // ---- objects ----
  void Create(size_t index, const Object& o) {
    // An occupied index is overwritten. The enhanced reader passes the index from the record; the
    // Windows reader passes what FreeSlot found.
    if (index >= kMaxObjects) return;
    objects_[index] = o;
  }
  // The lowest free slot (Windows format): a slot past the table's size is not made.
  std::optional<size_t> FreeSlot(size_t tableSize) {
    while (firstFree_ < tableSize && objects_.count(firstFree_)) ++firstFree_;
    // No value means the table is full, and the caller then drops the object. The slot is not
    // reserved by this call: it counts as taken only once Create has filled it.
    if (firstFree_ >= tableSize || firstFree_ >= kMaxObjects) return std::nullopt;
    return firstFree_;
  }
  // Keeps the rule FreeSlot depends on, that no free slot lies below firstFree_. With slots 0 to 2
  // in use, deleting 1 moves the mark back to 1; the next object goes there, and the one after it
  // to 3.
  void Delete(size_t index) {
    objects_.erase(index);
    firstFree_ = std::min(firstFree_, index);
  }
  // An index with no object leaves the present pen, brush and font as they are.
  void Select(size_t index) {
    auto it = objects_.find(index);
    if (it == objects_.end()) return;
    Use(it->second);
  }
  // The description is copied into the state, so deleting a selected object does not disturb
  // drawing that still uses it.
  void Use(const Object& o) {
    switch (o.kind) {
      case Object::kPen: s_.pen = o.pen; break;
      case Object::kBrush: s_.brush = o.brush; break;
      case Object::kFont: s_.font = o.font; break;
      default: break;
    }
  }
  // Stock objects have fixed numbers and no table entry. 0 to 4 are brushes from white to black, 5
  // the null brush, 6 and 7 the white and black pens, 8 the null pen. A number that matches no
  // branch leaves kind at kOther, so Use does nothing.
  void SelectStock(std::uint32_t index) {
    Object o;
    if (index <= 5) {
      static const int grey[] = {255, 192, 128, 64, 0, 0};
      o.kind = Object::kBrush;
      o.brush.style = index == 5 ? 1 : 0;
      o.brush.color = QColor(grey[index], grey[index], grey[index]);
    } else if (index <= 8) {
      o.kind = Object::kPen;
      o.pen.style = index == 8 ? 5 : 0;
      o.pen.color = index == 6 ? Qt::white : Qt::black;
    } else if (index >= 10 && index <= 17 && index != 11 && index != 15) {
      // No field is filled in: stock fonts share the default description, which Text draws as
      // 16-pixel sans serif.
      o.kind = Object::kFont;
    }
    Use(o);
  }

  // ---- clipping ----
  void IntersectClip(const QRectF& logical) {
    QPainterPath r;
    r.addRect(logical.normalized());
    // The corners are mapped as a path, not as a rectangle, so a rotated world transform gives a
    // rotated clip.
    const QPainterPath device = Transform().map(r);
    if (!Reasonable(device.boundingRect())) return;
    // The first clip is taken as it is; before that the stored path is empty, and intersecting
    // with it would hide everything.
    s_.clip = s_.clipped ? s_.clip.intersected(device) : device;
    s_.clipped = true;
    ApplyClip();
  }

  // ---- drawing ----
  QPointF& Position() { return s_.position; }
  // A path in logical units: filled with the brush when closed shapes are meant, then outlined.
  void Draw(const QPainterPath& logical, bool fill, bool stroke) {
    // Between BeginPath and EndPath shapes are only gathered, still in logical units. They are
    // mapped later, with the transform in force when DrawPath runs, and the fill and stroke
    // arguments given here are not used.
    if (pathOpen_) {
      path_.addPath(logical);
      return;
    }
    Paint(logical, fill, stroke);
  }
  void Line(QPointF from, QPointF to) {
    if (pathOpen_) {
      // A new figure starts only if the path is not already at the starting point. Lines (0,0) to
      // (10,0) and on to (10,10) thus form one figure, which CloseFigure can close.
      if (path_.elementCount() == 0 || path_.currentPosition() != from) path_.moveTo(from);
      path_.lineTo(to);
      return;
    }
    QPainterPath line(from);
    line.lineTo(to);
    Paint(line, false, true);
  }
  // Discards a path gathered earlier, whether it was drawn or not.
  void BeginPath() {
    path_ = QPainterPath();
    pathOpen_ = true;
  }
  // The path is kept: it waits here for a DrawPath call, the next BeginPath or an AbortPath.
  void EndPath() { pathOpen_ = false; }
  void CloseFigure() {
    if (pathOpen_) path_.closeSubpath();
  }
  void AbortPath() {
    path_ = QPainterPath();
    pathOpen_ = false;
  }
  // Lets the enhanced reader add curves and lines to the figure in progress. Null when no path is
  // open.
  QPainterPath* OpenPath() { return pathOpen_ ? &path_ : nullptr; }
  // Does nothing until EndPath has been called. Drawing uses the path up, so a second call paints
  // nothing.
  void DrawPath(bool fill, bool stroke) {
    if (pathOpen_) return;
    Paint(path_, fill, stroke);
    path_ = QPainterPath();
  }

  // Fills a rectangle given in logical units with a plain colour, ignoring the selected brush; the
  // readers use it for the box behind text.
  void FillDevice(const QRectF& logical, const QColor& color) {
    QPainterPath r;
    r.addRect(logical.normalized());
    const QPainterPath device = Transform().map(r);
    if (!Reasonable(device.boundingRect())) return;
    p_->fillPath(device, color);
  }
  // Serves the copy records that carry no bitmap, where the destination is painted with the
  // selected brush.
  void FillWithBrush(const QRectF& logical) {
    if (s_.brush.style == 1) return;
    QPainterPath r;
    r.addRect(logical.normalized());
    const QPainterPath device = Transform().map(r);
    if (!Reasonable(device.boundingRect())) return;
    p_->fillPath(device, Brush());
  }

  void Text(QPointF logical, const QString& text, bool updatePosition) {
    if (text.isEmpty()) return;
    const QTransform t = Transform();
    // When the text-align flag for it is set, the text starts at the current position and the
    // point in the record is ignored.
    const QPointF at = t.map(updatePosition ? s_.position : logical);
    if (!Reasonable(QRectF(at, QSizeF(0, 0)))) return;
    // The font's height follows the mapping; the text itself stays upright whatever the mapping
    // mirrors, turned only by the font's escapement.
    const double scale = std::hypot(t.m21(), t.m22());
    // A positive height is that of the whole cell, so the letters get about 0.8 of it. At scale
    // 0.5 a height of 20 gives 8 pixels, and -20 gives 10.
    const double h = s_.font.height == 0 ? 16 : std::abs(s_.font.height) * scale * (s_.font.height > 0 ? 0.8 : 1.0);
    // Written as a negated comparison so that a height that is not a number is refused too. Text
    // below half a pixel or above 4000 pixels is left out.
    if (!(h >= 0.5) || h > 4000) return;
    QFont f(s_.font.face.isEmpty() ? QStringLiteral("Sans Serif") : s_.font.face);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(h))));
    // Weight 0 means no preference and becomes 400, the normal weight; others are held between 100
    // and 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(s_.font.weight == 0 ? 400 : s_.font.weight, 100, 900)));
    f.setItalic(s_.font.italic);
    f.setUnderline(s_.font.underline);
    f.setStrikeOut(s_.font.strikeOut);
    const QFontMetricsF fm(f, p_->device());
    const double width = fm.horizontalAdvance(text);
    double dx = 0, dy = 0;
    switch (s_.textAlign & 6) {
      case 2: dx = -width; break;       // TA_RIGHT
      case 6: dx = -width / 2; break;   // TA_CENTER
      default: break;
    }
    // drawText places the baseline at the given y, so top alignment, the default, moves down by
    // the ascent and bottom alignment moves up by the descent.
    switch (s_.textAlign & 24) {
      case 24: break;                   // TA_BASELINE
      case 8: dy = -fm.descent(); break;  // TA_BOTTOM
      default: dy = fm.ascent(); break;   // TA_TOP
    }
    p_->save();
    p_->translate(at);
    // Rotating after the move to the reference point makes the alignment offsets turn with the
    // text. Qt turns clockwise for positive angles, hence the minus: an escapement of 900 is a
    // rotation by -90 degrees, text running upwards.
    p_->rotate(-s_.font.escapement / 10.0);
    p_->setFont(f);
    if (s_.opaque) p_->fillRect(QRectF(dx, dy - fm.ascent(), width, fm.height()), s_.bkColor);
    p_->setPen(s_.textColor);
    p_->drawText(QPointF(dx, dy), text);
    // Takes back the move and rotation as well as font and pen. Later shapes and clips are already
    // in device coordinates and would be displaced by a transform left behind.
    p_->restore();
    if (updatePosition) {
      // The current position moves on by the text's width, in logical units along x.
      const double sx = std::hypot(t.m11(), t.m12());
      // dx is 0 only for left-aligned text, so only that moves the position. A width of 50 pixels
      // at 0.5 pixel per unit moves it by 100 units.
      if (sx > 0) s_.position.rx() += (dx == 0 ? width : 0) / sx;
    }
  }

  // The destination is the upright box around the mapped rectangle, so neither rotation nor
  // mirroring is carried over to the bitmap.
  void Picture(const QImage& image, const QRect& source, const QRectF& logicalDest) {
    if (image.isNull()) return;
    const QRectF device = Transform().mapRect(logicalDest.normalized());
    if (!Reasonable(device) || device.isEmpty()) return;
    const QRect part = source.intersected(image.rect());
    // A source rectangle that misses the image altogether stands for the whole image.
    p_->drawImage(device, image, part.isEmpty() ? image.rect() : part);
  }

  // Brings the painter's clip in line with the state. To be called after each change to the clip
  // or replacement of the state.
  void ApplyClip() {
    p_->setClipping(false);
    if (s_.clipped) p_->setClipPath(s_.clip);
  }

 private:
  // Guards what goes to the painter: the edges must be finite and within 1,048,576 pixels of the
  // origin. A box that reaches x = 2,000,000 fails, and its shape is skipped as a whole.
  static bool Reasonable(const QRectF& r) {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom()) &&
           std::fabs(r.left()) < kDeviceLimit && std::fabs(r.right()) < kDeviceLimit && std::fabs(r.top()) < kDeviceLimit &&
           std::fabs(r.bottom()) < kDeviceLimit;
  }
  QBrush Brush() const {
    if (s_.brush.style != 2) return QBrush(s_.brush.color);
    static const Qt::BrushStyle hatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                           Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The clamp keeps the index inside the six-entry table; the Windows reader passes hatch values
    // up to 65535 unfiltered.
    return QBrush(s_.brush.color, hatch[std::clamp(s_.brush.hatch, 0, 5)]);
  }
  // The one place where shapes get their fill and outline. The path is mapped to pixels first and
  // drawn there, so pen width and dash length do not stretch with unequal scales. The fill goes
  // first, so the outline lies on top.
  void Paint(const QPainterPath& logical, bool fill, bool stroke) {
    const QTransform t = Transform();
    QPainterPath device = t.map(logical);
    if (!Reasonable(device.boundingRect())) return;
    device.setFillRule(s_.fill);
    if (fill && s_.brush.style != 1) p_->fillPath(device, Brush());
    // Only the low four bits name the line kind; the higher ones carry caps, joins and pen type. A
    // style of 0x10201 is a dashed line, kind 1.
    const int style = s_.pen.style & 0xF;
    if (!stroke || style == 5) return;
    QPen pen(s_.pen.color);
    // The square root of the determinant is the mean scale of both axes: scales 2 and 8 give 4, so
    // a pen 3 units wide becomes 12 pixels.
    const double width = s_.pen.width * std::sqrt(std::fabs(t.determinant()));
    // Dashed lines stay one pixel wide: the dasher is not asked for a pattern per huge width.
    if (style >= 1 && style <= 4) {
      static const Qt::PenStyle dash[] = {Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
      pen.setStyle(dash[style - 1]);
      pen.setWidthF(1);
    } else {
      // A width of 0, or a negative one, ends up as one pixel, and none exceeds the target's
      // longer side plus one.
      pen.setWidthF(std::clamp(width, 1.0, std::max(target_.width(), target_.height()) + 1));
    }
    p_->strokePath(device, pen);
  }

  QPainter* p_;
  QRectF target_;
  bool enhanced_;
  QRectF frame_{0, 0, 1, 1};
  QPointF pxPerMm_{96 / 25.4, 96 / 25.4};
  State s_;
  std::vector<State> saved_;
  std::unordered_map<size_t, Object> objects_;
  size_t firstFree_ = 0;
  QPainterPath path_;
  bool pathOpen_ = false;
};

// No points give an empty path, and a single point gives a start without a line.
QPainterPath Polyline(const std::vector<QPointF>& points, bool closed) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points[0]);
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  if (closed) path.closeSubpath();
  return path;
}

// Béziers: the start point, then three points for each segment.
void AddBeziers(QPainterPath* path, const std::vector<QPointF>& points, size_t from) {
  // An incomplete last group is left out. With 6 points and from = 1, points 1 to 3 make a
  // segment, and 4 and 5 are ignored.
  for (size_t i = from; i + 2 < points.size(); i += 3) path->cubicTo(points[i], points[i + 1], points[i + 2]);
}

// Takes two corners, not a size, and accepts them in either order.
QRectF Box(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)).normalized(); }

// A rectangle of a bitmap's pixels from 32-bit fields, held where its sums cannot overflow.
QRect PixelRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  // QRect adds position and size in int. Two values at this limit sum to about 33.5 million, far
  // below where int overflows.
  static constexpr std::int64_t kLimit = 1 << 24;
  auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
  return QRect(clamp(x), clamp(y), clamp(w), clamp(h));
}

// ---------------------------------------------------------------- Windows format

bool PlayWindows(QPainter* painter, Bytes b, const QRectF& target) {
  size_t at = 0;
  QRectF bounds;
  // An optional 22-byte prefix with this mark carries the picture's bounds: left, top, right and
  // bottom from byte 6. The ordinary header follows it.
  if (b.U32(0) == 0x9AC6CDD7u) {
    if (!b.Has(0, 22)) return false;
    bounds = Box(b.S16(6), b.S16(8), b.S16(10), b.S16(12));
    at = 22;
  }
  // The header: type 1 (memory) or 2 (disk), a header of 9 words.
  if (!b.Has(at, 18)) return false;
  const std::uint32_t type = b.U16(at), headerWords = b.U16(at + 2);
  if ((type != 1 && type != 2) || headerWords != 9) return false;
  // The number of object slots the file declares. FreeSlot stays below it.
  const size_t tableSize = b.U16(at + 10);
  at += 18;

  Player player(painter, target, false);
  // The bounds serve as the first window, which the file's own window records may replace. Without
  // bounds one logical unit is one target pixel.
  if (!bounds.isEmpty()) {
    player.SetWindowOrg(bounds.left(), bounds.top());
    player.SetWindowExt(bounds.width(), bounds.height());
  } else {
    player.SetWindowExt(target.width(), target.height());
  }
  State& s = player.state();
  // Point lists are stored x before y, unlike the other coordinates of this format. The callers
  // compare the count with the record's length first, which also limits what is reserved.
  auto points = [&](size_t from, size_t count) {
    std::vector<QPointF> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) out.emplace_back(b.S16(from + 4 * i), b.S16(from + 4 * i + 2));
    return out;
  };
  // Reads through the raw pointer, without the checks of Bytes, so the caller must know that the
  // whole text lies inside the record.
  auto text8 = [&](size_t from, size_t count) {
    return plat::gui::From1252(std::string_view(reinterpret_cast<const char*>(b.data + from), count));
  };
  // Creation records carry no index: an object's number follows from the order of creation. A
  // record that is too short or of an unsupported kind therefore still takes a slot, as an empty
  // object, or later selections would hit the wrong entries.
  auto create = [&](const Object& o) {
    if (auto slot = player.FreeSlot(tableSize)) player.Create(*slot, o);
  };
  while (b.Has(at, 6)) {
    const size_t words = b.U32(at);
    const std::uint32_t function = b.U16(at + 4);
    // Three words are the size and function fields alone. A smaller value would make the parameter
    // length below wrap, and a size of 0 would never advance.
    if (words < 3 || words > (b.size - at) / 2) return true;  // damaged: what was drawn stays
    const size_t size = words * 2;
    const size_t p = at + 6;          // the parameters
    const size_t n = size - 6;        // their bytes
    auto need = [&](size_t bytes) { return n >= bytes; };
    // Moved on before the record is decoded, so a case can break out at any point and the loop
    // goes on with the next record.
    at += size;
    switch (function) {
      case 0x0000: return true;  // end of file
      // Parameters are stored last argument first, so y comes before x. The same holds for the
      // other coordinate fields read in this function, except point lists and the text rectangle.
      case 0x020B: if (need(4)) player.SetWindowOrg(b.S16(p + 2), b.S16(p)); break;
      case 0x020C: if (need(4)) player.SetWindowExt(b.S16(p + 2), b.S16(p)); break;
      case 0x0201: if (need(4)) s.bkColor = b.Color(p); break;
      case 0x0209: if (need(4)) s.textColor = b.Color(p); break;
      case 0x0102: if (need(2)) s.opaque = b.U16(p) == 2; break;
      case 0x012E: if (need(2)) s.textAlign = b.U16(p); break;
      case 0x0106: if (need(2)) s.fill = b.U16(p) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
      case 0x001E: player.Save(); break;
      case 0x0127: if (need(2)) player.Restore(b.S16(p)); break;
      case 0x02FA:  // CREATEPENINDIRECT
        if (need(10)) {
          Object o;
          o.kind = Object::kPen;
          o.pen.style = static_cast<int>(b.U16(p));
          o.pen.width = b.S16(p + 2);
          // The width is a point whose y part, at p + 4, is not used; the colour follows it.
          o.pen.color = b.Color(p + 6);
          create(o);
        } else create(Object());
        break;
      case 0x02FC:  // CREATEBRUSHINDIRECT
        if (need(8)) {
          Object o;
          o.kind = Object::kBrush;
          o.brush.style = static_cast<int>(b.U16(p));
          o.brush.color = b.Color(p + 2);
          o.brush.hatch = static_cast<int>(b.U16(p + 6));
          create(o);
        } else create(Object());
        break;
      case 0x02FB:  // CREATEFONTINDIRECT
        if (need(18)) {
          Object o;
          o.kind = Object::kFont;
          o.font.height = b.S16(p);
          o.font.escapement = b.S16(p + 4);
          o.font.weight = b.S16(p + 8);
          o.font.italic = b.U8(p + 10) != 0;
          o.font.underline = b.U8(p + 11) != 0;
          o.font.strikeOut = b.U8(p + 12) != 0;
          // The name ends at a zero byte, after 32 bytes or at the record's end, whichever comes
          // first.
          size_t len = 0;
          while (len < 32 && 18 + len < n && b.U8(p + 18 + len) != 0) ++len;
          o.font.face = text8(p + 18, len);
          create(o);
        } else create(Object());
        break;
      case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF:  // palette, pattern brushes, region
        create(Object());
        break;
      case 0x012D: if (need(2)) player.Select(b.U16(p)); break;
      case 0x01F0: if (need(2)) player.Delete(b.U16(p)); break;
      case 0x0214: if (need(4)) player.Position() = QPointF(b.S16(p + 2), b.S16(p)); break;
      case 0x0213:  // LINETO
        if (need(4)) {
          const QPointF to(b.S16(p + 2), b.S16(p));
          player.Line(player.Position(), to);
          player.Position() = to;
        }
        break;
      case 0x0324: case 0x0325: {  // POLYGON, POLYLINE
        if (!need(2)) break;
        const size_t count = b.U16(p);
        // Dividing the bytes present avoids a multiplication: 10 parameter bytes leave 8 after the
        // count, enough for two points.
        if ((n - 2) / 4 < count) break;
        const bool polygon = function == 0x0324;
        player.Draw(Polyline(points(p + 2, count), polygon), polygon, true);
        break;
      }
      case 0x0538: {  // POLYPOLYGON
        if (!need(2)) break;
        const size_t polys = b.U16(p);
        // The list of counts must fit before it is added up; the test below then does the same for
        // the points.
        if ((n - 2) / 2 < polys) break;
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i) total += b.U16(p + 2 + 2 * i);
        const size_t from = p + 2 + 2 * polys;
        if ((n - 2 - 2 * polys) / 4 < total) break;
        QPainterPath path;
        size_t k = 0;
        for (size_t i = 0; i < polys; ++i) {
          const size_t count = b.U16(p + 2 + 2 * i);
          path.addPath(Polyline(points(from + 4 * k, count), true));
          k += count;
        }
        // The polygons are drawn as one path, so the fill rule works across them and an inner
        // polygon can leave a hole.
        player.Draw(path, true, true);
        break;
      }
      case 0x041B: case 0x0418: {  // RECTANGLE, ELLIPSE
        if (!need(8)) break;
        QPainterPath path;
        const QRectF r = Box(b.S16(p + 6), b.S16(p + 4), b.S16(p + 2), b.S16(p));
        if (function == 0x041B) path.addRect(r);
        else path.addEllipse(r);
        player.Draw(path, true, true);
        break;
      }
      case 0x061C: {  // ROUNDRECT
        if (!need(12)) break;
        QPainterPath path;
        // The record gives the corner ellipse's full width and height, while Qt takes radii: a
        // width of 20 gives 10.
        path.addRoundedRect(Box(b.S16(p + 10), b.S16(p + 8), b.S16(p + 6), b.S16(p + 4)), std::abs(b.S16(p + 2)) / 2.0,
                            std::abs(b.S16(p)) / 2.0);
        player.Draw(path, true, true);
        break;
      }
      case 0x0416:  // INTERSECTCLIPRECT
        if (need(8)) player.IntersectClip(Box(b.S16(p + 6), b.S16(p + 4), b.S16(p + 2), b.S16(p)));
        break;
      case 0x0521: {  // TEXTOUT: length, text (padded to a word), y, x
        if (!need(2)) break;
        const size_t len = b.U16(p);
        // Rounds up to an even length: 5 becomes 6, and 4 stays 4. The coordinates follow the
        // padding.
        const size_t padded = (len + 1) & ~static_cast<size_t>(1);
        if (n < 2 + padded + 4) break;
        player.Text(QPointF(b.S16(p + 2 + padded + 2), b.S16(p + 2 + padded)), text8(p + 2, len), (s.textAlign & 1) != 0);
        break;
      }
      case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], text
        if (!need(8)) break;
        const size_t len = b.U16(p + 4);
        const std::uint32_t options = b.U16(p + 6);
        size_t from = p + 8;
        QRectF box;
        // The rectangle is present only when the opaque bit (2) or the clipping bit (4) is set,
        // and it moves the text on by 8 bytes. Only the opaque bit has an effect here.
        if (options & 6) {
          if (!need(16)) break;
          box = Box(b.S16(p + 8), b.S16(p + 10), b.S16(p + 12), b.S16(p + 14));
          from += 8;
        }
        if (len > n - (from - p)) break;
        if ((options & 2) && !box.isEmpty()) player.FillDevice(box, s.bkColor);
        player.Text(QPointF(b.S16(p + 2), b.S16(p)), text8(from, len), (s.textAlign & 1) != 0);
        break;
      }
      case 0x0B41: case 0x0F43: case 0x0940: {  // DIBSTRETCHBLT, STRETCHDIB, DIBBITBLT
        // rop, [usage], source rectangle, destination rectangle, then the DIB. The two copies that
        // may come without a bitmap (a pattern copy) then have a reserved word before the
        // destination, and fill it with the brush.
        const bool stretchDib = function == 0x0F43, bitBlt = function == 0x0940;
        // Bytes ahead of the bitmap: 20 for DIBSTRETCHBLT, 22 for STRETCHDIB and 16 for DIBBITBLT.
        const size_t fields = 4 + (stretchDib ? 2 : 0) + (bitBlt ? 12 : 16);
        if (!need(fields)) break;
        const size_t q = p + 4 + (stretchDib ? 2 : 0);
        // Exactly one word beyond the fixed fields is that reserved word. The gap then shifts the
        // destination fields by two bytes, while the source ones stay in place.
        const bool noBitmap = !stretchDib && n == fields + 2;
        const size_t gap = noBitmap ? 2 : 0;
        QRect source;
        QRectF dest;
        if (bitBlt) {  // y, x of the source, height, width, y, x of the destination
          const int h = b.S16(q + 4 + gap), w = b.S16(q + 6 + gap);
          source = QRect(b.S16(q + 2), b.S16(q), w, h);
          dest = QRectF(b.S16(q + 10 + gap), b.S16(q + 8 + gap), w, h);
        } else {  // the source's height, width, y, x, then the destination's
          source = QRect(b.S16(q + 6), b.S16(q + 4), b.S16(q + 2), b.S16(q));
          dest = QRectF(b.S16(q + 14 + gap), b.S16(q + 12 + gap), b.S16(q + 10 + gap), b.S16(q + 8 + gap));
        }
        if (noBitmap) {
          player.FillWithBrush(dest);
          break;
        }
        // 12 bytes is the smallest bitmap header DibImage accepts.
        if (n - fields < 12) break;
        player.Picture(DibImage(b.data + p + fields, n - fields), source, dest);
        break;
      }
      default: break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- enhanced format

bool PlayEnhanced(QPainter* painter, Bytes b, const QRectF& target) {
  // The header: type 1, the bounds and the frame, the signature " EMF".
  if (!b.Has(0, 88) || b.U32(0) != 1 || b.U32(40) != 0x464D4520u) return false;
  const size_t headerSize = b.U32(4);
  if (headerSize < 88 || headerSize > b.size) return false;
  Player player(painter, target, true);
  // The reference device's size in pixels and millimetres, which gives the pixels per millimetre
  // used by the frame and by the metric map modes.
  double devX = b.S32(72), devY = b.S32(76), mmX = b.S32(80), mmY = b.S32(84);
  // A longer header also gives the reference device's size in micrometres, which whole
  // millimetres only round.
  if (headerSize >= 108 && b.S32(100) > 0 && b.S32(104) > 0) {
    // For 1080 pixels, 285750 micrometres give 285.75 mm and 3.780 pixels per mm, where a whole
    // 285 mm would give 3.789.
    mmX = b.S32(100) / 1000.0;
    mmY = b.S32(104) / 1000.0;
  }
  const QPointF pxPerMm = devX > 0 && devY > 0 && mmX > 0 && mmY > 0 ? QPointF(devX / mmX, devY / mmY) : QPointF(96 / 25.4, 96 / 25.4);
  player.SetPixelsPerMm(pxPerMm);
  const QRectF frame = QRectF(QPointF(b.S32(24), b.S32(28)), QPointF(b.S32(32), b.S32(36)));
  // The bounds include their last pixel, so one is added to get the right and bottom edges.
  const QRectF bounds = QRectF(QPointF(b.S32(8), b.S32(12)), QPointF(b.S32(16) + 1.0, b.S32(20) + 1.0));
  // The frame (0.01 mm) in reference pixels, or else the bounds.
  QRectF fit(frame.left() * pxPerMm.x() / 100, frame.top() * pxPerMm.y() / 100, frame.width() * pxPerMm.x() / 100,
             frame.height() * pxPerMm.y() / 100);
  if (!(fit.width() > 0 && fit.height() > 0)) fit = bounds;
  // Transform divides by the frame's size, so a picture with neither a usable frame nor usable
  // bounds is refused.
  if (!(fit.width() > 0 && fit.height() > 0)) return false;
  player.SetFrame(fit);
  State& s = player.state();

  // A point takes 4 bytes in the small form and 8 in the large one. As in the Windows reader, the
  // count must have been checked against the record.
  auto points = [&](size_t from, size_t count, bool small) {
    std::vector<QPointF> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      if (small) out.emplace_back(b.S16(from + 4 * i), b.S16(from + 4 * i + 2));
      else out.emplace_back(b.S32(from + 8 * i), b.S32(from + 8 * i + 4));
    }
    return out;
  };
  size_t at = headerSize;
  while (b.Has(at, 8)) {
    const std::uint32_t type = b.U32(at);
    const size_t size = b.U32(at + 4);
    // A size counts the 8 bytes of type and size too, so a smaller one would not get past the
    // record's own head.
    if (size < 8 || size % 4 != 0 || size > b.size - at) return true;  // damaged: what was drawn stays
    const size_t r = at;  // the record; fields at their offsets from its start
    auto need = [&](size_t bytes) { return size >= bytes; };
    at += size;
    switch (type) {
      case 14: return true;  // EOF
      case 9: if (need(16)) player.SetWindowExt(b.S32(r + 8), b.S32(r + 12)); break;
      case 10: if (need(16)) player.SetWindowOrg(b.S32(r + 8), b.S32(r + 12)); break;
      case 11: if (need(16)) player.SetViewportExt(b.S32(r + 8), b.S32(r + 12)); break;
      case 12: if (need(16)) player.SetViewportOrg(b.S32(r + 8), b.S32(r + 12)); break;
      case 17:
        // Values outside the known modes are ignored and the former mode stays.
        if (need(12) && b.U32(r + 8) >= MM_TEXT && b.U32(r + 8) <= MM_ANISOTROPIC) s.mapMode = static_cast<int>(b.U32(r + 8));
        break;
      case 18: if (need(12)) s.opaque = b.U32(r + 8) == 2; break;
      case 19: if (need(12)) s.fill = b.U32(r + 8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
      case 22: if (need(12)) s.textAlign = b.U32(r + 8); break;
      case 24: if (need(12)) s.textColor = b.Color(r + 8); break;
      case 25: if (need(12)) s.bkColor = b.Color(r + 8); break;
      case 27: if (need(16)) player.Position() = QPointF(b.S32(r + 8), b.S32(r + 12)); break;
      case 30: if (need(24)) player.IntersectClip(Box(b.S32(r + 8), b.S32(r + 12), b.S32(r + 16), b.S32(r + 20))); break;
      case 33: player.Save(); break;
      case 34: if (need(12)) player.Restore(b.S32(r + 8)); break;
      case 35: case 36:  // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM
        if (need(32)) {
          const QTransform t(b.F32(r + 8), b.F32(r + 12), b.F32(r + 16), b.F32(r + 20), b.F32(r + 24), b.F32(r + 28));
          // A record to modify the transform that is too short to hold its mode gets 0, which the
          // next test rejects.
          const int mode = type == 35 ? 4 : need(36) ? static_cast<int>(b.U32(r + 32)) : 0;
          if (mode >= 1 && mode <= 4) player.SetWorld(t, mode);
        }
        break;
      case 37:  // SELECTOBJECT
        if (need(12)) {
          const std::uint32_t index = b.U32(r + 8);
          // The top bit marks a stock object, and the rest is its number. Without it the value is
          // an index into the table.
          if (index & 0x80000000u) player.SelectStock(index & 0x7FFFFFFFu);
          else player.Select(index);
        }
        break;
      case 40: if (need(12)) player.Delete(b.U32(r + 8)); break;
      case 38:  // CREATEPEN: index, style, width (x), colour
        if (need(28)) {
          Object o;
          o.kind = Object::kPen;
          o.pen.style = static_cast<int>(b.U32(r + 12));
          o.pen.width = b.S32(r + 16);
          o.pen.color = b.Color(r + 24);
          player.Create(b.U32(r + 8), o);
        }
        break;
      case 95:  // EXTCREATEPEN: index, bitmap offsets and sizes, style, width, brush style, colour
        if (need(44)) {
          Object o;
          o.kind = Object::kPen;
          o.pen.style = static_cast<int>(b.U32(r + 28));
          // Widths too large for a signed field count as 0, which Paint draws one pixel wide.
          o.pen.width = b.U32(r + 32) > 0x7FFFFFFF ? 0 : b.U32(r + 32);
          if (b.U32(r + 36) == 1) o.pen.style = 5;  // a null brush draws nothing
          o.pen.color = b.Color(r + 40);
          player.Create(b.U32(r + 8), o);
        }
        break;
      case 39:  // CREATEBRUSHINDIRECT: index, style, colour, hatch
        if (need(24)) {
          Object o;
          o.kind = Object::kBrush;
          o.brush.style = static_cast<int>(b.U32(r + 12));
          o.brush.color = b.Color(r + 16);
          o.brush.hatch = static_cast<int>(std::min<std::uint32_t>(b.U32(r + 20), 5));
          player.Create(b.U32(r + 8), o);
        }
        break;
      case 82:  // EXTCREATEFONTINDIRECTW: index, then the font description
        if (need(12 + 28)) {
          Object o;
          o.kind = Object::kFont;
          const size_t f = r + 12;
          // The limits keep the absolute value taken in Text within int; the lowest 32-bit number
          // has no positive counterpart.
          o.font.height = std::clamp(b.S32(f), -100000, 100000);
          // Whole turns are dropped: 4500 tenths of a degree become 900.
          o.font.escapement = b.S32(f + 8) % 3600;
          o.font.weight = b.S32(f + 16);
          o.font.italic = b.U8(f + 20) != 0;
          o.font.underline = b.U8(f + 21) != 0;
          o.font.strikeOut = b.U8(f + 22) != 0;
          for (size_t i = 0; i < 32 && 12 + 28 + 2 * i + 2 <= size; ++i) {
            const char16_t c = static_cast<char16_t>(b.U16(f + 28 + 2 * i));
            if (c == 0) break;
            o.font.face += QChar(c);
          }
          player.Create(b.U32(r + 8), o);
        }
        break;
      case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: {
        // POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO and their 16-bit forms: bounds,
        // count, points.
        if (!need(28)) break;
        const bool small = type >= 85;
        // Maps the 16-bit types 85 to 89 onto 2 to 6, so both forms share the code below.
        const int kind = small ? static_cast<int>(type) - 83 : static_cast<int>(type);
        const size_t count = b.U32(r + 24);
        if ((size - 28) / (small ? 4 : 8) < count) break;
        std::vector<QPointF> pts = points(r + 28, count, small);
        if (pts.empty()) break;
        QPainterPath path;
        const bool to = kind == 5 || kind == 6;
        // The "to" forms begin at the current position, which the record does not contain. With it
        // in front, pts[0] is the start for each kind.
        if (to) pts.insert(pts.begin(), player.Position());
        if (kind == 2 || kind == 5) {
          path.moveTo(pts[0]);
          AddBeziers(&path, pts, 1);
        } else {
          path = Polyline(pts, kind == 3);
        }
        // Must come after the old position has been put into pts, and is done whether or not a
        // path is open.
        if (to) player.Position() = path.currentPosition();
        if (QPainterPath* open = to ? player.OpenPath() : nullptr) {
          // Inside a path the figure goes on from where it is.
          if (open->elementCount() == 0 || open->currentPosition() != pts[0]) open->moveTo(pts[0]);
          if (kind == 5) AddBeziers(open, pts, 1);
          else for (size_t i = 1; i < pts.size(); ++i) open->lineTo(pts[i]);
          break;
        }
        player.Draw(path, kind == 3, true);
        break;
      }
      case 7: case 8: case 90: case 91: {  // POLYPOLYLINE, POLYPOLYGON and their 16-bit forms
        if (!need(32)) break;
        const bool small = type >= 90;
        const bool polygon = type == 8 || type == 91;
        const size_t polys = b.U32(r + 24), total = b.U32(r + 28);
        if ((size - 32) / 4 < polys) break;
        const size_t from = r + 32 + 4 * polys;
        if ((size - 32 - 4 * polys) / (small ? 4 : 8) < total) break;
        QPainterPath path;
        size_t k = 0;
        for (size_t i = 0; i < polys; ++i) {
          const size_t count = b.U32(r + 32 + 4 * i);
          // k never exceeds total, so the subtraction cannot wrap. A count beyond the points left
          // ends the loop, and the polygons gathered so far are still drawn.
          if (count > total - k) break;
          path.addPath(Polyline(points(from + (small ? 4 : 8) * k, count, small), polygon));
          k += count;
        }
        player.Draw(path, polygon, true);
        break;
      }
      case 42: case 43: case 44: {  // ELLIPSE, RECTANGLE, ROUNDRECT
        if (!need(24)) break;
        const QRectF box = Box(b.S32(r + 8), b.S32(r + 12), b.S32(r + 16), b.S32(r + 20));
        QPainterPath path;
        if (type == 42) path.addEllipse(box);
        else if (type == 43) path.addRect(box);
        else if (need(32)) path.addRoundedRect(box, std::fabs(b.S32(r + 24) / 2.0), std::fabs(b.S32(r + 28) / 2.0));
        player.Draw(path, true, true);
        break;
      }
      case 54:  // LINETO
        if (need(16)) {
          const QPointF to(b.S32(r + 8), b.S32(r + 12));
          player.Line(player.Position(), to);
          player.Position() = to;
        }
        break;
      // A path bracket: 59 opens it, shapes are gathered, 60 ends it, and one of 62 to 64 then
      // paints the result. 68 throws it away.
      case 59: player.BeginPath(); break;
      case 60: player.EndPath(); break;
      case 61: player.CloseFigure(); break;
      case 68: player.AbortPath(); break;
      case 62: player.DrawPath(true, false); break;
      case 63: player.DrawPath(true, true); break;
      case 64: player.DrawPath(false, true); break;
      case 83: case 84: {  // EXTTEXTOUTA, EXTTEXTOUTW: bounds, mode, scales, then the text record
        if (!need(76)) break;
        const QPointF ref(b.S32(r + 36), b.S32(r + 40));
        const size_t chars = b.U32(r + 44), offset = b.U32(r + 48);
        const std::uint32_t options = b.U32(r + 52);
        const size_t unit = type == 84 ? 2 : 1;
        // The offset is tested first so that the subtraction cannot wrap; the division by the
        // character size then avoids multiplying the count.
        if (offset > size || chars > (size - offset) / unit) break;
        QString text;
        if (type == 84) {
          text.reserve(static_cast<qsizetype>(chars));  // the offset need not be aligned: read by the byte
          for (size_t i = 0; i < chars; ++i) text += QChar(static_cast<char16_t>(b.U16(r + offset + 2 * i)));
        } else text = plat::gui::From1252(std::string_view(reinterpret_cast<const char*>(b.data + r + offset), chars));
        if (options & 2) player.FillDevice(Box(b.S32(r + 56), b.S32(r + 60), b.S32(r + 64), b.S32(r + 68)), s.bkColor);
        // The record's advance widths are not read: the letters are spaced by the metrics of the
        // font chosen here.
        player.Text(ref, text, (s.textAlign & 1) != 0);
        break;
      }
      case 81: {  // STRETCHDIBITS
        if (!need(80)) break;
        const QRectF dest(b.S32(r + 24), b.S32(r + 28), b.S32(r + 72), b.S32(r + 76));
        const QRect source = PixelRect(b.S32(r + 32), b.S32(r + 36), b.S32(r + 40), b.S32(r + 44));
        const size_t offBmi = b.U32(r + 48), cbBmi = b.U32(r + 52), offBits = b.U32(r + 56), cbBits = b.U32(r + 60);
        if (!b.Has(r, size) || offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) break;
        // Header with colours and pixel data may lie apart in the record. Put one after the other
        // they form the packed DIB that DibImage expects.
        std::vector<std::uint8_t> dib(b.data + r + offBmi, b.data + r + offBmi + cbBmi);
        dib.insert(dib.end(), b.data + r + offBits, b.data + r + offBits + cbBits);
        player.Picture(DibImage(dib.data(), dib.size()), source, dest);
        break;
      }
      case 76: case 77: {  // BITBLT, STRETCHBLT
        if (!need(100)) break;
        const QRectF dest(b.S32(r + 24), b.S32(r + 28), b.S32(r + 32), b.S32(r + 36));
        const size_t offBmi = b.U32(r + 84), cbBmi = b.U32(r + 88), offBits = b.U32(r + 92), cbBits = b.U32(r + 96);
        // Without a bitmap header there is nothing to copy, and the destination is filled with the
        // brush.
        if (cbBmi == 0) {
          player.FillWithBrush(dest);  // a pattern copy
          break;
        }
        if (offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) break;
        // BITBLT does not scale, so its source has the destination's size. STRETCHBLT adds a
        // source size of its own at byte 100.
        QRect source = PixelRect(b.S32(r + 44), b.S32(r + 48), b.S32(r + 32), b.S32(r + 36));
        if (type == 77 && need(108)) source = PixelRect(b.S32(r + 44), b.S32(r + 48), b.S32(r + 100), b.S32(r + 104));
        std::vector<std::uint8_t> dib(b.data + r + offBmi, b.data + r + offBmi + cbBmi);
        dib.insert(dib.end(), b.data + r + offBits, b.data + r + offBits + cbBits);
        player.Picture(DibImage(dib.data(), dib.size()), source, dest);
        break;
      }
      default: break;
    }
  }
  return true;
}

}  // namespace

// Draws a metafile onto a fresh white image of the given size. A null image means that the
// arguments or the metafile's header were refused; damage further on still gives the picture drawn
// up to that point.
QImage RenderMetafile(const std::uint8_t* bytes, size_t size, bool enhanced, QSize pixels) {
  if (bytes == nullptr || pixels.isEmpty() || pixels.width() > kMaxMetafilePixels || pixels.height() > kMaxMetafilePixels)
    return QImage();
  QImage image(pixels, QImage::Format_RGB32);
  if (image.isNull()) return image;
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const Bytes b{bytes, size};
  const QRectF target(0, 0, pixels.width(), pixels.height());
  const bool played = enhanced ? PlayEnhanced(&painter, b, target) : PlayWindows(&painter, b, target);
  // The painter must let go of the image before it is returned.
  painter.end();
  return played ? image : QImage();
}

}  // namespace plat::gui

// Draws a metafile into a rectangle of a device context that has an image behind it. The picture
// is opaque: its white background covers what was in the rectangle. FALSE means that nothing was
// drawn.
BOOL PlayMetafileBytes(HDC dc, const std::uint8_t* bytes, size_t size, BOOL enhanced, const RECT* rect) {
  QImage* surface = plat::gui::ImageOfDC(dc);
  if (surface == nullptr || rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return FALSE;
  const QRect target(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  if (target.width() > plat::gui::kMaxMetafilePixels || target.height() > plat::gui::kMaxMetafilePixels) return FALSE;
  // Used only to skip the work when the rectangle lies wholly outside the surface.
  const QRect shown = target.intersected(surface->rect());
  if (shown.isEmpty()) return FALSE;
  // Rendered at the full target size even when partly outside, so the scale does not depend on how
  // much shows; the painter cuts off the rest.
  const QImage picture = plat::gui::RenderMetafile(bytes, size, enhanced != FALSE, target.size());
  if (picture.isNull()) return FALSE;
  QPainter painter(surface);
  painter.drawImage(target.topLeft(), picture);
  return TRUE;
}
