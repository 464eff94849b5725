// The listing the bridge writes, read by the suite's own listing reader: header texts, counted
// error and warning lines, directives handed on, the data file it names; and ngspice's output
// sorted into message lines that cannot be taken for anything else.
#include "data/tests/test_support.h"
#include "simulator/listing.h"

namespace {

using namespace sim;

TEST(ListingOutputTest, NgspiceOutputBecomesMarkedLines) {
  const char* log =
      "******\n** ngspice-39 : Circuit level simulation program\n** The U. C. Berkeley CAD Group\n******\n\n"
      "Batch mode\nNote: No compatibility mode selected!\n\nCircuit: rc\n"
      "Warning: unrecognized variable - @r1[i]\n"
      "Warning: singular matrix:  check node x\n"
      "Error on line 4 or its substitute:\n"
      "doAnalyses: TRAN:  Timestep too small; initial timepoint: cause unrecorded.\n"
      "run simulation(s) aborted\n"
      "#not a directive\n.SAVE COMMAND DATA WRITTEN TO FILE: x.sav\n*not a comment\n/* not a block\n"
      "TOTAL JOB TIME 3\n0WARNING: not counted twice\n"
      "Total DRAM available = 24150.367 MB.\nin                                           1\n";
  int errors = 0;
  std::string banner;
  std::vector<std::string> lines = ListSimulatorOutput(log, {"@r1[i]"}, &errors, &banner);
  EXPECT_EQ(banner, "ngspice-39");
  EXPECT_EQ(errors, 3);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "   Circuit: rc",
                       "0WARNING: Warning: singular matrix:  check node x",
                       "0*ERROR*: Error on line 4 or its substitute:",
                       "0*ERROR*: doAnalyses: TRAN:  Timestep too small; initial timepoint: cause unrecorded.",
                       "0*ERROR*: run simulation(s) aborted",
                       " ; #not a directive",
                       " ; .SAVE COMMAND DATA WRITTEN TO FILE: x.sav",
                       " ; *not a comment",
                       " ; /* not a block",
                       " ; TOTAL JOB TIME 3",
                       "0WARNING: 0WARNING: not counted twice",
                       "   in                                           1",
                   }));
}

// Numbers in ngspice's output are checked before use: a harmonic number no int can hold, or one
// that is not whole, is not a row of the Fourier table; a temperature too large to print keeps
// the one before.
TEST(ListingOutputTest, FourierRowsWithImpossibleNumbersAreLeftOut) {
  const char* log =
      "Doing analysis at TEMP = 1e300 and TNOM = 27\n"
      "Fourier analysis for v(out):\n"
      "  No. Harmonics: 3, THD: 1.5 %, Gridsize: 200, Interpolation Degree: 1\n\n"
      "Harmonic Frequency   Magnitude   Phase       Norm. Mag   Norm. Phase\n"
      "-------- ---------   ---------   -----       ---------   -----------\n"
      " 0       0           0.1         0           0           0\n"
      " 1       1000        1           -90         1           0\n"
      " 1e300   2000        0.01        10          0.01        100\n"
      " 2.5     2500        0.01        10          0.01        100\n"
      " -1      3000        0.01        10          0.01        100\n"
      " 3       3000        nan         10          0.01        100\n"
      " 4       4000        0.002       20          0.002       110\n";
  int errors = 0;
  std::vector<std::string> lines = ListSimulatorOutput(log, {}, &errors, nullptr);
  std::vector<std::string> rows;
  for (const std::string& l : lines)
    if (l.rfind("    ", 0) == 0 && l.find("E+") != std::string::npos) rows.push_back(l);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "     1      1.000E+03   1.000E+00   1.000E+00   -9.000E+01   0.000E+00",
                      "     4      4.000E+03   2.000E-03   2.000E-03   2.000E+01   1.100E+02"}));
  bool heading = false;
  for (const std::string& l : lines) heading = heading || l.find("TEMPERATURE =   27.000 DEG C") != std::string::npos;
  EXPECT_TRUE(heading);
}

// The results of the netlist's .MEAS cards as ngspice printed them in the run, under the heading
// the listing readers know; the card ngspice refused is its error and a warning.
TEST(ListingOutputTest, MeasurementsGetAHeadingAndTheirErrorsAreCounted) {
  const char* log =
      "No. of Data Rows : 526\n\n  Measurements for Transient Analysis\n\n"
      "Error: no such vector as v(nonode).\n .meas tran bad find v(nonode) at=1m failed!\n\n"
      "tr                  =  2.197212e-03 targ=  2.302579e-03 trig=  1.053663e-04\n"
      "yadd                =  1.20000e+01\n";
  int errors = 0;
  EXPECT_EQ(ListSimulatorOutput(log, {}, &errors, nullptr),
            (std::vector<std::string>{"   No. of Data Rows : 526", "", " ****   MEASUREMENT RESULTS", "",
                                      "   Measurements for Transient Analysis",
                                      "0*ERROR*: Error: no such vector as v(nonode).",
                                      "0WARNING: .meas tran bad find v(nonode) at=1m failed!",
                                      "   tr                  =  2.197212e-03 targ=  2.302579e-03 trig=  1.053663e-04",
                                      "   yadd                =  1.20000e+01"}));
  EXPECT_EQ(errors, 1);
}

class ListingTest : public StoreTest {};

TEST_F(ListingTest, TheSuitesReaderTakesTheListing) {
  ListingParts parts;
  parts.date = "12/14/26";
  parts.time = "12:29:54";
  parts.simulatorBanner = "ngspice-39";
  parts.run = 3;
  parts.netlist = {"Filter test", "* the comment",        "#REVISION: rev C",     ".AC LIN 10 1 1MEG",
                   ".STEP PARAM R 1 2 1", "#AUTOPLOT AC VDB(OUT)", "/* an open block", "#AUTOPLOT AC VP(OUT)"};
  parts.notices = {{5, true, ".STEP (parameter step) is not supported by ngspice"},
                   {0, false, "The option -x is not known and was ignored"},
                   {1, true, "The file evil.cir holds a .CONTROL block: it was not given to ngspice"}};
  parts.messages = {"0WARNING: Warning: singular matrix"};
  parts.tables = {{"OPERATING POINT", {{"V(OUT)", 1.5}}, {}},
                  {"POLE-ZERO ANALYSIS", {{"POLE(1)", -5000}, {"POLE(2)", -5000}}, {31225, -31225}}};
  parts.dataFileName = "filter.SAV";
  parts.seconds = 0.25;
  std::string text = BuildListing(parts);
  EXPECT_NE(text.find(" .STEP PARAM R 1 2 1\n0*ERROR*: .STEP (parameter step) is not supported by ngspice\n"),
            std::string::npos);
  EXPECT_NE(text.find("/* an open block\n #AUTOPLOT AC VP(OUT)\n*/\n"), std::string::npos) << text;
  // What is said of the title line opens the circuit's description.
  EXPECT_NE(text.find(" **** CIRCUIT DESCRIPTION\n\n0*ERROR*: The file evil.cir holds a .CONTROL block"),
            std::string::npos) << text;
  EXPECT_NE(text.find(" **** RUN 3 OF A MULTIPLE/PARALLEL SIMULATION\n"), std::string::npos);
  EXPECT_NE(text.find("   V(OUT)                             1.500000E+00\n"), std::string::npos) << text;
  // A complex root as ngspice prints it: its real part, then its imaginary part.
  EXPECT_NE(text.find("   POLE(1)                           -5.000000E+03   3.122500E+04\n"
                      "   POLE(2)                           -5.000000E+03  -3.122500E+04\n"),
            std::string::npos)
      << text;
  Write("filter.OUT", text);

  boxes.answers = {"IDNO"};
  EXPECT_EQ(ReadRozadAisting(Path("filter.OUT").c_str()), 0);  // no data file lies beside it
  const ListingInfo& i = gListingInfo;
  EXPECT_EQ(i.simulatorKind, 1);
  EXPECT_STREQ(i.dateText, "12/14/26");
  EXPECT_STREQ(i.timeText, "12:29:54");
  EXPECT_STREQ(i.versionText, "Orvantis v10.24a");
  EXPECT_STREQ(i.titleLine, "Filter test");
  EXPECT_STREQ(i.revisionText, "rev C");
  EXPECT_EQ(i.acLinearSweep, 1);
  EXPECT_EQ(i.errorCount, 2);
  EXPECT_EQ(i.warningCount, 2);
  EXPECT_STREQ(i.jobTimeText, "TOTAL JOB TIME                0.25 secs.");
  // The directive inside the netlist's open comment block is not handed on; the data file line
  // after the block is read.
  ASSERT_EQ(HandedDirectiveCount(), 1);
  EXPECT_STREQ(GetHandedDirective(0)->upperLine, "#AUTOPLOT AC VDB(OUT)");
  EXPECT_EQ(std::string(gRawFileName), Path("FILTER.SAV"));  // the reader finds the real case when it exists
}

}  // namespace
