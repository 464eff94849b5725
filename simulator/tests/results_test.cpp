// What the bridge makes of ngspice's plots: the suite's variable names, the waveform data read back
// by the suite's own PROBE reader, and the bias file checked field by field against its layout.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/tests/test_support.h"
#include "simulator/convert.h"
#include "simulator/prepare.h"
#include "simulator/printtables.h"
#include "simulator/results.h"
#include "simulator/text.h"

namespace {

using namespace sim;

TEST(ConvertTest, NgspiceNamesBecomeTheSuitesNames) {
  const std::pair<const char*, const char*> names[] = {
      {"v(out)", "V(OUT)"},       {"i(v1)", "I(V1)"},       {"v1#branch", "I(V1)"},  {"i(@r1[i])", "I(R1)"},
      {"i(@q1[ic])", "IC(Q1)"},   {"@m2[id]", "ID(M2)"},    {"v(x1.n3)", "V(X1.N3)"}, {"onoise_spectrum", "ONOISE_SPECTRUM"},
  };
  for (const auto& [ngspice, suite] : names) EXPECT_EQ(SuiteVariableName(ngspice), suite) << ngspice;
}

RawPlot Plot(const char* name, std::vector<std::string> names, std::vector<double> values) {
  RawPlot p;
  p.name = name;
  p.names = std::move(names);
  p.kinds.assign(p.names.size(), "voltage");
  p.values = std::move(values);
  return p;
}

TEST(ConvertTest, PlotsBecomeBlocksTablesAndBias) {
  PreparedNetlist netlist =
      PrepareNetlist(SplitLines("t\nV1 C 0 DC 5\nR1 C B 10k\nQ1 C B 0 QN\n.DC V1 0 5 1\n.OP\n.END\n"));
  std::vector<RawPlot> plots;
  plots.push_back(Plot("Operating Point", {"v(c)", "v(b)", "i(v1)", "i(@r1[i])", "@r1[p]", "i(@q1[ic])", "i(@q1[ib])",
                                           "i(@q1[ie])", "@q1[p]", "@v1[p]"},
                       {5, 0.7, -1e-3, 4.3e-4, 1.8e-3, 5e-4, 4.3e-4, -9.3e-4, 2.8e-3, -5e-3}));
  plots.push_back(Plot("DC transfer characteristic", {"v(v-sweep)", "v(c)", "i(@r1[i])", "@r1[p]"},
                       {0, 0, 0, 0, 1, 1, 1e-5, 1e-5}));
  plots.push_back(Plot("Transient Analysis", {"time", "v(c)"}, {}));  // no points: no block
  BiasTables bias;
  ASSERT_TRUE(ConvertBias(plots, netlist, &bias));
  Converted c = ConvertPlots(plots, netlist);

  ASSERT_EQ(c.blocks.size(), 1u);
  EXPECT_EQ(c.blocks[0].analysisType, 1);
  EXPECT_EQ(c.blocks[0].names, (std::vector<std::string>{"V1", "V(C)", "I(R1)"}));  // powers stay out
  EXPECT_EQ(c.blocks[0].values, (std::vector<double>{0, 0, 0, 1, 1, 1e-5}));

  ASSERT_EQ(c.tables.size(), 1u);
  EXPECT_EQ(c.tables[0].heading, "OPERATING POINT");
  EXPECT_EQ(c.tables[0].values[3].first, "I(R1)");

  // Bias tables from the first operating point; none from plots without one.
  BiasTables none;
  EXPECT_FALSE(ConvertBias(std::vector<RawPlot>(plots.begin() + 1, plots.end()), netlist, &none));
  // ConvertPlots above took the plots' values over: the tables were made before.
  ASSERT_EQ(bias.nodes.size(), 2u);
  EXPECT_EQ(bias.nodes[0].name, "B");  // in name order
  EXPECT_DOUBLE_EQ(bias.nodes[0].voltage, 0.7);
  ASSERT_EQ(bias.devices.size(), 2u);
  EXPECT_EQ(bias.devices[0].name, "V1");
  EXPECT_DOUBLE_EQ(bias.devices[0].current, -1e-3);
  EXPECT_DOUBLE_EQ(bias.devices[0].voltage, 5);
  EXPECT_EQ(bias.devices[1].name, "R1");
  EXPECT_DOUBLE_EQ(bias.devices[1].voltage, 4.3);
  ASSERT_EQ(bias.transistors.size(), 1u);
  const BiasTransistor& q = bias.transistors[0];
  EXPECT_EQ(q.name, "Q1");
  EXPECT_DOUBLE_EQ(q.current[1], 4.3e-4);
  EXPECT_DOUBLE_EQ(q.voltage[0], 5);    // VCE
  EXPECT_DOUBLE_EQ(q.voltage[1], 0.7);  // VBE
  ASSERT_EQ(bias.powers.size(), 3u);
  EXPECT_EQ(bias.powers[2].name, "Q1");
}

TEST(PrintTablesTest, TablesOfTheRequestedVariables) {
  PreparedNetlist netlist = PrepareNetlist(
      SplitLines("t\nR1 1 0 1k\n.TRAN 1m 2m UIC\n.PRINT TRAN I(R1) V(1)\n.PRINT DC V(1)\n.END\n"));
  DataBlock tran;
  tran.analysisType = 2;
  tran.names = {"TIME", "V(1)", "I(R1)"};
  tran.values = {0, 1, 1e-3, 1e-3, -2.5, -2.5e-3};
  std::vector<Notice> notices;
  std::vector<std::string> lines = BuildPrintTables(netlist, {tran}, {}, &notices);
  EXPECT_EQ(lines, (std::vector<std::string>{"", " ****   TRANSIENT ANALYSIS     TEMPERATURE =   27.000 DEG C", "",
                                             " TIME         I(R1)        V(1)", "",
                                             " 0.000E+00   1.000E-03   1.000E+00",
                                             " 1.000E-03   -2.500E-03   -2.500E+00", ""}));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].line, 5);
  EXPECT_EQ(notices[0].text, "There are no DC results to print");
}

// A form letter without a node in parentheses names nothing: each such name is left out with a
// warning, the names beside it still get their columns.
TEST(PrintTablesTest, FormLettersWithoutANodeAreReportedNotFatal) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines(
      "t\nR1 1 0 1k\n.AC DEC 1 1 10\n.PRINT AC VDB VP VM VR VI V(1) IDB VDB( V(\n.END\n"));
  DataBlock ac;
  ac.analysisType = 3;
  ac.names = {"FREQ", "V(1)"};
  ac.values = {1, 1, 10, 0.5};
  ac.imag = {0, 0, 0, 0};
  std::vector<Notice> notices;
  std::vector<std::string> lines = BuildPrintTables(netlist, {ac}, {}, &notices);
  ASSERT_EQ(notices.size(), 7u);  // "VDB( V(" is one item: ngspice reads on while a parenthesis is open
  for (const Notice& n : notices) {
    EXPECT_FALSE(n.error);
    EXPECT_EQ(n.line, 4);
    EXPECT_NE(n.text.find("is not in the AC results"), std::string::npos) << n.text;
  }
  EXPECT_EQ(notices[0].text, "VDB is not in the AC results: it was left out of the table");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], " FREQ         V(1)");
}

// Items that are none of the data's names nor the suite's forms of them take the vector ngspice
// made of them: real as one column, complex as its real and imaginary parts, as ngspice prints
// them (a branch current "v1#branch" too). The noise spectra are found under ngspice's names.
TEST(PrintTablesTest, NgspiceExpressionsAndNamesGetTheirColumns) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines(
      "t\nV1 1 0 AC 1\nR1 1 0 1k\n.AC LIN 2 1 2\n.NOISE V(1) V1\n"
      ".PRINT AC -v(1) v1#branch db(v(1)) VP(1) v(9) v(1)$x\n.PRINT NOISE onoise_spectrum INOISE\n.END\n"));
  ASSERT_EQ(netlist.prints.size(), 2u);
  DataBlock ac;
  ac.analysisType = 3;
  ac.names = {"FREQ", "V(1)", "I(V1)"};
  ac.values = {1, 0, -3, 2, 0, -4};
  ac.imag = {0, 1, 4, 0, 1, 3};
  DataBlock noise;
  noise.analysisType = 3;
  noise.noise = true;
  noise.names = {"FREQ", "V(ONOISE)", "V(INOISE)"};
  noise.values = {1, 2e-9, 3e-9, 2, 4e-9, 5e-9};
  noise.imag = {0, 0, 0, 0, 0, 0};
  // What ngspice wrote for the items: the scale and the vector, complex in an AC plot.
  RawPlot db = Plot("AC Analysis", {"frequency", "vezezu_p0_1"}, {1, -6.02, 2, 0});
  db.complex = true;
  db.imag = {0, 0, 0, 0};
  RawPlot minus = Plot("AC Analysis", {"frequency", "v(vezezu_p0_2)"}, {1, 0, 2, 0});
  minus.complex = true;
  minus.imag = {0, -1, 0, -1};
  RawPlot branch = Plot("AC Analysis", {"frequency", "vezezu_p0_1"}, {1, -3, 2, -4});
  branch.complex = true;
  branch.imag = {0, 4, 0, 3};
  std::vector<std::vector<RawPlot>> computed = {{minus, branch, db, RawPlot(), RawPlot(), RawPlot()}, {}};
  std::vector<Notice> notices;
  std::vector<std::string> lines = BuildPrintTables(netlist, {noise, ac}, computed, &notices);
  std::vector<std::string> expected = {
      "", " ****   AC ANALYSIS     TEMPERATURE =   27.000 DEG C", "",
      " FREQ         real(-v(1))  imag(-v(1))  real(v1#branch) imag(v1#branch) db(v(1))     VP(1)", "",
      " 1.000E+00   0.000E+00   -1.000E+00   -3.000E+00   4.000E+00   -6.020E+00   9.000E+01",
      " 2.000E+00   0.000E+00   -1.000E+00   -4.000E+00   3.000E+00   0.000E+00   9.000E+01", "",
      "", " ****   NOISE ANALYSIS     TEMPERATURE =   27.000 DEG C", "",
      " FREQ         onoise_spectrum INOISE", "",
      " 1.000E+00   2.000E-09   3.000E-09",
      " 2.000E+00   4.000E-09   5.000E-09", ""};
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].text, "v(9) is not in the AC results: it was left out of the table");
  EXPECT_EQ(notices[1].text, "v(1)$x cannot be handed to ngspice: it was left out of the table");
}

// The sweep is a column of its own where ngspice prints one: where a card names it after another
// item and among all the vectors, in its place by name ("9" before "10", both before "time");
// never twice where a card names it first (each row begins with it anyway).
TEST(PrintTablesTest, TheSweepIsAColumnWhereNgspicePrintsIt) {
  struct Case {
    const char* cards;
    std::vector<std::string> block;  // the sweep's name, then the variables
    const char* header;
    const char* firstRow;
  };
  const Case cases[] = {
      {".TRAN 1 2\n.PRINT TRAN time V(10)\n", {"TIME", "V(9)", "V(10)", "I(V0)"}, " TIME         V(10)",
       " 1.000E+00   3.000E+00"},
      {".TRAN 1 2\n.PRINT TRAN V(10) TIME\n", {"TIME", "V(9)", "V(10)", "I(V0)"}, " TIME         V(10)        TIME",
       " 1.000E+00   3.000E+00   1.000E+00"},
      {".TRAN 1 2\n.PRINT TRAN ALL\n", {"TIME", "V(9)", "V(10)", "I(V0)"},
       " TIME         V(9)         V(10)        time         I(V0)", " 1.000E+00   2.000E+00   3.000E+00   1.000E+00   4.000E+00"},
      // the sweep of a .DC card keeps ngspice's name for it; "v-sweep" comes before "v0#branch"
      {".DC V0 1 2 1\n.PRINT DC ALL\n", {"V0", "V(9)", "V(10)", "I(V0)"},
       " V0           V(9)         V(10)        v-sweep      I(V0)", " 1.000E+00   2.000E+00   3.000E+00   1.000E+00   4.000E+00"},
      // a node named after the sweep, and a sweep that is the last by name
      {".TRAN 1 2\n.PRINT TRAN ALL\n", {"TIME", "V(A)", "V(TIMER)"},
       " TIME         V(A)         time         V(TIMER)", " 1.000E+00   2.000E+00   1.000E+00   3.000E+00"},
      {".TRAN 1 2\n.PRINT TRAN ALL\n", {"TIME", "V(A)"}, " TIME         V(A)         time", " 1.000E+00   2.000E+00   1.000E+00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    PreparedNetlist netlist = PrepareNetlist(SplitLines(std::string("t\nV0 9 0 1\n") + c.cards + ".END\n"));
    ASSERT_EQ(netlist.prints.size(), 1u);
    DataBlock block;
    block.analysisType = c.block[0] == "TIME" ? 2 : 1;
    block.names = c.block;
    for (std::size_t v = 0; v < c.block.size(); ++v) block.values.push_back(static_cast<double>(v + 1));
    // What ngspice made of each item: the sweep itself where an item names it.
    std::vector<std::vector<RawPlot>> computed(1);
    for (const std::string& item : netlist.prints[0].items)
      computed[0].push_back(Lower(item) == "time" ? Plot("Transient Analysis", {"time", "vezezu_p0_0"}, {1, 1})
                                                  : RawPlot());
    std::vector<Notice> notices;
    std::vector<std::string> lines = BuildPrintTables(netlist, {block}, computed, &notices);
    EXPECT_TRUE(notices.empty());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], c.header);
    EXPECT_EQ(lines[5], c.firstRow);
  }
}

// A phase is in degrees whether the card names one node or the voltage between two (ngspice's own
// vp() of two nodes gives radians); the other forms of two nodes are those of their difference.
TEST(PrintTablesTest, EveryPhaseColumnIsInDegrees) {
  const std::pair<const char*, const char*> cases[] = {
      {"VP(A)", "0.000E+00"},   {"VP(B)", "4.500E+01"},   {"VP(A,B)", "-9.000E+01"}, {"VP(B, A)", "9.000E+01"},
      {"VP(0,B)", "-1.350E+02"}, {"VP(B,0)", "4.500E+01"}, {"VM(A,B)", "1.000E+00"},  {"VDB(A,B)", "0.000E+00"},
      {"VR(B,A)", "0.000E+00"},  {"VI(B,A)", "1.000E+00"},
  };
  for (const auto& [item, value] : cases) {
    SCOPED_TRACE(item);
    PreparedNetlist netlist = PrepareNetlist(
        SplitLines(std::string("t\nV1 A 0 AC 1\nR1 A B 1k\n.AC LIN 1 1 1\n.PRINT AC ") + item + "\n.END\n"));
    ASSERT_EQ(netlist.prints.size(), 1u);
    DataBlock ac;
    ac.analysisType = 3;
    ac.names = {"FREQ", "V(A)", "V(B)"};
    ac.values = {1, 1, 1};
    ac.imag = {0, 0, 1};
    // ngspice's vp() of the difference (1 - (1 + j)), in radians.
    RawPlot radians = Plot("AC Analysis", {"frequency", "vezezu_p0_0"}, {1, -M_PI / 2});
    std::vector<Notice> notices;
    std::vector<std::string> lines = BuildPrintTables(netlist, {ac}, {{radians}}, &notices);
    EXPECT_TRUE(notices.empty());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], std::string(" 1.000E+00   ") + value);
  }
}

// Numerical and silicon-on-insulator transistors have none of the currents the bridge saves for
// the probe: those are named, and a current ngspice saved itself (its .probe) is not doubled.
TEST(ConvertTest, DeviceVectorsNgspiceLacksOrSavedItselfAreLeftOut) {
  PreparedNetlist netlist =
      PrepareNetlist(SplitLines("t\nV1 D 0 1\nR1 D 0 1k\nM1 D D 0 0 NSOI\n.TRAN 1n 2n\n.probe alli\n.END\n"));
  ASSERT_NE(std::find(netlist.lines.begin(), netlist.lines.end(), ".probe alli"), netlist.lines.end());
  std::vector<RawPlot> plots;
  plots.push_back(Plot("Transient Analysis", {"time", "v(d)", "i(r1)", "@r1[i]", "@r1[p]", "@v1[p]", "i(v1)"},
                       {0, 1, 1e-3, 1e-3, 1e-3, -1e-3, -1e-3, 1e-9, 1, 1e-3, 1e-3, 1e-3, -1e-3, -1e-3}));
  plots.push_back(Plot("AC Analysis", {"frequency", "v(d)"}, {1, 1}));  // no device vectors in AC
  EXPECT_EQ(UnsavedDeviceVectors(plots, netlist),
            (std::vector<std::string>{"@m1[id]", "@m1[ig]", "@m1[is]", "@m1[p]"}));
  Converted c = ConvertPlots(plots, netlist);
  ASSERT_EQ(c.blocks.size(), 2u);
  EXPECT_EQ(c.blocks[0].names, (std::vector<std::string>{"TIME", "V(D)", "I(R1)", "I(V1)"}));
  EXPECT_EQ(c.blocks[0].values, (std::vector<double>{0, 1, 1e-3, -1e-3, 1e-9, 1, 1e-3, -1e-3}));
}

// ngspice gives each root of a pole-zero analysis as a complex vector of one point: the listing
// gives both parts, the data file a block per root (the real part as X, the imaginary part as the
// value), as the viewer reads ngspice's own raw file of it.
TEST(ConvertTest, PoleZeroRootsKeepTheirImaginaryParts) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines("t\nV1 1 0 AC 1\nR1 1 2 10\n.PZ 1 0 2 0 VOL PZ\n.END\n"));
  std::vector<RawPlot> plots;
  plots.push_back(Plot("Pole-Zero Analysis", {"v(pole(1))", "v(pole(2))", "v(zero(1))"}, {-5000, -5000, 0}));
  plots[0].complex = true;
  plots[0].imag = {31225, -31225, 0};
  Converted c = ConvertPlots(plots, netlist);
  ASSERT_EQ(c.tables.size(), 1u);
  EXPECT_EQ(c.tables[0].heading, "POLE-ZERO ANALYSIS");
  ASSERT_EQ(c.tables[0].values.size(), 3u);
  EXPECT_EQ(c.tables[0].values[1], std::make_pair(std::string("POLE(2)"), -5000.0));
  EXPECT_EQ(c.tables[0].imaginary, (std::vector<double>{31225, -31225, 0}));
  ASSERT_EQ(c.blocks.size(), 3u);
  EXPECT_EQ(c.blocks[1].analysisType, 6);
  EXPECT_EQ(c.blocks[1].names, (std::vector<std::string>{"R[POLE(2)]", "POLE(2)"}));
  EXPECT_EQ(c.blocks[1].values, (std::vector<double>{-5000, -31225}));
  EXPECT_EQ(c.blocks[2].names[1], "ZERO(1)");
}

// Every plot of several points reaches the data file: a periodic steady state over time and over
// its harmonics, S-parameters, and a plot of any other kind by its scale.
TEST(ConvertTest, EveryPlotOfPointsBecomesABlock) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines("t\nV1 1 0 SIN(0 1 1MEG)\nR1 1 0 1k\n.END\n"));
  std::vector<RawPlot> plots;
  plots.push_back(Plot("Time Domain Periodic Steady State Analysis", {"time", "v(1)"}, {1e-6, 0, 2e-6, 1}));
  plots.push_back(Plot("Frequency Domain Periodic Steady State Analysis", {"frequency", "v(1)"}, {0, 0, 1e6, 1}));
  plots.push_back(Plot("SP Analysis", {"frequency", "v(S_1_1)"}, {1e6, 0.5, 2e6, 0.25}));
  plots.back().complex = true;
  plots.back().imag = {0, -0.1, 0, -0.2};
  plots.push_back(Plot("Some Future Analysis", {"v-sweep", "v(1)"}, {0, 0, 1, 1}));
  Converted c = ConvertPlots(plots, netlist);
  ASSERT_EQ(c.blocks.size(), 4u);
  const std::pair<int, const char*> kinds[] = {{2, "TIME"}, {3, "FREQ"}, {3, "FREQ"}, {1, "V-SWEEP"}};
  for (std::size_t b = 0; b < 4; ++b) {
    EXPECT_EQ(c.blocks[b].analysisType, kinds[b].first) << b;
    EXPECT_EQ(c.blocks[b].names[0], kinds[b].second) << b;
  }
  EXPECT_EQ(c.blocks[2].names[1], "V(S_1_1)");
  EXPECT_EQ(c.blocks[2].imag, (std::vector<double>{0, -0.1, 0, -0.2}));
  EXPECT_EQ(c.blocks[1].imag, (std::vector<double>{0, 0, 0, 0}));
}

// The bridge converts ngspice's plots as their points are read, each point written at once: the
// data file it writes, its tables and the .PRINT tables it makes from the blocks it keeps for them
// are those of the plots converted whole. A plot of no name the bridge knows is a table when it
// holds one point and a block when it holds more; a nested sweep is split by its point count.
TEST(ConvertTest, PlotsConvertedAsTheirPointsComeGiveWhatWholePlotsGive) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines(
      "t\nVD D 0 1 AC 1\nVG G 0 1\nR1 D G 1k\nC1 G 0 1n\n.DC VD 0 1 1 VG 1 2 1\n.AC DEC 1 1 10\n.TRAN 1n 2n\n"
      ".PRINT DC v(g) v(d)\n.PRINT AC vdb(g)\n.PRINT TRAN v(g)\n.END\n"));
  ASSERT_EQ(netlist.dcSecondValues.size(), 2u);
  std::vector<RawPlot> plots;
  plots.push_back(Plot("Operating Point", {"v(d)", "v(g)", "@r1[i]"}, {1, 1, 0}));
  plots.push_back(Plot("DC transfer characteristic", {"v(v-sweep)", "v(g)", "v(d)", "@r1[i]"},
                       {0, 1, 0, -1e-3, 1, 1, 1, 0, 0, 2, 0, -2e-3, 1, 2, 1, -1e-3}));
  // A second DC sweep of the same names after it: the nested table takes none of it.
  plots.push_back(Plot("DC transfer characteristic", {"v(v-sweep)", "v(g)", "v(d)", "@r1[i]"}, {5, 5, 5, 5}));
  plots.push_back(Plot("AC Analysis", {"frequency", "v(g)", "v(d)"}, {1, 0.5, 1, 10, 0.25, 1}));
  plots.back().complex = true;
  plots.back().imag = {0, -0.5, 0, 0, -0.75, 0};
  plots.push_back(Plot("Transient Analysis", {"time", "v(g)", "v(d)"}, {0, 1, 1, 1e-9, 1.5, 1, 2e-9, 2, 1}));
  plots.push_back(Plot("Transfer Function", {"transfer_function", "output_impedance_at_v(g)"}, {0.5, 500}));
  plots.push_back(Plot("Some Future Analysis", {"v-sweep", "v(g)"}, {0, 0, 1, 1, 2, 4}));
  plots.push_back(Plot("Pole-Zero Analysis", {"pole(1)", "zero(1)"}, {-5000, 0}));
  plots.back().complex = true;
  plots.back().imag = {31225, 0};
  plots.push_back(Plot("Transient Analysis", {"time", "v(g)"}, {}));  // no points: no block

  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "floats" : "doubles");
    std::vector<RawPlot> copy = plots;
    Converted whole = ConvertPlots(copy, netlist);
    const std::string expected = BuildProbeFile(whole.blocks, single, "12/18/26", "12:00:00", "t");

    std::string streamed;
    ProbeWriter writer(&streamed, single, "12/18/26", "12:00:00", "t");
    PlotConverter converter(netlist, &writer, true);
    for (const RawPlot& plot : plots) {
      RawPlot header = plot;
      header.values.clear();
      header.imag.clear();
      std::size_t point = 0;
      // The point count is known beforehand only where the file tells it.
      long long count = plot.name == "Some Future Analysis" ? -1 : static_cast<long long>(plot.Points());
      converter.Take(header, count, [&](double* re, double* im) {
        if (point >= plot.Points()) return false;
        for (std::size_t v = 0; v < plot.names.size(); ++v) {
          if (re) re[v] = plot.At(point, v);
          if (im) im[v] = plot.complex ? plot.ImagAt(point, v) : 0;
        }
        ++point;
        return true;
      });
    }
    ASSERT_TRUE(writer.Finish(nullptr));
    EXPECT_EQ(streamed, expected);
    Converted& kept = converter.result();
    EXPECT_EQ(kept.count, whole.blocks.size());
    EXPECT_EQ(whole.blocks.size(), 8u);  // DC twice, DC, AC, TRAN, the future one, two roots
    ASSERT_EQ(kept.tables.size(), whole.tables.size());
    for (std::size_t t = 0; t < kept.tables.size(); ++t) {
      EXPECT_EQ(kept.tables[t].heading, whole.tables[t].heading);
      EXPECT_EQ(kept.tables[t].values, whole.tables[t].values);
      EXPECT_EQ(kept.tables[t].imaginary, whole.tables[t].imaginary);
    }
    // Only the blocks the tables are made from are held: the nested sweep's two and the first AC
    // and transient ones.
    EXPECT_EQ(kept.blocks.size(), 4u);
    std::vector<Notice> a, b;
    std::vector<std::string> tables = BuildPrintTables(netlist, kept.blocks, {}, &a);
    EXPECT_EQ(tables, BuildPrintTables(netlist, whole.blocks, {}, &b));
    EXPECT_EQ(tables.size(), 27u);  // four rows of DC, two of AC, three of TRAN
    EXPECT_EQ(a.size(), b.size());
  }
}

// A binary raw file converted as the bridge converts it, where a block takes every variable of its
// plot as it is (its points then copied as the file holds them, but for a block kept for a table):
// the data file of the plots read and converted whole, in doubles and in floats.
TEST(ConvertTest, PointsCopiedAsTheFileHoldsThemGiveTheDataFileOfWholePlots) {
  PreparedNetlist netlist = PrepareNetlist(
      SplitLines("t\nV1 1 0 AC 1\nR1 1 2 1k\nC1 2 0 1n\n.TRAN 1n 3n\n.AC DEC 1 1 10\n.PRINT AC v(2)\n.END\n"));
  auto header = [](const char* name, bool complex, std::size_t points, std::initializer_list<const char*> names) {
    std::string h = std::string("Title: t\nPlotname: ") + name + "\nFlags: " + (complex ? "complex" : "real") +
                    "\nNo. Variables: " + std::to_string(names.size()) + "\nNo. Points: " + std::to_string(points) +
                    "\nVariables:\n";
    int i = 0;
    for (const char* n : names) h += "\t" + std::to_string(i++) + "\t" + n + "\tvoltage\n";
    return h + "Binary:\n";
  };
  auto doubles = [](std::string* out, std::initializer_list<double> values) {
    for (double v : values) out->append(reinterpret_cast<const char*>(&v), 8);
  };
  std::string raw = header("AC Analysis", true, 2, {"frequency", "v(1)", "v(2)"});
  doubles(&raw, {1, 7, 1, 0, 0.5, -0.5, 10, 7, 1, 0, 0.25, -0.75});  // the scale's imaginary part is ngspice's noise
  raw += header("AC Analysis", true, 1, {"frequency", "v(1)", "v(2)"});
  doubles(&raw, {100, 0, 1, 0, 0.125, -1e300});
  raw += header("Transient Analysis", false, 3, {"time", "v(1)", "v(2)"});
  doubles(&raw, {0, 1, 0, 1e-9, 1, 0.5, 2e-9, 1, 1e40});
  int fd = ::memfd_create("raw", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "floats" : "doubles");
    std::string error;
    std::vector<RawPlot> plots = ParseRawFile(raw, &error);
    ASSERT_EQ(error, "");
    Converted whole = ConvertPlots(plots, netlist);
    ASSERT_EQ(whole.blocks.size(), 3u);
    std::string streamed;
    ProbeWriter writer(&streamed, single, "12/18/26", "12:00:00", "t");
    PlotConverter converter(netlist, &writer, true);
    RawReader reader(fd, raw.size(), 0, 13);
    RawPlot plot;
    while (reader.NextPlot(&plot)) converter.Take(plot, reader);
    ASSERT_TRUE(writer.Finish(nullptr));
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(streamed, BuildProbeFile(whole.blocks, single, "12/18/26", "12:00:00", "t"));
    // The first AC block is kept for its table, with its imaginary parts: its sweep and the one
    // variable the table prints, nothing of the others.
    ASSERT_EQ(converter.result().blocks.size(), 1u);
    const DataBlock& kept = converter.result().blocks[0];
    ASSERT_EQ(whole.blocks[0].names.size(), 3u);
    EXPECT_EQ(kept.names, (std::vector<std::string>{whole.blocks[0].names[0], whole.blocks[0].names[2]}));
    std::vector<double> values, imag;
    for (std::size_t point = 0; point < 2; ++point)
      for (std::size_t v : {0, 2}) {
        values.push_back(whole.blocks[0].values[point * 3 + v]);
        imag.push_back(whole.blocks[0].imag[point * 3 + v]);
      }
    EXPECT_EQ(kept.values, values);
    EXPECT_EQ(kept.imag, imag);
    std::vector<Notice> a, b;
    EXPECT_EQ(BuildPrintTables(netlist, converter.result().blocks, {}, &a), BuildPrintTables(netlist, whole.blocks, {}, &b));
  }
  ::close(fd);
}

// A nested sweep is one table of every row, as ngspice prints it; what ngspice worked out for an
// item spans all of them. ALL prints every vector but those the bridge saved for itself, the
// sweep among them under ngspice's name for it.
TEST(PrintTablesTest, ANestedSweepIsOneTableAndAllIsEveryVector) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines(
      "t\nVD D 0 1\nVG G 0 1\nR1 D G 1k\n.DC VD 0 1 1 VG 1 2 1\n.OP\n.PRINT DC -i(vd) v(g)\n.PRINT DC all\n.END\n"));
  ASSERT_EQ(netlist.dcSecondValues.size(), 2u);
  std::vector<RawPlot> plots;
  plots.push_back(Plot("DC transfer characteristic", {"v(v-sweep)", "v(g)", "v(d)", "@r1[i]"},
                       {0, 1, 0, -1e-3, 1, 1, 1, 0, 0, 2, 0, -2e-3, 1, 2, 1, -1e-3}));
  Converted c = ConvertPlots(plots, netlist);
  ASSERT_EQ(c.blocks.size(), 2u);  // one run per value of the second source
  RawPlot minus = Plot("DC transfer characteristic", {"v(v-sweep)", "vezezu_p0_0"}, {0, 1, 1, 2, 0, 3, 1, 4});
  std::vector<Notice> notices;
  std::vector<std::string> lines = BuildPrintTables(netlist, c.blocks, {{minus, RawPlot()}, {RawPlot()}}, &notices);
  std::vector<std::string> expected = {
      "", " ****   DC TRANSFER CURVES     TEMPERATURE =   27.000 DEG C", "", " VD           -i(vd)       v(g)", "",
      " 0.000E+00   1.000E+00   1.000E+00", " 1.000E+00   2.000E+00   1.000E+00",
      " 0.000E+00   3.000E+00   2.000E+00", " 1.000E+00   4.000E+00   2.000E+00", "",
      "", " ****   DC TRANSFER CURVES     TEMPERATURE =   27.000 DEG C", "",
      " VD           V(G)         V(D)         v-sweep", "", " 0.000E+00   1.000E+00   0.000E+00   0.000E+00",
      " 1.000E+00   1.000E+00   1.000E+00   1.000E+00", " 0.000E+00   2.000E+00   0.000E+00   0.000E+00",
      " 1.000E+00   2.000E+00   1.000E+00   1.000E+00", ""};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(notices.empty()) << notices[0].text;
  // An AC vector as ngspice prints it: its real and imaginary parts; the frequency as one column.
  PreparedNetlist ac = PrepareNetlist(SplitLines("t\nV1 1 0 AC 1\nR1 1 0 1k\n.AC LIN 1 1 1\n.PRINT AC ALL\n.END\n"));
  DataBlock block;
  block.analysisType = 3;
  block.names = {"FREQ", "V(1)"};
  block.values = {1, 0.5};
  block.imag = {0, -0.25};
  lines = BuildPrintTables(ac, {block}, {}, &notices);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], " FREQ         real(V(1))   imag(V(1))   frequency");
  EXPECT_EQ(lines[5], " 1.000E+00   5.000E-01   -2.500E-01   1.000E+00");
}

class ResultsTest : public StoreTest {};

TEST_F(ResultsTest, TheSuitesReaderTakesTheWaveformData) {
  DataBlock tran;
  tran.analysisType = 2;
  tran.names = {"TIME", "V(OUT)", "I(V1)"};
  tran.values = {0, 0, 1, 1e-3, 0.5, 2, 2e-3, 0.75, 3};
  DataBlock ac;
  ac.analysisType = 3;
  ac.names = {"FREQ", "V(OUT)"};
  ac.values = {10, 1, 100, 0.5};
  ac.imag = {0, -0.1, 0, -0.5};
  for (bool single : {false, true}) {
    SCOPED_TRACE(single ? "floats" : "doubles");
    DestroyAllWaveformData();
    ResetProbeSources();
    ASSERT_EQ(SetDataClassCount(4), 1);
    for (int c : {1, 0, 2, 3}) ASSERT_EQ(InitDataClass(c, 0), 1);
    std::string error;
    ASSERT_TRUE(WriteFileWhole(Path("r.sav"), BuildProbeFile({tran, ac}, single, "12/14/26", "12:00:00", "t"), &error));
    EXPECT_FALSE(fs::exists(Path("r.sav.new")));
    ASSERT_EQ(ReadProbeFile(Path("r.sav").c_str()), 2) << boxes.All();
    DataVector* out = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(LoadProbeVector(out, nullptr), 1);
    EXPECT_EQ(Values(out), (std::vector<double>{0, 0.5, 0.75}));
    EXPECT_EQ(Values(out->xVector), (std::vector<double>{0, single ? 1e-3f : 1e-3, single ? 2e-3f : 2e-3}));
    DataVector* i = FindDataVector("I(V1)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(LoadProbeVector(i, nullptr), 1);
    EXPECT_EQ(Values(i), (std::vector<double>{1, 2, 3}));
    DataVector* z = FindDataVector("V(OUT)", 0, ANALYSIS_AC, -1, -1, 0);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(LoadProbeVector(z, nullptr), 1);
    EXPECT_EQ(ComplexValues(z)[1], std::make_pair(0.5, -0.5));
    EXPECT_EQ(Values(z->xVector), (std::vector<double>{10, 100}));
  }
}

// The suite's reader takes the pole-zero roots of the data file as the viewer's pole-zero plot
// wants them: each root's imaginary part over its real part.
TEST_F(ResultsTest, TheSuitesReaderTakesPoleZeroRoots) {
  PreparedNetlist netlist = PrepareNetlist(SplitLines("t\nV1 1 0 AC 1\nR1 1 2 10\n.PZ 1 0 2 0 VOL PZ\n.END\n"));
  std::vector<RawPlot> plots;
  plots.push_back(Plot("Pole-Zero Analysis", {"v(pole(1))", "v(pole(2))"}, {-5000, -5000}));
  plots[0].complex = true;
  plots[0].imag = {31225, -31225};
  Converted c = ConvertPlots(plots, netlist);
  DestroyAllWaveformData();
  ResetProbeSources();
  ASSERT_EQ(SetDataClassCount(4), 1);
  for (int k : {1, 0, 2, 3}) ASSERT_EQ(InitDataClass(k, 0), 1);
  std::string error;
  ASSERT_TRUE(WriteFileWhole(Path("pz.sav"), BuildProbeFile(c.blocks, false, "12/14/26", "12:00:00", "t"), &error));
  ASSERT_EQ(ReadProbeFile(Path("pz.sav").c_str()), 2) << boxes.All();
  DataVector* pole = FindDataVector("POLE(2)", 0, ANALYSIS_PZ, -1, -1, 0);
  ASSERT_NE(pole, nullptr);
  ASSERT_EQ(LoadProbeVector(pole, nullptr), 1);
  EXPECT_EQ(Values(pole), (std::vector<double>{-31225}));
  ASSERT_NE(pole->xVector, nullptr);
  EXPECT_EQ(Values(pole->xVector), (std::vector<double>{-5000}));
}

TEST(BiasFileTest, FieldsLieWhereTheLayoutPutsThem) {
  BiasTables t;
  t.nodes = {{"OUT", 1.5}};
  t.devices = {{"R1", 2e-3, 3}};
  t.transistors = {{"Q1", {1e-3, 1e-5, -1.01e-3}, {4.5, 0.65}}};
  t.powers = {{"R1", 6e-3}};
  std::string f = BuildBiasFile(t, "12/14/26", "12:00:00", "the title");
  ASSERT_EQ(f.size(), 136u + 68 + 76 + 88 + 72);
  auto i32 = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
  };
  auto f32 = [&](std::size_t at) {
    float v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
  };
  auto name = [&](std::size_t at) { return f.substr(at, 64); };
  EXPECT_EQ(i32(0), 300);
  EXPECT_EQ(f.substr(52, 9), "the title");
  EXPECT_EQ(i32(116), 64);
  EXPECT_EQ(i32(120), 1);
  EXPECT_EQ(i32(124), 1);
  EXPECT_EQ(i32(128), 1);
  EXPECT_EQ(i32(132), 1);
  EXPECT_EQ(name(136), "OUT" + std::string(61, ' '));
  EXPECT_EQ(f32(200), 1.5f);
  EXPECT_EQ(name(204).substr(0, 3), "R1 ");
  EXPECT_EQ(f32(268), 2e-3f);
  EXPECT_EQ(i32(272), 0);
  EXPECT_EQ(f32(276), 3.0f);
  EXPECT_EQ(name(280).substr(0, 3), "Q1 ");
  EXPECT_EQ(f32(344), 1e-3f);
  EXPECT_EQ(f32(352), -1.01e-3f);
  EXPECT_EQ(i32(356), 0);
  EXPECT_EQ(f32(360), 4.5f);
  EXPECT_EQ(f32(364), 0.65f);
  EXPECT_EQ(name(368).substr(0, 3), "R1 ");
  EXPECT_EQ(f32(432), 6e-3f);
}

// The data file written in chunks is byte for byte the file built whole, on blocks that cross the
// chunk size in the middle of a point, blocks without points or names, complex blocks and values
// no float holds; its length is what the layout gives.
TEST_F(ResultsTest, TheDataFileWrittenInChunksIsTheFileBuiltWhole) {
  DataBlock big;  // about 1.6 MB as doubles: the chunk's end falls inside a point
  big.analysisType = 2;
  big.name = std::string(40, 'n');  // longer than its field
  big.names = {"TIME", "V(A)", "I(R1)", std::string(70, 'w')};
  for (int p = 0; p < 51001; ++p)
    for (double v : {p * 1e-6, std::sin(p * 0.01), p % 7 == 0 ? std::nan("") : -1e300, p % 5 == 0 ? HUGE_VAL : 3.5})
      big.values.push_back(v);
  DataBlock ac;
  ac.analysisType = 3;
  ac.names = {"FREQ", "V(OUT)", "V(IN)"};
  for (int p = 0; p < 30001; ++p) {
    ac.values.insert(ac.values.end(), {p + 1.0, 1.0 / (p + 1), -2.0});
    ac.imag.insert(ac.imag.end(), {0.0, -0.5 * p, 1e-320});
  }
  DataBlock noPoints;
  noPoints.analysisType = 1;
  noPoints.names = {"V1", "V(1)"};
  DataBlock noNames;
  const std::vector<std::vector<DataBlock>> cases = {{}, {noNames}, {big}, {noPoints, big, ac, noNames}, {ac, ac}};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    for (bool single : {false, true}) {
      SCOPED_TRACE("case " + std::to_string(c) + (single ? " floats" : " doubles"));
      std::string whole = BuildProbeFile(cases[c], single, "12/14/26", "12:00:00", std::string(300, 't'));
      std::size_t width = single ? 4 : 8, expected = 312;
      for (const DataBlock& b : cases[c]) {
        std::size_t perPoint = b.analysisType == 3 ? 1 + 2 * (b.names.size() - 1) : b.names.size();
        expected += 56 + 64 * b.names.size() + b.Points() * (4 + width * perPoint);
      }
      expected += cases[c].empty() ? 0 : 4 * (cases[c].size() - 1);
      EXPECT_EQ(whole.size(), expected);
      std::string error;
      ASSERT_TRUE(WriteProbeFile(Path("c.SAV"), cases[c], single, "12/14/26", "12:00:00", std::string(300, 't'), &error))
          << error;
      std::ifstream in(Path("c.SAV"), std::ios::binary);
      std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(written.size(), whole.size());
      EXPECT_TRUE(written == whole);
    }
  }
  // A file that cannot be made is said so, and nothing is left of it.
  std::string error;
  EXPECT_FALSE(WriteProbeFile(Path("none/c.SAV"), {big}, false, "", "", "", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(Path("none")));
}

// In a folder others can write, a link planted under the name of the scratch file, or in place of
// the result itself, must never lead the bridge's write into another file.
TEST_F(ResultsTest, AWriteNeverFollowsAPlantedLink) {
  std::string victim = Path("victim.txt");
  {
    std::ofstream(victim) << "precious";
  }
  fs::create_symlink(victim, Path("x.OUT.new"));
  std::string error;
  ASSERT_TRUE(WriteFileWhole(Path("x.OUT"), "listing", &error)) << error;
  fs::create_symlink(victim, Path("y.SAV"));
  ASSERT_TRUE(WriteFileWhole(Path("y.SAV"), "data", &error)) << error;
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious");
  EXPECT_FALSE(fs::is_symlink(Path("x.OUT")));
  EXPECT_FALSE(fs::is_symlink(Path("y.SAV")));
  EXPECT_EQ(fs::file_size(Path("x.OUT")), 7u);
  EXPECT_EQ(fs::file_size(Path("y.SAV")), 4u);
  // No scratch file is left: the folder holds the victim, the planted link and the two results.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(fs::path(victim).parent_path()))
    entries += e.path().filename().string().rfind("KVW", 0) != 0;  // the data store's own files apart
  EXPECT_EQ(entries, 4);
  // The results get the mode a plain creation gives.
  EXPECT_EQ(fs::status(Path("x.OUT")).permissions() & fs::perms::group_read, fs::perms::group_read);
}

}  // namespace
