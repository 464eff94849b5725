// The files a numerical device's model names: its output goes into the run's own folder, what it
// reads comes from the netlist's folder, and any other name leaves the model out with an error.
#include "simulator/devicefiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(DeviceFilesTest, FileParametersPointIntoTheRunOrTheModelIsLeftOut) {
  const fs::path root = fs::temp_directory_path() / ("orv-devicefiles-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "project");
  std::ofstream(root / "elsewhere.ic") << "state\n";
  fs::create_symlink(root / "elsewhere.ic", root / "project" / "linked.ic");
  const std::string run = "/tmp/Run Folder";  // case and a blank kept through the quotes
  struct Case {
    const char* what;
    std::vector<std::string> card;
    std::vector<std::string> expected;  // empty: the model is left out
  };
  const Case cases[] = {
      {"a plain root", {".model m numd level=1", "+ output rootfile=Pre-Diode-"},
       {".model m numd level=1", "+ output rootfile=\"/tmp/Run Folder/pre-diode-\""}},
      {"a quoted root keeps its case", {".MODEL M NUMD LEVEL=2", "+ output ROOTFILE = \"Pre-Diode-\" all.debug"},
       {".MODEL M NUMD LEVEL=2", "+ output ROOTFILE = \"/tmp/Run Folder/Pre-Diode-\" all.debug"}},
      {"closing parenthesis", {".model m nbjt(level=1 output rootfile=q1)"}, {".model m nbjt(level=1 output rootfile=\"/tmp/Run Folder/q1\")"}},
      {"files read from the netlist's folder", {".model m numd", "* a comment between", "+ options ic.file=pd-op.0.d1", "+ doping ascii infile=prof.dat"},
       {".model m numd", "* a comment between", "+ options ic.file=pd-op.0.d1", "+ doping ascii infile=prof.dat"}},
      {"a root in the home folder", {".model m numd", "+ output rootfile=~/.profile"}, {}},
      {"an absolute root", {".model m numd", "+ output rootfile=\"/home/u/.bashrc\""}, {}},
      {"a root up the tree", {".model m numd", "+ output rootfile=../x"}, {}},
      {"a root with a folder", {".model m numd", "+ output rootfile=sub/x"}, {}},
      {"an absolute initial-condition file", {".model m numd", "+ options ic.file=/etc/passwd"}, {}},
      {"a doping file in the home folder", {".model m numd", "+ doping ascii INFILE=~/.ssh/id_rsa"}, {}},
      {"a link to a file elsewhere", {".model m numd", "+ options ic.file=linked.ic"}, {}},
      {"the value on the next line", {".model m numd", "+ output rootfile", "+ = /etc/x"}, {}},
      {"no value", {".model m numd", "+ output rootfile="}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.card;
    lines.push_back("R1 1 0 rootfile");  // no model card: a node named like the parameter stays
    const std::vector<sim::DeviceFileRefusal> refused = sim::ConfineDeviceFiles(&lines, (root / "project").string(), run);
    EXPECT_EQ(lines.back(), "R1 1 0 rootfile");
    lines.pop_back();
    if (!c.expected.empty()) {
      EXPECT_TRUE(refused.empty()) << refused[0].text;
      EXPECT_EQ(lines, c.expected);
      continue;
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].line, c.card.size() - 1);
    EXPECT_NE(refused[0].text.find("was not given to ngspice"), std::string::npos) << refused[0].text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool comment = c.card[i][0] == '*';
      EXPECT_EQ(lines[i], comment ? c.card[i] : "* " + c.card[i]);
    }
  }
  // A netlist's title is no card.
  std::vector<std::string> titled = {".model m numd rootfile=/etc/x", "R1 1 0 1"};
  EXPECT_TRUE(sim::ConfineDeviceFiles(&titled, (root / "project").string(), run, 1).empty());
  fs::remove_all(root);
}

}  // namespace
