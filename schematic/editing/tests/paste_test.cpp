// Copy, Cut and Paste through the paste buffer: the references and names a pasted group gets,
// pastes into another page and another document, single objects, and the refusals.
#include <set>
#include "core/pagecommands.h"
#include "edit_ops_support.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"

namespace {

class PasteTest : public EditOpsTest {
 protected:
  // Pastes the buffer with its frame centred on (x, y).
  void PasteAt(int x, int y) {
    Command(229);
    ASSERT_EQ(gEditState, 20);
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(gEditState, -1);
  }
  // A power rail VCC on the top level at (48, 240), drawn with the resistor's shape.
  PartRecord* AddRail() {
    SymbolRecord* rail = CloneSymbolRecord(PartNamed("R1")->symbol);
    std::snprintf(rail->name, sizeof rail->name, "VCC");
    rail->kind = SYMBOL_KIND_POWER_RAIL;
    EXPECT_TRUE(AppendSymbolToTable("VCC", rail, SYMBOL_USE_LIBRARY));
    PartRecord* p = NewPart();
    p->symbol = rail;
    std::snprintf(p->reference, sizeof p->reference, "VCC");
    std::snprintf(p->symbolName, sizeof p->symbolName, "VCC");
    p->position[0] = 48, p->position[1] = 240;
    std::copy(rail->region, rail->region + 4, p->region);
    p->pins = NewPartPins(rail);
    p->owner = gBlockList;
    return p;
  }
  std::multiset<std::string> References() const {
    std::multiset<std::string> out;
    for (PartRecord* p = gPartList.head; p != nullptr; p = p->next) out.insert(p->reference);
    return out;
  }
  void SelectGroup(std::initializer_list<PartRecord*> parts) {
    Command(222);
    for (PartRecord* p : parts) p->selected = 1, p->color = gSelectionColor;
    gSelectedCount = static_cast<int>(parts.size());
  }
};

TEST_F(PasteTest, PastedGroupsTakeNewNumbersExceptRailsAndSubcircuitParts) {
  struct Case {
    const char* what;
    std::function<void()> select;
    int x, y;
    std::multiset<std::string> references;  // every part of the page after the paste
    const char* blockName;                  // the pasted block's name, or none
    const char* answer;                     // the new-name dialog's answer
  };
  const std::vector<Case> cases = {
      {"a resistor of the top level takes the next top-level number",
       [this] { SelectGroup({PartNamed("R1")}); }, 64, 160, {"R1", "R2", "R3", "R3"}, nullptr, nullptr},
      {"two resistors take two numbers", [this] { SelectGroup({PartNamed("R1"), PartNamed("R2")}); }, 96, 160,
       {"R1", "R2", "R3", "R3", "R4"}, nullptr, nullptr},
      {"a power rail keeps its name", [this] { SelectGroup({AddRail(), PartNamed("R1")}); }, 96, 280,
       {"R1", "R2", "R3", "R3", "VCC", "VCC"}, nullptr, nullptr},
      {"a subcircuit keeps its references and is renamed as asked", [this] { SelectSubcircuit(); }, 600, 200,
       {"R1", "R2", "R3", "R3"}, "AMP2", "set 100 AMP2; press IDOK"},
      {"a subcircuit whose renaming is cancelled keeps its name", [this] { SelectSubcircuit(); }, 600, 200,
       {"R1", "R2", "R3", "R3"}, "FILTER", "press IDCANCEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    if (c.answer != nullptr) answers_["INPUT_TEXT_DLG"] = c.answer;
    c.select();
    Command(228);
    PasteAt(c.x, c.y);
    EXPECT_EQ(References(), c.references);
    if (c.blockName != nullptr) {
      ASSERT_EQ(gBlockCount, 3);
      const CircuitBlock* pasted = gBlockList->next->next;
      EXPECT_STREQ(pasted->name, c.blockName);
      ASSERT_NE(pasted->symbolDefinition, nullptr);
      EXPECT_STREQ(pasted->symbolDefinition->name, (std::string("X") + c.blockName).c_str());
      // The block's own objects came with it: its resistor, wire, label and text.
      int owned = 0;
      for (PartRecord* p = gPartList.head; p != nullptr; p = p->next) owned += p->owner == pasted;
      for (WireSegment* w = gWireList.head; w != nullptr; w = w->next) owned += w->owner == pasted;
      for (NodeLabel* l = gLabelList.head; l != nullptr; l = l->next) owned += l->owner == pasted;
      for (TextObject* t = gTextList.head; t != nullptr; t = t->next) owned += t->owner == pasted;
      EXPECT_EQ(owned, 4);
      EXPECT_EQ(BoxesWith("dialog|INPUT_TEXT_DLG"), 1);
    }
    answers_.clear();
    seen_.clear();
  }
}

TEST_F(PasteTest, CopyInAllModeOrdersTheEntriesByBlock) {
  Open();
  Command(225);
  Command(228);
  std::vector<int> kinds;
  for (PasteEntry* e = gPasteBuffer.first; e != nullptr; e = e->next) kinds.push_back(e->kind);
  // Top level: R1, R2; the dot; four wires; the label OUT; the text; the line. Then the block
  // with R3, its wire, N1 and its text.
  EXPECT_EQ(kinds, (std::vector<int>{1, 1, 2, 3, 3, 3, 3, 4, 5, 8, 6, 1, 3, 4, 5}));
  EXPECT_EQ(gPasteBuffer.block.index, 0);
}

TEST_F(PasteTest, PastingTwiceGivesTwoCopiesAndTheBufferSurvivesANewDocument) {
  Open();
  SelectGroup({PartNamed("R1")});
  Command(228);
  PasteAt(64, 160);
  PasteAt(64, 240);
  EXPECT_EQ(References(), (std::multiset<std::string>{"R1", "R2", "R3", "R3", "R4"}));
  // Into another page.
  ASSERT_EQ(AddPage(), 1);
  EXPECT_EQ(gPartList.count, 0);
  PasteAt(64, 160);
  ASSERT_EQ(gPartList.count, 1);
  // The top levels of all pages count: R1 to R4 are in use on page 1.
  EXPECT_STREQ(gPartList.head->reference, "R5");
  EXPECT_EQ(gPartList.head->symbol, FindSymbolInTable("RES", -1));
  // Into another document: the symbol comes from the buffer's own copy.
  ASSERT_EQ(OpenSchematicFile((std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/schematic/core/tests/fixtures/schfile/empty.qvc").c_str(), 0), 1);
  ASSERT_EQ(gPartList.count, 0);
  Command(181);
  PasteAt(64, 160);
  ASSERT_EQ(gPartList.count, 1);
  ASSERT_NE(gPartList.head->symbol, nullptr);
  EXPECT_STREQ(gPartList.head->symbol->name, "RES");
  EXPECT_EQ(gPartList.head->pins[0].node, -1);
  const std::string saved = Save("other.qvc");
  EXPECT_NE(saved.find("<SYMBOL text=\"RES\">"), std::string::npos);
  EXPECT_NE(saved.find("<REF text=R1>"), std::string::npos);
}

TEST_F(PasteTest, SingleObjectsCutAndPaste) {
  Open();
  gAutoJunctionMode = 0;  // the dot stays when the wire beside it goes
  // A cut wire comes back where it is put down, with its length.
  Click(128, 64);
  ASSERT_NE(gSelectedObjects.wire, nullptr);
  Command(227);
  EXPECT_EQ(gPasteBuffer.kind, PASTE_WIRE);
  const int wires = gWireList.count;
  Command(229);
  ASSERT_EQ(gEditState, 23);
  Mouse(WM_MOUSEMOVE, 64, 320);
  Mouse(WM_LBUTTONDOWN, 64, 320);
  ASSERT_EQ(gWireList.count, wires + 1);
  const WireSegment* w = gWireList.tail;
  EXPECT_EQ((std::vector<int>{w->x1, w->y1, w->x2, w->y2}), (std::vector<int>{48, 320, 80, 320}));
  // A cut junction dot is deleted and not kept.
  Click(112, 64);
  ASSERT_NE(gSelectedObjects.junction, nullptr);
  Command(227);
  EXPECT_EQ(gPasteBuffer.kind, 0);
  seen_.clear();
  // Nothing in the buffer and nothing on the clipboard: Paste reads the clipboard and says so.
  Command(229);
  Command(244);
  EXPECT_EQ(BoxesWith("Cannot retrieve clipboard paste data"), 2);
}

TEST_F(PasteTest, RefusalsLeaveThePageAlone) {
  Open();
  seen_.clear();
  Command(228);  // nothing selected
  EXPECT_EQ(BoxesWith("Nothing selected"), 1);
  SelectGroup({PartNamed("R1")});
  Command(228);
  const std::string before = Save("before.qvc");
  gPasteBuffer.scale = 2;
  Command(229);
  EXPECT_EQ(BoxesWith("Paste object(s) symbol scale, x2, is not compatible"), 1);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(gUndoBuffer.kind, 0);
  EXPECT_EQ(Save("after.qvc"), before);
  // Copy in subcircuit mode with the top level current.
  Command(224);
  gCurrentBlock = gBlockList;
  PartNamed("R1")->selected = 1;
  gSelectedCount = 1;
  Command(228);
  EXPECT_EQ(BoxesWith("No SUBCKT selected"), 1);
  EXPECT_EQ(BoxesWith("Nothing selected"), 2);
}

TEST_F(PasteTest, RotateMirrorAndFlipStepsReturnToTheSymbolsOrientation) {
  Open();
  PartRecord* r1 = PartNamed("R1");
  auto turn = [&](int id) {
    Click(64, 64);
    ASSERT_EQ(gSelectedPart, r1);
    Command(id);
  };
  turn(234);
  EXPECT_EQ(r1->rotationCount, 1);
  EXPECT_EQ((std::vector<int>(r1->region, r1->region + 4)), (std::vector<int>{-8, -16, 8, 16}));
  turn(235);
  turn(234);
  turn(234);
  EXPECT_EQ(r1->rotationCount, 4);
  turn(234);  // the fourth quarter turn clears the mirror too
  EXPECT_EQ(r1->rotationCount, 0);
  EXPECT_EQ((std::vector<int>(r1->region, r1->region + 4)), (std::vector<int>{-16, -8, 16, 8}));
  for (int i = 0; i < 8; i++) turn(i % 2 ? 235 : 236);
  EXPECT_EQ(r1->rotationCount, 8);
  turn(235);
  EXPECT_EQ(r1->rotationCount, 0);
  // A symbol that may not turn.
  r1->symbol->rotatable = 0;
  seen_.clear();
  turn(234);
  EXPECT_EQ(BoxesWith("Rotation not allowed for this part"), 1);
  EXPECT_EQ(r1->rotationCount, 0);
}

}  // namespace
