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

}  // namespace
