// The files a numerical device's model names: plain names are files of the run's own folder, where
// ngspice runs; any other name leaves the model out with an error.
#include "simulator/devicefiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DeviceFilesTest, ModelsNamingFilesOutsideTheRunAreLeftOut) {
  struct Case {
    const char* what;
    std::vector<std::string> card;
    bool refused;
  };
  const Case cases[] = {
      {"a plain root", {".model m numd level=1", "+ output rootfile=Pre-Diode-"}, false},
      {"a quoted root", {".MODEL M NUMD LEVEL=2", "+ output ROOTFILE = \"Pre-Diode-\" all.debug"}, false},
      {"closing parenthesis", {".model m nbjt(level=1 output rootfile=q1)"}, false},
      {"files read", {".model m numd", "* a comment between", "+ options ic.file=pd-op.0.d1", "+ doping ascii infile=prof.dat"}, false},
      {"no file", {".model m numd level=1", "+ x.mesh loc=0.0 n=1"}, false},
      {"a root in the home folder", {".model m numd", "+ output rootfile=~/.profile"}, true},
      {"an absolute root", {".model m numd", "+ output rootfile=\"/home/u/.bashrc\""}, true},
      {"a root up the tree", {".model m numd", "+ output rootfile=../x"}, true},
      {"a root with a folder", {".model m numd", "* between", "+ output rootfile=sub/x"}, true},
      {"a root in single quotes", {".model m numd output rootfile='~/x'"}, true},
      {"an absolute initial-condition file", {".model m numd", "+ options ic.file=/etc/passwd"}, true},
      {"a doping file in the home folder", {".model m numd", "+ doping ascii INFILE=~/.ssh/id_rsa"}, true},
      {"the value on the next line", {".model m numd", "+ output rootfile", "+ = /etc/x"}, true},
      {"no value", {".model m numd", "+ output rootfile="}, true},
      {"a second, bad one", {".model m numd", "+ output rootfile=ok", "+ options ic.file=..\\x"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.card;
    lines.push_back("R1 1 0 rootfile");  // no model card: a node named like the parameter stays
    const std::vector<sim::DeviceFileRefusal> refused = sim::RefuseDeviceFilesOutsideTheRun(&lines);
    EXPECT_EQ(lines.back(), "R1 1 0 rootfile");
    lines.pop_back();
    if (!c.refused) {
      EXPECT_TRUE(refused.empty()) << refused[0].text;
      EXPECT_EQ(lines, c.card);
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
  EXPECT_TRUE(sim::RefuseDeviceFilesOutsideTheRun(&titled, 1).empty());
  EXPECT_EQ(titled[0], ".model m numd rootfile=/etc/x");
}

}  // namespace
