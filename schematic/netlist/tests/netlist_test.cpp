// Whole netlists of hand-written schematics: the netlist and cross-reference file equal files
// worked out by hand, and the circuits that use only standard SPICE simulate in ngspice with the
// expected results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

#include "core/tests/schfile_support.h"
#include "core/help.h"
#include "netlist/netlist.h"
#include "netlist/setup.h"
#include "netlist/nodes.h"
#include "parts/modelcipher.h"
#include "parts/partlist.h"

namespace {

using namespace schfile;

std::string NetlistFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

// Lines the suite's own simulator reads but ngspice does not take become comments: the '#'
// lines, the bare .SAVE forms and the save-bias option, and statements holding one of the given
// words (with their "+" continuation lines).
std::string ForNgspice(const std::string& netlist, const std::string& control,
                       const std::vector<std::string>& words = {}) {
  std::istringstream in(netlist);
  std::string line, out;
  bool first = true, continuing = false;
  while (std::getline(in, line)) {
    bool drop = false;
    for (const auto& w : words)
      if (line.find(" " + w + " ") != std::string::npos) drop = true;
    if (drop || (continuing && line.rfind("+ ", 0) == 0)) {
      line = "* " + line;
      continuing = true;
    } else {
      continuing = false;
    }
    if (!first && !line.empty() && line[0] == '#') line = "* " + line;
    if (line.rfind(".OPTION SAVEOPB", 0) == 0 || line == ".SAVE" || line.rfind(".SAVE VONLY", 0) == 0 ||
        line.rfind(".SAVE NOSUBCKT", 0) == 0)
      line = "*" + line;
    if (line == ".END") line = control + "\n.END";
    out += line + "\n";
    first = false;
  }
  return out;
}

// The rows of a data file that ngspice's wrdata wrote (x, y pairs).
std::vector<std::vector<double>> ReadRows(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::istringstream data(ReadFile(path));
  for (std::string line; std::getline(data, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Runs ngspice in batch mode; the rows of out.txt.
std::vector<std::vector<double>> RunNgspice(const std::string& folder, const std::string& netlist) {
  WriteFile(folder + "/run.cir", netlist);
  const std::string command = "cd '" + folder + "' && ngspice -b -r run.raw run.cir > run.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()) == -1, false);
  const std::string log = ReadFile(folder + "/run.log");
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  return ReadRows(folder + "/out.txt");
}

// The frequency where the gain of (frequency, dB) rows is 3 dB below its first value.
double Corner(const std::vector<std::vector<double>>& ac) {
  if (ac.size() < 2) return 0;
  const double dc = ac.front()[1];
  for (size_t i = 1; i < ac.size(); i++) {
    const double a = dc - ac[i - 1][1], b = dc - ac[i][1];
    if (a < 3.0103 && b >= 3.0103)
      return std::exp(std::log(ac[i - 1][0]) + (3.0103 - a) / (b - a) * (std::log(ac[i][0]) - std::log(ac[i - 1][0])));
  }
  return 0;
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

// Text from a document's fields ends up inside cards: a carriage return, form feed or other
// control character in it would split a card, and the simulator would read lines the editor never
// wrote (a ".control" block here). Each such character becomes a blank; the card stays one line.
TEST_F(NetlistTest, ControlCharactersInFieldTextNeverSplitACard) {
  Open("rc.qvc");
  gFourSetup.STATUS = 1;
  gFourSetup.FREQ = 1000;
  AppendSetupVar(&gFourSetup.FOURVARLIST, "V(OUT)\r.control\rshell touch pwned\f.endc");
  gOpSetup.STATUS = 1;
  gOpSetup.TF = 1;
  CopyText(gOpSetup.TFOUTVAR, "V(OUT)\v\r.end", sizeof gOpSetup.TFOUTVAR);
  CopyText(gOpSetup.TFINVAR, "V1", sizeof gOpSetup.TFINVAR);
  EXPECT_GT(CompileNetlist(1), 0);
  const std::string netlist = Netlist();
  for (char c : netlist) EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_NE(netlist.find("\n.FOUR 1000 V(OUT) .control shell touch pwned .endc\n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\n.TF V(OUT)  .end V1\n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\n.TRAN 1E-05 0.005 0 1E-06"), std::string::npos) << netlist;
}

TEST_F(NetlistTest, DividerDiodeAndAmmeterWithAModelLink) {
  Open("divider.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(Netlist(), ReadFile(NetlistFixture("divider.cir")));
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("divider.map")));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();

  WriteFile(Path("diode.lib"), ".MODEL DMOD D(IS=1E-14 N=1)\n");
  const auto ac = RunNgspice(folder_, ForNgspice(Netlist(), ".control\nrun\nsetplot op1\n"
                                                            "wrdata op.txt v(mid) v(da) i(va_am1)\n"
                                                            "setplot ac1\nwrdata out.txt vdb(mid)\n.endc"));
  const auto op = ReadRows(Path("op.txt"));
  ASSERT_EQ(op.size(), 1u);
  ASSERT_EQ(op[0].size(), 6u);
  EXPECT_NEAR(op[0][1], 5.0, 1e-6);
  // The diode: (10 - Vd) / 1k = IS (exp(Vd / Vt) - 1) at 27 degrees.
  const double vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
  double vd = 0.6;
  for (int i = 0; i < 100; i++) vd = vt * std::log((10 - vd) / 1e3 / 1e-14 + 1);
  EXPECT_NEAR(op[0][3], vd, 0.01 * vd);
  // The ammeter carries the divider's and the diode branch's current from IN towards V1.
  EXPECT_NEAR(-op[0][5], 5e-3 + (10 - vd) / 1e3, 1e-5);

  // Corner of 500 ohm and 1 uF: 1 / (2 pi 500 1u) = 318.3 Hz.
  EXPECT_NEAR(Corner(ac), 1 / (2 * M_PI * 500 * 1e-6), 0.01 * 318.3);
}

TEST_F(NetlistTest, SubcircuitBlockWithParameters) {
  Open("subckt.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  // The source comment names the editor with today's date and the document.
  char banner[128];
  FormatEditorBanner(banner, sizeof banner);
  std::string expected = ReadFile(NetlistFixture("subckt.cir"));
  expected.replace(expected.find("@BANNER@"), 8, banner);
  expected.replace(expected.find("@PATH@"), 6, gDocumentPath);
  EXPECT_EQ(Netlist(), expected);
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("subckt.map")));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();

  // The instance's RVAL=2k replaces the block's default: the corner is 1 / (2 pi 2k 1u).
  const auto ac = RunNgspice(folder_, ForNgspice(Netlist(), ".control\nrun\nwrdata out.txt vdb(vout)\n.endc"));
  EXPECT_NEAR(Corner(ac), 1 / (2 * M_PI * 2e3 * 1e-6), 0.01 * 79.6);
}

// The rows of the transient .PRINT table of V(OUT) in a listing of the suite's simulator.
std::vector<std::vector<double>> PrintedRows(const std::string& listing) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(listing);
  bool table = false;
  for (std::string line; std::getline(in, line);) {
    if (!table) {
      table = line.find("TIME") != std::string::npos && line.find("V(OUT)") != std::string::npos;
      continue;
    }
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    if (row.size() == 2) rows.push_back(row);
    else if (!rows.empty()) break;
  }
  return rows;
}

// Runs the netlist of userpart.qvc through the suite's simulator, with a table of V(OUT) to read
// back, and compares it with ngspice's run of the flat circuit.
void ExpectBridgeRunsAsFlatCircuit(const std::string& folder, const std::string& netlist) {
  // Through the suite's simulator, with a table of V(OUT) to read back.
  std::string run = netlist;
  run.replace(run.rfind(".END"), 4, ".PRINT NUMDGT=8\n.PRINT TRAN V(OUT)\n.END");
  WriteFile(folder + "/bridge.cir", run);
  const char* bin = std::getenv("ORVANTIS_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::string command = "cd '" + folder + "' && '" + bin + "/vezeZu' bridge.cir > bridge.log 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string listing = ReadFile(folder + "/bridge.OUT");
  EXPECT_EQ(WEXITSTATUS(status), 0) << listing;
  EXPECT_EQ(listing.find("*ERROR*"), std::string::npos) << listing;
  const auto bridged = PrintedRows(listing);
  ASSERT_GT(bridged.size(), 100u) << listing;

  // ngspice on the flat circuit: the part's resistor and capacitor in place of X1, and no part file.
  std::string flat = netlist;
  flat.replace(flat.find("\nX1 OUT 0 MYLP\n"), 15, "\nRX1 OUT MX1 100\nCX1 MX1 0 1u\n");
  if (flat.find(".INC MYLP.qvp\n") != std::string::npos) flat.erase(flat.find(".INC MYLP.qvp\n"), 14);
  const auto rows = RunNgspice(folder, ForNgspice(flat, ".control\nrun\nwrdata out.txt v(out)\n.endc"));
  ASSERT_GT(rows.size(), 100u);
  int compared = 0;
  for (const auto& b : bridged) {
    const double t = b[0];
    size_t i = 1;
    while (i < rows.size() && rows[i][0] < t) i++;
    if (i >= rows.size()) break;
    const auto& a = rows[i - 1];
    const auto& c = rows[i];
    const double v = c[0] > a[0] ? a[1] + (c[1] - a[1]) * (t - a[0]) / (c[0] - a[0]) : c[1];
    EXPECT_NEAR(b[1], v, 1e-5) << "t=" << t;
    compared++;
  }
  EXPECT_GT(compared, 100);
  // The step through 1 k into the part's 100 ohm and 1 uF: OUT is 5 (1 - 1k/1.1k exp(-t / 1.1 ms)).
  EXPECT_NEAR(bridged.back()[1], 5 * (1 - 1 / 1.1 * std::exp(-bridged.back()[0] / 1.1e-3)), 1e-3);
}

// A user part placed from a user part file: the netlist carries the part's model netlist (not
// the file, whose symbol block no simulator reads), the suite's simulator runs it, and its V(OUT)
// is ngspice's for the same circuit written flat.
TEST_F(NetlistTest, UserPartModelNetlistIsWrittenIntoTheNetlistAndSimulates) {
  fs::copy_file(NetlistFixture("MYLP.qvp"), Path("MYLP.qvp"));
  Open("userpart.qvc");
  ASSERT_NE(gFileLinks.head, nullptr);
  EXPECT_EQ(gFileLinks.head->kind, FILE_LINK_INCLUDE);
  EXPECT_GT(CompileNetlist(0), 0);
  const std::string netlist = Netlist();
  EXPECT_NE(netlist.find("\nX1 OUT 0 MYLP\n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("* Project library/model file links:\n* Model netlist of user part MYLP.qvp\n"
                         "* a series resistor before the capacitor\n.SUBCKT MYLP A B\nR1 A 1 100\nC1 1 B 1u\n"
                         ".ENDS MYLP\n* End of user part MYLP.qvp\n* End of library/model file links\n"),
            std::string::npos)
      << netlist;
  EXPECT_EQ(netlist.find(".INC"), std::string::npos) << netlist;
  EXPECT_EQ(netlist.find("/*"), std::string::npos) << netlist;
  EXPECT_EQ(netlist.find("*$"), std::string::npos) << netlist;

  ExpectBridgeRunsAsFlatCircuit(folder_, netlist);
}

// An encrypted model stays in the part file, which the netlist includes: the suite's simulator
// decrypts the file (nothing before its encrypted text is read) and runs it as before.
TEST_F(NetlistTest, AnEncryptedUserPartModelIsIncludedAndSimulates) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::create_directories(Path("program"));
  fs::copy_file(fs::path(source) / "data" / "HLYPDXIH.SGE", Path("program/HLYPDXIH.SGE"));
  ASSERT_EQ(InitModelCipher((Path("program") + "/").c_str(), -1), 0);
  WriteFile(Path("model.lib"), ".SUBCKT MYLP A B\nR1 A 1 100\nC1 1 B 1u\n.ENDS MYLP\n");
  ASSERT_EQ(EncryptModelFile(0, Path("model.lib").c_str(), Path("model.qv.lib").c_str()), 1);
  std::string part = ReadFile(NetlistFixture("MYLP.qvp"));
  part.erase(part.find("*$STARTNETLIST"));
  WriteFile(Path("MYLP.qvp"), part + "*$STARTNETLIST\n" + ReadFile(Path("model.qv.lib")) + "*$ENDNETLIST\n\n");
  Open("userpart.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  const std::string netlist = Netlist();
  EXPECT_NE(netlist.find("* Project library/model file links:\n.INC MYLP.qvp\n"), std::string::npos) << netlist;
  EXPECT_EQ(netlist.find(".ENCRYPTED"), std::string::npos) << netlist;
  ExpectBridgeRunsAsFlatCircuit(folder_, netlist);
}

TEST_F(NetlistTest, ThreePagesWithPowerRailsAndAFileLink) {
  Open("rails.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(Netlist(), ReadFile(NetlistFixture("rails.cir")));
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("rails.map")));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  EXPECT_EQ(gCurrentPage, 0);

  WriteFile(Path("extra.inc"), "* nothing but a comment\n");
  RunNgspice(folder_, ForNgspice(Netlist(), ".control\nrun\nwrdata out.txt v(vcc) v(12v) v(mid3)\n.endc"));
  const auto op = ReadRows(Path("out.txt"));
  ASSERT_EQ(op.size(), 1u);
  ASSERT_EQ(op[0].size(), 6u);
  EXPECT_NEAR(op[0][1], 5, 1e-9);
  EXPECT_NEAR(op[0][3], 12, 1e-9);
  EXPECT_NEAR(op[0][5], 5.0 * 5 / 9, 1e-6);
}

TEST_F(NetlistTest, AnEmptyLastPageKeepsTheNetlistWritten) {
  Open("rc.qvc");
  SavePageLists(0);
  StartNewPageState(1);
  gPageCount = 2;
  SavePageLists(1);
  ResetLivePageState(0);
  LoadPageLists(0);
  WriteFile(gCompanionNames.netlist, "the netlist before\n");
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_NE(Netlist().find("\nC1 OUT 0 1u\n"), std::string::npos);
  EXPECT_NE(Netlist().find("\n* PAGE 2 ("), std::string::npos);
  // The netlist that was there is kept as the backup.
  EXPECT_EQ(ReadFile(gCompanionNames.netlistBackup), "the netlist before\n");
}

TEST_F(NetlistTest, TwoVoltagesOfOneRailRefuseTheNetlist) {
  Open("rails.qvc");
  // The rail VCC of the second page gets 12 volts, against 5 on the first.
  SavePageLists(gCurrentPage);
  for (PartRecord* p = gPageTable[1].parts.head; p; p = p->next)
    if (std::strcmp(p->reference, "VCC") == 0) CopyText(p->value, "12", sizeof p->value);
  EXPECT_EQ(CompileNetlist(0), -1);
  EXPECT_EQ(hook_.Count("Multiple voltage values not allowed for power rail VCC"), 1);
  EXPECT_FALSE(fs::exists(gCompanionNames.netlist));
}

TEST_F(NetlistTest, EveryIndependentSourceFunction) {
  Open("sources.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(Netlist(), ReadFile(NetlistFixture("sources.cir")));
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("sources.map")));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();

  // ngspice takes the standard functions; the suite's own forms are left out of its run.
  const auto rows = RunNgspice(
      folder_, ForNgspice(Netlist(), ".control\nrun\nwrdata out.txt v(6) v(3) v(1)\n.endc",
                          {"FILE", "PWL", "RANDOM", "AM", "SFAM", "RAMP", "NOISE"}));
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u);
    const double t = row[0];
    EXPECT_NEAR(row[1], std::sin(2 * M_PI * 1e5 * t), 0.01) << t;
    if (t > 1e-8 && t < 5e-6) {
      EXPECT_NEAR(row[3], 5, 0.01) << t;
    }
    if (t > 6e-6 && t < 1e-5) {
      EXPECT_NEAR(row[3], 0, 0.01) << t;
    }
    if (t > 2e-6 && t < 5e-5) {
      EXPECT_NEAR(row[5], 5 * (1 - std::exp(-(t - 1e-6) / 1e-5)), 0.01 * 5) << t;
    }
  }
}

TEST_F(NetlistTest, OpenPinsAndFloatingWiresAreAskedAbout) {
  const std::string refused =
      "Open pin and floating wire\n\n\n* Orvantis Schematic 10.24a  Simulation Setup Commands\n.OP\n\n"
      ".OPTION SAVEOPB\n\n\n.END\n";
  Open("open.qvc");
  hook_.boxAnswers = {"IDOK", "IDOK"};
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(hook_.Boxes(), (std::vector<std::string>{"1 open pins - see MAP file", "1 floating wires - see MAP file"}));
  EXPECT_NE(Netlist().find("\nR1 1 0 1k\n"), std::string::npos);
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("open.map")));

  // Declining a question refuses the netlist; the file is still complete, without statements.
  hook_.Clear();
  hook_.boxAnswers = {"IDOK", "IDCANCEL"};
  EXPECT_EQ(CompileNetlist(0), -1);
  EXPECT_EQ(Netlist(), refused);
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("open.map")));
  // Each question's buttons say what they do: OK goes on, Cancel stops.
  for (const auto& r : hook_.seen) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.buttons, (std::vector<std::string>{"&Continue anyway", "&Stop"}));
  }
}

// A netlist without analyses asks with the same buttons: going on writes it and the command goes
// on; stopping refuses it.
TEST_F(NetlistTest, NoAnalysisCommandsIsAskedWithButtonsThatSayWhatTheyDo) {
  Open("rc.qvc");
  gAnalysisStatus = 0;
  for (const char* answer : {"IDOK", "IDCANCEL"}) {
    SCOPED_TRACE(answer);
    hook_.Clear();
    hook_.boxAnswers = {answer};
    EXPECT_EQ(CompileNetlist(0), std::string(answer) == "IDOK" ? 1 : -1);
    ASSERT_EQ(hook_.Boxes(), std::vector<std::string>{"No analysis commands specified"});
    EXPECT_EQ(hook_.seen.back().buttons, (std::vector<std::string>{"&Continue anyway", "&Stop"}));
  }
}

TEST_F(NetlistTest, ConflictingLabelsAndAShortedRailRefuseTheNetlist) {
  Open("labels.qvc");
  hook_.Clear();
  EXPECT_EQ(CompileNetlist(0), -1);
  EXPECT_EQ(hook_.Boxes(), (std::vector<std::string>{"Power rail VCC shorted to node X",
                                                     "Page 1: 2 bad pin/wire labels found - see MAP file"}));
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("labels.map")));
  EXPECT_EQ(Netlist(),
            "Conflicting labels and a shorted rail\n\n\n* Orvantis Schematic 10.24a  Simulation Setup Commands\n"
            ".OP\n\n.OPTION SAVEOPB\n\n\n.END\n");
}

TEST_F(NetlistTest, HierarchyFileBecomesASubcircuitAfterThePages) {
  fs::copy_file(NetlistFixture("half.hqvc"), Path("half.hqvc"));
  Open("hier.qvc");
  EXPECT_GT(CompileNetlist(0), 0);
  EXPECT_EQ(Netlist(), ReadFile(NetlistFixture("hier.cir")));
  EXPECT_EQ(Map(), ReadFile(NetlistFixture("hier.map")));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  // The document is back, with its own setup: the block file's transient did not replace it.
  EXPECT_EQ(gPartList.count, 5);
  EXPECT_EQ(gOpSetup.STATUS, 1);
  EXPECT_NE(gTranSetup.STATUS, 1);
  EXPECT_STREQ(gTitleBlock.title, "Top with a hierarchy block");

  RunNgspice(folder_, ForNgspice(Netlist(), ".control\nrun\nwrdata out.txt v(out)\n.endc"));
  const auto op = ReadRows(Path("out.txt"));
  ASSERT_EQ(op.size(), 1u);
  ASSERT_EQ(op[0].size(), 2u);
  EXPECT_NEAR(op[0][1], 1.0, 1e-6);
}

TEST_F(NetlistTest, ExportAsSubcircuitModelAndAppendToALibrary) {
  Open("rc.qvc");
  const std::string document = gCompanionNames.netlist;
  char banner[128];
  FormatEditorBanner(banner, sizeof banner);
  const std::string model = std::string("\n*Source: ") + banner + " File: " + gDocumentPath +
                            "\n.SUBCKT RCMODEL \n* RC low-pass\n\n#REVISION: Rev: 3\n"
                            "* RC filter driven by a pulse\nV1 1 0 PULSE 0 5 0 1n 1n 5m 10m \nR1 1 OUT 1k\n"
                            "C1 OUT 0 1u\n.ENDS RCMODEL\n\n";
  // The second filter writes a new model file named after the file; the third appends, here
  // keeping the entry of the same name already there.
  hook_.fileAnswers = {Path("RCMODEL.mod") + " 2", Path("RCMODEL.mod") + " 3"};
  hook_.boxAnswers = {"press IDOK"};  // the "Netlist As Subcircuit" dialog
  ExportNetlistAs(nullptr);
  EXPECT_EQ(ReadFile(Path("RCMODEL.mod")), model);
  EXPECT_STREQ(gBlockList->name, "RCMODEL");
  EXPECT_EQ(hook_.Count("No I/O pins. Cannot save as subcircuit"), 1);
  hook_.boxAnswers = {"IDYES", "press IDOK", "IDOK", "IDNO"};  // overwrite, dialog, no pins, replace?
  ExportNetlistAs(nullptr);
  EXPECT_EQ(hook_.Count("Duplicate subcircuit RCMODEL will be saved to:\n" + Path("RCMODEL.mod")), 1);
  EXPECT_EQ(ReadFile(Path("RCMODEL.mod")), model + model);
  EXPECT_EQ(gCompanionNames.netlist, document);  // the document's own netlist path is back
  EXPECT_FALSE(fs::exists(document));
  EXPECT_FALSE(fs::exists(Path("RCMODEL.MAP")));  // a model file keeps no cross-reference file

  // The first filter writes the whole netlist there.
  hook_.fileAnswers = {Path("copy.cir") + " 1"};
  ExportNetlistAs(nullptr);
  EXPECT_EQ(ReadFile(Path("copy.cir")), ReadFile(NetlistFixture("rc.cir")));
}

TEST_F(NetlistTest, OneBlockAsASubcircuitModel) {
  Open("subckt.qvc");
  gCurrentBlock = gBlockList->next;
  CopyText(gCompanionNames.netlist, Path("filter.sub").c_str(), sizeof gCompanionNames.netlist);
  EXPECT_GT(CompileSubcircuitNetlist(0, 1), 0);
  char banner[128];
  FormatEditorBanner(banner, sizeof banner);
  EXPECT_EQ(ReadFile(Path("filter.sub")),
            std::string("\n*Source: ") + banner + " File: " + gDocumentPath +
                "\n.SUBCKT FILTER  IN OUT\n* first-order low-pass\n+ PARAMS:\n+  RVAL = 1000  ; series resistance\n"
                "+  CVAL = 1E-06\n\nRS IN OUT {RVAL}\nCS OUT 0 {CVAL}\n.ENDS FILTER\n\n");
}

TEST_F(NetlistTest, PartListOfThreeSheets) {
  Open("rails.qvc");
  hook_.Clear();
  EXPECT_EQ(WritePartListToPath(Path("parts.txt").c_str()), 5);
  EXPECT_EQ(ReadFile(Path("parts.txt")), ReadFile(NetlistFixture("rails.parts")));
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{"Part list (5 parts) saved to " + Path("parts.txt")});
  EXPECT_EQ(gCurrentPage, 0);

  // Through the command: the save dialog names the file.
  hook_.Clear();
  hook_.fileAnswers = {Path("list.txt")};
  WritePartListFile(nullptr);
  EXPECT_EQ(ReadFile(Path("list.txt")), ReadFile(NetlistFixture("rails.parts")));

  // A link planted under the list's name is replaced by the list, never written through.
  WriteFile(Path("victim.txt"), "precious\n");
  fs::create_symlink(Path("victim.txt"), Path("linked.txt"));
  EXPECT_EQ(WritePartListToPath(Path("linked.txt").c_str()), 5);
  EXPECT_EQ(ReadFile(Path("victim.txt")), "precious\n");
  EXPECT_EQ(ReadFile(Path("linked.txt")), ReadFile(NetlistFixture("rails.parts")));
}

TEST_F(NetlistTest, APartListOfSourcesOnlyHasNoParts) {
  Open("sources.qvc");
  hook_.Clear();
  EXPECT_EQ(WritePartListToPath(Path("parts.txt").c_str()), 11);  // the resistors
  Open("rc.qvc");
  // Only the source and the grounds stay.
  DeletePartRecord(FindPartByReference("R1", gBlockList));
  DeletePartRecord(FindPartByReference("C1", gBlockList));
  hook_.Clear();
  EXPECT_EQ(WritePartListToPath(Path("none.txt").c_str()), 0);
  EXPECT_EQ(hook_.Boxes().back(), "Circuit has no parts");
}

}  // namespace
