// The sheet window of the running editor: its painted image, zoom commands and keys with their
// status texts, scrolling, the Drawing Options dialog, and the safe forms of missing pieces.
#include <cstring>
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/drawing.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "platform/wingdi.h"
#include "sheet_support.h"

namespace {

// Drives the live sheet window with commands and window messages, then checks its pixels, status
// texts and view globals. Paint repaints the window at once and reads it back; the tests call it
// before they look at the status pane or the scroll range. Zoom, origin and page settings are
// globals, so each step of a test starts from what the step before it left.
class SheetWindowTest : public SheetTestBase {
 protected:
  void SetUp() override {
    SheetTestBase::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so without this check the code
    // would go on with an editor that did not start.
    if (HasFatalFailure()) return;
    MoveWindow(gSheetWindow, 0, 0, 640, 480, TRUE);
  }
  std::vector<COLORREF> Paint(int* w = nullptr, int* h = nullptr) {
    InvalidateRect(gSheetWindow, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT directly, so no message loop has to run before the pixels are
    // read.
    UpdateWindow(gSheetWindow);
    HDC dc = GetDC(gSheetWindow);
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // EXPECT rather than ASSERT, because ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &width, &height, &pixels));
    ReleaseDC(gSheetWindow, dc);
    if (w) *w = width;
    if (h) *h = height;
    return pixels;
  }
};

TEST_F(SheetWindowTest, EmptyASheetDrawsTheSameImageEveryTime) {
  ASSERT_EQ(gDocumentReady, 1);
  Command(180);  // Zoom All
  Paint();  // the first paint sets the scroll bars, which may change the client area
  int w = 0, h = 0;
  std::vector<COLORREF> first = Paint(&w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  EXPECT_STREQ(GetStatusPaneText(4), "All");
  EXPECT_STREQ(gTitleBlock.sheet, "Page: 1 of 1");
  EXPECT_STREQ(gTitleBlock.rev, "Rev: 0");
  EXPECT_STREQ(gSheetSizeLabel, "Size: A");
  std::vector<COLORREF> second = Paint();
  size_t differing = 0;
  for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
    // The counter rises only for differing pixels, and just the first five are listed. Index 1290
    // is reported as pixel 10,2, which relies on the width of 640 checked above.
    if (first[i] != second[i] && differing++ < 5) ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640;
  }
  EXPECT_EQ(differing, 0u);
  std::strncpy(gTitleBlock.file, "File: untitled.qvc", sizeof gTitleBlock.file - 1);  // no temporary path in the image
  ExpectGolden("empty_a_sheet", w, h, Paint());
  EXPECT_TRUE(seen_.empty());
}

TEST_F(SheetWindowTest, ZoomCommandsAndKeysShowTheirStatusTexts) {
  // The steps build on each other and must stay in this order. The repeated 12% and 400% show that
  // zooming past either end stays there, and a step after All or Page lands on a fixed level
  // again.
  struct Step { int command; const char* text; } steps[] = {
      {181, "100%"}, {171, "80%"}, {171, "50%"}, {170, "80%"}, {180, "All"}, {170, "80%"},
      {173, "Page"}, {171, "25%"}, {171, "16%"}, {171, "12%"}, {171, "12%"}, {181, "100%"}, {170, "150%"},
      {170, "200%"}, {170, "400%"}, {170, "400%"}};
  for (const Step& s : steps) {
    Command(s.command);
    Paint();
    EXPECT_STREQ(GetStatusPaneText(4), s.text) << s.command;
  }
  // The keys +, - and * of the editor's key table.
  Command(181);
  const std::pair<char, const char*> keys[] = {{'-', "80%"}, {'-', "50%"}, {'+', "80%"}, {'*', "All"}};
  for (const auto& k : keys) {
    // The message is addressed to the sheet, but TranslateAccelerator sends the resulting command
    // to main_ before it returns.
    MSG m{gSheetWindow, WM_CHAR, static_cast<WPARAM>(k.first), 0, 0, {0, 0}};
    EXPECT_TRUE(TranslateAccelerator(main_, accelerators_, &m)) << k.first;
    Paint();
    EXPECT_STREQ(GetStatusPaneText(4), k.second) << k.first;
  }
  // Ctrl with the wheel zooms: up in, down out.
  Command(181);
  // The wheel distance is the signed high word: -120, one notch down, travels as 65416 and is read
  // back as -120.
  SendMessage(gSheetWindow, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
  Paint();
  EXPECT_STREQ(GetStatusPaneText(4), "80%");
  // The pane shows a rounded text: the level called 80% has the factor 0.75.
  EXPECT_DOUBLE_EQ(gZoom.x, 0.75);
  SendMessage(gSheetWindow, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0);
  Paint();
  EXPECT_STREQ(GetStatusPaneText(4), "100%");
}

TEST_F(SheetWindowTest, ScrollBarsMoveTheViewAndStopAtTheSheetEdge) {
  Command(181);
  Paint();
  auto range = [](int* lo, int* hi) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(gSheetWindow, SB_HORZ, &info);
    *lo = info.nMin;
    *hi = info.nMax;
  };
  int minPos = -1, maxPos = -1;
  range(&minPos, &maxPos);
  EXPECT_EQ(minPos, 0);
  EXPECT_GT(maxPos, 0);
  int before = gViewOrigin[0];
  SendMessage(gSheetWindow, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(gViewOrigin[0], before + gScrollState[0].unit);
  EXPECT_EQ(gPreviewErased, 1);
  // Far more pages than the sheet has, so the view must be held at the edge and end exactly on the
  // sheet's width.
  for (int i = 0; i < 200; ++i) SendMessage(gSheetWindow, WM_HSCROLL, SB_PAGERIGHT, 0);
  Paint();
  EXPECT_EQ(gViewExtent.right, gSheetExtents.width);
  // Fit Page shows the whole sheet: no range to scroll.
  Command(173);
  Paint();
  range(&minPos, &maxPos);
  EXPECT_EQ(maxPos, 0);
}

TEST_F(SheetWindowTest, DrawingOptionsChangeTheSheetSizeAndTheTitleBlockShowsIt) {
  Command(180);
  std::vector<COLORREF> sizeA = Paint();
  // The script sets control 108 and then presses button 1, which is OK; 2 is Cancel. It must be
  // stored before the command, as the dialog is answered while Command runs.
  answers_["DRAW_OPTS_DLG"] = "check 108 1; press 1";  // B/A3
  Command(190);
  EXPECT_EQ(gPageViewSettings.size, 2);
  EXPECT_EQ(gSheetExtents.width, 2560);
  EXPECT_EQ(gSheetExtents.height, 1440);
  EXPECT_STREQ(gTitleBlock.size, "Size: B");
  EXPECT_STREQ(gSheetSizeLabel, "Size: B");
  EXPECT_EQ(gPageViewSettings.zoom, ZOOM_ALL);
  EXPECT_NE(Paint(), sizeA);

  // A drawing wider than the new size keeps the old size.
  WireSegment* wire = NewWire();
  ASSERT_NE(wire, nullptr);
  // The wire starts at x = 2000, inside the current width of 2560 but beyond the 1200 chosen next.
  wire->x1 = 2000;
  wire->y1 = 100;
  wire->dx = 100;
  wire->direction = 1;
  seen_.clear();
  answers_["DRAW_OPTS_DLG"] = "check 107 1; press 1";  // A portrait, 1200 wide
  Command(190);
  EXPECT_EQ(gPageViewSettings.size, 2);
  // The hook logs the dialog itself first, so the notice about the size is the second entry.
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_NE(seen_[1].find("Schematic too large for selected sheet size.\nPrevious sheet size restored"), std::string::npos);

  // Cancel changes nothing.
  answers_["DRAW_OPTS_DLG"] = "check 101 1; check 123 0; press 2";
  Command(190);
  EXPECT_EQ(gPageViewSettings.border, 1);
  EXPECT_EQ(gPageViewSettings.grid, 1);
}

TEST_F(SheetWindowTest, APartWithoutSymbolIsReportedOnceAndAZeroSizeWindowPaintsNothing) {
  PartRecord* part = NewPart();
  ASSERT_NE(part, nullptr);
  std::strncpy(part->reference, "R7", sizeof part->reference - 1);
  part->position[0] = 400;
  part->position[1] = 400;
  // This flag keeps the report from coming back with every repaint: cleared here, it lets three
  // paints give one message.
  gMissingSymbolReported = 0;
  Paint();
  Paint();
  Paint();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(seen_[0].find("Part R7 symbol pointer is NULL"), std::string::npos);
  // First both sides are zero, then only the height. The repaint is forced without Paint(), which
  // would also demand readable pixels.
  MoveWindow(gSheetWindow, 0, 0, 0, 0, TRUE);
  InvalidateRect(gSheetWindow, nullptr, TRUE);
  UpdateWindow(gSheetWindow);
  MoveWindow(gSheetWindow, 0, 0, 300, 0, TRUE);
  InvalidateRect(gSheetWindow, nullptr, TRUE);
  UpdateWindow(gSheetWindow);
  EXPECT_EQ(seen_.size(), 1u);
}

}  // namespace

namespace {

TEST_F(SheetWindowTest, AutoScrollEdgesAndSteps) {
  Command(181);
  Paint();
  const int right = gViewExtent.right, bottom = gViewExtent.bottom;
  ASSERT_LT(right, gSheetExtents.width);
  // Edge codes are 1 for right, 3 for left, 4 for bottom and 0 for none. Four units from the right
  // edge count as near and nine do not; an edge where the sheet itself ends gives 0.
  struct Case { int x, y, edge; } cases[] = {
      {right - 4, 200, 1}, {right - 9, 200, 0}, {4, 200, 0},  // the origin lies on the sheet's left edge
      {200, bottom - 8, 4}, {200, 4, 0}, {200, 200, 0}};
  for (const Case& c : cases) EXPECT_EQ(CursorAtViewEdge(c.x, c.y), c.edge) << c.x << "," << c.y;
  // Both globals outlive the fixture, so they are put back at the end of the test.
  gEditState = 1;
  gAutoScrollEnabled = 1;
  gCursorPos = POINT{right - 4, 200};
  EXPECT_EQ(UpdateAutoScroll(), 1);
  EXPECT_EQ(gAutoScrollEdge, 1);
  // The timer finds the mouse still at the edge and scrolls one step.
  POINT mouse = WorldToDevice(right - 4, 200);
  // SetCursorPos takes screen coordinates, so the world point goes through client coordinates
  // first.
  ClientToScreen(gSheetWindow, &mouse);
  SetCursorPos(mouse.x, mouse.y);
  int origin = gViewOrigin[0];
  SendMessage(gSheetWindow, WM_TIMER, 1, 0);
  EXPECT_EQ(gViewOrigin[0], origin + gScrollState[0].unit);
  EXPECT_EQ(gAutoScrollEdge, 1);
  Paint();
  EXPECT_EQ(CursorAtViewEdge(gViewOrigin[0] + 4, 200), 3);  // now the left edge can scroll back
  gCursorPos = POINT{gViewOrigin[0] + 200, 200};
  EXPECT_EQ(UpdateAutoScroll(), 0);
  EXPECT_EQ(gAutoScrollEdge, 0);
  gEditState = -1;
  gAutoScrollEnabled = 0;
}

}  // namespace

namespace {

TEST_F(SheetWindowTest, NothingIsPaintedBeforeTheDocumentIsReadyAndAPartRedrawsAtOnce) {
  Command(181);
  std::vector<COLORREF> ready = Paint();
  gDocumentReady = 0;
  HDC dc = GetDC(gSheetWindow);
  RECT all{0, 0, 640, 480};
  // Black is put down first, so that a repaint which did nothing at all would show up as wrong
  // pixels.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(gSheetWindow, dc);
  std::vector<COLORREF> notReady = Paint();
  for (COLORREF c : notReady) ASSERT_EQ(c, GetSysColor(COLOR_BTNSHADOW));  // only the class background
  // 77 is no multiple of 8, so a tracked and snapped move could not produce it by chance.
  gCursorPos = POINT{77, 77};
  SendMessage(gSheetWindow, WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
  EXPECT_EQ(gCursorPos.x, 77);  // mouse moves do not track either
  gDocumentReady = 1;
  EXPECT_EQ(Paint(), ready);
  // With the view at the origin and 100%, client and world units agree: 300 lies halfway between
  // 296 and 304 and goes up, 203 goes down to 200.
  SendMessage(gSheetWindow, WM_MOUSEMOVE, 0, MAKELPARAM(300, 203));
  EXPECT_EQ(gCursorPos.x, 304);  // snapped to the grid
  EXPECT_EQ(gCursorPos.y, 200);

  DrawCommand box{};
  box.letter = 'R';
  box.p[0] = -8;
  box.p[1] = -8;
  box.p[2] = 8;
  box.p[3] = 8;
  SymbolRecord symbol{};
  symbol.kind = 2;
  symbol.commandCount = 1;
  symbol.commands = &box;
  // This part lives on the stack and is never added to the sheet, so only RedrawPart can draw it.
  // Its box reaches 8 units each way from 200,200, which puts a corner at 192,192.
  PartRecord part{};
  part.symbol = &symbol;
  part.position[0] = 200;
  part.position[1] = 200;
  part.color = 12;
  EXPECT_EQ(RedrawPart(&part), 1);
  dc = GetDC(gSheetWindow);
  POINT corner = WorldToDevice(192, 192);
  // Read without a Paint() in between, since a full repaint would not include this part.
  EXPECT_EQ(GetPixel(dc, corner.x, corner.y), RGB(255, 0, 0));
  ReleaseDC(gSheetWindow, dc);
}

}  // namespace

namespace {

TEST_F(SheetWindowTest, ADriveLineGrabsTheSheetWindowAsItWasPainted) {
  Command(180);
  int w = 0, h = 0;
  // The first paint may still change the client area through the scroll bars, so the second one is
  // kept for comparison.
  Paint();
  std::vector<COLORREF> shown = Paint(&w, &h);
  std::string path = (root_ / "sheet.png").string();
  ASSERT_TRUE(plat::gui::RunDriveLine(("grab ONET_SHEET_CHILD " + path).c_str()));
  int gw = 0, gh = 0;
  std::vector<COLORREF> grabbed;
  ASSERT_TRUE(plat::testkit::ReadPng(path, &gw, &gh, &grabbed));
  EXPECT_EQ(gw, w);
  EXPECT_EQ(gh, h);
  // PNG is lossless, so the grabbed file must match the window pixel for pixel.
  EXPECT_EQ(grabbed, shown);
}

}  // namespace
