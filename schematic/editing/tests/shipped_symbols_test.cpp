// Every symbol of the libraries shipped with the editor, drawn as a placed part at 100 % and 200 %:
// pin names and attribute texts stay clear of the symbol's lines and of each other, and each
// library draws the same picture as its golden image.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "core/pages.h"
#include "core/strings.h"
#include "editing/drawing.h"
#include "editing/interpreter.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbolfile.h"
#include "platform/testkit.h"
#include "sheet_support.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kCellWidth = 200, kCellHeight = 160;  // world units around each symbol

std::string Shipped(const std::string& name) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/data/" + name;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  // True when the boxes come closer than the gap (in pixels) to each other.
  bool Near(const Box& o, int gap) const {
    return !Empty() && !o.Empty() && left - gap <= o.right && o.left - gap <= right && top - gap <= o.bottom &&
           o.top - gap <= bottom;
  }
};

// A memory bitmap as the sheet at a fixed zoom, with the view origin at (0, 0).
class Canvas {
 public:
  Canvas(int width, int height, int zoom) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    gPageViewSettings = PageViewSettings{static_cast<short>(zoom), 1, 1, 1, 0, 1};
    gViewOrigin[0] = gViewOrigin[1] = 0;
    gSheetDC = dc_;
    gDrawFont.font = nullptr;
    gPenState.pen = nullptr;
    RECT r{0, 0, width, height};
    SetupDrawContext(r, OUTPUT_SCREEN);
    ApplyZoom();
    Clear();
  }
  ~Canvas() {
    ReleaseDrawPen();
    ReleaseSheetFont();
    gSheetDC = nullptr;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear() {
    RECT r{0, 0, width_, height_};
    FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> pixels;
    ReadInto(&pixels);
    return pixels;
  }
  // The same into a vector of the caller's, which one of the canvas's size takes without being
  // made afresh: a symbol's texts are measured in many pictures one after the other.
  void ReadInto(std::vector<COLORREF>* pixels) {
    int w = 0, h = 0;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc_, &w, &h, pixels));
  }
  int width_, height_;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A part of the symbol as the Insert Part command makes it, with its first parameter text shown.
struct PlacedPart {
  char parameter[16] = "p1=1";
  PartRecord part{};
  PlacedPart(SymbolRecord* symbol, int x, int y) {
    part.symbol = symbol;
    std::snprintf(part.reference, sizeof part.reference, "%s1", symbol->referencePrefix[0] ? symbol->referencePrefix : "U");
    std::snprintf(part.value, sizeof part.value, "%s", symbol->value);
    // An I/O pin is placed with its name as the value.
    if (symbol->kind == SYMBOL_KIND_IO_PIN && part.value[0] == '\0') std::snprintf(part.value, sizeof part.value, "IN");
    part.parameterText[0] = parameter;
    part.parameterShown[0] = 1;
    part.position[0] = x;
    part.position[1] = y;
  }
};

// Where the symbol goes so that its region is in the middle of a cell, on the grid.
void CellPosition(const SymbolRecord& s, int cellX, int cellY, int* x, int* y) {
  *x = cellX + ((kCellWidth - (s.region[0] + s.region[2])) / 2 / 8) * 8;
  *y = cellY + ((kCellHeight - (s.region[1] + s.region[3])) / 2 / 8) * 8;
}

Box InkBox(const std::vector<COLORREF>& now, const std::vector<COLORREF>* without, int width) {
  Box box;
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] == kWhite) continue;
    if (without != nullptr && (*without)[i] != kWhite) continue;
    box.Add(static_cast<int>(i % width), static_cast<int>(i / width));
  }
  return box;
}

// The symbol with only the given commands and pins, sharing everything else.
SymbolRecord Reduced(const SymbolRecord& s, DrawCommand* commands, int commandCount, SymbolPin* pins, int pinCount) {
  SymbolRecord r = s;
  r.commands = commands;
  r.commandCount = commandCount;
  r.pins = pins;
  r.pinCount = pinCount;
  return r;
}

// Checks one symbol at one zoom: every text (pin names, attribute texts) is measured alone, and
// no text's box holds a pixel of the symbol's lines or meets another text's box.
void ExpectTextsClear(SymbolRecord* symbol, int zoom) {
  Canvas canvas(kCellWidth * 2, kCellHeight * 2, zoom);
  int x = 0, y = 0;
  CellPosition(*symbol, 0, 0, &x, &y);
  PlacedPart placed(symbol, x, y);
  DrawPartShape(&placed.part, 1);  // lines, pins and connection marks without texts
  std::vector<COLORREF> body = canvas.Pixels();
  struct Text { std::string what; Box box; };
  std::vector<Text> texts;
  std::vector<COLORREF> bare, now;
  DrawCommand move{};
  move.letter = 'M';
  for (int i = 0; i < symbol->pinCount; ++i) {
    if (symbol->pins[i].name[0] == '\0') continue;
    SymbolPin pin = symbol->pins[i];
    SymbolRecord one = Reduced(*symbol, &move, 1, &pin, 1);
    placed.part.symbol = &one;
    canvas.Clear();
    pin.name[0] = '\0';
    DrawPartShape(&placed.part, 0);
    canvas.ReadInto(&bare);
    canvas.Clear();
    pin = symbol->pins[i];
    DrawPartShape(&placed.part, 0);
    canvas.ReadInto(&now);
    texts.push_back(Text{std::string("pin name ") + pin.name, InkBox(now, &bare, canvas.width_)});
  }
  for (int i = 0; i < symbol->commandCount; ++i) {
    DrawCommand c = symbol->commands[i];
    if (c.letter != 'L' && c.letter != 'T') continue;
    DrawCommand pair[2] = {symbol->commands[i], symbol->commands[i]};
    int n = 1;
    if (c.letter == 'T') {  // a text at the point of the move before it
      for (int j = i - 1; j >= 0; --j)
        if (symbol->commands[j].letter == 'M' || symbol->commands[j].letter == 'V') {
          pair[0] = symbol->commands[j];
          pair[0].letter = 'M';
          n = 2;
          break;
        }
    }
    SymbolRecord one = Reduced(*symbol, n == 2 ? pair : &pair[1], n, nullptr, 0);
    placed.part.symbol = &one;
    canvas.Clear();
    DrawPartShape(&placed.part, 0);
    canvas.ReadInto(&now);
    Box box = InkBox(now, nullptr, canvas.width_);
    if (!box.Empty()) texts.push_back(Text{std::string("text command ") + std::to_string(i), box});
  }
  placed.part.symbol = symbol;
  // A text keeps one pixel of white around it from the lines, and two from another text, so
  // that neither touches nor runs into the next.
  for (size_t a = 0; a < texts.size(); ++a) {
    const Box& b = texts[a].box;
    int touching = 0;
    for (int py = std::max(b.top - 1, 0); py <= std::min(b.bottom + 1, canvas.height_ - 1); ++py)
      for (int px = std::max(b.left - 1, 0); px <= std::min(b.right + 1, canvas.width_ - 1); ++px)
        touching += body[static_cast<size_t>(py) * canvas.width_ + px] != kWhite;
    EXPECT_EQ(touching, 0) << symbol->name << ": " << texts[a].what << " lies on the symbol's lines";
    for (size_t o = a + 1; o < texts.size(); ++o)
      EXPECT_FALSE(b.Near(texts[o].box, 2)) << symbol->name << ": " << texts[a].what << " runs into " << texts[o].what;
  }
}

class ShippedSymbolsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen_.push_back(r.text);
      return std::nullopt;
    });
    InitDefaultFont();
    ASSERT_EQ(ReadSymbolLibraryText(Shipped(GetParam()).c_str(), &library_), 1);
    ASSERT_GT(library_.count, 0);
  }
  void TearDown() override {
    FreeSymbolLibraryText(&library_);
    plat::testkit::SetHook(nullptr);
  }
  std::string ImageName(int zoom) const {
    std::string name = GetParam();
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "symbols_" + name + (zoom == ZOOM_100 ? "_100" : "_200");
  }

  SymbolLibraryText library_{};
  std::vector<std::string> seen_;
};

TEST_P(ShippedSymbolsTest, TextsClearOfLinesAndOfEachOther) {
  for (int zoom : {ZOOM_100, ZOOM_200}) {
    SCOPED_TRACE(zoom == ZOOM_100 ? "100 %" : "200 %");
    for (int i = 0; i < library_.count; ++i) ExpectTextsClear(library_.records[i], zoom);
  }
  EXPECT_TRUE(seen_.empty());
}

// One picture of the whole library: each symbol placed in its own cell under its name.
TEST_P(ShippedSymbolsTest, Images) {
  for (int zoom : {ZOOM_100, ZOOM_200}) {
    const int factor = zoom == ZOOM_100 ? 1 : 2, columns = zoom == ZOOM_100 ? 6 : 4;
    const int rows = (library_.count + columns - 1) / columns;
    Canvas canvas(columns * kCellWidth * factor, rows * kCellHeight * factor, zoom);
    for (int i = 0; i < library_.count; ++i) {
      SymbolRecord* s = library_.records[i];
      const int cellX = (i % columns) * kCellWidth, cellY = (i / columns) * kCellHeight;
      SetPenAttributes(0, 1, 7);
      MoveToWorld(cellX, cellY);
      LineToWorld(cellX + kCellWidth - 1, cellY);
      LineToWorld(cellX + kCellWidth - 1, cellY + kCellHeight - 1);
      SetDrawTextColor(8);
      SetTextVertical(0);
      SetFontSize(14);
      SetSheetTextAlignment(0, 2);
      MoveToWorld(cellX + 4, cellY + 2);
      DrawSheetTextAtCurrentPos(s->name);
      int x = 0, y = 0;
      CellPosition(*s, cellX, cellY, &x, &y);
      PlacedPart placed(s, x, y);
      DrawPartShape(&placed.part, 0);
    }
    ExpectGolden(ImageName(zoom), canvas.width_, canvas.height_, canvas.Pixels());
  }
  EXPECT_TRUE(seen_.empty());
}

// The model database's symbols that user parts are given (subcircuits, S-parameter and IBIS
// parts, all named from X) keep their texts clear of their lines and of each other: the value
// under the box, pin names on both sides of it.
TEST(ModelDatabaseSymbolsTest, UserPartSymbolsKeepTheirTextsClear) {
  std::vector<std::string> seen;
  plat::testkit::SetHook([&seen](const plat::testkit::Request& r) -> std::optional<std::string> {
    seen.push_back(r.text);
    return std::nullopt;
  });
  InitDefaultFont();
  SymbolLibraryText library{};
  ASSERT_EQ(ReadSymbolLibraryText(Shipped("QUORVELL.SYM").c_str(), &library), 1);
  int checked = 0;
  for (int zoom : {ZOOM_100, ZOOM_200}) {
    SCOPED_TRACE(zoom == ZOOM_100 ? "100 %" : "200 %");
    for (int i = 0; i < library.count; ++i) {
      if (library.records[i]->name[0] != 'X') continue;
      ExpectTextsClear(library.records[i], zoom);
      checked++;
    }
  }
  EXPECT_GT(checked, 2 * 40);
  FreeSymbolLibraryText(&library);
  plat::testkit::SetHook(nullptr);
  EXPECT_TRUE(seen.empty());
}

// An I/O pin shows its name, which the part holds as its value, and not the designator it is
// numbered with.
TEST(IoPinSymbolTest, DrawsThePinNameNotItsDesignator) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return std::nullopt; });
  InitDefaultFont();
  SymbolLibraryText library{};
  ASSERT_EQ(ReadSymbolLibraryText(Shipped("app.sym").c_str(), &library), 1);
  for (const char* name : {"PINL", "PINR"}) {
    SCOPED_TRACE(name);
    SymbolRecord* symbol = nullptr;
    for (int i = 0; i < library.count; ++i)
      if (std::strcmp(library.records[i]->name, name) == 0) symbol = library.records[i];
    ASSERT_NE(symbol, nullptr);
    Canvas canvas(200, 100, ZOOM_200);
    auto draw = [&](const char* reference, const char* value) {
      PlacedPart placed(symbol, 50, 25);
      std::snprintf(placed.part.reference, sizeof placed.part.reference, "%s", reference);
      std::snprintf(placed.part.value, sizeof placed.part.value, "%s", value);
      placed.part.parameterShown[0] = 0;
      canvas.Clear();
      DrawPartShape(&placed.part, 0);
      return canvas.Pixels();
    };
    const std::vector<COLORREF> named = draw("P1", "IN");
    EXPECT_EQ(named, draw("", "IN")) << "the designator is drawn";
    EXPECT_NE(named, draw("P1", "")) << "the name is not drawn";
  }
  FreeSymbolLibraryText(&library);
  plat::testkit::SetHook(nullptr);
}

// A subcircuit's name and description stay out of the ruler margins, where the zone letters are:
// an area at the top or bottom of the sheet has them drawn inside it.
TEST(BlockAreaTextTest, NameAndDescriptionStayOutOfTheRulerMargins) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return std::nullopt; });
  InitDefaultFont();
  Canvas canvas(600, 400, ZOOM_100);
  const int H = gSheetExtents.height, margin = gRulerMargin[1];
  CircuitBlock block;
  InitCircuitBlock(&block);
  CopyText(block.name, "FILTER", sizeof block.name);
  block.border = 1;
  struct Case { const char* where; int y1, y2; };
  for (const Case& c : {Case{"top", margin + 8, margin + 88}, Case{"bottom", H - margin - 88, H - margin - 8}}) {
    SCOPED_TRACE(c.where);
    gViewOrigin[0] = 0;
    gViewOrigin[1] = c.y1 < H / 2 ? 0 : H - 300;
    RECT r{0, 0, 600, 400};
    SetupDrawContext(r, OUTPUT_SCREEN);
    ApplyZoom();
    block.area[0] = 96;
    block.area[1] = c.y1;
    block.area[2] = 296;
    block.area[3] = c.y2;
    auto draw = [&](const char* description) {
      block.description = const_cast<char*>(description);
      canvas.Clear();
      DrawBlockArea(&block, 0);
      block.description = nullptr;
      return canvas.Pixels();
    };
    const std::vector<COLORREF> with = draw("first-order low-pass");
    EXPECT_NE(with, draw(nullptr)) << "the description is not drawn";
    const int inner = WorldToDevice(0, c.y1 < H / 2 ? margin : H - margin).y;
    int inMargin = 0;
    for (int y = 0; y < canvas.height_; ++y)
      for (int x = 0; x < canvas.width_; ++x)
        if ((c.y1 < H / 2 ? y < inner : y > inner) && with[static_cast<size_t>(y) * canvas.width_ + x] != kWhite) inMargin++;
    EXPECT_EQ(inMargin, 0);
  }
  // A new subcircuit holds nothing yet: its area is empty and nothing is drawn for it, neither
  // the frame nor its name and description at the corner of the sheet.
  gViewOrigin[0] = gViewOrigin[1] = 0;
  RECT r{0, 0, 600, 400};
  SetupDrawContext(r, OUTPUT_SCREEN);
  ApplyZoom();
  for (const std::vector<int>& empty : {std::vector<int>{0, 0, 0, 0}, std::vector<int>{96, 120, 96, 200}, std::vector<int>{96, 120, 296, 120}}) {
    for (int i = 0; i < 4; ++i) block.area[i] = empty[static_cast<size_t>(i)];
    block.description = const_cast<char*>("first-order low-pass");
    canvas.Clear();
    const std::vector<COLORREF> blank = canvas.Pixels();
    DrawBlockArea(&block, 0);
    block.description = nullptr;
    EXPECT_EQ(canvas.Pixels(), blank) << empty[0] << "," << empty[1] << "," << empty[2] << "," << empty[3];
  }
  plat::testkit::SetHook(nullptr);
}

// A symbol made in the symbol editor and saved into a library (the library its tests wrote) draws
// as a placed part like its golden image.
TEST(EditedSymbolTest, PlacedPartDrawsAsItsGoldenImage) {
  std::vector<std::string> seen;
  plat::testkit::SetHook([&seen](const plat::testkit::Request& r) -> std::optional<std::string> {
    seen.push_back(r.text);
    return std::nullopt;
  });
  InitDefaultFont();
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  ASSERT_EQ(LoadSymbolFromFile((std::string(source) + "/schematic/parts/tests/fixtures/edited.sym").c_str(), &symbol), 1);
  {
    Canvas canvas(kCellWidth, kCellHeight, ZOOM_200);
    PlacedPart placed(&symbol, 40, 40);
    DrawPartShape(&placed.part, 0);
    ExpectGolden("edited_symbol_200", canvas.width_, canvas.height_, canvas.Pixels());
  }
  ClearSymbolRecord(&symbol);
  plat::testkit::SetHook(nullptr);
  EXPECT_TRUE(seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Libraries, ShippedSymbolsTest, ::testing::Values("default.sym", "app.sym", "Symbols/Digital.sym"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           return n == "default.sym" ? std::string("Default") : n == "app.sym" ? std::string("Application")
                                                                                               : std::string("Digital");
                         });

}  // namespace
