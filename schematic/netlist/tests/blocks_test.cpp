// Circuit blocks of a sheet: list upkeep, areas, I/O pin order, lookups, undo snapshots and the
// checks of top-level objects inside subcircuit areas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pages.h"
#include "core/strings.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/symboldefinition.h"
#include "platform/testkit.h"

namespace {

// Fixture for block tests that start from a list holding just the top-level block. Message boxes
// raised by the code under test are answered IDOK and their texts kept in boxes, so a test can
// check what was reported. Parts come from NewPart, while wires and labels are allocated by the
// tests themselves and remembered in wires and labels, because TearDown has to delete them.
struct Sheet : ::testing::Test {
  std::vector<std::string> boxes;
  SymbolRecord ioPin;
  std::vector<WireSegment*> wires;
  std::vector<NodeLabel*> labels;

  void SetUp() override {
    // The hook captures this, so TearDown has to remove it before the fixture goes away.
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      boxes.push_back(r.text);
      return std::string("IDOK");
    });
    InitPageTables();
    ASSERT_EQ(ResetCircuitBlocks(), 1);
    gGridStep[0] = gGridStep[1] = 8;
    gSheetScale = 1;
    InitSymbolRecord(&ioPin);
    ioPin.kind = SYMBOL_KIND_IO_PIN;
  }
  void TearDown() override {
    FreeAllParts();
    FreeCircuitBlocks();
    for (auto* w : wires) delete w;
    for (auto* l : labels) delete l;
    InitPageTables();
    plat::testkit::SetHook({});
  }
  // The region is relative to the position, in the order left, top, right, bottom: a part at 200,
  // 100 covers 200..248 by 92..108. A part passed without a symbol cannot count as an I/O pin.
  PartRecord* Part(CircuitBlock* owner, const char* reference, int x, int y, SymbolRecord* symbol = nullptr) {
    PartRecord* part = NewPart();
    part->owner = owner;
    part->symbol = symbol;
    CopyText(part->reference, reference, sizeof(part->reference));
    part->position[0] = x;
    part->position[1] = y;
    const int region[4] = {0, -8, 48, 8};
    std::memcpy(part->region, region, sizeof(region));
    return part;
  }
  // Links the wire into the global list by hand, so head, tail and count must all be kept in step
  // here. The value initialisation leaves next null, which ends the list.
  WireSegment* Wire(CircuitBlock* owner, int x1, int y1, int x2, int y2) {
    auto* wire = new WireSegment{};
    wire->x1 = x1, wire->y1 = y1, wire->x2 = x2, wire->y2 = y2;
    wire->owner = owner;
    if (!gWireList.head) gWireList.head = wire; else gWireList.tail->next = wire;
    gWireList.tail = wire;
    gWireList.count++;
    wires.push_back(wire);
    return wire;
  }
  // Compares whole texts, so an expected message must match to the last character, line break
  // included.
  bool Saw(const std::string& text) {
    for (const auto& b : boxes)
      if (b == text) return true;
    return false;
  }
};

TEST_F(Sheet, ListUpkeepMirrorsThePageRecord) {
  CircuitBlock* top = gBlockList;
  EXPECT_EQ(gCurrentBlock, top);
  EXPECT_EQ(top->firstNode, 1);
  CircuitBlock* a = NewCircuitBlock();
  CircuitBlock* b = NewCircuitBlock();
  EXPECT_EQ(a->disabled, 0);
  EXPECT_EQ(a->index, -1);
  EXPECT_EQ(gPageTable[0].blocks.count, 3);
  EXPECT_EQ(gPageTable[0].blocks.tail, b);
  // Removing the last block must move the tail back to a in the global list and in the page record
  // alike.
  EXPECT_EQ(DeleteCircuitBlock(b), 1);
  EXPECT_EQ(gBlockListTail, a);
  EXPECT_EQ(gPageTable[0].blocks.tail, a);
  EXPECT_EQ(gBlockCount, 2);
  a->index = 2;
  EXPECT_EQ(FindCircuitBlockByIndex(2), nullptr);  // not below the count
  a->index = 1;
  EXPECT_EQ(FindCircuitBlockByIndex(1), a);
  EXPECT_EQ(FindCircuitBlockByIndex(-1), nullptr);
  CopyText(a->name, "Amp", sizeof(a->name));
  int page = -1;
  // The lookup ignores case, as AMP finds Amp, and reports the page through its second argument;
  // page starts at -1 to show that it was written.
  EXPECT_EQ(FindSubcircuitByName("AMP", &page), a);
  EXPECT_EQ(page, 0);
}

TEST_F(Sheet, AreaOfPartsWiresAndLabels) {
  CircuitBlock* block = NewCircuitBlock();
  gCurrentBlock = block;
  Wire(block, 40, 40, 100, 40);
  Wire(block, 10, 50, 10, 120);
  ComputeBlockArea();  // wires alone: no margin, no growth
  // Right and bottom are the largest wire ends, 100 and 120, while left and top stay 0 although
  // the wires start at 10 and 40.
  EXPECT_EQ((std::vector<int>{block->area[0], block->area[1], block->area[2], block->area[3]}),
            (std::vector<int>{0, 0, 100, 120}));
  EXPECT_EQ(IsCircuitBlockEmpty(block), 0);
  // With its margin the part spans 192..256 by 84..116. Joined with the wires this gives 10, 40,
  // 256, 120, and a growth of 8 on each side gives 2, 32, 264, 128.
  Part(block, "R1", 200, 100);
  ComputeBlockArea();
  // Part 200..248 x 92..108 with a margin of 8; wires start at 10 and 40; then one grid step.
  EXPECT_EQ((std::vector<int>{block->area[0], block->area[1], block->area[2], block->area[3]}),
            (std::vector<int>{2, 32, 264, 128}));
  auto* label = new NodeLabel{};
  labels.push_back(label);
  label->x = 0, label->y = 300, label->length = 24, label->owner = block;
  gLabelList.head = gLabelList.tail = label;
  gLabelList.count = 1;
  ComputeBlockArea();
  EXPECT_EQ(block->area[0], 0);     // clamped at the sheet's edge
  EXPECT_EQ(block->area[3], 316);   // 300 + one grid step + growth
  // TearDown deletes the label, so the list must stop pointing at it first.
  gLabelList = {};
}

TEST_F(Sheet, IOPinsInNumericThenNameOrder) {
  CircuitBlock* block = NewCircuitBlock();
  gCurrentBlock = block;
  // Created out of order on purpose: sorted as text, P10 would come before P2.
  for (const char* ref : {"P10", "P2", "P1"}) Part(block, ref, 0, 0, &ioPin);
  Part(gBlockList, "P0", 0, 0, &ioPin);  // another block's pin
  ASSERT_EQ(CollectBlockIOPins(), 3);
  EXPECT_STREQ(block->ioPins[0]->reference, "P1");
  EXPECT_STREQ(block->ioPins[1]->reference, "P2");
  EXPECT_STREQ(block->ioPins[2]->reference, "P10");
  FreeAllParts();
  // References without a number are ordered by name. The pins must be collected again here, since
  // the parts of the first round are gone.
  for (const char* ref : {"IN", "out", "Clk"}) Part(block, ref, 0, 0, &ioPin);
  ASSERT_EQ(CollectBlockIOPins(), 3);
  EXPECT_STREQ(block->ioPins[0]->reference, "Clk");
  EXPECT_STREQ(block->ioPins[1]->reference, "IN");
  EXPECT_STREQ(block->ioPins[2]->reference, "out");
  FreeAllParts();
  EXPECT_EQ(CollectBlockIOPins(), 0);
  EXPECT_EQ(block->ioPins, nullptr);
}

// A snapshot owns copies of its own, so it survives deletion of the blocks it was taken from. Its
// entries are numbered by list position, and current is the position of the current block, here 2
// for b.
TEST_F(Sheet, SnapshotAndRestore) {
  CircuitBlock* a = NewCircuitBlock();
  CircuitBlock* b = NewCircuitBlock();
  CopyText(b->name, "B", sizeof(b->name));
  b->description = DuplicateString("second");
  b->parameterCount = 1;
  b->parameters = static_cast<SubcircuitParameter*>(std::calloc(1, sizeof(SubcircuitParameter)));
  CopyText(b->parameters[0].name, "GAIN", 16);
  b->parameters[0].description = DuplicateString("gain");
  b->symbolDefinition = static_cast<SymbolDefinition*>(std::calloc(1, sizeof(SymbolDefinition)));
  InitSymbolDefinition(b->symbolDefinition);
  b->symbolDefinition->shape = SHAPE_CIRCLE;
  gCurrentBlock = b;
  (void)a;
  int count = 0, current = 0;
  CircuitBlock* snapshot = SnapshotCircuitBlocks(&count, &current);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(snapshot[0].name[0], 0);
  EXPECT_EQ(snapshot[1].index, 1);
  EXPECT_EQ(snapshot[2].index, 2);
  EXPECT_EQ(snapshot[2].ioPinCount, 0);
  EXPECT_EQ(snapshot[2].renumber, 1);
  ASSERT_NE(snapshot[2].symbolDefinition, nullptr);
  // The definition must be a separate copy, or deleting b below would leave the snapshot with a
  // dangling pointer.
  EXPECT_NE(snapshot[2].symbolDefinition, b->symbolDefinition);

  // Undo: the subcircuits are dropped and rebuilt from the snapshot.
  DeleteCircuitBlock(b);
  DeleteCircuitBlock(a);
  std::vector<CircuitBlock*> rebuilt(3);
  // The top-level block was never deleted, so restoring three entries adds just two blocks to the
  // one left.
  ASSERT_EQ(RestoreCircuitBlocks(snapshot, count, rebuilt.data()), 1);
  EXPECT_EQ(gBlockCount, 3);
  EXPECT_STREQ(rebuilt[2]->name, "B");
  EXPECT_STREQ(rebuilt[2]->description, "second");
  EXPECT_STREQ(rebuilt[2]->parameters[0].description, "gain");
  EXPECT_EQ(rebuilt[2]->symbolDefinition->shape, SHAPE_CIRCLE);
  // Restoring hands the definition over to the rebuilt block and clears the snapshot's pointer, so
  // freeing the snapshot cannot free it a second time.
  EXPECT_EQ(snapshot[2].symbolDefinition, nullptr);
  EXPECT_EQ(gBlockList->renumber, 1);
  FreeCircuitBlockSnapshot(snapshot, count);
}

TEST_F(Sheet, TopLevelObjectsInsideSubcircuitAreas) {
  EXPECT_EQ(CheckTopLevelObjectsInBlocks(), 0);
  EXPECT_EQ(CheckPointInBlockArea(0, 0, 0, 0, 1, "x"), 0);  // one block: nothing to check
  CircuitBlock* a = NewCircuitBlock();
  CopyText(a->name, "A", sizeof(a->name));
  const int area[4] = {100, 100, 300, 300};
  std::memcpy(a->area, area, sizeof(area));
  // The part covers 120..168 by 142..158, wholly inside A. As the only offender it is reported by
  // its reference.
  Part(gBlockList, "R1", 120, 150);
  EXPECT_EQ(CheckTopLevelObjectsInBlocks(), 1);
  EXPECT_TRUE(Saw("Page 1 top level circuit part R1\nwithin subcircuit A block area"));
  // This wire runs along y 0, above A, and must not be counted. The next one starts inside A at
  // 110, 110 and ends below it, which is enough to count.
  Wire(gBlockList, 0, 0, 150, 0);
  Wire(gBlockList, 110, 110, 110, 400);
  // Emptied before each new check, so that an earlier message cannot satisfy Saw.
  boxes.clear();
  EXPECT_EQ(CheckTopLevelObjectsInBlocks(), 1);
  EXPECT_TRUE(Saw("Page 1: 1 top level circuit parts\nwithin subcircuit A block area"));
  EXPECT_TRUE(Saw("Page 1: 1 top level circuit wires\nwithin subcircuit A block area"));
  CircuitBlock* b = NewCircuitBlock();
  const int second[4] = {0, 500, 50, 600};
  std::memcpy(b->area, second, sizeof(second));
  // Now the parts lie in two different areas, so the message gives the total and names no
  // subcircuit.
  Part(gBlockList, "R2", 10, 550);
  boxes.clear();
  EXPECT_EQ(CheckTopLevelObjectsInBlocks(), 1);
  EXPECT_TRUE(Saw("Page 1: 2 top level circuit parts\nwithin subcircuit block areas"));
  boxes.clear();
  // The point 300, 300 is A's lower right corner, so the edges belong to the area. The other end
  // at 0, 0 lies outside, and one end inside is enough.
  EXPECT_EQ(CheckPointInBlockArea(300, 300, 0, 0, 0, "wire"), 1);
  EXPECT_TRUE(Saw("Top level circuit wire\nwithin subcircuit A block area"));
}

}  // namespace
