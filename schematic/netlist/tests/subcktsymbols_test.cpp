// Block symbols generated from the block's definition through the symbol and pin setup dialogs,
// the symbol commands of the Subcircuit menu and the hierarchy block's automatic symbol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/filecommands.h"
#include "core/folders.h"
#include "core/hierarchy.h"
#include "core/tests/schfile_support.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/subcktoptions.h"
#include "netlist/subcktsymbols.h"
#include "parts/preview.h"
#include "parts/symbols/symbolnew.h"
#include "parts/symbols/symboltable.h"
#include "parts/tests/testsupport.h"
#include "platform/winuser.h"

using namespace schfile;

namespace {

std::string NetlistFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

class SubcircuitSymbols : public DocumentTest {
 protected:
  std::map<std::string, std::string> dialogs;  // actions by template
  std::vector<SymbolDefinitionPin> pinsAtOpen;   // the definition's pins when the symbol dialog opened
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "dialog") {
        if (r.caption == "SUBCKT_SYMBOL_DLG" && gSymbolDefinition.pins)
          pinsAtOpen.assign(gSymbolDefinition.pins, gSymbolDefinition.pins + gSymbolDefinition.pinCount);
        auto found = dialogs.find(r.caption);
        return found == dialogs.end() ? std::nullopt : std::optional<std::string>(found->second);
      }
      if (r.kind != "box") return std::nullopt;
      return hook_.NextBoxAnswer();
    });
    fs::copy_file(NetlistFixture("subckt.qvc"), Path("subckt.qvc"));
    ASSERT_EQ(Load(Path("subckt.qvc")), 1);
    int page = 0;
    filter = FindSubcircuitByName("FILTER", &page);
    ASSERT_NE(filter, nullptr);
    gCurrentBlock = filter;
    oldSymbol = FindSymbolInTable("FILTER", -1);
    ASSERT_NE(oldSymbol, nullptr);
    ASSERT_EQ(IsSymbolUsedByParts(oldSymbol), 1);
  }
  PartRecord* PartUsing(const char* value) {
    for (PartRecord* p = gPartList.head; p; p = p->next)
      if (!std::strcmp(p->value, value) && p->symbol && p->owner == gBlockList) return p;
    return nullptr;
  }
  CircuitBlock* filter = nullptr;
  SymbolRecord* oldSymbol = nullptr;
};

TEST_F(SubcircuitSymbols, GeneratedFromTheIOPinsWithAnInvertedPinReplacingTheInstances) {
  filter->autoSymbol = 1;
  filter->blockSymbol = oldSymbol;
  PartRecord* x1 = PartUsing("FILTER");
  ASSERT_NE(x1, nullptr);
  dialogs["SUBCKT_SYMBOL_DLG"] = "set 101 filt; press 106; press IDOK";
  dialogs["SUBCKT_PINS_DLG"] = "select 101 1; check 110 1; set 107 2; press IDOK";
  hook_.boxAnswers = {"IDOK", "IDOK", "IDYES"};
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 287);

  // The pins as the I/O pin parts give them: IN (PINL) at left slot 0, OUT (PINR) at right slot 0.
  ASSERT_EQ(pinsAtOpen.size(), 2u);
  EXPECT_STREQ(pinsAtOpen[0].name, "IN");
  EXPECT_EQ(pinsAtOpen[0].side, PIN_SIDE_LEFT);
  EXPECT_STREQ(pinsAtOpen[1].name, "OUT");
  EXPECT_EQ(pinsAtOpen[1].side, PIN_SIDE_RIGHT);
  EXPECT_EQ(pinsAtOpen[1].pos, 0);

  EXPECT_EQ(hook_.Count("Subcircuit symbol name must start with X\nName changed to XFILT"), 1);
  EXPECT_EQ(hook_.Count("Symbol: XFILT\nadded to symbols in use list."), 1);
  EXPECT_EQ(hook_.Count("Subcircuit symbol FILTER has been updated.\nReplace all instances?"), 1);
  SymbolRecord* made = filter->blockSymbol;
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "XFILT");
  ASSERT_EQ(made->pinCount, 2);
  EXPECT_STREQ(made->pins[0].name, "IN");
  EXPECT_EQ(made->pins[0].kind, 2);      // left
  EXPECT_EQ(made->pins[1].kind, 4 + 4);  // right, inverted
  EXPECT_EQ(made->pins[1].y, 24);        // the second slot typed into "Position:"
  EXPECT_EQ(x1->symbol, made);
  EXPECT_EQ(FindSymbolTableIndex(oldSymbol), -1);  // the old symbol was purged
  ASSERT_NE(filter->symbolDefinition, nullptr);
  EXPECT_STREQ(filter->symbolDefinition->name, "XFILT");
  ASSERT_EQ(filter->symbolDefinition->pinCount, 2);
  EXPECT_EQ(filter->symbolDefinition->pins[1].type, 1);
  EXPECT_EQ(gSymbolDefinition.pins, nullptr);

  // Saved with the block: its definition and the link to its symbol.
  std::string path = Path("saved.qvc");
  ASSERT_EQ(SaveSchematicFile(path.data()), 1);
  const std::string saved = ReadFile(Path("saved.qvc"));
  EXPECT_NE(saved.find("<SYMBOLDEF>"), std::string::npos);
  EXPECT_NE(saved.find("<SYMIDX value="), std::string::npos);
  EXPECT_NE(saved.find("XFILT"), std::string::npos);

  // The inverted pin makes the next command reassign the pins from the I/O pins.
  dialogs["SUBCKT_SYMBOL_DLG"] = "press IDCANCEL";
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 287);
  ASSERT_EQ(pinsAtOpen.size(), 2u);
  EXPECT_EQ(pinsAtOpen[1].type, 0);
  EXPECT_EQ(pinsAtOpen[1].pos, 0);
  EXPECT_EQ(filter->blockSymbol, made);
}

// The symbol dialog shows its preview at its first paint, without "Update View": once it is shown,
// painting what it has marked to be painted draws the symbol into the preview frame 108.
TEST_F(SubcircuitSymbols, TheSymbolDialogPaintsItsPreviewWhenFirstShown) {
  filter->autoSymbol = 1;
  int ink = -2;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind != "dialog" || r.caption != "SUBCKT_SYMBOL_DLG") return std::nullopt;
    ink = testsupport::DarkPixelsInControl(FindWindow(nullptr, "SUBCIRCUIT FILTER SYMBOL"), 108, false);
    return std::string("press IDCANCEL");
  });
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 286);
  EXPECT_GT(ink, 50);
}

TEST_F(SubcircuitSymbols, ShapeAndPinCount) {
  filter->autoSymbol = 1;
  // A gate shape hides the pin names and takes at most four pins; five are refused.
  dialogs["SUBCKT_SYMBOL_DLG"] = "select 102 7; set 105 5; press 109; press IDOK";
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 287);  // no symbol yet: nothing
  EXPECT_TRUE(hook_.Boxes().empty());
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 286);
  EXPECT_GE(hook_.Count("Too many pins for this symbol"), 1);
  ASSERT_NE(filter->symbolDefinition, nullptr);
  EXPECT_EQ(filter->symbolDefinition->shape, SHAPE_BUFFER);
  EXPECT_EQ(filter->symbolDefinition->showPinName, 0);
  EXPECT_EQ(filter->symbolDefinition->pinCount, 2);
  ASSERT_NE(filter->blockSymbol, nullptr);
  EXPECT_STREQ(filter->blockSymbol->name, "XFILTER");

  // After the pin setup was confirmed, a new count asks; No keeps the edited pins.
  hook_.Clear();
  dialogs["SUBCKT_SYMBOL_DLG"] = "select 102 0; press 106; set 105 3; press 109; press IDOK";
  dialogs["SUBCKT_PINS_DLG"] = "set 102 AA; press IDOK";
  hook_.boxAnswers = {"IDNO"};
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 286);
  EXPECT_EQ(hook_.Count("Use default pin setup?"), 1);
  ASSERT_EQ(filter->symbolDefinition->pinCount, 3);
  EXPECT_STREQ(filter->symbolDefinition->pins[0].name, "AA");
  EXPECT_STREQ(filter->symbolDefinition->pins[1].name, "OUT");
  EXPECT_EQ(filter->blockSymbol->pinCount, 3);
}

TEST_F(SubcircuitSymbols, DeleteAndAutoOption) {
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 316);
  EXPECT_EQ(hook_.Count("Subcircuit symbol not defined"), 1);
  filter->blockSymbol = oldSymbol;
  PartRecord* x1 = PartUsing("FILTER");
  hook_.boxAnswers = {"IDNO"};
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 316);
  EXPECT_EQ(hook_.Count("Subcircuit symbol FILTER is in use.\nAre you sure you want to delete it?"), 1);
  EXPECT_EQ(filter->blockSymbol, nullptr);
  EXPECT_EQ(x1->symbol, oldSymbol);
  EXPECT_GT(gDocumentModified, 0);

  filter->autoSymbol = 0;
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 288);  // no menu: no check mark shown
  EXPECT_EQ(filter->autoSymbol, 1);
}

TEST_F(SubcircuitSymbols, HierarchyBlockGetsItsSymbolBeforeSaving) {
  gIsHierarchyDocument = 1;
  filter->autoSymbol = 1;
  filter->blockSymbol = nullptr;
  // The dialog shows the symbol its definition makes from the start, without "Update View".
  int shownAtOpen = -1;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    hook_.seen.push_back(r);
    if (r.kind == "dialog" && r.caption == "SUBCKT_SYMBOL_DLG") {
      shownAtOpen = SymbolPreviewShown();
      return std::string("press IDOK");
    }
    return r.kind == "box" ? std::optional<std::string>(hook_.NextBoxAnswer()) : std::nullopt;
  });
  EnsureHierarchySymbol(nullptr);
  EXPECT_EQ(shownAtOpen, 1);
  ASSERT_NE(filter->blockSymbol, nullptr);
  EXPECT_STREQ(filter->blockSymbol->name, "XFILTER");
  EXPECT_EQ(filter->blockSymbol->pinCount, 2);
  EXPECT_TRUE(hook_.Boxes().empty());  // no message, no question
  ASSERT_NE(filter->symbolDefinition, nullptr);
  EXPECT_EQ(filter->symbolDefinition->pinCount, 2);

  // Up to date: nothing is asked again.
  hook_.Clear();
  EnsureHierarchySymbol(nullptr);
  EXPECT_TRUE(hook_.seen.empty());

  // Without the automatic flag, editing needs a block symbol.
  filter->autoSymbol = 0;
  filter->blockSymbol = nullptr;
  EXPECT_EQ(EditHierarchyBlockSymbol(nullptr), 0);
  EXPECT_EQ(hook_.Count("Hierarchical schematic symbol not defined"), 1);
  gIsHierarchyDocument = 0;
}

// Symbols chosen in the new-symbol dialog, which lists the default library of the program folder.
class SubcircuitSymbolsByDialog : public SubcircuitSymbols {
 protected:
  void SetUp() override {
    SubcircuitSymbols::SetUp();
    if (HasFatalFailure()) return;
    const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
    fs::copy_file(std::string(dir ? dir : ".") + "/data/default.sym", Path("default.sym"));
    CopyText(keptFolder, gProgramFolder, sizeof keptFolder);
    CopyText(gProgramFolder, (folder_ + "/").c_str(), sizeof gProgramFolder);
    FreeNewSymbolLibrary();
    filter->autoSymbol = 0;
    filter->blockSymbol = oldSymbol;
    dialogs["SYMBOL_NEW_DLG"] = "select 134 0; press IDOK";  // a rectangle of two pins
  }
  void TearDown() override {
    FreeNewSymbolLibrary();
    CopyText(gProgramFolder, keptFolder, sizeof gProgramFolder);
    SubcircuitSymbols::TearDown();
  }
  int DialogsSeen() const {
    int n = 0;
    for (const auto& r : hook_.seen) n += r.kind == "dialog";
    return n;
  }
  int TableKind(const SymbolRecord* symbol) const {
    const int index = FindSymbolTableIndex(symbol);
    return index < 0 ? -1 : gSymbolTable.entries[index].kind;
  }
  char keptFolder[512] = "";
};

TEST_F(SubcircuitSymbolsByDialog, GetSymbolAsksAboutPinsAndReplacing) {
  struct Case {
    const char* name;
    const char* shape;  // line of the Auto shapes list: 0 rectangle (2 pins), 6 AND gate (3 pins)
    std::deque<std::string> answers;
    int result, mismatchAsked, replaceAsked;
    const char* symbolName;
  };
  const Case cases[] = {
      {"filter", "6", {"IDCANCEL"}, 0, 1, 0, ""},
      {"filter", "6", {"IDOK", "IDNO"}, 0, 1, 1, ""},
      {"filter", "0", {"IDYES"}, 1, 0, 1, "XFILTER"},
      {"xamp", "0", {"IDYES"}, 1, 0, 1, "XAMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " shape " + c.shape);
    hook_.Clear();
    hook_.boxAnswers = c.answers;
    dialogs["SYMBOL_NEW_DLG"] = std::string("select 134 ") + c.shape + "; press IDOK";
    ResetBlockEditCopy();
    CopyText(gBlockEditCopy.name, c.name, sizeof gBlockEditCopy.name);
    gBlockEditCopy.ioPinCount = 2;
    gBlockEditCopy.blockSymbol = oldSymbol;
    EXPECT_EQ(GetSubcircuitSymbol(nullptr), c.result);
    EXPECT_EQ(hook_.Count("Symbol number of pins does not match subcircuit"), c.mismatchAsked);
    EXPECT_EQ(hook_.Count("Would you like to replace the existing subcircuit symbol FILTER?"), c.replaceAsked);
    if (c.result) {
      ASSERT_NE(gBlockEditCopy.blockSymbol, oldSymbol);
      EXPECT_STREQ(gBlockEditCopy.blockSymbol->name, c.symbolName);
      EXPECT_EQ(gBlockEditCopy.blockSymbol->pinCount, 2);
      // Nothing else holds it: ResetBlockEditCopy below frees it.
    } else {
      EXPECT_EQ(gBlockEditCopy.blockSymbol, oldSymbol);
    }
    ResetBlockEditCopy();
  }
}

TEST_F(SubcircuitSymbolsByDialog, NewChangeGivesTheBlockAndItsInstancesTheSymbol) {
  PartRecord* x1 = PartUsing("FILTER");
  ASSERT_NE(x1, nullptr);
  hook_.boxAnswers = {"IDYES"};
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 286);
  EXPECT_EQ(hook_.Count("Would you like to replace the existing subcircuit symbol FILTER?"), 1);
  EXPECT_EQ(hook_.Count("Subcircuit symbol: XFILTER\nadded/replaced to symbols in use list."), 1);
  SymbolRecord* made = filter->blockSymbol;
  ASSERT_NE(made, oldSymbol);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "XFILTER");
  EXPECT_EQ(x1->symbol, made);
  EXPECT_EQ(TableKind(made), SYMBOL_USE_BLOCK);
  EXPECT_EQ(filter->ioPinCount, 2);
  EXPECT_GT(gDocumentModified, 0);

  // The top-level block is no subcircuit: nothing is asked.
  hook_.Clear();
  gCurrentBlock = gBlockList;
  ChangeBlockSymbolByDialog(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit not selected"), 1);
  EXPECT_EQ(DialogsSeen(), 0);
}

TEST_F(SubcircuitSymbolsByDialog, StandaloneAndHierarchySymbols) {
  PartRecord* x1 = PartUsing("FILTER");
  // With the top-level block current, "New/Change..." makes a symbol of no block.
  gCurrentBlock = gBlockList;
  const int before = gSymbolTable.count;
  HandleSubcircuitSymbolCommand(nullptr, nullptr, 286);
  EXPECT_EQ(hook_.Count("Subcircuit symbol: X\nadded to symbols in use list."), 1);
  ASSERT_EQ(gSymbolTable.count, before + 1);
  EXPECT_EQ(gSymbolTable.entries[before].kind, SYMBOL_USE_GENERATED);
  EXPECT_STREQ(gSymbolTable.entries[before].symbol->name, "X");
  EXPECT_EQ(gBlockList->blockSymbol, nullptr);

  // A hierarchical schematic's block without the automatic symbol: the new-symbol dialog, and
  // no part changes.
  hook_.Clear();
  gIsHierarchyDocument = 1;
  gBlockList->autoSymbol = 0;
  RunHierarchyCommand(nullptr, nullptr, 302);
  ASSERT_NE(gBlockList->blockSymbol, nullptr);
  EXPECT_EQ(TableKind(gBlockList->blockSymbol), SYMBOL_USE_BLOCK);
  EXPECT_EQ(hook_.Count("Hierarchical schematic symbol: X"), 1);
  EXPECT_EQ(x1->symbol, oldSymbol);
  gIsHierarchyDocument = 0;
}

}  // namespace
