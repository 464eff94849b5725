// The runs a netlist's .STEP, .TEMP, .MC and .WC cards ask for: the values of each run and the
// lines of its netlist copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "simulator/prepare.h"
#include "simulator/runs.h"

namespace {

using sim::ParseSpiceNumber;
using sim::PlanRuns;
using sim::RunPlan;
using sim::SplitLines;
using sim::SweepValues;

TEST(RunsTest, NumbersAndSweeps) {
  struct Number {
    const char* word;
    bool ok;
    double value;
  };
  for (const Number& n : {Number{"2.2K", true, 2200}, {"1MEG", true, 1e6}, {"10u", true, 1e-5}, {"5", true, 5},
                          {"1e-15", true, 1e-15}, {"3mil", true, 3 * 25.4e-6}, {"-2m", true, -2e-3}, {"abc", false, 0},
                          {"inf", false, 0}, {"1k5", false, 0}, {"", false, 0}}) {
    double v = 0;
    EXPECT_EQ(ParseSpiceNumber(n.word, &v), n.ok) << n.word;
    if (n.ok) EXPECT_NEAR(v, n.value, 1e-12 * std::fabs(n.value)) << n.word;
  }
  struct Sweep {
    const char* type;
    double start, stop, step;
    std::vector<double> values;  // empty: refused
  };
  for (const Sweep& s : {Sweep{"LIN", 1, 3, 1, {1, 2, 3}}, {"LIN", 3, 1, -1, {3, 2, 1}}, {"LIN", 0, 1, 0.3, {0, 0.3, 0.6, 0.9}},
                         {"DEC", 1, 100, 1, {1, 10, 100}}, {"OCT", 1, 4, 2, {1, std::sqrt(2.0), 2, 2 * std::sqrt(2.0), 4}},
                         {"LIN", 1, 3, -1, {}}, {"LIN", 1, 3, 0, {}}, {"DEC", 0, 10, 1, {}}, {"LIN", 0, 1e6, 1, {}}}) {
    std::string error;
    std::vector<double> got = SweepValues(s.type, s.start, s.stop, s.step, 1000, &error);
    ASSERT_EQ(got.size(), s.values.size()) << s.type << " " << s.start << " " << s.stop << " " << s.step;
    EXPECT_EQ(error.empty(), !s.values.empty());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], s.values[i], 1e-12) << i;
  }
}

// The line of a run's copy (the prepared line when the run does not touch it).
std::string LineOf(const RunPlan& plan, std::size_t run, const std::vector<std::string>& prepared, std::size_t line) {
  for (const sim::RunEdit& e : plan.runs[run].edits)
    if (e.line == line) return e.text;
  return prepared[line];
}

TEST(RunsTest, EachStepWritesItsValueWhereNgspiceReadsIt) {
  const std::string netlist =
      "t\nV1 IN 0 DC 1\nI1 0 IN 2m\nV2 B 0 PULSE 0 1\nR1 IN OUT 1k\n.param a=1 rv={2*a}\n.model DM D(IS=1e-14\n+ N=1)\n"
      "D1 OUT 0 DM\n.TEMP 27\n";
  struct Case {
    const char* card;
    std::size_t line;      // the line the first run changes
    const char* expected;  // its text in the first run
    std::size_t runs;
  };
  const Case cases[] = {
      {".STEP LIN V1 2 4 1", 1, "V1 IN 0 DC 2", 3},
      {".STEP I1 LIST 5m 6m", 2, "I1 0 IN 0.005", 2},
      {".STEP LIN V2 0 1 1", 3, "V2 B 0 DC 0 PULSE 0 1", 2},
      {".STEP DEC R1 1k 100k 1", 4, "R1 IN OUT 1000", 3},
      {".STEP PARAM rv LIST 7 8", 5, ".param a=1 rv=7", 2},
      {".STEP PARAM zz LIST 7 8", 10, ".param zz=7", 2},
      {".STEP OCT DM(N) 1 2 1", 6, ".model DM D(IS=1e-14 N=1)", 2},
      {".STEP D DM(BV) LIST 10", 6, ".model DM D(IS=1e-14 N=1 BV=10)", 1},
      {".STEP TEMP LIST 0 50", 10, ".temp 0", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = SplitLines(netlist + c.card + "\n.END\n");
    sim::PreparedNetlist prepared = sim::PrepareNetlist(lines);
    RunPlan plan = PlanRuns(lines, prepared.lines);
    ASSERT_EQ(plan.runs.size(), c.runs) << c.card;
    EXPECT_TRUE(plan.notices.empty()) << c.card << ": " << plan.notices[0].text;
    EXPECT_EQ(LineOf(plan, 0, prepared.lines, c.line), c.expected) << c.card;
    if (std::string(c.card).find("DM(N)") != std::string::npos) {
      EXPECT_EQ(LineOf(plan, 0, prepared.lines, 7), "* + N=1)");
      EXPECT_EQ(LineOf(plan, 1, prepared.lines, 6), ".model DM D(IS=1e-14 N=2)");
    }
    if (std::string(c.card).find("TEMP") != std::string::npos) EXPECT_EQ(LineOf(plan, 0, prepared.lines, 9), "* .TEMP 27");
  }
  // Cards that cannot be carried out say so, and the netlist runs once.
  for (const char* bad : {".STEP LIN R9 1 2 1", ".STEP LIN V1 1 2 0", ".STEP LIN% R1 1 2 1", ".STEP LIN V1 1 2",
                          ".STEP LIN XX(B 1 2 1", ".STEP PARAM rv LIST", ".STEP LIN DX(N) 1 2 1"}) {
    std::vector<std::string> lines = SplitLines(netlist + bad + "\n.END\n");
    RunPlan plan = PlanRuns(lines, sim::PrepareNetlist(lines).lines);
    EXPECT_TRUE(plan.runs.empty()) << bad;
    ASSERT_EQ(plan.notices.size(), 1u) << bad;
    EXPECT_TRUE(plan.notices[0].error) << bad;
  }
}

// Empty lines and comments between the cards are passed over (an empty line once stopped the
// search for the stepped element).
TEST(RunsTest, EmptyLinesAndCommentsAreNoCards) {
  std::vector<std::string> lines = SplitLines("t\n\nR1 1 0\n* a comment\n+ 1k\n\n.STEP LIN R1 1k 2k 1k\n.TRAN 1u 1m\n.END\n");
  std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
  RunPlan plan = PlanRuns(lines, prepared);
  ASSERT_EQ(plan.runs.size(), 2u);
  EXPECT_EQ(LineOf(plan, 1, prepared, 2), "R1 1 0 2000");
  EXPECT_EQ(LineOf(plan, 1, prepared, 4), "* + 1k");
  EXPECT_EQ(LineOf(plan, 1, prepared, 3), "* * a comment");
}

// The value a run gives the element or model parameter on line line.
double ValueOn(const RunPlan& plan, std::size_t run, const std::vector<std::string>& prepared, std::size_t line,
               const char* after) {
  std::string text = LineOf(plan, run, prepared, line);
  std::size_t at = text.find(after);
  EXPECT_NE(at, std::string::npos) << text;
  double v = 0;
  std::string word = text.substr(at + std::string(after).size());
  word = word.substr(0, word.find_first_of(" )"));
  EXPECT_TRUE(ParseSpiceNumber(word, &v)) << text;
  return v;
}

TEST(RunsTest, MonteCarloDrawsFromItsSeedWithinTheTolerances) {
  const std::string netlist =
      "t\nR1 IN OUT 1k DEV=5%\nR2 OUT 0 2k LOT=10%\nR3 OUT 0 3k LOT=10%\n.model DM D(IS=1e-14 DEV/GAUSS=30% N=1)\n"
      "D1 OUT 0 DM\n.TRAN 1u 1m\n";
  auto plan = [&](const char* card) {
    std::vector<std::string> lines = SplitLines(netlist + card + "\n.END\n");
    std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
    return std::make_pair(PlanRuns(lines, prepared), prepared);
  };
  auto [a, prepared] = plan(".MC 50 SEED=7");
  auto [b, unused] = plan(".MC 50 SEED=7");
  auto [c, unused2] = plan(".MC 50 SEED=8");
  ASSERT_EQ(a.runs.size(), 50u);
  EXPECT_TRUE(a.monteCarlo);
  // The first run is nominal; the tolerances are gone from every copy, ngspice knows none.
  EXPECT_EQ(LineOf(a, 0, prepared, 1), "R1 IN OUT 1k");
  EXPECT_EQ(LineOf(a, 0, prepared, 4), ".model DM D (IS=1e-14 N=1)");
  EXPECT_EQ(a.runs[0].label, "NOMINAL");
  bool spread = false, differs = false;
  double lowest = 1e300, highest = 0;
  for (std::size_t r = 1; r < 50; ++r) {
    EXPECT_EQ(a.runs[r].edits.size(), b.runs[r].edits.size());
    for (std::size_t e = 0; e < a.runs[r].edits.size(); ++e) EXPECT_EQ(a.runs[r].edits[e].text, b.runs[r].edits[e].text);
    double r1 = ValueOn(a, r, prepared, 1, "OUT ");
    double r2 = ValueOn(a, r, prepared, 2, "0 "), r3 = ValueOn(a, r, prepared, 3, "0 ");
    double is = ValueOn(a, r, prepared, 4, "IS=");
    EXPECT_LE(std::fabs(r1 / 1000 - 1), 0.05) << r1;
    EXPECT_LE(std::fabs(r2 / 2000 - 1), 0.10) << r2;
    // One lot: both resistors of the lot move together.
    EXPECT_NEAR(r2 / 2000, r3 / 3000, 1e-9);
    lowest = std::min(lowest, is);
    highest = std::max(highest, is);
    spread = spread || std::fabs(r1 - 1000) > 10;
    differs = differs || ValueOn(c, r, prepared, 1, "OUT ") != r1;
    EXPECT_NE(a.runs[r].detail.find("R1="), std::string::npos);
  }
  EXPECT_TRUE(spread);
  EXPECT_TRUE(differs) << "another seed, other values";
  // Gaussian with the tolerance as three sigma: over 49 runs the spread is of that order.
  EXPECT_LT(lowest, 0.95e-14);
  EXPECT_GT(highest, 1.05e-14);
}

TEST(RunsTest, WorstCaseRunsSensitivitiesAndCorners) {
  const std::string netlist = "t\nR1 IN OUT 1k DEV=5%\nR2 OUT 0 2k DEV=10%\n.OP\n";
  struct Case {
    const char* card;
    std::size_t runs;
  };
  for (const Case& c : {Case{".WC", 1 + 2 + 4}, {".WC NOCORNER", 1 + 2}, {".WC CORNERS", 1 + 4}}) {
    std::vector<std::string> lines = SplitLines(netlist + c.card + "\n.END\n");
    std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
    RunPlan plan = PlanRuns(lines, prepared);
    ASSERT_EQ(plan.runs.size(), c.runs) << c.card;
    EXPECT_EQ(ValueOn(plan, 0, prepared, 1, "OUT "), 1000);
    std::vector<std::pair<double, double>> seen;
    for (std::size_t r = 1; r < plan.runs.size(); ++r)
      seen.push_back({ValueOn(plan, r, prepared, 1, "OUT "), ValueOn(plan, r, prepared, 2, "0 ")});
    auto has = [&](double r1, double r2) {
      for (auto& s : seen)
        if (std::fabs(s.first - r1) < 1e-6 && std::fabs(s.second - r2) < 1e-6) return true;
      return false;
    };
    bool sensitivity = std::string(c.card) != ".WC CORNERS", corners = std::string(c.card) != ".WC NOCORNER";
    EXPECT_EQ(has(1050, 2000) && has(1000, 2200), sensitivity) << c.card;
    EXPECT_EQ(has(950, 1800) && has(1050, 1800) && has(950, 2200) && has(1050, 2200), corners) << c.card;
  }
}

}  // namespace
