// F9 in the real editor with the settings of a fresh install: the netlist is written, the suite's
// simulator runs ngspice on it, its end is announced on the bus, and what it leaves beside the
// netlist is read back by the suite's own readers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "data/tests/test_support.h"
#include "programrun.h"

namespace {

using programrun::ReadFile;
using programrun::WaitForText;

std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

class SimulationRunTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    for (const char* f : {"config", "bus", "my work"}) fs::create_directories(dir / f);
    fs::permissions(dir / "bus", fs::perms::owner_all, fs::perm_options::replace);
    work_ = dir / "my work";
  }
  void TearDown() override {
    for (pid_t* pid : {&editor_, &listener_}) {
      if (*pid > 0) {
        ::kill(*pid, SIGTERM);
        ::waitpid(*pid, nullptr, 0);
      }
    }
    StoreTest::TearDown();
  }

  // The program folder is the build's own, which holds no settings file: a fresh install.
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& out) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return programrun::StartProcess(argv, programrun::ScriptedEnvironment(bin_, dir), work_, out, out);
  }

  // Opens the fixture in the editor, presses F9 and returns what the bus listener heard.
  std::string RunInEditor(const std::string& fixture, const std::string& answers = "") {
    const fs::path document = work_ / ("it's " + fixture);
    fs::copy_file(Fixture(fixture), document, fs::copy_options::overwrite_existing);
    std::ofstream(dir / "script.txt") << answers << "key DRELMOED F9\n";
    listener_ = Spawn(bin_ + "/orvbus", {"listen", "QVM_SIMULATIONDONE", "--count", "1", "--timeout", "120"},
                      dir / "heard.txt");
    EXPECT_TRUE(WaitForText(dir / "heard.txt", "ready", 20)) << ReadFile(dir / "heard.txt");
    editor_ = Spawn(bin_ + "/DrelmoEdX", {document.string()}, dir / "editor.txt");
    programrun::WaitForEnd(listener_, 150);
    listener_ = 0;
    std::string heard = ReadFile(dir / "heard.txt");
    return heard.substr(heard.find('\n') + 1);  // after "ready"
  }
  fs::path Beside(const std::string& fixture, const char* extension) const {
    return work_ / ("it's " + fs::path(fixture).stem().string() + extension);
  }
  std::vector<std::string> Transcript() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(dir / "transcript.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string bin_;
  fs::path work_;
  pid_t editor_ = 0;
  pid_t listener_ = 0;
};

TEST_F(SimulationRunTest, F9SimulatesTheRcCircuit) {
  // The viewer hears that a run starts.
  pid_t starts = Spawn(bin_ + "/orvbus", {"listen", "QVM_SIMULATION", "--count", "1", "--timeout", "120"}, dir / "starts.txt");
  ASSERT_TRUE(WaitForText(dir / "starts.txt", "ready", 20));
  EXPECT_EQ(RunInEditor("rc.qvc"), "QVM_SIMULATIONDONE 1 0\n") << ReadFile(dir / "editor.txt");
  EXPECT_TRUE(WaitForText(dir / "starts.txt", "QVM_SIMULATION 1 0\n", 20)) << ReadFile(dir / "starts.txt");
  ::kill(starts, SIGTERM);
  ::waitpid(starts, nullptr, 0);
  // Nothing was asked but what to do with the results, and no script line went unused.
  for (const std::string& line : Transcript())
    EXPECT_EQ(line.rfind("dialog|POSTSIM_OPTS_DLG|", 0), 0u) << ReadFile(dir / "transcript.txt");
  for (const char* extension : {".CIR", ".MAP", ".OUT", ".SAV", ".OPB"})
    EXPECT_TRUE(fs::exists(Beside("rc.qvc", extension))) << extension;

  // The listing opened as the viewer opens it: V(OUT) follows 5 (1 - exp(-t / 1 ms)) to 1 %.
  boxes.answers = {"IDNO", "IDNO", "IDNO"};
  ASSERT_GT(OpenDataFile(nullptr, Beside("rc.qvc", ".OUT").c_str(), -1, 0), 0) << boxes.All();
  EXPECT_EQ(gListingInfo.errorCount, 0);
  DataVector* out = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_NE(out, nullptr) << boxes.All();
  ASSERT_NE(out->xVector, nullptr);
  const std::vector<double> t = Values(out->xVector), v = Values(out);
  ASSERT_EQ(t.size(), v.size());
  ASSERT_GT(t.size(), 400u);
  EXPECT_NEAR(t.back(), 0.005, 1e-9);
  double worst = 0;
  for (std::size_t i = 0; i < t.size(); ++i) worst = std::max(worst, std::fabs(v[i] - 5 * (1 - std::exp(-t[i] / 1e-3))));
  EXPECT_LT(worst, 0.05);  // 1 % of the 5 V step
}

TEST_F(SimulationRunTest, ACircuitNgspiceRefusesIsAnnouncedWithoutData) {
  // The floating source's two open pins are reported and accepted; ngspice then cannot solve it.
  EXPECT_EQ(RunInEditor("rcfloat.qvc", "answer box open pins IDOK\n"), "QVM_SIMULATIONDONE -1 0\n")
      << ReadFile(dir / "editor.txt");
  const std::vector<std::string> lines = Transcript();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "box|Orvantis Schematic|2 open pins - see MAP file|IDOK");
  for (std::size_t i = 1; i < lines.size(); i++)  // the no-data choices, when the editor got to them
    EXPECT_EQ(lines[i].rfind("dialog|POSTSIM_NODATA_DLG|", 0), 0u) << ReadFile(dir / "transcript.txt");
  EXPECT_NE(ReadFile(Beside("rcfloat.qvc", ".CIR")).find("\nV2 2 3 1\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(Beside("rcfloat.qvc", ".SAV")));
  boxes.answers = {"IDNO"};
  EXPECT_EQ(ReadRozadAisting(Beside("rcfloat.qvc", ".OUT").c_str()), 0);
  EXPECT_GE(gListingInfo.errorCount, 1) << ReadFile(Beside("rcfloat.qvc", ".OUT"));
}

}  // namespace
