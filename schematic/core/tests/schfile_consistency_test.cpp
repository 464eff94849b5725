// The page checks run after a sheet is read and before it is written: damaged lists are cut,
// unusable objects removed (and the user told), misaligned parts realigned on request.
#include "core/consistency.h"
#include "schfile_support.h"

using namespace schfile;

namespace {

// Most tests build a page in memory, damage it on purpose, run a page check and then compare the
// global lists and the boxes with what should remain. The hook is usually cleared after the
// building, so that the counted boxes come from the check alone. Where the user is asked
// something, boxAnswers supplies the replies in the order of the questions. The last test goes
// through the file writer instead and looks at the text it produced.
class ConsistencyTest : public DocumentTest {};

TEST_F(ConsistencyTest, DamagedPartListIsCut) {
  SymbolRecord* symbol = AddSymbol("RES");
  for (int i = 0; i < 3; i++) AddPart(symbol, ("R" + std::to_string(i)).c_str(), 96 + 16 * i, 96);
  // Three parts are linked but five are claimed; the check must bring the count back to what the
  // chain really holds.
  gPartList.count = 5;
  hook_.Clear();
  EXPECT_EQ(CheckPageConsistency(), 1);
  EXPECT_EQ(gPartList.count, 3);
  EXPECT_EQ(hook_.Count("Corrupted parts list detected - list truncated"), 1);
}

TEST_F(ConsistencyTest, UnusablePartsAreDeletedAndReported) {
  SymbolRecord* symbol = AddSymbol("RES");
  struct Case {
    int x, y;
    bool kept;
  };
  // A part at the origin or with two negative coordinates is dropped, but a single zero is
  // allowed: (0, 96) stays.
  const Case cases[] = {{0, 0, false}, {-8, -16, false}, {0, 96, true}, {96, 96, true}};
  for (const Case& c : cases) AddPart(symbol, "R", c.x, c.y);
  PartRecord* orphan = AddPart(symbol, "RX", 200, 200);
  orphan->owner = nullptr;
  PartRecord* unlisted = AddPart(symbol, "RY", 240, 200);
  // This symbol is initialised but never added to the symbol list, so a part that refers to it
  // counts as invalid although its pointer is not null.
  SymbolRecord stray;
  InitSymbolRecord(&stray);
  unlisted->symbol = &stray;
  hook_.Clear();
  EXPECT_EQ(CheckPageConsistency(), 1);
  EXPECT_EQ(gPartList.count, 2);
  // Six parts were added. The two bad positions, the part without an owner and the one with the
  // unlisted symbol make four, which leaves two.
  EXPECT_EQ(hook_.Count("4 invalid parts found and deleted"), 1);
  EXPECT_EQ(gDocumentModified, 1);
}

TEST_F(ConsistencyTest, MisalignedPartsAreRealignedOnlyWhenAccepted) {
  SymbolRecord* symbol = AddSymbol("RES");
  // Positions belong on multiples of 8: 99 is 96 + 3 and becomes 96, and 203 is 200 + 3 and
  // becomes 200.
  AddPart(symbol, "R1", 99, 96);
  AddPart(symbol, "R2", 99, 203);
  hook_.boxAnswers = {"IDNO"};
  CheckPageConsistency();
  EXPECT_EQ(hook_.Count("Misaligned part R1 found, realign part?"), 1);
  EXPECT_EQ(gPartList.head->position[0], 99);
  EXPECT_EQ(gPartList.tail->position[1], 203);
  hook_.Clear();
  hook_.boxAnswers = {"IDYES"};
  CheckPageConsistency();
  EXPECT_EQ(hook_.Count("Misaligned part"), 1);  // asked once, then all are realigned
  EXPECT_EQ(gPartList.head->position[0], 96);
  EXPECT_EQ(gPartList.tail->position[0], 96);
  EXPECT_EQ(gPartList.tail->position[1], 200);
}

TEST_F(ConsistencyTest, TextsLabelsJunctionsAndPictures) {
  // A negative x is moved to 0, but a negative y is moved to 24; the picture at (-3, -3) below
  // follows the same rule.
  TextObject* left = AddText(u"left", -5, 40);
  TextObject* up = AddText(u"up", 40, -5);
  up->netlistOption = 7;
  AddText(u"", 40, 40);  // an empty plain text
  NodeLabel* label = AddLabel("GONE", 64, 64);
  // A length of zero is what makes this label invalid; the wire that points to it must lose its
  // reference when the label goes.
  label->length = 0;
  WireSegment* wire = AddWire(48, 64, 64, 64);
  wire->label = label;
  JunctionDot* origin = NewJunction();
  // The dot is given an owner, so a missing owner is not the reason for its removal; its position
  // stays as NewJunction left it.
  origin->owner = gBlockList;
  PictureObject* broken = NewPictureObject();
  broken->type = -2;
  PictureObject* placeholder = NewPictureObject();  // a picture whose file could not be drawn stays
  placeholder->type = -1;
  PictureObject* moved = NewPictureObject();
  moved->x = -3;
  moved->y = -3;
  hook_.Clear();
  CheckPageConsistency();
  EXPECT_EQ(left->x, 0);
  EXPECT_EQ(up->y, 24);
  EXPECT_EQ(up->netlistOption, 0);
  // Three texts were added and only the empty one is removed; the two with bad positions are moved
  // and kept.
  EXPECT_EQ(gTextList.count, 2);
  EXPECT_EQ(hook_.Count("1 NULL text objects found and deleted"), 1);
  EXPECT_EQ(gLabelList.count, 0);
  EXPECT_EQ(wire->label, nullptr);  // no reference to the deleted label stays
  EXPECT_EQ(hook_.Count("1 invalid node labels found and deleted"), 1);
  EXPECT_EQ(gJunctionList.count, 0);
  EXPECT_EQ(hook_.Count("1 invalid junctions found and deleted"), 1);
  EXPECT_EQ(gPictureList.count, 2);
  EXPECT_EQ(hook_.Count("1 invalid file objects found and deleted"), 1);
  EXPECT_EQ(moved->x, 0);
  EXPECT_EQ(moved->y, 24);
}

TEST_F(ConsistencyTest, EmptySubcircuitsAndTheTopLevelName) {
  struct Case {
    int empty;
    int used;
    int left;  // blocks after the check, the top-level one included
  };
  const Case cases[] = {{3, 1, 3}, {1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empty);
    ClearDocument();
    SymbolRecord* symbol = AddSymbol("RES");
    CopyText(gBlockList->name, "TOP", sizeof gBlockList->name);
    for (int i = 0; i < c.empty + c.used; i++) {
      CircuitBlock* block = NewCircuitBlock();
      // The blocks are 100 wide and start 200 apart, so they do not overlap, and a part at 320 +
      // 200 * i lies inside block i.
      block->area[0] = 300 + 200 * i;
      block->area[1] = 300;
      block->area[2] = 400 + 200 * i;
      block->area[3] = 400;
      if (i >= c.empty) {
        PartRecord* part = AddPart(symbol, "RS", 320 + 200 * i, 320);
        part->owner = block;
      }
    }
    hook_.Clear();
    CheckPageConsistency();
    EXPECT_EQ(gBlockCount, c.left);
    // The added blocks and the top-level one make the total, and the box must give the difference.
    // In the first case that is 3 + 1 + 1 - 3 = 2, in the second 1 + 0 + 1 - 1 = 1.
    EXPECT_EQ(hook_.Count(std::to_string(c.empty + c.used + 1 - c.left) + " empty subcircuit blocks found and deleted"), 1);
    EXPECT_STREQ(gBlockList->name, "");  // a plain document's top level has no name
  }
}

TEST_F(ConsistencyTest, PartsOutsideTheSheetAreOfferedForDeletion) {
  SymbolRecord* symbol = AddSymbol("RES");
  AddPart(symbol, "RIN", 96, 96);
  AddPart(symbol, "ROUT", 5000, 96);
  AddPart(symbol, "RKEEP", 96, 9000);
  // The answers go to the parts in list order: ROUT, too far right, is deleted, and RKEEP, too far
  // down, stays. RIN lies inside and raises no question.
  hook_.boxAnswers = {"IDYES", "IDNO"};
  CheckPartsInsidePage();
  EXPECT_EQ(hook_.Count("Part ROUT outside of page boundaries, delete part?"), 1);
  EXPECT_EQ(hook_.Count("Part RKEEP outside of page boundaries, delete part?"), 1);
  EXPECT_EQ(gPartList.count, 2);
  EXPECT_STREQ(gPartList.tail->reference, "RKEEP");
}

// Unused symbols and file links are not written; the user's links always are.
TEST_F(ConsistencyTest, WriterTidiesSymbolsAndLinks) {
  SymbolRecord* used = AddSymbol("RES");
  AddSymbol("UNUSED");
  AddPart(used, "R1", 96, 96);
  FindOrAddFileLink("user.lib", FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("stale.inc", FILE_LINK_INCLUDE, 2);
  ASSERT_EQ(WriteSchematicTextFile(Path("tidy.qvc").c_str()), 0);
  const std::string text = ReadFile(Path("tidy.qvc"));
  EXPECT_EQ(text.find("UNUSED"), std::string::npos);
  EXPECT_EQ(text.find("stale.inc"), std::string::npos);
  EXPECT_NE(text.find("<NAME text=\"user.lib\">"), std::string::npos);
  // The count in the block header must agree as well, so the unused symbol has to be gone before
  // the header is written.
  EXPECT_NE(text.find("<SYMBOLBLK value=1>"), std::string::npos);
}

}  // namespace
