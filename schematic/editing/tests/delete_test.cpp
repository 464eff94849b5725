// Delete of each object kind and by selection mode, the disabled flags with the page's count, the
// menu states that follow them, and disabled objects drawn grey and left out of the nets.
#include "edit_ops_support.h"
#include "editing/delete.h"
#include "editing/drawing.h"
#include "editing/objectcopies.h"
#include "netlist/connectivity.h"
#include "netlist/nodetable.h"

namespace {

class DeleteTest : public EditOpsTest {
 protected:
  bool Grey(UINT id) {
    HMENU menu = GetMenu(main_);
    SendMessage(main_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  WireSegment* WireFrom(int x, int y) const {
    for (WireSegment* w = gWireList.head; w != nullptr; w = w->next)
      if (w->x1 == x && w->y1 == y) return w;
    return nullptr;
  }
};

TEST_F(DeleteTest, EachKindDeletedAloneByItsClick) {
  struct Case {
    const char* what;
    int x, y;
    std::function<int()> count;
  };
  const std::vector<Case> cases = {
      {"part", 64, 64, [] { return gPartList.count; }},
      {"junction dot", 112, 64, [] { return gJunctionList.count; }},
      {"wire", 128, 64, [] { return gWireList.count; }},
      {"node label", 456, 400, [] { return gLabelList.count; }},
      {"text", 60, 194, [] { return gTextList.count; }},
      {"graphic shape", 56, 24, [] { return gGraphicsList.count; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    gAutoJunctionMode = 0;  // the dot would otherwise go with its wire
    const int before = c.count();
    Click(c.x, c.y);
    ASSERT_TRUE(AnySingleObjectSelected());
    Command(237);
    EXPECT_EQ(c.count(), before - 1);
    EXPECT_EQ(gUndoBuffer.kind, 1);
    EXPECT_FALSE(AnySingleObjectSelected());
  }
  seen_.clear();
  Command(237);
  EXPECT_EQ(BoxesWith("Nothing selected"), 1);
}

TEST_F(DeleteTest, EachKindDisabledAndEnabledAloneByItsClick) {
  struct Case {
    const char* what;
    int x, y;
    std::function<int*()> flag;  // the clicked object's disabled flag; null for a kind without one
  };
  const std::vector<Case> cases = {
      {"part", 64, 64, [this] { return &PartNamed("R1")->disabled; }},
      {"junction dot", 112, 64, [] { return &gJunctionList.head->disabled; }},
      {"wire", 128, 64, [this] { return &WireFrom(112, 64)->disabled; }},
      {"node label", 456, 400, [] { return &gLabelList.tail->disabled; }},
      {"text", 60, 194, [] { return &gTextList.head->disabled; }},
      {"graphic shape", 56, 24, [] { return static_cast<int*>(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    const int before = gDisabledCount;
    Click(c.x, c.y);
    ASSERT_TRUE(AnySingleObjectSelected());
    seen_.clear();
    Command(241);
    int* flag = c.flag();
    if (flag == nullptr) {
      EXPECT_EQ(BoxesWith("Nothing selected"), 1);
      EXPECT_EQ(gDisabledCount, before);
      continue;
    }
    EXPECT_EQ(*flag, 1);
    EXPECT_EQ(gDisabledCount, before + 1);
    EXPECT_EQ(CountDisabledObjects(), before + 1);
    Click(c.x, c.y);
    Command(242);
    EXPECT_EQ(*c.flag(), 0);
    EXPECT_EQ(gDisabledCount, before);
  }
}

TEST_F(DeleteTest, DeleteByMode) {
  // Everything: the graphic shapes and pictures stay, the blocks go.
  Open();
  PictureObject* picture = NewPictureObject();
  picture->x = 16, picture->y = 300, picture->right = 96, picture->bottom = 360;
  Command(225);
  Command(237);
  EXPECT_EQ(gPartList.count + gWireList.count + gJunctionList.count + gLabelList.count + gTextList.count, 0);
  EXPECT_EQ(gGraphicsList.count, 1);
  EXPECT_EQ(gPictureList.count, 1);
  EXPECT_EQ(gBlockCount, 1);
  // The subcircuit: its objects and the block itself.
  Open();
  gAutoJunctionMode = 0;  // no tidying of the top level's wires
  SelectSubcircuit();
  Command(237);
  EXPECT_EQ(gBlockCount, 1);
  EXPECT_EQ(gPartList.count, 2);
  EXPECT_EQ(gWireList.count, 4);
  EXPECT_EQ(gLabelList.count, 1);
  EXPECT_EQ(gTextList.count, 1);
  // Subcircuit mode with the top level current removes what is selected and never the top level.
  Open();
  Command(224);
  gCurrentBlock = gBlockList;
  PartNamed("R1")->selected = 1;
  gSelectedCount = 1;
  Command(237);
  EXPECT_EQ(gPartList.count, 2);
  EXPECT_EQ(gBlockCount, 2);
  ASSERT_NE(gBlockList, nullptr);
  // An area holding only a picture.
  Open();
  picture = NewPictureObject();
  picture->x = 16, picture->y = 300, picture->right = 96, picture->bottom = 360;
  Command(223);
  Drag(8, 290, 120, 380);
  EXPECT_EQ(picture->selected, 1);
  Command(237);
  EXPECT_EQ(gPictureList.count, 0);
  EXPECT_EQ(gPartList.count, 3);
}

TEST_F(DeleteTest, DisabledCountFollowsDisableEnableAndEnableAll) {
  Open();
  EXPECT_EQ(gDisabledCount, 2);  // counted when the file was read: R2 and its wire
  EXPECT_FALSE(Grey(243));
  // A group holding the disabled wire and two enabled objects: only two more.
  Command(222);
  WireFrom(176, 64)->selected = 1;
  PartNamed("R1")->selected = 1;
  WireFrom(80, 64)->selected = 1;
  gSelectedCount = 3;
  EXPECT_FALSE(Grey(241));
  Command(241);
  EXPECT_EQ(gDisabledCount, 4);
  EXPECT_EQ(CountDisabledObjects(), 4);
  EXPECT_EQ(gSelectedCount, 0);  // Disable clears the selection
  EXPECT_TRUE(Grey(242));        // Enable wants a selection
  // A selected graphic shape alone counts as nothing.
  Command(222);
  gGraphicsList.head->selected = 1;
  gSelectedCount = 1;
  seen_.clear();
  Command(241);
  EXPECT_EQ(BoxesWith("Nothing selected"), 1);
  EXPECT_EQ(gDisabledCount, 4);
  // Enable All keeps the selection and greys both Enable commands.
  Command(243);
  EXPECT_EQ(gDisabledCount, 0);
  EXPECT_EQ(CountDisabledObjects(), 0);
  EXPECT_EQ(gGraphicsList.head->selected, 1);
  EXPECT_TRUE(Grey(242));
  EXPECT_TRUE(Grey(243));
}

TEST_F(DeleteTest, DisabledObjectsAreDrawnGreyAndLeftOutOfTheNets) {
  Open();
  Paint();
  auto pixelAt = [this](int x, int y) {
    const std::vector<COLORREF> pixels = Pixels();
    RECT client;
    GetClientRect(gSheetWindow, &client);
    const POINT d = WorldToDevice(x, y);
    return pixels[static_cast<size_t>(d.y) * static_cast<size_t>(client.right) + static_cast<size_t>(d.x)];
  };
  EXPECT_EQ(pixelAt(208, 64), ColorIndexToRgb(gDisabledColor));  // the disabled wire
  EXPECT_EQ(pixelAt(96, 64), ColorIndexToRgb(gDefaultColors.wire));
  // The first wire joins R1's pin to the dot and the wire down from it; disabled, it does not.
  auto joined = [this] {
    EXPECT_TRUE(ResetNodeTable(32));
    AssignWireNodes();
    AssignPinNodes();
    return PartNamed("R1")->pins[1].node == WireFrom(112, 64)->node;
  };
  WireSegment* down = nullptr;
  for (WireSegment* w = gWireList.head; w != nullptr; w = w->next)
    if (w->direction == 2) down = w;
  ASSERT_NE(down, nullptr);
  EXPECT_TRUE(joined());
  EXPECT_EQ(PartNamed("R1")->pins[1].node, down->node);
  Click(96, 64);
  Command(241);
  EXPECT_FALSE(joined());
  EXPECT_NE(PartNamed("R1")->pins[1].node, down->node);
  Paint();
  EXPECT_EQ(pixelAt(96, 64), ColorIndexToRgb(gDisabledColor));
}

}  // namespace
