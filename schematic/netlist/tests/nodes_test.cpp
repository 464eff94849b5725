// Node numbering: table sizes, generated names after numeric labels, blocks without parts, and
// the modes that write into the cross-reference file or ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// More nodes than the pins foresee: 200 wires apart from each other and from R1. Wires are
// numbered first, in list order, then R1's open pins; names go to part pins first. The table
// grows 32 entries past the number that did not fit, and a numbering again on the table it
// leaves gives the same nodes, with nothing left over from the first (a label taken away).
TEST_F(NodesTest, FloatingWiresPastThePinCount) {
  Parts(1, gBlockList);
  std::vector<WireSegment*> wires;
  for (int i = 0; i < 200; i++) wires.push_back(AddWire(0, 400 + 16 * i, 40, 400 + 16 * i));
  NodeLabel* label = AddLabel("OUT", 20, 400 + 16 * 7);  // on the eighth wire
  for (int run = 0; run < 3; run++) {
    if (run == 2) label->owner = nullptr;  // no longer in the block
    ASSERT_EQ(Renumber(), 2) << run;
    EXPECT_EQ(gBlockList->nodeCapacity, 224) << run;  // 128 for three entries, then 160, 192, 224
    EXPECT_EQ(gBlockList->nodeCount, 203) << run;
    LoadBlockNodeTable();
    PartRecord* r1 = gPartList.head;
    EXPECT_EQ(r1->pins[0].node, 201) << run;
    EXPECT_EQ(r1->pins[1].node, 202) << run;
    EXPECT_STREQ(NodeName(201), "1") << run;
    EXPECT_STREQ(NodeName(202), "2") << run;
    int generated = 3;
    for (int i = 0; i < 200; i++) {
      EXPECT_EQ(wires[i]->node, i + 1) << run << " wire " << i;
      const CircuitNode& n = gNodeTable[i + 1];
      EXPECT_EQ(n.connections, 1) << run << " wire " << i;
      EXPECT_EQ(n.pins, 0) << run << " wire " << i;
      EXPECT_EQ(n.labelIndex, -1) << run << " wire " << i;
      const std::string expected = i == 7 && run < 2 ? "OUT" : std::to_string(generated++);
      EXPECT_EQ(std::string(n.name), expected) << run << " wire " << i;
    }
    for (int n = 203; n < gBlockList->nodeCapacity; n++) {
      EXPECT_EQ(gNodeTable[n].connections, 0) << run << " entry " << n;
      EXPECT_EQ(gNodeTable[n].name[0], '\0') << run << " entry " << n;
    }
  }
}

// A table whose byte count the allocator cannot hold is refused and reported, never made smaller
// than asked.
TEST_F(NodesTest, ATableTooBigForTheAllocatorIsRefused) {
  for (int capacity : {30000000, 60000000, 100000000}) {
    gNodeTable = nullptr;  // whatever an earlier test left belonged to its document
    gNodeTableCapacity = 0;
    hook_.Clear();
    EXPECT_EQ(ResetNodeTable(capacity), 0) << capacity;
    EXPECT_EQ(gNodeTable, nullptr) << capacity;
    ASSERT_EQ(hook_.Boxes().size(), 1u) << capacity;
    EXPECT_EQ(hook_.Boxes().front().rfind("Cannot allocate memory.", 0), 0u) << hook_.Boxes().front();
  }
  EXPECT_EQ(ResetNodeTable(32), 1);
  EXPECT_EQ(gNodeTableCapacity, 32);
  FreeNodeTable();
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
