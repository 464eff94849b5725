// ngspice's compatibility mode for the other simulator's netlists (an ngbehavior holding "ps" in the
// start-up file of the netlist's folder) translates that simulator's switch models and digital
// devices itself, in the included files and, with "a", in the netlist too. The bridge leaves them to
// ngspice there: the waveforms of its data file are those of plain ngspice's raw file on the same
// folder, point for point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "data/tests/test_support.h"

namespace {

// One plot of an ngspice binary raw file, read by its own rules: a header of text lines, the
// variables one a line ("<index> <name> <kind>"), then "Binary:" and the points as doubles.
struct Raw {
  std::vector<std::string> names;
  std::vector<std::string> kinds;
  std::vector<std::vector<double>> columns;
};

Raw ReadRaw(const std::string& bytes) {
  Raw raw;
  const std::size_t binary = bytes.find("Binary:\n");
  if (binary == std::string::npos) return raw;
  std::istringstream header(bytes.substr(0, binary));
  std::size_t points = 0;
  bool variables = false;
  for (std::string line; std::getline(header, line);) {
    if (line.rfind("No. Points:", 0) == 0) points = std::stoul(line.substr(11));
    if (line.rfind("Variables:", 0) == 0) {
      variables = true;
      continue;
    }
    if (!variables) continue;
    std::istringstream fields(line);
    std::string index, name, kind;
    if (fields >> index >> name >> kind) {
      raw.names.push_back(name);
      raw.kinds.push_back(kind);
    }
  }
  const std::size_t count = raw.names.size();
  const std::size_t at = binary + 8;
  if (count == 0 || bytes.size() < at + points * count * sizeof(double)) return Raw();
  raw.columns.assign(count, std::vector<double>(points));
  for (std::size_t p = 0; p < points; ++p)
    for (std::size_t v = 0; v < count; ++v)
      std::memcpy(&raw.columns[v][p], bytes.data() + at + (p * count + v) * sizeof(double), sizeof(double));
  return raw;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An astable timer: a comparator whose threshold moves with its output between a third and two
// thirds of the supply, and the other simulator's voltage switches that discharge the timing
// capacitor and pull the output down.
const char kTimerBody[] =
    "VCC vcc 0 5\n"
    "RA vcc dis 1k\n"
    "RB dis thr 10k\n"
    "CT thr 0 10n\n"
    "BCMP o 0 V=2.5*(1+tanh(50*(v(thr)-v(ref))))\n"
    "RO o o2 1k\n"
    "CO o2 0 10p\n"
    "BREF ref 0 V=3.3333-0.3333*v(o2)\n"
    "ROUT vcc out 1k\n";
const char kTimerSwitches[] =
    "S3 dis 0 o2 0 SW_DIS\n"
    "S4 out 0 o2 0 SW_OUT\n"
    ".model SW_DIS VSWITCH (RON=10 ROFF=1G VON=3 VOFF=2)\n"
    ".model SW_OUT VSWITCH (RON=5 ROFF=10MEG VON=2.6 VOFF=2.4)\n";
const char kTimerAnalysis[] = ".tran 1u 500u uic\n.end\n";

// How far a voltage of ngspice's raw file swings.
double Swing(const Raw& raw, const std::string& node) {
  for (std::size_t v = 0; v < raw.names.size(); ++v)
    if (raw.names[v] == "v(" + node + ")")
      return *std::max_element(raw.columns[v].begin(), raw.columns[v].end()) -
             *std::min_element(raw.columns[v].begin(), raw.columns[v].end());
  return 0;
}

// A divider by two and gates of the other simulator's digital primitives, with their timing and
// interface models, as its device libraries have them.
const char kLogicLibrary[] =
    "* a divider by two and gates\n"
    ".subckt DIVIDER clk en q y z\n"
    "U1 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI clk qb q qb D0_EFF IO_STD\n"
    "U2 NAND(2) $G_DPWR $G_DGND q en y D_GATE IO_STD\n"
    "U3 INV $G_DPWR $G_DGND y yb D_GATE IO_STD\n"
    "U4 BUF $G_DPWR $G_DGND yb z D_DLY IO_STD\n"
    ".model D0_EFF ueff ()\n"
    ".model D_GATE ugate (tplhty=5n tphlty=7n)\n"
    ".model D_DLY ugate (tplhmx=10n tphlmx=12n)\n"
    ".model IO_STD uio (drvh=96.4 drvl=104)\n"
    ".ends\n";

class PsModeTest : public StoreTest {
 protected:
  // Plain ngspice on the deck in the test's folder, which holds the start-up file: its raw file.
  Raw Plain(const std::string& deck, int* status) {
    const std::string command = "cd '" + dir.string() + "' && env -u SPICE_USERINIT_DIR HOME='" + dir.string() +
                                "/nohome' ngspice -b -r plain.raw " + deck + " > plain.log 2>&1";
    *status = std::system(command.c_str());
    return ReadRaw(ReadTestFile("plain.raw"));
  }

  // The data file's vectors of the transient against ngspice's own: the same points, the same
  // values.
  void ExpectSameWaveforms(const Raw& plain, const std::string& sav, const std::vector<std::string>& nodes) {
    ASSERT_FALSE(plain.names.empty()) << ReadTestFile("plain.log");
    ASSERT_EQ(ReadProbeFile(Path(sav).c_str()), 1) << boxes.All();
    for (const std::string& node : nodes) {
      SCOPED_TRACE(node);
      std::size_t column = 0;
      while (column < plain.names.size() && plain.names[column] != "v(" + node + ")") ++column;
      ASSERT_LT(column, plain.names.size());
      DataVector* v = FindDataVector(("V(" + Upper(node) + ")").c_str(), 0, ANALYSIS_TRANSIENT, -1, -1, 0);
      ASSERT_NE(v, nullptr);
      ASSERT_EQ(LoadProbeVector(v, nullptr), 1);
      ASSERT_NE(v->xVector, nullptr);
      const std::vector<double> time = Values(v->xVector), values = Values(v);
      const std::vector<double>& plainTime = plain.columns[0];
      const std::vector<double>& plainValues = plain.columns[column];
      ASSERT_EQ(time.size(), plainTime.size());
      ASSERT_EQ(values.size(), plainValues.size());
      double range = 0;
      for (double x : plainValues) range = std::max(range, std::fabs(x));
      std::size_t off = 0;
      for (std::size_t i = 0; i < time.size(); ++i) {
        if (std::fabs(time[i] - plainTime[i]) > 1e-6 * std::fabs(plainTime[i]) + 1e-18 ||
            std::fabs(values[i] - plainValues[i]) > 1e-6 * range + 1e-12)
          ++off;
      }
      EXPECT_EQ(off, 0u) << "points that differ from ngspice's, of " << time.size();
    }
  }

  // The listing says nothing went wrong and nothing was left out.
  void ExpectCleanListing(const std::string& out) {
    const std::string listing = ReadTestFile(out);
    EXPECT_EQ(listing.find("*ERROR*"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("not simulated"), std::string::npos) << listing;
  }
};

// The netlist's own voltage switches with "ltpsa", as ngspice's example folders set it.
TEST_F(PsModeTest, SwitchModelsOfTheNetlistAreNgspicesOwn) {
  Write(".spiceinit", "set ngbehavior=ltpsa\n");
  const std::string deck = std::string("astable timer\n") + kTimerBody + kTimerSwitches + kTimerAnalysis;
  Write("timer.cir", deck);
  int status = -1;
  const Raw plain = Plain("timer.cir", &status);
  EXPECT_EQ(status, 0) << ReadTestFile("plain.log");
  EXPECT_GT(Swing(plain, "thr"), 1.4);
  EXPECT_GT(Swing(plain, "out"), 4.9);
  RunBridge("timer.cir", deck);
  ExpectCleanListing("timer.OUT");
  ExpectSameWaveforms(plain, "timer.SAV", {"thr", "out", "dis"});
}

// Digital primitives in a library the netlist includes: ngspice makes its own digital devices and
// bridges of them.
TEST_F(PsModeTest, DigitalPrimitivesOfAnIncludedLibraryAreNgspicesOwn) {
  Write(".spiceinit", "* as ngspice's digital examples have it\nset ngbehavior=ltpsa\n");
  Write("logic.lib", kLogicLibrary);
  const std::string deck =
      "divider\nV1 clk 0 PULSE(0 5 0 1n 1n 50n 100n)\nV2 en 0 PULSE(0 5 220n 1n 1n 300n 800n)\n"
      "X1 clk en q y z DIVIDER\nR1 q 0 10k\nR2 y 0 10k\nR3 z 0 10k\n.include logic.lib\n.tran 1n 1u\n.end\n";
  Write("divider.cir", deck);
  int status = -1;
  const Raw plain = Plain("divider.cir", &status);
  EXPECT_EQ(status, 0) << ReadTestFile("plain.log");
  for (const char* node : {"q", "y", "z"}) EXPECT_GT(Swing(plain, node), 3) << node;
  RunBridge("divider.cir", deck);
  ExpectCleanListing("divider.OUT");
  ExpectSameWaveforms(plain, "divider.SAV", {"q", "y", "z"});
}

// "ps" without "a": ngspice translates the files the netlist includes, not the netlist. The
// switches of an included subcircuit are left to ngspice; those of the netlist, which plain
// ngspice cannot read in that mode, the bridge still translates.
TEST_F(PsModeTest, PsWithoutAllLeavesOnlyTheIncludedFilesToNgspice) {
  Write(".spiceinit", "set ngbehavior=ps\n");
  Write("switches.lib", std::string("* the timer's switches\n.subckt SWITCHES o2 dis out\n") + kTimerSwitches +
                            ".ends\n");
  const std::string deck = std::string("astable timer of a library\n") + kTimerBody +
                           "X1 o2 dis out SWITCHES\n.include switches.lib\n" + kTimerAnalysis;
  Write("library.cir", deck);
  int status = -1;
  const Raw plain = Plain("library.cir", &status);
  EXPECT_EQ(status, 0) << ReadTestFile("plain.log");
  EXPECT_GT(Swing(plain, "thr"), 1.4);
  RunBridge("library.cir", deck);
  ExpectCleanListing("library.OUT");
  ExpectSameWaveforms(plain, "library.SAV", {"thr", "out", "dis"});

  const std::string own = std::string("astable timer\n") + kTimerBody + kTimerSwitches + kTimerAnalysis;
  Write("own.cir", own);
  Plain("own.cir", &status);
  EXPECT_NE(ReadTestFile("plain.log").find("Error"), std::string::npos) << "plain ngspice cannot read them";
  RunBridge("own.cir", own);
  ExpectCleanListing("own.OUT");
}

}  // namespace
