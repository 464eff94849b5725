// One Undo after each editing operation gives back the document as it was, byte for byte in its
// saved file; the insertion records remove exactly what a tool appended; the buffer's menu state
// and messages.
#include "edit_ops_support.h"
#include "editing/delete.h"
#include "core/pagecommands.h"
#include "editing/rubberbox.h"
#include "core/autosave.h"
#include "core/documents.h"
#include "core/settings.h"

namespace {

class UndoTest : public EditOpsTest {};

TEST_F(UndoTest, EveryOperationThenUndoSavesTheSameFile) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    int selectFirst = 0;  // a selection command run before the file is saved for comparison
  };
  const std::vector<Case> cases = {
      {"delete one part", [this] { Click(64, 64), Command(237); }},
      {"delete one wire", [this] { Click(128, 64), Command(237); }},
      {"delete everything", [this] { Command(237); }, 225},
      {"delete the subcircuit block", [this] { SelectSubcircuit(), Command(237); }},
      {"cut everything", [this] { Command(227); }, 225},
      {"cut one part", [this] { Click(64, 64), Command(227); }},
      {"move one part",
       [this] {
         Click(64, 64);
         Command(230);
         Mouse(WM_MOUSEMOVE, 64, 104);
         Mouse(WM_LBUTTONDOWN, 64, 104);
       }},
      {"move everything",
       [this] {
         Command(230);
         Mouse(WM_MOUSEMOVE, 200, 300);
         Mouse(WM_LBUTTONDOWN, 200, 300);
       },
       225},
      {"paste everything beside it",
       [this] {
         Command(228);
         Command(229);
         Mouse(WM_MOUSEMOVE, 560, 160);
         Mouse(WM_LBUTTONDOWN, 560, 160);
       },
       225},
      {"paste one part",
       [this] {
         Click(64, 64);
         Command(228);
         Command(229);
         Mouse(WM_MOUSEMOVE, 64, 160);
         Mouse(WM_LBUTTONDOWN, 64, 160);
         RightClick(64, 160);
       }},
      {"draw a wire", [this] { Command(141), Click(48, 256), Click(160, 296), RightClick(160, 296); }},
      {"put a dot", [this] { Command(142), Click(144, 64), RightClick(144, 64); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    seen_.clear();
    // Select All measures the top-level circuit's area, which the file keeps: the comparison
    // starts from the measured page, with the selection made again for the operation.
    if (c.selectFirst != 0) Command(c.selectFirst), ClearSelection();
    const std::string before = Save("before.qvc");
    if (c.selectFirst != 0) Command(c.selectFirst);
    c.operation();
    EXPECT_NE(Save("changed.qvc"), before);
    EXPECT_EQ(gEditState, -1);
    EXPECT_GT(gUndoBuffer.kind, 0);
    Command(238);
    EXPECT_EQ(Save("after.qvc"), before);
    EXPECT_EQ(gUndoBuffer.kind, 0);
    for (const std::string& box : seen_) ADD_FAILURE() << box;
  }
}

TEST_F(UndoTest, RotationRecordsNothingAndFourQuarterTurnsGiveThePartBack) {
  Open();
  const std::string before = Save("before.qvc");
  for (int turn = 0; turn < 4; turn++) {
    Click(64, 64);
    ASSERT_NE(gSelectedPart, nullptr);
    Command(234);
  }
  EXPECT_EQ(Save("after.qvc"), before);
  EXPECT_EQ(gUndoBuffer.kind, 0);
  seen_.clear();
  Command(238);
  EXPECT_EQ(BoxesWith("Undo buffer empty"), 1);
}

TEST_F(UndoTest, DisableThenEnableOfASelectionSavesTheSameFile) {
  Open();
  const std::string before = Save("before.qvc");
  Click(64, 64);
  Command(241);
  EXPECT_EQ(PartNamed("R1")->disabled, 1);
  Click(64, 64);
  Command(242);
  EXPECT_EQ(Save("after.qvc"), before);
}

TEST_F(UndoTest, ASecondUndoFindsTheBufferEmpty) {
  Open();
  Click(64, 64);
  Command(237);
  HMENU menu = GetMenu(main_);
  UpdateUndoMenuItem(menu);
  EXPECT_EQ(GetMenuState(menu, 238, MF_BYCOMMAND) & MF_GRAYED, 0u);
  Command(238);
  UpdateUndoMenuItem(menu);
  EXPECT_NE(GetMenuState(menu, 238, MF_BYCOMMAND) & MF_GRAYED, 0u);
  seen_.clear();
  Command(238);
  EXPECT_EQ(BoxesWith("Undo buffer empty"), 1);
  EXPECT_NE(PartNamed("R1"), nullptr);
}

TEST_F(UndoTest, UndoAfterPlacingRemovesOnlyThatObject) {
  Open();
  const int wires = gWireList.count;
  // An L-shaped path on an empty stretch of the sheet: both legs go.
  Command(141);
  Click(48, 256);
  Click(160, 296);
  RightClick(160, 296);
  EXPECT_EQ(gWireList.count, wires + 2);
  Command(238);
  EXPECT_EQ(gWireList.count, wires);
  // A dot.
  const int dots = gJunctionList.count;
  Command(142);
  Click(48, 296);
  RightClick(48, 296);
  ASSERT_EQ(gJunctionList.count, dots + 1);
  Command(238);
  EXPECT_EQ(gJunctionList.count, dots);
}

TEST_F(UndoTest, UndoOfADeleteInsideASubcircuitGivesEveryObjectItsBlockBack) {
  Open();
  // The label OUT hangs on a pin of R2 and on the disabled wire from it.
  PartRecord* r2 = PartNamed("R2");
  r2->pins[1].label = gLabelList.head;
  Command(225);
  Command(237);
  EXPECT_EQ(gPartList.count, 0);
  EXPECT_EQ(gBlockCount, 1);
  Command(238);
  ASSERT_EQ(gBlockCount, 2);
  EXPECT_EQ(PartNamed("R3")->owner, Filter());
  EXPECT_EQ(PartNamed("R1")->owner, gBlockList);
  EXPECT_EQ(PartNamed("R2")->disabled, 1);  // the disabled flag survives the snapshot
  EXPECT_EQ(gDisabledCount, 2);
  ASSERT_NE(PartNamed("R2")->pins[1].label, nullptr);
  EXPECT_STREQ(PartNamed("R2")->pins[1].label->name, "OUT");
  int labelled = 0;
  for (WireSegment* w = gWireList.head; w != nullptr; w = w->next) {
    if (w->label == nullptr) continue;
    labelled++;
    EXPECT_EQ(w->label->owner, w->owner);
  }
  EXPECT_EQ(labelled, 2);
}

TEST_F(UndoTest, AChangeOfPageOrDocumentEmptiesTheBuffer) {
  Open();
  Click(64, 64);
  Command(237);
  ASSERT_EQ(gUndoBuffer.kind, 1);
  ASSERT_EQ(AddPage(), 1);
  EXPECT_EQ(gUndoBuffer.kind, 0);
  Command(114);  // back to the first page
  ASSERT_EQ(gCurrentPage, 0);
  seen_.clear();
  Command(238);  // the page's snapshot is never put onto another page
  EXPECT_EQ(BoxesWith("Undo buffer empty"), 1);
  EXPECT_EQ(PartNamed("R1"), nullptr);
  Click(160, 64);
  Command(237);
  ASSERT_EQ(gUndoBuffer.kind, 1);
  ASSERT_EQ(OpenSchematicFile(Fixture().c_str(), 0), 1);
  EXPECT_EQ(gUndoBuffer.kind, 0);
}

// An edit saved (by Save or the auto save) and then undone leaves a page that differs from the
// file: the document is modified, and leaving it asks, so that what is kept on disk is the page
// as shown, not the edit taken back.
TEST_F(UndoTest, UndoAfterASaveIsAChangeThatLeavingAsksToSave) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::function<int()> count;
  };
  const std::vector<Case> edits = {
      {"put a dot", [this] { Command(142), Click(48, 296), RightClick(48, 296); }, [] { return gJunctionList.count; }},
      {"delete one part", [this] { Click(64, 64), Command(237); }, [] { return gPartList.count; }},
  };
  for (const Case& c : edits) {
    for (const bool autoSave : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (autoSave ? ", auto save" : ", Save"));
      const std::string path = (root_ / "undone.qvc").string();
      std::filesystem::copy_file(Fixture(), path, std::filesystem::copy_options::overwrite_existing);
      ASSERT_EQ(OpenSchematicFile(path.c_str(), 0), 1);
      x0_ = y0_ = 0;
      Command(181);
      Paint();
      const int before = c.count();
      c.edit();
      ASSERT_NE(c.count(), before);
      if (autoSave) {
        gAutoSaveMode = 1;
        AutoSaveNow();
        gAutoSaveMode = 0;
      } else {
        Command(103);
      }
      ASSERT_EQ(gDocumentModified, 0);
      Command(238);
      ASSERT_EQ(c.count(), before);
      EXPECT_NE(gDocumentModified, 0);
      // Alt+F4: the question comes, and Yes (its default) saves.
      seen_.clear();
      answers_["Orvantis Schematic"] = "IDYES";
      EXPECT_EQ(QuerySaveDocument(main_), 1);
      answers_.clear();
      EXPECT_EQ(BoxesWith("Schematic has been modified"), 1);
      ASSERT_EQ(OpenSchematicFile(path.c_str(), 0), 1);
      EXPECT_EQ(c.count(), before) << "the file keeps the edit that was undone";
    }
  }
}

}  // namespace
