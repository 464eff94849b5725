/*
 * Feeds small literal inputs to the viewer's text, number and record helpers and compares exact
 * results and return values. The string cases use writable arrays, because helpers edit their
 * argument in place, and a later check may build on what an earlier one left there. The stream
 * cases write a temporary file and read it back, so the order of reads and seeks matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "viewer/text.h"

using namespace wv;

namespace {

// Rewinding after the write makes the first read start at the first byte. The caller owns the
// stream, and closing it also deletes the temporary file.
std::FILE* Memory(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

TEST(ViewerText, EngineeringLabels) {
  struct Case { double value; int digits; const char* text; };
  // 999.9 shows that the power is picked before rounding: it is below 1000, so it gets no K, and
  // three digits then turn it into 1E+03.
  const Case cases[] = {{9.99e299, 3, "*"},  {0, 3, "0"},          {1e-301, 3, "=0"},     {-0.0047, 2, "-4.7m"},
                        {1000, 4, "1K"},     {999.9, 3, "1E+03"},  {0.0047, 3, "4.7m"},   {2.2e6, 3, "2.2M"},
                        {1e12, 3, "1E12"},   {3.3e-16, 3, "3.3E-16"}, {150, 3, "150"},    {1e-3, 3, "1m"},
                        {4.5e-5, -1, "45u"}, {2.5e-9, 3, "2.5n"},  {1.2e-13, 3, "120f"}, {7e9, 3, "7G"}};
  for (const Case& c : cases) {
    char out[32];
    FormatEngineeringLabel(c.value, c.digits, out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

TEST(ViewerText, EngineeringNumbersAndWholeFields) {
  struct Case { const char* text; int suffixes; double value; int used; };
  const Case cases[] = {{"1.5K", 1, 1500, 4},  {"  2meg", 1, 2e6, 4},   {"10u", 1, 1e-5, 3},   {"-3.3e-3", 0, -3.3e-3, 7},
                        {"5%", 1, 0.05, 2},    {"1mil", 1, 2.54e-5, 4}, {"1K", 0, 1, 1},       {"abc", 1, 0, -1},
                        {"*", 1, UNSET_VALUE, 1}, {".5", 0, 0.5, 2},   {"+2", 0, 2, 2},        {"1e400", 0, HUGE_VAL, 5}};
  for (const Case& c : cases) {
    // The parser trims and upper-cases its argument, so the literal goes into a writable array
    // first.
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.text);
    double v = 0;
    EXPECT_EQ(ParseEngineeringNumber(text, &v, c.suffixes), c.used) << c.text;
    if (c.used > 0) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  double v;
  EXPECT_TRUE(ReadNumberField("4.7K", &v, 1));
  EXPECT_FALSE(ReadNumberField("4.7K", &v, 0));
  EXPECT_FALSE(ReadNumberField("1.0.0", &v, 0));
  EXPECT_TRUE(ReadNumberField("10UF", &v, 1));
}

TEST(ViewerText, FieldsTokensAndSubstrings) {
  char field[64];
  std::snprintf(field, sizeof field, "%-63s", "V(OUT)");
  // The blank replaces the terminator snprintf wrote, leaving a fixed-width field of 64 bytes with
  // no zero in it.
  field[63] = ' ';
  EXPECT_EQ(TrimTrailingBlanks(field, 64), 6);
  EXPECT_STREQ(field, "V(OUT)");
  char full[64];
  for (char& c : full) c = 'A';
  EXPECT_EQ(TrimTrailingBlanks(full, 64), 63);
  EXPECT_EQ(std::string(full).size(), 63u);

  char text[] = "ab,,cd";
  char a[8], b[8], c[8];
  char* out[] = {a, b, c};
  EXPECT_EQ(SplitTokens(text, ",", out, 8, 3), 2);
  EXPECT_STREQ(a, "ab");
  EXPECT_STREQ(b, "cd");
  char cut[] = "abcdef";
  char* one[] = {a};
  EXPECT_EQ(SplitTokens(cut, " ", one, 4, 1), 1);
  EXPECT_STREQ(a, "abc");

  char s[32] = "V(OUT) V(IN)";
  EXPECT_EQ(FindSubstring("", s), s);
  EXPECT_EQ(FindSubstring("x", ""), nullptr);
  EXPECT_STREQ(ReplaceSubstring(s, sizeof s, "V(IN)", "V(IN2)"), "V(OUT) V(IN2)");
  // The text has 13 characters, so the longer word needs 13 - 3 + 6 + 1 = 17 bytes against the 14
  // given; s must stay unchanged for the next check.
  EXPECT_EQ(ReplaceSubstring(s, 14, "OUT", "OUTPUT"), nullptr);  // would not fit
  EXPECT_STREQ(RemoveSubstring("V(OUT) ", s), "V(IN2)");
  char tabs[] = "a\tb\t";
  EXPECT_EQ(ReplaceTabsWithBlanks(tabs), 2);
  char sub[16];
  CopySubstring(sub, "abcdef", 2, 10);
  EXPECT_STREQ(sub, "cdef");
  CopySubstring(sub, "abcdef", 3, 2);
  EXPECT_STREQ(sub, "");
}

TEST(ViewerText, LinesAndRecords) {
  std::FILE* f = Memory("first  \n   \nlast");
  char line[64];
  EXPECT_EQ(ReadTextLine(f, line, sizeof line), 5);
  EXPECT_STREQ(line, "first");
  // A line of blanks only gives 0, which a caller can tell from the -1 at the end of the file.
  EXPECT_EQ(ReadTextLine(f, line, sizeof line), 0);
  EXPECT_EQ(ReadTextLine(f, line, sizeof line), 4);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(ReadTextLine(f, line, sizeof line), -1);
  std::fclose(f);

  f = std::tmpfile();
  EXPECT_EQ(WriteFileString(f, ""), 0);
  EXPECT_EQ(std::ftell(f), 4);
  EXPECT_EQ(WriteFileString(f, "title"), 1);
  std::rewind(f);
  char buffer[8];
  EXPECT_EQ(ReadFileString(f, buffer, sizeof buffer), 0);
  EXPECT_EQ(ReadFileString(f, buffer, 4), 0);  // does not fit
  EXPECT_STREQ(buffer, "");
  // The refused read took only the four-byte count, so the stream goes back to offset 4, where the
  // second record starts.
  std::fseek(f, 4, SEEK_SET);
  EXPECT_EQ(ReadFileString(f, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "title");
  EXPECT_EQ(ReadFileString(f, buffer, sizeof buffer), -1);
  std::fclose(f);

  // A short read of doubles is a failure, not n values.
  const double three[] = {1, 2, 3};
  f = std::tmpfile();
  EXPECT_EQ(WriteDoubles(three, 3, f), 3u);
  std::rewind(f);
  double back[4];
  EXPECT_EQ(ReadDoubles(back, 4, f), 0u);
  std::rewind(f);
  EXPECT_EQ(ReadDoubles(back, 3, f), 3u);
  EXPECT_EQ(back[2], 3);
  std::fclose(f);
}

}  // namespace
