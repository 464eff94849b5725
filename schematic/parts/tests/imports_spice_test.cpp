// Import of SPICE models as user parts: the scan of a model library, the model definitions file,
// the import dialog and the default symbols of the model database's symbol library.
#include <gtest/gtest.h>

#include "core/modeldefinitions.h"
#include "parts/imports/spiceimport.h"
#include "parts/symbols/symbollibrary.h"
#include "testsupport.h"

namespace {

using namespace testsupport;

// The fixture gives each test its own program folder with copies of the shipped definitions and
// symbol files, so a test may rewrite or delete them. The code under test works on global state:
// gModelDefinitions, gImportModelTable and the open symbol library. The order is fixed: load the
// definitions, scan a model file into the table, choose an entry, then ask for its symbol. SetUp
// does the first step and TearDown releases everything, so no test sees what another left behind.
struct SpiceImportTest : ::testing::Test {
  TempDir dir;
  Boxes boxes;
  // The copies must be in the folder before it is loaded from. Freeing first means the load fills
  // an empty table, and a failed ASSERT here keeps the test body from running.
  void SetUp() override {
    fs::copy_file(ShippedFile("QVPMODEL.DEF"), dir.path / "QVPMODEL.DEF");
    fs::copy_file(ShippedFile("QUORVELL.SYM"), dir.path / "QUORVELL.SYM");
    UseProgramFolder(dir);
    FreeModelDefinitions();
    ASSERT_EQ(LoadModelDefinitions(), 1);
  }
  // This also runs after a test stopped at a failed ASSERT, so the model file may or may not be
  // open. The pointer is set to null after closing because the next Scan closes whatever it finds
  // there.
  void TearDown() override {
    FreeImportedModels();
    if (gImportModelTable.file) std::fclose(gImportModelTable.file);
    gImportModelTable.file = nullptr;
    ClearSymbolRecord(&gImportModelTable.symbol);
    FreeModelDefinitions();
    CloseSymbolLibrary();
    gProgramFolder[0] = '\0';
  }
  // ScanModelFile takes its input from the table's open stream, so the stream of the previous scan
  // is closed and replaced first. The result is the number of statements listed, or -1 when the
  // user refuses an encrypted file. The stream stays open until the next Scan or TearDown.
  int Scan(const std::string& path) {
    if (gImportModelTable.file) std::fclose(gImportModelTable.file);
    gImportModelTable.file = std::fopen(path.c_str(), "r");
    CopyText(gImportModelTable.path, path.c_str(), sizeof gImportModelTable.path);
    return ScanModelFile();
  }
  int ScanText(const std::string& text) {
    WriteFile(dir / "m.lib", text);
    return Scan(dir / "m.lib");
  }
  // The comparison is exact, and a statement written as q2n2222 is found as Q2N2222, so tests ask
  // in upper case. The pointer goes into the table itself: subtracting the start of entries gives
  // the index, and the next scan makes it stale.
  static const ImportedModelEntry* Entry(const std::string& name) {
    for (int i = 0; i < gImportModelTable.count; i++)
      if (name == gImportModelTable.entries[i].name) return &gImportModelTable.entries[i];
    return nullptr;
  }
  // The loop runs to nodeCount, not pinCount: a very wide subcircuit counts more pins than it has
  // stored nodes.
  static std::vector<std::string> Nodes(const ImportedModelEntry* e) {
    std::vector<std::string> nodes;
    for (int i = 0; i < e->nodeCount; i++) nodes.push_back(e->nodes[i].name);
    return nodes;
  }
};

TEST_F(SpiceImportTest, ModelDefinitionsFile) {
  char text[16];
  // The lookup ignores case and gives two results: the type number as return value and the type
  // text through the buffer.
  EXPECT_EQ(FindModelDefinition("npn", text), 2);
  EXPECT_STREQ(text, "BJT");
  // An unknown name must also clear the buffer, or the BJT of the call before would still stand in
  // it.
  EXPECT_EQ(FindModelDefinition("XYZ", text), 0);
  EXPECT_STREQ(text, "");
  // Commas and blanks separate the same fields; eight fields are not a line; a 101st is not read.
  std::string def = "[OTHER]\nX 1 X 9 1 1 1 0 X\n[MODEL]\nQQ,1,BJT,2,1,2,5,0,Q\nSHORT 1 X 3 1 1 1 0\n";
  // QQ takes the first place and SHORT none, so T0 is the second entry and T98 the hundredth. T99
  // is the first one beyond the limit.
  for (int i = 0; i < 105; i++) def += "T" + std::to_string(i) + " 1 T 7 1 1 0 0 T\n";
  WriteFile(dir / "QVPMODEL.DEF", def);
  FreeModelDefinitions();
  ASSERT_EQ(LoadModelDefinitions(), 1);
  EXPECT_EQ(gModelDefinitions.count, MAX_MODEL_DEFINITIONS);
  // No field of the QQ line is a 6, so this member is derived on reading and is not a plain copy
  // of the text.
  EXPECT_EQ(gModelDefinitions.entries[0].field6, 6);
  EXPECT_EQ(FindModelDefinition("qq", text), 2);
  EXPECT_EQ(FindModelDefinition("SHORT", text), 0);
  // X stands only under [OTHER], so finding it would mean that lines outside [MODEL] are read.
  EXPECT_EQ(FindModelDefinition("X", text), 0);
  EXPECT_EQ(FindModelDefinition("T98", text), 7);
  EXPECT_EQ(FindModelDefinition("T99", text), 0);
  // A section without a usable line counts as a failed load, with its own message that gives the
  // bare file name. The missing file further down is reported with its full path.
  WriteFile(dir / "QVPMODEL.DEF", "[MODEL]\n* nothing\n");
  FreeModelDefinitions();
  EXPECT_EQ(LoadModelDefinitions(), 0);
  EXPECT_TRUE(boxes.Saw("ERROR: no model definitions found in file:\nQVPMODEL.DEF"));
  std::filesystem::remove(dir.path / "QVPMODEL.DEF");
  FreeModelDefinitions();
  EXPECT_EQ(LoadModelDefinitions(), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open model definitions file:\n" + dir / "QVPMODEL.DEF"));
}

TEST_F(SpiceImportTest, LibraryStatementsAreListed) {
  ASSERT_EQ(Scan(Fixture("imports/library.lib")), 21);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(Entry("INSIDE_COMMENT"), nullptr);
  EXPECT_EQ(Entry("ONLYNAME"), nullptr);
  EXPECT_EQ(Entry("INNER"), nullptr);
  // Type number 0 covers both a .MODEL of a type without a definition and a subcircuit, and both
  // get the letter X. Only the type text tells them apart: the unknown type keeps its own word,
  // XYZ.
  const struct {
    const char* name;
    int type;
    const char* text;
    const char* letter;
  } models[] = {{"D1N4148", 1, "D", "D"},   {"Q2N2222", 2, "NPN", "Q"},      {"Q2N2907", 2, "PNP", "Q"},
                {"J2N3819", 3, "NJF", "J"}, {"M2N7000", 4, "NMOS", "M"},     {"SWMOD", 7, "SW", "S"},
                {"RMOD", 5, "R", "R"},      {"ODDTYPE", 0, "XYZ", "X"},      {"OPAMP1", 0, "SUBCIRCUIT", "X"}};
  for (const auto& m : models) {
    const ImportedModelEntry* e = Entry(m.name);
    ASSERT_NE(e, nullptr) << m.name;
    EXPECT_EQ(e->typeNumber, m.type) << m.name;
    EXPECT_STREQ(e->typeText, m.text) << m.name;
    EXPECT_STREQ(e->deviceLetter, m.letter) << m.name;
  }
  // The order of the nodes matters as much as their names, because they become the pins of the
  // symbol in this order.
  EXPECT_EQ(Nodes(Entry("OPAMP1")), (std::vector<std::string>{"INP", "INN", "VCC", "VEE", "OUT"}));
  EXPECT_EQ(Nodes(Entry("DIVIDER")), (std::vector<std::string>{"IN", "OUT", "GND"}));
  EXPECT_EQ(Nodes(Entry("RC2")), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Nodes(Entry("OUTER")), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Entry("WIDER")->pinCount, 21);
  // The outer subcircuit ends at its own .ENDS: the next statement is listed after it.
  EXPECT_EQ(Entry("OUTER") + 1, Entry("RC2"));
  // Each entry remembers where its statement starts.
  std::FILE* f = std::fopen(Fixture("imports/library.lib").c_str(), "r");
  // The stored position is an offset from the start of the file, good for a stream opened in the
  // same text mode as in Scan.
  std::fseek(f, Entry("Q2N2222")->linePosition, SEEK_SET);
  char line[64];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  // rfind with position 0 is a test for a prefix. The line is in lower case as the file has it,
  // while the entry's name is in upper case.
  EXPECT_EQ(std::string(line).rfind(".model q2n2222 npn", 0), 0u);
}

TEST_F(SpiceImportTest, DamagedAndOversizedFiles) {
  // A subcircuit without its .ENDS ends the scan with what was listed before it.
  EXPECT_EQ(ScanText(".MODEL D1 D\n.SUBCKT OPEN 1 2\nR1 1 2 1\n.MODEL D2 D\n"), 1);
  EXPECT_EQ(ScanText(".SUBCKT A 1\n+ 2\n"), 0);
  // A .SUBCKT without a name is passed over and opens no subcircuit; otherwise D1 would be
  // swallowed as part of its body.
  EXPECT_EQ(ScanText(".SUBCKT\n.MODEL D1 D\n"), 1);
  // More than 2000 statements: the first 2000 and the message.
  std::string many;
  for (int i = 0; i < IMPORT_MAX_MODELS + 5; i++) many += ".MODEL D" + std::to_string(i) + " D\n";
  EXPECT_EQ(ScanText(many), IMPORT_MAX_MODELS);
  EXPECT_TRUE(boxes.Saw("Library file contains too many models to process\n\nOnly partial list"));
  // More nodes than the working table holds: all are counted, the first 64 kept.
  std::string wide = ".SUBCKT HUGE";
  // N40 starts a continuation line, so the 40 nodes before it and the 30 from it on must be joined
  // to reach 70.
  for (int i = 0; i < 70; i++) wide += (i == 40 ? "\n+ N" : " N") + std::to_string(i);
  EXPECT_EQ(ScanText(wide + "\n.ENDS\n"), 1);
  EXPECT_EQ(gImportModelTable.entries[0].pinCount, 70);
  EXPECT_EQ(gImportModelTable.entries[0].nodeCount, IMPORT_MAX_NODES);
  // Encrypted files: the question for every marker line; No refuses the file.
  boxes.texts.clear();
  // One answer for each of the two marker lines. The texts are cleared first so that the count
  // below covers this scan alone.
  boxes.answers = {"IDYES", "IDYES"};
  EXPECT_EQ(ScanText(".ENCRYPTED\n.MODEL D1 D\n.ENCRYPTED\n"), 1);
  EXPECT_EQ(boxes.Count("This is an encrypted model file.\nDo you want to continue?"), 2);
  // The marker comes after a valid statement and in lower case. Refusing gives -1, not the 1
  // already found, so a caller can tell it from a file without models, which gives 0.
  boxes.answers = {"IDNO"};
  EXPECT_EQ(ScanText(".MODEL D1 D\n.encrypted\n"), -1);
}

TEST_F(SpiceImportTest, DialogChoosesAStatementAndDefaultSymbolsAreFound) {
  ASSERT_EQ(Scan(Fixture("imports/library.lib")), 21);
  std::string script;
  std::vector<std::string> seen;
  // The hook answers a dialog with the current script and records any other request's text before
  // answering OK. Both locals are captured by reference, so assigning script changes what the next
  // dialog does.
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "dialog") return script;
    seen.push_back(r.text);
    return std::string("IDOK");
  });
  // The third statement; a blank in the part name keeps the dialog open until it is mended.
  script = "select 159 2; set 167 MY PART; press IDOK; set 167 MYPART; press IDOK";
  // List rows count from 0, so row 2 is the third statement. The first OK is turned down with the
  // message and the second is accepted, hence exactly one text in seen.
  ASSERT_EQ(RunPartImportDialog(nullptr), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Spaces not allowed in part name");
  EXPECT_EQ(gImportModelTable.selected, 2);
  EXPECT_STREQ(gImportModelTable.working.name, "Q2N2907");
  EXPECT_STREQ(gImportModelTable.partName, "MYPART");
  EXPECT_EQ(gImportModelTable.linkToFile, 0);
  EXPECT_EQ(gImportModelTable.includeEntireFile, 0);
  ASSERT_EQ(AssignDefaultImportSymbol(), 1);
  EXPECT_STREQ(gImportModelTable.symbol.name, "QPNP");
  // A subcircuit: link to the file, node names become the symbol's pin names.
  const int opamp = static_cast<int>(Entry("OPAMP1") - gImportModelTable.entries);
  script = "select 159 " + std::to_string(opamp) + "; check 165 1; press IDOK";
  ASSERT_EQ(RunPartImportDialog(nullptr), 1);
  EXPECT_EQ(gImportModelTable.linkToFile, 1);
  // The script touches only control 165, yet the node names are used as pins as well.
  EXPECT_EQ(gImportModelTable.useNodeNamesAsPins, 1);
  ASSERT_EQ(AssignDefaultImportSymbol(), 1);
  EXPECT_STREQ(gImportModelTable.symbol.name, "X5pinX2");
  ASSERT_EQ(gImportModelTable.symbol.pinCount, 5);
  EXPECT_STREQ(gImportModelTable.symbol.pins[0].name, "INP");
  EXPECT_STREQ(gImportModelTable.symbol.pins[4].name, "OUT");
  // The symbol names of the other kinds.
  const struct {
    const char* entry;
    const char* symbol;
  } symbols[] = {{"D1N4148", "D"}, {"J2N3819", "JNJF"}, {"M2N7000", "MNMOS"}, {"WIDE", "X20pinX2"}, {"WIDER", "X21pin"}};
  // Device symbols join the letter and the type text, as J and NJF give JNJF, while the diode is
  // plain D. Subcircuits are named by pin count, and the X2 ending is there at 20 pins and gone at
  // 21.
  for (const auto& s : symbols) {
    // Setting the index directly replaces a run of the dialog, since the choice is read from the
    // table.
    gImportModelTable.selected = static_cast<int>(Entry(s.entry) - gImportModelTable.entries);
    EXPECT_EQ(AssignDefaultImportSymbol(), 1) << s.entry;
    EXPECT_STREQ(gImportModelTable.symbol.name, s.symbol);
  }
  seen.clear();
  gImportModelTable.selected = static_cast<int>(Entry("ODDTYPE") - gImportModelTable.entries);
  // The message quotes the part name, which would otherwise still be MYPART or whatever the last
  // dialog left. ODDTYPE has the letter X and no nodes, so the symbol looked for is the one for 0
  // pins.
  CopyText(gImportModelTable.partName, "ODD", sizeof gImportModelTable.partName);
  EXPECT_EQ(AssignDefaultImportSymbol(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Cannot find symbol X0pinX2 for part ODD"}));
  // More than 36 nodes has no default symbol.
  ASSERT_EQ(ScanText(".SUBCKT BIG 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 "
                     "34 35 36 37\n.ENDS\n"),
            1);
  // The scan replaced the table with a single entry, so the index left from ODDTYPE no longer
  // fits.
  gImportModelTable.selected = 0;
  EXPECT_EQ(AssignDefaultImportSymbol(), 0);
  EXPECT_EQ(seen.back(), "Default symbol not available for this model");
  // The hook refers to locals of this test and must be gone before they are.
  plat::testkit::SetHook({});
}

}  // namespace
