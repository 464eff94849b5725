// Packed DIBs from bitmaps: the info-header layouts (uncompressed, RLE8, RLE4) and the core
// header layout, 1, 4, 8 or 24 bits per pixel through the default palette, the .BMP writer and
// the placeable metafile header.
#include <algorithm>
#include <array>
#include <string>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include "platform/files.h"
#include "platform/dib.h"
#include "platform/winexport.h"

namespace {

void Put16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// The default palette: black and white; the sixteen standard colours; those sixteen, a 6×6×6
// colour cube and 24 greys.
const std::vector<COLORREF>& Palette(int bits) {
  static const std::vector<COLORREF> two{RGB(0, 0, 0), RGB(255, 255, 255)};
  static const std::vector<COLORREF> sixteen{
      RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
      RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
      RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  static const std::vector<COLORREF> full = [] {
    std::vector<COLORREF> p = sixteen;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back(RGB(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 24; ++i) p.push_back(RGB(i * 10, i * 10, i * 10));
    return p;
  }();
  return bits == 1 ? two : bits == 4 ? sixteen : full;
}

struct Matcher {
  const std::vector<COLORREF>& palette;
  std::unordered_map<COLORREF, int> cache;
  int operator()(COLORREF c) {
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
      long dr = GetRValue(c) - GetRValue(palette[i]), dg = GetGValue(c) - GetGValue(palette[i]),
           db = GetBValue(c) - GetBValue(palette[i]);
      long d = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    cache.emplace(c, best);
    return best;
  }
};

int RowBytes(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// Uncompressed rows, bottom row first.
void PackRows(const std::vector<COLORREF>& px, int w, int h, int bits, Matcher* match, std::vector<std::uint8_t>* out) {
  const int rowBytes = RowBytes(w, bits);
  out->assign(static_cast<size_t>(rowBytes) * h, 0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = out->data() + static_cast<size_t>(h - 1 - y) * rowBytes;
    const COLORREF* src = px.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      COLORREF c = src[x];
      if (bits == 24) {
        row[x * 3] = GetBValue(c);
        row[x * 3 + 1] = GetGValue(c);
        row[x * 3 + 2] = GetRValue(c);
        continue;
      }
      int index = (*match)(c);
      if (bits == 8) row[x] = static_cast<std::uint8_t>(index);
      else if (bits == 4) row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
      else if (index) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
}

// Run-length rows (bits 8 or 4): runs of one index as (count, value); stretches without runs in
// absolute mode (0, count, values padded to a 16-bit boundary); each row ends with 0 0, the
// picture with 0 1.
void EncodeRle(const std::vector<COLORREF>& px, int w, int h, int bits, Matcher* match, std::vector<std::uint8_t>* out) {
  out->clear();
  std::vector<int> row(static_cast<size_t>(w));
  auto runAt = [&](int i) {
    int n = 1;
    while (i + n < w && n < 255 && row[i + n] == row[i]) ++n;
    return n;
  };
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) row[x] = (*match)(px[static_cast<size_t>(y) * w + x]);
    int i = 0;
    while (i < w) {
      int run = runAt(i);
      if (run >= 3 || w - i < 3) {
        out->push_back(static_cast<std::uint8_t>(run));
        out->push_back(static_cast<std::uint8_t>(bits == 8 ? row[i] : (row[i] << 4) | row[i]));
        i += run;
        continue;
      }
      // Absolute stretch: up to the next run of three or more; shorter than three it is written
      // as single runs (0 1 and 0 2 are escapes).
      int n = 0;
      while (i + n < w && n < 255 && runAt(i + n) < 3) ++n;
      if (n < 3) {
        for (int k = 0; k < n; ++k) {
          out->push_back(1);
          out->push_back(static_cast<std::uint8_t>(bits == 8 ? row[i + k] : row[i + k] << 4));
        }
        i += n;
        continue;
      }
      out->push_back(0);
      out->push_back(static_cast<std::uint8_t>(n));
      size_t start = out->size();
      if (bits == 8) {
        for (int k = 0; k < n; ++k) out->push_back(static_cast<std::uint8_t>(row[i + k]));
      } else {
        for (int k = 0; k < n; k += 2)
          out->push_back(static_cast<std::uint8_t>((row[i + k] << 4) | (k + 1 < n ? row[i + k + 1] : 0)));
      }
      if ((out->size() - start) % 2) out->push_back(0);
      i += n;
    }
    out->push_back(0);
    out->push_back(y == 0 ? 1 : 0);
  }
  if (h == 0) {
    out->push_back(0);
    out->push_back(1);
  }
}

int NormalisedBits(int bits) { return bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24; }

// The colour table: blue, green, red in entrySize bytes each (4 after an info header, 3 after a
// core header).
void PutColourTable(std::uint8_t* p, const std::vector<COLORREF>& palette, int entries, int entrySize) {
  for (int i = 0; i < entries; ++i) {
    COLORREF c = palette[i];
    p[i * entrySize] = GetBValue(c);
    p[i * entrySize + 1] = GetGValue(c);
    p[i * entrySize + 2] = GetRValue(c);
  }
}

}  // namespace

int DibColorCount(const std::uint8_t* header) {
  if (header == nullptr) return 0;
  if (Get32(header) == 40) {
    std::uint32_t used = Get32(header + 32);
    if (used != 0) return static_cast<int>(used);
    unsigned bits = Get16(header + 14);
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  }
  unsigned bits = Get16(header + 10);
  return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

int DibPaletteSize(const std::uint8_t* header) {
  if (header == nullptr) return 0;
  if (Get32(header) == 40) return DibColorCount(header) * 4;
  return DibColorCount(header) * 3;
}

PackedDib* BitmapToDib(HBITMAP bitmap, int dibType, int bits) {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  if (bitmap == nullptr || !GetBitmapPixels(bitmap, &w, &h, &px)) return nullptr;
  if (bits == 0) bits = 24;  // the bitmaps of this layer hold 24-bit colour
  bits = NormalisedBits(bits);
  // A run-length layout has a fixed depth; asked for another, the layout's own depth is used.
  if (dibType == 1) bits = 8;
  if (dibType == 2) bits = 4;
  const std::vector<COLORREF>& palette = Palette(bits);
  Matcher match{palette, {}};
  std::vector<std::uint8_t> pixels;
  if (dibType == 1 || dibType == 2) EncodeRle(px, w, h, bits, &match, &pixels);
  else PackRows(px, w, h, bits, &match, &pixels);
  const int tableEntries = bits == 24 ? 0 : 1 << bits;
  auto* dib = new PackedDib(40 + tableEntries * 4 + pixels.size(), 0);
  std::uint8_t* p = dib->data();
  Put32(p, 40);
  Put32(p + 4, static_cast<std::uint32_t>(w));
  Put32(p + 8, static_cast<std::uint32_t>(h));
  Put16(p + 12, 1);
  Put16(p + 14, static_cast<unsigned>(bits));
  Put32(p + 16, static_cast<std::uint32_t>(dibType == 1 || dibType == 2 ? dibType : 0));
  Put32(p + 20, static_cast<std::uint32_t>(pixels.size()));
  PutColourTable(p + 40, palette, tableEntries, 4);
  if (!pixels.empty()) std::memcpy(p + 40 + tableEntries * 4, pixels.data(), pixels.size());
  return dib;
}

PackedDib* BitmapToCoreDib(HBITMAP bitmap, int bits) {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  if (bitmap == nullptr || !GetBitmapPixels(bitmap, &w, &h, &px)) return nullptr;
  if (w > 0xFFFF || h > 0xFFFF) return nullptr;  // the core header holds 16-bit sizes
  if (bits == 0) bits = 24;
  bits = NormalisedBits(bits);
  const std::vector<COLORREF>& palette = Palette(bits);
  Matcher match{palette, {}};
  std::vector<std::uint8_t> pixels;
  PackRows(px, w, h, bits, &match, &pixels);
  const int tableEntries = bits == 24 ? 0 : 1 << bits;
  auto* dib = new PackedDib(12 + tableEntries * 3 + pixels.size(), 0);
  std::uint8_t* p = dib->data();
  Put32(p, 12);
  Put16(p + 4, static_cast<unsigned>(w));
  Put16(p + 6, static_cast<unsigned>(h));
  Put16(p + 8, 1);
  Put16(p + 10, static_cast<unsigned>(bits));
  PutColourTable(p + 12, palette, tableEntries, 3);
  if (!pixels.empty()) std::memcpy(p + 12 + tableEntries * 3, pixels.data(), pixels.size());
  return dib;
}

std::vector<std::uint8_t> BmpFileHeader(const PackedDib& dib) {
  std::vector<std::uint8_t> header(14, 0);
  header[0] = 'B';
  header[1] = 'M';
  Put32(header.data() + 2, static_cast<std::uint32_t>(dib.size() + 14));
  Put32(header.data() + 10, static_cast<std::uint32_t>(14 + Get32(dib.data()) + DibPaletteSize(dib.data())));
  return header;
}

int WriteDibToBmpFile(const char* path, const PackedDib* dib) {
  if (path == nullptr || dib == nullptr || dib->size() < 12) return 0;
  const std::vector<std::uint8_t> header = BmpFileHeader(*dib);
  // Written into a new file under a unique name beside the target and renamed into place: a failed
  // write never leaves a truncated picture under the chosen name, and a link or file someone put
  // beside the target is never written through.
  char scratch[4096] = "";
  std::FILE* f = OpenScratchBeside(path, scratch, sizeof scratch);
  if (f == nullptr) return 0;
  const std::string partial = scratch;
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
            std::fwrite(dib->data(), 1, dib->size(), f) == dib->size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(partial.c_str(), path) == 0;
  if (!ok) std::remove(partial.c_str());
  return ok ? 1 : 0;
}

void FillPlaceableHeader(std::uint8_t header[22], int width, int height) {
  std::memset(header, 0, 22);
  Put16(header, 0xCDD7);
  Put16(header + 2, 0x9AC6);
  Put16(header + 10, static_cast<unsigned>(width) & 0xFFFF);
  Put16(header + 12, static_cast<unsigned>(height) & 0xFFFF);
  Put16(header + 14, 1000);
  unsigned sum = 0;
  for (int i = 0; i < 20; i += 2) sum ^= header[i] | (header[i + 1] << 8);
  Put16(header + 20, sum);
}
