// Shared by the data tests: every message box is recorded and answered (never shown), and each
// test gets a fresh store with the four classes the viewer sets up, in a folder of its own.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/directives.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/probe.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/text.h"

using namespace wv;

namespace fs = std::filesystem;

// True when a file in the making was left beside target: the unique scratch names of an atomic
// save, "<name>.XXXXXX" or "<stem>.XXXXXX<extension>", or an old-style "<name>.partial".
inline bool ScratchLeftBeside(const std::string& target) {
  const fs::path t(target);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(t.parent_path(), ec)) {
    const std::string n = e.path().filename().string(), name = t.filename().string();
    const std::string stem = t.stem().string(), ext = t.extension().string();
    auto scratchOf = [&](const std::string& head, const std::string& tail) {
      return n.size() == head.size() + 7 + tail.size() && n.compare(0, head.size() + 1, head + ".") == 0 &&
             n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (n == name + ".partial" || scratchOf(name, "") || (!ext.empty() && scratchOf(stem, ext))) return true;
  }
  return false;
}

struct BoxLog {
  std::vector<plat::testkit::Request> seen;
  std::vector<std::string> answers;  // taken in order; IDNO for questions, IDOK otherwise when empty
  std::string fileAnswer = "CANCEL";  // what the open and save dialogs answer
  std::vector<std::string> dialogAnswers;  // actions for dialogs from templates, in order
  void Install() {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen.push_back(r);
      if (r.kind == "file") return fileAnswer;
      if (r.kind == "dialog") {
        if (dialogAnswers.empty()) return std::nullopt;
        std::string a = dialogAnswers.front();
        dialogAnswers.erase(dialogAnswers.begin());
        return a;
      }
      if (r.kind != "box") return std::nullopt;
      if (!answers.empty()) {
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
      }
      return (r.style & 0xF) == 0x4 ? std::string("IDNO") : std::string("IDOK");
    });
  }
  bool Saw(const std::string& text) const {
    for (const auto& r : seen)
      if (r.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string s;
    for (const auto& r : seen) s += r.caption + ": " + r.text + "\n";
    return s;
  }
};

// What a test's own answering hook saw, a line a request ("<kind>|..."): the boxes that showed a
// text, and all of it for a failure's message.
struct SeenLog {
  std::vector<std::string> seen;
  int Boxes(const std::string& text) const {
    int n = 0;
    for (const auto& s : seen) n += s.rfind("box|", 0) == 0 && s.find(text) != std::string::npos;
    return n;
  }
  std::string Seen() const {
    std::string all;
    for (const auto& s : seen) all += s + "\n";
    return all;
  }
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes.Install();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("h5-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                                       std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    CopyText(gDataFolder, sizeof gDataFolder, (dir.string() + "/").c_str());
    ResetProbeSources();
    ClearHandedDirectives();
    ResetListingInfo();
    ASSERT_EQ(SetDataClassCount(4), 1);
    for (int c : {1, 0, 2, 3}) ASSERT_EQ(InitDataClass(c, 0), 1);
  }
  void TearDown() override {
    DeleteProbeTempCopies();
    DestroyAllWaveformData();
    ResetProbeSources();
    plat::testkit::SetHook(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string ReadTestFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes the deck as oracle.cir and runs ngspice on it in the test's folder, its output going to
  // ngspice.log; the shell's status.
  int RunNgspice(const std::string& deck) const {
    Write("oracle.cir", deck);
    return std::system(("cd '" + dir.string() + "' && ngspice -b oracle.cir > ngspice.log 2>&1").c_str());
  }
  // Writes the netlist as cir and runs it through the suite's simulator bridge (ngspice) in the
  // test's folder, with program, config and bus folders of the test's own; the bridge's output goes
  // to bridge.txt. Fails the test when the bridge cannot be found or does not end cleanly.
  void RunBridge(const std::string& cir, const std::string& netlist) const {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    for (const char* f : {"program", "config", "bus"}) fs::create_directories(dir / f);
    fs::permissions(dir / "bus", fs::perms::owner_all, fs::perm_options::replace);
    Write(cir, netlist);
    std::string command = "cd '" + dir.string() + "' && ORVANTIS_PROGRAM_DIR='" + (dir / "program").string() +
                          "' ORVANTIS_CONFIG_DIR='" + (dir / "config").string() + "' ORVANTIS_BUS_DIR='" +
                          (dir / "bus").string() + "' '" + bin + "/vezeZu' " + cir + " -batch > bridge.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadTestFile("bridge.txt");
  }
  static std::vector<double> Values(DataVector* v) {
    std::vector<double> out(static_cast<std::size_t>(v ? v->pointCount : 0));
    if (v && !out.empty()) {
      EXPECT_EQ(ReadVectorData(v, out.data()), v->pointCount) << v->name;
    }
    return out;
  }
  static std::vector<std::pair<double, double>> ComplexValues(DataVector* v) {
    std::vector<double> re(static_cast<std::size_t>(v->pointCount)), im(re.size());
    EXPECT_EQ(ReadComplexVectorData(v, re.data(), im.data()), v->pointCount) << v->name;
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < re.size(); ++i) out.emplace_back(re[i], im[i]);
    return out;
  }
  BoxLog boxes;
  fs::path dir;
};
