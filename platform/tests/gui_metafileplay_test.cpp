// Metafiles played onto a device context: pictures of both formats written record by record from
// the format descriptions, drawn into a 200 × 100 bitmap and read back pixel by pixel, and damaged
// metafiles that must neither crash nor draw past their damage.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "platform/wingdi.h"
#include "platform/winexport.h"

namespace {

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 100);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Canvas() {
    RECT r{0, 0, 200, 100};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  BOOL Play(const std::vector<std::uint8_t>& bytes, bool enhanced) {
    RECT r{0, 0, 200, 100};
    return PlayMetafileBytes(dc, bytes.data(), bytes.size(), enhanced, &r);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  int Count(COLORREF c, int l = 0, int t = 0, int r = 200, int b = 100) const {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += At(x, y) == c;
    return n;
  }
  bool Blank() const { return Count(RGB(255, 255, 255)) == 200 * 100; }
};

struct Writer {
  std::vector<std::uint8_t> bytes;
  void U16(unsigned v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Poke32(size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

// ---- Windows format: a record is its size in words, its function and its 16-bit parameters.
struct Wmf : Writer {
  explicit Wmf(bool placeable) {
    if (placeable) {
      U32(0x9AC6CDD7);
      for (unsigned v : {0u, 0u, 0u, 1000u, 500u, 1000u, 0u, 0u}) U16(v);
      unsigned sum = 0;
      for (size_t i = 0; i < 20; i += 2) sum ^= bytes[i] | bytes[i + 1] << 8;
      U16(sum);
    }
    for (unsigned v : {1u, 9u, 0x300u, 0u, 0u, 8u, 0u, 0u, 0u}) U16(v);
  }
  void Record(unsigned function, std::vector<int> params) {
    U32(static_cast<std::uint32_t>(3 + params.size()));
    U16(function);
    for (int p : params) U16(static_cast<unsigned>(p));
  }
  static std::vector<int> Color(COLORREF c) { return {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)}; }
  void Brush(COLORREF c) {
    std::vector<int> p{0};
    for (int v : Color(c)) p.push_back(v);
    p.push_back(0);
    Record(0x02FC, p);
  }
  void Pen(int style, COLORREF c, int width = 0) {
    std::vector<int> p{style, width, 0};
    for (int v : Color(c)) p.push_back(v);
    Record(0x02FA, p);
  }
};

// The picture both formats draw, in logical units 1000 × 500 over the 200 × 100 pixels: a red
// rectangle in the top left quarter, a blue ellipse in the right half, a green triangle below the
// rectangle and a black line between the two.
void ExpectPicture(const Canvas& c) {
  EXPECT_EQ(c.At(50, 25), RGB(255, 0, 0));
  EXPECT_EQ(c.At(150, 50), RGB(0, 0, 255));
  EXPECT_EQ(c.At(102, 98), RGB(255, 255, 255));  // outside the ellipse, in its box's corner
  EXPECT_EQ(c.At(50, 90), RGB(0, 160, 0));
  EXPECT_EQ(c.At(5, 90), RGB(255, 255, 255));    // beside the triangle
  int dark = 255;
  for (int y = 53; y <= 57; ++y) dark = std::min(dark, static_cast<int>(GetRValue(c.At(25, y))));
  EXPECT_LT(dark, 128) << "the line";
}

TEST(MetafilePlayback, AWindowsMetafileDrawsItsShapesWithItsObjects) {
  for (bool placeable : {true, false}) {
    SCOPED_TRACE(placeable);
    Wmf m(placeable);
    m.Record(0x020B, {0, 0});
    m.Record(0x020C, {500, 1000});
    m.Brush(RGB(255, 0, 0));      // slot 0
    m.Pen(5, 0);                  // slot 1: the null pen
    m.Record(0x012D, {0});
    m.Record(0x012D, {1});
    m.Record(0x041B, {250, 500, 0, 0});
    m.Brush(RGB(0, 0, 255));      // slot 2
    m.Record(0x012D, {2});
    m.Record(0x01F0, {0});        // slot 0 free again
    m.Record(0x0418, {500, 1000, 0, 500});
    m.Brush(RGB(0, 160, 0));      // the lowest free slot: 0
    m.Record(0x012D, {0});
    m.Record(0x0324, {3, 0, 500, 250, 300, 500, 500});
    m.Pen(0, RGB(0, 0, 0), 10);   // slot 3
    m.Record(0x012D, {3});
    m.Record(0x0214, {275, 0});
    m.Record(0x0213, {275, 500});
    m.Record(0x0000, {});
    Canvas c;
    ASSERT_TRUE(c.Play(m.bytes, false));
    ExpectPicture(c);
  }
}

// Text of both kinds of text record lands where its alignment puts it; a text record of the
// current position moves it on.
TEST(MetafilePlayback, WindowsMetafileTextIsPlacedByItsAlignment) {
  struct Case { bool ext; unsigned align; int left, right; } cases[] = {
      {false, 0, 100, 170},       // left edge at the reference point
      {true, 2, 30, 100},         // TA_RIGHT: right edge at it
      {false, 6, 65, 135},        // TA_CENTER: around it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.align);
    Wmf m(true);
    m.Record(0x020C, {500, 1000});
    // A font 150 units (30 pixels) high, no escapement, weight 700, face "Sans".
    std::vector<int> font{-150, 0, 0, 0, 700, 0, 0, 0, 0, 'S' | 'a' << 8, 'n' | 's' << 8, 0};
    font.resize(9 + 16, 0);
    m.Record(0x02FB, font);
    m.Record(0x012D, {0});
    m.Record(0x0102, {1});        // transparent
    m.Record(0x012E, {static_cast<int>(k.align | 24)});
    if (k.ext) m.Record(0x0A32, {300, 500, 2, 0, 'W' | 'W' << 8});
    else m.Record(0x0521, {2, 'W' | 'W' << 8, 300, 500});
    Canvas c;
    ASSERT_TRUE(c.Play(m.bytes, false));
    const int inside = c.Count(RGB(255, 255, 255), k.left, 25, k.right, 66);
    const int everywhere = c.Count(RGB(255, 255, 255));
    EXPECT_EQ(inside - (k.right - k.left) * 41, everywhere - 200 * 100) << "ink outside the expected span";
    EXPECT_LT(everywhere, 200 * 100 - 50) << "no text drawn";
  }
}

// ---- Enhanced format: a record is its type, its size in bytes and its fields.
struct Emf : Writer {
  Emf() {
    // Header: bounds, a frame of 20 × 10 mm, the signature, a reference device of 10 pixels a
    // millimetre: the frame is 200 × 100 reference pixels.
    for (std::uint32_t v : {1u, 88u, 0u, 0u, 199u, 99u, 0u, 0u, 2000u, 1000u, 0x464D4520u, 0x10000u, 0u, 0u, 8u, 0u, 0u,
                            0u, 1000u, 1000u, 100u, 100u})
      U32(v);
  }
  void Record(std::uint32_t type, std::vector<std::uint32_t> fields) {
    U32(type);
    U32(static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::uint32_t f : fields) U32(f);
  }
  // A record of 16-bit points: bounds, count, points.
  void Points16(std::uint32_t type, std::vector<int> xy) {
    const size_t start = bytes.size();
    U32(type);
    U32(0);
    for (int i = 0; i < 4; ++i) U32(0);
    U32(static_cast<std::uint32_t>(xy.size() / 2));
    for (int v : xy) U16(static_cast<unsigned>(v));
    while ((bytes.size() - start) % 4) bytes.push_back(0);
    Poke32(start + 4, static_cast<std::uint32_t>(bytes.size() - start));
  }
  void Text(int x, int y, const std::u16string& text) {
    const size_t start = bytes.size();
    U32(84);
    U32(0);
    for (int i = 0; i < 4; ++i) U32(0);
    U32(1);            // graphics mode
    U32(0);
    U32(0);            // scales
    U32(static_cast<std::uint32_t>(x));
    U32(static_cast<std::uint32_t>(y));
    U32(static_cast<std::uint32_t>(text.size()));
    U32(76);           // the text's offset
    U32(0);            // options
    for (int i = 0; i < 4; ++i) U32(0);
    U32(0);            // no spacing
    for (char16_t ch : text) U16(ch);
    while ((bytes.size() - start) % 4) bytes.push_back(0);
    Poke32(start + 4, static_cast<std::uint32_t>(bytes.size() - start));
  }
  void End() {
    Record(14, {0, 16, 20});
    Poke32(48, static_cast<std::uint32_t>(bytes.size()));
  }
};

std::vector<std::uint32_t> FontRecord(std::uint32_t index, int height) {
  std::vector<std::uint32_t> f(1 + 23, 0);
  f[0] = index;
  f[1] = static_cast<std::uint32_t>(height);
  f[5] = 400;
  f[8] = 'S' | 'a' << 16;
  f[9] = 'n' | 's' << 16;
  return f;
}

TEST(MetafilePlayback, AnEnhancedMetafileDrawsShapesPathsTextAndBitmaps) {
  Emf m;
  m.Record(17, {8});                         // anisotropic
  m.Record(9, {1000, 500});
  m.Record(11, {200, 100});
  m.Record(39, {1, 0, RGB(255, 0, 0), 0});
  m.Record(37, {1});
  m.Record(37, {0x80000008});                // the stock null pen
  m.Record(43, {0, 0, 500, 250});
  m.Record(39, {2, 0, RGB(0, 0, 255), 0});
  m.Record(37, {2});
  m.Record(42, {500, 0, 1000, 500});
  m.Record(39, {3, 0, RGB(0, 160, 0), 0});
  m.Record(37, {3});
  m.Points16(86, {0, 500, 250, 300, 500, 500});
  m.Record(38, {4, 0, 10, 0, RGB(0, 0, 0)});
  m.Record(37, {4});
  m.Record(27, {0, 275});
  m.Record(54, {500, 275});
  // A path: a square filled with the stock black brush.
  m.Record(37, {0x80000004});
  m.Record(37, {0x80000008});
  m.Record(59, {});
  m.Record(27, {300, 100});
  m.Record(54, {400, 100});
  m.Record(54, {400, 200});
  m.Record(54, {300, 200});
  m.Record(61, {});
  m.Record(60, {});
  m.Record(62, {0, 0, 0, 0});
  // Yellow text inside the ellipse.
  m.Record(82, FontRecord(5, -100));
  m.Record(37, {5});
  m.Record(24, {RGB(255, 255, 0)});
  m.Record(18, {1});
  m.Text(550, 200, u"WW");
  // A bitmap of two pixels, magenta and cyan, in the top right corner.
  std::vector<std::uint32_t> stretch = {0, 0, 0, 0, 900, 0, 0, 0, 2, 1, 80, 40, 120, 8, 0, 0xCC0020, 100, 50};
  const std::uint32_t header[] = {40, 2, 1, 1 | 24 << 16, 0, 8, 0, 0, 0, 0};
  stretch.insert(stretch.end(), std::begin(header), std::end(header));
  // The row of bits: magenta (blue, green, red) then cyan, padded to four bytes.
  stretch.push_back(0xFFFF00FF);
  stretch.push_back(0x000000FF);
  m.Record(81, stretch);
  m.End();
  Canvas c;
  ASSERT_TRUE(c.Play(m.bytes, true));
  ExpectPicture(c);
  EXPECT_EQ(c.At(70, 30), RGB(0, 0, 0));
  EXPECT_EQ(c.At(57, 30), RGB(255, 0, 0));
  EXPECT_GT(c.Count(RGB(255, 255, 0), 105, 35, 160, 65), 30);
  EXPECT_EQ(c.Count(RGB(255, 255, 0), 0, 0, 105, 100), 0);
  EXPECT_EQ(c.At(185, 5), RGB(255, 0, 255));
  EXPECT_EQ(c.At(195, 5), RGB(0, 255, 255));
}

// Damaged and hostile metafiles: bytes that are no metafile are refused; a metafile damaged
// after its header keeps what came before the damage and draws nothing of what follows.
TEST(MetafilePlayback, DamagedMetafilesAreReadOnlyAsFarAsTheyHold) {
  auto redBox = [](Emf& m) {
    m.Record(39, {1, 0, RGB(255, 0, 0), 0});
    m.Record(37, {1});
    m.Record(37, {0x80000008});
    m.Record(43, {0, 0, 100, 50});
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool enhanced;
    bool played;
    int red;  // red pixels expected
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, true, false, 0});
  cases.push_back({"text", {'h', 'e', 'l', 'l', 'o'}, false, false, 0});
  {
    Emf m;
    m.bytes[40] = 'X';  // signature
    cases.push_back({"wrong signature", m.bytes, true, false, 0});
  }
  {
    Emf m;
    m.Poke32(4, 0x7FFFFFF0);  // header longer than the file
    cases.push_back({"header size", m.bytes, true, false, 0});
  }
  {
    Emf m;
    redBox(m);
    m.Record(43, {0, 50, 100, 100});
    m.bytes.resize(m.bytes.size() - 4);  // the second rectangle cut short
    cases.push_back({"truncated record", m.bytes, true, true, 100 * 50});
  }
  {
    Emf m;
    redBox(m);
    m.Record(8, {0, 0, 0, 0, 0x40000000, 0x40000000, 3});  // counts far beyond the record
    m.Record(90, {0, 0, 0, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF});
    m.Record(86, {0, 0, 0, 0, 0x3FFFFFFF});
    m.Record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0});  // text beyond the record
    m.Record(81, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 0xFFFFFFF0, 90, 4, 0, 0xCC0020, 10, 10});
    m.Record(37, {0x7FFFFFFF});      // an object that was never made
    m.Record(40, {12345});
    m.Record(35, {0x7FC00000, 0, 0, 0x7FC00000, 0, 0});  // a transform of NaNs is refused
    m.Record(34, {static_cast<std::uint32_t>(-1000)});  // restoring a state never saved
    m.Record(43, {100, 50, 200, 100});
    m.End();
    cases.push_back({"counts beyond the record", m.bytes, true, true, 2 * 100 * 50});
  }
  {
    Emf m;
    redBox(m);
    m.Record(43, {static_cast<std::uint32_t>(-2000000000), static_cast<std::uint32_t>(-2000000000), 2000000000, 2000000000});  // far off the picture: left out
    m.Record(0, {});                                                  // a record of no size
    m.bytes.resize(m.bytes.size() - 4);
    m.bytes.insert(m.bytes.end(), {0, 0, 0, 0});
    m.Record(43, {100, 50, 200, 100});
    cases.push_back({"record of size zero", m.bytes, true, true, 100 * 50});
  }
  {
    Wmf m(true);
    m.Record(0x020C, {100, 200});
    m.Brush(RGB(255, 0, 0));
    m.Record(0x012D, {0});
    m.Pen(5, 0);
    m.Record(0x012D, {1});
    m.Record(0x041B, {50, 100, 0, 0});
    m.Record(0x0324, {60000, 1, 2});          // more points than the record has
    m.Record(0x0538, {3, 60000, 60000, 60000});
    m.Record(0x0521, {60000, 0});             // text longer than the record
    m.Record(0x0F43, {0x20, 0xCC, 0, 1, 1, 0, 0, 10, 10, 0, 0, 40, 0});  // a bitmap header cut short
    for (int i = 0; i < 100; ++i) m.Record(0x001E, {});   // more saved states than are kept
    m.Record(0x0127, {-32768});
    m.U32(0x7FFFFFFF);                        // a record larger than the file
    m.U16(0x041B);
    cases.push_back({"windows format", m.bytes, false, true, 100 * 50});
  }
  {
    Wmf m(false);
    m.bytes[2] = 5;  // header size
    cases.push_back({"windows header", m.bytes, false, false, 0});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c;
    EXPECT_EQ(c.Play(k.bytes, k.enhanced) != FALSE, k.played);
    EXPECT_EQ(c.Count(RGB(255, 0, 0)), k.red);
    if (!k.played) {
      EXPECT_TRUE(c.Blank());
    }
  }
  // A surface or a rectangle that cannot take the picture.
  Canvas c;
  Emf m;
  redBox(m);
  RECT huge{0, 0, 100000, 100000}, empty{10, 10, 10, 20};
  EXPECT_FALSE(PlayMetafileBytes(c.dc, m.bytes.data(), m.bytes.size(), TRUE, &huge));
  EXPECT_FALSE(PlayMetafileBytes(c.dc, m.bytes.data(), m.bytes.size(), TRUE, &empty));
  EXPECT_TRUE(c.Blank());
}

}  // namespace
