// The three import commands end to end: each ends in the edit dialog, where the user part file is
// saved with the model database's symbol and the model netlist; every statement of a model library
// imported as a part runs in ngspice; linking writes the link line; a model that cannot be written
// whole saves nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

#include "core/modeldefinitions.h"
#include "parts/commands.h"
#include "parts/imports/spiceimport.h"
#include "parts/symbols/symbollibrary.h"
#include "testsupport.h"

namespace {

using namespace testsupport;

struct ImportCommands : ::testing::Test {
  TempDir dir;
  std::vector<std::string> boxes;
  std::deque<std::string> files;  // answers of the file dialogs, in order
  std::string script;             // actions of the next import dialog
  std::string editActions = "press 119";
  std::string previousFolder = fs::current_path().string();

  void SetUp() override {
    fs::copy_file(ShippedFile("QVPMODEL.DEF"), dir.path / "QVPMODEL.DEF");
    fs::copy_file(ShippedFile("QUORVELL.SYM"), dir.path / "QUORVELL.SYM");
    UseProgramFolder(dir);
    fs::create_directories(dir.path / "work");
    fs::current_path(dir.path / "work");
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "file") {
        if (files.empty()) return std::string("CANCEL");
        std::string answer = files.front();
        files.pop_front();
        return answer;
      }
      // Each import ends in "Edit User Part", saved there with "Save As" under the next file answer.
      if (r.kind == "dialog") return r.caption == "USERPART_EDIT_DLG" ? editActions : script;
      boxes.push_back(r.text);
      return std::string("IDOK");
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    fs::current_path(previousFolder);
    FreeModelDefinitions();
    CloseSymbolLibrary();
    gProgramFolder[0] = '\0';
  }
  // The model netlist of a saved part file.
  static std::string Netlist(const std::string& file) {
    const std::string text = ReadFile(file);
    const size_t start = text.find("*$STARTNETLIST\n");
    const size_t end = text.find("*$ENDNETLIST");
    if (start == std::string::npos || end == std::string::npos) return "";
    return text.substr(start + 15, end - start - 15);
  }
};

TEST_F(ImportCommands, SParameterFileBecomesAPart) {
  WriteFile(dir / "amp.s2p", "# MHz S MA R 50\n100 0.5 -45 2 90 0.01 0 0.4 10\n");
  // Cancelled in the edit dialog: no file, no success.
  files = {dir / "amp.s2p", dir / "amp.qvp"};
  editActions = "press IDCANCEL";
  ImportSParameterFile(nullptr);
  EXPECT_EQ(files.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "amp.qvp"));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  editActions = "press 119";
  files = {dir / "amp.s2p", dir / "amp.qvp"};
  ImportSParameterFile(nullptr);
  const std::string part = ReadFile(dir / "amp.qvp");
  EXPECT_NE(part.find("*$PARTNO=amp\n"), std::string::npos) << part;
  EXPECT_NE(part.find("*$SYMBOL=XSPARAM2P\n"), std::string::npos);
  EXPECT_NE(part.find("*$MODEL=amp\n"), std::string::npos);
  EXPECT_NE(part.find("*$SPICEDEV=X\n"), std::string::npos);
  const std::string netlist = Netlist(dir / "amp.qvp");
  EXPECT_EQ(netlist.rfind("\n.SUBCKT amp p1a p1b p2a p2b\nR1N p1a 5 -50\n", 0), 0u) << netlist;
  EXPECT_NE(netlist.find("* S21\nE21 6 8 FREQ {V(5,p1b)}= SPARAM\n* FREQ  MAG  PHASE\n+ 1.00000000E+08  2  90\n"),
            std::string::npos);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "S-parameters file successfully imported as user part:\n" + dir / "amp.qvp");
}

// The part is proposed beside the data file under the data file's name with the part extension,
// the edit dialog shows the model netlist the part gets, and the file holds it once: renamed in
// the dialog, the subcircuit takes the new name; edited there, the edited text is kept.
TEST_F(ImportCommands, SParameterPartIsNamedAfterTheDataAndShowsItsNetlist) {
  WriteFile(dir / "myamp.s2p", "# MHz S MA R 50\n100 0.5 -45 2 90 0.01 0 0.4 10\n");
  std::string shown;
  std::string actions;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "file") {
      if (files.empty()) return std::string("CANCEL");
      std::string answer = files.front();
      files.pop_front();
      return answer;
    }
    if (r.kind == "dialog") {
      char text[4096] = "";
      GetDlgItemText(FindWindow(nullptr, "Edit User Part"), 113, text, sizeof text);
      shown = text;
      return actions;
    }
    boxes.push_back(r.text);
    return std::string("IDOK");
  });
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  };
  // Saved under the proposed name (OK saves to the part's path without asking).
  files = {dir / "myamp.s2p"};
  actions = "press IDOK";
  ImportSParameterFile(nullptr);
  EXPECT_FALSE(fs::exists(dir / "myamp.s2p.qvp"));
  ASSERT_TRUE(fs::exists(dir / "myamp.qvp")) << ::testing::PrintToString(boxes);
  EXPECT_EQ(shown.rfind("\r\n.SUBCKT myamp p1a p1b p2a p2b\r\nR1N p1a 5 -50\r\n", 0), 0u) << shown;
  std::string part = ReadFile(dir / "myamp.qvp");
  EXPECT_EQ(count(part, "*$STARTNETLIST"), 1) << part;
  std::string netlist = Netlist(dir / "myamp.qvp");
  std::string plain = shown;
  for (size_t at = 0; (at = plain.find("\r\n", at)) != std::string::npos;) plain.replace(at, 2, "\n");
  EXPECT_EQ(netlist, plain);

  // The model renamed in the dialog names the subcircuit.
  files = {dir / "myamp.s2p"};
  actions = "set 112 AMP2; press IDOK";
  ImportSParameterFile(nullptr);
  part = ReadFile(dir / "myamp.qvp");
  EXPECT_NE(part.find("*$MODEL=AMP2\n"), std::string::npos) << part;
  EXPECT_EQ(count(part, "*$STARTNETLIST"), 1) << part;
  EXPECT_NE(part.find("\n.SUBCKT AMP2 p1a p1b p2a p2b\n"), std::string::npos) << part;
  EXPECT_EQ(part.find(".SUBCKT myamp"), std::string::npos);

  // A netlist edited in the dialog is the one saved.
  files = {dir / "myamp.s2p"};
  actions = "set 113 .SUBCKT myamp p1a p1b p2a p2b\r\nR1 p1a p2a 50\r\n.ENDS\r\n; press IDOK";
  ImportSParameterFile(nullptr);
  EXPECT_EQ(Netlist(dir / "myamp.qvp"), ".SUBCKT myamp p1a p1b p2a p2b\nR1 p1a p2a 50\n.ENDS\n");
}

TEST_F(ImportCommands, IbisBufferBecomesAPartAndAnIncompleteOneNothing) {
  const std::string ibis = fs::weakly_canonical(fs::absolute(Fixture("imports/buffers.ibs"))).string();
  const std::string copy = dir / "buffers.ibs";
  fs::copy_file(ibis, copy);
  files = {copy, dir / "out.qvp"};
  script = "select 368 0; press IDOK";
  ImportIbisModel(nullptr);
  const std::string part = ReadFile(dir / "out.qvp");
  EXPECT_NE(part.find("*$SYMBOL=XIBISBUF\n"), std::string::npos) << part;
  EXPECT_NE(part.find("*$MODEL=SN74_IBIS_LVC_OUT\n"), std::string::npos);
  EXPECT_NE(part.find("*$DESCR=SN74 ABC IBIS model LVC_OUT Typical\n"), std::string::npos);
  const std::string netlist = Netlist(dir / "out.qvp");
  EXPECT_NE(netlist.find(".SUBCKT SN74_IBIS_LVC_OUT in out vcc vee PARAMS:\n"), std::string::npos);
  EXPECT_NE(netlist.find(".ENDS PULL_DOWN\n*\n.ENDS\n"), std::string::npos);
  EXPECT_EQ(boxes.back(), "IBIS model successfully imported as user part:\n\n" + dir / "out.qvp");
  // An I/O model without Vinh: the message, no file dialog, no part.
  std::string text = ReadFile(copy);
  text.replace(text.find("Vinl = 0.8\nVinh = 2.0\n"), 22, "Vinl = 0.8\n");
  WriteFile(copy, text);
  files = {copy, dir / "io.qvp"};
  script = "select 368 2; press IDOK";
  ImportIbisModel(nullptr);
  EXPECT_FALSE(fs::exists(dir / "io.qvp"));
  EXPECT_EQ(boxes.back(), "Error: IBIS I/O model SN74_IBIS_LVC_IO Vinh value not found");
  EXPECT_EQ(files.size(), 1u) << "the save dialog was not shown";
}

// A netlist that uses the statement: subcircuits with every node held by a resistor and the first
// driven, devices by their letter.
std::string UsingStatement(const ImportedModelEntry& e) {
  std::string use = "V1 a 0 1\nR1 a 1 1k\nV2 b 0 2\nR2 b 2 1k\n";
  const std::string name = e.name;
  switch (e.deviceLetter[0]) {
    case 'X': {
      use += "X1";
      for (int i = 0; i < e.pinCount; i++) use += " n" + std::to_string(i);
      use += " " + name + "\nRX n0 1 10\n";
      for (int i = 1; i < e.pinCount; i++) use += "RN" + std::to_string(i) + " n" + std::to_string(i) + " 0 1meg\n";
      return use;
    }
    case 'D': return use + "D1 1 0 " + name + "\n";
    case 'Q': return use + "Q1 1 2 0 " + name + "\n";
    case 'J': return use + "J1 1 2 0 " + name + "\n";
    case 'M': return use + "M1 1 2 0 0 " + name + "\n";
    case 'S': return use + "S1 1 0 2 0 " + name + "\n";
    case 'R': return use + "RM 1 0 " + name + " 1k\n";
    default: return use;
  }
}

TEST_F(ImportCommands, EveryStatementOfALibraryImportsAndSimulates) {
  const std::string library = dir / "library.lib";
  fs::copy_file(Fixture("imports/library.lib"), library);
  // The statements, as the scan lists them.
  ASSERT_EQ(LoadModelDefinitions(), 1);
  gImportModelTable.file = std::fopen(library.c_str(), "r");
  const int count = ScanModelFile();
  std::fclose(gImportModelTable.file);
  gImportModelTable.file = nullptr;
  ASSERT_EQ(count, 21);
  std::vector<ImportedModelEntry> entries(gImportModelTable.entries, gImportModelTable.entries + count);
  for (ImportedModelEntry& e : entries) e.nodes = nullptr;
  FreeImportedModels();
  int simulated = 0;
  for (int i = 0; i < count; i++) {
    const ImportedModelEntry& e = entries[static_cast<size_t>(i)];
    if (std::string(e.name) == "ODDTYPE") continue;  // no default symbol: not made
    const std::string part = dir / (std::string(e.name) + ".qvp");
    files = {library, part};
    script = "select 159 " + std::to_string(i) + "; press IDOK";
    boxes.clear();
    ImportModelAsUserPart(nullptr);
    ASSERT_TRUE(fs::exists(part)) << e.name << (boxes.empty() ? "" : "\n" + boxes[0]);
    const std::string text = ReadFile(part);
    EXPECT_NE(text.find("*$MODEL=" + std::string(e.name) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("*$SPICEDEV=" + std::string(e.deviceLetter) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("*$MODELLIB"), std::string::npos);
    const std::string netlist = Netlist(part);
    ASSERT_FALSE(netlist.empty()) << text;
    std::string model = netlist;
    for (size_t at = 0; (at = model.find("\r\n", at)) != std::string::npos;) model.replace(at, 2, "\n");
    // A subcircuit that uses another model of the library is run with the library's other models.
    std::string others = std::string(e.name) == "CLAMP" ? ".MODEL D1N4148 D\n" : std::string(e.name) == "BUFSW" ? ".MODEL SWMOD SW\n" : "";
    WriteFile(dir / "run.cir", "import\n" + others + model + "\n" + UsingStatement(e) + ".control\nop\n.endc\n.end\n");
    const std::string command = "cd '" + dir.path.string() + "' && ngspice -b run.cir > run.log 2>&1";
    ASSERT_NE(std::system(command.c_str()), -1);
    const std::string log = ReadFile(dir / "run.log");
    EXPECT_EQ(log.find("rror"), std::string::npos) << e.name << "\n" << model << "\n" << log;
    EXPECT_NE(log.find("No. of Data Rows : 1"), std::string::npos) << e.name << "\n" << log;
    simulated++;
  }
  EXPECT_EQ(simulated, 20);
  EXPECT_FALSE(fs::exists(dir.path / "work" / "QVIMPORTPART.TMP"));
  // Linking instead of copying writes the link line and no netlist.
  files = {library, dir / "linked.qvp"};
  script = "select 159 0; check 165 1; press IDOK";
  ImportModelAsUserPart(nullptr);
  const std::string linked = ReadFile(dir / "linked.qvp");
  EXPECT_NE(linked.find("*$MODELLIB=\"" + library + "\"\n"), std::string::npos) << linked;
  EXPECT_EQ(linked.find("*$STARTNETLIST"), std::string::npos);
  EXPECT_NE(linked.find("*$SYMBOL=D\n"), std::string::npos);
}

// The copy of the model file that Import Model reads has no name: a link planted under the old
// fixed name (in the current folder or the model's) is neither written through nor read from, and
// the part holds the model that was chosen.
TEST_F(ImportCommands, TheModelCopyCannotBePlantedOrSwapped) {
  const std::string library = dir / "diodes.lib";
  WriteFile(library, "* diodes\n.MODEL DFAST D(IS=2.5E-15 RS=0.3)\n");
  WriteFile(dir / "victim.txt", "precious\n");
  for (const fs::path& folder : {dir.path, dir.path / "work"}) {
    fs::create_symlink(dir / "victim.txt", folder / "QVIMPORTPART.TMP");
    if (geteuid() == 0) {
      EXPECT_EQ(lchown((folder / "QVIMPORTPART.TMP").c_str(), 65534, 65534), 0);
    }
  }
  files = {library, dir / "dfast.qvp"};
  script = "select 159 0; press IDOK";
  ImportModelAsUserPart(nullptr);
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious\n");
  for (const fs::path& folder : {dir.path, dir.path / "work"})
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "QVIMPORTPART.TMP"))) << folder;
  const std::string netlist = Netlist(dir / "dfast.qvp");
  EXPECT_NE(netlist.find("DFAST D(IS=2.5E-15 RS=0.3)"), std::string::npos) << netlist;
  EXPECT_EQ(netlist.find("precious"), std::string::npos);
}

TEST_F(ImportCommands, UnbalancedSubcircuitsAndEmptyFiles) {
  WriteFile(dir / "open.lib", ".SUBCKT OPEN 1 2\nR1 1 2 1\n");
  files = {dir / "open.lib"};
  ImportModelAsUserPart(nullptr);
  EXPECT_EQ(boxes, (std::vector<std::string>{"No models found in file:\n" + dir / "open.lib"}));
  EXPECT_FALSE(fs::exists(dir.path / "work" / "QVIMPORTPART.TMP"));
  boxes.clear();
  fs::remove(dir / "QVPMODEL.DEF");
  FreeModelDefinitions();
  files = {dir / "open.lib"};
  ImportModelAsUserPart(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error loading model definitions file QVPMODEL.DEF");
}

}  // namespace
