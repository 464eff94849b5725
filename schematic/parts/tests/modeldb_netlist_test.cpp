// A schematic whose diode and transistor take their models from the shipped model database: for a
// simulator that cannot read the database the netlist carries the models' text, ngspice takes it,
// and the operating point equals that of a netlist written by hand with the same models.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/documents.h"
#include "core/folders.h"
#include "core/settings.h"
#include "core/tests/schfile_support.h"
#include "netlist/netlist.h"
#include "parts/modeldb/modeldb.h"

namespace {

using namespace schfile;

// The operating point (node voltages) that ngspice finds for a netlist, in the order of the nodes.
std::vector<double> OperatingPoint(const std::string& folder, const std::string& name, std::string netlist,
                                   const std::vector<std::string>& nodes) {
  std::string control = ".control\nop\nwrdata " + name + ".txt";
  for (const std::string& n : nodes) control += " v(" + n + ")";
  control += "\n.endc\n.END";
  std::istringstream in(netlist);
  std::string line, out;
  for (bool first = true; std::getline(in, line); first = false) {
    if (!first && !line.empty() && line[0] == '#') line = "* " + line;
    if (line.rfind(".OPTION SAVEOPB", 0) == 0 || line.rfind(".SAVE", 0) == 0) line = "* " + line;
    if (line == ".END") line = control;
    out += line + "\n";
  }
  WriteFile(folder + "/" + name + ".cir", out);
  const std::string command = "cd '" + folder + "' && ngspice -b " + name + ".cir > " + name + ".log 2>&1";
  EXPECT_NE(std::system(command.c_str()), -1);
  const std::string log = ReadFile(folder + "/" + name + ".log");
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  EXPECT_EQ(log.find("arning"), std::string::npos) << log;
  std::istringstream row(ReadFile(folder + "/" + name + ".txt"));
  std::vector<double> values, voltages;
  for (double v; row >> v;) values.push_back(v);
  for (size_t i = 1; i < values.size(); i += 2) voltages.push_back(values[i]);
  return voltages;
}

// The .MODEL statement of a model in its library's source text.
std::string SourceStatement(const std::string& library, const std::string& model) {
  std::ifstream in(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/data/modeldb/sources/" + library + ".LIB");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(".MODEL " + model + " ", 0) == 0) return line;
  return "";
}

// The words of a netlist line that starts with the given designator.
std::vector<std::string> Statement(const std::string& netlist, const std::string& designator) {
  std::istringstream in(netlist);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(designator + " ", 0) != 0) continue;
    std::istringstream words(line);
    std::vector<std::string> out;
    for (std::string w; words >> w;) out.push_back(w);
    return out;
  }
  return {};
}

class ModelDatabaseNetlistTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", std::getenv("ORVANTIS_BIN_DIR"));
    ResetModelDatabaseReader();
    engine_ = gSimulatorEngine;
  }
  void TearDown() override {
    gSimulatorEngine = engine_;
    CloseModelDatabase();
    DocumentTest::TearDown();
  }
  int engine_ = 0;
};

TEST_F(ModelDatabaseNetlistTest, DatabaseDiodeAndTransistorSimulateAsTheirSourceModels) {
  const std::string fixture = std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/schematic/parts/tests/fixtures/dbparts.qvc";
  fs::copy_file(fixture, Path("dbparts.qvc"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(Load(Path("dbparts.qvc")), 1);

  // The suite's own simulator reads the database itself.
  gSimulatorEngine = 0;
  ASSERT_GT(CompileNetlist(0), 0);
  std::string netlist = ReadFile(gCompanionNames.netlist);
  EXPECT_NE(netlist.find(".INC/KRB DIODESSW KD1001\n.INC/KRB BJTNPN KQN100\n"), std::string::npos) << netlist;

  // Any other simulator gets the models' text.
  gSimulatorEngine = 3;
  ASSERT_GT(CompileNetlist(0), 0);
  netlist = ReadFile(gCompanionNames.netlist);
  EXPECT_NE(netlist.find("\n*Orvantis library: DIODESSW\n*\n.MODEL KD1001 D (\n+   IS="), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\n*Orvantis library: BJTNPN\n*\n.MODEL KQN100 NPN (\n+   IS="), std::string::npos);
  EXPECT_EQ(netlist.find(".INC/KRB"), std::string::npos);
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();

  const std::vector<std::string> d1 = Statement(netlist, "D1"), q1 = Statement(netlist, "Q1");
  ASSERT_EQ(d1.size(), 4u) << netlist;
  ASSERT_EQ(q1.size(), 5u) << netlist;
  EXPECT_EQ(d1[3], "KD1001");
  EXPECT_EQ(q1[4], "KQN100");
  const std::vector<double> compiled = OperatingPoint(folder_, "compiled", netlist, {"IN", d1[1], q1[2], q1[1]});

  const std::string hand = "hand-written\nV1 IN 0 10\nR1 IN DA 1k\nD1 DA 0 KD1001\nRB IN QB 470k\nQ1 QC QB 0 KQN100\n"
                           "RC IN QC 1k\n" + SourceStatement("DIODESSW", "KD1001") + "\n" +
                           SourceStatement("BJTNPN", "KQN100") + "\n.END\n";
  const std::vector<double> expected = OperatingPoint(folder_, "hand", hand, {"IN", "DA", "QB", "QC"});
  ASSERT_EQ(compiled.size(), 4u);
  ASSERT_EQ(expected.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(compiled[i], expected[i], 1e-6 * std::abs(expected[i]) + 1e-9) << i;
  // A diode forward drop and a transistor in its active region.
  EXPECT_GT(expected[1], 0.4);
  EXPECT_LT(expected[1], 0.9);
  EXPECT_GT(expected[3], 2.0);
  EXPECT_LT(expected[3], 9.5);
}

}  // namespace
