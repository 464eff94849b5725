// The viewer's own objects on a plot in a real (offscreen) window: user labels placed, dragged,
// edited and deleted with the mouse; graphics objects drawn, picked, deleted and moved; scrolling
// a zoomed plot; the trace options and move/delete dialogs.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "objects_support.h"

namespace {

TEST_F(ObjectsTest, LabelsArePlacedDraggedEditedAndDeletedWithTheMouse) {
  Plot();
  Command(4134);
  ASSERT_EQ(gMouseState, 3);
  boxes.dialogAnswers = {"set 4101 Peak; press IDOK", "press IDOK"};
  Click(200, 200);
  Click(300, 320);
  EXPECT_EQ(gMouseState, 3) << "each click adds another label";
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 2u) << boxes.All();
  EXPECT_STREQ(labels[0]->text, "Peak");
  EXPECT_STREQ(labels[1]->text, "Peak") << "the second dialog opens with the first label's text";
  EXPECT_EQ(labels[0]->plotRelative, 1);
  POINT p = DeviceOf(labels[0]);
  EXPECT_NEAR(p.x, 200, 1);
  EXPECT_NEAR(p.y, 200, 1);
  // Cancel adds nothing; a right click ends the mode.
  boxes.dialogAnswers = {"set 4101 Never; press IDCANCEL"};
  Click(400, 100);
  EXPECT_EQ(Labels().size(), 2u);
  SendMessage(window, WM_RBUTTONDOWN, 0, At(10, 10));
  EXPECT_EQ(gMouseState, 0);

  // Idle drag: a move below a quarter of the text height does not start it; a longer one does,
  // and the label's lower-left corner lands where the button comes up.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(205, 196));
  SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(206, 196));
  EXPECT_EQ(gMouseState, 0);
  SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(350, 260));
  EXPECT_EQ(gMouseState, 5);
  SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(420, 240));
  SendMessage(window, WM_LBUTTONUP, 0, At(420, 240));
  EXPECT_EQ(gMouseState, 0);
  p = DeviceOf(labels[0]);
  EXPECT_NEAR(p.x, 420, 1);
  EXPECT_NEAR(p.y, 240, 1);
  // A click on a label without movement moves nothing.
  Click(425, 236);
  p = DeviceOf(labels[0]);
  EXPECT_NEAR(p.x, 420, 1);

  // A double click opens the label's text in any mode.
  Command(4133);
  boxes.dialogAnswers = {"set 4101 Valley; press IDOK"};
  SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(425, 236));
  EXPECT_STREQ(labels[0]->text, "Valley");
  EXPECT_EQ(gMouseState, 0);

  // Delete mode: a click beside every label keeps the mode; a click on one deletes it.
  Command(4133);
  ASSERT_EQ(gMouseState, 4);
  Click(700, 500);
  EXPECT_EQ(gMouseState, 4);
  EXPECT_EQ(gUserLabels.count, 2);
  Click(305, 316);
  EXPECT_EQ(gMouseState, 0);
  ASSERT_EQ(gUserLabels.count, 1);
  EXPECT_STREQ(gUserLabels.head->text, "Valley");

  // Edit mode through the menu, then the move mode into the left margin: a negative position.
  Command(4135);
  boxes.dialogAnswers = {"set 4101 Edge; press IDOK"};
  Click(425, 236);
  EXPECT_STREQ(gUserLabels.head->text, "Edge");
  EXPECT_EQ(gMouseState, 0);
  Command(4132);
  ASSERT_EQ(gMouseState, 5);
  Drag({425, 236}, {{20, 200}}, {20, 200});
  EXPECT_EQ(gMouseState, 0);
  EXPECT_LT(gUserLabels.head->x, 0);
  p = DeviceOf(gUserLabels.head);
  EXPECT_NEAR(p.x, 20, 1);
}

TEST_F(ObjectsTest, LabelsKeepTheirPlaceOnThePlotAreaThroughZoomAndResize) {
  Plot();
  AddUserLabel(gPlotArea.left + gPlotArea.width / 2, gPlotArea.top + gPlotArea.height / 4, "Mark");
  ASSERT_EQ(gUserLabels.count, 1);
  const int u = gUserLabels.head->x, v = gUserLabels.head->y;
  EXPECT_NEAR(u, 5000, 1);
  EXPECT_NEAR(v, 2500, 1);
  gXAxis.fixedLimits = 1;
  gXAxis.min = 20;
  gXAxis.max = 40;
  SetUpAndRedrawPlot();
  Render();
  EXPECT_EQ(gUserLabels.head->x, u);
  POINT p = DeviceOf(gUserLabels.head);
  EXPECT_NEAR(p.x, (gPlotArea.left + gPlotArea.width / 2) * gDeviceMapping.scaleX, 2);
  // A larger window: the label is at the same place relative to the plot area.
  MoveWindow(window, 0, 0, 1000, 700, TRUE);
  Render();
  int x, y;
  PlotRelativeToPage(u, v, &x, &y);
  EXPECT_NEAR(x, gPlotArea.left + gPlotArea.width / 2, 2);
  // The label is drawn with every rendering: some pixel of its text is lit near its corner.
  HDC dc = GetDC(window);
  int lit = 0;
  p = DeviceOf(gUserLabels.head);
  for (int dy = -12; dy <= 0; ++dy)
    for (int dx = 0; dx < 30; ++dx) lit += GetPixel(dc, p.x + dx, p.y + dy) != RGB(0, 0, 0);
  ReleaseDC(window, dc);
  EXPECT_GT(lit, 5);
  ClearPlot();
  EXPECT_EQ(gUserLabels.count, 0) << "a new plot drops the labels";
}

TEST_F(ObjectsTest, GraphicsAreDrawnPickedDeletedAndMoved) {
  Plot();
  // Line: two clicks; the tool ends after one object.
  Command(4311);
  ASSERT_EQ(gMouseState, 7);
  EXPECT_STREQ(gStatusBarParts[2].text, " Add line: Select start point");
  Click(100, 100);
  EXPECT_STREQ(gStatusBarParts[2].text, " Add line: Move to and select end point");
  SendMessage(window, WM_MOUSEMOVE, 0, At(200, 150));
  Click(200, 150);
  EXPECT_EQ(gMouseState, 0);
  ASSERT_EQ(gGraphicsObjectCount, 1);
  EXPECT_EQ(gGraphicsObjects[0].kind, 0);
  // A line shorter than 10 page units on both axes is not kept.
  Command(4311);
  Click(300, 300);
  SendMessage(window, WM_MOUSEMOVE, 0, At(300, 301));
  Click(300, 300);
  EXPECT_EQ(gGraphicsObjectCount, 1);
  EXPECT_EQ(gMouseState, 0);
  // Rectangle: a drag from bottom-right to top-left.
  Command(4312);
  Drag({500, 400}, {{450, 350}, {400, 300}}, {400, 300});
  EXPECT_EQ(gMouseState, 0);
  ASSERT_EQ(gGraphicsObjectCount, 2);
  EXPECT_EQ(gGraphicsObjects[1].kind, 2);
  EXPECT_LT(gGraphicsObjects[1].x1, gGraphicsObjects[1].x2);
  // Ellipse and arrow.
  Command(4313);
  Click(550, 100);
  SendMessage(window, WM_MOUSEMOVE, 0, At(650, 180));
  Click(650, 180);
  Command(4310);
  Click(120, 400);
  SendMessage(window, WM_MOUSEMOVE, 0, At(220, 480));
  Click(220, 480);
  ASSERT_EQ(gGraphicsObjectCount, 4);
  EXPECT_EQ(gGraphicsObjects[2].kind, 3);
  EXPECT_EQ(gGraphicsObjects[3].kind, 1);
  Render();
  // The rectangle's edge is drawn on a rendering.
  HDC dc = GetDC(window);
  int lit = 0;
  for (int x = 410; x < 490; ++x) lit += GetPixel(dc, x, 300) != RGB(0, 0, 0);
  ReleaseDC(window, dc);
  EXPECT_GT(lit, 60);

  // Delete: empty space leaves mode 8; a hit on the ellipse deletes it and the later one moves up.
  Command(4314);
  ASSERT_EQ(gMouseState, 8);
  Click(700, 500);
  EXPECT_EQ(gMouseState, 8);
  Click(650, 140);
  EXPECT_EQ(gMouseState, 0);
  ASSERT_EQ(gGraphicsObjectCount, 3);
  EXPECT_EQ(gGraphicsObjects[2].kind, 1);

  // Move: the rectangle's first corner goes to the release point, its size stays.
  const GraphicsObject before = gGraphicsObjects[1];
  Command(4315);
  ASSERT_EQ(gMouseState, 9);
  Drag({400, 350}, {{380, 330}}, {300, 250});
  EXPECT_EQ(gMouseState, 0);
  int x, y, dx, dy;
  PlotRelativeToPage(gGraphicsObjects[1].x1, gGraphicsObjects[1].y1, &x, &y);
  PageToDevice(x, y, &dx, &dy);
  EXPECT_NEAR(dx, 300, 1);
  EXPECT_NEAR(dy, 250, 1);
  EXPECT_NEAR(gGraphicsObjects[1].x2 - gGraphicsObjects[1].x1, before.x2 - before.x1, 3);
  EXPECT_NEAR(gGraphicsObjects[1].y2 - gGraphicsObjects[1].y1, before.y2 - before.y1, 3);

  // The array holds 100: the 101st line is refused with the message.
  while (gGraphicsObjectCount < MAX_GRAPHICS_OBJECTS) AppendGraphicsObject();
  Command(4311);
  Click(100, 500);
  SendMessage(window, WM_MOUSEMOVE, 0, At(200, 520));
  Click(200, 520);
  EXPECT_EQ(gGraphicsObjectCount, MAX_GRAPHICS_OBJECTS);
  EXPECT_TRUE(boxes.Saw("Too many graphics objects: cannot save graphics line"));
  ClearPlot();
  EXPECT_EQ(gGraphicsObjectCount, 0);
}

TEST_F(ObjectsTest, HitTestsFollowTheShapes) {
  gPlotArea = PlotAreaRect{0, 0, 10000, 10000};
  auto object = [](int kind, int x1, int y1, int x2, int y2) {
    GraphicsObject o{};
    o.kind = kind, o.x1 = x1, o.y1 = y1, o.x2 = x2, o.y2 = y2;
    return o;
  };
  struct Case {
    GraphicsObject o;
    int x, y, hit;
  } cases[] = {
      {object(0, 1000, 1000, 2000, 2000), 1500, 1500, 1},
      {object(0, 1000, 1000, 2000, 2000), 5000, 5030, 1},  // the sloped line's extension
      {object(0, 1000, 1000, 2000, 2000), 1500, 1700, 0},
      {object(0, 1000, 1000, 1000, 3000), 1015, 2000, 1},
      {object(0, 1000, 1000, 1000, 3000), 1030, 2000, 0},
      {object(1, 1000, 1000, 3000, 1000), 2000, 1020, 1},
      {object(1, 1000, 1000, 3000, 1000), 3100, 1000, 0},
      {object(2, 1000, 1000, 3000, 2000), 2000, 1040, 1},
      {object(2, 1000, 1000, 3000, 2000), 2000, 1500, 0},
      {object(2, 1000, 1000, 3000, 2000), 2960, 1500, 1},
      {object(3, 1000, 1000, 3000, 2000), 2000, 1000, 1},
      {object(3, 1000, 1000, 3000, 2000), 2000, 1500, 0},
      {object(3, 1000, 1000, 3000, 2000), 3030, 1500, 1},
      {object(3, 1000, 1000, 3000, 2000), 3100, 1500, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitTestGraphicsObject(c.o, c.x, c.y), c.hit) << c.o.kind << " " << c.x << "," << c.y;
}

TEST_F(ObjectsTest, ScrollingMovesByStepsAndStopsAtTheDataEnds) {
  Plot(2);
  EXPECT_EQ(ScrollPlot(1), 0) << "nothing scrolls before a zoom";
  gXAxis.fixedLimits = 1;
  gXAxis.min = 20, gXAxis.max = 40, gXAxis.tick = 5, gXAxis.tickCount = 4;
  gPlotTable[0].yAxis.fixedLimits = 1;
  gPlotTable[0].yAxis.min = 10, gPlotTable[0].yAxis.max = 30, gPlotTable[0].yAxis.tick = 5;
  ASSERT_DOUBLE_EQ(gXAxis.dataMin, 0);
  ASSERT_DOUBLE_EQ(gXAxis.dataMax, 100);
  Command(4211);  // Left
  EXPECT_DOUBLE_EQ(gXAxis.min, 15);
  EXPECT_DOUBLE_EQ(gXAxis.max, 35);
  Command(4212);
  Command(4212);  // Right twice
  EXPECT_DOUBLE_EQ(gXAxis.min, 25);
  Command(4213);  // Start X Data
  EXPECT_DOUBLE_EQ(gXAxis.min, 0);
  EXPECT_DOUBLE_EQ(gXAxis.max, 20);
  EXPECT_EQ(ScrollPlot(3), 0) << "already at the start";
  EXPECT_EQ(ScrollPlot(1), 0) << "no step before the data's start";
  EXPECT_DOUBLE_EQ(gXAxis.min, 0);
  Command(4214);  // End X Data
  EXPECT_DOUBLE_EQ(gXAxis.max, 100);
  EXPECT_EQ(ScrollPlot(2), 0) << "no step past the data's end";
  // Y: menu Up lowers the limits, Down raises them; only plot 1 is zoomed.
  Command(4215);
  EXPECT_DOUBLE_EQ(gPlotTable[0].yAxis.min, 5);
  Command(4216);
  Command(4216);
  EXPECT_DOUBLE_EQ(gPlotTable[0].yAxis.min, 15);
  EXPECT_EQ(gScrollPlot, 0);
  // Keys with Ctrl: Page Down needs two scrollable plots; Up raises plot 1's limits.
  EXPECT_EQ(ScrollStepOfKey(VK_NEXT), 0);
  EXPECT_EQ(ScrollStepOfKey(VK_UP), 6);
  EXPECT_EQ(ScrollStepOfKey(VK_DOWN), 5);
  EXPECT_EQ(ScrollStepOfKey(VK_HOME), 3);
  EXPECT_EQ(ScrollStepOfKey(VK_END), 4);
  gPlotTable[1].yAxis.fixedLimits = 1;
  EXPECT_EQ(ScrollStepOfKey(VK_NEXT), 8);
  ScrollPlot(8);
  EXPECT_EQ(gScrollPlot, 1);
  ScrollPlot(7);
  EXPECT_EQ(gScrollPlot, 0);
  // Without Ctrl a key press does nothing.
  const double min = gXAxis.min;
  EXPECT_EQ(ScrollPlotByKey(window, WM_KEYDOWN, VK_LEFT), 0);
  EXPECT_DOUBLE_EQ(gXAxis.min, min);
}

// The plot-number radio buttons of Plot Variables: each digit stands nearer its own button than
// the next one in the row (the text starts about a third of the indicator's room after it).
TEST_F(ObjectsTest, PlotNumberDigitsStandBesideTheirOwnButtons) {
  HWND dialog = CreateDialog(nullptr, "KV_IDD_SELVARIABLE", window,
                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
  ASSERT_NE(dialog, nullptr);
  constexpr int kIndicator = 20;  // the indicator and its gap before the text, in pixels
  constexpr int kOwnGap = kIndicator / 3;
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  std::vector<std::pair<int, RECT>> radios;
  for (int id = 4110; id <= 4120; ++id) {
    HWND c = GetDlgItem(dialog, id);
    ASSERT_NE(c, nullptr) << id;
    RECT r;
    GetWindowRect(c, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    radios.push_back({id, r});
  }
  int checked = 0;
  for (const auto& [id, r] : radios) {
    if (id < 4111 || id > 4118) continue;
    char text[16] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    const int textEnd = r.left + kIndicator + size.cx;
    // The nearest control right of it in its row.
    int next = -1;
    for (const auto& [otherId, o] : radios)
      if (otherId != id && o.left > r.left && o.top < r.bottom && r.top < o.bottom && (next < 0 || o.left < next))
        next = o.left;
    if (next < 0) continue;
    ++checked;
    EXPECT_GE(next - textEnd, kOwnGap) << "\"" << text << "\" ends " << next - textEnd << " px before the next button";
  }
  EXPECT_GE(checked, 5);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  DestroyWindow(dialog);
}

// In every menu of the bar and each of their submenus, no two items share a mnemonic letter, so
// each item with one is reached by its letter.
TEST_F(ObjectsTest, NoTwoItemsOfAMenuShareAMnemonic) {
  HMENU bar = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(bar, nullptr);
  int menus = 0;
  std::function<void(HMENU, const std::string&)> check = [&](HMENU menu, const std::string& path) {
    ++menus;
    std::map<char, std::string> seen;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[128] = "";
      GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      for (const char* amp = std::strchr(text, '&'); amp && amp[1]; amp = std::strchr(amp + 2, '&')) {
        if (amp[1] == '&') continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(amp[1])));
        EXPECT_EQ(seen.count(letter), 0u) << path << ": \"" << text << "\" and \"" << seen[letter]
                                          << "\" share the mnemonic " << letter;
        seen[letter] = text;
        break;
      }
      if (HMENU sub = GetSubMenu(menu, i)) check(sub, path + " > " + text);
    }
  };
  check(bar, "menu bar");
  EXPECT_GT(menus, 20);
  DestroyMenu(bar);
}

// After a menu closed with Escape the menu bar holds the keyboard; Alt+O then still opens Plot
// Format Options (its accelerator), not a menu whose mnemonic is O. No two menus of the bar share
// a mnemonic.
TEST_F(ObjectsTest, AltOAfterAMenuClosedWithEscapeOpensFormatOptions) {
  Plot();
  HMENU menu = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(menu, nullptr);
  SetMenu(window, menu);
  HACCEL keys = LoadAccelerators(nullptr, "KELVANE");
  ASSERT_NE(keys, nullptr);
  HWND viewer = gViewerWindow;
  gViewerWindow = window;
  ShowWindow(window, SW_SHOWNORMAL);
  SetFocus(window);
  MSG none{window, WM_NULL, 0, 0, 0, {0, 0}};
  TranslateAccelerator(window, keys, &none);  // the window's table, as its message loop gives it
  std::string letters;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const char* amp = std::strchr(text, '&');
    ASSERT_NE(amp, nullptr) << text;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(amp[1])));
    EXPECT_EQ(letters.find(letter), std::string::npos) << text << " repeats the mnemonic " << letter;
    letters += letter;
  }
  const int format = static_cast<int>(letters.find('O'));
  ASSERT_GE(format, 0);
  ASSERT_TRUE(plat::testkit::ClickMenuBarItem(window, format, nullptr, true));
  ASSERT_TRUE(plat::testkit::MenuBarPopupOpen(window));
  ASSERT_TRUE(plat::testkit::PointerKey(window, VK_ESCAPE));
  EXPECT_FALSE(plat::testkit::MenuBarPopupOpen(window));
  boxes.seen.clear();
  boxes.dialogAnswers = {"press IDCANCEL"};
  ASSERT_TRUE(plat::testkit::PointerKey(window, 'O', true));
  MSG msg;
  for (int round = 0; round < 20; ++round)
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!TranslateAccelerator(window, keys, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
  EXPECT_FALSE(plat::testkit::MenuBarPopupOpen(window));
  bool formatOptions = false;
  for (const auto& r : boxes.seen) formatOptions = formatOptions || (r.kind == "dialog" && r.caption == "KV_IDD_FORMATOPTIONS");
  EXPECT_TRUE(formatOptions) << boxes.All();
  gViewerWindow = viewer;
  SetMenu(window, nullptr);
  DestroyMenu(menu);
}

// The mode items toggle, switch and carry their marks; the graphics Delete and Move items are
// grey while there is no object.
TEST_F(ObjectsTest, ModeItemsToggleSwitchAndCarryTheirMarks) {
  Plot();
  HMENU menu = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(menu, nullptr);
  SetMenu(window, menu);
  auto grey = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; };
  auto checked = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0; };
  UpdateMenuState(menu);
  EXPECT_TRUE(grey(4314));
  EXPECT_TRUE(grey(4315));
  Command(4134);
  EXPECT_EQ(gMouseState, 3);
  Command(4134);
  EXPECT_EQ(gMouseState, 0) << "Add twice returns to mode 0";
  Command(4133);
  UpdateMenuState(menu);
  EXPECT_TRUE(checked(4133));
  Command(4134);
  EXPECT_EQ(gMouseState, 3) << "Add while Delete is active switches straight to it";
  SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(gMouseState, 0);
  Command(4311);
  UpdateMenuState(menu);
  EXPECT_TRUE(checked(4311));
  EXPECT_FALSE(checked(4312));
  Command(4311);
  EXPECT_EQ(gMouseState, 0) << "the checked Line item ends the tool";
  AppendGraphicsObject();
  UpdateMenuState(menu);
  EXPECT_FALSE(grey(4314));
  Command(4315);
  UpdateMenuState(menu);
  EXPECT_TRUE(checked(4315));
  Command(4315);
  EXPECT_EQ(gMouseState, 0);
  SetMenu(window, nullptr);
  DestroyMenu(menu);
}

TEST_F(ObjectsTest, TraceOptionsDialogEditsTheListedTraces) {
  Plot(2);
  // Only the colour of the first trace: result 1 and the palette index of the chosen name.
  boxes.dialogAnswers = {"select 4105 12; press IDOK"};
  EXPECT_EQ(EditTraceOptions(-1), 1);
  EXPECT_EQ(gTraceItems[0]->colour, FindPaletteIndex(12));
  EXPECT_EQ(gTraceItems[1]->plot, 1);
  // A new name with Modify, then another row: both kept; OK writes them.
  boxes.dialogAnswers = {"set 4112 Rising edge; press 4113; select 4114 1; select 4104 3; select 4107 4; press IDOK"};
  EXPECT_EQ(EditTraceOptions(-1), 1);
  EXPECT_STREQ(gTraceItems[0]->label, "Rising edge");
  EXPECT_EQ(gTraceItems[1]->lineType, 3);
  EXPECT_EQ(gTraceItems[1]->width, 4);
  // A plot changed and another row chosen, then Cancel: 2, and the trace keeps its plot.
  boxes.dialogAnswers = {"select 4103 2; select 4114 1; press IDCANCEL"};
  EXPECT_EQ(EditTraceOptions(-1), 2);
  EXPECT_EQ(gTraceItems[0]->plot, 0);
  EXPECT_EQ(gTraceItems[1]->plot, 1);
  boxes.dialogAnswers = {"select 4103 2; press IDCANCEL"};
  EXPECT_EQ(EditTraceOptions(-1), 0);
  // Apply all with "Plot 2": every listed trace goes to plot 2 on OK.
  boxes.answers = {"IDYES"};
  boxes.dialogAnswers = {"select 4103 2; press 4111; press IDOK"};
  EXPECT_EQ(EditTraceOptions(-1), 2);
  EXPECT_EQ(gTraceItems[0]->plot, 1);
  EXPECT_EQ(gTraceItems[1]->plot, 1);
  // The filter of plot 1 lists nothing now.
  boxes.dialogAnswers = {"check 4117 1; press IDOK"};
  EditTraceOptions(-1);
  EXPECT_TRUE(boxes.Saw("No traces in this plot"));
}

TEST_F(ObjectsTest, MoveDeleteDialogCutsCopiesAndPastesTraces) {
  Plot(2);
  // Copy V(UP) from plot 1 and paste it into plot 2: three traces, two in plot 2.
  boxes.dialogAnswers = {"select 4102 0; press 4103; check 4112 1; press 4105; press IDOK"};
  EXPECT_EQ(MoveDeleteTraces(window, "Move/Delete Plot Traces", 1), 1);
  ASSERT_EQ(gTraceCount, 3) << boxes.All();
  EXPECT_EQ(gTraceItems[2]->yVector, gTraceItems[0]->yVector);
  EXPECT_EQ(gTraceItems[2]->plot, 1);
  // Cut plot 2's traces and paste them into plot 1; plot 2 disappears.
  boxes.dialogAnswers = {"check 4112 1; press 4108; check 4111 1; press 4105; press IDOK"};
  MoveDeleteTraces(window, "Add/Delete Plots", 1);
  EXPECT_EQ(gPlotCount, 1);
  EXPECT_EQ(gTraceCount, 3);
  for (int i = 0; i < gTraceCount; ++i) EXPECT_EQ(gTraceItems[i]->plot, 0);
  // Clear/Delete Plot and OK deletes the traces; Cancel changes nothing.
  boxes.dialogAnswers = {"press 4108; press IDCANCEL"};
  EXPECT_EQ(MoveDeleteTraces(window, "Move/Delete Plot Traces", 1), 0);
  EXPECT_EQ(gTraceCount, 3);
  boxes.dialogAnswers = {"select 4102 0; press 4104; press IDOK"};
  MoveDeleteTraces(window, "Move/Delete Plot Traces", 1);
  EXPECT_EQ(gTraceCount, 2);
  // The commands open the dialog with their titles.
  boxes.dialogAnswers = {"press IDCANCEL", "press IDCANCEL"};
  Command(4161);
  Command(4147);
  int shown = 0;
  for (const auto& r : boxes.seen) shown += r.kind == "dialog" && r.caption.find("KV_IDD_TRACESMOVEDEL") != std::string::npos;
  EXPECT_GE(shown, 2) << boxes.All();
}

TEST_F(ObjectsTest, TitlesPageSetupStatusAndTheOutputBrowser) {
  Plot(2);
  // Titles: plot 2's caption edited, then plot 1's; OK sets both and their edited marks.
  boxes.dialogAnswers = {"set 4101 New title; check 4107 1; set 4105 Second; check 4106 1; set 4105 First; press IDOK"};
  Command(4131);
  EXPECT_STREQ(gPlotTitleText.text, "New title");
  EXPECT_STREQ(gPlotTable[1].yAxis.caption, "Second");
  EXPECT_STREQ(gPlotTable[0].yAxis.caption, "First");
  EXPECT_EQ(gCaptionEdited[0], 1);
  EXPECT_EQ(gCaptionEdited[1], 1);
  boxes.dialogAnswers = {"set 4101 Dropped; set 4103 Note; press IDCANCEL"};
  Command(4131);
  EXPECT_STREQ(gPlotTitleText.text, "New title");
  // Page setup: 60 % and 50 % are refused and the dialog stays; 150 counts as 0.
  const double left = gPageMargins[0];
  boxes.dialogAnswers = {"set 103 60; set 104 50; press IDOK; press IDCANCEL"};
  Command(4108);
  EXPECT_TRUE(boxes.Saw("Invalid horizontal margins"));
  EXPECT_DOUBLE_EQ(gPageMargins[0], left);
  boxes.dialogAnswers = {"set 103 150; set 105 20; check 107 1; press IDOK"};
  Command(4108);
  EXPECT_DOUBLE_EQ(gPageMargins[0], 0);
  EXPECT_DOUBLE_EQ(gPageMargins[2], 0.2);
  EXPECT_EQ(gPrintMonochrome, 1);
  gPrintMonochrome = 0;
  for (double& m : gPageMargins) m = 0.1;
  // Status: the .SAVE row counts the data file's vectors.
  boxes.dialogAnswers = {"press IDOK"};
  Command(4202);
  EXPECT_TRUE(boxes.Saw("KV_IDD_VIEW_STATUS") || Shown() > 0);
  // The output browser: nothing without a file; a missing program gets the error with its code.
  gDataFileName[0] = '\0';
  EXPECT_EQ(BrowseOutputFile(), 0u);
  EXPECT_LT(RunExternalCommand("no-such-program-here", "\"a b.out\"", nullptr, SW_SHOW), 32u);
  EXPECT_TRUE(boxes.Saw("Command: no-such-program-here \"a b.out\" failed.\nError code 2")) << boxes.All();
  EXPECT_EQ(RunExternalCommand(std::string(600, 'x').c_str(), nullptr, nullptr, SW_SHOW), 0u);
}

}  // namespace
