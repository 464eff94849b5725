// Metafile recording. A metafile device context turns each drawing call into a record of the
// enhanced format (little-endian records of a 32-bit type and size) or of the Windows format
// (16-bit words, a record size in words and a function number), as the published format
// descriptions lay them out. Objects are created in the metafile when they are selected and
// deleted when another of the same kind replaces them, so the object table stays small.
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "gui/gui_internal.h"
#include "platform/files.h"
#include "platform/winexport.h"

struct MetafileRecording {
  bool enhanced = false;
  std::vector<std::uint8_t> bytes;
};

namespace plat {

struct MetafileRecorder {
  bool enhanced = false;
  std::string path;
  RECT frame{};                 // 0.01 mm (enhanced)
  std::vector<std::uint8_t> body;
  std::uint32_t records = 0;
  std::uint32_t largestRecord = 0;  // words (Windows format)
  std::vector<bool> table;      // object table: true when in use
  size_t maxTable = 0;
  int current[3] = {-1, -1, -1};  // slot of the selected pen, brush, font
  const void* currentHandle[3] = {nullptr, nullptr, nullptr};
  LOGFONT font{};
  bool hasFont = false;

  // ---- writing ----
  size_t start = 0;
  void Begin(std::uint32_t type) {
    start = body.size();
    if (enhanced) {
      U32(type);
      U32(0);
    } else {
      U32(0);
      U16(type);
    }
  }
  void End() {
    while (enhanced && (body.size() - start) % 4) body.push_back(0);
    if (!enhanced && (body.size() - start) % 2) body.push_back(0);
    std::uint32_t size = static_cast<std::uint32_t>(body.size() - start);
    if (enhanced) Poke32(start + 4, size);
    else {
      Poke32(start, size / 2);
      if (size / 2 > largestRecord) largestRecord = size / 2;
    }
    ++records;
  }
  void U16(unsigned v) {
    body.push_back(static_cast<std::uint8_t>(v));
    body.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void S16(int v) { U16(static_cast<unsigned>(static_cast<std::int16_t>(Clamp16(v)))); }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void S32(int v) { U32(static_cast<std::uint32_t>(v)); }
  void Poke32(size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  static int Clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

  // ---- object table ----
  int Allocate() {
    for (size_t i = 0; i < table.size(); ++i)
      if (!table[i]) {
        table[i] = true;
        return static_cast<int>(i);
      }
    table.push_back(true);
    if (table.size() > maxTable) maxTable = table.size();
    return static_cast<int>(table.size() - 1);
  }
  // Enhanced-format object indexes start at 1 (0 is the metafile itself).
  std::uint32_t Index(int slot) const { return static_cast<std::uint32_t>(enhanced ? slot + 1 : slot); }
  void Free(int slot) {
    if (slot < 0) return;
    Begin(enhanced ? 40 : 0x01F0);
    if (enhanced) U32(Index(slot));
    else U16(Index(slot));
    End();
    table[static_cast<size_t>(slot)] = false;
  }
  void SelectSlot(int slot) {
    Begin(enhanced ? 37 : 0x012D);
    if (enhanced) U32(Index(slot));
    else U16(Index(slot));
    End();
  }

  void CreateObject(int slot, const gui::MfObject& o) {
    if (o.type == 0) {
      int style = o.style < 0 || o.style > 5 ? 0 : o.style;
      if (enhanced) {
        Begin(38);
        U32(Index(slot));
        U32(static_cast<std::uint32_t>(style));
        S32(o.width);
        S32(0);
        U32(o.color);
      } else {
        Begin(0x02FA);
        U16(static_cast<unsigned>(style));
        S16(o.width);
        S16(0);
        U32(o.color);
      }
    } else if (o.type == 1) {
      unsigned style = o.nullBrush ? 1 : o.hatch >= 0 ? 2 : 0;  // solid, null, hatched
      if (enhanced) {
        Begin(39);
        U32(Index(slot));
        U32(style);
        U32(o.color);
        U32(static_cast<std::uint32_t>(o.hatch < 0 ? 0 : o.hatch));
      } else {
        Begin(0x02FC);
        U16(style);
        U32(o.color);
        U16(static_cast<unsigned>(o.hatch < 0 ? 0 : o.hatch));
      }
    } else {
      const LOGFONT& f = o.font;
      if (enhanced) {
        Begin(82);
        U32(Index(slot));
        S32(f.lfHeight);
        S32(f.lfWidth);
        S32(f.lfEscapement);
        S32(f.lfOrientation);
        S32(f.lfWeight);
        for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                       f.lfQuality, f.lfPitchAndFamily})
          body.push_back(b);
        for (int i = 0; i < 32; ++i) U16(i < LF_FACESIZE && f.lfFaceName[i] ? static_cast<unsigned char>(f.lfFaceName[i]) : 0);
      } else {
        Begin(0x02FB);
        S16(f.lfHeight);
        S16(f.lfWidth);
        S16(f.lfEscapement);
        S16(f.lfOrientation);
        S16(f.lfWeight);
        for (BYTE b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                       f.lfQuality, f.lfPitchAndFamily})
          body.push_back(b);
        for (int i = 0; i < 32; ++i) body.push_back(i < LF_FACESIZE ? static_cast<std::uint8_t>(f.lfFaceName[i]) : 0);
      }
      font = f;
      hasFont = true;
    }
    End();
  }

  void Select(const void* handle, const gui::MfObject& o) {
    if (currentHandle[o.type] == handle && current[o.type] >= 0) return;
    int slot = Allocate();
    CreateObject(slot, o);
    SelectSlot(slot);
    Free(current[o.type]);
    current[o.type] = slot;
    currentHandle[o.type] = handle;
  }

  // ---- drawing ----
  void Points(std::uint32_t emfType, unsigned wmfFunction, std::initializer_list<int> xy) {
    // Records whose parameters are point pairs and rectangles: 32-bit x, y order in the
    // enhanced format; 16-bit words in reverse order in the Windows format.
    Begin(enhanced ? emfType : wmfFunction);
    if (enhanced) {
      for (int v : xy) S32(v);
    } else {
      std::vector<int> v(xy);
      for (size_t i = v.size(); i-- > 0;) S16(v[i]);
    }
    End();
  }

  void Bounds(const POINT* p, int n) {
    int l = p[0].x, t = p[0].y, r = p[0].x, b = p[0].y;
    for (int i = 1; i < n; ++i) {
      l = std::min(l, static_cast<int>(p[i].x));
      r = std::max(r, static_cast<int>(p[i].x));
      t = std::min(t, static_cast<int>(p[i].y));
      b = std::max(b, static_cast<int>(p[i].y));
    }
    S32(l);
    S32(t);
    S32(r);
    S32(b);
  }

  void Poly(bool polygon, const POINT* p, int n) {
    if (enhanced) {
      // The 16-bit point forms, with 32-bit ones when a point does not fit.
      bool small = true;
      for (int i = 0; i < n; ++i)
        if (p[i].x != Clamp16(p[i].x) || p[i].y != Clamp16(p[i].y)) small = false;
      Begin(small ? (polygon ? 86 : 87) : (polygon ? 3 : 4));
      Bounds(p, n);
      U32(static_cast<std::uint32_t>(n));
      for (int i = 0; i < n; ++i) {
        if (small) {
          S16(p[i].x);
          S16(p[i].y);
        } else {
          S32(p[i].x);
          S32(p[i].y);
        }
      }
    } else {
      Begin(polygon ? 0x0324 : 0x0325);
      S16(n);
      for (int i = 0; i < n; ++i) {
        S16(p[i].x);
        S16(p[i].y);
      }
    }
    End();
  }

  void Text(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    if (enhanced) {
      const int n = static_cast<int>(text.size());
      // Advance widths in logical units from the current font, whose size is given in them.
      std::vector<int> dx(static_cast<size_t>(n), 0);
      int total = 0;
      if (hasFont) {
        QFont f = gui::LogFontStyle(font);
        f.setPixelSize(std::max(1, static_cast<int>(std::abs(font.lfHeight ? font.lfHeight : 16))));
        QImage probe(1, 1, QImage::Format_RGB32);
        QFontMetrics fm(f, &probe);
        for (int i = 0; i < n; ++i) total += dx[static_cast<size_t>(i)] = fm.horizontalAdvance(text[i]);
      }
      const std::uint32_t stringBytes = static_cast<std::uint32_t>((2 * n + 3) / 4 * 4);
      Begin(84);
      S32(x);
      S32(y);
      S32(x + total);
      S32(y + std::abs(font.lfHeight));
      U32(1);                  // compatible graphics mode
      U32(0);                  // x scale (float 0)
      U32(0);                  // y scale
      S32(x);                  // reference point
      S32(y);
      U32(static_cast<std::uint32_t>(n));
      U32(76);                 // string offset from the record's start
      U32(0);                  // options
      S32(0);                  // clipping rectangle (unused)
      S32(0);
      S32(-1);
      S32(-1);
      U32(76 + stringBytes);   // advance widths
      for (QChar c : text) U16(c.unicode());
      while ((body.size() - start) % 4) body.push_back(0);
      for (int w : dx) S32(w);
    } else {
      // The 16-bit metafile's text is 8-bit, in the Western code page of its fonts.
      const std::string bytes = plat::gui::To1252(text);
      Begin(0x0521);
      U16(static_cast<unsigned>(bytes.size()));
      for (char c : bytes) body.push_back(static_cast<std::uint8_t>(c));
      if (bytes.size() % 2) body.push_back(0);
      S16(y);
      S16(x);
    }
    End();
  }

  void Single(std::uint32_t emfType, unsigned wmfFunction, std::uint32_t value, bool wmf32 = false) {
    Begin(enhanced ? emfType : wmfFunction);
    if (enhanced || wmf32) U32(value);
    else U16(value);
    End();
  }
};

}  // namespace plat

using plat::MetafileRecorder;
using plat::gui::MfCall;

namespace plat::gui {

namespace {
// A radial point only gives a direction from the centre: it is moved along that ray onto the
// bounding box, so that readers which take every point for the picture's extent are not misled.
void OntoBox(const int* box, int* x, int* y) {
  const double cx = (box[0] + box[2]) / 2.0, cy = (box[1] + box[3]) / 2.0;
  const double hw = std::abs(box[2] - box[0]) / 2.0, hh = std::abs(box[3] - box[1]) / 2.0;
  const double dx = *x - cx, dy = *y - cy;
  if ((dx == 0 && dy == 0) || hw == 0 || hh == 0) return;
  double k = 1e300;
  if (dx != 0) k = std::min(k, hw / std::abs(dx));
  if (dy != 0) k = std::min(k, hh / std::abs(dy));
  *x = static_cast<int>(std::lround(cx + dx * k));
  *y = static_cast<int>(std::lround(cy + dy * k));
}
}  // namespace

void MfRecord(MetafileRecorder* r, MfCall call, std::initializer_list<int> a) {
  int v[8] = {};
  std::copy(a.begin(), a.begin() + std::min<size_t>(a.size(), 8), v);
  if (call == MfCall::Arc || call == MfCall::Pie || call == MfCall::Chord) {
    OntoBox(v, &v[4], &v[5]);
    OntoBox(v, &v[6], &v[7]);
  }
  switch (call) {
    case MfCall::MapMode: r->Single(17, 0x0103, static_cast<std::uint32_t>(v[0])); break;
    case MfCall::BkMode: r->Single(18, 0x0102, static_cast<std::uint32_t>(v[0])); break;
    case MfCall::PolyFillMode: r->Single(19, 0x0106, static_cast<std::uint32_t>(v[0])); break;
    case MfCall::Rop2: r->Single(20, 0x0104, static_cast<std::uint32_t>(v[0])); break;
    case MfCall::TextAlign: r->Single(22, 0x012E, static_cast<std::uint32_t>(v[0])); break;
    case MfCall::TextColor: r->Single(24, 0x0209, static_cast<std::uint32_t>(v[0]), true); break;
    case MfCall::BkColor: r->Single(25, 0x0201, static_cast<std::uint32_t>(v[0]), true); break;
    case MfCall::WindowExt: r->Points(9, 0x020C, {v[0], v[1]}); break;
    case MfCall::WindowOrg: r->Points(10, 0x020B, {v[0], v[1]}); break;
    case MfCall::ViewportExt: r->Points(11, 0x020E, {v[0], v[1]}); break;
    case MfCall::ViewportOrg: r->Points(12, 0x020D, {v[0], v[1]}); break;
    case MfCall::MoveTo: r->Points(27, 0x0214, {v[0], v[1]}); break;
    case MfCall::LineTo: r->Points(54, 0x0213, {v[0], v[1]}); break;
    case MfCall::Rectangle: r->Points(43, 0x041B, {v[0], v[1], v[2], v[3]}); break;
    case MfCall::Ellipse: r->Points(42, 0x0418, {v[0], v[1], v[2], v[3]}); break;
    case MfCall::ClipRect: r->Points(30, 0x0416, {v[0], v[1], v[2], v[3]}); break;
    case MfCall::Arc: r->Points(45, 0x0817, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}); break;
    case MfCall::Pie: r->Points(47, 0x081A, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}); break;
    case MfCall::Chord: r->Points(46, 0x0830, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}); break;
    case MfCall::Pixel:
      r->Begin(r->enhanced ? 15 : 0x041F);
      if (r->enhanced) {
        r->S32(v[0]);
        r->S32(v[1]);
        r->U32(static_cast<std::uint32_t>(v[2]));
      } else {
        r->U32(static_cast<std::uint32_t>(v[2]));
        r->S16(v[1]);
        r->S16(v[0]);
      }
      r->End();
      break;
  }
}

void MfPoints(MetafileRecorder* r, bool polygon, const POINT* points, int count) { r->Poly(polygon, points, count); }

void MfText(MetafileRecorder* r, int x, int y, const QString& text) { r->Text(x, y, text); }

void MfTextAligned(MetafileRecorder* r, int x, int y, UINT align, const QString& text) {
  r->Single(22, 0x012E, align);
  r->Text(x, y, text);
}

void MfSelect(MetafileRecorder* r, const void* handle, const MfObject& object) { r->Select(handle, object); }

void MfFillRect(MetafileRecorder* r, const RECT& rect, COLORREF color) {
  // A brush of the colour and the null pen for one rectangle, then the objects selected before.
  const int savedPen = r->current[0], savedBrush = r->current[1];
  int brush = r->Allocate();
  MfObject b;
  b.type = 1;
  b.color = color;
  r->CreateObject(brush, b);
  int pen = r->Allocate();
  MfObject p;
  p.style = PS_NULL;
  r->CreateObject(pen, p);
  r->SelectSlot(brush);
  r->SelectSlot(pen);
  // With the null pen a rectangle leaves out its right and bottom edge: one unit more covers it.
  r->Points(43, 0x041B, {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right) + 1,
                         static_cast<int>(rect.bottom) + 1});
  if (savedPen >= 0) r->SelectSlot(savedPen);
  if (savedBrush >= 0) r->SelectSlot(savedBrush);
  // Deleting a selected object is not allowed: with nothing to go back to, stock objects are
  // selected in its place first (the Windows format has none, so there the objects stay).
  if (r->enhanced) {
    if (savedPen < 0) r->Single(37, 0, 0x80000000u | BLACK_PEN);
    if (savedBrush < 0) r->Single(37, 0, 0x80000000u | WHITE_BRUSH);
    r->Free(pen);
    r->Free(brush);
  } else {
    if (savedPen >= 0) r->Free(pen);
    else { r->current[0] = pen; r->currentHandle[0] = nullptr; }
    if (savedBrush >= 0) r->Free(brush);
    else { r->current[1] = brush; r->currentHandle[1] = nullptr; }
  }
}

}  // namespace plat::gui

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The reference device: the screen at 96 dots per inch.
constexpr int kRefWidth = 1920, kRefHeight = 1080;

std::vector<std::uint8_t> FinishEnhanced(MetafileRecorder* r) {
  // End of file record.
  r->Begin(14);
  r->U32(0);
  r->U32(16);
  r->U32(20);
  r->End();
  const std::uint32_t headerSize = 108;
  std::vector<std::uint8_t> out;
  out.reserve(headerSize + r->body.size());
  Put32(out, 1);
  Put32(out, headerSize);
  // Bounds in reference-device pixels (inclusive), frame in 0.01 mm.
  auto px = [](LONG hundredths) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(hundredths * 96LL / 2540)); };
  Put32(out, px(r->frame.left));
  Put32(out, px(r->frame.top));
  Put32(out, px(r->frame.right) - 1);
  Put32(out, px(r->frame.bottom) - 1);
  for (LONG v : {r->frame.left, r->frame.top, r->frame.right, r->frame.bottom}) Put32(out, static_cast<std::uint32_t>(v));
  Put32(out, 0x464D4520);  // " EMF"
  Put32(out, 0x00010000);
  Put32(out, static_cast<std::uint32_t>(headerSize + r->body.size()));
  Put32(out, r->records + 1);
  Put16(out, static_cast<unsigned>(r->maxTable + 1));
  Put16(out, 0);
  Put32(out, 0);  // description length and offset
  Put32(out, 0);
  Put32(out, 0);  // palette entries
  Put32(out, kRefWidth);
  Put32(out, kRefHeight);
  Put32(out, kRefWidth * 254 / 960);  // millimetres
  Put32(out, kRefHeight * 254 / 960);
  Put32(out, 0);  // pixel format size, offset, OpenGL
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, kRefWidth * 254000 / 960);  // micrometres
  Put32(out, kRefHeight * 254000 / 960);
  out.insert(out.end(), r->body.begin(), r->body.end());
  return out;
}

std::vector<std::uint8_t> FinishWindows(MetafileRecorder* r) {
  r->Begin(0x0000);
  r->End();
  std::vector<std::uint8_t> out;
  out.reserve(18 + r->body.size());
  // Type 1 whether on disk or in memory, as the system writes it: readers take "01 00 09 00 00 03"
  // for the mark of the format.
  Put16(out, 1);
  Put16(out, 9);
  Put16(out, 0x0300);
  Put32(out, static_cast<std::uint32_t>((18 + r->body.size()) / 2));
  Put16(out, static_cast<unsigned>(r->maxTable));
  Put32(out, r->largestRecord);
  Put16(out, 0);
  out.insert(out.end(), r->body.begin(), r->body.end());
  return out;
}

// Written beside the target and renamed into place, so that a failed write leaves no truncated
// file under the name.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // A new file under a unique name: a link or file someone put beside the target is never written.
  char partial[4096];
  std::FILE* f = OpenScratchBeside(path.c_str(), partial, sizeof partial);
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(partial, path.c_str()) == 0;
  if (!ok) std::remove(partial);
  return ok;
}

HDC Create(bool enhanced, LPCSTR path, const RECT* frame) {
  auto* r = new MetafileRecorder;
  r->enhanced = enhanced;
  if (path != nullptr) r->path = path;
  if (frame != nullptr) r->frame = *frame;
  if (!r->path.empty()) {
    // The file must be creatable now, as the system checks when the context is made.
    char partial[4096];
    std::FILE* f = OpenScratchBeside(r->path.c_str(), partial, sizeof partial);
    if (f == nullptr) {
      delete r;
      return nullptr;
    }
    std::fclose(f);
    std::remove(partial);
  }
  return plat::gui::CreateRecordingDC(r);
}

MetafileRecording* Close(HDC dc, bool enhanced) {
  MetafileRecorder* r = plat::gui::RecorderOf(dc);
  if (r == nullptr || r->enhanced != enhanced) return nullptr;
  auto* m = new MetafileRecording;
  m->enhanced = enhanced;
  m->bytes = enhanced ? FinishEnhanced(r) : FinishWindows(r);
  bool ok = r->path.empty() || WriteWhole(r->path, m->bytes);
  plat::gui::FreeRecordingDC(dc);
  delete r;
  if (!ok) {
    delete m;
    return nullptr;
  }
  return m;
}

}  // namespace

HDC CreateEnhMetaFile(HDC, LPCSTR path, const RECT* frame, LPCSTR) { return Create(true, path, frame); }
HENHMETAFILE CloseEnhMetaFile(HDC dc) { return Close(dc, true); }
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  if (metafile == nullptr) return FALSE;
  delete metafile;
  return TRUE;
}
HDC CreateMetaFile(LPCSTR path) { return Create(false, path, nullptr); }
HMETAFILE CloseMetaFile(HDC dc) { return Close(dc, false); }
BOOL DeleteMetaFile(HMETAFILE metafile) { return DeleteEnhMetaFile(metafile); }
std::vector<std::uint8_t> MetafileBytes(HENHMETAFILE metafile) {
  return metafile ? metafile->bytes : std::vector<std::uint8_t>{};
}
