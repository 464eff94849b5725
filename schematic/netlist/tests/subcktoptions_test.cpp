// The options dialog of New Subcircuit, Subcircuit Options and the hierarchy block's options, the
// closing of a subcircuit (empty blocks, the symbol update), and the netlist written as a
// subcircuit into a model file or library, which ngspice then simulates as a subcircuit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/folders.h"
#include "core/help.h"
#include "core/pagecommands.h"
#include "core/hierarchy.h"
#include "core/tests/schfile_support.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/subcktoptions.h"
#include "parts/symbols/symbolnew.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"

using namespace schfile;

namespace {

std::string SourceFile(const std::string& path) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + path;
}

std::string NetlistFixture(const std::string& name) { return SourceFile("schematic/netlist/tests/fixtures/" + name); }

struct DialogSeen {
  std::string name;
  std::string caption;
  bool borderEnabled = false;
};

class SubcircuitOptions : public DocumentTest {
 protected:
  std::map<std::string, std::deque<std::string>> dialogs;  // actions by template, one per run
  std::vector<DialogSeen> opened;
  std::deque<std::string> files;
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "file") {
        if (files.empty()) return std::string("CANCEL");
        std::string answer = files.front();
        files.pop_front();
        return answer;
      }
      if (r.kind == "dialog") {
        // The dialog has started: its focus control tells which window it is.
        DialogSeen seen{r.caption, {}, false};
        HWND focus = GetFocus();
        HWND dialog = focus ? GetParent(focus) : nullptr;
        char caption[128] = "";
        if (dialog) GetWindowText(dialog, caption, sizeof caption);
        seen.caption = caption;
        seen.borderEnabled = dialog && IsWindowEnabled(GetDlgItem(dialog, 102));
        opened.push_back(seen);
        auto found = dialogs.find(r.caption);
        if (found == dialogs.end() || found->second.empty()) return std::nullopt;
        std::string actions = found->second.front();
        found->second.pop_front();
        return actions;
      }
      if (r.kind != "box") return std::nullopt;
      return hook_.NextBoxAnswer();
    });
    fs::copy_file(NetlistFixture("subckt.qvc"), Path("subckt.qvc"));
    ASSERT_EQ(Load(Path("subckt.qvc")), 1);
    int page = 0;
    filter = FindSubcircuitByName("FILTER", &page);
    ASSERT_NE(filter, nullptr);
    gCurrentBlock = gBlockList;
    gSubcircuitOpen = 0;
    gBlockPinsChanged = 0;
  }
  void TearDown() override {
    gSubcircuitOpen = 0;
    DocumentTest::TearDown();
  }
  void OpenFilter() {
    gCurrentBlock = filter;
    gSubcircuitOpen = 1;
    gBlockPinsChanged = 0;
  }
  int Opened(const std::string& name) const {
    int n = 0;
    for (const DialogSeen& d : opened) n += d.name == name;
    return n;
  }
  CircuitBlock* filter = nullptr;
};

TEST_F(SubcircuitOptions, NewSubcircuitIsNamedInUpperCaseAndOpened) {
  const int blocks = gBlockCount;
  // A blank in the name is refused and the dialog stays open for another name.
  dialogs["SUBCKT_OPTS_DLG"] = {"set 101 my amp; press IDOK; set 101 amp1; set 104 gain stage; press IDOK"};
  NewSubcircuit(nullptr);
  EXPECT_EQ(hook_.Count("Spaces not allowed in subcircuit name"), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].caption, "New Subcircuit Options");
  EXPECT_TRUE(opened[0].borderEnabled);
  ASSERT_EQ(gBlockCount, blocks + 1);
  CircuitBlock* block = gBlockListTail;
  EXPECT_EQ(gCurrentBlock, block);
  EXPECT_EQ(gSubcircuitOpen, 1);
  EXPECT_STREQ(block->name, "AMP1");
  ASSERT_NE(block->description, nullptr);
  EXPECT_STREQ(block->description, "gain stage");
  EXPECT_EQ(block->border, 1);
  EXPECT_EQ(block->autoSymbol, 1);
  EXPECT_GT(gDocumentModified, 0);

  // An empty name: the error, and no block is made.
  gCurrentBlock = gBlockList;
  gSubcircuitOpen = 0;
  dialogs["SUBCKT_OPTS_DLG"] = {"set 104 lost; press IDOK"};
  NewSubcircuit(nullptr);
  EXPECT_EQ(hook_.Count("Invalid Subcircuit name"), 1);
  EXPECT_EQ(gBlockCount, blocks + 1);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_EQ(gSubcircuitOpen, 0);
}

TEST_F(SubcircuitOptions, OptionsOfTheOpenSubcircuit) {
  EditSubcircuitOptions(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit not selected"), 1);
  EXPECT_TRUE(opened.empty());

  // An emptied description keeps the old one; border and auto symbol from their boxes; a
  // parameter added through the button reaches the block only with the dialog's OK.
  OpenFilter();
  dialogs["SUBCKT_OPTS_DLG"] = {"set 101 lowpass; set 104; check 102 0; check 103 1; press 105; press IDOK",
                                "press 105; press IDCANCEL"};
  dialogs["SUBCKT_PARAM_DLG"] = {"press 104; set 102 GAIN; set 103 10; press IDOK", "press 106; press IDOK"};
  EditSubcircuitOptions(nullptr);
  EXPECT_EQ(opened[0].caption, "Subcircuit Options");
  EXPECT_STREQ(filter->name, "LOWPASS");
  ASSERT_NE(filter->description, nullptr);
  EXPECT_STREQ(filter->description, "first-order low-pass");
  EXPECT_EQ(filter->border, 0);
  EXPECT_EQ(filter->autoSymbol, 1);
  ASSERT_EQ(filter->parameterCount, 3);
  EXPECT_STREQ(filter->parameters[0].name, "RVAL");
  EXPECT_STREQ(filter->parameters[0].description, "series resistance");
  EXPECT_STREQ(filter->parameters[2].name, "GAIN");
  EXPECT_FLOAT_EQ(filter->parameters[2].value, 10.0f);

  EditSubcircuitOptions(nullptr);  // a parameter deleted, then Cancel
  EXPECT_EQ(filter->parameterCount, 3);

  dialogs["SUBCKT_OPTS_DLG"] = {"set 104 second-order; press IDOK"};
  EditSubcircuitOptions(nullptr);
  EXPECT_STREQ(filter->description, "second-order");
  EXPECT_STREQ(filter->name, "LOWPASS");
}

// "Get Symbol" through the new-symbol dialog (its default library in the program folder): the
// symbol taken on OK is a clone named after the block, and the instances of the old one follow.
TEST_F(SubcircuitOptions, GetSymbolGivesTheBlockANamedCloneThatItsInstancesTake) {
  fs::copy_file(SourceFile("data/default.sym"), Path("default.sym"));
  char keptFolder[512];
  CopyText(keptFolder, gProgramFolder, sizeof keptFolder);
  CopyText(gProgramFolder, (folder_ + "/").c_str(), sizeof gProgramFolder);
  FreeNewSymbolLibrary();
  SymbolRecord* oldSymbol = FindSymbolInTable("FILTER", -1);
  ASSERT_NE(oldSymbol, nullptr);
  PartRecord* x1 = nullptr;
  for (PartRecord* p = gPartList.head; p; p = p->next)
    if (p->symbol == oldSymbol) x1 = p;
  ASSERT_NE(x1, nullptr);
  filter->blockSymbol = oldSymbol;
  filter->autoSymbol = 0;
  OpenFilter();

  // Cancelled after a symbol was got: the block keeps its symbol (the one got is freed).
  dialogs["SYMBOL_NEW_DLG"] = {"select 134 0; press IDOK", "select 134 0; press IDOK"};
  dialogs["SUBCKT_OPTS_DLG"] = {"press 106; press IDCANCEL",
                                "check 103 1; press 106; check 103 0; press 106; set 101 lp; press IDOK"};
  hook_.boxAnswers = {"IDYES"};
  EditSubcircuitOptions(nullptr);
  EXPECT_EQ(Opened("SYMBOL_NEW_DLG"), 1);
  EXPECT_EQ(filter->blockSymbol, oldSymbol);

  // "Get Symbol" is disabled while "Auto symbol" is ticked.
  hook_.boxAnswers = {"IDYES"};
  EditSubcircuitOptions(nullptr);
  EXPECT_EQ(Opened("SYMBOL_NEW_DLG"), 2);
  EXPECT_EQ(hook_.Count("Would you like to replace the existing subcircuit symbol FILTER?"), 2);
  EXPECT_EQ(hook_.Count("Subcircuit symbol: XLP\nadded/replaced to symbols in use list."), 1);
  SymbolRecord* made = filter->blockSymbol;
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, oldSymbol);
  EXPECT_STREQ(made->name, "XLP");
  EXPECT_EQ(made->pinCount, 2);
  const int index = FindSymbolTableIndex(made);
  ASSERT_GE(index, 0);
  EXPECT_EQ(gSymbolTable.entries[index].kind, SYMBOL_USE_BLOCK);
  EXPECT_EQ(x1->symbol, made);
  EXPECT_EQ(FindSymbolTableIndex(oldSymbol), -1);  // purged once nothing used it

  FreeNewSymbolLibrary();
  CopyText(gProgramFolder, keptFolder, sizeof gProgramFolder);
}

TEST_F(SubcircuitOptions, HierarchyOptionsCloseTheSubcircuitAndEditTheTopLevelBlock) {
  OpenFilter();
  gBlockList->border = 0;
  dialogs["SUBCKT_OPTS_DLG"] = {"press 102; set 101 top; set 104 whole design; press IDOK"};
  RunHierarchyCommand(nullptr, nullptr, 300);
  EXPECT_EQ(gSubcircuitOpen, 0);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_EQ(hook_.Count("Hierarchy schematic has no I/O pins"), 1);
  ASSERT_EQ(Opened("SUBCKT_OPTS_DLG"), 1);
  EXPECT_EQ(opened.back().caption, "Hierarchy Schematic Options");
  EXPECT_FALSE(opened.back().borderEnabled);
  EXPECT_EQ(gBlockList->border, 0);  // the disabled box cannot be pressed
  EXPECT_STREQ(gBlockList->name, "TOP");
  EXPECT_STREQ(gBlockList->description, "whole design");
  EXPECT_EQ(gHierarchyOptionsMode, 0);

  gCurrentBlock = nullptr;
  EditHierarchySchematicOptions(nullptr);
  EXPECT_EQ(hook_.Count("HSC options subcircuit is NULL"), 1);
  EXPECT_EQ(Opened("SUBCKT_OPTS_DLG"), 1);

  // A block with I/O pins gets no warning; Cancel changes nothing.
  hook_.Clear();
  gCurrentBlock = filter;
  dialogs["SUBCKT_OPTS_DLG"] = {"set 101 other; press IDCANCEL"};
  EditHierarchySchematicOptions(nullptr);
  EXPECT_EQ(Opened("SUBCKT_OPTS_DLG"), 2);
  EXPECT_TRUE(hook_.Boxes().empty());
  EXPECT_STREQ(filter->name, "FILTER");
  gCurrentBlock = gBlockList;
}

TEST_F(SubcircuitOptions, ClosingAnEmptyBlockAsksAndTheSymbolFollowsThePins) {
  const int blocks = gBlockCount;
  dialogs["SUBCKT_OPTS_DLG"] = {"set 101 empty; press IDOK"};
  NewSubcircuit(nullptr);
  ASSERT_EQ(gBlockCount, blocks + 1);
  CircuitBlock* empty = gCurrentBlock;

  // No keeps the block, whose missing symbol is then made (the symbol dialog, cancelled here).
  hook_.boxAnswers = {"IDNO"};
  CloseSubcircuitBlock(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit EMPTY is empty - delete?"), 1);
  EXPECT_EQ(gBlockCount, blocks + 1);
  EXPECT_EQ(Opened("SUBCKT_SYMBOL_DLG"), 1);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_EQ(gSubcircuitOpen, 0);

  gCurrentBlock = empty;
  gSubcircuitOpen = 1;
  hook_.boxAnswers = {"IDYES"};
  CloseSubcircuitBlock(nullptr);
  EXPECT_EQ(gBlockCount, blocks);
  EXPECT_EQ(Opened("SUBCKT_SYMBOL_DLG"), 1);
  int page = 0;
  EXPECT_EQ(FindSubcircuitByName("EMPTY", &page), nullptr);

  // The automatic symbol is made when missing, kept while nothing changed, made again when an
  // I/O pin part changed.
  filter->autoSymbol = 1;
  OpenFilter();
  dialogs["SUBCKT_SYMBOL_DLG"] = {"press IDOK", "press IDOK"};
  CloseSubcircuitBlock(nullptr);
  ASSERT_NE(filter->blockSymbol, nullptr);
  EXPECT_STREQ(filter->blockSymbol->name, "XFILTER");
  EXPECT_EQ(Opened("SUBCKT_SYMBOL_DLG"), 2);

  OpenFilter();
  hook_.Clear();
  CloseSubcircuitBlock(nullptr);
  EXPECT_TRUE(hook_.seen.empty());

  OpenFilter();
  gBlockPinsChanged = 1;
  CloseSubcircuitBlock(nullptr);
  EXPECT_EQ(Opened("SUBCKT_SYMBOL_DLG"), 3);
  EXPECT_EQ(gCurrentBlock, gBlockList);

  // A stored definition whose pin count no longer fits the I/O pin parts.
  ASSERT_NE(filter->symbolDefinition, nullptr);
  filter->symbolDefinition->pinCount = 1;
  OpenFilter();
  CloseSubcircuitBlock(nullptr);
  EXPECT_EQ(Opened("SUBCKT_SYMBOL_DLG"), 4);

  // Nothing open: a selected subcircuit is only left, nothing asked.
  hook_.Clear();
  gCurrentBlock = filter;
  gBlockPinsChanged = 1;
  CloseSubcircuitBlock(nullptr);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_TRUE(hook_.seen.empty());
}

class NetlistAsSubcircuit : public SubcircuitOptions {
 protected:
  void SetUp() override {
    SubcircuitOptions::SetUp();
    fs::copy_file(NetlistFixture("half.hqvc"), Path("half.hqvc"));
    ClearDocument();
    ASSERT_EQ(Load(Path("half.hqvc")), 1);
    gCurrentBlock = gBlockList;
    gBlockList->name[0] = 0;
  }
  // The section the export writes for the top-level circuit named HALF: the source comment names
  // the editor with today's date and the document.
  static std::string Section() {
    char banner[128];
    FormatEditorBanner(banner, sizeof banner);
    return std::string("\n*Source: ") + banner + " File: " + gDocumentPath +
           "\n.SUBCKT HALF  IN OUT\n* Half divider\n\nR1 IN OUT 1k\nR2 OUT 0 1k\n.ENDS HALF\n\n";
  }
};

TEST_F(NetlistAsSubcircuit, ModelFileNamedAfterTheFileSimulatesInNgspice) {
  // Cancel writes nothing; an emptied name is refused.
  files = {Path("half2.mod") + " 2", Path("half2.mod") + " 2", Path("half2.mod") + " 2"};
  ExportNetlistAs(nullptr);
  EXPECT_FALSE(fs::exists(Path("half2.mod")));
  dialogs["SUBCKTNETAS_DLG"] = {"set 102; press IDOK", "press IDOK"};
  ExportNetlistAs(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit name invalid or not specified"), 1);
  EXPECT_FALSE(fs::exists(Path("half2.mod")));

  gBlockList->name[0] = 0;
  ExportNetlistAs(nullptr);
  EXPECT_STREQ(gBlockList->name, "HALF2");
  ASSERT_NE(gBlockList->description, nullptr);
  EXPECT_STREQ(gBlockList->description, "Half divider");
  const std::string model = ReadFile(Path("half2.mod"));
  EXPECT_NE(model.find("\n.SUBCKT HALF2  IN OUT\n"), std::string::npos) << model;
  EXPECT_NE(model.find("\n.ENDS HALF2\n"), std::string::npos) << model;
  EXPECT_EQ(model.find("\n.END\n"), std::string::npos) << model;

  // Instanced from a deck, the model halves the input.
  WriteFile(Path("deck.cir"), "divider deck\nV1 1 0 2\nX1 1 OUT HALF2\nRL OUT 0 1G\n.INCLUDE half2.mod\n"
                              ".control\nop\nprint v(out)\n.endc\n.END\n");
  ASSERT_NE(std::system(("cd '" + folder_ + "' && ngspice -b deck.cir > deck.log 2>&1").c_str()), -1);
  const std::string log = ReadFile(Path("deck.log"));
  const size_t at = log.find("v(out) = ");
  ASSERT_NE(at, std::string::npos) << log;
  const double lower = 1e3 * 1e9 / (1e3 + 1e9);  // R2 in parallel with the 1G load
  EXPECT_NEAR(std::atof(log.c_str() + at + 9), 2 * lower / (1e3 + lower), 1e-6) << log;
}

TEST_F(NetlistAsSubcircuit, LibraryEntryReplacedWhenAsked) {
  const std::string kept = "* library\n* kept\n.SUBCKT OTHER A B\nR1 A B 2\n.ENDS\n";
  const std::string library = "* library\n*Source: Orvantis old editor\n.SUBCKT Half A B\nR1 A B 1\n.ENDS HALF\n"
                              "* kept\n.SUBCKT OTHER A B\nR1 A B 2\n.ENDS\n";
  WriteFile(Path("models.lib"), library);
  gBlockList->description = DuplicateString("Half divider");
  CopyText(gBlockList->name, "HALF", sizeof gBlockList->name);

  files = {Path("models.lib") + " 3"};
  dialogs["SUBCKTNETAS_DLG"] = {"press IDOK"};
  hook_.boxAnswers = {"IDYES", "IDCANCEL"};  // the overwrite prompt, then the question
  ExportNetlistAs(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit HALF is already in model library file.\n Do you want to replace it?"), 1);
  EXPECT_EQ(ReadFile(Path("models.lib")), library);

  files = {Path("models.lib") + " 3"};
  dialogs["SUBCKTNETAS_DLG"] = {"press IDOK"};
  hook_.boxAnswers = {"IDYES", "IDYES"};
  ExportNetlistAs(nullptr);
  const std::string replaced = ReadFile(Path("models.lib"));
  EXPECT_EQ(replaced.rfind(kept, 0), 0u) << replaced;
  const std::string added = replaced.substr(kept.size());
  EXPECT_EQ(added, Section());

  files = {Path("models.lib") + " 3"};
  dialogs["SUBCKTNETAS_DLG"] = {"press IDOK"};
  hook_.boxAnswers = {"IDYES", "IDNO"};
  ExportNetlistAs(nullptr);
  EXPECT_EQ(hook_.Count("Duplicate subcircuit HALF will be saved to:\n" + Path("models.lib")), 1);
  EXPECT_EQ(ReadFile(Path("models.lib")), replaced + added);
}

TEST_F(NetlistAsSubcircuit, FromAnotherPageTheFirstPagesCircuitIsNamed) {
  // The netlist writes the first page's top-level circuit as the .SUBCKT: the dialog names and
  // describes that one, whichever page is shown.
  fs::copy_file(NetlistFixture("rails.qvc"), Path("rails.qvc"));
  ClearDocument();
  ASSERT_EQ(Load(Path("rails.qvc")), 1);
  ASSERT_EQ(GoToPage(1), 1);
  CircuitBlock* second = gBlockList;
  files = {Path("rails.mod") + " 2"};
  dialogs["SUBCKTNETAS_DLG"] = {"press IDOK"};
  ExportNetlistAs(nullptr);
  EXPECT_EQ(gCurrentPage, 1);
  EXPECT_EQ(gCurrentBlock, second);
  EXPECT_STREQ(second->name, "");
  EXPECT_EQ(second->description, nullptr);
  CircuitBlock* first = gPageTable[0].blocks.head;
  EXPECT_STREQ(first->name, "RAILS");
  ASSERT_NE(first->description, nullptr);
  EXPECT_STREQ(first->description, "Rails page one");
  EXPECT_NE(ReadFile(Path("rails.mod")).find("\n.SUBCKT RAILS "), std::string::npos) << ReadFile(Path("rails.mod"));
}

}  // namespace
