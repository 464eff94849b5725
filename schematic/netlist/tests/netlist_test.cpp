// Whole netlists of hand-written schematics: the netlist and cross-reference file equal files
// worked out by hand, and the circuits that use only standard SPICE simulate in ngspice with the
// expected results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/tests/schfile_support.h"
#include "netlist/netlist.h"
#include "netlist/nodes.h"

namespace {

using namespace schfile;

std::string NetlistFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

// Lines the suite's own simulator reads but ngspice does not take become comments.
std::string ForNgspice(const std::string& netlist, const std::string& control) {
  std::istringstream in(netlist);
  std::string line, out;
  bool first = true;
  while (std::getline(in, line)) {
    if (!first && !line.empty() && line[0] == '#') line = "* " + line;
    if (line.rfind(".OPTION SAVEOPB", 0) == 0) line = "*" + line;
    if (line == ".END") line = control + "\n.END";
    out += line + "\n";
    first = false;
  }
  return out;
}

// Runs ngspice in batch mode; the rows of the data file it writes (wrdata: x, y pairs).
std::vector<std::vector<double>> RunNgspice(const std::string& folder, const std::string& netlist) {
  WriteFile(folder + "/run.cir", netlist);
  const std::string command = "cd '" + folder + "' && ngspice -b run.cir > run.log 2>&1";
  std::system(command.c_str());
  const std::string log = ReadFile(folder + "/run.log");
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  std::vector<std::vector<double>> rows;
  std::istringstream data(ReadFile(folder + "/out.txt"));
  for (std::string line; std::getline(data, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

class NetlistTest : public DocumentTest {
 protected:
  // Copies the fixture into the scratch folder and reads it as the document.
  void Open(const std::string& name) {
    fs::copy_file(NetlistFixture(name), Path(name), fs::copy_options::overwrite_existing);
    ASSERT_EQ(Load(Path(name)), 1);
  }
  std::string Netlist() const { return ReadFile(gCompanionNames.netlist); }
  std::string Map() const { return ReadFile(gCompanionNames.crossReference); }
};

TEST_F(NetlistTest, RcCircuitWithPulseSourceAndLabel) {
  Open("rc.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(Netlist(), ReadFile(NetlistFixture("rc.cir")));
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("rc.map")));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();

  // The RC step response against 5 (1 - exp(-t / 1 ms)) to 1 %.
  const auto rows = RunNgspice(folder_, ForNgspice(Netlist(), ".control\nrun\nwrdata out.txt v(out)\n.endc"));
  ASSERT_GT(rows.size(), 100u);
  int checked = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    const double t = row[0], v = row[1];
    if (t < 2e-4) continue;
    const double expected = 5 * (1 - std::exp(-t / 1e-3));
    EXPECT_NEAR(v, expected, 0.01 * expected) << "t=" << t;
    checked++;
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
