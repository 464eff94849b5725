// Hierarchical schematics: a two-level design built here, saved, reopened, navigated down and up
// and compiled (its netlist simulated in ngspice); the level cache, the three-level limit, the
// registry of a file that includes itself, and missing or damaged block files.
#include "core/hierarchy.h"

#include <strings.h>

#include <cmath>

#include "core/hierarchyfiles.h"
#include "editing/selection.h"
#include "netlist/commands.h"
#include "netlist/netlist.h"
#include "platform/winuser.h"
#include "schfile_support.h"

using namespace schfile;

namespace {

std::string NetlistFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

PartRecord* FindPart(const char* reference) {
  for (PartRecord* p = gPartList.head; p; p = p->next)
    if (std::strcmp(p->reference, reference) == 0) return p;
  return nullptr;
}

class HierarchyTest : public DocumentTest {
 protected:
  std::vector<std::string> dialogs;  // templates of the dialogs shown
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "dialog") dialogs.push_back(r.caption);
      if (r.kind == "file") return std::string("CANCEL");
      return r.kind == "box" ? std::optional<std::string>("IDOK") : std::nullopt;
    });
    fs::copy_file(NetlistFixture("half.hqvc"), Path("half.hqvc"));
    fs::copy_file(NetlistFixture("hier.qvc"), Path("hier.qvc"));
  }
  void TearDown() override {
    GoToTopLevel();
    gSelectedPart = nullptr;
    DocumentTest::TearDown();
  }
  // The block file gets a parameter RVAL (3k) used by its lower resistor.
  void AddParameterToBlockFile() {
    ASSERT_EQ(OpenSchematicFile(Path("half.hqvc").c_str(), 1), 1);
    ASSERT_NE(gBlockList, nullptr);
    CircuitBlock* block = gBlockList;
    block->parameters = static_cast<SubcircuitParameter*>(AllocateMemory(sizeof(SubcircuitParameter), 0));
    std::memset(block->parameters, 0, sizeof(SubcircuitParameter));
    CopyText(block->parameters[0].name, "RVAL", sizeof block->parameters[0].name);
    block->parameters[0].value = 3000;
    block->parameterCount = 1;
    PartRecord* r2 = FindPart("R2");
    ASSERT_NE(r2, nullptr);
    CopyText(r2->value, "{RVAL}", sizeof r2->value);
    char path[512];
    CopyText(path, Path("half.hqvc").c_str(), sizeof path);
    ASSERT_EQ(SaveSchematicFile(path), 1);
  }
  // The top document gets a second instance of the block after the first, with RVAL=1k.
  void AddSecondInstance() {
    ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);
    PartRecord* x1 = FindPart("X1");
    PartRecord* rl = FindPart("RL");
    ASSERT_NE(x1, nullptr);
    ASSERT_NE(rl, nullptr);
    PartRecord* x2 = NewPart();
    ASSERT_EQ(CopyPartRecord(x2, x1), 1);
    CopyText(x2->reference, "X2", sizeof x2->reference);
    x2->position[0] = 152;
    x2->parameterText[0] = DuplicateString("RVAL=1k");
    x2->owner = gBlockList;
    rl->position[0] = 184;
    for (PartRecord* p = gPartList.head; p; p = p->next)
      if (std::strcmp(p->reference, "GND") == 0 && p->position[0] == 168) p->position[0] = 200;
    gDocumentModified++;
    char path[512];
    CopyText(path, Path("top.qvc").c_str(), sizeof path);
    ASSERT_EQ(SaveSchematicFile(path), 1);
  }
};

TEST_F(HierarchyTest, TwoLevelDesignIsSavedReopenedNavigatedAndSimulated) {
  AddParameterToBlockFile();
  AddSecondInstance();
  NewSchematic();
  ASSERT_EQ(OpenSchematicFile(Path("top.qvc").c_str(), 0), 1);
  EXPECT_EQ(gPartList.count, 6);

  // Down into the second instance: the block file is shown in the document's place, view only.
  gSelectedPart = FindPart("X2");
  ASSERT_NE(gSelectedPart, nullptr);
  ASSERT_EQ(OpenHierarchyBlockSchematic(), 1);
  EXPECT_EQ(gHierarchyLevel, 1);
  EXPECT_EQ(gDocumentSetAside, 1);
  EXPECT_EQ(gIsHierarchyDocument, 1);
  ASSERT_NE(gBlockList, nullptr);
  EXPECT_STREQ(gBlockList->name, "HALF");
  ASSERT_EQ(gBlockList->parameterCount, 1);
  EXPECT_STREQ(gBlockList->parameters[0].name, "RVAL");
  EXPECT_NE(FindPart("R2"), nullptr);
  EXPECT_EQ(FindPart("X2"), nullptr);

  // Up: the top document is back whole, unmodified.
  GoUpHierarchy();
  EXPECT_EQ(gHierarchyLevel, 0);
  EXPECT_EQ(gDocumentSetAside, 0);
  EXPECT_EQ(gIsHierarchyDocument, 0);
  EXPECT_EQ(gPartList.count, 6);
  EXPECT_NE(FindPart("X2"), nullptr);
  EXPECT_EQ(gDocumentModified, 0);
  EXPECT_EQ(std::string(gDocumentPath), Path("top.qvc"));

  EXPECT_GT(CompileNetlist(0), 0);
  const std::string netlist = ReadFile(gCompanionNames.netlist);
  EXPECT_EQ(netlist,
            "Top with a hierarchy block\n\n#REVISION: Rev: 0\n"
            "* Project library/model file links:\n* End of library/model file links\n\n"
            "V1 1 0 2 \nX1 1 OUT  HALF  \nRL 2 0 1G\nX2 OUT 2  HALF PARAMS: RVAL=1k  \n\n"
            "* Orvantis Schematic 10.24a  Simulation Setup Commands\n.OP\n\n.OPTION SAVEOPB\n\n\n"
            "* Hierarchical Schematic Files:\n\n* Hierarchical file 1 of 1 Path=half.hqvc\n\n"
            ".SUBCKT HALF  IN OUT\n+ PARAMS:\n+  RVAL = 3000\n\n* Half divider\n\n#REVISION: Rev: 0\n"
            "R1 IN OUT 1k\nR2 OUT 0 {RVAL}\n.ENDS HALF\n\n\n"
            "* End of hierarchical schematic file listings\n\n.END\n");
  EXPECT_EQ(gPartList.count, 6);  // the compile gave the document back

  // ngspice: X1's lower leg is 3k in parallel with X2's 2k, X2 halves its input.
  std::string run = netlist;
  run.replace(run.find(".OPTION SAVEOPB"), 15, "*");
  for (size_t at = run.find("\n#"); at != std::string::npos; at = run.find("\n#")) run[at + 1] = '*';
  run.replace(run.rfind(".END"), 4, ".control\nrun\nwrdata out.txt v(out) v(2)\n.endc\n.END");
  WriteFile(Path("run.cir"), run);
  ASSERT_EQ(std::system(("cd '" + folder_ + "' && ngspice -b run.cir > run.log 2>&1").c_str()), 0);
  std::istringstream values(ReadFile(Path("out.txt")));
  double x1 = 0, out = 0, x2 = 0, node2 = 0;
  ASSERT_TRUE(values >> x1 >> out >> x2 >> node2) << ReadFile(Path("run.log"));
  EXPECT_NEAR(out, 2.0 * 1.2 / 2.2, 1e-6);
  EXPECT_NEAR(node2, 1.2 / 2.2, 1e-6);
}

TEST_F(HierarchyTest, TopThenPreviousUsesTheLevelCacheAndDownStopsAtThreeLevels) {
  // The block file holds a block part of itself: the registry lists it once, and Down goes on
  // only to the third level.
  ASSERT_EQ(OpenSchematicFile(Path("half.hqvc").c_str(), 1), 1);
  SymbolRecord* symbol = AddSymbol("SELF_BLOCK");
  PartRecord* self = AddPart(symbol, "X9", 400, 400);
  self->modelLink = FindOrAddFileLink(Path("half.hqvc").c_str(), FILE_LINK_HIERARCHY, 2);
  char path[512];
  CopyText(path, Path("half.hqvc").c_str(), sizeof path);
  ASSERT_EQ(SaveSchematicFile(path), 1);
  NewSchematic();
  ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);

  EXPECT_EQ(CollectHierarchyFiles(), 2);  // the top's link and the file's own link to itself
  ASSERT_EQ(gHierarchyFiles.count, 1);
  EXPECT_EQ(gHierarchyFiles.head->useCount, 2);
  EXPECT_EQ(gPartList.count, 5);  // the top document is live again

  gSelectedPart = nullptr;
  EXPECT_EQ(OpenHierarchyBlockSchematic(), 0);  // nothing selected: nothing happens
  gSelectedPart = FindPart("RL");
  EXPECT_EQ(OpenHierarchyBlockSchematic(), 0);  // not a block part
  EXPECT_EQ(gHierarchyLevel, 0);

  for (int level = 1; level <= 3; level++) {
    gSelectedPart = FindPart("X9") ? FindPart("X9") : FindPart("X1");
    ASSERT_EQ(OpenHierarchyBlockSchematic(), 1) << level;
    EXPECT_EQ(gHierarchyLevel, level);
  }
  gSelectedPart = FindPart("X9");
  EXPECT_EQ(OpenHierarchyBlockSchematic(), 0);  // the stack holds three levels
  EXPECT_EQ(gHierarchyLevel, 3);

  // Top keeps level 3 in the cache; Previous brings it back without reading the file.
  GoToTopLevel();
  EXPECT_EQ(gHierarchyLevel, 0);
  EXPECT_EQ(HierarchyCachedIndex(), 2);
  EXPECT_NE(FindPart("X1"), nullptr);
  fs::rename(Path("half.hqvc"), Path("gone.hqvc"));
  GoToPreviousLevel();
  EXPECT_EQ(gHierarchyLevel, 3);
  EXPECT_NE(FindPart("X9"), nullptr);
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();

  // Up to level 2 must read the file, which is gone: the move does not happen.
  GoUpHierarchy();
  EXPECT_EQ(hook_.Count("Cannot open"), 1) << ::testing::PrintToString(hook_.Boxes());
  EXPECT_EQ(gHierarchyLevel, 3);
  EXPECT_NE(FindPart("X9"), nullptr);
  GoToTopLevel();
  EXPECT_EQ(gHierarchyLevel, 0);
  EXPECT_NE(FindPart("X1"), nullptr);
  EXPECT_EQ(gPartList.count, 5);
}

TEST_F(HierarchyTest, MissingOrDamagedBlockFilesLeaveTheDocumentWhole) {
  ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);
  gDocumentModified = 3;
  PartRecord* x1 = FindPart("X1");
  ASSERT_NE(x1, nullptr);

  fs::rename(Path("half.hqvc"), Path("moved.hqvc"));
  gSelectedPart = x1;
  EXPECT_EQ(OpenHierarchyBlockSchematic(), 0);
  EXPECT_EQ(hook_.Count("Cannot open half.hqvc"), 1) << ::testing::PrintToString(hook_.Boxes());
  EXPECT_EQ(gHierarchyLevel, 0);
  EXPECT_EQ(gPartList.count, 5);
  EXPECT_EQ(gDocumentModified, 3);

  // A file of that name that is not a schematic: the reader says so, the document stays.
  WriteFile(Path("half.hqvc"), "this is not a schematic\n");
  gSelectedPart = FindPart("X1");
  EXPECT_EQ(OpenHierarchyBlockSchematic(), 0);
  EXPECT_GE(hook_.Boxes().size(), 2u);
  EXPECT_EQ(gHierarchyLevel, 0);
  EXPECT_EQ(gDocumentSetAside, 0);
  EXPECT_EQ(gPartList.count, 5);
  EXPECT_NE(FindPart("X1"), nullptr);
  EXPECT_EQ(gDocumentModified, 3);
  EXPECT_EQ(std::string(gDocumentPath), Path("hier.qvc"));
}

TEST_F(HierarchyTest, ListAllShowsTheRegistryAndMenusFollowTheLevel) {
  ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);
  ListAllHierarchyFiles(nullptr);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "HSC_LISTALL_DLG");
  ASSERT_EQ(gHierarchyFiles.count, 1);
  EXPECT_STREQ(gHierarchyFiles.head->path, "half.hqvc");

  HMENU menu = CreateMenu();
  for (UINT id : {290u, 291u, 292u, 293u, 296u, 298u, 300u, 227u, 304u}) AppendMenu(menu, MF_STRING, id, "x");
  auto greyed = [menu](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  gSelectedPart = nullptr;
  UpdateHierarchyEditMenu(menu, 1);
  UpdateHierarchyMenu(menu);
  UpdateHierarchyEditMenu(menu, 0);
  EXPECT_TRUE(greyed(290));
  EXPECT_TRUE(greyed(291));
  EXPECT_FALSE(greyed(227));
  gSelectedPart = FindPart("X1");
  UpdateHierarchyMenu(menu);
  EXPECT_FALSE(greyed(290));  // Down follows a selected block part
  ASSERT_EQ(OpenHierarchyBlockSchematic(), 1);
  UpdateHierarchyEditMenu(menu, 1);
  UpdateHierarchyMenu(menu);
  UpdateHierarchyEditMenu(menu, 0);
  EXPECT_FALSE(greyed(291));
  EXPECT_FALSE(greyed(292));
  EXPECT_FALSE(greyed(296));
  EXPECT_TRUE(greyed(227));  // a lower level is view only
  DestroyMenu(menu);
}

// A block file opened with Project > Hierarchy > Open and saved keeps its own simulation setup
// (the read in the document's place skips it), not the setup of the document opened before it;
// the document set aside gets its own setup back.
TEST_F(HierarchyTest, ABlockOpenedAndSavedKeepsItsOwnSimulationSetup) {
  const std::string block = ReadFile(Path("half.hqvc"));
  const size_t begin = block.find("<SIMULATION>"), end = block.find("</SIMULATION>");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string setup = block.substr(begin, end - begin);
  ASSERT_NE(setup.find("<VALUE1 fvalue=1e-06>"), std::string::npos);
  ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);
  char path[512];
  CopyText(path, Path("half.hqvc").c_str(), sizeof path);
  ASSERT_GT(OpenHierarchyFileInPlace(path, sizeof path), 0);
  EXPECT_EQ(gHierarchyLevel, 0);
  gDocumentModified = 1;
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  const std::string saved = ReadFile(Path("half.hqvc"));
  EXPECT_NE(saved.find(setup), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<OPSETUP>"), std::string::npos) << saved;
  // Closed, the document set aside is back with its own setup, which its save writes.
  CloseHierarchySchematic(nullptr);
  EXPECT_EQ(std::string(gDocumentPath), Path("hier.qvc"));
  gDocumentModified = 1;
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  const std::string top = ReadFile(Path("hier.qvc"));
  EXPECT_NE(top.find("<OPSETUP>"), std::string::npos) << top;
  EXPECT_EQ(top.find("<TRANSETUP>"), std::string::npos) << top;
}

// After Down and Up on a block part, the next document (new or opened) keeps its own top-level
// block current: a part placed there belongs to it, is saved, and the subcircuit commands stay on.
TEST_F(HierarchyTest, NextDocumentAfterDownAndUpKeepsItsPlacedParts) {
  fs::copy_file(Path("hier.qvc"), Path("other.qvc"));
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "File Open" : "New");
    hook_.seen.clear();
    ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);
    gSelectedPart = FindPart("X1");
    ASSERT_EQ(OpenHierarchyBlockSchematic(), 1);
    GoUpHierarchy();
    ASSERT_EQ(gHierarchyLevel, 0);
    ASSERT_EQ(HierarchyCachedIndex(), 0);  // the level left is kept in the cache
    gSelectedPart = nullptr;
    if (open)
      ASSERT_EQ(OpenSchematicFile(Path("other.qvc").c_str(), 0), 1);
    else
      NewSchematic();
    const int before = gPartList.count;
    ASSERT_NE(gBlockList, nullptr);
    EXPECT_EQ(gCurrentBlock, gBlockList);
    EXPECT_EQ(gBlockCount, 1);

    // Placed as the placement tool places it: owned by the current block.
    PartRecord* part = AddPart(AddSymbol("RES"), "R7", 640, 480);
    part->owner = gCurrentBlock;
    gDocumentModified++;
    char path[512];
    CopyText(path, Path(open ? "opened.qvc" : "new.qvc").c_str(), sizeof path);
    ASSERT_EQ(SaveSchematicFile(path), 1);
    EXPECT_EQ(hook_.Count("invalid parts"), 0) << ::testing::PrintToString(hook_.Boxes());
    EXPECT_EQ(gPartList.count, before + 1);

    NewSchematic();
    ASSERT_EQ(OpenSchematicFile(path, 0), 1);
    EXPECT_EQ(gPartList.count, before + 1);
    EXPECT_NE(FindPart("R7"), nullptr);
    EXPECT_EQ(hook_.Count("invalid parts"), 0);
  }
}

}  // namespace

// After one document was saved as a hierarchical block, a new document is a plain schematic: its
// first save asks for the name and writes a schematic file, and Save As offers the schematic filter
// (its extension is the one a bare name gets).
TEST_F(HierarchyTest, NewDocumentAfterSaveAsBlockIsAPlainSchematic) {
  std::string answer;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "file") return answer.empty() ? std::string("CANCEL") : answer;
    return r.kind == "box" ? std::optional<std::string>("IDOK") : std::nullopt;
  });
  ASSERT_EQ(OpenSchematicFile(Path("hier.qvc").c_str(), 0), 1);
  answer = Path("made.hqvc");
  ASSERT_EQ(SaveAsHierarchicalSchematic(nullptr), 1);
  EXPECT_EQ(gIsHierarchyDocument, 1);
  ASSERT_TRUE(fs::exists(Path("made.hqvc")));

  NewSchematic();
  EXPECT_EQ(gIsHierarchyDocument, 0);
  gDocumentModified++;
  answer = Path("Circuit1");
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Circuit", 0) == 0) written.push_back(name);
  }
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(strcasecmp(written[0].c_str(), "Circuit1.qvc") == 0) << written[0];

  answer = Path("plain");
  SaveSchematicAs(nullptr);
  EXPECT_TRUE(fs::exists(Path("plain.QVC")) || fs::exists(Path("plain.qvc")));
  EXPECT_FALSE(fs::exists(Path("plain.HQVC")) || fs::exists(Path("plain.hqvc")));
}
