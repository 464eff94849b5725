/*
 * Checks how ReadRozadAisting turns a printed simulator listing into vectors and settings. The
 * tests read a fixture or a short text written on the spot, then fetch vectors from data class 1
 * with Find and compare their samples through Values. Header fields, message counts and texts are
 * expected in gListingInfo, and the directive lines in a separate handed list. Questions and
 * messages go to the boxes object, which supplies the answers and keeps what was shown. The
 * page-header parser is also tested alone, after a reset of the listing state.
 */
#include "test_support.h"

using namespace wv;

namespace {

std::string Fixture(const char* name) {
  const char* src = std::getenv("ORVANTIS_SOURCE_DIR");
  // Without the environment variable the path is taken from the current folder.
  return std::string(src ? src : ".") + "/waveform/data/tests/fixtures/" + name;
}

class ListingTest : public StoreTest {
 protected:
  // A type of -1 matches any analysis. Run 0 sets no run of its own, so a name may carry it
  // instead, as "V(1)@2" does below.
  DataVector* Find(const char* name, int type, int run = 0) { return FindDataVector(name, 1, type, -1, -1, run); }
};

TEST_F(ListingTest, TablesOfEverySectionBecomeVectors) {
  ASSERT_EQ(ReadRozadAisting(Fixture("tables.out").c_str()), 1) << boxes.All();
  // 26 table vectors and the #CALC line's VSUM, made once: run 2 of the table has no V(2).
  EXPECT_EQ(gDataClasses[1].count, 27) << boxes.All();
  DataVector* sum = Find("VSUM", 2);
  ASSERT_NE(sum, nullptr);
  // The sum must hang on the TIME of run 1, the run that has both operands.
  EXPECT_EQ(sum->xVector, Find("TIME", 2, 1));
  std::vector<double> v1 = Values(Find("V(1)", 2, 1)), v2 = Values(Find("V(2)", 2, 1)), vs = Values(sum);
  // A wrong length stops the test here, before the loop indexes the operand vectors with it.
  ASSERT_EQ(vs.size(), 6u);
  for (std::size_t k = 0; k < vs.size(); ++k) EXPECT_DOUBLE_EQ(vs[k], v1[k] + v2[k]) << k;

  // A long request printed as two tables over one TIME column shares that column.
  DataVector* time = Find("TIME", 2, 1);
  ASSERT_NE(time, nullptr);
  for (const char* n : {"V(1)", "V(2)", "IAM2", "D(OUT)", "V(3)", "V(4)"}) {
    DataVector* v = Find(n, 2, 1);
    ASSERT_NE(v, nullptr) << n;
    EXPECT_EQ(v->xVector, time) << n;
  }
  EXPECT_EQ(Values(time), (std::vector<double>{0, 1e-6, 2e-6, 3e-6, 4e-6, 5e-6}));
  EXPECT_EQ(Values(Find("V(4)", 2)), (std::vector<double>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(Values(Find("D(OUT)", 2)), (std::vector<double>{0.01, 5.01, 1.01, 6.01, 3.01, 2.01}));
  // The same number that ClassifyVariableName gives a D(...) name of type 2 in the names test.
  EXPECT_EQ(Find("D(OUT)", 2)->subKind, 9);
  EXPECT_DOUBLE_EQ(Values(Find("IAM2", 2))[5], 1.5e-2);

  // The job-time line starts a new run of every variable.
  DataVector* v1run2 = Find("V(1)@2", 2);
  ASSERT_NE(v1run2, nullptr);
  EXPECT_EQ(v1run2->xVector, Find("TIME", 2, 2));
  // All six samples are 9, unlike run 1, so a lookup that fell back to the first run would show
  // up.
  EXPECT_EQ(Values(v1run2), std::vector<double>(6, 9.0));

  EXPECT_EQ(Values(Find("VP(2)", 3)), (std::vector<double>{0, -10, -20, -30}));
  EXPECT_EQ(Find("VM(2)", 3)->analysisType, ANALYSIS_AC);
  EXPECT_EQ(Find("VM(9)", -1), nullptr);  // its heading has no temperature: no table
  EXPECT_EQ(Find("ONOISE", 4)->analysisType, ANALYSIS_NOISE);
  EXPECT_EQ(Values(Find("V(2)", 1)), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(Find("V(7)", -1), nullptr);  // a plot (LEGEND) follows, not a table

  DataVector* mag = Find("VM(OUT)", 7);
  ASSERT_NE(mag, nullptr);
  EXPECT_EQ(mag->pointCount, 9);
  EXPECT_EQ(mag->subKind, 2);
  // Index 8 is the ninth and last row, at 9e3. The phase checked next at index 2 is that of the
  // third row.
  EXPECT_EQ(Values(mag->xVector)[8], 9e3);
  EXPECT_EQ(Values(Find("VP(OUT)", 7))[2], -88);
  EXPECT_STREQ(gListingInfo.thdText, "THD=1.5%");
  EXPECT_EQ(Find("VM(IN)", 7)->pointCount, 2);  // no THD line: ended after four searched lines
  EXPECT_EQ(Values(Find("GAINDB_FRA", 7)), (std::vector<double>{0, -3, -6}));
  EXPECT_EQ(Find("PHASE_FRA", 7)->sourceIndex, 0);
  EXPECT_EQ(gListingInfo.fraResultsPresent, 1);
}

// Reads the same fixture as the test above, but looks at what is kept besides the vectors: header
// texts, counts, sweep settings and the directives handed on.
TEST_F(ListingTest, HeaderCountsSettingsAndHandedDirectives) {
  ASSERT_EQ(ReadRozadAisting(Fixture("tables.out").c_str()), 1);
  const ListingInfo& i = gListingInfo;
  EXPECT_EQ(i.simulatorKind, 1);
  EXPECT_STREQ(i.dateText, "03/24/24");
  EXPECT_STREQ(i.timeText, "23:01:44");
  EXPECT_STREQ(i.versionText, "Orvantis v8.60a");
  EXPECT_STREQ(i.titleLine, "Filter test circuit");
  EXPECT_STREQ(gPlotSubtitle, "taken as the comment");  // columns 0 to 19 of the line after #SUBTITLE
  EXPECT_STREQ(i.temperatureText, "Temp=50");
  EXPECT_STREQ(i.revisionText, "rev B");
  EXPECT_STREQ(i.jobTimeText, "TOTAL JOB TIME            0.07 secs.");
  EXPECT_EQ(i.warningCount, 2);
  EXPECT_EQ(i.errorCount, 1);
  EXPECT_EQ(i.acLinearSweep, 1);
  EXPECT_EQ(i.dcSweepKind, 2);
  EXPECT_EQ(i.fraLogScale, 1);
  EXPECT_EQ(gMonteCarloListing, 1);

  struct Expect { int kind; const char* upper; };
  // The order counts: entry k must be the k-th directive handed on. The #CALC line appears here
  // although the reader has also made its vector.
  const Expect handed[] = {{DIRECTIVE_AUTOPLOT, ".WATCH TRAN V(1) V(2)"},
                           {DIRECTIVE_AUTOPLOT, "#AUTOPLOT TRAN V(1) V(2)"},
                           {DIRECTIVE_QUEUED, "#CALC VSUM=V(1)+V(2)"},
                           {DIRECTIVE_PARAM, "#PARAM GAIN=10"},
                           {DIRECTIVE_OTHER, "#RUNSCRIPT ../../ETC/SCRIPT.KVS"}};
  // Stops the test on a wrong count, so that the loop below never asks for an entry that isn't
  // there.
  ASSERT_EQ(HandedDirectiveCount(), 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(GetHandedDirective(k)->kind, handed[k].kind) << k;
    EXPECT_STREQ(GetHandedDirective(k)->upperLine, handed[k].upper);
  }
  // Entry 2 is the #CALC line; its text as written is kept next to the upper-case form.
  EXPECT_STREQ(GetHandedDirective(2)->writtenLine, "#CALC VSUM=V(1)+V(2)");
  // The data file named by the listing stays inside the data folder.
  EXPECT_EQ(std::string(gRawFileName), dir.string() + "/RUN.SAV");
}

TEST_F(ListingTest, ListingsWithoutDataAskAndReportTheirType) {
  // The text has no SPICE in it, so the kind of listing can't be told and the file is refused.
  Write("plain.txt", "just some text\nwithout the word\n");
  EXPECT_EQ(ReadRozadAisting(Path("plain.txt").c_str()), 0);
  EXPECT_TRUE(boxes.Saw("Unknown SPICE output file type"));
  // The spaced-out letters are enough to set kind 3. With no table in the file the reader asks
  // whether to browse it, and the prepared IDNO answers that.
  Write("h.lis", " ****** H S P I C E -- 2020 ******\n title\n x\n");
  boxes.answers = {"IDNO"};
  EXPECT_EQ(ReadRozadAisting(Path("h.lis").c_str()), 0);
  EXPECT_EQ(gListingInfo.simulatorKind, 3);
  EXPECT_TRUE(boxes.Saw("No data found in this file\n\nDo you want to browse .OUT file?"));
  EXPECT_EQ(ReadRozadAisting(Path("none.out").c_str()), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open file "));
  // Two temperatures, or 27 alone, give no temperature text; an unbounded one is cut.
  struct Case { const char* line; const char* text; };
  // The last value would print as "Temp=-1.23457e+300", 18 characters, of which the first 15 are
  // kept.
  for (const Case& c : {Case{".TEMP 27", ""}, {".TEMP 25 50", ""}, {".TEMP -1.23456789e+300", "Temp=-1.23457e+"}}) {
    Write("t.out", std::string("SPICE\n\ntitle\n") + c.line + "\n");
    // The result is ignored: these files hold no table, and only the temperature text they leave
    // matters.
    ReadRozadAisting(Path("t.out").c_str());
    EXPECT_STREQ(gListingInfo.temperatureText, c.text) << c.line;
  }
}

TEST_F(ListingTest, StepAndPoleZeroTablesKeepTheirSectionAsType) {
  // Two sections in one file: a step table, whose vectors get ANALYSIS_OTHER, and a pole-zero
  // table, whose vectors get ANALYSIS_PZ. Each must end where the next begins, so RVAL has exactly
  // two values.
  Write("pz.out",
        "SPICE listing\n\n title\n"
        " ****   PARAMETRIC STEP VALUES     TEMPERATURE =   27.000 DEG C\n\n"
        " STEP        RVAL\n\n 1.000E+00   1.000E+03\n 2.000E+00   2.000E+03\n\n"
        " ****   POLE-ZERO ANALYSIS     TEMPERATURE =   27.000 DEG C\n"
        " XPOLE       REAL        IMAG\n"
        " REAL        IMAG\n -1.000E+03  0.000E+00\n -2.000E+03  5.000E+02\n");
  ASSERT_EQ(ReadRozadAisting(Path("pz.out").c_str()), 1) << boxes.All();
  DataVector* r = Find("RVAL", -1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->analysisType, ANALYSIS_OTHER);
  EXPECT_EQ(Values(r), (std::vector<double>{1000, 2000}));
  // The header is the first line that begins with a column-name letter: "XPOLE ..." is passed.
  DataVector* imag = Find("IMAG", ANALYSIS_PZ);
  ASSERT_NE(imag, nullptr) << boxes.All();
  EXPECT_EQ(imag->analysisType, ANALYSIS_PZ);
  EXPECT_EQ(Values(imag), (std::vector<double>{0, 500}));
}

TEST_F(ListingTest, PageHeaderFields) {
  // The listing state is global, so it is cleared first; otherwise texts left by an earlier test
  // could satisfy the checks.
  ResetListingInfo();
  // The leading form feed and the runs of stars of differing length must not end up in the fields.
  ParseListingPageHeader("\f***** 03/24/24 ****** Orvantis 8.60 ***** 23:01:44 ******");
  EXPECT_STREQ(gListingInfo.dateText, "03/24/24");
  EXPECT_STREQ(gListingInfo.versionText, "Orvantis 8.60");
  EXPECT_STREQ(gListingInfo.timeText, "23:01:44");
  // An empty header line changes nothing: the date from the call above stays.
  ParseListingPageHeader("");
  EXPECT_STREQ(gListingInfo.dateText, "03/24/24");
}

}  // namespace
