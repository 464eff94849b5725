// SPICE lines typed on the sheet: which texts and box lines reach the netlist, in which order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/strings.h"
#include "editing/objects.h"
#include "editing/textlines.h"
#include "editing/view.h"
#include "netlist/blocks.h"

namespace {

// Builds texts and boxes straight into the live object lists, runs the netlist writer into a
// temporary file and compares the result as a string. SetUp must come first, since new texts take
// the top block as owner and the sheet height of 1000 decides which are off the sheet.
struct TextLines : ::testing::Test {
  void SetUp() override {
    ResetCircuitBlocks();
    gSheetExtents.height = 1000;
  }
  void TearDown() override {
    FreeLiveObjectLists();
    FreeCircuitBlocks();
  }
  static TextObject* Text(const char* text, int y, int option = 0) {
    TextObject* t = NewTextObject();
    CopyText(t->text, text, sizeof t->text);
    t->y = y;
    t->netlistOption = option;
    t->owner = gBlockList;
    return t;
  }
  static TextObject* Box(const char* text, int y, int option = 0) {
    TextObject* t = Text("", y, option);
    t->box = 1;
    t->boxText = DuplicateString(text);
    return t;
  }
  // The rewind is needed between writing and reading the same stream; fclose also deletes the
  // temporary file.
  static std::string Write(int* flag) {
    FILE* f = tmpfile();
    WriteTextRozadAines(f, flag);
    rewind(f);
    std::string s;
    // An int keeps EOF distinct from a 0xFF byte.
    for (int c; (c = fgetc(f)) != EOF;) s += static_cast<char>(c);
    fclose(f);
    return s;
  }
};

TEST_F(TextLines, LineClasses) {
  EXPECT_EQ(ClassifyRozadAine("  * comment"), 1);
  EXPECT_EQ(ClassifyRozadAine("#AUTOPLOT V(1)"), 1);
  EXPECT_EQ(ClassifyRozadAine("+ 1 2"), 2);
  EXPECT_EQ(ClassifyRozadAine(" .TRAN 1n 1u"), 3);
  EXPECT_EQ(ClassifyRozadAine("R1 1 2 1k"), 0);
  EXPECT_EQ(ClassifyRozadAine(""), 0);
}

TEST_F(TextLines, TextsAreWrittenTopToBottom) {
  Text(".TRAN 1n 1u", 300);
  Text("* first", 100);
  Text("+ never alone", 50);
  Text("plain words", 60);
  Text("plain but always", 70, 1);
  Text("* never written", 80, 2);
  Text("* disabled", 90)->disabled = 1;
  Text("* below the sheet", 2000);
  // Only the .PARAM line, its continuation and the comment survive: "note", the empty line and
  // "word" are dropped. Option 1 on the next box keeps plain words too.
  Box("note\n.PARAM A=1\n+ B=2\n\n* box comment\nword\n", 200);
  Box("anything\ngoes here", 250, 1);
  int flag = 0;
  // Order follows y, not creation: 70, 100, 200, 250, 300. An empty line precedes each box.
  EXPECT_EQ(Write(&flag),
            "plain but always\n* first\n\n.PARAM A=1\n+ B=2\n* box comment\n\nanything\ngoes here\n.TRAN 1n 1u\n");
  EXPECT_EQ(flag, 1);
  // Every text is unmarked afterwards.
  for (TextObject* t = gTextList.head; t; t = t->next) EXPECT_EQ(t->selected, 0);
}

TEST_F(TextLines, TextsOfOtherBlocksAreLeftOut) {
  CircuitBlock* sub = NewCircuitBlock();
  Text("* top", 10);
  Text("* sub", 20)->owner = sub;
  int flag = 0;
  EXPECT_EQ(Write(&flag), "* top\n");
  EXPECT_EQ(flag, 0);
  // The writer picks texts whose owner is the current block, so the same list now gives the other
  // line.
  gCurrentBlock = sub;
  EXPECT_EQ(Write(&flag), "* sub\n");
  gCurrentBlock = gBlockList;
}

TEST_F(TextLines, BoxLineWalk) {
  TextObject* box = Box("one\n\nthree", 0);
  char line[16];
  EXPECT_EQ(NextTextObjectLine(box, 0, line, sizeof line), 3);
  EXPECT_STREQ(line, "one");
  // The walk keeps its place between calls: 0 starts it, 1 continues. An empty line returns length
  // 0, the end -1.
  EXPECT_EQ(NextTextObjectLine(box, 1, line, sizeof line), 0);
  EXPECT_EQ(NextTextObjectLine(box, 1, line, sizeof line), 5);
  EXPECT_EQ(NextTextObjectLine(box, 1, line, sizeof line), -1);
  EXPECT_EQ(ClassifyTextObjectLines(box), 0);
  box->netlistOption = 1;
  EXPECT_EQ(ClassifyTextObjectLines(box), 1);
  box->netlistOption = 2;
  EXPECT_EQ(ClassifyTextObjectLines(box), 0);
}

}  // namespace
