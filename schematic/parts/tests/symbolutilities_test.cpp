// "Symbol Utility Functions" driven through its lists and buttons: a library symbol edited joins
// the symbols in use and leaves the library file alone, a symbol in use is renamed in place, a
// symbol that parts use is not deleted, and a library symbol cannot be deleted here.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "core/pages.h"
#include "netlist/blocks.h"
#include "parts/commands.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symbolnew.h"
#include "parts/symbols/symboltable.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

class SymbolUtilities : public ::testing::Test {
 protected:
  TempDir dir;
  std::deque<std::string> dialogs;
  std::deque<std::string> answers;
  std::vector<std::string> boxes;
  void SetUp() override {
    UseProgramFolder(dir);
    InitPageTables();
    ResetCircuitBlocks();
    InitSymbolTable(0);
    ResetSymbolLibraryState();
    ASSERT_EQ(OpenDefaultSymbolLibrary(), 1);
    testsupport::AnswerFromQueues(dialogs, answers, boxes);
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    FreeAllParts();
    FreeCircuitBlocks();
    InitSymbolTable(0);
    InitPageTables();
    CloseSymbolLibrary();
    FreeNewSymbolLibrary();
  }
  bool Saw(const std::string& text) const {
    for (const auto& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SymbolUtilities, EditingALibrarySymbolAddsACopyToTheSymbolsInUse) {
  const std::string library = ReadFile(dir / "default.sym");
  const int line = FindSymbolInLibrary("R");
  ASSERT_GE(line, 0);
  dialogs.push_back("select 102 " + std::to_string(line) + "; press 107; press IDOK");
  dialogs.push_back("set 102 Changed resistor; press IDOK");  // the edit dialog
  ShowSymbolUtilities(nullptr);
  ASSERT_EQ(gSymbolTable.count, 1);
  EXPECT_EQ(gSymbolTable.entries[0].kind, SYMBOL_USE_GENERATED);
  EXPECT_STREQ(gSymbolTable.entries[0].symbol->description, "Changed resistor");
  EXPECT_EQ(ReadFile(dir / "default.sym"), library);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // Renamed in place: the table entry takes the new name when the question is answered No.
  answers.push_back("IDNO");
  dialogs.push_back("select 103 0; press 107; press IDOK");
  dialogs.push_back("set 101 RNEW; press IDOK");
  ShowSymbolUtilities(nullptr);
  EXPECT_TRUE(Saw("Do you want to add symbol RNEW as a new symbol?"));
  ASSERT_EQ(gSymbolTable.count, 1);
  EXPECT_STREQ(gSymbolTable.entries[0].name, "RNEW");
  EXPECT_STREQ(gSymbolTable.entries[0].symbol->name, "RNEW");
}

TEST_F(SymbolUtilities, DeletingKeepsWhatIsInUseAndLibrarySymbols) {
  SymbolRecord* used = LoadLibrarySymbol(FindSymbolInLibrary("R"), "R");
  ASSERT_NE(used, nullptr);
  SymbolRecord* copy = CloneSymbolRecord(used);
  ASSERT_NE(AppendSymbolToTable("R", copy, SYMBOL_USE_GENERATED), 0);
  PartRecord* part = NewPart();
  part->symbol = copy;
  part->owner = gBlockList;
  answers.push_back("IDYES");
  dialogs.push_back("select 103 0; press 109; select 102 0; press 109; press IDOK");
  ShowSymbolUtilities(nullptr);
  EXPECT_TRUE(Saw("Delete symbol R?"));
  EXPECT_TRUE(Saw("Symbol is in use - cannot be deleted"));
  EXPECT_TRUE(Saw("Cannot delete library symbol"));
  EXPECT_EQ(gSymbolTable.count, 1);
  EXPECT_EQ(part->symbol, copy);

  // Without the part it goes.
  FreeAllParts();
  boxes.clear();
  answers.push_back("IDYES");
  dialogs.push_back("select 103 0; press 109; press IDOK");
  ShowSymbolUtilities(nullptr);
  EXPECT_TRUE(Saw("Delete symbol R?"));
  EXPECT_FALSE(Saw("in use"));
  EXPECT_EQ(gSymbolTable.count, 0);
}

TEST_F(SymbolUtilities, NewRunsTheNewSymbolDialog) {
  const SymbolLibraryIndexEntry* library = gSymbolLibrary.entries;
  dialogs.push_back("press 110; press 110; press IDOK");
  dialogs.push_back("select 134 3; set 101 xring; press IDOK");  // a circle
  dialogs.push_back("press IDCANCEL");                           // no symbol: the selection stays
  ShowSymbolUtilities(nullptr);
  ASSERT_EQ(gSymbolTable.count, 1);
  EXPECT_EQ(gSymbolTable.entries[0].kind, SYMBOL_USE_GENERATED);
  EXPECT_STREQ(gSymbolTable.entries[0].name, "XRING");
  EXPECT_EQ(gSymbolTable.entries[0].symbol->pinCount, 2);
  EXPECT_EQ(gSymbolLibrary.entries, library);
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_DEFAULT);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A library started from the program: an empty file opens as a library without symbols (named on
// the dialog), takes a new symbol saved into it, and the pins keep the names and numbers typed for
// them whichever button closed the pin editor.
TEST_F(SymbolUtilities, AnEmptyFileStartsALibraryThatTakesANewSymbolWithItsPinNames) {
  const std::string path = dir / "mine.sym";
  WriteFile(path, "");
  std::string label, labelAfterNew;
  int librarySymbols = -1;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "file") return path;
    if (r.kind == "box") {
      boxes.push_back(r.text);
      return std::string("IDOK");
    }
    if (r.kind != "dialog") return std::nullopt;
    if (r.caption == "SYMBOL_UTIL_DLG") return std::string("press 104; press 110; press 108; press IDOK");
    if (r.caption == "SYMBOL_NEW_DLG") {
      // The library chosen before is the one the utilities show now.
      HWND utilities = FindWindow(nullptr, "Symbol Utility Functions");
      char text[256] = "";
      GetDlgItemText(utilities, 105, text, sizeof text);
      label = text;
      librarySymbols = static_cast<int>(SendDlgItemMessage(utilities, 102, LB_GETCOUNT, 0, 0));
      return std::string("select 134 0; set 101 MYSYM; press 106; press IDOK");
    }
    // The second pin gets its number and name; the dialog is closed by its window's close box.
    if (r.caption == "SYMBOL_PIN_DLG") {
      HWND pins = FindWindow(nullptr, "Edit Symbol Pins");
      SendDlgItemMessage(pins, 102, LB_SETCURSEL, 1, 0);
      SendMessage(pins, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(pins, 102)));
      SetDlgItemText(pins, 113, "2");
      SetDlgItemText(pins, 114, "OUT");
      SendMessage(pins, WM_CLOSE, 0, 0);
      return std::string("");
    }
    if (r.caption == "SYMBOL_SAVE_DLG") {
      // After New the utilities still show the new library, not the default one.
      char text[256] = "";
      GetDlgItemText(FindWindow(nullptr, "Symbol Utility Functions"), 105, text, sizeof text);
      labelAfterNew = text;
      return "set 1002 " + path + "; press IDOK";
    }
    return std::nullopt;
  });
  ShowSymbolUtilities(nullptr);
  EXPECT_EQ(label, "mine.sym");
  EXPECT_EQ(labelAfterNew, "mine.sym");
  EXPECT_EQ(std::string(gSymbolLibrary.filePath), path);
  EXPECT_EQ(librarySymbols, 0);
  EXPECT_FALSE(Saw("No symbols found")) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Saw("Symbol MYSYM saved to file:\n" + path)) << ::testing::PrintToString(boxes);
  const std::string library = ReadFile(path);
  EXPECT_NE(library.find("[MYSYM"), std::string::npos) << library;
  EXPECT_NE(library.find(",2,OUT]\n"), std::string::npos) << library;
  // The library now opens with its one symbol.
  CloseSymbolLibrary();
  SetSymbolLibraryPath(path.c_str(), nullptr);
  ASSERT_EQ(OpenSymbolLibrary(), 1);
  EXPECT_EQ(gSymbolLibrary.symbolCount, 1);
}

// A file with text but no symbol is still no library.
TEST_F(SymbolUtilities, AFileWithoutSymbolsButWithTextIsRefused) {
  const std::string path = dir / "notes.sym";
  WriteFile(path, "* a comment\nsome text that is no symbol\n");
  CloseSymbolLibrary();
  SetSymbolLibraryPath(path.c_str(), nullptr);
  EXPECT_EQ(OpenSymbolLibrary(), 0);
  EXPECT_TRUE(Saw("No symbols found in library file:\nnotes.sym")) << ::testing::PrintToString(boxes);
}

// "Open" with the name of a library that does not exist yet starts it, after a Yes: an empty file
// that opens as the library shown; after a No nothing is made.
TEST_F(SymbolUtilities, OpenStartsANewLibraryUnderANameNotYetThere) {
  std::string path, label;
  std::string answer = "IDYES";
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "file") return path;
    if (r.kind == "box") {
      boxes.push_back(r.text);
      return answer;
    }
    if (r.kind != "dialog") return std::nullopt;
    if (r.caption == "SYMBOL_UTIL_DLG") return std::string("press 104; press 110; press IDOK");
    if (r.caption == "SYMBOL_NEW_DLG") {
      char text[256] = "";
      GetDlgItemText(FindWindow(nullptr, "Symbol Utility Functions"), 105, text, sizeof text);
      label = text;
      return std::string("press IDCANCEL");
    }
    return std::nullopt;
  });
  path = dir / "never.sym";
  answer = "IDNO";
  ShowSymbolUtilities(nullptr);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(label, "default.sym");

  path = dir / "brand.sym";
  answer = "IDYES";
  boxes.clear();
  ShowSymbolUtilities(nullptr);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(label, "brand.sym");
  EXPECT_EQ(boxes, std::vector<std::string>{"Symbol library file " + path +
                                            " does not exist.\nDo you want to start a new library?"});
}

}  // namespace
