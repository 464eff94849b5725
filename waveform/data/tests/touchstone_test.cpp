// The Touchstone reader: files written by ngspice against its own printout, and files written by
// hand for every option, port count and damage.
#include <cmath>

#include "data/listing.h"
#include "data/touchstone.h"
#include "ngspice_printout.h"
#include "test_support.h"

using namespace wv;

namespace {

// Reads Touchstone files into class 0 and looks up the AC vectors by name: a real FREQ and a
// complex vector for each pair of ports, such as S21. Names repeat from file to file, so the test
// that reads several good files clears class 0 between them. Problems come out as recorded boxes,
// which the tests compare with the expected messages, while a good read of the ngspice file must
// leave none.
class TouchstoneTest : public StoreTest {
 protected:
  DataVector* Find(const char* name) { return FindDataVector(name, 0, ANALYSIS_AC, -1, -1, 0); }
  std::string Save(const std::string& name, const std::string& text) {
    Write(name, text);
    return Path(name);
  }
};

TEST_F(TouchstoneTest, NgspiceTwoPortFileMatchesItsPrintout) {
  std::string file = FixturePath("ngspice/rc.s2p");
  // The count is of parameters, without FREQ: 2 x 2 ports give 4.
  ASSERT_EQ(ReadTouchstoneFile(file.c_str(), 1), 4) << boxes.All();
  auto printout = ReadNgspicePrintout(FixturePath("ngspice/rc_s2p.log"));
  DataVector* freq = Find("FREQ");
  ASSERT_NE(freq, nullptr);
  EXPECT_EQ(freq->complex, 0);
  EXPECT_EQ(freq->analysisType, ANALYSIS_AC);
  for (const char* element : {"s_1_1", "s_2_1", "s_1_2", "s_2_2"}) {
    SCOPED_TRACE(element);
    const auto& rows = printout["frequency " + std::string(element)];
    ASSERT_EQ(rows.size(), 5u);
    // Takes the two port digits from the printout's name: s_2_1 becomes S21.
    std::string name = std::string("S") + element[2] + element[4];
    DataVector* v = Find(name.c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(v->xVector, freq);
    auto values = ComplexValues(v);
    std::vector<double> fs = Values(freq);
    ASSERT_EQ(values.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NEAR(fs[i], rows[i][0], 1e-6 * rows[i][0]);
      // The added 1e-12 spares parts printed as 0 from needing an exact match.
      EXPECT_NEAR(values[i].first, rows[i][1], 1e-6 * std::fabs(rows[i][1]) + 1e-12);
      EXPECT_NEAR(values[i].second, rows[i][2], 1e-5 * std::fabs(rows[i][2]) + 1e-12);
    }
  }
  EXPECT_STREQ(gPlotTitle, "Touchstone S-parameter data");
  EXPECT_STREQ(gDataYCaption, "Sn");
  EXPECT_STREQ(gDataXCaption, "FREQUENCY");
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(TouchstoneTest, OptionsFormatsAndPortCounts) {
  const double r = std::sqrt(0.125);  // 0.5 at +-45 degrees
  std::string ma = "! comment\n[Version] 2.0\n# MHZ S MA R 50\n100 0.5 -45 2.0 90 0.01 0 0.4 -30 ! trailing\n";
  ASSERT_EQ(ReadTouchstoneFile(Save("ma.s2p", ma).c_str(), 0), 4) << boxes.All();
  EXPECT_EQ(Values(Find("FREQ")), (std::vector<double>{1e8}));
  auto s11 = ComplexValues(Find("S11"))[0];
  EXPECT_NEAR(s11.first, r, 1e-12);
  EXPECT_NEAR(s11.second, -r, 1e-12);
  // A two-port line holds S11, S21, S12 and S22 in that order, so the second pair, 2.0 at 90
  // degrees, is S21 = 0 + 2i.
  auto s21 = ComplexValues(Find("S21"))[0];
  EXPECT_NEAR(s21.first, 0, 1e-12);
  EXPECT_NEAR(s21.second, 2, 1e-12);
  EXPECT_NEAR(ComplexValues(Find("S12"))[0].first, 0.01, 1e-15);
  auto s22 = ComplexValues(Find("S22"))[0];
  EXPECT_NEAR(s22.first, 0.4 * std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(s22.second, -0.2, 1e-12);
  // The next file has a FREQ too, which Find must not confuse with this one.
  ASSERT_EQ(ClearDataClass(0), 1);

  // Decibels: -6.0206 dB is a magnitude of 0.5. A later option line changes only what it names
  // (HZ is no unit factor, so MHZ stays), but its kind as written names the captions. A "#"
  // line of three fields is no option line.
  std::string db = "# MHZ Y DB\n# HZ Q ZZ\n# GHZ S\n1000 -6.0206 0\n2000 0 180\n";
  ASSERT_EQ(ReadTouchstoneFile(Save("db.S1P", db).c_str(), 1), 1) << boxes.All();
  EXPECT_EQ(Values(Find("FREQ")), (std::vector<double>{1e9, 2e9}));
  auto y11 = ComplexValues(Find("Y11"));
  EXPECT_NEAR(y11[0].first, 0.5, 1e-5);
  EXPECT_NEAR(y11[1].first, -1, 1e-12);
  EXPECT_STREQ(gPlotTitle, "Touchstone Q-parameter data");
  EXPECT_STREQ(gDataYCaption, "Qn");
  ASSERT_EQ(ClearDataClass(0), 1);

  // Three ports: 7 numbers on a point's first line, 6 on each further line, names by row.
  std::string three = "# GHZ Z RI\n1 1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n"
                      "2 1 2 3 4 5 6\n7 8 9 10 11\n13 14 15 16 17 18\n";
  ASSERT_EQ(ReadTouchstoneFile(Save("t.s3p", three).c_str(), 0), 9) << boxes.All();
  // That point's second line has 5 numbers instead of 6, so the point is dropped whole.
  EXPECT_EQ(Values(Find("FREQ")), (std::vector<double>{1e9}));  // the second point ends the data
  // The pairs go along the row, Z11 = (1, 2) then Z12 = (3, 4), unlike two ports, where the 21
  // element comes second.
  EXPECT_EQ(ComplexValues(Find("Z12"))[0], std::make_pair(3.0, 4.0));
  EXPECT_EQ(ComplexValues(Find("Z33"))[0], std::make_pair(17.0, 18.0));
  ASSERT_EQ(ClearDataClass(0), 1);

  // Four ports: 9 then 8, 8, 8, separated by blanks, commas or tabs.
  std::string four = "# KHZ G RI\n5";
  // The first line gets the frequency and 8 numbers, and new lines start at k = 8, 16 and 24.
  // Between them an odd k follows a comma and an even one a tab.
  for (int k = 0; k < 32; ++k) four += (k < 8 ? " " : k % 8 == 0 ? "\n" : k % 2 ? "," : "\t") + std::to_string(k);
  four += "\n";
  ASSERT_EQ(ReadTouchstoneFile(Save("f.s4p", four).c_str(), 0), 16) << boxes.All();
  EXPECT_EQ(Values(Find("FREQ")), (std::vector<double>{5000}));
  // Counted from 0, pair n holds 2n and 2n + 1: G14 is pair 3, so (6, 7), and G44 is pair 15, so
  // (30, 31).
  EXPECT_EQ(ComplexValues(Find("G14"))[0], std::make_pair(6.0, 7.0));
  EXPECT_EQ(ComplexValues(Find("G44"))[0], std::make_pair(30.0, 31.0));
}

TEST_F(TouchstoneTest, BadFilesSayWhatIsWrong) {
  struct Case { const char* what; std::string name; std::string text; std::vector<std::string> messages; };
  const Case cases[] = {
      {"no option line", "x.s2p", "1 2 3 4 5 6 7 8 9\n",
       {"Unknown data format in Touchstone file:\n", "No data found in Touchstone file:\n"}},
      {"option line without its unit", "y.s2p", "# S RI R 50\n1 2 3 4 5 6 7 8 9\n",
       {"Unknown data format in Touchstone file:\n", "No data found in Touchstone file:\n"}},
      {"unknown options", "z.s1p", "# THZ Q XY\n1 2 3\n",
       {"Unknown data format in Touchstone file:\n", "No data found in Touchstone file:\n"}},
      {"first line short", "w.s2p", "# MHZ S RI\n1 2 3 4 5 6 7 8\n", {"No data found in Touchstone file:\n"}},
      {"not a number", "v.s1p", "# MHZ S RI\n1 2 x\n", {"No data found in Touchstone file:\n"}},
      {"too many ports", "u.s5p", "# MHZ S RI\n", {"Not supported number of ports for Touchstone file:\n"}},
      {"missing file", "none.s2p", "", {"Cannot open Touchstone data file:\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    // The missing file must not be saved. what is a char pointer, so the literal is made a string
    // to compare text, not addresses.
    std::string file = c.what == std::string("missing file") ? Path(c.name) : Save(c.name, c.text);
    EXPECT_EQ(ReadTouchstoneFile(file.c_str(), 1), 0);
    // Fails on a box too many as well as one too few, and guards the index below.
    ASSERT_EQ(boxes.seen.size(), c.messages.size()) << boxes.All();
    for (std::size_t k = 0; k < c.messages.size(); ++k) EXPECT_EQ(boxes.seen[k].text, c.messages[k] + file);
    // A failed read leaves class 0 empty, so the next case needs no clearing.
    EXPECT_EQ(gDataClasses[0].count, 0);
  }
}

TEST_F(TouchstoneTest, TooManyPointsKeepsTheFirst16000) {
  std::string text = "# HZ S RI\n";
  for (int i = 0; i < 20000; ++i) text += std::to_string(i + 1) + " 0.5 0\n";
  std::string file = Save("many.s1p", text);
  ASSERT_EQ(ReadTouchstoneFile(file.c_str(), 0), 1);
  EXPECT_EQ(Find("S11")->pointCount, MAX_TOUCHSTONE_POINTS);
  // Point i has the frequency i + 1, so a last value of 16000 shows that the final 4000 points
  // were the ones dropped.
  EXPECT_EQ(Values(Find("FREQ")).back(), 16000);
  EXPECT_TRUE(boxes.Saw("more than 16000 frequency points")) << boxes.All();
}

}  // namespace
