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
      // ngspice takes any unique prefix of a numerical model's parameter, in any case.
      {"an abbreviated root", {".model m numd level=1", "+ output root=~/pwned-"}, true},
      {"an upper-case prefix", {".MODEL M NUMD LEVEL=1", "+ OUTPUT ROOTF=/tmp/x"}, true},
      {"the shortest prefix", {".model m nbjt level=1", "+ outp ro,/tmp/x"}, true},
      {"an abbreviated initial-condition file", {".model m numos", "+ options ic=/proc/self/environ"}, true},
      {"a one-letter doping file", {".model m numd2", "+ doping ascii n.type i=/etc/passwd"}, true},
      {"a prefix in parentheses", {".model m nbjt2(level=2 output roo=(/tmp/x))"}, true},
      {"a plain abbreviated root", {".model m numd", "+ output ro=Pre-"}, false},
      {"a root named like a prefix", {".model m numd", "+ output rootfile=r"}, false},
      // Other models have none of these parameters: prefixes there are their own.
      {"a switch's resistance", {".model s sw(ron=1 roff={1e+6} vt=1)"}, false},
      {"a code model's input", {".model a d_source(input_file=\"in.txt\" in=1e+3)"}, false},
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

// The initial-condition file of a numerical device can be named on its own line, which ngspice
// reads by the whole name only.
TEST(DeviceFilesTest, DevicesNamingFilesOutsideTheRunAreLeftOut) {
  struct Case {
    std::vector<std::string> card;
    bool refused;
  };
  const Case cases[] = {
      {{"D1 1 0 M_NUMD AREA=1 ic.file=~/.pgpass"}, true},
      {{"Q1 1 2 0 M_BJT AREA=1 IC.FILE /proc/self/environ"}, true},
      {{"M1 1 2 0 0 M_MOS W=1u ic.file,\"/etc/passwd\""}, true},
      {{"D2 1 0 M_NUMD AREA=1", "* between", "+ Ic.File=(../x)"}, true},
      {{"D3 1 0 M_NUMD ic.file"}, true},
      {{"D4 1 0 M_NUMD AREA=1 ic.file=pd-op.0.d1"}, false},
      // Words ngspice does not take for the file there.
      {{"D5 1 0 M_NUMD AREA=1 ic.fil=/etc/passwd"}, false},
      {{"C1 1 0 1u ic=1e+3"}, false},
      {{"Q2 1 2 0 QN IC=0.6,5.0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card[0]);
    std::vector<std::string> lines = {"title", "R1 1 0 1k"};
    lines.insert(lines.end(), c.card.begin(), c.card.end());
    const std::vector<sim::DeviceFileRefusal> refused = sim::RefuseDeviceFilesOutsideTheRun(&lines, 1);
    EXPECT_EQ(lines[1], "R1 1 0 1k");
    if (!c.refused) {
      EXPECT_TRUE(refused.empty()) << refused[0].text;
      EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.card);
      continue;
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].line, lines.size() - 1);
    EXPECT_NE(refused[0].text.find("the device was not given to ngspice"), std::string::npos) << refused[0].text;
    for (std::size_t i = 0; i < c.card.size(); ++i)
      EXPECT_EQ(lines[i + 2], c.card[i][0] == '*' ? c.card[i] : "* " + c.card[i]);
  }
}

// The data files of the code models: where each card names one, as ngspice opens it.
TEST(DeviceFilesTest, CodeModelsDataFilesAreFoundAsNgspiceReadsThem) {
  const std::vector<std::string> lines = {
      "title .model t filesource(file=\"/etc/passwd\")",
      ".MODEL RAMP FILESOURCE (FILE=\"Data/Ramp.TXT\" AMPLOFFSET=[0])",
      ".model src d_source(input_file /tmp/In.txt)",
      ".model st d_state",
      "* between",
      "+ (clk_delay=1n STATE_FILE=\"a b.txt\" reset_delay=2n)",
      ".model tb table2d (offset=0.0 gain=1 order=2 file=\"t1.tbl\" file=t2.tbl file=\"t3.tbl\"\x19" "file=\"t4.tbl\")",
      ".model d1 d(file=\"/etc/passwd\")",
      "A1 %v([s]) ramp file=/etc/passwd",
      ".model bad1 filesource(file=[\"x.txt\"])",
      ".model bad2 table3d(file ~/x.txt)",
      ".model bad3 filesource(file=",
      "+ \"x.txt\")",
      ".model bad4 d_source(input_file=\"x.txt)",
  };
  struct Want {
    std::size_t line;
    std::string value;  // the text the value spans, quotes included
    std::string name;
    std::string what;
    bool problem;
  };
  const Want want[] = {
      {1, "\"Data/Ramp.TXT\"", "data/ramp.txt", "the file parameter of the filesource model ramp", false},
      {2, "/tmp/In.txt", "/tmp/in.txt", "the input_file parameter of the d_source model src", false},
      {5, "\"a b.txt\"", "a b.txt", "the state_file parameter of the d_state model st", false},
      {6, "\"t1.tbl\"", "t1.tbl", "the file parameter of the table2d model tb", false},
      {6, "t2.tbl", "t2.tbl", "the file parameter of the table2d model tb", false},
      // Whatever follows a closing quote, another parameter is looked for there.
      {6, "\"t3.tbl\"", "t3.tbl", "the file parameter of the table2d model tb", false},
      {6, "\"t4.tbl\"", "t4.tbl", "the file parameter of the table2d model tb", false},
      {9, "", "", "the file parameter of the filesource model bad1", true},
      {10, "", "", "the file parameter of the table3d model bad2", true},
      {11, "", "", "the file parameter of the filesource model bad3", true},
      {13, "", "", "the input_file parameter of the d_source model bad4", true},
  };
  const std::vector<sim::DataFileReference> found = sim::FindCodeModelFiles(lines, 1);
  ASSERT_EQ(found.size(), std::size(want));
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    const sim::DataFileReference& f = found[i];
    EXPECT_EQ(f.line, want[i].line);
    EXPECT_EQ(f.what, want[i].what);
    EXPECT_EQ(!f.problem.empty(), want[i].problem) << f.problem;
    if (want[i].problem) continue;
    EXPECT_EQ(lines[f.line].substr(f.valueStart, f.valueEnd - f.valueStart), want[i].value);
    EXPECT_EQ(f.name, want[i].name);
  }
  EXPECT_EQ(found[2].first, 3u);
  EXPECT_EQ(found[2].last, 5u);
}

}  // namespace
