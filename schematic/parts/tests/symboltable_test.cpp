// Symbols in use: capacity and growth, sharing of equal symbols, purge and merge over all pages.
#include <gtest/gtest.h>

#include <cstring>

#include "core/pages.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "testsupport.h"

namespace {

// Checks the table of symbols in use and how parts follow when its entries are merged, replaced or
// released. Symbol builds small records on the heap, which reach the table in two ways:
// AddSymbolToTable stores a copy or shares an equal entry, so the test still frees its source,
// while AppendSymbolToTable takes over the record it is given. The later tests hang parts on these
// entries and then purge, repoint or reload, following the symbol pointers of the parts. Pages,
// blocks and table are global, so the fixture empties them around each test.
SymbolRecord* Symbol(const char* name, const char* value, int pins = 2) {
  SymbolRecord* s = NewSymbolRecord();
  CopyText(s->name, name, sizeof(s->name));
  CopyText(s->value, value, sizeof(s->value));
  s->kind = SYMBOL_KIND_PART;
  const int region[4] = {0, -8, 48, 8};
  std::memcpy(s->region, region, sizeof(region));
  ParseDrawCommandList("M(0,0);V(48,0)", s, 0);
  s->pinCount = pins;
  s->pins = static_cast<SymbolPin*>(std::calloc(pins, sizeof(SymbolPin)));
  for (int i = 0; i < pins; i++) {
    InitSymbolPin(&s->pins[i]);
    s->pins[i].kind = 2;
    s->pins[i].x = 48 * i;
  }
  return s;
}

struct Table : ::testing::Test {
  void SetUp() override {
    InitPageTables();
    ResetCircuitBlocks();
    ASSERT_EQ(InitSymbolTable(0), 1);
  }
  // Parts hold pointers into the table, so they are freed before the table is emptied.
  void TearDown() override {
    FreeAllParts();
    FreeCircuitBlocks();
    InitSymbolTable(0);
    InitPageTables();
  }
};

TEST_F(Table, CapacityFollowsTheExpectedCountAndGrowsBySixteen) {
  testsupport::Boxes boxes;
  struct Case {
    int expected, result, capacity;
  };
  // An expected 0 gives the starting capacity of 128, 200 gives 200 + 16 = 216, and 1001 is past
  // the limit, which leaves a capacity of 0.
  for (Case c : {Case{0, 1, 128}, Case{200, 1, 216}, Case{1001, 0, 0}}) {
    EXPECT_EQ(InitSymbolTable(c.expected), c.result);
    EXPECT_EQ(gSymbolTable.capacity, c.capacity);
  }
  EXPECT_TRUE(boxes.Saw("Symbol count in use 1001 - exceeds limit"));
  InitSymbolTable(0);
  // Reads the key counter instead of assuming where it starts, since the checks below need only
  // consecutive keys.
  const int firstKey = gSymbolTable.lastKey + 1;
  // One symbol more than the 128 places forces a single growth step to 128 + 16 = 144. The names
  // are equal and the values differ, so the entries can be told apart by value.
  for (int i = 0; i < 129; i++) ASSERT_EQ(AppendSymbolToTable("S", Symbol("S", std::to_string(i).c_str()), 4), 1);
  EXPECT_EQ(gSymbolTable.capacity, 144);
  EXPECT_EQ(gSymbolTable.count, 129);
  EXPECT_EQ(gSymbolTable.entries[128].sequenceKey, firstKey + 128);
  EXPECT_STREQ(gSymbolTable.entries[128].symbol->value, "128");
  // Counts the entries with this name that came before it, so the last of 129 has 128.
  EXPECT_EQ(gSymbolTable.entries[128].sameNameCount, 128);
  EXPECT_EQ(gSymbolTable.entries[5].inUse, 0);  // only library entries start in use
  EXPECT_EQ(gSymbolTable.entries[100].symbol, FindSymbolByKey(firstKey + 100, "s"));
}

TEST_F(Table, EqualSymbolsOfOneKindAreShared) {
  SymbolRecord* library = Symbol("R", "1K");
  int first = -1, second = -1, third = -1;
  SymbolRecord* a = AddSymbolToTable("R", library, SYMBOL_USE_LIBRARY, &first);
  SymbolRecord* b = AddSymbolToTable("r", library, SYMBOL_USE_LIBRARY, &second);
  // The same symbol under another kind of use gets an entry of its own, so the count ends at 2
  // after three calls.
  SymbolRecord* c = AddSymbolToTable("R", library, SYMBOL_USE_APPLICATION, &third);
  EXPECT_NE(a, library);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first, second);
  EXPECT_NE(c, a);
  EXPECT_EQ(gSymbolTable.count, 2);
  EXPECT_EQ(FindSymbolInTable("r", -1), a);
  AppendSymbolToTable("LIB;described", Symbol("LIB", ""), SYMBOL_USE_LIBRARY);
  EXPECT_EQ(FindSymbolInTable("lib", -1), gSymbolTable.entries[2].symbol);  // entry names are cut at ';'
  // With a null name the entry is found by its table index alone.
  EXPECT_EQ(FindSymbolInTable(nullptr, third), c);
  EXPECT_EQ(IsValidSymbolPointer(a, 0), 1);
  // A record counts as valid only when the table holds that very pointer; an equal symbol outside
  // it does not.
  EXPECT_EQ(IsValidSymbolPointer(library, 0), 0);
  FreeSymbolRecord(library);
}

TEST_F(Table, PurgeReleasesUnusedLibrarySymbolsAndMergesEqualOnes) {
  testsupport::Boxes boxes;
  int index;
  SymbolRecord* source = Symbol("R", "1K");
  SymbolRecord* used = AddSymbolToTable("R", source, SYMBOL_USE_LIBRARY, &index);
  // Appending skips the search for an equal entry that AddSymbolToTable makes, which is the way to
  // get a duplicate into the table.
  AppendSymbolToTable("R", CloneSymbolRecord(source), SYMBOL_USE_LIBRARY);  // an equal duplicate
  SymbolRecord* duplicate = gSymbolTable.entries[1].symbol;
  AppendSymbolToTable("C", Symbol("C", "1U"), SYMBOL_USE_LIBRARY);        // unused: released
  AppendSymbolToTable("U1", Symbol("U1", ""), SYMBOL_USE_GENERATED);       // unused but kept
  SymbolRecord* block = Symbol("XAMP", "");
  AppendSymbolToTable("XAMP", block, SYMBOL_USE_BLOCK);
  SymbolRecord* oldBlock = Symbol("XOLD", "");
  AppendSymbolToTable("XOLD", oldBlock, SYMBOL_USE_BLOCK);
  // The reference from a block is what keeps XAMP; no part uses it.
  gBlockList->blockSymbol = block;
  PartRecord* p1 = NewPart();
  p1->symbol = used;
  PartRecord* p2 = NewPart();
  p2->symbol = duplicate;
  p2->pins = NewPartPins(duplicate);
  // Taken once all records exist, so the difference after the purge counts just the releases: the
  // duplicate R, C and XOLD. Six entries less three leaves the 3 checked below.
  const int before = gSymbolRecordCount;

  EXPECT_EQ(DeleteTableSymbol(0), 0);
  EXPECT_TRUE(boxes.Saw("Symbol is in use - cannot be deleted"));
  PurgeUnusedSymbols();
  EXPECT_EQ(gSymbolTable.count, 3);
  EXPECT_EQ(p2->symbol, used);  // merged into the first
  EXPECT_EQ(p1->symbol, used);
  EXPECT_EQ(FindSymbolInTable("C", -1), nullptr);
  EXPECT_NE(FindSymbolInTable("U1", -1), nullptr);
  EXPECT_EQ(FindSymbolInTable("XAMP", -1), block);
  EXPECT_EQ(gSymbolTable.entries[FindSymbolTableIndex(block)].kind, SYMBOL_USE_BLOCK);
  EXPECT_EQ(FindSymbolInTable("XOLD", -1), nullptr);  // no block uses it any more
  EXPECT_EQ(gSymbolRecordCount, before - 3);
  FreeSymbolRecord(source);
}

TEST_F(Table, RepointingRebuildsPinsOnlyWhenTheCountChanges) {
  int index;
  SymbolRecord* source2 = Symbol("A", "", 2);
  SymbolRecord* source3 = Symbol("B", "", 3);
  SymbolRecord* two = AddSymbolToTable("A", source2, 0, &index);
  SymbolRecord* three = AddSymbolToTable("B", source3, 0, &index);
  PartRecord* part = NewPart();
  AttachSymbolToPart(part, two);
  // Marks the pin with a node number, to see whether its connection outlives the change of symbol.
  part->pins[0].node = 7;
  PartPin* pins = part->pins;
  SymbolRecord* twoAgain = CloneSymbolRecord(two);
  AppendSymbolToTable("A2", twoAgain, 1);
  RepointPartsToSymbol(two, twoAgain);
  EXPECT_EQ(part->symbol, twoAgain);
  // Both symbols have 2 pins, so the part keeps the same pin array and its nodes. Going to the
  // symbol with 3 pins builds a new array, where every node starts at -1.
  EXPECT_EQ(part->pins, pins);
  EXPECT_EQ(part->pins[0].node, 7);
  RepointPartsToSymbol(twoAgain, three);
  EXPECT_EQ(part->pins[2].node, -1);
  EXPECT_EQ(part->pins[0].node, -1);
  FreeSymbolRecord(source2);
  FreeSymbolRecord(source3);
}

TEST_F(Table, ReloadReplacesMatchingSymbolsAndAsksAboutTheOthers) {
  testsupport::TempDir dir;
  testsupport::UseProgramFolder(dir);
  ResetSymbolLibraryState();
  testsupport::Boxes boxes;
  ASSERT_EQ(OpenDefaultSymbolLibrary(), 1);
  SymbolRecord* resistor = FindOrLoadSymbol("R", 1);
  SymbolRecord* capacitor = FindOrLoadSymbol("C", 1);
  ASSERT_NE(resistor, nullptr);
  ASSERT_NE(capacitor, nullptr);
  CopyText(resistor->value, "47K", sizeof(resistor->value));  // customised, same pins
  capacitor->pins[1].x = 56;                                   // pins moved
  int index;
  SymbolRecord* lost = Symbol("NOSUCH", "");
  // Stands for a library symbol whose library no longer has it; the table keeps its own copy, so
  // the source can be freed at once.
  SymbolRecord* missing = AddSymbolToTable("NOSUCH", lost, SYMBOL_USE_LIBRARY, &index);
  FreeSymbolRecord(lost);
  // Each symbol is given a part, since the purge that goes with the reload would release library
  // symbols nobody uses.
  PartRecord* r1 = NewPart();
  r1->symbol = resistor;
  PartRecord* c1 = NewPart();
  c1->symbol = capacitor;
  PartRecord* x1 = NewPart();
  x1->symbol = missing;

  // The rules pick the answer by a piece of the question's text: No keeps the capacitor with its
  // moved pin, Yes keeps the symbol that was not found.
  boxes.rules = {{"possible pin mismatches", "IDNO"}, {"Do you want to keep old symbol?", "IDYES"}};
  ReloadSymbolsFromLibraries();
  // From here on the old resistor pointer may only be compared, because its record was released
  // when the library's 1K version took its place.
  EXPECT_NE(r1->symbol, resistor);
  EXPECT_STREQ(r1->symbol->value, "1K");
  EXPECT_EQ(c1->symbol, capacitor);
  EXPECT_EQ(x1->symbol, missing);
  EXPECT_TRUE(boxes.Saw("Symbol C: possible pin mismatches.\n\nDo you want to replace symbol?"));
  EXPECT_TRUE(boxes.Saw("Symbol NOSUCH not found.\n\nDo you want to keep old symbol?"));
  EXPECT_FALSE(boxes.Saw("Symbol R"));
  EXPECT_EQ(gSymbolTable.count, 3);  // the replaced resistor was purged
  EXPECT_GT(gDocumentModified, 0);
  CloseSymbolLibrary();
}

}  // namespace
