// Reference designators over two sheets and a subcircuit: next numbers, deletion, renumbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pages.h"
#include "netlist/blocks.h"
#include "parts/designators.h"
#include "parts/partrecords.h"
#include "testsupport.h"

namespace {

SymbolRecord MakeSymbol(const char* name, const char* prefix, int kind) {
  SymbolRecord s;
  InitSymbolRecord(&s);
  CopyText(s.name, name, sizeof(s.name));
  CopyText(s.referencePrefix, prefix, sizeof(s.referencePrefix));
  s.kind = kind;
  return s;
}

struct Document : ::testing::Test {
  SymbolRecord resistor = MakeSymbol("R", "R", SYMBOL_KIND_PART);
  SymbolRecord transistor = MakeSymbol("QN", "", SYMBOL_KIND_PART);
  SymbolRecord subcircuit = MakeSymbol("U7400", "X", SYMBOL_KIND_PART);
  SymbolRecord pin = MakeSymbol("PINR", "", SYMBOL_KIND_IO_PIN);
  SymbolRecord label = MakeSymbol("LABELL", "", SYMBOL_KIND_NODE_LABEL);

  void SetUp() override {
    InitPageTables();
    ResetCircuitBlocks();
  }
  void TearDown() override {
    SavePageLists(gCurrentPage);
    for (int page = 0; page < gPageCount; page++) {
      gCurrentPage = page;
      LoadPageLists(page);
      FreeAllParts();
      FreeCircuitBlocks();
    }
    InitPageTables();
  }
  PartRecord* Add(SymbolRecord* symbol, const char* reference, CircuitBlock* owner = nullptr) {
    PartRecord* part = NewPart();
    part->symbol = symbol;
    CopyText(part->symbolName, symbol->name, sizeof(part->symbolName));
    CopyText(part->reference, reference, sizeof(part->reference));
    part->owner = owner ? owner : gBlockList;
    return part;
  }
  // Stores the current sheet and shows another one, made fresh when it was never used.
  void GoToPage(int page) {
    SavePageLists(gCurrentPage);
    if (page >= gPageCount) gPageCount = page + 1;
    if (LoadPageLists(page)) return;
    gCurrentPage = page;
    gPartList = {};
    gBlockList = gBlockListTail = nullptr;
    gBlockCount = 0;
    ResetCircuitBlocks();
  }
  // What placement does with a new part: the next number, then the counter takes it.
  std::string Place(SymbolRecord* symbol, CircuitBlock* owner = nullptr) {
    PartRecord* part = Add(symbol, "", owner);
    int slot = -1;
    int number = GetNextDesignatorNumber(part, &slot);
    if (number == 0) number = 1;
    SetPartReferenceNumber(part, number);
    SetDesignatorCounter(slot, number);
    return part->reference;
  }
  std::vector<std::string> References(int page) {
    SavePageLists(gCurrentPage);
    std::vector<std::string> out;
    for (PartRecord* p = gPageTable[page].parts.head; p; p = p->next) out.push_back(p->reference);
    return out;
  }
};

TEST_F(Document, NumbersRunAcrossSheetsAndSubcircuitsCountOnTheirOwn) {
  Add(&resistor, "R1");
  Add(&resistor, "R2");
  Add(&resistor, "R10000");  // outside 1..9999: does not count
  Add(&resistor, "R0");
  GoToPage(1);
  Add(&resistor, "R7");
  GoToPage(0);
  EXPECT_EQ(Place(&resistor), "R8");
  EXPECT_EQ(Place(&transistor), "Q1");
  EXPECT_EQ(Place(&pin), "P1");
  PartRecord* node = Add(&label, "");
  EXPECT_EQ(GetNextDesignatorNumber(node, nullptr), 0);

  // A subcircuit block numbers its own parts.
  CircuitBlock* block = NewCircuitBlock();
  CopyText(block->name, "AMP", sizeof(block->name));
  Add(&resistor, "R1", block);
  Add(&resistor, "R5", block);
  gCurrentBlock = block;
  EXPECT_EQ(Place(&resistor, block), "R6");
  gCurrentBlock = gBlockList;

  // Deleting the highest top-level part gives its number back; sheet 2 still holds R7.
  PartRecord* r8 = nullptr;
  for (PartRecord* p = gPartList.head; p; p = p->next)
    if (std::string(p->reference) == "R8") r8 = p;
  ASSERT_NE(r8, nullptr);
  RemovePartFromCircuit(r8);
  EXPECT_TRUE(gBlockList->renumber);
  EXPECT_EQ(Place(&resistor), "R8");
  GoToPage(1);
  EXPECT_EQ(Place(&resistor), "R9");
}

TEST_F(Document, RenumberingFollowsListOrderOverAllSheets) {
  Add(&resistor, "R5");
  Add(&resistor, "R9");
  Add(&subcircuit, "U3");  // counts under U, takes the letter of its symbol
  Add(&label, "");
  Add(&resistor, "");  // no number: kept
  CircuitBlock* block = NewCircuitBlock();
  Add(&resistor, "R4", block);  // subcircuit parts are kept
  GoToPage(1);
  Add(&resistor, "R2");
  Add(&subcircuit, "U1");
  GoToPage(0);
  testsupport::Boxes boxes;
  RenumberAllParts();
  EXPECT_EQ(References(0), (std::vector<std::string>{"R1", "R2", "X1", "", "", "R4"}));
  EXPECT_EQ(References(1), (std::vector<std::string>{"R3", "X2"}));
  // The counters now continue from the renumbered references on either sheet.
  EXPECT_EQ(Place(&resistor), "R4");
  GoToPage(1);
  EXPECT_EQ(Place(&resistor), "R5");
}

TEST_F(Document, SlotsFollowTheDesignatorLetterTable) {
  PartRecord* part = Add(&resistor, "");
  struct Case {
    const char* reference;
    int slot;
  };
  for (Case c : {Case{"B1", 0}, Case{"R3", 15}, Case{"P2", 23}, Case{"A9", 24}, Case{"Y1", 25}, Case{"r1", -1},
                 Case{"", 15}}) {
    CopyText(part->reference, c.reference, sizeof(part->reference));
    EXPECT_EQ(GetDesignatorIndex(part), c.slot) << c.reference;
  }
  EXPECT_EQ(GetReferenceNumber("R12"), 12);
  EXPECT_EQ(GetReferenceNumber("RX5"), 0);
  EXPECT_EQ(GetReferenceNumber("R12A"), 12);
}

}  // namespace
