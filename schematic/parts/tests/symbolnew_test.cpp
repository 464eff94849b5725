// The new-symbol dialog driven through its controls: a symbol from each source, the user's library
// current again afterwards, the default library kept between calls, refused and cancelled symbols,
// and the previews of the new-symbol and edit dialogs drawn on a paint.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "editing/sheetwindow.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboleditor.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symbolnew.h"
#include "parts/symbols/symboltable.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// Pixels of a symbol drawn inside a dialog control (its frame left out) after the dialog painted:
// neither the preview's white nor the dialog's own background; 0 when the preview area was not
// filled white at all, -1 when nothing could be read.
int InkInControl(const char* caption, int id) {
  HWND dialog = FindWindow(nullptr, caption);
  if (!dialog) return -1;
  InvalidateRect(dialog, nullptr, TRUE);
  UpdateWindow(dialog);
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  HDC dc = GetDC(dialog);
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  const bool read = plat::testkit::ReadDcPixels(dc, &w, &h, &pixels);
  ReleaseDC(dialog, dc);
  if (!read || w < 4 || h < 4) return -1;
  const COLORREF background = pixels[static_cast<size_t>(h - 2) * w + (w - 2)];
  int white = 0, ink = 0;
  for (int y = std::max(0, static_cast<int>(a.y) + 3); y < std::min(h, static_cast<int>(b.y) - 3); y++)
    for (int x = std::max(0, static_cast<int>(a.x) + 3); x < std::min(w, static_cast<int>(b.x) - 3); x++) {
      const COLORREF c = pixels[static_cast<size_t>(y) * w + x];
      if (c == RGB(255, 255, 255))
        white++;
      else if (c != background)
        ink++;
    }
  return white > 0 ? ink : 0;
}

class NewSymbol : public ::testing::Test {
 protected:
  TempDir dir;
  // Actions by dialog template, each used once; a function gives actions worked out when it opens.
  std::map<std::string, std::deque<std::function<std::string()>>> dialogs;
  std::vector<std::string> opened;
  std::vector<std::string> boxes;
  std::deque<std::string> answers;
  SymbolLibraryIndexEntry* userEntries = nullptr;

  void SetUp() override {
    UseProgramFolder(dir);
    gGridStep[0] = gGridStep[1] = 8;
    InitSymbolTable(0);
    ResetSymbolLibraryState();
    FreeNewSymbolLibrary();
    ASSERT_EQ(OpenSymbolsFolderLibrary("Digital.sym"), 1);  // the user's library
    userEntries = gSymbolLibrary.entries;
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "dialog") {
        opened.push_back(r.caption);
        auto& queue = dialogs[r.caption];
        if (queue.empty()) return std::nullopt;
        std::function<std::string()> next = queue.front();
        queue.pop_front();
        return next();
      }
      boxes.push_back(r.text);
      if (answers.empty()) return std::string("IDOK");
      std::string answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    FreeNewSymbolLibrary();
    CloseSymbolLibrary();
    InitSymbolTable(0);
  }
  void Answer(const std::string& dialog, const std::string& actions) {
    dialogs[dialog].push_back([actions] { return actions; });
  }
  void ExpectUserLibraryCurrent() {
    EXPECT_EQ(gSymbolLibrary.entries, userEntries);
    EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_USER);
    EXPECT_EQ(gSymbolDefinition.pins, nullptr);
  }
};

TEST_F(NewSymbol, EachSourceGivesItsSymbol) {
  struct Case {
    const char* source;
    std::function<std::string()> actions;
    std::string inner, innerActions;
    const char* name;
    int pins;
  };
  const std::vector<Case> cases = {
      {"auto shape (gain block)", [] { return std::string("set 101 amp; set 110 An amplifier; select 134 5; press IDOK"); },
       "", "", "AMP", 2},
      {"symbols list",
       [] {
         // Worked out while the dialog runs: its list is the default library's.
         return "select 135 " + std::to_string(FindSymbolInLibrary("RV")) +
                "; set 101 xres; set 112 2k; set 110 An amplifier; press IDOK";
       },
       "", "", "XRES", 2},
      {"custom", [] { return std::string("set 110 An amplifier; press 111; press IDOK"); }, "SYMBOL_EDIT_DLG",
       "set 101 mybox; set 103 R(0,0,32,16); press IDOK", "MYBOX", 0},
      {"digital function", [] { return std::string("set 101 ugate; set 110 An amplifier; press 120; press IDOK"); },
       "ULOGIC_SYMBOL_DLG", "select 102 1; press IDOK", "UGATE", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    dialogs["SYMBOL_NEW_DLG"].push_back(c.actions);
    if (!c.inner.empty()) Answer(c.inner, c.innerActions);
    SymbolRecord* symbol = NewSymbolDialog(nullptr);
    ASSERT_NE(symbol, nullptr) << (boxes.empty() ? "" : boxes.back());
    EXPECT_STREQ(symbol->name, c.name);
    EXPECT_STREQ(symbol->description, "An amplifier");
    EXPECT_EQ(symbol->kind, SYMBOL_KIND_PART);
    EXPECT_EQ(symbol->pinCount, c.pins);
    EXPECT_GT(symbol->commandCount, 0);
    ExpectUserLibraryCurrent();
    if (std::string(c.source) == "auto shape (gain block)") {
      EXPECT_EQ(symbol->pins[0].kind, 2);  // input on the left
      EXPECT_EQ(symbol->pins[1].kind, 4);  // output on the right
      EXPECT_EQ(symbol->rotatable, 1);
    } else if (std::string(c.source) == "symbols list") {
      EXPECT_STREQ(symbol->value, "2k");
      EXPECT_STREQ(symbol->spiceLetter, "R");  // the library symbol's letter stays
      EXPECT_STREQ(symbol->referencePrefix, "R");
    } else if (std::string(c.source) == "custom") {
      EXPECT_EQ(symbol->region[2], 32);
      EXPECT_EQ(symbol->region[3], 16);
    }
    FreeSymbolRecord(symbol);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(opened.front(), "SYMBOL_NEW_DLG");
}

TEST_F(NewSymbol, DefaultLibraryIsKeptAndTheUserLibraryComesBack) {
  // While the dialog runs the default library is current from the dialog's own copy.
  int stateSeen = -1;
  std::string fileSeen;
  dialogs["SYMBOL_NEW_DLG"].push_back([&] {
    stateSeen = gSymbolLibrary.state;
    fileSeen = gSymbolLibrary.filePath;
    return "select 135 " + std::to_string(FindSymbolInLibrary("CV")) + "; press IDCANCEL";
  });
  EXPECT_EQ(NewSymbolDialog(nullptr), nullptr);
  EXPECT_EQ(stateSeen, LIBRARY_STATE_KEPT);
  EXPECT_EQ(fileSeen, dir / "default.sym");
  ExpectUserLibraryCurrent();

  // The kept copy, with the symbols it loaded, serves the next call even when the file has gone.
  fs::rename(dir / "default.sym", dir / "default.sym.away");
  dialogs["SYMBOL_NEW_DLG"].push_back([] { return "select 135 " + std::to_string(FindSymbolInLibrary("CV")) + "; press IDOK"; });
  SymbolRecord* symbol = NewSymbolDialog(nullptr);
  EXPECT_EQ(opened.size(), 2u);
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->spiceLetter, "C");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ExpectUserLibraryCurrent();
  FreeSymbolRecord(symbol);

  // Without the kept copy and without the file: no dialog, no symbol, the user's library again.
  FreeNewSymbolLibrary();
  boxes.clear();
  EXPECT_EQ(NewSymbolDialog(nullptr), nullptr);
  EXPECT_EQ(opened.size(), 2u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Cannot open symbol library file"), std::string::npos);
  ExpectUserLibraryCurrent();

  // When the default library was current, it is current again.
  fs::rename(dir / "default.sym.away", dir / "default.sym");
  CloseSymbolLibrary();
  userEntries = nullptr;
  ASSERT_EQ(OpenDefaultSymbolLibrary(), 1);
  Answer("SYMBOL_NEW_DLG", "press IDCANCEL");
  EXPECT_EQ(NewSymbolDialog(nullptr), nullptr);
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_DEFAULT);
}

TEST_F(NewSymbol, CancelledLibraryChoiceAndRefusedSymbols) {
  // "Get Library Symbol" cancelled keeps the auto shape symbol as it was.
  Answer("SYMBOL_NEW_DLG", "select 134 0; press 115; press IDOK");
  Answer("SELECT_SYMBOL_DLG", "press IDCANCEL");
  SymbolRecord* symbol = NewSymbolDialog(nullptr);
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->name, "X");
  EXPECT_EQ(symbol->pinCount, 2);
  EXPECT_EQ(symbol->pins[0].kind, 2);
  FreeSymbolRecord(symbol);
  ExpectUserLibraryCurrent();

  // Cancelled without a symbol before: still none.
  Answer("SYMBOL_NEW_DLG", "press 115; press IDOK");
  Answer("SELECT_SYMBOL_DLG", "press IDCANCEL");
  EXPECT_EQ(NewSymbolDialog(nullptr), nullptr);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ExpectUserLibraryCurrent();

  // A symbol chosen in another library: that library is the user's one afterwards.
  Answer("SYMBOL_NEW_DLG", "set 101 xflop; press 115; press IDOK");
  Answer("SELECT_SYMBOL_DLG", "select 103 0; select 102 2; press IDOK");  // UDFF of Digital.sym
  symbol = NewSymbolDialog(nullptr);
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->name, "XFLOP");
  EXPECT_EQ(symbol->kind, SYMBOL_KIND_PART);
  EXPECT_GT(symbol->pinCount, 2);
  FreeSymbolRecord(symbol);
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_USER);
  EXPECT_EQ(gSymbolLibrary.filePath, dir / "Symbols/Digital.sym");
  EXPECT_EQ(gSymbolLibrary.entries, gSavedSymbolLibrary.entries);
  userEntries = gSymbolLibrary.entries;

  // An empty custom symbol fails validation: no symbol.
  Answer("SYMBOL_NEW_DLG", "press 111; press IDOK");
  Answer("SYMBOL_EDIT_DLG", "press IDCANCEL");
  EXPECT_EQ(NewSymbolDialog(nullptr), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Symbol X: invalid region coordinates");

  // "Edit current symbol?" answered No starts the custom symbol afresh.
  boxes.clear();
  answers.push_back("IDNO");
  Answer("SYMBOL_NEW_DLG", "select 134 2; press 111; press IDOK");
  Answer("SYMBOL_EDIT_DLG", "set 103 C(0,0,8); press IDOK");
  symbol = NewSymbolDialog(nullptr);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(boxes.front(), "Edit current symbol?");
  EXPECT_EQ(symbol->pinCount, 0);
  EXPECT_EQ(symbol->commandCount, 1);
  FreeSymbolRecord(symbol);
}

TEST_F(NewSymbol, PreviewsAreDrawnOnPaint) {
  // The pin editor opens over each dialog: the dialog beneath shows its symbol when painted.
  int newInk = -1, editInk = -1;
  Answer("SYMBOL_NEW_DLG", "select 134 0; press 106; press IDOK");
  dialogs["SYMBOL_PIN_DLG"].push_back([&] {
    newInk = InkInControl("New Symbol", 108);
    return std::string("set 114 IN; press IDOK");
  });
  SymbolRecord* symbol = NewSymbolDialog(nullptr);
  EXPECT_GT(newInk, 0);
  // The pins edited over an auto shape stay: the symbol is no longer generated over them.
  ASSERT_NE(symbol, nullptr);
  EXPECT_STREQ(symbol->pins[0].name, "IN");

  Answer("SYMBOL_EDIT_DLG", "press 105; press IDOK");
  dialogs["SYMBOL_PIN_DLG"].push_back([&] {
    editInk = InkInControl("Edit Symbol", 113);
    return std::string("press IDOK");
  });
  EXPECT_EQ(EditSymbol(nullptr, symbol, nullptr, "Edit Symbol"), 2);
  EXPECT_GT(editInk, 0);
  FreeSymbolRecord(symbol);
}

}  // namespace
