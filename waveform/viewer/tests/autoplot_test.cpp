// The #AUTOPLOT line parser: tokens split at blanks and commas outside brackets, plot number and
// analysis in either order, expressions in braces, axis options and their messages.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "data/expressions.h"
#include "platform/testkit.h"
#include "viewer/autoplot.h"

namespace {

// The parser adds to one global list, so each test starts and ends with that list freed. Parse
// feeds it one directive line, and what the parser tells the user collects in the testkit's
// transcript, which Boxes joins into one string to search.
class AutoplotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreeAutoplotList();
    plat::testkit::SetHook([](const plat::testkit::Request&) { return std::optional<std::string>(); });
    plat::testkit::ClearTranscript();
  }
  void TearDown() override {
    FreeAutoplotList();
    plat::testkit::SetHook({});
  }
  // The parser takes the line twice, in capitals for matching and as written for text whose case
  // matters, such as axis labels. The cast keeps toupper defined for characters above 127.
  static void Parse(const std::string& line) {
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ParseAutoplotDirective(upper.c_str(), line.c_str());
  }
  static std::string Boxes() {
    std::string all;
    for (const std::string& l : plat::testkit::Transcript()) all += l + "\n";
    return all;
  }
};

// The second line adds no entries, so the list count and the transient count stay at 2, while
// lineCount still goes up for it. Plot numbers are stored from zero: the 2 in the line becomes
// plot 1.
TEST_F(AutoplotTest, PlotNumberAndAnalysisInEitherOrderGiveTheSameEntries) {
  Parse("#AUTOPLOT TRAN 2 V(1) I(R1)");
  Parse("#AUTOPLOT 2 TRAN V(1) I(R1)");
  ASSERT_EQ(gAutoplotDirective.count, 2);  // the second line repeats the first
  AutoplotEntry* e = gAutoplotDirective.head;
  EXPECT_EQ(e->analysis, 2);
  EXPECT_EQ(e->selection.plot, 1);
  EXPECT_STREQ(e->selection.name, "V(1)");
  EXPECT_STREQ(e->next->selection.name, "I(R1)");
  EXPECT_EQ(gAutoplotDirective.entryCount[2], 2);
  EXPECT_EQ(gAutoplotAnalysisOptions.lineCount, 2);
}

// Entries without an analysis are counted under each index from 0 to 3. The AC line then adds
// V(OUT) and ONOISE to index 3, 2 + 2 = 4; naming ONOISE under AC leaves index 4 at zero.
TEST_F(AutoplotTest, RequestsWithoutAnalysisCountForTheFirstFourAndNoiseOnlyByName) {
  Parse("#AUTOPLOT V(1),V(2)");
  EXPECT_EQ(gAutoplotDirective.count, 2);
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(gAutoplotDirective.entryCount[k], 2) << k;
  EXPECT_EQ(gAutoplotDirective.entryCount[4], 0);
  Parse("#AUTOPLOT AC V(OUT) ONOISE");
  EXPECT_EQ(gAutoplotDirective.entryCount[3], 4);
  EXPECT_EQ(gAutoplotDirective.entryCount[4], 0);
}

// The four requests are walked in the order they stand in the line. A bare expression keeps its
// braces in the name and loses them in the expression; a named one keeps "GAIN=" in the
// expression. The DB[...] wrapper shows as form 0, where the bare expression has 2.
TEST_F(AutoplotTest, ExpressionsInBracesAndBrackets) {
  Parse("#AUTOPLOT AC {V(2)/V(1)} GAIN={V(2)/V(1)} DB[{V(2)/V(1)}] {MAX(V(1),V(2))}");
  AutoplotEntry* e = gAutoplotDirective.head;
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->selection.name, "{V(2)/V(1)}");
  EXPECT_STREQ(e->selection.expression, "V(2)/V(1)");
  EXPECT_EQ(e->selection.form, 2);
  e = e->next;
  EXPECT_STREQ(e->selection.name, "GAIN");
  EXPECT_STREQ(e->selection.expression, "GAIN=V(2)/V(1)");
  e = e->next;
  EXPECT_EQ(e->selection.form, 0);
  EXPECT_STREQ(e->selection.expression, "V(2)/V(1)");
  EXPECT_EQ(std::string(e->selection.name).rfind("DB[", 0), 0u) << e->selection.name;
  e = e->next;
  ASSERT_NE(e, nullptr);  // the comma inside parentheses does not split
  EXPECT_STREQ(e->selection.expression, "MAX(V(1),V(2))");
  EXPECT_EQ(e->next, nullptr);
}

TEST_F(AutoplotTest, AxisOptionsAndTheirMessages) {
  // No step is given, so one is chosen: 0 to 5 in five divisions of 1. Without a plot number the
  // options reach each element of yOptions.
  Parse("#AUTOPLOT YAXIS=(0,5) XLABEL=Volts YLABEL=\"Out Volts\"");
  for (const AxisOptions& o : gAutoplotDirective.yOptions) {
    EXPECT_EQ(o.limitsSet, 1);
    EXPECT_DOUBLE_EQ(o.tick, 1.0);
    EXPECT_EQ(o.tickCount, 5);
    EXPECT_STREQ(o.label, "Out Volts");  // the case as written
  }
  EXPECT_STREQ(gAutoplotDirective.xOptions.label, "");  // no quotes: ignored
  FreeAutoplotList();
  // The list was freed first because limitsSet is still 1 from the line before. Of the three Y
  // options one has a zero step, one would need 5 / 0.01 = 500 divisions and one has no span, so
  // no limits are set. The X option on the same line still counts, with MEG read as 1e6.
  Parse("#AUTOPLOT YAXIS=(0,5,0) YAXIS=(0,5,0.01) YAXIS=(5,5) XAXIS=(1K,1MEG)");
  EXPECT_EQ(gAutoplotDirective.yOptions[0].limitsSet, 0);
  std::string boxes = Boxes();
  EXPECT_NE(boxes.find("Invalid #AUTOPLOT axis limits tick value option"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("Invalid #AUTOPLOT axis limit values in option"), std::string::npos) << boxes;
  EXPECT_DOUBLE_EQ(gAutoplotDirective.xOptions.min, 1e3);
  EXPECT_DOUBLE_EQ(gAutoplotDirective.xOptions.max, 1e6);
  plat::testkit::ClearTranscript();
  // The refused YRIGHT does not cost the line its request: V(1) is still listed, on plot index 2
  // with axis 0.
  Parse("#AUTOPLOT 3 YRIGHT V(1)");
  EXPECT_NE(Boxes().find("#AUTOPLOT YRIGHT option not supported for multiple plots"), std::string::npos);
  EXPECT_EQ(gAutoplotDirective.head->selection.axis, 0);
  EXPECT_EQ(gAutoplotDirective.head->selection.plot, 2);
}

// BODE turns a voltage into two entries, decibels and phase. The phase entry comes after the whole
// first group, hence VDB(OUT), I(R1), VP(OUT). FFT requests are filed under analysis 3, the index
// AC requests use.
TEST_F(AutoplotTest, BodeAndFftRequests) {
  Parse("#AUTOPLOT BODE V(OUT) I(R1)");
  AutoplotEntry* e = gAutoplotDirective.head;
  EXPECT_STREQ(e->selection.name, "VDB(OUT)");
  EXPECT_EQ(e->selection.form, 0);
  EXPECT_STREQ(e->next->selection.name, "I(R1)");
  EXPECT_STREQ(e->next->next->selection.name, "VP(OUT)");
  EXPECT_EQ(e->next->next->selection.form, 1);
  FreeAutoplotList();
  Parse("#AUTOPLOT FFT(DB,P) V(OUT)");
  EXPECT_EQ(gAutoplotDirective.fftRequested, 1);
  EXPECT_EQ(gAutoplotDirective.fftForms[0], 1);
  EXPECT_EQ(gAutoplotDirective.fftForms[1], 1);
  EXPECT_EQ(gAutoplotDirective.head->analysis, 3);
}

// Unbalanced brackets, unknown names and very long lines end cleanly.
TEST_F(AutoplotTest, BadLinesEndCleanly) {
  Parse("#AUTOPLOT TRAN {V(1)*(2 V(2");
  Parse("#AUTOPLOT TRAN NOSUCH(1) X=");
  Parse("#AUTOPLOT " + std::string(10000, 'A') + " " + std::string(10000, '('));
  Parse("#AUTOPLOT");
  EXPECT_GE(gAutoplotDirective.count, 2);
  for (AutoplotEntry* e = gAutoplotDirective.head; e; e = e->next) EXPECT_LT(std::strlen(e->selection.name), 64u);
}

// Random lines made of the characters that matter to the tokenizer end cleanly, and every
// listed name stays within its field.
TEST_F(AutoplotTest, RandomLinesEndCleanly) {
  // The terminating null counts in sizeof, so the index below is taken modulo one less. The fixed
  // seed makes each run parse the same lines.
  const char alphabet[] = " ,\t'\"()[]{}=@XYV0123456789.-FFTAC";
  unsigned seed = 12345;
  for (int line = 0; line < 2000; ++line) {
    std::string text = "#AUTOPLOT ";
    int n = static_cast<int>(seed % 700);
    for (int i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform with
      // 32-bit ints. The character is picked from the upper bits because the low bits of such a
      // generator repeat after a few steps.
      seed = seed * 1103515245u + 12345u;
      text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    Parse(text);
  }
  // The list is not freed between lines, so this walk covers the entries of the whole run.
  for (AutoplotEntry* e = gAutoplotDirective.head; e; e = e->next) {
    EXPECT_LT(std::strlen(e->selection.name), 64u);
    EXPECT_LT(std::strlen(e->selection.baseName), 64u);
  }
}

}  // namespace
