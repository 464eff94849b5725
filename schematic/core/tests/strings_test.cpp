// String, engineering-number, counted-string and path helpers.
#include "core/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/documents.h"

namespace {

// Table-driven checks of the text helpers: a loop copies a row into a local buffer where the
// helper edits in place, calls it, and compares the return value, the text and any number stored.
// Output buffers are often filled with a marker byte first, so that a missing terminator or a
// stray write shows up. File tests work in a temporary folder that a shared fixture creates and
// deletes. The relative-path test also writes the global gDocumentFolder and empties it before it
// ends.
struct ParseCase {
  const char* text;
  // With 0 the suffix is left unread: "3K" then gives 3 and a count of 1.
  int scale;
  // Characters used, without leading blanks: "  2.2u" gives 4. It is -1 when the text holds no
  // number, as for "-".
  int count;
  double value;
  const char* textAfter;  // the caller's text after the call
};

TEST(ParseEngineeringNumber, ReadsNumbersSuffixesAndRejectsText) {
  // RMS amounts become peak values: "2rms" must give 2 * 1.41421 = 2.82843.
  const double root2 = std::sqrt(2.0);
  // M alone is milli, so "10M" is 0.01, while MEG and the M of MHZ mean 1e6. An exponent and a
  // suffix multiply: "1e3k" is 1e3 * 1e3 = 1e6. An E without digits after it is not used, so "1E"
  // counts one character, and a blank ends the number before its suffix, so "1.5 K" stays 1.5.
  const ParseCase cases[] = {
      {"  2.2u", 1, 4, 2.2e-6, "2.2U"},
      {"10MEG", 1, 5, 1e7, "10MEG"},
      {"10M", 1, 3, 0.01, "10M"},
      {"1MIL", 1, 4, 2.54e-5, "1MIL"},
      {"5MHZ", 1, 4, 5e6, "5MHZ"},
      {"10%", 1, 3, 0.1, "10%"},
      {"1.5VRMS", 1, 7, 1.5 * root2, "1.5VRMS"},
      {"2rms", 1, 4, 2 * root2, "2RMS"},
      {"3R", 1, 1, 3, "3R"},
      {"3V", 1, 1, 3, "3V"},
      {"1E", 1, 1, 1, "1E"},
      {"E5", 1, 2, 0, "E5"},
      {"ABC", 1, -1, 0, "ABC"},
      {"-", 1, -1, 0, "-"},
      {"0K", 1, 1, 0, "0K"},
      {"3K", 0, 1, 3, "3K"},
      {"*", 1, 1, UNSET_VALUE, "*"},
      {"1e3k", 1, 4, 1e6, "1E3K"},
      {"-4.7n", 1, 5, -4.7e-9, "-4.7N"},
      {"2.5f", 1, 4, 2.5e-15, "2.5F"},
      {"7p", 1, 2, 7e-12, "7P"},
      {"4g", 1, 2, 4e9, "4G"},
      {"1t", 1, 2, 1e12, "1T"},
      {"1.5 K", 1, 3, 1.5, "1.5 K"},
      // MEG must be the first MEG of the text: here it is not, so M means milli.
      {"1M MEG", 1, 2, 1e-3, "1M MEG"},
  };
  for (const ParseCase& c : cases) {
    // The parser edits its argument: "  2.2u" comes back as "2.2U", in capitals and without the
    // blanks. It therefore needs a writable copy and not the literal.
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    // No row expects -123, so a call that stores nothing fails, even for "ABC", where 0 must be
    // stored although the count is -1.
    double value = -123;
    int count = ParseEngineeringNumber(text, &value, c.scale);
    EXPECT_EQ(count, c.count) << c.text;
    // The tolerance is relative, so 7e-12 is held as tightly as 4e9. A row expecting 0 gets a
    // tolerance of 0 and must match exactly.
    EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-12) << c.text;
    EXPECT_STREQ(text, c.textAfter) << c.text;
  }
}

TEST(FormatEngineeringNumber, ChoosesSuffixAndDigits) {
  struct Case { double value; int digits; const char* text; };
  // Digits are significant digits: 1234.5678 with 2 gives "1.2K", and -1 gives six of them.
  // Rounding does not move a value to the next suffix: 999999.9 is 999.9999K and prints as
  // "1000K", not "1MEG". Values beyond the suffixes take exponent form, and tiny nonzero ones such
  // as 1e-301 print "=0" to differ from a true "0".
  const Case cases[] = {
      {1500, 4, "1.5K"},      {0.5, 4, "500m"},        {4.7e-5, 4, "47u"},      {1e7, 4, "10MEG"},
      {-2.2e-12, 4, "-2.2p"}, {12.5, 4, "12.5"},       {1e15, 4, "1E+15"},      {1e-18, 4, "1E-18"},
      {999999.9, 4, "1000K"}, {999.9999, 4, "1000"},   {UNSET_VALUE, 4, "*"},   {0, 4, "0"},
      {1e-301, 4, "=0"},      {-1e-305, 3, "=0"},      {2e-15, 4, "2f"},        {3.3e-9, 4, "3.3n"},
      {2.5e9, 4, "2.5G"},     {4e12, 4, "4T"},         {4700, 2, "4.7K"},       {1234.5678, -1, "1.23457K"},
      {1234.5678, 2, "1.2K"},
  };
  for (const Case& c : cases) {
    char out[32];
    FormatEngineeringNumber(c.value, c.digits, out);
    EXPECT_STREQ(out, c.text) << c.value << " digits " << c.digits;
  }
}

TEST(FormatEngineeringNumber, StaysInsideSmallBuffersAndHandlesInfinity) {
  char out[6];
  // The marker bytes show whether anything is written past the four bytes the call is allowed.
  std::memset(out, 'x', sizeof out);
  // A size of 4 leaves three characters and the terminator, far less than fifteen digits need, so
  // the text is cut and out[4] keeps its marker.
  FormatEngineeringNumber(1.23456789e-7, 15, out, 4);
  EXPECT_EQ(std::strlen(out), 3u);
  EXPECT_EQ(out[4], 'x');
  char wide[32];
  FormatEngineeringNumber(INFINITY, 4, wide);
  EXPECT_STREQ(wide, "INF");
}

TEST(FormatEngineeringNumber, ParsesBackToTheValue) {
  // 2.2e6 and -6.8e-3 together guard the spelling of the suffixes: the parser ignores case and
  // reads a lone m as milli, so mega has to be written MEG to come back as 1e6.
  const double values[] = {1.5e-15, 3.3e-12, 4.7e-9, 2.2e-6, 1e-3, 47, 3.3e3, 2.2e6, 1.8e9, 5e12, -6.8e-3};
  for (double v : values) {
    char out[32];
    FormatEngineeringNumber(v, 6, out);
    double back = 0;
    // A count of 0 or less means nothing usable was read, so the test stops here instead of
    // comparing the initial 0.
    ASSERT_GT(ParseEngineeringNumber(out, &back, 1), 0) << out;
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-9) << out;
  }
}

TEST(GetLineWord, WordsQuotesAndTheLastWord) {
  struct Case { const char* line; int n; int size; const char* word; };
  // Words count from 1. A number past the end gives the last word, so word 9 of "A B" is "B", but
  // after a trailing blank or a closing quote it gives an empty word. A newline ends the line, and
  // an unclosed quote runs to the end of the text.
  const Case cases[] = {
      {"A \"B C\" D", 2, 64, "B C"},
      {"A \"B C\" D", 1, 64, "A"},
      {"A \"B C\" D", 3, 64, "D"},
      {"A \"B C\" D", 4, 64, "D"},
      {"A B", 9, 64, "B"},
      {"A B ", 3, 64, ""},
      {"A \"B C\"", 3, 64, ""},
      {"   lead  x", 1, 64, "lead"},
      {"abc\ndef", 2, 64, "abc"},
      {"ABCDEFG", 1, 3, "ABC"},
      {"", 1, 64, ""},
      {"\"open quote", 1, 64, "open quote"},
  };
  for (const Case& c : cases) {
    // One byte more than the largest size in the table, because size counts characters without the
    // terminator: "ABCDEFG" with 3 stores "ABC" and a zero in the fourth byte.
    char out[65];
    std::memset(out, '#', sizeof out);
    int length = GetLineWord(c.line, c.n, out, c.size);
    EXPECT_STREQ(out, c.word) << c.line << " word " << c.n;
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.word))) << c.line << " word " << c.n;
  }
}

TEST(SplitString, CopiesOrFillsFixedWidthPieces) {
  char text[] = "a,,bb;ccc";
  char* pieces[6];
  for (char*& p : pieces) p = reinterpret_cast<char*>(0x1);  // must be cleared
  // Width 0 makes the call allocate each piece, so the array must go to FreeStringArray.
  // Neighbouring delimiters yield no empty piece: "a,,bb;ccc" gives three.
  ASSERT_EQ(SplitString(text, ",;", pieces, 0, 6), 3);
  EXPECT_STREQ(pieces[0], "a");
  EXPECT_STREQ(pieces[1], "bb");
  EXPECT_STREQ(pieces[2], "ccc");
  for (int i = 3; i < 6; ++i) EXPECT_EQ(pieces[i], nullptr);
  // Passing all six entries shows that null ones are accepted and that the pointers are cleared
  // after release.
  FreeStringArray(pieces, 6);
  for (char* p : pieces) EXPECT_EQ(p, nullptr);

  char fixedText[] = "abcdef x yz";
  char storage[3][4];
  char* fixed[3] = {storage[0], storage[1], storage[2]};
  // With a width the pieces go into the caller's storage, cut to width - 1 characters, so "abcdef"
  // becomes "abc". The limit of 2 leaves "yz" out.
  ASSERT_EQ(SplitString(fixedText, " ", fixed, 4, 2), 2);
  EXPECT_STREQ(fixed[0], "abc");
  EXPECT_STREQ(fixed[1], "x");

  char none[] = ",,,";
  EXPECT_EQ(SplitString(none, ",", fixed, 4, 3), 0);
  char any[] = "a b";
  EXPECT_EQ(SplitString(any, " ", fixed, 4, 0), 0);
}

TEST(TextHelpers, TrimCutDeleteCopyInsert) {
  struct TrimCase { const char* field; int n; int length; const char* text; };
  const TrimCase trims[] = {
      {"AB  ", 4, 2, "AB"}, {"    ", 4, 0, ""}, {"ABCD", 4, 4, "ABCD"}, {"A B ", 4, 3, "A B"},
  };
  for (const TrimCase& c : trims) {
    char field[8];
    // The four field bytes arrive without a terminator. For "ABCD" the zero has to land in
    // field[4], so a buffer must be one byte longer than n.
    std::memset(field, 'z', sizeof field);
    std::memcpy(field, c.field, 4);
    EXPECT_EQ(TrimFieldRight(field, c.n), c.length) << c.field;
    EXPECT_STREQ(field, c.text) << c.field;
  }
  // A zero inside the field already ends the text, so the length is the distance to it and the
  // blank behind it stays.
  char withZero[5] = {'A', 'B', '\0', ' ', 'Q'};
  EXPECT_EQ(TrimFieldRight(withZero, 4), 2);
  EXPECT_EQ(withZero[3], ' ');  // nothing changed

  struct DeleteCase { const char* text; int n; const char* result; };
  // Deleting exactly the whole length empties the text, but asking for more than it holds leaves
  // it as it was: "hi" with 3 stays "hi".
  const DeleteCase deletes[] = {{"hello", 2, "llo"}, {"hi", 0, "hi"}, {"hi", 3, "hi"}, {"hi", 2, ""}, {"", 1, ""}};
  for (const DeleteCase& c : deletes) {
    char text[16];
    std::snprintf(text, sizeof text, "%s", c.text);
    DeleteLeadingChars(text, c.n);
    EXPECT_STREQ(text, c.result) << c.text << " " << c.n;
  }

  char lines[] = "ab\ncd\r";
  // Both cuts return the index of the character they replaced, or -1 if there is none. The
  // carriage return goes first because it lies behind the newline; cutting at index 2 first would
  // put it beyond the end of the text.
  EXPECT_EQ(CutAtCarriageReturn(lines), 5);
  EXPECT_EQ(CutAtNewline(lines), 2);
  EXPECT_STREQ(lines, "ab");
  EXPECT_EQ(CutAtNewline(lines), -1);

  char blanks[] = "   x y ";
  TrimLeadingBlanks(blanks);
  EXPECT_STREQ(blanks, "x y ");
  char tab[] = "\tx";
  TrimLeadingBlanks(tab);
  EXPECT_STREQ(tab, "\tx");  // only blanks are removed

  struct SubCase { int first, last; size_t size; const char* out; };
  // Both positions count from 0 and are inclusive, so 1..3 of "abcdef" is "bcd". A last position
  // past the end stops at the end, a reversed range is empty, and size 0 sets no bound while size
  // 4 keeps three characters.
  const SubCase subs[] = {{1, 3, 0, "bcd"}, {4, 10, 0, "ef"}, {3, 2, 0, ""}, {0, 5, 4, "abc"}, {9, 12, 0, ""}};
  for (const SubCase& c : subs) {
    char out[16];
    std::memset(out, '#', sizeof out);
    CopySubstring(out, "abcdef", c.first, c.last, c.size);
    EXPECT_STREQ(out, c.out) << c.first << ".." << c.last;
  }

  char text[6] = "abc";
  // No size is passed, so the caller must provide the room: "aXYbc" and its zero fill the six
  // bytes exactly.
  InsertString("XY", text, 1);
  EXPECT_STREQ(text, "aXYbc");
  char small[6] = "abc";
  // Three characters are present and five fit, so only two of "XYZ" go in; the inserted text is
  // cut and the old text stays whole.
  InsertString("XYZ", small, 0, sizeof small);
  EXPECT_STREQ(small, "XYabc");
  char end[8] = "abc";
  // A position past the end appends.
  InsertString("!", end, 99, sizeof end);
  EXPECT_STREQ(end, "abc!");

  char* copy = DuplicateString("text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  // The copy belongs to the caller and is released with free.
  std::free(copy);
  EXPECT_EQ(DuplicateString(nullptr), nullptr);
}

// Fixed-size fields are cut between characters: a UTF-8 character of several bytes goes into a
// field whole or not at all, whether copied or formatted; a byte of older Windows-1252 text is a
// character of its own.
TEST(TextHelpers, FieldsAreCutBetweenCharacters) {
  struct Case {
    const char* text;
    size_t size;
    const char* expected;
  };
  const Case cases[] = {
      {"R\xCE\xA9\xCE\xBC", 4, "R\xCE\xA9"},                // RΩμ into 3 bytes: RΩ
      {"R\xCE\xA9\xCE\xBC", 5, "R\xCE\xA9"},                // 4 bytes: μ does not fit
      {"\xE4\xB8\xAD\xE6\x96\x87", 5, "\xE4\xB8\xAD"},      // 中文 into 4 bytes: 中
      {"\xE4\xB8\xAD\xE6\x96\x87", 3, ""},                  // not even 中
      {"a\xF0\x9F\x98\x80" "b", 5, "a"},                      // the emoji needs 4 after the a
      {"a\xF0\x9F\x98\x80" "b", 6, "a\xF0\x9F\x98\x80"},
      {"caf\xE9s", 5, "caf\xE9"},                             // Windows-1252 bytes: one each
      {"plain", 4, "pla"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.size));
    char field[16];
    std::memset(field, 'x', sizeof field);
    CopyText(field, c.text, c.size);
    EXPECT_STREQ(field, c.expected);
    // Refilled so that the result of CopyText cannot pass for that of FormatText.
    std::memset(field, 'x', sizeof field);
    // FormatText returns 0 when it had to cut, which is the case in every row here, and 1 when the
    // whole text fits, as below.
    EXPECT_EQ(FormatText(field, c.size, "%s", c.text), 0);
    EXPECT_STREQ(field, c.expected);
  }
  char whole[16];
  EXPECT_EQ(FormatText(whole, sizeof whole, "%s=%d", "\xCE\xA9", 5), 1);
  EXPECT_STREQ(whole, "\xCE\xA9=5");
}

TEST(GetTrailingNumber, TakesTheFirstRunOfDigits) {
  struct Case { const char* name; int result; int value; };
  // Despite the name it is the first run that counts: "R12A3" gives 12, not 3. A number too large
  // for an int is held at 2147483647.
  const Case cases[] = {
      {"R12A3", 1, 12}, {"C7", 1, 7}, {"ABC", 0, 0}, {"", 0, 0},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE5", 0, 0},  // the digit lies beyond the first 31 characters
      {"Q99999999999999999", 1, 2147483647},
  };
  for (const Case& c : cases) {
    // Starting from -1 proves that 0 is stored when no digit is found.
    int value = -1;
    EXPECT_EQ(GetTrailingNumber(c.name, &value), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// Gives each file test a folder of its own. The aliases of this class let one fixture serve two
// test suites under different names.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/orv-strings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return folder_ + "/" + name; }
  std::string folder_;
};

using CountedString = TempFolder;

TEST_F(CountedString, WritesLengthTextAndTerminator) {
  std::string path = Path("counted.bin");
  FILE* file = std::fopen(path.c_str(), "wb+");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(WriteCountedString(file, ""), 1);
  EXPECT_EQ(WriteCountedString(file, "hello"), 1);
  EXPECT_EQ(WriteCountedString(file, nullptr), 1);
  std::string huge(40000, 'x');
  EXPECT_EQ(WriteCountedString(file, huge.c_str()), 0);
  // An empty or null text takes only its two length bytes. "hello" takes 2 + 5 + 1 with its
  // terminator, and the refused 40000 characters, more than a signed 16-bit count can hold, must
  // add nothing.
  EXPECT_EQ(std::ftell(file), 2 + 2 + 6 + 2);

  // A stream open for both needs a repositioning call between writing and reading.
  std::rewind(file);
  unsigned char bytes[12];
  ASSERT_EQ(std::fread(bytes, 1, 12, file), 12u);
  // The count is stored low byte first and leaves out the terminator, so "hello" starts with 5, 0.
  const unsigned char expected[12] = {0, 0, 5, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);

  std::rewind(file);
  char buffer[16] = "junk";
  EXPECT_EQ(ReadCountedString(file, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ReadCountedString(file, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(ReadCountedString(file, buffer, sizeof buffer), 0);
  EXPECT_EQ(ReadCountedString(file, buffer, sizeof buffer), -1);  // end of file
  std::fclose(file);
}

TEST_F(CountedString, RefusesTextsThatDoNotFitAndDamagedFiles) {
  std::string path = Path("damaged.bin");
  {
    std::ofstream out(path, std::ios::binary);
    const unsigned char data[] = {5, 0, 'h', 'e', 'l', 'l', 'o', 0,  // fits only in 6 bytes
                                  0xfb, 0xff,                        // -5
                                  9, 0, 'a', 'b'};                   // cut short
    out.write(reinterpret_cast<const char*>(data), sizeof data);
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char buffer[6];
  char tiny[5];
  // Six bytes are needed and five are there, so the text is refused whole. The 0 returned is the
  // same as for an empty text.
  EXPECT_EQ(ReadCountedString(file, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "");
  std::fseek(file, 0, SEEK_SET);
  EXPECT_EQ(ReadCountedString(file, buffer, sizeof buffer), 5);
  // A negative count comes back unchanged, with the buffer emptied.
  EXPECT_EQ(ReadCountedString(file, buffer, sizeof buffer), -5);
  EXPECT_STREQ(buffer, "");
  char big[32];
  // The count promises nine characters but only two follow, so this is a read failure although the
  // buffer is large enough.
  EXPECT_EQ(ReadCountedString(file, big, sizeof big), -1);
  std::fclose(file);
}

TEST(PathHelpers, ExtensionNameAndBaseName) {
  struct ExtCase { const char* path; const char* extension; const char* result; };
  // Only a dot behind the last separator starts an extension, so "/a.b/amp" gains one and the
  // folder name stays. The dot of the new extension is optional, and an empty one removes the old
  // with its dot.
  const ExtCase exts[] = {
      {"C:\\dir\\amp.sch", "QVC", "C:\\dir\\amp.QVC"},
      {"/a/b/amp.sch", ".cir", "/a/b/amp.cir"},
      {"/a.b/amp", "x", "/a.b/amp.x"},
      {"amp.tar.gz", "zip", "amp.tar.zip"},
      {"/a/b/amp.sch", "", "/a/b/amp"},
  };
  for (const ExtCase& c : exts) {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", c.path);
    ReplaceFileExtension(path, c.extension);
    EXPECT_STREQ(path, c.result) << c.path;
  }
  char bounded[12] = "/d/amp.sch";
  // Twelve bytes hold eleven characters, so "LONGEXT" is cut to "LONG".
  ReplaceFileExtension(bounded, "LONGEXT", sizeof bounded);
  EXPECT_STREQ(bounded, "/d/amp.LONG");

  char renamed[MAX_PATH] = "/a/b\\amp.sch";
  ReplaceFileName(renamed, "filter");
  EXPECT_STREQ(renamed, "/a/b\\filter.sch");

  char base[MAX_PATH];
  EXPECT_EQ(GetFileBaseName("/a\\b/amp.qvc", base), 3);
  EXPECT_STREQ(base, "amp");
  // The colon of a drive counts as a separator, so five characters remain.
  EXPECT_EQ(GetFileBaseName("C:noext", base), 5);
  EXPECT_STREQ(base, "noext");
}

TEST(PathHelpers, RelativeToTheDocumentFolderWithoutRegardToCase) {
  std::snprintf(gDocumentFolder, sizeof gDocumentFolder, "%s", "/Work/Docs/");
  struct Case { const char* path; int result; const char* out; };
  // Case and the kind of slash are ignored. Only files directly in the folder are shortened; one
  // in a subfolder returns 0 and is copied with its full path.
  const Case cases[] = {
      {"/work/docs/lib.LIB", 1, "lib.LIB"},
      {"\\WORK\\DOCS\\m.lib", 1, "m.lib"},
      {"/work/docs/sub/x.lib", 0, "/work/docs/sub/x.lib"},
      {"/work/doc/x.lib", 0, "/work/doc/x.lib"},
  };
  for (const Case& c : cases) {
    char out[MAX_PATH];
    EXPECT_EQ(MakePathRelativeToDocument(c.path, out), c.result) << c.path;
    EXPECT_STREQ(out, c.out) << c.path;
  }
  char untouched[8] = "keep";
  // Unlike a path that does not match, an empty or null one leaves the output untouched.
  EXPECT_EQ(MakePathRelativeToDocument("", untouched), 0);
  EXPECT_EQ(MakePathRelativeToDocument(nullptr, untouched), 0);
  EXPECT_STREQ(untouched, "keep");
  // The folder is global, so it is emptied for the tests that run after this one.
  gDocumentFolder[0] = '\0';
}

using FileHelpers = TempFolder;

TEST_F(FileHelpers, EmptinessAndCopy) {
  std::string empty = Path("empty.MIS");
  std::string full = Path("full.txt");
  { std::ofstream(empty.c_str()); }
  { std::ofstream(full.c_str()) << "line one\nline two\n"; }
  // The streams above were temporaries, closed at the end of their statements, so the files are
  // complete here. A missing file gives 0, the same as one with content.
  EXPECT_EQ(IsFileEmpty(empty.c_str()), 1);
  EXPECT_EQ(IsFileEmpty(full.c_str()), 0);
  EXPECT_EQ(IsFileEmpty(Path("missing").c_str()), 0);

  std::string copy = Path("copy.txt");
  ASSERT_EQ(ExpandCopyFile(full.c_str(), copy.c_str()), 1);
  std::ifstream in(copy);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "line one\nline two\n");
  // A missing source and a target in a folder that does not exist both have to report 0.
  EXPECT_EQ(ExpandCopyFile(Path("missing").c_str(), Path("x").c_str()), 0);
  EXPECT_EQ(ExpandCopyFile(full.c_str(), Path("no/such/folder/x").c_str()), 0);
}

}  // namespace
