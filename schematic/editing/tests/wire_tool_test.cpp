// The wire, junction and label tools in the running editor, driven with mouse messages: the
// wires, dots and labels they leave, their status texts, and XOR previews that leave the sheet
// image as it was.
#include <cstring>
#include "core/pages.h"
#include "core/settings.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/rubberbox.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "platform/wingdi.h"
#include "sheet_support.h"

namespace {

using WireList = std::vector<std::vector<int>>;

class WireToolTest : public SheetTestBase {
 protected:
  void SetUp() override {
    SheetTestBase::SetUp();
    if (HasFatalFailure()) return;
    MoveWindow(gSheetWindow, 0, 0, 640, 480, TRUE);
    gAutoJunctionMode = 1;
    Command(181);  // 100 %
    Paint();
  }
  void Paint() {
    InvalidateRect(gSheetWindow, nullptr, TRUE);
    UpdateWindow(gSheetWindow);
  }
  std::vector<COLORREF> Pixels() {
    HDC dc = GetDC(gSheetWindow);
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &pixels));
    ReleaseDC(gSheetWindow, dc);
    return pixels;
  }
  int Width() {
    HDC dc = GetDC(gSheetWindow);
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    plat::testkit::ReadDcPixels(dc, &w, &h, &pixels);
    ReleaseDC(gSheetWindow, dc);
    return w;
  }
  void Mouse(UINT message, int x, int y) {
    POINT d = WorldToDevice(x, y);
    WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
    SendMessage(gSheetWindow, message, keys, MAKELPARAM(d.x, d.y));
  }
  void Click(int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y);
    Mouse(WM_LBUTTONUP, x, y);
  }
  void DrawWire(int x1, int y1, int x2, int y2) {
    Click(x1, y1);
    Click(x2, y2);
  }
  void Escape() { SendMessage(gSheetWindow, WM_KEYDOWN, VK_ESCAPE, 0); }
  int Origin(int axis) { return gViewOrigin[axis]; }
  static WireList Wires() {
    WireList out;
    for (WireSegment* w = gWireList.head; w; w = w->next) out.push_back({w->direction, w->x1, w->y1, w->x2, w->y2});
    return out;
  }
  static std::vector<std::pair<int, int>> Dots() {
    std::vector<std::pair<int, int>> out;
    for (JunctionDot* d = gJunctionList.head; d; d = d->next) out.emplace_back(d->x, d->y);
    return out;
  }
  static size_t Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    size_t n = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }
};

TEST_F(WireToolTest, AnLShapedWireATJointWithOneDotAndACrossingWithout) {
  const int x = Origin(0) + 80, y = Origin(1) + 80;
  gAutoScrollEnabled = 0;
  Command(141);
  EXPECT_EQ(gEditState, 1);
  EXPECT_GT(gAutoScrollEnabled, 0);  // on while the tool runs
  EXPECT_STREQ(GetStatusPaneText(2), " Insert wire");
  EXPECT_STREQ(GetStatusPaneText(1), " Select start point");
  Click(x, y);
  EXPECT_STREQ(GetStatusPaneText(1), "Move to and select end point");
  Click(x + 80, y + 40);  // horizontal first: the cursor left the start sideways
  EXPECT_EQ(Wires(), (WireList{{1, x, y, x + 80, y}, {2, x + 80, y, x + 80, y + 40}}));
  EXPECT_EQ(gEditState, 1);
  EXPECT_STREQ(GetStatusPaneText(1), " Select start point");
  // A T: a wire from the middle of the horizontal one downwards.
  DrawWire(x + 40, y, x + 40, y + 80);
  EXPECT_EQ(Dots(), (std::vector<std::pair<int, int>>{{x + 40, y}}));
  EXPECT_EQ(Wires(), (WireList{{1, x, y, x + 40, y},
                               {2, x + 80, y, x + 80, y + 40},
                               {2, x + 40, y, x + 40, y + 80},
                               {1, x + 40, y, x + 80, y}}));
  // A plain crossing of the new vertical wire: no dot, no split.
  DrawWire(x, y + 64, x + 120, y + 64);
  EXPECT_EQ(gJunctionList.count, 1);
  EXPECT_EQ(gWireList.count, 5);
  EXPECT_GT(gDocumentModified, 0);
  // A right press with no start point ends the tool, and auto-scroll is as it was before.
  Mouse(WM_RBUTTONDOWN, x, y);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(gAutoScrollEnabled, 0);
}

TEST_F(WireToolTest, AWireOverACollinearOneMergesAndAClickWithoutMovingMakesNothing) {
  const int x = Origin(0) + 80, y = Origin(1) + 160;
  Command(141);
  DrawWire(x, y, x + 80, y);
  DrawWire(x + 40, y, x + 160, y);
  EXPECT_EQ(Wires(), (WireList{{1, x, y, x + 160, y}}));
  DrawWire(x + 200, y, x + 200, y);
  EXPECT_EQ(gWireList.count, 1);
  EXPECT_EQ(gEditState, 1);
  // Drawn right to left, stored left to right.
  DrawWire(x + 160, y + 80, x, y + 80);
  EXPECT_EQ(Wires().back(), (std::vector<int>{1, x, y + 80, x + 160, y + 80}));
  EXPECT_TRUE(seen_.empty());
}

TEST_F(WireToolTest, TheBandLeavesTheImageAsItWasWhenCancelled) {
  const int x = Origin(0) + 80, y = Origin(1) + 80;
  Command(141);
  DrawWire(x, y + 40, x + 160, y + 40);  // something under the band
  Paint();
  const std::vector<COLORREF> before = Pixels();
  Click(x + 40, y);
  Mouse(WM_MOUSEMOVE, x + 120, y + 80);
  const std::vector<COLORREF> banded = Pixels();
  EXPECT_GT(Differing(before, banded), 100u);
  Mouse(WM_MOUSEMOVE, x + 80, y + 96);
  Escape();  // a right press for the tool: the band comes off, the tool stays
  EXPECT_EQ(Differing(before, Pixels()), 0u);
  EXPECT_EQ(gEditState, 1);
  EXPECT_EQ(gWireList.count, 1);
  Escape();
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(Differing(before, Pixels()), 0u);
  // Finished wires from and to the middle of the first one, each with its T dot: what the tool
  // drew is what a repaint draws. (Both draw lines without their last pixel, so the wires are
  // drawn in the direction in which they are stored.)
  Command(141);
  DrawWire(x + 40, y + 40, x + 40, y + 80);
  DrawWire(x + 80, y, x + 80, y + 40);
  ASSERT_EQ(gJunctionList.count, 2);
  const std::vector<COLORREF> drawn = Pixels();
  Escape();
  Paint();
  const std::vector<COLORREF> painted = Pixels();
  EXPECT_EQ(Differing(drawn, painted), 0u);
  int width = Width();
  for (size_t i = 0; i < drawn.size() && i < painted.size(); ++i)
    if (drawn[i] != painted[i]) ADD_FAILURE() << "pixel " << i % width << "," << i / width << " " << std::hex << drawn[i] << " " << painted[i];
}

TEST_F(WireToolTest, JunctionToolPlacesDotsEvenOnEachOther) {
  const int x = Origin(0) + 80, y = Origin(1) + 80;
  Command(142);
  EXPECT_EQ(gEditState, 2);
  EXPECT_STREQ(GetStatusPaneText(2), " Insert junction");
  EXPECT_STREQ(GetStatusPaneText(1), " Select junction point");
  Click(x, y);
  Click(x, y);
  EXPECT_EQ(Dots(), (std::vector<std::pair<int, int>>{{x, y}, {x, y}}));
  Mouse(WM_RBUTTONDOWN, x, y);
  EXPECT_EQ(gEditState, -1);
}

TEST_F(WireToolTest, LabelNodePlacesALabelOnAWireAndItsFrameLeavesNoTrace) {
  const int x = Origin(0) + 80, y = Origin(1) + 120;
  Command(141);
  DrawWire(x, y, x + 160, y);
  Escape();
  Paint();
  const std::vector<COLORREF> before = Pixels();
  answers_["INPUT_TEXT_DLG"] = "set 100 N1; press IDOK";
  Command(146);
  EXPECT_EQ(gEditState, 3);
  EXPECT_EQ(gRubberBox.state, 1);
  EXPECT_STREQ(GetStatusPaneText(1), " Select labeling point");
  Mouse(WM_MOUSEMOVE, x + 200, y - 80);  // far from the wire
  EXPECT_GT(Differing(before, Pixels()), 20u);
  Mouse(WM_MOUSEMOVE, x + 208, y - 88);
  Mouse(WM_LBUTTONDOWN, x + 208, y - 88);  // nothing under it: the frame stays
  EXPECT_EQ(gLabelList.count, 0);
  EXPECT_EQ(gRubberBox.state, 2);
  Escape();
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(Differing(before, Pixels()), 0u);
  // Placed on the wire, the wire refers to the new label.
  Command(146);
  Click(x + 40, y);
  ASSERT_EQ(gLabelList.count, 1);
  NodeLabel* label = gLabelList.head;
  EXPECT_STREQ(label->name, "N1");
  EXPECT_EQ(label->x, x + 40);
  EXPECT_EQ(label->y, y);
  EXPECT_GT(label->length, 0);
  EXPECT_EQ(gWireList.head->label, label);
  EXPECT_EQ(gEditState, 3);
  EXPECT_EQ(gRubberBox.state, 0);
  // A second label on the same wire is refused with the warning; nothing is placed.
  Click(x + 40, y);  // asks for the next name
  Click(x + 100, y);
  EXPECT_EQ(gLabelList.count, 1);
  bool warned = false;
  for (const std::string& s : seen_) warned = warned || s.find("Label N1 already assigned to this wire") != std::string::npos;
  EXPECT_TRUE(warned);
  Escape();
  Escape();
  EXPECT_EQ(gEditState, -1);
}

TEST_F(WireToolTest, LabelNamesWithSpacesOrSpiceBreakingCharactersAreQuestioned) {
  // The space keeps the dialog open with its box; the dialog then closes as with Escape.
  answers_["INPUT_TEXT_DLG"] = "set 100 A B; press IDOK";
  Command(146);
  EXPECT_EQ(gEditState, -1);
  bool refused = false;
  for (const std::string& s : seen_) refused = refused || s.find("Spaces not allowed in node labels") != std::string::npos;
  EXPECT_TRUE(refused);
  seen_.clear();
  answers_["INPUT_TEXT_DLG"] = "set 100 V(1); press IDOK";
  answers_["Warning"] = "IDCANCEL";
  Command(146);
  EXPECT_EQ(gEditState, -1);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Node label: V(1)\nThis label contains characters not allowed"), std::string::npos);
}

}  // namespace
