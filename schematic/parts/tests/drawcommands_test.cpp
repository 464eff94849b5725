// The draw-command language: parsing of single commands and lists, and writing commands back.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "parts/symbols/drawcommands.h"
#include "testsupport.h"

namespace {

// Checks the draw-command parser and writer against texts with known results. A table row goes
// through ParseDrawCommand, its fields are compared, and WriteDrawCommand turns the result back
// into text, filling in defaults on the way: M(5) comes back as M(5,0). The later tests parse
// semicolon-separated lists into a symbol record and check the counts, the limits and what remains
// after a refusal. The origin offset is state that outlives a single command, so a test may have
// to zero it before parsing.
struct ParseCase {
  const char* text;
  int valid;
  char letter;
  int count;
  std::vector<int> params;
  const char* label;
  const char* written;  // WriteDrawCommand of the result (nullptr: not checked)
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ParsesAndWritesBack) {
  const ParseCase& c = GetParam();
  testsupport::Boxes boxes;
  // An offset left by an earlier O command would shift the coordinates this table expects.
  SetDrawOriginOffset(0, 0);
  DrawCommand command;
  ASSERT_EQ(ParseDrawCommand(c.text, &command), c.valid) << c.text;
  // A rejected row ends here, so its remaining columns are never compared.
  if (!c.valid) return;
  EXPECT_EQ(command.letter, c.letter);
  EXPECT_EQ(command.count, c.count);
  // Only the parameters listed in the row are compared. For P and Z the leading point number is
  // not among them: P(3,...) has count 6, two coordinates for each of three points.
  for (size_t i = 0; i < c.params.size(); i++) EXPECT_EQ(command.p[i], c.params[i]) << c.text << " p" << i;
  EXPECT_STREQ(command.text, c.label);
  if (c.written) {
    char text[256];
    WriteDrawCommand(text, &command, sizeof(text));
    EXPECT_STREQ(text, c.written);
  }
}

// Bad values fall back instead of failing the command: T(X,1,-2) gets size 100 and T(X,7) gets 0
// as its first parameter. A label keeps 15 characters, so A to T is cut after O. S(B,...), a
// leading space and a lower-case letter are rejected outright.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParseTable,
    ::testing::Values(
        ParseCase{"M(0,16)", 1, 'M', 0, {0, 16}, "", "M(0,16)"},
        ParseCase{"V(-8,24)", 1, 'V', 0, {-8, 24}, "", "V(-8,24)"},
        ParseCase{"C(4,5,6)", 1, 'C', 0, {4, 5, 6}, "", "C(4,5,6)"},
        ParseCase{"E(1,2,3,4)", 1, 'E', 0, {1, 2, 3, 4}, "", "E(1,2,3,4)"},
        ParseCase{"A(10,0,16,48,270,90)", 1, 'A', 0, {10, 0, 16, 48, 270, 90}, "", "A(10,0,16,48,270,90)"},
        ParseCase{"R(0,-32,64,32)", 1, 'R', 0, {0, -32, 64, 32}, "", "R(0,-32,64,32)"},
        ParseCase{"D(16,-8,16,8,32,0)", 1, 'D', 0, {16, -8, 16, 8, 32, 0}, "", "D(16,-8,16,8,32,0)"},
        ParseCase{"P(3,0,0,16,0,8,8)", 1, 'P', 6, {0, 0, 16, 0, 8, 8}, "", "P(3,0,0,16,0,8,8)"},
        ParseCase{"Z(2,1,2,3,4)", 1, 'Z', 4, {1, 2, 3, 4}, "", "Z(2,1,2,3,4)"},
        // Text: quoted text with separators, defaults, size in hundredths, bad sizes.
        ParseCase{"T(\"A, B\",0)", 1, 'T', 0, {0, 100, 1, 1}, "A, B", "T(\"A, B\",0,1.000000,1,1)"},
        ParseCase{"T(HELLO,0,1.5,0,2)", 1, 'T', 0, {0, 150, 0, 2}, "HELLO", "T(\"HELLO\",0,1.500000,0,2)"},
        ParseCase{"T(X,1,-2)", 1, 'T', 0, {1, 100, 1, 1}, "X", nullptr},
        ParseCase{"T(X,7)", 1, 'T', 0, {0, 100, 1, 1}, "X", nullptr},
        ParseCase{"T(\"ABCDEFGHIJKLMNOPQRST\",0)", 1, 'T', 0, {0, 100, 1, 1}, "ABCDEFGHIJKLMNO", nullptr},
        // Label kinds: letters in any case, digits as 10 + n, defaults of the alignment.
        ParseCase{"L(V,0,16,4)", 1, 'L', 0, {1, 0, 16, 4, 0, 2}, "", "L(V,0,16,4,0,2)"},
        ParseCase{"L(r,1,0,-20,1)", 1, 'L', 0, {0, 1, 0, -20, 1, 2}, "", "L(R,1,0,-20,1,2)"},
        ParseCase{"L(2,0,16,40)", 1, 'L', 0, {12, 0, 16, 40, 0, 2}, "", "L(2,0,16,40,0,2)"},
        ParseCase{"L(P,0,1,2,2,0)", 1, 'L', 0, {2, 0, 1, 2, 2, 0}, "", "L(P,0,1,2,2,0)"},
        ParseCase{"S(A,2,0,0,10,0)", 1, 'S', 0, {0, 2, 0, 0, 10, 0}, "", "S(A,2,0,0,10,0)"},
        ParseCase{"S(B,1,0,0,10,0)", 0, 0, 0, {}, "", nullptr},
        ParseCase{"F()", 1, 'F', 0, {}, "", "F()"},
        ParseCase{" M(0,0)", 0, 0, 0, {}, "", nullptr},
        ParseCase{"Q(1,2)", 0, 0, 0, {}, "", nullptr},
        ParseCase{"m(1,2)", 0, 0, 0, {}, "", nullptr},
        // Missing arguments count as 0.
        ParseCase{"M(5)", 1, 'M', 0, {5, 0}, "", "M(5,0)"}));

TEST(DrawCommands, OriginOffsetMovesLaterCommandsAndIsNotStored) {
  SetDrawOriginOffset(0, 0);
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  // The return value counts O commands too. O(16,0) turns M(8,8) into (24,8) and the rectangle's
  // third value from 8 into 24. The second O replaces the first instead of adding to it: V(1,1)
  // becomes (1,-7), not (17,-7).
  ASSERT_EQ(ParseDrawCommandList("O(16,0);M(8,8);R(0,0,8,8);O(0,-8);V(1,1)", &symbol, 0), 5);
  EXPECT_EQ(symbol.commands[0].letter, 'O');
  EXPECT_EQ(symbol.commands[0].p[0], 0);
  EXPECT_EQ(symbol.commands[1].p[0], 24);
  EXPECT_EQ(symbol.commands[1].p[1], 8);
  EXPECT_EQ(symbol.commands[2].p[2], 24);
  EXPECT_EQ(symbol.commands[4].p[0], 1);
  EXPECT_EQ(symbol.commands[4].p[1], -7);
  ClearSymbolRecord(&symbol);
  // The last O asked for (0,-8). The polygon test below sets no offset of its own and expects
  // unshifted coordinates.
  SetDrawOriginOffset(0, 0);
}

TEST(DrawCommands, PolygonWithTooManyPointsKeepsSevenAndWarns) {
  testsupport::Boxes boxes;
  DrawCommand command;
  ASSERT_EQ(ParseDrawCommand("P(8,1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8)", &command), 1);
  // Seven points of two coordinates make 14. p[13] is the seventh y, and p[14] is 0 because the
  // eighth point was dropped.
  EXPECT_EQ(command.count, 14);
  EXPECT_EQ(command.p[13], 7);
  EXPECT_EQ(command.p[14], 0);
  EXPECT_TRUE(boxes.Saw("number of parameters exceed limit"));
}

struct ListCase {
  const char* text;
  int commands;
};

class ListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTable, CountsCommandsUpToTheEndOfTheList) {
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  ParseDrawCommandList(GetParam().text, &symbol, 0);
  EXPECT_EQ(symbol.commandCount, GetParam().commands) << GetParam().text;
  // The command array must exist exactly when there are commands; an empty list leaves the pointer
  // null.
  EXPECT_EQ(symbol.commands != nullptr, GetParam().commands > 0);
  ClearSymbolRecord(&symbol);
}

// An empty command or an F without parentheses ends the list, so what follows is not counted.
// X(1), an unknown letter, is only skipped and the two commands after it still count. One trailing
// semicolon adds nothing.
INSTANTIATE_TEST_SUITE_P(Lists, ListTable,
                         ::testing::Values(ListCase{"M(0,0);;V(8,0)", 1}, ListCase{"F;R(0,0,8,8)", 0},
                                           ListCase{"F();R(0,0,8,8)", 2}, ListCase{"X(1);M(0,0);V(1,1)", 2},
                                           ListCase{"M(0,0);V(1,1);", 2}, ListCase{"", 0}));

TEST(DrawCommands, ViewLimitIs255Commands) {
  testsupport::Boxes boxes;
  std::string text;
  for (int i = 0; i < 255; i++) text += "M(0,0);";
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  CopyText(symbol.name, "BIG", sizeof(symbol.name));
  EXPECT_EQ(ParseDrawCommandList(text.c_str(), &symbol, 0), 255);
  EXPECT_EQ(symbol.commandCount, 255);
  // The text already ends in a semicolon, so this becomes command 256.
  text += "V(1,1)";
  // The record still holds the 255 commands of the first parse. Going over the limit refuses the
  // whole list instead of cutting it, and the old commands must be gone as well.
  EXPECT_EQ(ParseDrawCommandList(text.c_str(), &symbol, 0), 0);
  EXPECT_EQ(symbol.commandCount, 0);
  EXPECT_EQ(symbol.commands, nullptr);
  EXPECT_TRUE(boxes.Saw("Error: symbol BIG number of draw commands exceed limit"));
  ClearSymbolRecord(&symbol);
}

TEST(DrawCommands, SecondViewTakesItsKind) {
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  // The last argument selects the view: 0 fills the first one in the tests above, while 2 goes to
  // the second view and is kept as its kind.
  EXPECT_EQ(ParseDrawCommandList("M(0,0);V(8,8)", &symbol, 2), 2);
  EXPECT_EQ(symbol.secondCommandCount, 2);
  EXPECT_EQ(symbol.secondViewKind, 2);
  EXPECT_EQ(symbol.commandCount, 0);
  ClearSymbolRecord(&symbol);
}

TEST(DrawCommands, OverlongCommandTextIsCutNotOverrun) {
  // Grows in steps of six characters from 3 to 405, with no closing parenthesis. The command is
  // still accepted, with its seven points.
  std::string text = "Z(7";
  while (text.size() < 400) text += ",12345";
  DrawCommand command;
  ASSERT_EQ(ParseDrawCommand(text.c_str(), &command), 1);
  EXPECT_EQ(command.count, 14);
  char out[16];
  // A writer given a small buffer stays inside it.
  WriteDrawCommand(out, &command, sizeof(out));
  // At most 15 characters may be written, which leaves room for the terminator.
  EXPECT_LT(std::strlen(out), sizeof(out));
}

}  // namespace
