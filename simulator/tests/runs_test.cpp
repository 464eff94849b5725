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
    if (n.ok) {
      EXPECT_NEAR(v, n.value, 1e-12 * std::fabs(n.value)) << n.word;
    }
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
      // In percent of the nominal value: the value the netlist gives, moved by that many percent.
      {".STEP LIN% R1 -10 10 10", 4, "R1 IN OUT 900", 3},
      {".STEP V1 LIST% 50", 1, "V1 IN 0 DC 1.5", 1},
      {".STEP DEC% PARAM rv 1 100 1", 5, ".param a=1 rv={(2*a)*1.01+0}", 3},
      {".STEP OCT% DM(IS) 100 200 1", 6, ".model DM D(IS=2e-14 N=1)", 2},
      {".STEP LIN% TEMP -50 0 50", 10, ".temp 13.5", 2},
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
    if (std::string(c.card).find("TEMP") != std::string::npos) {
      EXPECT_EQ(LineOf(plan, 0, prepared.lines, 9), "* .TEMP 27");
    }
  }
  // A card inside a block of commands is no card: it steps nothing and names no part to step.
  for (const char* block : {".control\n.STEP PARAM rv LIST 1 2\n.endc\n", ".control\nR9 IN OUT 1k\n.endc\n.STEP R9 LIST 1 2\n"}) {
    std::vector<std::string> lines = SplitLines(netlist + block + ".END\n");
    sim::PreparedNetlist prepared = sim::PrepareNetlist(lines);
    RunPlan plan = PlanRuns(prepared.circuit, prepared.lines);
    EXPECT_TRUE(plan.runs.empty()) << block;
    EXPECT_EQ(plan.notices.size(), std::string(block).find("R9") == std::string::npos ? 0u : 1u) << block;
  }
  // Cards that cannot be carried out say so, and the netlist runs once.
  for (const char* bad : {".STEP LIN R9 1 2 1", ".STEP LIN V1 1 2 0", ".STEP LIN V1 1 2", ".STEP LIN XX(B 1 2 1",
                          ".STEP PARAM rv LIST", ".STEP LIN DX(N) 1 2 1", ".STEP LIN% PARAM zz 1 2 1",
                          ".STEP LIST% DM(BV) 10", ".STEP DEC% R1 -10 10 1"}) {
    std::vector<std::string> lines = SplitLines(netlist + bad + "\n.END\n");
    RunPlan plan = PlanRuns(lines, sim::PrepareNetlist(lines).lines);
    EXPECT_TRUE(plan.runs.empty()) << bad;
    ASSERT_EQ(plan.notices.size(), 1u) << bad;
    EXPECT_TRUE(plan.notices[0].error) << bad;
  }
  // A card that cannot be carried out keeps no other card from its runs.
  std::vector<std::string> lines = SplitLines(netlist + ".STEP LIN% PARAM zz 1 2 1\n.STEP R1 LIST 1k 2k\n.END\n");
  RunPlan plan = PlanRuns(lines, sim::PrepareNetlist(lines).lines);
  EXPECT_EQ(plan.runs.size(), 2u);
  ASSERT_EQ(plan.notices.size(), 1u);
  EXPECT_EQ(plan.notices[0].line, 11);
  EXPECT_NE(plan.notices[0].text.find("zz"), std::string::npos) << plan.notices[0].text;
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
  // A line of commas alone is a card of no words: passed over when looking for the stepped
  // element or the frequency response's source (it once read a word that was not there).
  lines = SplitLines("t\n,\nV1 IN 0 1\nR1 IN 0 1k\n.STEP V1 LIST 1 2\n.FRA V1 10 20 10 V(IN)\n.END\n");
  prepared = sim::PrepareNetlist(lines).lines;
  plan = PlanRuns(lines, prepared);
  EXPECT_TRUE(plan.notices.empty()) << plan.notices[0].text;
  ASSERT_EQ(plan.runs.size(), 4u);
  EXPECT_EQ(LineOf(plan, 3, prepared, 2), "V1 IN 0 DC 2 SIN(2 1 20)");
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
    // The diode draws its deviation on a copy of the model of its own.
    double is = ValueOn(a, r, prepared, 4, "DM_D1 D (IS=");
    EXPECT_EQ(LineOf(a, r, prepared, 5), "D1 OUT 0 DM_D1");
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
  // .WC alone: the nominal values and the corners; CORNERS: the corners only; NOCORNER: the nominal
  // values and each tolerance at its upper limit.
  for (const Case& c : {Case{".WC", 1 + 4}, {".WC NOCORNER", 1 + 2}, {".WC CORNERS", 4}}) {
    std::vector<std::string> lines = SplitLines(netlist + c.card + "\n.END\n");
    std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
    RunPlan plan = PlanRuns(lines, prepared);
    ASSERT_EQ(plan.runs.size(), c.runs) << c.card;
    bool nominal = std::string(c.card) != ".WC CORNERS";
    EXPECT_EQ(ValueOn(plan, 0, prepared, 1, "OUT ") == 1000 && ValueOn(plan, 0, prepared, 2, "0 ") == 2000, nominal) << c.card;
    EXPECT_EQ(plan.runs[0].label == "NOMINAL", nominal) << c.card;
    std::vector<std::pair<double, double>> seen;
    for (std::size_t r = nominal ? 1 : 0; r < plan.runs.size(); ++r)
      seen.push_back({ValueOn(plan, r, prepared, 1, "OUT "), ValueOn(plan, r, prepared, 2, "0 ")});
    auto has = [&](double r1, double r2) {
      for (auto& s : seen)
        if (std::fabs(s.first - r1) < 1e-6 && std::fabs(s.second - r2) < 1e-6) return true;
      return false;
    };
    bool sensitivity = std::string(c.card) == ".WC NOCORNER", corners = !sensitivity;
    EXPECT_EQ(has(1050, 2000) && has(1000, 2200), sensitivity) << c.card;
    EXPECT_EQ(has(950, 1800) && has(1050, 1800) && has(950, 2200) && has(1050, 2200), corners) << c.card;
  }
}

// DEV is drawn for each device that uses the model, on a copy of the model of its own; LOT once
// for the model in each run, the same for all its devices.
TEST(RunsTest, ModelDeviationsAreDrawnPerDeviceAndLotsPerModel) {
  std::vector<std::string> lines = SplitLines(
      "t\n.model QM D(IS=1e-14 LOT=20% N=1 DEV/GAUSS=6%)\nD1 A 0 QM\nD2 B 0 qm AREA=2\n.subckt S P\nD3 P 0 QM\n.ends\n"
      ".model Q_D1 D\nR1 A B 1k\n.OP\n.MC 30\n.END\n");
  std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
  RunPlan plan = PlanRuns(lines, prepared);
  ASSERT_EQ(plan.runs.size(), 30u);
  // Copies inside a subcircuit serve every call of it: the listing says so.
  ASSERT_EQ(plan.notices.size(), 1u);
  EXPECT_NE(plan.notices[0].text.find("subcircuit"), std::string::npos);
  EXPECT_FALSE(plan.notices[0].error);
  EXPECT_EQ(LineOf(plan, 0, prepared, 2), "D1 A 0 QM");
  bool nDiffers = false, isMoves = false;
  for (std::size_t r = 1; r < plan.runs.size(); ++r) {
    EXPECT_EQ(LineOf(plan, r, prepared, 2), "D1 A 0 QM_D1");
    EXPECT_EQ(LineOf(plan, r, prepared, 3), "D2 B 0 QM_D2 AREA=2");
    EXPECT_EQ(LineOf(plan, r, prepared, 5), "D3 P 0 QM_D3");
    std::string models = LineOf(plan, r, prepared, 1);
    std::vector<std::string> cards = SplitLines(models);
    ASSERT_EQ(cards.size(), 4u) << models;
    EXPECT_EQ(cards[0], ".model QM D (IS=1e-14 N=1)");
    double is[3], n[3];
    for (int d = 0; d < 3; ++d) {
      std::string head = ".model QM_D" + std::to_string(d + 1) + " D (IS=";
      ASSERT_EQ(cards[static_cast<std::size_t>(d) + 1].rfind(head, 0), 0u) << models;
      is[d] = ValueOn(plan, r, prepared, 1, head.c_str());
      const std::string& card = cards[static_cast<std::size_t>(d) + 1];
      std::size_t at = card.find(" N=");
      ASSERT_NE(at, std::string::npos) << card;
      ASSERT_TRUE(ParseSpiceNumber(card.substr(at + 3, card.find(')') - at - 3), &n[d])) << card;
      EXPECT_LE(std::fabs(is[d] / 1e-14 - 1), 0.2);
    }
    EXPECT_EQ(is[0], is[1]);
    EXPECT_EQ(is[1], is[2]);
    isMoves = isMoves || is[0] != 1e-14;
    nDiffers = nDiffers || n[0] != n[1] || n[1] != n[2];
  }
  EXPECT_TRUE(nDiffers) << "each device its own deviation";
  EXPECT_TRUE(isMoves) << "the lot moves the model";
}

// A frequency response with a table of frequencies and amplitudes, with its source's amplitude
// limited, and one for each run of a .STEP.
TEST(RunsTest, FrequencyResponseTablesLimitsAndSteps) {
  const std::string circuit = "t\nV1 IN 0 DC 0.5 AC 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n";
  // The sine the source becomes in each run.
  auto sines = [](const RunPlan& plan, const std::vector<std::string>& prepared) {
    std::vector<std::string> found;
    for (std::size_t r = 0; r < plan.runs.size(); ++r) {
      std::string line = LineOf(plan, r, prepared, 1);
      found.push_back(line.substr(line.find("SIN(")));
    }
    return found;
  };
  struct Case {
    const char* cards;
    std::vector<std::string> sines;
  };
  const Case cases[] = {
      {".FRA V1 TABLE\n+ 100,0.5\n+ 1k\n+ 2.5k , 0.1\n+ V(OUT, 0) NPER=3\n",
       {"SIN(0.5 0.5 100)", "SIN(0.5 2 1000)", "SIN(0.5 0.1 2500)"}},
      // Limits at 10 Hz 1 V and 1 kHz 0.1 V: 100 Hz halfway over the logarithm, 0.55 V.
      {".FRA V1 DEC 1 10k 1 V(OUT) VLIM=10,1,1k,0.1\n",
       {"SIN(0.5 1 1)", "SIN(0.5 1 10)", "SIN(0.5 0.55 100)", "SIN(0.5 0.1 1000)", "SIN(0.5 0.1 10000)"}},
      {".FRA V1 TABLE 100,5 V(OUT) VLIM=10,3,1k,3\n", {"SIN(0.5 3 100)"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = SplitLines(circuit + c.cards + ".END\n");
    std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
    RunPlan plan = PlanRuns(lines, prepared);
    EXPECT_TRUE(plan.notices.empty()) << c.cards << plan.notices[0].text;
    EXPECT_EQ(sines(plan, prepared), c.sines) << c.cards;
    EXPECT_EQ(plan.fraOutput[0], "v(out)");
    EXPECT_EQ(plan.fraOutput[1], "");
    for (const sim::RunSpec& r : plan.runs) EXPECT_GT(r.fraFrequency, 0);
  }
  for (const char* bad : {".FRA V1 TABLE V(OUT)\n", ".FRA V1 TABLE 100,0 V(OUT)\n", ".FRA V1 TABLE 1k,x V(OUT)\n",
                          ".FRA V1 TABLE 100\n"}) {
    std::vector<std::string> lines = SplitLines(circuit + bad + ".END\n");
    RunPlan plan = PlanRuns(lines, sim::PrepareNetlist(lines).lines);
    EXPECT_TRUE(plan.runs.empty()) << bad;
    ASSERT_EQ(plan.notices.size(), 1u) << bad;
    EXPECT_TRUE(plan.notices[0].error) << bad;
  }
  for (const char* badLimit : {"VLIM=1k,1,10,1", "VLIM=10,1,1k", "VLIM=10,-1,1k,1", "VLIM="}) {
    std::vector<std::string> lines = SplitLines(circuit + ".FRA V1 100 200 100 V(OUT) " + badLimit + "\n.END\n");
    std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
    RunPlan plan = PlanRuns(lines, prepared);
    ASSERT_EQ(plan.notices.size(), 1u) << badLimit;
    EXPECT_FALSE(plan.notices[0].error) << badLimit;
    EXPECT_EQ(sines(plan, prepared), (std::vector<std::string>{"SIN(0.5 2 100)", "SIN(0.5 2 200)"})) << badLimit;
  }
  // With a .STEP: a frequency response for each value, named by it, and no other run when the
  // netlist has no analysis of its own.
  std::vector<std::string> lines = SplitLines(circuit + ".FRA V1 100 200 100 V(OUT)\n.STEP R1 LIST 1k 2k 3k\n.END\n");
  std::vector<std::string> prepared = sim::PrepareNetlist(lines).lines;
  RunPlan plan = PlanRuns(lines, prepared);
  EXPECT_TRUE(plan.notices.empty());
  ASSERT_EQ(plan.runs.size(), 6u);
  for (std::size_t r = 0; r < 6; ++r) {
    EXPECT_EQ(plan.runs[r].fraSet, r / 2);
    EXPECT_EQ(plan.runs[r].fraSetName, "R1=" + std::to_string(1000 * (r / 2 + 1)));
    EXPECT_EQ(LineOf(plan, r, prepared, 2), "R1 IN OUT " + std::to_string(1000 * (r / 2 + 1)));
    EXPECT_EQ(plan.runs[r].fraFrequency, 100.0 * (r % 2 + 1));
  }
  // With an analysis of its own, each value runs it too.
  lines = SplitLines(circuit + ".OP\n.FRA V1 100 200 100 V(OUT)\n.MC 3\n.END\n");
  plan = PlanRuns(lines, sim::PrepareNetlist(lines).lines);
  ASSERT_EQ(plan.runs.size(), 3u + 3 * 2);
  for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(plan.runs[r].fraFrequency, 0);
  EXPECT_EQ(plan.runs[3].fraSetName, "nominal values");
  EXPECT_EQ(plan.runs[8].fraSet, 2u);
}

}  // namespace
