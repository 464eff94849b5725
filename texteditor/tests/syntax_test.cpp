// SPICE colouring: the colour of every character of a line and the cookie handed to the next,
// as a table of lines; the keyword tables; the colour table.
#include "texteditor/syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

using namespace ved;

namespace {

// One letter per character: '.' normal, D directive word, M model word, C comment, Q quoted,
// H '#' line, '_' no block (the view's default).
char Letter(int color) {
  // An index outside this list becomes '?', which appears in no expected string, so an unexpected
  // colour fails the comparison.
  switch (color) {
    case 2: return '.';
    case 6: return 'D';
    case 8: return 'C';
    case 11: return 'Q';
    case 12: return 'H';
    case 13: return 'M';
    default: return '?';
  }
}

std::string Colours(const std::string& text, DWORD cookie, DWORD* next, int lineIndex = 1) {
  // The extra 16 entries leave room for blocks even when the text is empty.
  std::vector<TEXTBLOCK> blocks(text.size() * 2 + 16);
  int count = 0;
  *next = ParseSpiceLine(cookie, lineIndex, text.data(), static_cast<int>(text.size()), blocks.data(), count);
  std::string out(text.size(), '_');
  for (int b = 0; b < count; ++b) {
    // Start positions may repeat but must not go backwards, since the painting below relies on
    // later blocks overriding earlier ones.
    EXPECT_TRUE(b == 0 || blocks[b - 1].m_nCharPos <= blocks[b].m_nCharPos) << text;
    // A block has a start but no end, so each one paints to the end of the line and the next
    // repaints its own part. In a 15-character line, a block starting at 9 paints 9 to 14. A
    // negative start is treated as 0.
    for (size_t k = static_cast<size_t>(std::max(0, blocks[b].m_nCharPos)); k < text.size(); ++k)
      out[k] = Letter(blocks[b].m_nColorIndex);
  }
  return out;
}

TEST(SyntaxTest, LinesAreColouredAsTheRulesSay) {
  struct Case { const char* text; DWORD cookie; const char* colours; DWORD next; };
  // Some expectations are easy to misread. In "R1 1 2 10k;load" the ';' is at index 10, but the
  // comment colour starts at 9, on the 'k'. An open quote ends with its line, as in the .INCLUDE
  // case, unless a trailing backslash carries PARSE_QUOTED on, as in the .PARAM case. On that
  // continued line the closing brace already has the normal colour, whereas a brace closed on its
  // own line is coloured as quoted.
  const Case cases[] = {
      {"* comment line", 0, "CCCCCCCCCCCCCC", 0},
      {"; comment", 0, "CCCCCCCCC", 0},
      {"$ comment", 0, "CCCCCCCCC", 0},
      {"R1 1 2 10k;load", 0, ".........CCCCCC", 0},
      {".MODEL QN NPN(IS=1E-14 BF=100)", 0, "DDDDDD....MMM.MM..............", 0},
      {"  .subckt amp 1 2 PARAMS: GAIN=10", 0, "..DDDDDDD........................", 0},
      {"V1 1 0 PULSE(0 5 1n)", 0, ".......MMMMM........", 0},
      {"+ DC 5 AC 1", 0, "..MM...MM..", 0},
      {".INCLUDE \"lib.txt", 0, "DDDDDDDD.QQQQQQQQ", 0},
      {"R1 1 2 'a b' 1k", 0, ".......QQQQQ...", 0},
      {"C1 1 0 {CVAL*2} IC=0", 0, ".......QQQQQQQQ.MM..", 0},
      {"#PLOT V(2) /* note", 0, "HHHHHHHHHHHCCCCCCC", PARSE_BLOCK_COMMENT},
      {"still comment */ R2 1 0 1k", PARSE_BLOCK_COMMENT, "CCCCCCCCCCCCCCCC..........", 0},
      {"X1 1 2 /* open", 0, ".......CCCCCCC", PARSE_BLOCK_COMMENT},
      {".PARAM X={1+\\", 0, "DDDDDD...QQQQ", PARSE_QUOTED},
      {"2} R", PARSE_QUOTED, "Q...", 0},
      {"R1 1 2 1k $ no comment yet", 0, "..........................", 0},
  };
  for (const Case& c : cases) {
    // The flag is global and changes how a '$' inside a line is read: the last case expects no
    // comment because .ENDS has not been seen.
    gEndsSeen = 0;
    DWORD next = 99;
    EXPECT_EQ(Colours(c.text, c.cookie, &next), c.colours) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
}

TEST(SyntaxTest, TheTitleLineEmptyLinesAndTheEndsFlag) {
  DWORD next = 0;
  gEndsSeen = 1;
  EXPECT_EQ(Colours(".MODEL title", PARSE_BLOCK_COMMENT, &next, 0), "____________");
  EXPECT_EQ(next, PARSE_BLOCK_COMMENT) << "line 0 hands its cookie on unchanged";
  EXPECT_EQ(gEndsSeen, 0) << "line 0 clears the .ENDS flag";
  // An empty line passes an open block comment on but drops an open quote.
  EXPECT_EQ(Colours("", PARSE_BLOCK_COMMENT | PARSE_QUOTED, &next), "");
  EXPECT_EQ(next, PARSE_BLOCK_COMMENT);
  // A cookie-only call looks no word up, so it never sees .ENDS.
  int count = 0;
  EXPECT_EQ(ParseSpiceLine(0, 1, ".ENDS", 5, nullptr, count), 0u);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(gEndsSeen, 0);
  // This call sets the flag that the two '$' checks below depend on, so the order matters.
  EXPECT_EQ(Colours(".ends amp", 0, &next), "DDDDD....");
  EXPECT_EQ(gEndsSeen, 1);
  // The '$' is at index 10 and the comment colour begins at 9, on the blank before it.
  EXPECT_EQ(Colours("R1 1 2 1k $ load", 0, &next), ".........CCCCCCC");
  EXPECT_EQ(Colours("R1 1 2 1k$load", 0, &next), "..............") << "a '$' starts a comment only after a blank";
}

TEST(SyntaxTest, KeywordTablesMatchWholeWordsInAnyCase) {
  struct Case { const char* word; bool directive; bool model; };
  // The entries include near misses: .TRA is only the beginning of .TRAN, and NPNX merely begins
  // with NPN, so neither may match.
  const Case cases[] = {{".tran", true, false}, {".TRA", false, false}, {".WIDTH", true, false}, {"npn", false, true},
                        {"NPNX", false, false}, {"XOR", false, true}, {"ITL12", false, true}, {"PARAMS", false, false},
                        {".END", true, false}, {"AC", false, true}};
  for (const Case& c : cases) {
    gEndsSeen = 0;
    EXPECT_EQ(IsDirectiveKeyword(c.word, static_cast<int>(std::strlen(c.word))), c.directive) << c.word;
    EXPECT_EQ(IsModelKeyword(c.word, static_cast<int>(std::strlen(c.word))), c.model) << c.word;
  }
  // The length of 5 limits the lookup to ".ENDS", leaving out the X. The lookup itself sets the
  // flag, which the loop's last pass had cleared.
  EXPECT_TRUE(IsDirectiveKeyword(".ENDSX", 5));
  EXPECT_EQ(gEndsSeen, 1);
}

TEST(SyntaxTest, ColourTable) {
  struct Case { int index; COLORREF colour; };
  const Case cases[] = {{4, RGB(0, 0, 0)}, {5, RGB(255, 255, 255)}, {6, RGB(0, 0, 255)}, {7, RGB(128, 0, 128)},
                        {8, RGB(0, 128, 0)}, {9, RGB(128, 0, 0)}, {10, RGB(0, 0, 0)}, {11, RGB(255, 0, 0)},
                        {12, RGB(0, 128, 192)}, {13, RGB(0, 0, 128)}, {14, RGB(255, 0, 0)}, {40, RGB(255, 0, 0)}};
  for (const Case& c : cases) EXPECT_EQ(SpiceColor(c.index), c.colour) << c.index;
  // These two follow the system's colour settings, so they are compared with GetSysColor rather
  // than with fixed values.
  EXPECT_EQ(SpiceColor(2), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(SpiceColor(0), GetSysColor(COLOR_WINDOW));
}

}  // namespace
