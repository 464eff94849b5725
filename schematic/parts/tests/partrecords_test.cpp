// Part and symbol records: list upkeep, deep copies and snapshots, hit tests, descriptions,
// symbol checks and what a part takes over from its symbol.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/pages.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/drawcommands.h"
#include "testsupport.h"

namespace {

// Checks part and symbol records against the global list gPartList, with page tables and circuit
// blocks set up afresh for each Parts test. Records from NewPart are linked into that list, while
// symbols sit on a test's stack and are only pointed to by parts. A symbol is therefore gone by
// the time TearDown runs, so FreeAllParts must not touch it. Parts are freed before the circuit
// blocks that their owner fields may name. Symbol validation runs as a separate table without this
// fixture.
struct Parts : ::testing::Test {
  void SetUp() override {
    InitPageTables();
    ResetCircuitBlocks();
    gSheetScale = 1;
  }
  void TearDown() override {
    FreeAllParts();
    FreeCircuitBlocks();
  }
};

// Removes the only record, then the last, then the first: the cases where head, tail and the
// neighbour's next each need repair.
TEST_F(Parts, UnlinkingKeepsHeadTailAndCount) {
  PartRecord* a = NewPart();
  EXPECT_EQ(DeletePartRecord(a), 1);
  EXPECT_EQ(gPartList.head, nullptr);
  EXPECT_EQ(gPartList.tail, nullptr);
  EXPECT_EQ(gPartList.count, 0);
  a = NewPart();
  PartRecord* b = NewPart();
  PartRecord* c = NewPart();
  EXPECT_EQ(DeletePartRecord(c), 1);
  EXPECT_EQ(gPartList.tail, b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(DeletePartRecord(a), 1);
  EXPECT_EQ(gPartList.head, b);
  EXPECT_EQ(gPartList.count, 1);
  // A record that was initialised but never linked gives 0, as does null, so the result tells
  // whether anything was removed.
  PartRecord stranger;
  InitPartRecord(&stranger);
  EXPECT_EQ(DeletePartRecord(&stranger), 0);
  EXPECT_EQ(DeletePartRecord(nullptr), 0);
}

TEST_F(Parts, CopyIsDeepAndClearsSelectionAndDisable) {
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  symbol.pinCount = 2;
  PartRecord* source = NewPart();
  source->symbol = &symbol;
  source->pins = NewPartPins(&symbol);
  source->pins[1].node = 9;
  source->selected = 1;
  source->disabled = 1;
  source->color = 12;
  source->parameterText[2] = DuplicateString("IC=1");
  source->syntax = DuplicateString("%r %1 %2 %v");
  // Asking for 5 options yields 21, while the later request for 30 yields exactly 30, so 21 acts
  // as a minimum.
  ASSERT_EQ(AllocatePartOptions(source, 5), 1);
  EXPECT_EQ(source->optionCount, 21);
  source->options[1].name = DuplicateString("5V");
  CircuitBlock* block = NewCircuitBlock();
  PartRecord* target = NewPart();
  // Owner and colour are set before the copy because both must survive it: the target keeps its
  // block and 3, not the source's 12.
  target->owner = block;
  target->color = 3;
  ASSERT_EQ(CopyPartRecord(target, source), 1);
  EXPECT_EQ(target->selected, 0);
  EXPECT_EQ(target->disabled, 0);
  EXPECT_EQ(target->color, 3);
  EXPECT_EQ(target->owner, block);
  // The source's own next points at the target here, so copying that link would make the target
  // follow itself.
  EXPECT_EQ(target->next, nullptr);
  // The source goes first, so the texts, options and pins compared below must be the target's own
  // copies.
  DeletePartRecord(source);
  EXPECT_STREQ(target->parameterText[2], "IC=1");
  EXPECT_STREQ(target->syntax, "%r %1 %2 %v");
  EXPECT_STREQ(target->options[1].name, "5V");
  EXPECT_EQ(target->optionCount, 21);
  EXPECT_EQ(target->pins[1].node, 9);

  // The old options are released before the larger array is allocated, and its last entry must
  // start without a name.
  FreePartOptions(target);
  ASSERT_EQ(AllocatePartOptions(target, 30), 1);
  EXPECT_EQ(target->optionCount, 30);
  EXPECT_EQ(target->options[29].name, nullptr);

  // Undo snapshots: copies in list order, re-appended with their owners.
  int count = 0;
  PartRecord* snapshot = SnapshotParts(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(snapshot[0].owner, block);
  // The colour is compared with the default part colour, not with the target's 3, whereas the
  // owner is carried over.
  EXPECT_EQ(snapshot[0].color, gDefaultColors.part);
  // Emptying the list first means the single part counted after the append can only come from the
  // snapshot.
  FreeAllParts();
  ASSERT_EQ(AppendPartsFromSnapshot(snapshot, count), 1);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_EQ(gPartList.head->owner, block);
  EXPECT_STREQ(gPartList.head->syntax, "%r %1 %2 %v");
  FreePartSnapshot(snapshot, count);
  FreeAllParts();
  // An empty list gives a null snapshot, and count, still 1 from above, must be written as 0 all
  // the same.
  EXPECT_EQ(SnapshotParts(&count), nullptr);
  EXPECT_EQ(count, 0);
}

// At position (100, 200) the region covers x 100 to 148 and y 192 to 208. Inset by two, hits run
// from 102 to 146 and from 194 to 206, limits included.
TEST_F(Parts, HitTestUsesAnOutlineInsetByTwo) {
  PartRecord* part = NewPart();
  const int region[4] = {0, -8, 48, 8};
  std::memcpy(part->region, region, sizeof(region));
  part->position[0] = 100;
  part->position[1] = 200;
  struct Case {
    int x, y;
    bool hit;
  };
  // The first two points are opposite corners of the inset outline; the other four lie one unit
  // outside its left, right, top and bottom edges.
  for (Case c : {Case{102, 194, true}, Case{146, 206, true}, Case{101, 200, false}, Case{147, 200, false},
                 Case{120, 193, false}, Case{120, 207, false}}) {
    gCursorPos = {c.x, c.y};
    EXPECT_EQ(FindPartAtCursor() == part, c.hit) << c.x << "," << c.y;
  }
}

TEST_F(Parts, DeviceLetterAndDescriptions) {
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  CopyText(symbol.name, "QNPN", sizeof(symbol.name));
  PartRecord* part = NewPart();
  part->symbol = &symbol;
  // Without an element type set, the first letter of the symbol name answers; once one is set it
  // decides alone, in either case of letter.
  EXPECT_EQ(PartHasDeviceLetter(part, "Q"), 1);
  CopyText(part->elementType, "v", sizeof(part->elementType));
  EXPECT_EQ(PartHasDeviceLetter(part, "V"), 1);
  EXPECT_EQ(PartHasDeviceLetter(part, "Q"), 0);

  testsupport::Boxes boxes;
  char name[32];
  // The name loses everything from the semicolon on and is put in capitals, as is the reference,
  // but the value keeps its case. Commas inside parentheses do not split, so this is seven fields,
  // some empty; the eight fields below are refused.
  ASSERT_EQ(ParsePartDescription("res;x,r1,1k,(a,b,c),,,", part, name), 1);
  EXPECT_STREQ(name, "RES");
  EXPECT_STREQ(part->reference, "R1");
  EXPECT_STREQ(part->value, "1k");
  EXPECT_STREQ(part->parameterText[0], "(a,b,c)");
  EXPECT_EQ(part->parameterText[1], nullptr);
  EXPECT_EQ(ParsePartDescription("a,b,c,d,e,f,g,h", part, name), 0);
  EXPECT_TRUE(boxes.Saw("Invalid parameters in part description"));
  // An empty description is accepted and clears the reference instead of leaving the earlier text.
  EXPECT_EQ(ParsePartDescription("", part, name), 1);
  EXPECT_STREQ(part->reference, "");

  char trimmed[64] = "OPAMP;with text";
  EXPECT_EQ(TrimSymbolName(trimmed), 5);
  EXPECT_STREQ(trimmed, "OPAMP");
  // The result is the full length, 26 + 14 = 40, although the text itself is cut to 31 characters.
  char longName[64] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";
  EXPECT_EQ(TrimSymbolName(longName), 40);
  EXPECT_EQ(std::strlen(longName), 31u);
}

// One row of symbol input with the expected message; the second view's kind and count are plain
// numbers, with no command list behind them.
struct ValidateCase {
  int kind;
  std::array<int, 4> region;
  int commands;
  int secondKind;
  int secondCommands;
  const char* message;  // empty: valid
};

class ValidateTable : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTable, ReportsTheFirstFault) {
  const ValidateCase& c = GetParam();
  testsupport::Boxes boxes;
  SymbolRecord s;
  InitSymbolRecord(&s);
  CopyText(s.name, "SYM", sizeof(s.name));
  s.kind = c.kind;
  std::copy(c.region.begin(), c.region.end(), s.region);
  std::string list;
  // Zero repeats leave the list empty, which is how the row without plot commands is made.
  for (int i = 0; i < c.commands; i++) list += "M(0,0);";
  ParseDrawCommandList(list.c_str(), &s, 0);
  s.secondViewKind = c.secondKind;
  s.secondCommandCount = c.secondCommands;
  EXPECT_EQ(ValidateSymbol(&s), c.message[0] ? 1 : 0);
  if (c.message[0]) {
    EXPECT_TRUE(boxes.Saw(c.message)) << c.message;
  } else {
    // The name is SYM, so a valid symbol must end up with S as its reference prefix.
    EXPECT_STREQ(s.referencePrefix, "S");
  }
  ClearSymbolRecord(&s);
}

// Each failing row departs from the valid first one: kind 7, a region of zero width, no commands,
// or a second view claiming two commands that were not parsed. The same second view with a count
// of 0 passes.
INSTANTIATE_TEST_SUITE_P(
    Checks, ValidateTable,
    ::testing::Values(ValidateCase{2, {0, 0, 8, 8}, 1, 0, 0, ""},
                      ValidateCase{7, {0, 0, 8, 8}, 1, 0, 0, "Symbol SYM: invalid type"},
                      ValidateCase{2, {0, 0, 0, 8}, 1, 0, 0, "Symbol SYM: invalid region coordinates"},
                      ValidateCase{2, {0, 0, 8, 8}, 0, 0, 0, "Symbol SYM: plot commands not defined"},
                      ValidateCase{2, {0, 0, 8, 8}, 1, 1, 0, ""},
                      ValidateCase{2, {0, 0, 8, 8}, 1, 1, 2, "Symbol SYM: rotated view plot commands not defined"}));

TEST_F(Parts, SymbolEqualityCopiesAndAttachment) {
  testsupport::Boxes boxes;
  SymbolRecord a;
  InitSymbolRecord(&a);
  CopyText(a.name, "V+", sizeof(a.name));
  a.kind = SYMBOL_KIND_POWER_RAIL;
  const int region[4] = {-16, -32, 16, 0};
  std::memcpy(a.region, region, sizeof(region));
  ParseDrawCommandList("M(0,0);V(0,8)", &a, 0);
  a.pinCount = 1;
  a.pins = static_cast<SymbolPin*>(std::calloc(1, sizeof(SymbolPin)));
  a.netlistTemplate = DuplicateString("%r %1 0 %v");
  SymbolRecord b;
  InitSymbolRecord(&b);
  ASSERT_EQ(CopySymbolRecord(&a, &b), 1);
  EXPECT_EQ(SymbolsEqual(&a, &b), 1);
  b.commands[1].p[1] = 99;  // the drawing itself is not compared
  CopyText(b.description, "other", sizeof(b.description));
  EXPECT_EQ(SymbolsEqual(&a, &b), 1);
  // Pin positions do count: the pin came zeroed from calloc, so moving x to 8 is enough to make
  // the symbols differ.
  b.pins[0].x = 8;
  EXPECT_EQ(SymbolsEqual(&a, &b), 0);
  // Equal text at different addresses shows that the template was duplicated, so both records can
  // be cleared separately.
  EXPECT_NE(b.netlistTemplate, a.netlistTemplate);

  // A power rail forces the element type to V, replacing Q, while the ground symbol below leaves X
  // alone.
  PartRecord* rail = NewPart();
  CopyText(rail->elementType, "Q", sizeof(rail->elementType));
  AttachSymbolToPart(rail, &a);
  EXPECT_STREQ(rail->elementType, "V");
  EXPECT_EQ(rail->pins[0].node, -1);
  EXPECT_STREQ(rail->syntax, "%r %1 0 %v");
  EXPECT_EQ(rail->region[1], -32);
  a.kind = SYMBOL_KIND_GROUND;
  PartRecord* ground = NewPart();
  CopyText(ground->elementType, "X", sizeof(ground->elementType));
  AttachSymbolToPart(ground, &a);
  EXPECT_STREQ(ground->elementType, "X");
  // Both parts stay linked and TearDown frees them again, so FreePartContents must leave a record
  // that can be freed twice.
  FreePartContents(rail);
  FreePartContents(ground);

  SymbolRecord noPins;
  InitSymbolRecord(&noPins);
  SymbolRecord copy;
  InitSymbolRecord(&copy);
  CopySymbolRecord(&noPins, &copy);
  EXPECT_EQ(copy.pins, nullptr);
  EXPECT_EQ(copy.pinCount, 0);
  ClearSymbolRecord(&a);
  ClearSymbolRecord(&b);

  // The folder is dropped and the base name ends at the blank, giving "my". The second call finds
  // a name already filled in and must not replace it.
  char name[64] = "";
  FillNameFromFileBase("lib/my part.sym", name);
  EXPECT_STREQ(name, "my");
  FillNameFromFileBase("lib/other.sym", name);
  EXPECT_STREQ(name, "my");
}

}  // namespace
