// The complex-data text reader, on tables written by hand.
#include <cmath>

#include "data/complextext.h"
#include "data/listing.h"
#include "test_support.h"

using namespace wv;

namespace {

class ComplexTextTest : public StoreTest {
 protected:
  DataVector* Find(const char* name, int run = 0) { return FindDataVector(name, 0, -1, -1, -1, run); }
  // The full path is returned because the reader takes it and its messages quote it.
  std::string Save(const std::string& name, const std::string& text) {
    Write(name, text);
    return Path(name);
  }
};

TEST_F(ComplexTextTest, PairsBecomeComplexVectorsByTheirForm) {
  // The first four header lines become title, x caption, y caption and subtitle; the fifth is
  // dropped, and the empty line ends the header. Rows may separate values with commas, and 1k
  // reads as 1000. The row starting with 3k has too few values and adds no point. Another empty
  // line ends the table, and the next one brings its own names and frequencies.
  std::string text =
      "Filter response\nFrequency\nGain\nsecond table follows\nignored header line\n\n"
      "FREQ VDB(OUT) VP(OUT) VR(IN) VI(IN) VM(X) VP(X) V(Y) VP(Y)\n"
      "1k 0 90 0.5 -0.25 2 180 3 0\n"
      "2k, -20, 0, 1, 1, 1, -90, 4, 90\n"
      "3k 1 2\n"
      "\n"
      "FREQ IR(Z) II(Z) ODD\n"
      "10 1 2 7\n";
  std::string file = Save("c.txt", text);
  // The five are V(OUT), V(IN), V(X), V(Y) and I(Z); the frequency vectors are not counted.
  ASSERT_EQ(ReadComplexTextFile(file.c_str(), 1), 5) << boxes.All();
  DataVector* out = Find("V(OUT)");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->complex, 1);
  EXPECT_EQ(out->analysisType, ANALYSIS_AC);
  EXPECT_EQ(Values(out->xVector), (std::vector<double>{1000, 2000}));
  auto o = ComplexValues(out);
  EXPECT_NEAR(o[0].first, 0, 1e-15);  // 0 dB at 90 degrees: 0 + 1j
  EXPECT_NEAR(o[0].second, 1, 1e-15);
  // -20 dB is a magnitude of 0.1, here at 0 degrees.
  EXPECT_NEAR(o[1].first, 0.1, 1e-15);
  EXPECT_NEAR(o[1].second, 0, 1e-15);
  // Real and imaginary parts are taken as they are.
  EXPECT_EQ(ComplexValues(Find("V(IN)")), (std::vector<std::pair<double, double>>{{0.5, -0.25}, {1, 1}}));
  // VM is a plain magnitude, not decibels: 2 at 180 degrees is -2, and 1 at -90 degrees is -j.
  auto x = ComplexValues(Find("V(X)"));
  EXPECT_NEAR(x[0].first, -2, 1e-15);
  EXPECT_NEAR(x[1].second, -1, 1e-15);
  // No form counts as magnitude and phase.
  auto y = ComplexValues(Find("V(Y)"));
  EXPECT_NEAR(y[0].first, 3, 1e-15);
  EXPECT_NEAR(y[1].second, 4, 1e-15);
  // The second table: the unpaired last column is not read.
  EXPECT_EQ(ComplexValues(Find("I(Z)")), (std::vector<std::pair<double, double>>{{1, 2}}));
  EXPECT_EQ(Find("ODD"), nullptr);
  EXPECT_STREQ(gPlotTitle, "Filter response");
  EXPECT_STREQ(gDataXCaption, "Frequency");
  EXPECT_STREQ(gDataYCaption, "Gain");
  EXPECT_STREQ(gPlotSubtitle, "second table follows");
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(ComplexTextTest, WhatHoldsNoComplexData) {
  // Each text breaks one condition the reader needs: a header closed by an empty line, names
  // separated by blanks, a frequency and at least one pair, and a row of numbers.
  const struct { const char* what; const char* text; } cases[] = {
      {"no empty line after the header", "FREQ VR(A) VI(A)\n1 2 3\n"},
      {"names separated by commas", "h\n\nFREQ,VR(A),VI(A)\n1 2 3\n"},
      {"fewer than three names", "h\n\nFREQ VR(A)\n1 2\n"},
      {"no rows", "h\n\nFREQ VR(A) VI(A)\nx y z\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the boxes of earlier cases would add up and the check for exactly one would
    // fail.
    boxes.seen.clear();
    std::string file = Save("e.txt", c.text);
    EXPECT_EQ(ReadComplexTextFile(file.c_str(), 1), 0);
    ASSERT_EQ(boxes.seen.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.seen[0].text, "No complex data found in text file:\n" + file);
    // A failed read must leave no vectors behind in class 0, not even a frequency vector.
    EXPECT_EQ(gDataClasses[0].count, 0);
  }
  boxes.seen.clear();
  // A file that cannot be opened also returns 0, but with a message of its own, so the two
  // failures can be told apart.
  EXPECT_EQ(ReadComplexTextFile(Path("none.txt").c_str(), 1), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open complex data text file:\n" + Path("none.txt")));
}

TEST_F(ComplexTextTest, OpenedThroughItsFilterType) {
  // LoadDataFile is given no path, so the name must be set first, with the same type 6. A header
  // of one title line is enough.
  SetOutputFileNames(Save("f.txt", "t\n\nFREQ VR(A) VI(A)\n1 2 3\n").c_str(), 6);
  EXPECT_EQ(LoadDataFile(6, 0), 1);
  EXPECT_EQ(ComplexValues(Find("V(A)")), (std::vector<std::pair<double, double>>{{2, 3}}));
}

}  // namespace
