// After a run from the editor: the bias file the suite's simulator leaves is what ngspice computes
// for the operating point, the meter's texts show it to their digits, and the post-simulation
// choice, the bias probe and the bias display work in the real editor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testkit.h"
#include "probe/biasdata.h"
#include "probe/biasmeter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitForText(const fs::path& path, const std::string& text, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class ProbeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    const char* src = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    source_ = src != nullptr ? src : ".";
    char folder[] = "/tmp/probeXXXXXX";
    dir_ = mkdtemp(folder);
    for (const char* f : {"config", "bus", "work"}) fs::create_directories(dir_ / f);
    fs::permissions(dir_ / "bus", fs::perms::owner_all, fs::perm_options::replace);
    document_ = dir_ / "work" / "amp.qvc";
    fs::copy_file(source_ + "/programs/DrelmoEdX/tests/fixtures/amp.qvc", document_);
    plat::testkit::SetHook([](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "box") return "IDOK";
      return std::nullopt;
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    if (editor_ > 0) {
      ::kill(editor_, SIGTERM);
      ::waitpid(editor_, nullptr, 0);
    }
    FreeBiasData();
    if (std::getenv("KEEP_PROBE_TEST") == nullptr) fs::remove_all(dir_);
  }

  // Starts the editor on the document with a script; returns at once.
  void StartEditor(const std::string& script) {
    std::ofstream(dir_ / "script.txt") << script;
    fs::remove(dir_ / "transcript.txt");
    const std::vector<std::string> env = {"ORVANTIS_PROGRAM_DIR=" + bin_, "ORVANTIS_CONFIG_DIR=" + (dir_ / "config").string(),
                                          "ORVANTIS_BUS_DIR=" + (dir_ / "bus").string(),
                                          "ORVANTIS_TEST_SCRIPT=" + (dir_ / "script.txt").string(),
                                          "ORVANTIS_TEST_TRANSCRIPT=" + (dir_ / "transcript.txt").string(),
                                          "QT_QPA_PLATFORM=offscreen"};
    const std::string program = bin_ + "/DrelmoEdX", out = (dir_ / "editor.txt").string(), doc = document_.string();
    editor_ = ::fork();
    if (editor_ == 0) {
      if (::chdir((dir_ / "work").c_str()) != 0) ::_exit(126);
      for (const std::string& e : env) ::putenv(::strdup(e.c_str()));
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0) ::_exit(126);
      ::dup2(o, 1);
      ::dup2(o, 2);
      ::execl(program.c_str(), program.c_str(), doc.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Waits for the editor to end by itself; false (and it is stopped) when it did not.
  bool WaitForEditor(int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(editor_, nullptr, WNOHANG) == editor_) {
        editor_ = 0;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  fs::path Beside(const char* extension) const { return dir_ / "work" / (std::string("amp") + extension); }

  // ngspice's own operating point of the netlist the editor wrote: every value "print all" and
  // the device queries give, by their ngspice names.
  std::map<std::string, double> NgspiceOperatingPoint() {
    std::istringstream netlist(ReadFile(Beside(".CIR")));
    std::ofstream deck(dir_ / "op.cir");
    for (std::string line; std::getline(netlist, line);) {
      std::string upper = line;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.rfind(".TRAN", 0) == 0 || upper.rfind(".OPTION", 0) == 0 || upper.rfind(".SAVE", 0) == 0 ||
          upper.rfind(".OP", 0) == 0 || upper.rfind(".END", 0) == 0 || upper.rfind("#", 0) == 0 ||
          upper.rfind("*#", 0) == 0)
        continue;
      deck << line << "\n";
    }
    deck << ".control\nop\nprint all\nprint @q1[ic] @q1[ib] @q1[ie] @rc[i] @rb1[i] @re[i]\n.endc\n.end\n";
    deck.close();
    const std::string command = "cd '" + dir_.string() + "' && ngspice -b op.cir > op.txt 2>&1";
    (void)std::system(command.c_str());  // ngspice -b ends with 1 after a control block; its values are checked below
    std::map<std::string, double> values;
    const std::regex line(R"(^\s*(\S+)\s*=\s*([-+0-9.eE]+)\s*$)");
    std::istringstream out(ReadFile(dir_ / "op.txt"));
    for (std::string l; std::getline(out, l);) {
      std::smatch m;
      if (std::regex_match(l, m, line)) values[m[1]] = std::stod(m[2]);
    }
    return values;
  }

  std::string bin_, source_;
  fs::path dir_, document_;
  pid_t editor_ = 0;
};

std::string Shown(double value, const char* unit) {
  char text[32];
  FormatBiasValue(value, 6, unit, text, sizeof text);
  return text;
}

// The meter's 6 digits agree with ngspice's 7 printed digits: the text is the value rounded,
// where a value printed on a rounding boundary may round either way.
::testing::AssertionResult ShowsAsNgspice(const std::string& shown, double printed, const char* unit) {
  for (double nudge : {0.0, 5e-7, -5e-7})
    if (shown == Shown(printed * (1 + nudge), unit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shown << " is not " << Shown(printed, unit) << " (ngspice " << printed << ")";
}

TEST_F(ProbeRunTest, TheAmplifiersOperatingPointReachesTheMeterAsNgspicePrintsIt) {
  // F9, then the post-simulation choice "Probe DC operating point bias" opens the meter.
  StartEditor("answer dialog POSTSIM_OPTS_DLG press 346\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|3", 90))
      << ReadFile(dir_ / "transcript.txt") << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt").find("box|"), std::string::npos) << ReadFile(dir_ / "transcript.txt");
  ::kill(editor_, SIGTERM);
  ::waitpid(editor_, nullptr, 0);
  editor_ = 0;

  ASSERT_EQ(LoadBiasFileFrom(Beside(".OPB").c_str()), 1);
  const std::map<std::string, double> op = NgspiceOperatingPoint();
  ASSERT_TRUE(op.count("out") && op.count("@q1[ic]")) << ReadFile(dir_ / "op.txt");
  // Node voltages as the meter shows them (6 digits).
  for (const char* node : {"out", "1", "2", "3"}) {
    SCOPED_TRACE(node);
    ASSERT_NE(FindBiasNode(node), nullptr);
    EXPECT_GE(FillBiasMeterTexts(1, node, "", -1), 1);
    // ngspice prints a named node by its name, a numbered one as v(n).
    const std::string key = op.count(node) ? node : "v(" + std::string(node) + ")";
    ASSERT_EQ(op.count(key), 1u) << ReadFile(dir_ / "op.txt");
    EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.nodeVoltage, op.at(key), "V"));
  }
  // The collector pin of Q1: the collector current, VCE and the collector's node.
  EXPECT_EQ(FillBiasMeterTexts(2, "OUT", "Q1", 0), 3);
  EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.deviceCurrent, op.at("@q1[ic]"), "A"));
  EXPECT_STREQ(BiasCurrentLabel("Q1", 0), "IC");
  EXPECT_EQ(FillBiasMeterTexts(2, "", "Q1", 1), 2);
  EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.deviceCurrent, op.at("@q1[ib]"), "A"));
  // A resistor's current.
  EXPECT_EQ(FillBiasMeterTexts(2, "", "RC", -1), 2);
  EXPECT_TRUE(ShowsAsNgspice(gBiasMeterTexts.deviceCurrent, op.at("@rc[i]"), "A"));
}


// The same bias file drawn on the sheet and probed with the meter in the real editor; then a bias
// file of another circuit, and none at all. Clicks are in sheet pixels, which are world units at
// the document's zoom: the OUT wire runs from (296, 232) to (344, 232), Q1's collector pin from
// (296, 232) down to (296, 240).
TEST_F(ProbeRunTest, TheBiasDisplayAndMeterInTheEditorAndTheirBadInput) {
  const std::string grab = (dir_ / "bias.png").string();
  StartEditor("answer dialog POSTSIM_OPTS_DLG press IDCANCEL\nkey DRELMOED F9\n");
  ASSERT_TRUE(WaitForText(dir_ / "transcript.txt", "dialog|POSTSIM_OPTS_DLG|0", 90)) << ReadFile(dir_ / "editor.txt");
  ::kill(editor_, SIGTERM);
  ::waitpid(editor_, nullptr, 0);
  editor_ = 0;
  ASSERT_TRUE(fs::exists(Beside(".OPB")));

  StartEditor("command DRELMOED 177\ncommand DRELMOED 179\nidle\ngrab ONET_SHEET_CHILD " + grab +
              "\ncommand DRELMOED 216\nclick ONET_SHEET_CHILD 330 232\nclick ONET_SHEET_CHILD 296 238\n"
              "click ONET_SHEET_CHILD 700 600\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  // Every click found its values: no box; a click on empty sheet only beeps.
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"), "") << ReadFile(dir_ / "editor.txt");
  // The sheet with node voltages and device currents (kept with KEEP_PROBE_TEST=1 to look at).
  EXPECT_GT(fs::file_size(grab), 0u);

  // A bias file of another circuit: its node and device are not on this sheet.
  std::string other;
  auto put = [&other](std::int32_t v) { other.append(reinterpret_cast<const char*>(&v), 4); };
  auto field = [&other](const std::string& t, size_t n) { other += t + std::string(n - t.size(), ' '); };
  const float volts = 1.5f;
  put(300), field("", 24), field("", 16), field("", 8), field("other", 64), put(64), put(1), put(0), put(0), put(0);
  field("N99", 64), other.append(reinterpret_cast<const char*>(&volts), 4);
  std::ofstream(Beside(".OPB"), std::ios::binary) << other;
  StartEditor("command DRELMOED 177\nidle\ncommand DRELMOED 216\nclick ONET_SHEET_CHILD 330 232\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"), "box|Orvantis Schematic|Probe DC OP circuit data not available|IDOK|default\n");

  // No bias file: the display and the probe say so once; the meter does not open.
  fs::remove(Beside(".OPB"));
  StartEditor("command DRELMOED 216\nidle\nclose DRELMOED\n");
  ASSERT_TRUE(WaitForEditor(60)) << ReadFile(dir_ / "editor.txt");
  EXPECT_EQ(ReadFile(dir_ / "transcript.txt"),
            "box|Orvantis Schematic|Circuit OP bias data not available\\nRun .OP, .TRAN or .AC simulation first|IDOK|default\n");
}

}  // namespace
