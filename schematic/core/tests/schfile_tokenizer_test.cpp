// The tag-line tokenizer, numbers in the C locale and the wide-text conversions.
#include <clocale>

#include "schfile_support.h"

using namespace schfile;

namespace {

struct Slot {
  int kind;
  int ivalue;
  double fvalue;
  const char* word;
};

struct LineCase {
  const char* line;
  int result;
  std::vector<Slot> slots;
  const char* text;  // expected gTagText when a slot is quoted text
};

// Lines as the reader meets them; each slot by kind and value.
const LineCase kLines[] = {
    {"<PARTSBLK value=3>", 0, {{TAG_WORD, 0, 0, "PARTSBLK"}, {TAG_INTEGER, 3, 0, ""}}, nullptr},
    {"</PARTSBLK>", 0, {{TAG_WORD, 0, 0, "/PARTSBLK"}}, nullptr},
    {"<WINDOW value2=10 -20>", 0, {{TAG_WORD, 0, 0, "WINDOW"}, {2, 10, 0, ""}, {TAG_INTEGER, -20, 0, ""}}, nullptr},
    {"<WINDOW value2=10,-20>", 0, {{TAG_WORD, 0, 0, "WINDOW"}, {2, 10, 0, ""}, {TAG_INTEGER, -20, 0, ""}}, nullptr},
    {"<REGION value4=1,2,3,4>   ", 0,
     {{TAG_WORD, 0, 0, "REGION"}, {4, 1, 0, ""}, {1, 2, 0, ""}, {1, 3, 0, ""}, {1, 4, 0, ""}}, nullptr},
    {"<SIZE fvalue=1.35>", 0, {{TAG_WORD, 0, 0, "SIZE"}, {TAG_FLOAT, 0, 1.35, ""}}, nullptr},
    {"<SIZE fvalue=abc>", 0, {{TAG_WORD, 0, 0, "SIZE"}, {TAG_FLOAT, 0, 0, ""}}, nullptr},
    {"<NAME text=R1>", 0, {{TAG_WORD, 0, 0, "NAME"}, {TAG_WORD, 0, 0, "R1"}}, nullptr},
    // An unquoted name with a blank reads as its first word; an empty word gives no value.
    {"<REF text=R 1>", 0, {{TAG_WORD, 0, 0, "REF"}, {TAG_WORD, 0, 0, "R"}, {TAG_WORD, 0, 0, "1"}}, nullptr},
    {"<REF text=>", 0, {{TAG_WORD, 0, 0, "REF"}}, nullptr},
    // The line is cut at its last '>': a text may hold '>'.
    {"<VALUE text=\"10k>5\">", 0, {{TAG_WORD, 0, 0, "VALUE"}, {TAG_TEXT, 0, 0, ""}}, "10k>5"},
    // Quotes inside a text are kept: the text runs to the last quote.
    {"<NETSY text=\"%r \"%v\"\">", 0, {{TAG_WORD, 0, 0, "NETSY"}, {TAG_TEXT, 0, 0, ""}}, "%r \"%v\""},
    {"<DESCR text=\"\">", 0, {{TAG_WORD, 0, 0, "DESCR"}, {TAG_TEXT, 0, 0, ""}}, ""},
    {"<PAR value2=1 0 text=\"a, b = c\">", 0,
     {{TAG_WORD, 0, 0, "PAR"}, {2, 1, 0, ""}, {1, 0, 0, ""}, {TAG_TEXT, 0, 0, ""}}, "a, b = c"},
    {"<VOPTS value=3 fvalue=2.5e-3>", 0, {{TAG_WORD, 0, 0, "VOPTS"}, {1, 3, 0, ""}, {TAG_FLOAT, 0, 2.5e-3, ""}}, nullptr},
    {"<X value=12abc>", 0, {{TAG_WORD, 0, 0, "X"}, {1, 12, 0, ""}}, nullptr},
    {"<X value=abc>", 0, {{TAG_WORD, 0, 0, "X"}, {1, 0, 0, ""}}, nullptr},
    {"<X value=99999999999>", 0, {{TAG_WORD, 0, 0, "X"}, {1, 2147483647, 0, ""}}, nullptr},
    // Not tag lines.
    {"plain text", 0, {}, nullptr},
    {"<>", 0, {}, nullptr},
    {"", 0, {}, nullptr},
    // Invalid tokens: the whole line is refused.
    {"<X value7=1>", 1, {}, nullptr},
    {"<X valuex=1>", 1, {}, nullptr},
    {"<X value=>", 1, {}, nullptr},
    {"<WINDOW value2=5>", 1, {}, nullptr},
    {"<X fvalue>", 1, {}, nullptr},
};

class TokenizerTest : public DocumentTest {};

TEST_F(TokenizerTest, SplitsLinesIntoSlots) {
  BeginSchematicReader("t.qvc");
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    hook_.Clear();
    EXPECT_EQ(SplitTagLine(c.line, 0), c.result);
    ASSERT_EQ(gTagSlotCount, static_cast<int>(c.slots.size()));
    for (size_t i = 0; i < c.slots.size(); i++) {
      EXPECT_EQ(gTagSlots[i].kind, c.slots[i].kind) << i;
      EXPECT_EQ(gTagSlots[i].ivalue, c.slots[i].ivalue) << i;
      EXPECT_DOUBLE_EQ(gTagSlots[i].fvalue, c.slots[i].fvalue) << i;
      EXPECT_STREQ(gTagSlots[i].word, c.slots[i].word) << i;
    }
    if (c.text != nullptr) {
      EXPECT_STREQ(gTagText, c.text);
    }
    // An invalid line is reported with its line number and the file.
    EXPECT_EQ(hook_.Count("Invalid data field found in line"), c.result == 1 ? 1 : 0);
  }
}

TEST_F(TokenizerTest, LimitsAndMinimumSlots) {
  BeginSchematicReader("t.qvc");
  std::string many = "<MANY";
  for (int i = 0; i < 100; i++) many += " value=" + std::to_string(i);
  many += ">";
  EXPECT_EQ(SplitTagLine(many.c_str(), 0), 0);
  EXPECT_EQ(gTagSlotCount, TAG_SLOT_COUNT);
  EXPECT_EQ(gTagSlots[63].ivalue, 62);
  // A valueN group never pushes past the last slot.
  std::string group = "<G";
  for (int i = 0; i < 62; i++) group += " value=1";
  group += " value6=1,2,3,4,5,6>";
  EXPECT_EQ(SplitTagLine(group.c_str(), 0), 0);
  EXPECT_EQ(gTagSlotCount, TAG_SLOT_COUNT);
  EXPECT_EQ(gTagSlots[63].kind, 6);
  EXPECT_EQ(SplitTagLine("<VERSION>", 2), 3);
  EXPECT_EQ(SplitTagLine("<VERSION 10.24a>", 2), 0);
  std::string longWord = "<" + std::string(100, 'W') + ">";
  SplitTagLine(longWord.c_str(), 0);
  EXPECT_EQ(std::strlen(gTagSlots[0].word), 63u);
  // A quoted text far longer than the old 511 characters reads whole.
  const std::string text(20000, 'q');
  const std::string line = "<SYNTAX text=\"" + text + "\">";
  SplitTagLine(line.c_str(), 0);
  EXPECT_EQ(std::string(gTagText), text);
}

TEST_F(TokenizerTest, FileLinesRawLinesAndLineNumbers) {
  WriteFile(Path("lines.txt"), "<Orvantis Schematic Editor>\r\n<A value=1>\r\n\r\n raw <line> \"kept\"\n<B>");
  gSchematicFile = std::fopen(Path("lines.txt").c_str(), "rb");
  ASSERT_NE(gSchematicFile, nullptr);
  BeginSchematicReader("lines.txt");
  EXPECT_EQ(ReadTagLine(0), 0);  // line 1 is never split
  EXPECT_EQ(gTagSlotCount, 0);
  EXPECT_EQ(ReadTagLine(0), 0);
  EXPECT_TRUE(TagIs("A"));
  EXPECT_EQ(ReadTagLine(0), 0);
  EXPECT_EQ(gTagSlotCount, 0);
  char raw[64];
  EXPECT_EQ(ReadRawLine(raw, sizeof raw), 0);
  EXPECT_STREQ(raw, " raw <line> \"kept\"");
  EXPECT_EQ(ReadTagLine(0), 0);
  EXPECT_TRUE(TagIs("B"));
  EXPECT_EQ(gReaderState.lineNumber, 5);
  EXPECT_EQ(ReadTagLine(0), -1);
  EXPECT_EQ(ReadRawLine(raw, sizeof raw), -1);
  std::fclose(gSchematicFile);
  gSchematicFile = nullptr;
}

// Doubles are written with the fewest digits that read back exactly, whatever the locale.
TEST_F(TokenizerTest, NumbersRoundTripInTheCLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const double values[] = {0, 1.35, 1.23456789e-9, 1.0 / 3.0, -2.5e300, 9.99e299, 1e-320, 123456789012345678.0};
  for (double value : values) {
    char text[64];
    FormatDouble(text, sizeof text, value);
    EXPECT_EQ(ParseDoubleC(text), value) << text;
    EXPECT_EQ(std::strchr(text, ','), nullptr) << text;
  }
  char text[64];
  FormatDouble(text, sizeof text, UNSET_VALUE);
  EXPECT_STREQ(text, "9.99e+299");
  FormatDouble(text, sizeof text, 1.23456789e-9);
  EXPECT_STREQ(text, "1.23456789e-09");
  FormatFloat(text, sizeof text, 1.35f);
  EXPECT_STREQ(text, "1.35");
  FormatFloat(text, sizeof text, 0.1f + 0.2f);
  EXPECT_EQ(static_cast<float>(ParseDoubleC(text)), 0.1f + 0.2f);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

struct WideCase {
  std::u16string wide;
  const char* narrow;
  bool needsWide;
};

const WideCase kWide[] = {
    {u"\u00c0 \u00e9", "\xc0 \xe9", false},
    {u"\u03b1\u03b2", "??", true},
    {u"a\U0001F600b", "a?b", false},   // D83D DE00: one question mark
    {u"a\U00050000b", "a??b", true},   // D900 DC00: a higher plane
    {u"end\xD83D", "end?", false},     // a lone high surrogate at the end
    {u"", "", false},
};

TEST(WideTextTest, ConversionsAndStorage) {
  for (const WideCase& c : kWide) {
    std::vector<WideChar> units(c.wide.begin(), c.wide.end());
    units.push_back(0);
    char narrow[64];
    WideToNarrowText(units.data(), narrow, sizeof narrow);
    EXPECT_STREQ(narrow, c.narrow);
    EXPECT_EQ(NeedsWideStorage(units.data()), c.needsWide);
    char hex[256];
    EXPECT_EQ(WideTextToHex(units.data(), hex, sizeof hex), static_cast<int>(c.wide.size()));
    WideChar back[64];
    EXPECT_EQ(HexToWideText(hex, back, 64), static_cast<int>(c.wide.size()));
    EXPECT_EQ(std::u16string(back, back + WideLength(back)), c.wide);
  }
  EXPECT_FALSE(NeedsWideStorage(nullptr));
  WideChar units[8];
  const WideChar alpha[] = {0x03B1, 0x03B2, 0};
  char hex[32];
  WideTextToHex(alpha, hex, sizeof hex);
  EXPECT_STREQ(hex, "03B103B2");
  // Five digits: the last group "0" decodes to a 0 unit, which ends the text.
  EXPECT_EQ(HexToWideText("00410", units, 8), 1);
  EXPECT_EQ(units[0], 0x41);
  EXPECT_EQ(HexToWideText("zz410041", units, 8), 1);
  // The destination bounds the units.
  EXPECT_EQ(HexToWideText("004100420043004400450046", units, 4), 3);
  std::vector<WideChar> longText(300, 'x');
  longText.push_back(0);
  char cut[256];
  WideToNarrowText(longText.data(), cut, sizeof cut);
  EXPECT_EQ(std::strlen(cut), 255u);
  WideChar wide[4];
  EXPECT_EQ(NarrowToWideText("\xe9z", wide, 4), 3);
  EXPECT_EQ(wide[0], 0xE9);
}

}  // namespace
