// The example schematics shipped beside the programs: the list the launcher shows names each of
// them, and each opens without a word, compiles into a netlist without a question and runs
// through the suite's simulator as it is (when ngspice is installed), its runs and its results
// those that the example's description in the list promises.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

#include "core/tests/schfile_support.h"
#include "netlist/netlist.h"
#include "netlist/setup.h"

namespace {

using namespace schfile;

std::string DataDir() {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/data";
}

bool HaveNgspice() { return std::system("command -v ngspice > /dev/null 2>&1") == 0; }

// What one example promises: the words its netlist holds and the runs its data file has.
struct Example {
  const char* name;
  std::vector<std::string> netlistHas;
  int runs;  // 0: a single run, no runs file
};

class ExamplesTest : public DocumentTest {};

TEST_F(ExamplesTest, TheListNamesEveryShippedExampleAndNothingElse) {
  std::set<std::string> listed, shipped;
  std::istringstream list(ReadFile(DataDir() + "/examples.txt"));
  const std::regex entry(R"(^(\S+\.h?qvc)\s+\S.*)");
  for (std::string line; std::getline(list, line);) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) listed.insert(m[1]);
  }
  for (const auto& file : fs::directory_iterator(DataDir() + "/Examples")) shipped.insert(file.path().filename().string());
  EXPECT_EQ(listed, shipped);
  EXPECT_GE(shipped.size(), 6u);
}

TEST_F(ExamplesTest, EachExampleOpensCompilesAndSimulatesAsItIs) {
  const Example examples[] = {
      {"rcfilter.qvc", {"\nR1 IN OUT 1k\n", "\nC1 OUT 0 100n\n", "\n.TRAN ", "\n.AC DEC 20 10 1E+06\n"}, 0},
      {"ceamp.qvc", {"\nQ1 C B E QN\n", "\n.MODEL QN NPN(", "\n.OP\n", "\n.AC "}, 0},
      {"opamp.qvc", {"\nX1 0 INN OUT OPAMP1\n", "\n.SUBCKT OPAMP1 INP INN OUT\n", "\n.ENDS OPAMP1\n"}, 0},
      {"stepped.qvc", {"\n.STEP R1 LIST 1000 2200 4700 10000\n"}, 4},
      {"montecarlo.qvc", {"\nR1 IN MID 10k DEV=5%\n", "\n.MC 20 SEED=1\n"}, 20},
      {"rctwolevel.qvc", {"\nX1 IN MID RCSECTION\n", "\nX2 MID OUT RCSECTION\n", "\n.SUBCKT RCSECTION IN OUT\n"}, 0},
  };
  const bool simulate = HaveNgspice();
  const char* bin = std::getenv("ORVANTIS_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // The examples lie together, as installed: a design finds its block files beside it.
  for (const auto& file : fs::directory_iterator(DataDir() + "/Examples")) fs::copy_file(file.path(), Path(file.path().filename()));
  for (const Example& example : examples) {
    SCOPED_TRACE(example.name);
    hook_.Clear();
    ClearDocument();
    ResetSimulationSetup();
    ASSERT_EQ(Load(Path(example.name)), 1);
    EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
    ASSERT_GT(CompileNetlist(0), 0);
    EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
    const std::string netlistPath = gCompanionNames.netlist;
    // The netlist with its blanks as single blanks and none at the ends of lines.
    const std::string netlist = std::regex_replace(std::regex_replace(ReadFile(netlistPath), std::regex(" +"), " "),
                                                   std::regex(" \n"), "\n");
    for (const std::string& has : example.netlistHas) EXPECT_NE(netlist.find(has), std::string::npos) << has << "\n" << netlist;
    if (!simulate) continue;

    const std::string stem = fs::path(netlistPath).stem().string();
    const std::string command = "cd '" + folder_ + "' && '" + bin + "/vezeZu' '" + netlistPath + "' > run.log 2>&1";
    const int status = std::system(command.c_str());
    const std::string listing = ReadFile(Path(stem + ".OUT"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << listing << ReadFile(Path("run.log"));
    EXPECT_EQ(listing.find("*ERROR*"), std::string::npos) << listing;
    EXPECT_GT(fs::file_size(Path(stem + ".SAV")), 1000u);
    if (example.runs > 0) {
      std::istringstream runs(ReadFile(Path(stem + ".RUNS")));
      int count = 0;
      for (std::string line; std::getline(runs, line);)
        if (line.find(".OUT") != std::string::npos) ++count;
      EXPECT_EQ(count, example.runs) << ReadFile(Path(stem + ".RUNS"));
    } else {
      EXPECT_FALSE(fs::exists(Path(stem + ".RUNS")));
    }
  }
}

}  // namespace
