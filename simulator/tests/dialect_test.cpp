// Devices of the suite's dialect that ngspice lacks, rewritten into ngspice's own elements and
// simulated by ngspice: the values it computes are those the dialect's device stands for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/dialect.h"
#include "simulator/prepare.h"

namespace {

namespace fs = std::filesystem;
using sim::DialectTranslation;
using sim::SplitLines;
using sim::TranslateDialect;

class DialectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv-dialect-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The circuit translated, with a control block of the test's own that writes the named vectors;
  // the rows ngspice wrote (each the scale and the values), and its log.
  std::vector<std::vector<double>> Simulate(const std::string& circuit, const std::string& analysis,
                                            const std::string& vectors, std::string* log = nullptr) {
    DialectTranslation t = TranslateDialect(SplitLines("test\n" + circuit));
    sim::TranslatePassiveModels(&t.lines);
    std::ostringstream deck;
    for (const std::string& l : t.lines) deck << l << "\n";
    for (const std::string& l : t.definitions) deck << l << "\n";
    deck << ".control\nset wr_singlescale\n" << analysis << "\nwrdata " << (dir_ / "out.txt").string() << " " << vectors
         << "\n.endc\n.end\n";
    std::ofstream(dir_ / "deck.cir") << deck.str();
    const std::string command = "ngspice -b '" + (dir_ / "deck.cir").string() + "' > '" + (dir_ / "log").string() + "' 2>&1";
    EXPECT_NE(std::system(command.c_str()), -1);
    std::ifstream logFile(dir_ / "log");
    std::string text((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    if (log) *log = text;
    EXPECT_EQ(text.find("rror"), std::string::npos) << deck.str() << text;
    std::vector<std::vector<double>> rows;
    std::ifstream out(dir_ / "out.txt");
    for (std::string line; std::getline(out, line);) {
      std::istringstream in(line);
      std::vector<double> row;
      for (double v; in >> v;) row.push_back(v);
      if (!row.empty()) rows.push_back(row);
    }
    return rows;
  }

  fs::path dir_;
};

TEST(DialectText, EachDeviceBecomesNgspicesOwnAndTheRestStaysAsWritten) {
  const struct {
    const char* card;
    const char* becomes;  // the card's first line for ngspice
  } cases[] = {
      {".MODEL SMOD VSWITCH RON=0.1M ROFF=1E12 VOFF=1.15 VON=1.25", ".model SMOD SW (RON=0.1M ROFF=1E12 VT=1.2 VH=0.05)"},
      {".MODEL SW1 VSWITCH (RON=1 ROFF=1MEG VOFF={VINL} VON={VINH})",
       ".model SW1 SW (RON=1 ROFF=1MEG VT={((VINH)+(VINL))/2} VH={abs((VINH)-(VINL))/2})"},
      // Turning on below the off point: ngspice's switch turns on above it, so the resistances swap.
      {".model inv vswitch(ron=2 roff=1k von=0 voff=1)", ".model inv SW (RON=1k ROFF=2 VT=0.5 VH=0.5)"},
      {".MODEL DEF VSWITCH", ".model DEF SW (RON=1 ROFF=1E6 VT=0.5 VH=0.5)"},
      {".MODEL CS ISWITCH (ION=2m IOFF=1m)", ".model CS CSW (RON=1 ROFF=1E6 IT=0.0015 IH=0.0005)"},
      {"EIT enbl1 0 MULTIPLY enbl 0 dt 0", "BEIT enbl1 0 V=V(enbl,0)*V(dt,0)"},
      {"G2 a b MULTIPLY 1 2 3 4 5 6", "BG2 a b I=V(1,2)*V(3,4)*V(5,6)"},
      {"G1 0 pu TABLE {V(vcc,pu)} = 0,0 0.1,{CINT*1E9}",
       "BG1 0 pu I=pwl(min(max(V(vcc,pu),0),0.1),0,0,0.1,{CINT*1E9})"},
      // Tables of numbers and the other cards go to ngspice as they are.
      {"G1 0 pu TABLE {V(vcc,pu)} = 0,0 0.1,1m", "G1 0 pu TABLE {V(vcc,pu)} = 0,0 0.1,1m"},
      {".MODEL D1 D (IS=1e-14)", ".MODEL D1 D (IS=1e-14)"},
      {"E1 1 0 2 0 10", "E1 1 0 2 0 10"},
      {"E11 7 p1b FREQ {V(5,p1b)}= SPARAM\n* FREQ  MAG  PHASE\n+ 1.0E6 0.5 -45\n+ 2.0E6 0.25 -90", "XE11 7 p1b 5 p1b orv_freq1"},
      {"UOUT BUF dout 5 IBISBUF IBISAD", "XUOUT dout 5 orv_gate1"},
      {".MODEL IBISBUF UGATE (TPLH=10PS TPHL=10PS)", "* .MODEL IBISBUF UGATE (TPLH=10PS TPHL=10PS)"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = SplitLines(std::string("title\n") + c.card);
    const DialectTranslation t = TranslateDialect(lines);
    ASSERT_EQ(t.lines.size(), lines.size()) << c.card;
    EXPECT_EQ(t.lines[1], c.becomes) << c.card;
    // Continuation lines become comments; comment lines stay.
    for (std::size_t i = 2; i < lines.size(); ++i)
      EXPECT_EQ(t.lines[i][0], '*') << c.card;
  }
}

// In ngspice's compatibility mode for the other simulator's netlists ngspice translates its switch
// models and digital devices itself: they stay as written, nothing is said of them, and what that
// mode leaves alone is still rewritten.
TEST(DialectText, WhatNgspicesPsModeTranslatesStaysAsWritten) {
  const std::vector<std::string> lines = SplitLines(
      "title\n.MODEL SMOD VSWITCH (RON=1 ROFF=1MEG VON=3 VOFF=1)\n.MODEL CS ISWITCH (ION=2m IOFF=1m)\n"
      "U1 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI clk qb q qb D0_EFF IO_STD\nUOUT BUF dout 5 IBISBUF IBISAD\n"
      ".MODEL IBISBUF UGATE (TPLH=10PS TPHL=10PS)\n.MODEL IO_STD UIO (DRVH=96.4)\nU2 AND a b c T IO\n"
      "E1 m 0 MULTIPLY a 0 b 0\n");
  const DialectTranslation t = TranslateDialect(lines, 1, true);
  ASSERT_EQ(t.lines.size(), lines.size());
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(t.lines[i], lines[i]);
  EXPECT_EQ(t.lines.back(), "BE1 m 0 V=V(a,0)*V(b,0)");
  EXPECT_TRUE(t.notices.empty());
  EXPECT_TRUE(t.definitions.empty());
  // Without that mode the same lines are the bridge's to rewrite.
  const DialectTranslation own = TranslateDialect(lines);
  for (std::size_t i = 1; i <= 7; ++i) EXPECT_NE(own.lines[i], lines[i]) << lines[i];
}

TEST(DialectText, CardsThatCannotBeCarriedAreSaidAndLeftOut) {
  const struct {
    const char* card;
    const char* said;
  } cases[] = {
      {"E1 1 0 MULTIPLY a b c", "MULTIPLY source takes pairs of nodes"},
      {"G1 1 0 TABLE {V(1)} = 0,0 {K}", "needs pairs of values"},
      {"E2 1 0 FREQ {I(V1)} = (0,0,0)", "only of a node voltage"},
      {"E3 1 0 FREQ {V(2)} = (0,0,0) (1k,-3)", "rows of frequency, magnitude and phase"},
      {"E4 1 0 FREQ {V(2)} = (0,0,0) (1k,x,5)", "'x' is not a number"},
      {"U1 AND a b c T IO", "no digital primitive AND"},
  };
  for (const auto& c : cases) {
    const DialectTranslation t = TranslateDialect(SplitLines(std::string("title\n") + c.card));
    ASSERT_EQ(t.notices.size(), 1u) << c.card;
    EXPECT_TRUE(t.notices[0].error);
    EXPECT_EQ(t.notices[0].line, 2);
    EXPECT_NE(t.notices[0].text.find(c.said), std::string::npos) << t.notices[0].text;
    EXPECT_EQ(t.lines[1], std::string("* ") + c.card);
    EXPECT_TRUE(t.definitions.empty());
  }
}

TEST(DialectText, PassiveModelsTakeNgspicesTypesAndPutTheirMultiplierOnEachPart) {
  const struct {
    const char* netlist;
    std::vector<std::string> becomes;  // every line after the title
  } cases[] = {
      {".MODEL RMOD RES(R=2 TC1=0.01 DEV=10%)\nR1 A B RMOD 1k\nR9 A B 1k",
       {".model RMOD R (TC1=0.01)", "R1 A B RMOD 1k scale=2", "R9 A B 1k"}},
      // A multiplier of one leaves the part as it is; its tolerance words go.
      {"C1 A 0 CMOD 1u IC=1\nC2 A 0 CMOD 2u DEV=5%\n.model CMOD cap (C=1 LOT/GAUSS=5%)",
       {"C1 A 0 CMOD 1u IC=1", "C2 A 0 CMOD 2u", ".model CMOD C ()"}},
      {".MODEL LM IND(L={LS} T_MEASURED=25)\nL1 A B LM {LV}", {".model LM L (tnom=25)", "L1 A B LM {LV} scale={LS}"}},
      // The model on a continuation line; a part of another kind naming it is not the model's.
      {".MODEL RMOD RES(R=0.5\n+ TCE=1)\nC3 A B RMOD 1u\nR2 A B RMOD 1k",
       {".model RMOD R (TCE=1)", "* + TCE=1)", "C3 A B RMOD 1u", "R2 A B RMOD 1k scale=0.5"}},
      // Other models only lose their tolerances, which ngspice does not know.
      {".MODEL DMOD D(IS=1e-14 DEV=5%)\n.MODEL QN NPN(BF=100)\nD1 A 0 DMOD",
       {".MODEL DMOD D ( IS=1e-14 )", ".MODEL QN NPN(BF=100)", "D1 A 0 DMOD"}},
      // A part without a model, or with another kind of model, loses its tolerances too.
      {"R1 1 2 1K DEV=5%\nC1 2 0 {CV} LOT/GAUSS=1% DEV = 2%\nL1 2 0 LMOD 1u DEV=1\nR2 1 2 1K",
       {"R1 1 2 1K", "C1 2 0 {CV}", "L1 2 0 LMOD 1u", "R2 1 2 1K"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = SplitLines(std::string("title\n") + c.netlist);
    sim::TranslatePassiveModels(&lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.becomes) << c.netlist;
  }
  // A run's copy of the model for one part rides on the model's line, after a line break.
  std::vector<std::string> run = {"title", ".MODEL RMOD RES(R=1)\n.MODEL RMOD_R1 RES(R=1.1)", "R1 A B RMOD_R1 1k"};
  sim::TranslatePassiveModels(&run);
  EXPECT_EQ(run, (std::vector<std::string>{"title", ".model RMOD R ()\n.model RMOD_R1 R ()", "R1 A B RMOD_R1 1k scale=1.1"}));
  // What ngspice's models cannot take is said once per word.
  const DialectTranslation t = TranslateDialect(SplitLines("title\n.MODEL CM CAP(C=1 VC1=0.01 T_ABS=50 TC1=1m)"));
  ASSERT_EQ(t.notices.size(), 2u);
  EXPECT_FALSE(t.notices[0].error);
  EXPECT_NE(t.notices[0].text.find("CM: ngspice's C model has no VC1"), std::string::npos) << t.notices[0].text;
  EXPECT_NE(t.notices[1].text.find("T_ABS"), std::string::npos) << t.notices[1].text;
}

// The part's value times its model's multiplier, with the model's temperature coefficient: a 1k
// resistor of a model R=2 TC1=5m at 127 degrees is 3k, a 1n capacitor of a model C=0.5 is 0.5n.
TEST_F(DialectTest, PassivePartsTakeTheirModelsMultiplierAndTemperatureCoefficient) {
  const auto rows = Simulate(
      "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT RMOD 1k\nC1 OUT 0 CMOD 1n\nL1 OUT X LMOD 1m\nR2 X 0 1G\n"
      ".MODEL RMOD RES(R=2 TC1=5m)\n.MODEL CMOD CAP(C=0.5)\n.MODEL LMOD IND(L=3)\n.TEMP 127\n",
      "tran 0.1u 6u", "v(out)");
  ASSERT_GT(rows.size(), 30u);
  for (const auto& r : rows)
    if (r[0] > 0.2e-6) {
      EXPECT_NEAR(r[1], 1 - std::exp(-r[0] / 1.5e-6), 2e-3) << r[0];
    }
}

TEST_F(DialectTest, SwitchesTurnOnAtVonAndOffAtVoff) {
  // The control ramps up and down through 1.15 V and 1.25 V; the switch closes a divider.
  const auto rows = Simulate(
      "VC c 0 PWL 0 1 1m 1.2 2m 1.3 3m 1.2 4m 1.1\nV1 1 0 1\nR1 1 o 1k\nS1 o 0 c 0 SMOD\n"
      ".MODEL SMOD VSWITCH RON=1 ROFF=1E12 VOFF=1.15 VON=1.25\n",
      "tran 10u 4m", "v(c) v(o)");
  ASSERT_GT(rows.size(), 100u);
  for (const auto& r : rows) {
    const double t = r[0], vo = r[2];
    // On from the moment the control passed 1.25 V (1.5 ms) until it falls below 1.15 V (3.5 ms):
    // between 1.15 V and 1.25 V it keeps its state, off on the way up and on on the way down.
    if (t > 1.55e-3 && t < 3.45e-3) {
      EXPECT_LT(vo, 0.01) << t;
    }
    if (t < 1.45e-3 || t > 3.55e-3) {
      EXPECT_GT(vo, 0.99) << t;
    }
  }
}

TEST_F(DialectTest, AProductSourceAndATableOfParameterPointsGiveTheirValues) {
  const auto rows = Simulate(
      ".SUBCKT TAB in out PARAMS: K=1\nG1 0 out TABLE {V(in)} = 0,0 1,{K*2m} 2,{K*3m}\nR1 out 0 1k\n.ENDS\n"
      "VIN in 0 0\nXA in a TAB PARAMS: K=2\nVB b 0 3\nEP p 0 MULTIPLY a 0 b 0\n",
      "dc vin 0 3 0.5", "v(a) v(p)");
  ASSERT_EQ(rows.size(), 7u);
  for (const auto& r : rows) {
    const double x = r[0];
    // K=2: 0..4 mA up to 1 V, 4..6 mA up to 2 V, held at 6 mA beyond; into 1 kohm.
    const double expected = x <= 1 ? 4 * x : x <= 2 ? 4 + 2 * (x - 1) : 6;
    EXPECT_NEAR(r[1], expected, 1e-6) << x;
    EXPECT_NEAR(r[2], 3 * expected, 1e-5) << x;
  }
}

TEST_F(DialectTest, AFrequencyTableIsFollowedInAcAndGivesItsLowestGainElsewhere) {
  // Gain 0.5 at -45 degrees at 1 MHz, 0.25 at -90 at 2 MHz, 2 at 170 and -170 degrees at 3 and
  // 4 MHz: the phase goes the short way round, -90 to -190 and on to -170 (not back through 0).
  // A voltage form and a current form into 1 ohm.
  const char* table = " FREQ {V(in)}= SPARAM\n* FREQ  MAG  PHASE\n+ 1.0E6 0.5 -45\n+ 2.0E6 0.25 -90\n+ 3e6 2 170\n+ 4MEG 2 -170\n";
  const std::string circuit = std::string("VIN in 0 DC 2 AC 1\nE11 e 0") + table + "G11 0 g" + table + "RG g 0 1\n";
  const auto ac = Simulate(circuit, "ac lin 7 1e6 4e6", "v(e) v(g)");
  ASSERT_EQ(ac.size(), 7u);
  const double pi = std::acos(-1.0);
  for (const auto& r : ac) {
    // wrdata writes a complex vector as its real and imaginary parts.
    const std::complex<double> e(r[1], r[2]), g(r[3], r[4]);
    const double f = r[0] / 1e6;
    const double mag = f <= 2 ? 0.5 - 0.25 * (f - 1) : f <= 3 ? 0.25 + 1.75 * (f - 2) : 2;
    const double degrees = f <= 2 ? -45 - 45 * (f - 1) : f <= 3 ? -90 - 100 * (f - 2) : -190 + 20 * (f - 3);
    const std::complex<double> expected = std::polar(mag, degrees * pi / 180);
    EXPECT_NEAR(std::abs(e - expected), 0, 1e-6) << f << " MHz: " << e;
    EXPECT_NEAR(std::abs(g - expected), 0, 1e-6) << f << " MHz: " << g;
  }
  // The operating point: the real gain at 1 MHz on 2 V.
  const auto op = Simulate(circuit, "op", "v(e) v(g)");
  ASSERT_EQ(op.size(), 1u);
  EXPECT_NEAR(op[0][1], 2 * 0.5 * std::cos(pi / 4), 1e-9);
  EXPECT_NEAR(op[0][2], 2 * 0.5 * std::cos(pi / 4), 1e-9);
}

TEST_F(DialectTest, ABufferAndAnInverterSwitchAtTheirInterfaceThresholds) {
  // The input rises from 0 to 3 V and falls back; the thresholds are 0.8 V and 2 V, the digital
  // supply 3.3 V. Between the thresholds the state is unknown: the output stands halfway.
  const auto rows = Simulate(
      ".OPTIONS DIGVPWR=3.3\nVIN in 0 PWL 0 0 3u 3 6u 0\nUB BUF b in TIM IO\nUI INV i in TIM IO\nRB b 0 1k\nRI i 0 1k\n"
      ".MODEL TIM UGATE (TPLH=10PS TPHL=10PS)\n.MODEL IO UIO (VLMAX=0.8 VHMIN=2 TSW0=10PS TSW1=10PS)\n",
      "tran 10n 6u", "v(in) v(b) v(i)");
  ASSERT_GT(rows.size(), 100u);
  int low = 0, unknown = 0, high = 0;
  for (const auto& r : rows) {
    const double t = r[0], vin = r[1];
    double b = -1;  // the buffer's output where the input is clearly in one state
    if (vin < 0.7) {
      b = 0;
      ++low;
    } else if (vin > 0.9 && vin < 1.9) {
      b = 1.65;
      ++unknown;
    } else if (vin > 2.1) {
      b = 3.3;
      ++high;
    }
    if (b < 0) continue;
    EXPECT_NEAR(r[2], b, 0.01) << t;
    EXPECT_NEAR(r[3], 3.3 - b, 0.01) << t;
  }
  EXPECT_GT(low, 10);
  EXPECT_GT(unknown, 10);
  EXPECT_GT(high, 10);
}

}  // namespace
