// The symbol edit dialog and its pin editor driven through their controls: fields read back, the
// region asked for or computed, "Part" filling the value, pins put on the grid, cut and pasted,
// and edits that are refused leave the symbol as it was.
#include <gtest/gtest.h>

#include <deque>

#include "core/messages.h"
#include "editing/sheetwindow.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboleditor.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

class SymbolEditor : public ::testing::Test {
 protected:
  std::deque<std::string> dialogs;
  std::vector<std::string> boxes;
  std::deque<std::string> answers;
  SymbolRecord symbol;
  void SetUp() override {
    gGridStep[0] = gGridStep[1] = 8;
    InitSymbolRecord(&symbol);
    CopyText(symbol.name, "QNPN", sizeof symbol.name);
    symbol.kind = SYMBOL_KIND_PART;
    CopyText(symbol.referencePrefix, "Q", sizeof symbol.referencePrefix);
    symbol.region[0] = 0;
    symbol.region[1] = -16;
    symbol.region[2] = 32;
    symbol.region[3] = 16;
    symbol.rotatable = 1;
    ParseDrawCommandList("M(8,-8);V(24,0);V(8,8)", &symbol, 0);
    symbol.pinCount = 2;
    symbol.pins = static_cast<SymbolPin*>(AllocateMemory(2 * sizeof(SymbolPin), 0));
    symbol.pins[0] = SymbolPin{2, 0, 0, 8, 1, 0, "B"};
    symbol.pins[1] = SymbolPin{4, 32, 0, 24, 2, 0, "C"};
    testsupport::AnswerFromQueues(dialogs, answers, boxes);
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    ClearSymbolRecord(&symbol);
  }
  bool Saw(const std::string& text) const {
    for (const auto& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SymbolEditor, FieldsAreReadBackAndPartFillsTheValue) {
  char description[64] = "NPN transistor";
  dialogs.push_back("set 101 qnew; press 115; set 117 t; select 118 15; set 104 %r %1 %2 %3 %v; press IDOK");
  EXPECT_EQ(EditSymbol(nullptr, &symbol, description, "Edit Symbol"), 1);
  EXPECT_STREQ(symbol.name, "QNEW");      // upper case
  EXPECT_STREQ(symbol.value, "NEW");      // "Part" took the name without its first character
  EXPECT_STREQ(symbol.referencePrefix, "T");
  EXPECT_STREQ(symbol.spiceLetter, "Q");  // entry 15 of the list
  ASSERT_NE(symbol.netlistTemplate, nullptr);
  EXPECT_STREQ(symbol.netlistTemplate, "%r %1 %2 %3 %v");
  EXPECT_STREQ(description, "NPN transistor");
  // "Auto" recomputes the region from the commands and the pins.
  EXPECT_EQ(symbol.region[0], 0);
  EXPECT_EQ(symbol.region[1], -8);
  EXPECT_EQ(symbol.region[2], 32);
  EXPECT_EQ(symbol.region[3], 8);
}

TEST_F(SymbolEditor, RegionQuestionAndTypedRegion) {
  // Without "Auto", commands beyond the region ask; No keeps it.
  answers.push_back("IDNO");
  dialogs.push_back("press 112; set 103 M(0,-40)\r\nV(32,40)\r\nnot a command\r\n; press IDOK");
  EXPECT_EQ(EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol"), 1);
  EXPECT_TRUE(Saw("Symbol region too small - update region?"));
  EXPECT_EQ(symbol.commandCount, 2);  // the line that does not parse is dropped
  EXPECT_EQ(symbol.region[1], -16);
  // A typed X1 wins without a question.
  boxes.clear();
  dialogs.push_back("press 112; set 108 -8; press IDOK");
  EXPECT_EQ(EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol"), 1);
  EXPECT_EQ(symbol.region[0], -8);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SymbolEditor, RefusedEditsLeaveTheSymbol) {
  dialogs.push_back("set 101 ; press IDOK");
  EXPECT_EQ(EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol"), 0);
  EXPECT_STREQ(symbol.name, "QNPN");
  EXPECT_TRUE(boxes.empty());
  dialogs.push_back("set 101 OTHER; press IDCANCEL");
  EXPECT_EQ(EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol"), 0);
  EXPECT_STREQ(symbol.name, "QNPN");
}

TEST_F(SymbolEditor, PinsOnTheGridCutPasteAndTheLimit) {
  dialogs.push_back("press 105; press IDOK");
  // First pin: x 13 goes to 16 with a warning, a nine-character name keeps seven; then a new pin,
  // stored by moving on and back, cut (the selection moves to the new last pin) and pasted before pin 1.
  dialogs.push_back("set 117 13; set 114 BASELEADX; press 115; set 111 -13; press 119; press 120; press 116; select 102 0; press 118; press IDOK");
  EXPECT_EQ(EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol"), 2) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(Saw("Pin #1 starting point has been adjusted to nearest grid coordinate"));
  ASSERT_EQ(symbol.pinCount, 3);
  EXPECT_EQ(symbol.pins[0].y, -8);  // the pasted pin: -13 went to -8
  EXPECT_EQ(symbol.pins[1].x, 16);
  EXPECT_STREQ(symbol.pins[1].name, "BASELEA");
  EXPECT_STREQ(symbol.pins[2].name, "C");

  // More pins than the editor holds: the message when the dialog opens, and the pins stay.
  ClearSymbolRecord(&symbol);
  InitSymbolRecord(&symbol);
  CopyText(symbol.name, "BIG", sizeof symbol.name);
  symbol.kind = SYMBOL_KIND_PART;
  symbol.region[2] = symbol.region[3] = 64;
  symbol.pinCount = 130;
  symbol.pins = static_cast<SymbolPin*>(AllocateMemory(130 * sizeof(SymbolPin), 0));
  for (int i = 0; i < 130; i++) symbol.pins[i] = SymbolPin{1, 0, 0, 0, -1, 0, ""};
  boxes.clear();
  dialogs.push_back("press 105; press IDOK");
  EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol");
  EXPECT_TRUE(Saw("Number of pins: 130 exceeds symbol editor limit"));
  EXPECT_EQ(symbol.pinCount, 130);
}

// What is typed for the pin shown is taken whichever button closes the pin editor.
TEST_F(SymbolEditor, TheLastPinsTypedNameAndNumberAreTakenOnEveryClose) {
  for (const char* close : {"press IDOK", "press IDCANCEL"}) {
    SCOPED_TRACE(close);
    dialogs.push_back("press 105; press IDOK");
    dialogs.push_back(std::string("select 102 1; set 113 7; set 114 OUT; ") + close);
    EXPECT_EQ(EditSymbol(nullptr, &symbol, nullptr, "Edit Symbol"), 2) << ::testing::PrintToString(boxes);
    ASSERT_EQ(symbol.pinCount, 2);
    EXPECT_EQ(symbol.pins[1].number, 7);
    EXPECT_STREQ(symbol.pins[1].name, "OUT");
    EXPECT_STREQ(symbol.pins[0].name, "B");
    symbol.pins[1] = SymbolPin{4, 32, 0, 24, 2, 0, "C"};
  }
}

}  // namespace
