// The IBIS reader and the import: a hand-written file read into its records, the dialog's choices,
// the buffer subcircuits (their text, ngspice accepting them and the DC levels of a driver), and
// files beyond the tables' room or damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "parts/imports/ibisimport.h"
#include "parts/imports/ibisreader.h"
#include "testsupport.h"

namespace {

using namespace testsupport;

struct IbisTest : ::testing::Test {
  TempDir dir;
  Boxes boxes;
  std::string path = fs::weakly_canonical(fs::absolute(Fixture("imports/buffers.ibs"))).string();

  int Load(const std::string& file) {
    CopyText(gIbisFile.path, file.c_str(), sizeof gIbisFile.path);
    return LoadIbisFile();
  }
  int LoadText(const std::string& text) {
    WriteFile(dir / "t.ibs", text);
    return Load(dir / "t.ibs");
  }
  void Choose(const char* model, int corner = IBIS_TYPICAL, int pin = -1) {
    gIbisFile.chosenModel = FindIbisModel(model);
    gIbisFile.chosenCorner = corner;
    gIbisFile.chosenPin = pin;
    gIbisFile.logicOutput = 0;
    gIbisFile.userModelName[0] = '\0';
  }
  // The subcircuit text, and the generator's result.
  std::string Generate(const char* name, int* result = nullptr) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const int r = WriteIbisSubcircuit(out, name);
    if (r != 0) std::fclose(out);
    if (result) *result = r;
    std::string text(buffer ? buffer : "", size);
    std::free(buffer);
    return text;
  }
  static int Pin(const char* name) {
    for (int i = 0; i < gIbisFile.currentPinCount; i++)
      if (std::string(gIbisFile.currentPins[i].name) == name) return i;
    return -1;
  }
};

TEST_F(IbisTest, FileIsReadIntoItsRecords) {
  ASSERT_EQ(Load(path), 1);
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  const IbisFile& f = gIbisFile;
  EXPECT_STREQ(f.ibisVersion, "4.2");
  EXPECT_STREQ(f.fileRevision, "1.3");
  EXPECT_STREQ(f.date, "14 Dec 2026");
  EXPECT_STREQ(f.firstComponentName, "SN74 ABC");
  ASSERT_EQ(f.componentCount, 1);
  EXPECT_STREQ(f.components[0].manufacturer, "Example Logic Inc.");
  const IbisPackage& p = f.currentPackage;
  EXPECT_STREQ(p.rPkg[2].text, "0.3");
  EXPECT_EQ(p.lPkg[1].given, 0);
  EXPECT_STREQ(p.lPkg[2].text, "2.5nH");
  // GND, POWER and NC rows are not pins; a later model and a selector name resolve after loading.
  ASSERT_EQ(f.currentPinCount, 7);
  EXPECT_EQ(f.components[0].pinCount, 7);
  const IbisPin& a1 = f.currentPins[Pin("1")];
  EXPECT_STREQ(a1.signal, "A1");
  EXPECT_EQ(a1.modelIndex, FindIbisModel("LVC_IN"));
  EXPECT_STREQ(a1.lPin.text, "1.5nH");
  EXPECT_EQ(a1.cPin.given, 0);
  EXPECT_EQ(f.currentPins[Pin("9")].modelIndex, FindIbisModel("later_model"));
  EXPECT_EQ(f.components[0].pins[Pin("9")].modelIndex, FindIbisModel("LATER_MODEL"));
  EXPECT_EQ(f.currentPins[Pin("4")].modelIndex, -1);
  ASSERT_EQ(f.selectorCount, 1);
  ASSERT_EQ(f.selectors[0].count, 2);
  EXPECT_STREQ(f.selectors[0].entries[0].description, "Output, normal drive");
  EXPECT_EQ(f.selectors[0].entries[1].modelIndex, FindIbisModel("LVC_IO"));
  // Six models; the text after [End] is not read.
  ASSERT_EQ(f.modelCount, 6);
  EXPECT_EQ(FindIbisModel("IGNORED"), -1);
  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"LVC_OUT", 2}, {"LVC_IN", 1}, {"LVC_IO", 3}, {"LVC_3S", 4}, {"LVC_SERIES", 0}, {"LATER_MODEL", 2}};
  for (const auto& k : kinds) EXPECT_EQ(f.models[FindIbisModel(k.name)].kind, k.kind) << k.name;
  const IbisModel& out = f.models[FindIbisModel("LVC_OUT")];
  EXPECT_STREQ(out.polarity, "Non-Inverting");
  EXPECT_STREQ(out.cComp[0].text, "2pF");  // c_comp (another case) is read past
  EXPECT_EQ(out.cComp[1].given, 0);
  EXPECT_STREQ(out.cComp[2].text, "3pF");
  EXPECT_STREQ(out.vinh.text, "2.0");
  EXPECT_EQ(out.vinl.given, 0);
  EXPECT_STREQ(out.voltageRange[1].text, "3.0V");
  EXPECT_STREQ(out.gndClampRef[0].text, "0V");
  EXPECT_STREQ(out.dvdtRise[1].text, "1.2/1.2n");
  EXPECT_EQ(out.dvdtRise[2].given, 0);
  EXPECT_STREQ(out.dvdtFall[2].text, "1.8/0.9n");
  EXPECT_NE(out.pulldownTable, 0);
  EXPECT_NE(out.pullupTable, 0);
  EXPECT_EQ(out.gndClampSpelling, 2);
  EXPECT_EQ(out.powerClampSpelling, 1);
  const IbisModel& in = f.models[FindIbisModel("LVC_IN")];
  EXPECT_STREQ(in.vinh.text, "2.0V");  // not the [Model Spec] row
  EXPECT_EQ(in.pullupTable, 0);
  EXPECT_EQ(in.gndClampSpelling, 1);
}

TEST_F(IbisTest, InputBufferSubcircuitText) {
  ASSERT_EQ(Load(path), 1);
  Choose("LVC_IN");
  char name[64];
  MakeIbisSpiceModelName(name);
  EXPECT_STREQ(name, "SN74_IBIS_LVC_IN");
  int result = 0;
  const std::string text = Generate(name, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text,
            "* Orvantis 10.24a IBIS model import utility\n"
            "* IBIS File: \t" + path + "\n"
            "* IBIS Ver: \t4.2\n"
            "* Model Rev: \t1.3\n"
            "* Model Date: \t14 Dec 2026\n"
            "* Model Source: Written by hand from the public format description.\n"
            "*\n"
            ".SUBCKT SN74_IBIS_LVC_IN in vcc vee\n"
            "*\n"
            "* Component: \tSN74 ABC\n"
            "* Manufacturer: Example Logic Inc.\n"
            "*\n"
            "* Model: LVC_IN \tTypical\n"
            "* Model type: \tInput\n"
            "* Polarity: \tNon-Inverting\n"
            "* Vinl: 0.8V\n"
            "* Vinh: 2.0V\n"
            "* Voltage range: 3.3V\n"
            "\n"
            "ROSNB 5 1 100\n"
            "ROPKG 1 in 0.25\n"
            "COPKG in 0 0.5pF\n"
            "LOPKG 5 1 2.0nH\n"
            "CCOMP 5 0 1.5pF\n"
            "XGCLAMP 5 vee 5 vee GND_CLAMP\n"
            "*\n"
            ".SUBCKT GND_CLAMP 3    4   1   2\n"
            "* Connections     Out+ Out In+ In\n"
            "GGndClamp 3 4 TABLE {V(1,2)} =\n"
            "+ -3.3, -100m\n"
            "+ 0.0, 0\n"
            ".ENDS GND_CLAMP\n"
            "*\n"
            ".ENDS\n\n");
  // With the logic output the node list gains dout and the digital lines use Vinl and Vinh.
  gIbisFile.logicOutput = 1;
  gIbisFile.models[gIbisFile.chosenModel].kind = IBIS_KIND_INPUT_LOGIC;
  const std::string logic = Generate(name);
  EXPECT_NE(logic.find(".SUBCKT SN74_IBIS_LVC_IN in dout vcc vee\n"), std::string::npos);
  EXPECT_NE(logic.find("UOUT BUF dout 5 IBISBUF IBISAD\n.MODEL IBISBUF UGATE (TPLH=10PS TPHL=10PS)\n"
                       ".MODEL IBISAD UIO (VLMAX=0.8V VHMIN=2.0V TSW0=10PS TSW1=10PS TSWX=10PS TSWZ=10PS)\n*\n"),
            std::string::npos);
}

TEST_F(IbisTest, CornerRuleAndPinValues) {
  ASSERT_EQ(Load(path), 1);
  Choose("LVC_OUT", IBIS_MAXIMUM, Pin("2"));
  char text[128];
  MakeIbisPartDescription(text);
  EXPECT_STREQ(text, "SN74 ABC pin 2 (Y1) IBIS model LVC_OUT Maximum");
  MakeIbisSpiceModelName(text);
  EXPECT_STREQ(text, "SN74_IBIS_PIN_2");
  const std::string max = Generate("OUT2");
  for (const char* line : {".SUBCKT OUT2 in out vcc vee PARAMS:\n+ CINT=1pF\n+ VINL=0.5\n+ VINH=2.0\n",
                           "* Pin: 2 (Y1) \tModel: LVC_OUT \tMaximum\n", "* Voltage range: 3.6V\n",
                           "* Ramp dVdt_R: 1.5/1n\n* Ramp dVdt_F: 1.8/0.9n\n",
                           "G1 0 pu TABLE {V(vcc,pu)} = 0,0 0.1,{CINT*1.5/1n}\n",
                           // R_pin NA keeps the package's R; C_pin replaces the package's C.
                           "CCOMP pin 0 3pF\nROSNB pin 8 100\nLOPKG pin 8 2.5nH\nROPKG 8 out 0.3\nCOPKG out 0 0.45pF\n",
                           "X1 3 vcc pu 3 PULL_UP\nX2 4 vee 4 pd PULL_DOWN\n",
                           "XGCLAMP pin vee pin vee GND_CLAMP\nXPCLAMP pin vcc vcc pin POWER_CLAMP\n",
                           // A row with one column gives it for every corner.
                           "GGndClamp 3 4 TABLE {V(1,2)} =\n+ -3.3, -100m\n+ -0.6, -1m\n+ 0.0, 0\n+ 3.3, 0\n.ENDS GND_CLAMP\n",
                           "GPullDown 3 4 TABLE {V(1,2)} =\n+ -3.3, -80m\n+ 0.0, 0\n+ 3.3, 80m\n.ENDS PULL_DOWN\n*\n.ENDS\n\n"})
    EXPECT_NE(max.find(line), std::string::npos) << line << "\n----\n" << max;
  // Minimum: a row whose minimum current is NA is left out; missing minimum values take typical.
  Choose("LVC_OUT", IBIS_MINIMUM);
  const std::string min = Generate("OUT");
  EXPECT_NE(min.find("GPullDown 3 4 TABLE {V(1,2)} =\n+ -3.3, -50m\n+ 0.0, 0\n.ENDS PULL_DOWN\n"), std::string::npos) << min;
  EXPECT_NE(min.find("* Ramp dVdt_F: 1.4/1n\n"), std::string::npos);
  EXPECT_NE(min.find("LOPKG pin 8 2.0nH\n"), std::string::npos);
  EXPECT_NE(min.find("CCOMP pin 0 2pF\n"), std::string::npos);
  // A model without tables has no table subcircuits; the three-state input logic.
  Choose("LVC_3S");
  const std::string three = Generate("Z");
  EXPECT_NE(three.find(".SUBCKT Z in out vcc vee enbl PARAMS:\n"), std::string::npos);
  EXPECT_NE(three.find("EIT enbl1 0 MULTIPLY enbl 0 dt 0\n"), std::string::npos);
  EXPECT_NE(three.find("* Ramp dVdt_R: 10E9\n"), std::string::npos);
  EXPECT_EQ(three.find("X1 "), std::string::npos);
  EXPECT_EQ(three.find("GND_CLAMP"), std::string::npos);
  EXPECT_EQ(three.find("CCOMP"), std::string::npos);
}

TEST_F(IbisTest, UnwritableModelsAreRefused) {
  ASSERT_EQ(Load(path), 1);
  int result = 0;
  Choose("LVC_SERIES");
  Generate("S", &result);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(boxes.Saw("IBIS model type Series_switch not supported"));
  // An I/O model needs both thresholds: without Vinh the subcircuit is incomplete.
  const std::string text = ReadFile(path);
  std::string noVinh = std::regex_replace(text, std::regex("Model_type      I/O\nVinl = 0.8\nVinh = 2.0\n"),
                                          "Model_type      I/O\nVinl = 0.8\n");
  ASSERT_NE(noVinh, text);
  ASSERT_EQ(LoadText(noVinh), 1);
  Choose("LVC_IO");
  Generate("IO", &result);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(boxes.Saw("Error: IBIS I/O model IO Vinh value not found"));
  // The IBIS file gone since loading.
  std::remove((dir / "t.ibs").c_str());
  char* buffer = nullptr;
  size_t size = 0;
  EXPECT_EQ(WriteIbisSubcircuit(open_memstream(&buffer, &size), "IO"), 0);
  std::free(buffer);
  EXPECT_TRUE(boxes.Saw("Cannot open IBIS model file:\n" + dir / "t.ibs"));
}

// ngspice lacks a few devices of the suite simulator's dialect that the subcircuits use: voltage
// switches of type VSWITCH (ngspice's SW takes a threshold and a hysteresis), a product source,
// the digital gate of an input's logic output, and expressions among table points (the ramp
// current, which does not change DC levels). The test puts ngspice's own forms in their place;
// every other line goes to ngspice as written.
std::string ForNgspice(std::string text) {
  text = std::regex_replace(text, std::regex(R"(VSWITCH \(RON=1 ROFF=1MEG VOFF=\{?([^ )}]+)\}? VON=\{?([^ )}]+)\}?\))"),
                            "SW (RON=1 ROFF=1MEG VT={($1+$2)/2} VH={($2-$1)/2})");
  text = std::regex_replace(text, std::regex("VSWITCH RON=0.1M ROFF=1E12 VOFF=1.15 VON=1.25"),
                            "SW RON=0.1M ROFF=1E12 VT=1.2 VH=0.05");
  text = std::regex_replace(text, std::regex(R"(0\.1,\{CINT\*[^}]*\})"), "0.1,1m");
  text = std::regex_replace(text, std::regex("EIT enbl1 0 MULTIPLY enbl 0 dt 0"), "BIT enbl1 0 V=V(enbl)*V(dt)");
  text = std::regex_replace(text, std::regex(R"((UOUT BUF|\.MODEL IBISBUF|\.MODEL IBISAD)[^\n]*\n)"), "");
  return text;
}

// Runs ngspice's operating point; the values of the named nodes, and its log.
std::vector<double> RunNgspice(const std::string& folder, const std::string& netlist, const std::vector<std::string>& nodes,
                               std::string* log) {
  std::string control = ".control\nop\nwrdata op.txt";
  for (const std::string& n : nodes) control += " v(" + n + ")";
  WriteFile(folder + "/op.cir", "IBIS buffer\n" + netlist + control + "\n.endc\n.end\n");
  std::remove((folder + "/op.txt").c_str());
  const std::string command = "cd '" + folder + "' && ngspice -b op.cir > op.log 2>&1";
  EXPECT_NE(std::system(command.c_str()), -1);
  *log = ReadFile(folder + "/op.log");
  std::istringstream row(ReadFile(folder + "/op.txt"));
  std::vector<double> values, result;
  for (double v; row >> v;) values.push_back(v);
  for (size_t i = 1; i < values.size(); i += 2) result.push_back(values[i]);
  return result;
}

TEST_F(IbisTest, NgspiceRunsEveryBufferAndTheDriverGivesItsTableLevels) {
  ASSERT_EQ(Load(path), 1);
  const struct {
    const char* model;
    const char* instance;
    bool logic;
  } buffers[] = {
      {"LVC_IN", "XB in vcc 0 B\nVIN in 0 1\n", false},
      {"LVC_IN", "XB in dout vcc 0 B\nVIN in 0 1\nRD dout 0 1k\n", true},
      {"LVC_OUT", "XB in out vcc 0 B\nVIN in 0 3.3\nRL out 0 50\n", false},
      {"LVC_IO", "XB in out vcc 0 en B\nVIN in 0 3.3\nVEN en 0 3.3\nRL out 0 50\n", false},
      {"LVC_3S", "XB in out vcc 0 en B\nVIN in 0 3.3\nVEN en 0 3.3\nRL out 0 50\n", false},
      {"LATER_MODEL", "XB in out vcc 0 B\nVIN in 0 0\nRL out vcc 50\n", false},
  };
  for (const auto& b : buffers) {
    Choose(b.model);
    gIbisFile.logicOutput = b.logic;
    gIbisFile.models[gIbisFile.chosenModel].kind = b.logic ? IBIS_KIND_INPUT_LOGIC : (b.model == std::string("LVC_IN") ? 1 : gIbisFile.models[gIbisFile.chosenModel].kind);
    int result = 0;
    const std::string sub = Generate("B", &result);
    ASSERT_EQ(result, 1) << b.model;
    std::string log;
    const auto v = RunNgspice(dir.path.string(), ForNgspice(sub) + "VCC vcc 0 3.3\n" + b.instance, {"vcc"}, &log);
    EXPECT_EQ(log.find("rror"), std::string::npos) << b.model << "\n" << log;
    ASSERT_EQ(v.size(), 1u) << b.model << "\n" << log;
  }
  // The driver into 50 ohms: high, the pull-up table's 100 ohms from VCC against the load; low,
  // the pull-down table's 50 ohms to ground against a load to VCC; each through R_pkg. The ramp
  // nodes that feed the tables settle within ngspice's table smoothing (10 mV) of the rails.
  Choose("LVC_OUT");
  const std::string driver = ForNgspice(Generate("DRV"));
  std::string log;
  auto high = RunNgspice(dir.path.string(), driver + "VCC vcc 0 3.3\nVIN in 0 3.3\nXB in out vcc 0 DRV\nRL out 0 50\n", {"out"}, &log);
  ASSERT_EQ(high.size(), 1u) << log;
  EXPECT_NEAR(high[0], 3.3 * 50 / (100 + 0.25 + 50), 5e-3);
  auto low = RunNgspice(dir.path.string(), driver + "VCC vcc 0 3.3\nVIN in 0 0\nXB in out vcc 0 DRV\nRL out vcc 50\n", {"out"}, &log);
  ASSERT_EQ(low.size(), 1u) << log;
  EXPECT_NEAR(low[0], 3.3 * (50 + 0.25) / (50 + 0.25 + 50), 5e-3);
}

TEST_F(IbisTest, DialogChoosesAModelAPinAndACorner) {
  std::vector<std::string> dialogs;
  std::string script;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "file") return path;
    if (r.kind == "dialog") return script;
    dialogs.push_back(r.text);
    return std::string("IDOK");
  });
  char name[64] = "", file[512] = "";
  // A model of the list with the maximum corner.
  script = "select 368 1; check 365 1; press IDOK";
  ASSERT_EQ(RunIbisImportDialog(nullptr, name, file), 1);
  EXPECT_STREQ(name, "SN74_IBIS_LVC_IN");
  EXPECT_EQ(file, path);
  EXPECT_EQ(gIbisFile.chosenCorner, IBIS_MAXIMUM);
  EXPECT_EQ(gIbisFile.chosenPin, -1);
  // A pin whose model is a selector: its entries are the choices; a typed name keeps its first word.
  script = "select 361 2; select 204 1; set 369 MY_BUF extra words; check 367 1; press IDOK";
  ASSERT_EQ(RunIbisImportDialog(nullptr, name, file), 1) << (dialogs.empty() ? "" : dialogs[0]);
  EXPECT_EQ(gIbisFile.pinModelChoiceCount, 2);
  EXPECT_STREQ(gIbisFile.pinModelChoices[0].text, "LVC_OUT (Output, normal drive)");
  EXPECT_EQ(gIbisFile.chosenModel, FindIbisModel("LVC_IO"));
  EXPECT_STREQ(name, "MY_BUF");
  EXPECT_EQ(gIbisFile.logicOutput, 0) << "the logic output is for input models only";
  // Import without a model keeps the dialog open; cancel ends it.
  script = "press IDOK; press IDCANCEL";
  EXPECT_EQ(RunIbisImportDialog(nullptr, name, file), 0);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "No IBIS model selected");
  plat::testkit::SetHook({});
}

TEST_F(IbisTest, FilesBeyondTheTablesAndDamagedFiles) {
  std::string many = "[IBIS Ver] 4.2\n";
  for (int c = 0; c < 22; c++) many += "[Component] C" + std::to_string(c) + "\n[Pin] signal model\n1 S M0\n";
  many += "[Model Selector] SEL\n";
  for (int e = 0; e < 25; e++) many += "M" + std::to_string(e) + " entry\n";
  for (int s = 0; s < 55; s++) many += "[Model Selector] S" + std::to_string(s) + "\nM0\n";
  for (int m = 0; m < 52; m++) many += "[Model] M" + std::to_string(m) + "\nModel_type Output\n[Pulldown]\n0 0\n";
  ASSERT_EQ(LoadText(many), 1);
  EXPECT_EQ(gIbisFile.componentCount, IBIS_MAX_COMPONENTS);
  EXPECT_EQ(gIbisFile.modelCount, IBIS_MAX_MODELS);
  EXPECT_EQ(gIbisFile.selectorCount, IBIS_MAX_SELECTORS);
  EXPECT_EQ(gIbisFile.selectors[0].count, IBIS_MAX_SELECTOR_ENTRIES);
  EXPECT_EQ(FindIbisModel("M50"), -1);
  std::string pins = "[Component] BIG\n[Pin] signal model\n";
  for (int p = 0; p < 410; p++) pins += std::to_string(p) + " S M\n";
  pins += "[Model] M\nModel_type Input\n";
  ASSERT_EQ(LoadText(pins), 1);
  EXPECT_EQ(gIbisFile.currentPinCount, IBIS_MAX_PINS);
  EXPECT_EQ(gIbisFile.currentPins[399].modelIndex, 0);

  struct Case {
    const char* text;
    int result;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"[IBIS Ver] 4.2\n[Component] C\n[Pin] a b\n1 S M\n", -1, "No models found in IBIS model file:\n\n"},
      {"[Model] M\nPolarity Inverting\n", -1, "Error:\n\nIBIS model type for M not found or invalid"},
      {"[Component C\n[Model] M\nModel_type Input\n", 1, "IBIS file invalid/unsupported data section:\n\n[Component C"},
      {"[Component] C\n[Manufacturer] X\n", -1, "No pin data found in IBIS model file:\n\n"},
      {"", -1, "No models found"},
  };
  for (const Case& c : cases) {
    boxes.texts.clear();
    EXPECT_EQ(LoadText(c.text), c.result) << c.text;
    ASSERT_FALSE(boxes.texts.empty()) << c.text;
    EXPECT_EQ(boxes.texts[0].rfind(c.message, 0), 0u) << boxes.texts[0];
  }
  // Tables in any order are each found by their own section line.
  ASSERT_EQ(LoadText("[Model] M\nModel_type Output\n[Pullup]\n1 -1m\n[GND Clamp]\n-1 -2m\n[Pulldown]\n1 3m\n"), 1);
  Choose("M");
  const std::string text = Generate("M");
  EXPECT_NE(text.find("GPullUp 3 4 TABLE {V(1,2)} =\n+ 1, -1m\n.ENDS"), std::string::npos) << text;
  EXPECT_NE(text.find("GPullDown 3 4 TABLE {V(1,2)} =\n+ 1, 3m\n.ENDS"), std::string::npos) << text;
  boxes.texts.clear();
  CopyText(gIbisFile.path, (dir / "none.ibs").c_str(), sizeof gIbisFile.path);
  EXPECT_EQ(LoadIbisFile(), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open IBIS model file:\n" + dir / "none.ibs"));
}

}  // namespace
