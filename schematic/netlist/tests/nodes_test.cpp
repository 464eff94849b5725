// Node numbering: table sizes, generated names after numeric labels, blocks without parts, and
// the modes that write into the cross-reference file or ask.
#include <gtest/gtest.h>

#include "core/tests/schfile_support.h"
#include "editing/sheetwindow.h"
#include "netlist/mapfile.h"
#include "netlist/netlist.h"
#include "netlist/nodes.h"

namespace {

using namespace schfile;

class NodesTest : public DocumentTest {
 protected:
  SymbolRecord* res = nullptr;
  void SetUp() override {
    DocumentTest::SetUp();
    gSheetScale = 1;
    gPageViewSettings.scale = 1;
    res = AddSymbol("RES");
  }
  // Numbering only, every block renumbered as after an edit.
  static int Renumber() {
    gRenumberAllBlocks = 1;
    return NumberCircuitNodes(0);
  }
  // Two-pin parts in a row, each pin open.
  void Parts(int n, CircuitBlock* owner) {
    for (int i = 0; i < n; i++) {
      PartRecord* p = AddPart(res, ("R" + std::to_string(i + 1)).c_str(), 104 + 64 * i, 104);
      p->owner = owner;
    }
  }
};

TEST_F(NodesTest, APageWithoutPartsIsLeftAlone) {
  AddWire(0, 0, 40, 0);
  gBlockList->nodeCapacity = 7;
  EXPECT_EQ(NumberCircuitNodes(1), 0);
  EXPECT_EQ(gBlockList->nodeCapacity, 7);
  EXPECT_TRUE(hook_.Boxes().empty());
}

TEST_F(NodesTest, TableSizes) {
  Parts(5, gBlockList);
  EXPECT_EQ(Renumber(), 2);
  EXPECT_EQ(gBlockList->nodeCapacity, 128);
  FreeAllParts();
  Parts(16, gBlockList);  // 32 pins: the table holds them and ground
  EXPECT_EQ(Renumber(), 2);
  EXPECT_EQ(gBlockList->nodeCapacity, 33);
  EXPECT_EQ(gBlockList->nodeCount, 33);
  // Mode 0 asks nothing about the 32 open pins.
  EXPECT_TRUE(hook_.Boxes().empty());
}

TEST_F(NodesTest, GeneratedNamesFollowNumericLabels) {
  struct Case {
    const char* label;
    const char* firstGenerated;
  } cases[] = {{"120", "121"}, {"99", "100"}, {"OUT", "100"}};
  for (const auto& c : cases) {
    FreeAllParts();
    FreeLiveObjectLists();
    gPageInfo[0].firstNode = 100;
    Parts(1, gBlockList);
    // R1's second pin sits on a labelled wire; its first pin is open and gets the first number.
    WireSegment* w = AddWire(120, 104, 160, 104);
    NodeLabel* l = AddLabel(c.label, 140, 104);
    w->label = l;
    EXPECT_EQ(Renumber(), 2);
    LoadBlockNodeTable();
    PartRecord* r1 = gPartList.head;
    EXPECT_STREQ(NodeName(r1->pins[1].node), c.label);
    EXPECT_STREQ(NodeName(r1->pins[0].node), c.firstGenerated) << c.label;
  }
}

TEST_F(NodesTest, ASubcircuitWithWiresButNoParts) {
  Parts(1, gBlockList);
  AddWire(120, 104, 160, 104);  // R1's second pin is connected
  CircuitBlock* sub = NewCircuitBlock();
  CopyText(sub->name, "EMPTY", sizeof sub->name);
  AddWire(400, 400, 440, 400)->owner = sub;
  EXPECT_EQ(Renumber(), 0);
  EXPECT_TRUE(hook_.Boxes().empty());
  hook_.boxAnswers = {"IDOK"};
  EXPECT_EQ(NumberCircuitNodes(1), 2);
  ASSERT_FALSE(hook_.Boxes().empty());
  EXPECT_EQ(hook_.Boxes().front(), "Page 1 subcircuit EMPTY contains floating wire at (400,400) to (440,400)");
  AddWire(400, 440, 440, 440)->owner = sub;
  hook_.Clear();
  NumberCircuitNodes(1);
  EXPECT_EQ(hook_.Boxes().front(), "Page 1 subcircuit EMPTY contains 2 floating wires");
}

TEST_F(NodesTest, OnlyNetlistModeWritesTheCrossReferenceFile) {
  Parts(1, gBlockList);
  ASSERT_EQ(OpenNetlistMapFile(Path("x.CIR").c_str()), 1);
  hook_.boxAnswers = {"IDOK"};
  EXPECT_EQ(Renumber(), 2);
  EXPECT_TRUE(hook_.Boxes().empty());
  EXPECT_EQ(NumberCircuitNodes(1), 2);
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{"2 open pins - see MAP file"});
  CloseNetlistMapFile();
  const std::string map = ReadFile(Path("x.MAP"));
  EXPECT_EQ(map.find("WARNING: pin R1(1)"), map.rfind("WARNING: pin R1(1)"));  // the second run's lines only
  EXPECT_NE(map.find("WARNING: pin R1(1) node name 1 open\n\nWARNING: pin R1(2) node name 2 open\n\n"),
            std::string::npos);
}

TEST_F(NodesTest, RailsInsideASubcircuitAreNamedLikeTopLevelRails) {
  SymbolRecord* rail = AddSymbol("RAIL");
  rail->kind = SYMBOL_KIND_POWER_RAIL;
  rail->pinCount = 1;
  rail->pins[0] = SymbolPin{3, 0, 8, 0, 1, 0, ""};
  CircuitBlock* sub = NewCircuitBlock();
  CopyText(sub->name, "AMP", sizeof sub->name);
  for (const char* name : {"+5V", "12V", "VDD"}) {
    static int x = 400;
    PartRecord* r = AddPart(rail, name, x, 400);
    CopyText(r->value, "5", sizeof r->value);
    r->owner = sub;
    PartRecord* load = AddPart(res, (std::string("R") + name).c_str(), x + 16, 408);
    load->owner = sub;
    x += 64;
  }
  Parts(1, gBlockList);
  hook_.fallback = "IDOK";
  SetDocumentName(Path("sub.qvc").c_str());
  gAnalysisStatus = 0;
  CompileNetlist(1);
  const std::string netlist = ReadFile(gCompanionNames.netlist);
  EXPECT_NE(netlist.find("\nV+5V +5V 0 5\n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\nV12V 12V 0 5\n"), std::string::npos) << netlist;
  EXPECT_NE(netlist.find("\nVDD VDD 0 5\n"), std::string::npos) << netlist;
}

}  // namespace
