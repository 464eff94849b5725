// A lower hierarchy level is view only: no road into the editor changes it. Commands from menus,
// keys, the toolbar or the context menu, a drag and a double-click on a part all leave the level
// and its block file as they were, while viewing, selecting and navigating still work.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/documents.h"
#include "core/filecommands.h"
#include "core/hierarchy.h"
#include "core/mainwindow.h"
#include "core/pages.h"
#include "parts/partrecords.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "sheet_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PartRecord* FindPart(const char* reference) {
  for (PartRecord* p = gPartList.head; p; p = p->next)
    if (std::strcmp(p->reference, reference) == 0) return p;
  return nullptr;
}

// What the shown level holds, part by part: reference, value, place and orientation.
std::string LevelState() {
  std::string state;
  for (PartRecord* p = gPartList.head; p; p = p->next)
    state += std::string(p->reference) + "=" + p->value + "@" + std::to_string(p->position[0]) + "," +
             std::to_string(p->position[1]) + "/" + std::to_string(p->rotationCount) + (p->disabled ? "d" : "") + ";";
  state += " wires " + std::to_string(gWireList.count) + " labels " + std::to_string(gLabelList.count);
  return state;
}

class ViewOnlyTest : public SheetTestBase {
 protected:
  void SetUp() override {
    SheetTestBase::SetUp();
    if (HasFatalFailure()) return;
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char* name : {"hier.qvc", "half.hqvc"})
      fs::copy_file(fs::path(source) / "schematic/netlist/tests/fixtures" / name, root_ / name);
    MoveWindow(gSheetWindow, 0, 0, 800, 600, TRUE);
    ASSERT_EQ(OpenSchematicFile((root_ / "hier.qvc").c_str(), 0), 1);
    block_ = ReadAll(root_ / "half.hqvc");
    top_ = ReadAll(root_ / "hier.qvc");
  }
  void TearDown() override {
    GoToTopLevel();
    gSelectedPart = nullptr;
    SheetTestBase::TearDown();
  }
  void Mouse(UINT message, POINT at, WPARAM keys) {
    SendMessage(gSheetWindow, message, keys, MAKELPARAM(at.x, at.y));
  }
  // Down into the block of X1: the level of half.hqvc, view only.
  void GoDown() {
    gSelectedPart = FindPart("X1");
    ASSERT_NE(gSelectedPart, nullptr);
    Command(290);
    ASSERT_EQ(gHierarchyLevel, 1);
    ASSERT_NE(FindPart("R1"), nullptr);
  }
  std::string block_, top_;
};

TEST_F(ViewOnlyTest, NoCommandDragOrDoubleClickChangesALowerLevel) {
  GoDown();
  const std::string before = LevelState();
  const int modified = gDocumentModified;
  PartRecord* r1 = FindPart("R1");
  const POINT at = WorldToDevice(r1->position[0], r1->position[1]);
  const POINT away = WorldToDevice(r1->position[0] + 64, r1->position[1] + 48);

  // The mouse: a click selects R1, a drag would move it, a double-click would open its attributes.
  Mouse(WM_MOUSEMOVE, at, 0);
  Mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, at, 0);
  EXPECT_EQ(gSelectedPart, r1) << "selecting still works";
  Mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, POINT{(at.x + away.x) / 2, (at.y + away.y) / 2}, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, away, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, away, 0);
  Mouse(WM_MOUSEMOVE, at, 0);
  Mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, at, 0);
  Mouse(WM_LBUTTONDBLCLK, at, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, at, 0);
  EXPECT_EQ(LevelState(), before);
  EXPECT_TRUE(seen_.empty()) << seen_.front();

  // Every command that would change the level, with R1 selected, by whatever road it comes.
  int count = 0;
  const CommandEntry* commands = GetCommandTable(&count);
  int refused = 0;
  for (int i = 0; i < count; i++) {
    const int id = commands[i].id;
    if (CommandAllowedWhenViewOnly(id)) continue;
    SCOPED_TRACE(id);
    refused++;
    gSelectedPart = FindPart("R1");
    Command(id);
    // A tool the command would have started places nothing either.
    Mouse(WM_MOUSEMOVE, away, 0);
    Mouse(WM_LBUTTONDOWN, away, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, away, 0);
    Mouse(WM_MOUSEMOVE, at, 0);
    Mouse(WM_LBUTTONDOWN, at, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at, 0);
    SendMessage(gSheetWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(gHierarchyLevel, 1);
    EXPECT_EQ(LevelState(), before);
    EXPECT_TRUE(seen_.empty()) << seen_.front();
    seen_.clear();
  }
  // Delete, Cut, Paste, Rotate, Attributes, Wire, Label, Insert Part and Undo are among them.
  for (int id : {237, 227, 229, 234, 231, 141, 146, 149, 238}) EXPECT_FALSE(CommandAllowedWhenViewOnly(id)) << id;
  EXPECT_GT(refused, 40);
  EXPECT_EQ(gDocumentModified, modified);

  // Viewing and navigating still work; up and saving leave both files as they were.
  Command(171);  // zoom out
  Command(291);  // up
  EXPECT_EQ(gHierarchyLevel, 0);
  Command(103);
  EXPECT_EQ(ReadAll(root_ / "half.hqvc"), block_);

  // The menus say so too; at the top again, the same commands edit as before: the refusal
  // belongs to the lower level.
  HMENU menu = GetMenu(main_);
  ASSERT_NE(menu, nullptr);
  auto greyed = [menu](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  GoDown();
  SendMessage(main_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  for (UINT id : {110u, 190u, 200u, 234u, 238u}) EXPECT_TRUE(greyed(id)) << id;  // the menus say so too
  EXPECT_FALSE(greyed(171));
  Command(292);  // top
  ASSERT_EQ(gHierarchyLevel, 0);
  PartRecord* rl = FindPart("RL");
  ASSERT_NE(rl, nullptr);
  gSelectedPart = rl;
  const int rotations = rl->rotationCount;
  Command(235);  // mirror
  EXPECT_NE(FindPart("RL")->rotationCount, rotations) << (seen_.empty() ? "" : seen_.front());
  SendMessage(main_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  for (UINT id : {110u, 190u, 200u}) EXPECT_FALSE(greyed(id)) << id;
}

// The right button's menu greys what the level refuses, as the main menu does, and gives it
// back at the top.
TEST_F(ViewOnlyTest, TheContextMenuGreysWhatALowerLevelRefuses) {
  // Attributes, Rotate, Cut, Delete, Move and Disable change the level; Copy only reads it.
  const UINT refused[] = {231u, 234u, 227u, 237u, 230u, 241u};
  for (int level : {1, 0}) {
    SCOPED_TRACE(level);
    if (level == 1) GoDown();
    gSelectedPart = FindPart("R1") != nullptr ? FindPart("R1") : FindPart("RL");
    ASSERT_NE(gSelectedPart, nullptr);
    HMENU menu = LoadContextMenu();
    ASSERT_NE(menu, nullptr);
    for (UINT id : refused) {
      ASSERT_NE(GetMenuState(menu, id, MF_BYCOMMAND), static_cast<UINT>(-1)) << id;
      EXPECT_EQ((GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0, level == 1) << id;
    }
    EXPECT_FALSE(GetMenuState(menu, 228, MF_BYCOMMAND) & MF_GRAYED) << "copying is viewing";
    DestroyMenu(menu);
    if (level == 1) Command(292);  // top
    ASSERT_EQ(gHierarchyLevel, 0);
  }
}

}  // namespace
