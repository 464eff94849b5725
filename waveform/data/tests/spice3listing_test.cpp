// SPICE3-family listings: listings written by ngspice in batch mode (fixtures/spice3, with the
// decks that made them and make.sh) and small hand-written ones for the cases ngspice does not
// write (an echoed deck, a dated header, the older complex frequency column).
#include <cstring>

#include "data/openfile.h"
#include "data/spice3listing.h"
#include "expr_support.h"

namespace {

std::string Spice3Fixture(const char* name) {
  const char* src = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(src ? src : ".") + "/waveform/data/tests/fixtures/spice3/" + name;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Spice3ListingTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    gAnalysisState[0] = -1;
    ResetFileNames();
  }
  // Copies fixtures into the test folder and opens the first as a SPICE3 listing (type 8).
  int Open(std::initializer_list<const char*> names, int type = 8) {
    for (const char* n : names) Write(n, ReadText(Spice3Fixture(n)));
    return OpenDataFile(nullptr, Path(*names.begin()).c_str(), type, 0);
  }
  DataVector* Get(const char* name, int dataClass, int type, int run = 0) {
    return FindDataVector(name, dataClass, type, -1, -1, run);
  }
  // Reads the body of a listing text and returns its result code.
  int BodyCode(const std::string& text) {
    Write("body.out", text);
    ResetListingInfo();
    gListingFile = std::fopen(Path("body.out").c_str(), "r");
    EXPECT_NE(gListingFile, nullptr);
    int code = ReadXrozadAistingBody();
    std::fclose(gListingFile);
    gListingFile = nullptr;
    return code;
  }
};

TEST_F(Spice3ListingTest, NgspiceTransientTableWithItsDirectives) {
  ASSERT_EQ(Open({"tran.out"}), 2) << boxes.All();
  EXPECT_EQ(gListingInfo.simulatorKind, 2);
  EXPECT_EQ(std::string(gListingInfo.titleLine), " xspice rc filter: transient table with directives for the viewer");
  // The table runs over a page break (a form feed and a repeated header): one vector each.
  DataVector* time = Get("TIME", 1, ANALYSIS_TRANSIENT);
  ASSERT_NE(time, nullptr) << boxes.All();
  EXPECT_EQ(time->pointCount, 63);
  DataVector* v1 = Get("V(1)", 1, ANALYSIS_TRANSIENT);
  DataVector* v2 = Get("V(2)", 1, ANALYSIS_TRANSIENT);
  DataVector* i1 = Get("I(V1)", 1, ANALYSIS_TRANSIENT);
  ASSERT_TRUE(v1 && v2 && i1);
  EXPECT_EQ(v2->xVector, time);
  EXPECT_EQ(i1->subKind, 2);
  std::vector<double> t = Values(time), a = Values(v1), b = Values(v2), c = Values(i1);
  EXPECT_EQ(t[1], 1.000000e-07);  // 1	1.000000e-07	6.283185e-04	6.276908e-07	-6.27691e-07
  EXPECT_EQ(a[1], 6.283185e-04);
  EXPECT_EQ(b[1], 6.276908e-07);
  EXPECT_EQ(c[1], -6.27691e-07);
  EXPECT_EQ(t.back(), 1.000000e-03);

  // #CALC: two definitions over the table (the echo dropped the braces of the second).
  std::vector<double> sum = Values(Get("VSUM", 1, ANALYSIS_TRANSIENT));
  ASSERT_EQ(sum.size(), 63u);
  for (std::size_t k = 0; k < sum.size(); ++k) EXPECT_DOUBLE_EQ(sum[k], a[k] + b[k]);
  EXPECT_EQ(Values(Get("{V(2)*2}", 1, ANALYSIS_TRANSIENT))[5], b[5] * 2);
  // #DATA: the points of V(2) between 0.2 ms and 0.4 ms, over their own X vector.
  DataVector* window = Get("VW", 1, ANALYSIS_TRANSIENT);
  ASSERT_NE(window, nullptr) << boxes.All();
  std::vector<double> wx = Values(window->xVector);
  ASSERT_FALSE(wx.empty());
  EXPECT_GE(wx.front(), 0.2e-3);
  EXPECT_LE(wx.back(), 0.4e-3);
  std::size_t inside = 0;
  for (double x : t) inside += x >= 0.2e-3 && x <= 0.4e-3;
  EXPECT_EQ(wx.size(), inside);
  double value = 0;
  EXPECT_EQ(GetUserParameter("RLOAD", &value), 1);
  EXPECT_EQ(value, 1000);
}

TEST_F(Spice3ListingTest, NgspiceAcTablesKeepAComplexColumnWhole) {
  ASSERT_EQ(Open({"ac.out"}), 2) << boxes.All();
  DataVector* freq = Get("FREQUENCY", 1, ANALYSIS_AC);
  ASSERT_NE(freq, nullptr) << boxes.All();
  EXPECT_EQ(freq->pointCount, 21);
  DataVector* v2 = Get("V(2)", 1, ANALYSIS_AC);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->complex, 1);
  auto pairs = ComplexValues(v2);
  EXPECT_EQ(pairs[0], std::make_pair(9.999605e-01, -6.28294e-03));  // 0	1.000000e+01	9.999605e-01,	-6.28294e-03
  EXPECT_EQ(pairs[20], std::make_pair(2.532388e-04, -1.59115e-02));
  // The second table shares the sweep of the first.
  DataVector* db = Get("VDB(2)", 1, ANALYSIS_AC);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->xVector, freq);
  EXPECT_EQ(db->subKind, 6);
  EXPECT_EQ(Values(db)[0], -1.71449e-04);
  EXPECT_EQ(Values(Get("VP(2)", 1, ANALYSIS_AC))[1], -9.95785e-03);
  EXPECT_EQ(Values(freq)[20], 1e5);
  // #CALC AC: a complex GAIN from the complex column, and a decibel form.
  DataVector* gain = Get("GAIN", 1, ANALYSIS_AC);
  ASSERT_NE(gain, nullptr) << boxes.All();
  EXPECT_EQ(gain->complex, 1);
  std::vector<double> g = Values(Get("DB[G]", 0, ANALYSIS_AC));
  ASSERT_EQ(g.size(), 21u);
  EXPECT_NEAR(g[0], 20 * std::log10(std::hypot(9.999605e-01, -6.28294e-03)), 1e-12);
}

TEST_F(Spice3ListingTest, NgspiceDcSweepTable) {
  ASSERT_EQ(Open({"dc.out"}), 2) << boxes.All();
  DataVector* sweep = Get("V-SWEEP", 1, ANALYSIS_DC_SWEEP);
  ASSERT_NE(sweep, nullptr) << boxes.All();
  EXPECT_EQ(Values(sweep), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Values(Get("V(2)", 1, ANALYSIS_DC_SWEEP))[3], 2.0);
  EXPECT_EQ(Values(Get("I(V1)", 1, ANALYSIS_DC_SWEEP))[5], -1.66667e-03);
}

TEST_F(Spice3ListingTest, AListingThatNamesARawFileReadsIt) {
  ASSERT_EQ(Open({"rawlist.out", "rawlist.raw"}), 2) << boxes.All();
  EXPECT_EQ(std::string(gRawFileName), Path("rawlist.raw"));
  DataVector* v2 = Get("V(2)", 0, ANALYSIS_TRANSIENT);
  DataVector* v1 = Get("V(1)", 0, ANALYSIS_TRANSIENT);
  ASSERT_TRUE(v1 && v2) << boxes.All();
  EXPECT_EQ(v2->pointCount, 63);
  EXPECT_EQ(gDataClasses[1].count, 0);  // the .print lines were ignored by the simulator
  std::vector<double> d = Values(Get("VD", 0, ANALYSIS_TRANSIENT)), a = Values(v1), b = Values(v2);
  ASSERT_EQ(d.size(), 63u) << boxes.All();
  for (std::size_t k = 0; k < d.size(); ++k) EXPECT_DOUBLE_EQ(d[k], a[k] - b[k]);
}

TEST_F(Spice3ListingTest, TheSuiteListingReaderHandsSpice3ListingsOn) {
  Write("run.out", ReadText(Spice3Fixture("tran.out")));
  ASSERT_EQ(OpenDataFile(nullptr, Path("run.out").c_str(), -1, 0), 2) << boxes.All();
  EXPECT_EQ(gDataFileType, 0);
  EXPECT_EQ(gListingInfo.simulatorKind, 2);
  EXPECT_NE(Get("I(V1)", 1, ANALYSIS_TRANSIENT), nullptr) << boxes.All();
  EXPECT_NE(Get("VSUM", 1, ANALYSIS_TRANSIENT), nullptr);
}

// ngspice's own listing (ngspice -b rc.cir > rc.out) names neither SPICE3 nor XSPICE before its
// closing statistics: its "Circuit:" line says what it is, and the run information comes from
// the table's title line, not from "Maximum ngspice program size".
TEST_F(Spice3ListingTest, AnNgspiceListingOpenedByNameIsRecognisedByItsContent) {
  std::string text = ReadText(Spice3Fixture("tran.out"));
  for (std::size_t at; (at = text.find("xspice rc filter")) != std::string::npos;) text.replace(at, 16, "rc filter");
  ASSERT_EQ(text.find("SPICE3"), std::string::npos);
  Write("rc.out", text);
  ASSERT_EQ(OpenDataFile(nullptr, Path("rc.out").c_str(), -1, 0), 2) << boxes.All();
  EXPECT_FALSE(boxes.Saw("No data found")) << boxes.All();
  EXPECT_EQ(gListingInfo.simulatorKind, 2);
  DataVector* v2 = Get("V(2)", 1, ANALYSIS_TRANSIENT);
  ASSERT_NE(v2, nullptr) << boxes.All();
  EXPECT_EQ(v2->pointCount, 63);
  EXPECT_EQ(std::string(gListingInfo.versionText), "ngspice");
  EXPECT_EQ(std::string(gListingInfo.dateText), "Dec 14 2026");
  EXPECT_EQ(std::string(gListingInfo.timeText), "12:47:12");
  EXPECT_EQ(std::string(gListingInfo.titleLine), " rc filter: transient table with directives for the viewer");
  // The same through the filter of SPICE3 listings.
  ClearAllDataClasses();
  ASSERT_EQ(OpenDataFile(nullptr, Path("rc.out").c_str(), 8, 0), 2) << boxes.All();
  EXPECT_EQ(std::string(gListingInfo.versionText), "ngspice");
  EXPECT_EQ(std::string(gListingInfo.dateText), "Dec 14 2026");
}

TEST_F(Spice3ListingTest, HeaderTitleDateCountsAndTheDataFileCode) {
  std::string deck =
      "Date: Sun Mar 24 23:01:44  2024\n"
      "Circuit: *rc test\n"
      "Warning: one\n*WARNING: two\n*ERROR*: three\nFatal error: four\nError: not counted\n"
      ".ac lin 10 1 10\n.dc v1 0 5 1 v2 3 1 1\n";
  EXPECT_EQ(BodyCode(deck + ".print tran v(1)\nwrote rc.raw\n"), 1);
  EXPECT_EQ(std::string(gListingInfo.titleLine), "rc test");
  EXPECT_EQ(std::string(gListingInfo.dateText), "Mar 24 2024");
  EXPECT_EQ(std::string(gListingInfo.timeText), "23:01:44");
  EXPECT_EQ(gListingInfo.warningCount, 2);
  EXPECT_EQ(gListingInfo.errorCount, 2);
  EXPECT_EQ(gListingInfo.acLinearSweep, 1);
  EXPECT_EQ(gListingInfo.dcSweepKind, 1);
  EXPECT_EQ(BodyCode(deck + "wrote rc.raw\n.print tran v(1)\n.PRINT ac v(2)\n"), 21);
  EXPECT_EQ(BodyCode("x .probe binary FILE y\n.print dc v(1)\n"), 12);
  EXPECT_EQ(BodyCode(".print dc v(1) ; .raw\nTotal job time 1.5\nwrote rc.raw\n"), 10);
  EXPECT_EQ(std::string(gListingInfo.jobTimeText), "Total job time 1.5");
  // An echoed deck gives the title from its first line; a later "Circuit:" does not replace it.
  EXPECT_EQ(BodyCode("Input deck:\n  * first line\nCircuit: other\n.dc v1 5 0 1 v2 0 1 1\n"), 0);
  EXPECT_EQ(std::string(gListingInfo.titleLine), "* first line");
  EXPECT_EQ(gListingInfo.dcSweepKind, 2);
  // A #SUBTITLE line with columns takes them from the next line as the subtitle.
  BodyCode("#SUBTITLE 2 5\nabcdefgh\n");
  EXPECT_EQ(std::string(gPlotSubtitle), "cdef");
}

TEST_F(Spice3ListingTest, HandWrittenTablesOfTheOlderLayout) {
  // Older SPICE3 writes the AC frequency as a complex pair; its imaginary part is dropped.
  Write("old.out",
        "Circuit: old\n"
        "AC Analysis\n"
        "----------------------------------\n"
        "Index   frequency       vdb(2)\n"
        "--------------------------------\n"
        "0       1.000000e+00,   0.000000e+00    -3.01e+00\n"
        "1       2.000000e+00,   0.000000e+00    -6.02e+00\n"
        "Index   frequency       vdb(2)\n"
        "2       3.000000e+00,   0.000000e+00    bad\n"
        "3       4.000000e+00,   0.000000e+00    -12 extra\n"
        "\n"
        "4       5.000000e+00,   0.000000e+00    -15\n"
        "Transient Analysis\n"
        "----------\n"
        "Index   time   v(1)  q1#collector  vcc#branch  @m1[id]\n"
        "0       0      1     2             3           4\n");
  ASSERT_EQ(OpenDataFile(nullptr, Path("old.out").c_str(), 8, 0), 2) << boxes.All();
  DataVector* freq = Get("FREQUENCY", 1, ANALYSIS_AC);
  ASSERT_NE(freq, nullptr) << boxes.All();
  EXPECT_EQ(freq->complex, 0);
  EXPECT_EQ(Values(freq), (std::vector<double>{1, 2, 3}));
  // A field that is no number keeps the column's value of the row before.
  EXPECT_EQ(Values(Get("VDB(2)", 1, ANALYSIS_AC)), (std::vector<double>{-3.01, -6.02, -6.02}));
  // Without a type, a name with no "#branch" is taken for a node voltage.
  for (const char* name : {"V(1)", "V(Q1#C)", "I(VCC)", "V(@M1[ID])"})
    EXPECT_NE(Get(name, 1, ANALYSIS_TRANSIENT), nullptr) << name;
  EXPECT_EQ(std::string(gListingInfo.titleLine), "old");

  // Nothing to read: the information box, and still a result of 1.
  Write("empty.out", "nothing here\n");
  boxes.seen.clear();
  EXPECT_EQ(ReadXrozadAisting(Path("empty.out").c_str()), 1);
  EXPECT_TRUE(boxes.Saw("No data found in this file"));
  EXPECT_EQ(ReadXrozadAisting(Path("missing.out").c_str()), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open file " + Path("missing.out")));
}

}  // namespace
