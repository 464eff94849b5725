// Compiled resources (fixtures/gui_test.rc): menus with their states, accelerators, strings,
// images, dialogs made from templates and answered through the test hook, the added panel of the file
// dialog; the script driver.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <filesystem>
#include <QImage>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "platform/commctrl.h"
#include "platform/commdlg.h"
#include "platform/testinput.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

// Tests menus, accelerators, dialogs, toolbars and file dialog panels through Win32-style calls,
// and looks up the Qt widgets underneath where the shown result matters. The window and dialog
// procedures append what they receive to logs shared by the file, and the tests compare those logs
// with the expected entries. Queued input reaches a procedure only when the loop runs, so a test
// typically drains the queue, clears the log, acts, drains again and then compares. Modal dialogs
// are answered by a hook or, when really shown, by a timer that plays the person. SetUp empties
// only the message log and the transcript; the dialog and panel logs are reset by the tests that
// read them.
std::vector<MSG> gSeen;

// Logs only the listed messages, so sizing, painting and activation cannot shift the exact indexes
// and counts the tests check. Each message still goes on to DefWindowProc.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITMENU || msg == WM_COMMAND || msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ||
      msg == WM_MOUSEMOVE || msg == WM_CHAR)
    gSeen.push_back(MSG{hwnd, msg, w, l, 0, {0, 0}});
  return DefWindowProc(hwnd, msg, w, l);
}

// A window that changes its menu each time a popup of its bar opens, as the programs' WM_INITMENU
// handlers do: an item of a popup gets a new text, an item of the bar is greyed and enabled again,
// and (when asked) the bar gets one more item.
int gInitMenuCount = 0;
// Works once: the next WM_INITMENU clears it and appends the item, so later openings do not add
// "&Help" again.
bool gAppendOnInit = false;
// Changes the menu while one of its popups is being opened, which is the moment a rebuild of the
// bar could lose that popup. It handles WM_INITMENU itself and leaves the other messages to
// DefWindowProc.
LRESULT ChangingMenuProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITMENU) {
    HMENU bar = reinterpret_cast<HMENU>(w);
    ++gInitMenuCount;
    char label[32];
    // The count is part of the label, so the test can tell fresh text from stale: the third
    // opening must show "Run #3\tF9".
    std::snprintf(label, sizeof label, "Run #%d\tF9", gInitMenuCount);
    // The item keeps its id 204 when it gets the new text, so the next opening finds it by command
    // again.
    ModifyMenu(bar, 204, MF_BYCOMMAND | MF_STRING, 204, label);
    // Greying and enabling cancel out, so the bar ends as it began, but it has been changed twice
    // while the popup is opening.
    EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED);
    EnableMenuItem(bar, 0, MF_BYPOSITION | MF_ENABLED);
    if (gAppendOnInit) {
      // Cleared before the append, so even a nested WM_INITMENU would not add a second item.
      gAppendOnInit = false;
      AppendMenu(bar, MF_STRING, 300, "&Help");
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// Registers the window classes once for the whole suite and gives each test an empty message log
// and transcript. Two classes share the same menu resource and differ in their procedure: one only
// records, the other alters its menu.
class GuiResourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "GUI_RES_FRAME";
    wc.lpszMenuName = "MAINMENU";
    ASSERT_NE(RegisterClass(&wc), 0);
    // Copied from the first class, so it starts with the same MAINMENU; only the procedure and the
    // name differ.
    WNDCLASS changing = wc;
    changing.lpfnWndProc = ChangingMenuProc;
    changing.lpszClassName = "GUI_RES_CHANGING";
    ASSERT_NE(RegisterClass(&changing), 0);
  }
  void SetUp() override {
    gSeen.clear();
    plat::testkit::ClearTranscript();
  }
  // Some hooks capture locals of their test by reference, so a hook must not stay set once the
  // test has returned.
  void TearDown() override { plat::testkit::SetHook(nullptr); }
  // Runs the loop the programs run until the queue is empty.
  static void Drain(HWND frame, HACCEL accel) {
    // The null window in PeekMessage takes messages for all windows of the thread, not only the
    // frame; the frame matters only for the accelerators. A null table skips that step.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A key that became a command must go no further; dispatching it too would deliver the same
      // key a second time as WM_KEYDOWN.
      if (accel && TranslateAccelerator(frame, accel, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Keeps the order of arrival and only the id in the low word. The high word, which tells an
  // accelerator from a menu, is dropped here and checked separately where it counts.
  std::vector<UINT> Commands() {
    std::vector<UINT> out;
    for (const auto& m : gSeen)
      if (m.message == WM_COMMAND) out.push_back(LOWORD(m.wParam));
    return out;
  }
};

TEST_F(GuiResourceTest, MenuStatesLabelsAndRadioChecks) {
  // The window class names this menu in capitals, so loading it in small letters shows that
  // resource names are matched without regard to case.
  HMENU menu = LoadMenu(nullptr, "mainmenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(LoadMenu(nullptr, "NOSUCHMENU"), nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(file), 5);
  char text[64];
  GetMenuString(menu, 100, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&New\tCtrl+N");
  // Masked, because the state may carry other flags as well; the comparisons with 0 further down
  // demand that no flag is set at all.
  EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 100, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuState(menu, 120, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));  // nested popup
  // A separator is addressed by its position, counted from 0, so this is the third entry of the
  // popup.
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  // An unknown item gives all bits set. Code that masks first would take it for greyed and
  // checked, so the whole value is compared.
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(file, 3), static_cast<UINT>(-1));  // a popup

  // The call returns the state before the change, so greyed here and 0 on the next read together
  // show that the item was enabled by this call.
  EXPECT_EQ(EnableMenuItem(menu, 103, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND), 0u);
  // Also returns the old state: item 176 starts checked in the resource, and the read that follows
  // finds the check gone.
  EXPECT_EQ(CheckMenuItem(menu, 176, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 176, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // The change is made through the whole menu and read back through the popup, so both handles
  // must lead to the same item.
  ASSERT_TRUE(ModifyMenu(menu, 204, MF_BYCOMMAND | MF_STRING, 204, "Run &Simulation (other)\tF10"));
  GetMenuString(GetSubMenu(menu, 1), 204, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Run &Simulation (other)\tF10");
  // Moves the check within ids 208 to 210: first to 209, then to 210, and each time the one
  // checked before must lose it.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 208, 210, 209, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 208, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 209, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  CheckMenuRadioItem(menu, 208, 210, 210, MF_BYCOMMAND);
  EXPECT_EQ(GetMenuState(menu, 209, MF_BYCOMMAND) & MF_CHECKED, 0u);
  DestroyMenu(menu);
}

TEST_F(GuiResourceTest, MenuBarShowsTheMenuAndSendsItsCommands) {
  HWND frame = CreateWindowEx(0, "GUI_RES_FRAME", "bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // The widget is found by its window's title among all widgets of the application, so the title
  // "bar" must not be shared by another live window.
  QMenuBar* bar = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* mb = qobject_cast<QMenuBar*>(w); mb && mb->window()->windowTitle() == "bar") bar = mb;
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  RECT client;
  GetClientRect(frame, &client);
  // The 200 is the window's full height, with no caption or border taken off. A bar 22 high would
  // leave a client height of 178.
  EXPECT_EQ(client.bottom, 200 - bar->height());  // the bar is outside the client area
  // Messages left over from creating the window are taken out first; otherwise the count of
  // exactly one below would include them.
  Drain(frame, nullptr);
  gSeen.clear();
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  // No Drain follows, so WM_INITMENU has to arrive during the signal itself. That is what lets a
  // program's handler change the items before the popup is drawn.
  emit file->aboutToShow();  // as when the person opens it
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, static_cast<UINT>(WM_INITMENU));
  ASSERT_EQ(file->actions().size(), 5);
  EXPECT_TRUE(file->actions()[0]->isEnabled());
  EXPECT_FALSE(file->actions()[1]->isEnabled());  // Save is grey
  EXPECT_TRUE(file->actions()[2]->isSeparator());
  file->actions()[0]->trigger();
  Drain(frame, nullptr);
  // Compares the whole list, so a command sent twice fails as well as one that is missing.
  EXPECT_EQ(Commands(), std::vector<UINT>{100});
  DestroyWindow(frame);
}

// Each click opens a popup of a window whose handler changes that very menu. The test checks that
// the popup survives, that it shows the new texts, and that a change to the bar itself still
// appears in the end.
TEST_F(GuiResourceTest, AClickOnTheBarOpensThePopupWhileInitMenuChangesTheMenu) {
  HWND frame = CreateWindowEx(0, "GUI_RES_CHANGING", "changing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  // The counter belongs to the file and not to the window, so it starts from 0 here for the labels
  // to match the click number.
  gInitMenuCount = 0;
  std::vector<std::string> items;
  // Every click, not only the first, opens the popup with the texts the handler just set.
  for (int click = 1; click <= 3; ++click) {
    SCOPED_TRACE("click " + std::to_string(click));
    ASSERT_TRUE(plat::testkit::ClickMenuBarItem(frame, 1, &items));
    // One click must send exactly one WM_INITMENU; a second would number the label one too high as
    // well.
    EXPECT_EQ(gInitMenuCount, click);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1], "Run #" + std::to_string(click) + "\tF9");
  }
  // The popup whose bar item was greyed and enabled by the handler must still open, with its own
  // texts unchanged.
  ASSERT_TRUE(plat::testkit::ClickMenuBarItem(frame, 0, &items));
  EXPECT_EQ(items[0], "&New\tCtrl+N");
  // A new item of the bar waits until the open popup closes, then shows.
  gAppendOnInit = true;
  ASSERT_TRUE(plat::testkit::ClickMenuBarItem(frame, 1, &items));
  QMenuBar* bar = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* mb = qobject_cast<QMenuBar*>(w); mb && mb->window()->windowTitle() == "changing") bar = mb;
  ASSERT_NE(bar, nullptr);
  // The item appears through a later event, so events are processed until it is there, but at most
  // 10 times: a failure ends in the assertion below instead of a hang.
  for (int round = 0; round < 10 && bar->actions().size() != 3; ++round) QCoreApplication::processEvents();
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_EQ(bar->actions()[2]->text(), "&Help");
  // Position 1 still opens after the bar has grown to three items, while position 7 reports
  // failure.
  EXPECT_TRUE(plat::testkit::ClickMenuBarItem(frame, 1, &items));
  EXPECT_FALSE(plat::testkit::ClickMenuBarItem(frame, 7, &items));  // no such item
  DestroyWindow(frame);
}

TEST_F(GuiResourceTest, StringsImagesAndCursors) {
  char buf[64];
  // The result is the length without the closing zero: "Orvantis Test" has 13 characters.
  EXPECT_EQ(LoadString(nullptr, 2001, buf, sizeof buf), 13);
  EXPECT_STREQ(buf, "Orvantis Test");
  // The escaped quote and the tab count as one character each, which makes 20.
  EXPECT_EQ(LoadString(nullptr, 3002, buf, sizeof buf), 20);
  EXPECT_STREQ(buf, "Quote \" and tab\there");
  // A buffer of 5 holds 4 characters and the closing zero, and the result is the 4 actually
  // copied, not the full 13.
  EXPECT_EQ(LoadString(nullptr, 2001, buf, 5), 4);  // cut to the buffer
  EXPECT_STREQ(buf, "Orva");
  EXPECT_EQ(LoadString(nullptr, 9999, buf, sizeof buf), 0);
  EXPECT_NE(LoadCursor(nullptr, IDC_CROSS), nullptr);
  // IDC_CROSS is a system cursor, while this one comes from the resources by name; a name found in
  // neither gives null.
  EXPECT_NE(LoadCursor(nullptr, "PENCURSOR"), nullptr);
  EXPECT_EQ(LoadCursor(nullptr, "NOCURSOR"), nullptr);
  EXPECT_NE(LoadIcon(nullptr, "APPICON"), nullptr);
  HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(3000));
  ASSERT_NE(strip, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  SelectObject(mem, strip);
  // The toolbar tests use this strip with images 16 wide, so x = 3 lies in the first image and x =
  // 20 in the second, at its column 4.
  EXPECT_EQ(GetPixel(mem, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 20, 3), RGB(0, 0, 255));
  // The bitmap is still selected into the memory DC, and GDI objects are not to be deleted while
  // selected, so the DC goes first.
  DeleteDC(mem);
  DeleteObject(strip);
}

TEST_F(GuiResourceTest, AcceleratorsTranslateKeysAndCharacters) {
  HWND frame = CreateWindowEx(0, "GUI_RES_FRAME", "f", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HMENU menu = GetMenu(frame);
  ASSERT_NE(menu, nullptr);  // the class menu
  HACCEL accel = LoadAccelerators(nullptr, "MAINMENU");
  ASSERT_NE(accel, nullptr);
  // Item 103 is grey in the resource, and a grey item takes no command from its accelerator, so
  // Ctrl+S needs it enabled first.
  EnableMenuItem(menu, 103, MF_ENABLED);
  Drain(frame, accel);
  gSeen.clear();

  // Ctrl+S, F9 and "a" by the driver's key line, through the queue as typed keys.
  ASSERT_TRUE(plat::gui::RunDriveLine("key GUI_RES_FRAME Ctrl+S"));
  // The queue is emptied after each key, so the keys are translated one at a time and the commands
  // keep the order in which they were typed.
  Drain(frame, accel);
  ASSERT_TRUE(plat::gui::RunDriveLine("key GUI_RES_FRAME F9"));
  Drain(frame, accel);
  ASSERT_TRUE(plat::gui::RunDriveLine("key GUI_RES_FRAME a"));
  Drain(frame, accel);
  ASSERT_TRUE(plat::gui::RunDriveLine("key GUI_RES_FRAME Ctrl+C"));
  Drain(frame, accel);
  ASSERT_TRUE(plat::gui::RunDriveLine("key GUI_RES_FRAME Shift+Delete"));
  Drain(frame, accel);
  // The ids in the order typed: Ctrl+S gives 103, F9 gives 204, a gives 231, Ctrl+C gives 228 and
  // Shift+Delete gives 237. The "a" is the one bound as a character.
  std::vector<UINT> want{103, 204, 231, 228, 237};
  EXPECT_EQ(Commands(), want);
  for (const auto& m : gSeen) {
    if (m.message == WM_COMMAND) {
      // A 1 in the high word marks a command that came from an accelerator; one chosen from a menu
      // has 0 there.
      EXPECT_EQ(HIWORD(m.wParam), 1) << LOWORD(m.wParam);
    }
  }
  // WM_INITMENU comes before each accelerator's command.
  ASSERT_GE(gSeen.size(), 2u);
  // Being the very first entry also shows that the translated Ctrl+S did not reach the window as a
  // key press before its command.
  EXPECT_EQ(gSeen[0].message, static_cast<UINT>(WM_INITMENU));
  EXPECT_EQ(reinterpret_cast<HMENU>(gSeen[0].wParam), menu);

  // A key with the wrong modifiers is an ordinary key; a grey item takes no command.
  gSeen.clear();
  // Only plain F9 is bound to 204, so with Ctrl held the table does not match and the key goes on
  // to the window.
  plat::gui::RunDriveLine("key GUI_RES_FRAME Ctrl+F9");
  Drain(frame, accel);
  EnableMenuItem(menu, 103, MF_GRAYED);
  plat::gui::RunDriveLine("key GUI_RES_FRAME Ctrl+S");
  Drain(frame, accel);
  // Covers both keys at once: the one with the wrong modifier and the one whose item is grey.
  EXPECT_TRUE(Commands().empty());
  bool keyReached = false;
  for (const auto& m : gSeen) keyReached = keyReached || (m.message == WM_KEYDOWN && m.wParam == VK_F9);
  EXPECT_TRUE(keyReached);
  DestroyWindow(frame);
}

// Keys from the keyboard: an Alt+letter that the window's accelerator table binds is its command,
// even where a menu of the bar has that letter as its mnemonic; the other mnemonics open their menus.
TEST_F(GuiResourceTest, AnAcceleratorWinsOverTheMenuBarsMnemonic) {
  HWND frame = CreateWindowEx(0, "GUI_RES_FRAME", "alt", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  // The window is shown and given the focus before any key is sent, since the keys here take the
  // keyboard's path and not the driver's.
  ShowWindow(frame, SW_SHOW);
  SetFocus(frame);
  HACCEL accel = LoadAccelerators(nullptr, "ALTKEYS");
  ASSERT_NE(accel, nullptr);
  Drain(frame, accel);
  // An open popup menu is a top-level widget of its own and no child of the bar on screen, so the
  // search goes over the top-level widgets.
  auto openPopup = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) return m;
    // The cast gives this return the same type as the one in the loop, which the lambda needs to
    // deduce its result.
    return static_cast<QMenu*>(nullptr);
  };
  struct Case {
    const char* key;
    std::vector<UINT> commands;
    bool menuOpens;
  };
  // The first two letters are bound by the ALTKEYS table, so a command comes and no popup. The
  // last is not bound, so the mnemonic of "&File" opens its menu and no command comes.
  const Case cases[] = {{"alt+v", {176}, false}, {"alt+x", {109}, false}, {"alt+f", {}, true}};
  for (const Case& c : cases) {
    gSeen.clear();
    ASSERT_TRUE(plat::testkit::KeyboardKey(frame, c.key)) << c.key;
    Drain(frame, accel);
    EXPECT_EQ(Commands(), c.commands) << c.key;
    QMenu* open = openPopup();
    EXPECT_EQ(open != nullptr, c.menuOpens) << c.key;
    // An open popup takes the keyboard for itself, so it is hidden before the next case sends its
    // key.
    if (open != nullptr) open->hide();
    QCoreApplication::processEvents();
  }
  DestroyWindow(frame);
}

// Print Setup prints nothing: its button is OK, while the print dialog's button is Print.
TEST_F(GuiResourceTest, PrintSetupsButtonIsOk) {
  const std::vector<std::string> setup = plat::testkit::PrintDialogButtons(true);
  const std::vector<std::string> print = plat::testkit::PrintDialogButtons(false);
  auto has = [](const std::vector<std::string>& texts, const char* text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  EXPECT_TRUE(has(setup, "OK"));
  EXPECT_FALSE(has(setup, "Print"));
  EXPECT_TRUE(has(print, "Print"));
  // Looking for Cancel in both lists guards the "no Print button" check above: an empty list would
  // pass that one too.
  EXPECT_TRUE(has(setup, "Cancel") && has(print, "Cancel"));
}

// The print dialog and Print Setup offer the PDF file chosen the last time, in its folder, not a
// fresh name in the home folder.
TEST_F(GuiResourceTest, ThePrintDialogKeepsTheChosenOutputFile) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("print-folder-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "plot-page.pdf").string();
  for (DWORD flags : {static_cast<DWORD>(PD_NOPAGENUMS), static_cast<DWORD>(PD_NOPAGENUMS | PD_PRINTSETUP)}) {
    SCOPED_TRACE(flags);
    PRINTDLG pd{};
    pd.Flags = flags;
    pd.orientation = 2;
    std::snprintf(pd.outputFile, sizeof pd.outputFile, "%s", file.c_str());
    // The second round starts from what the first one wrote into pd, so a path that was changed or
    // lost on the way back would show up there.
    for (int round = 0; round < 2; ++round) {
      std::string shown;
      ASSERT_TRUE(plat::testkit::AcceptPrintDialogAsShown(&pd, &shown));
      EXPECT_EQ(shown, file) << "round " << round;
      EXPECT_STREQ(pd.outputFile, file.c_str()) << "round " << round;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST_F(GuiResourceTest, DriverCommandsClicksGrabsAndMissingWindows) {
  // An empty optional leaves a request unanswered, which is different from having no hook: nothing
  // is then shown that would wait for a person.
  plat::testkit::SetHook([](const plat::testkit::Request&) { return std::optional<std::string>(); });
  HWND frame = CreateWindowEx(0, "GUI_RES_FRAME", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  Drain(frame, nullptr);
  gSeen.clear();
  ASSERT_TRUE(plat::gui::RunDriveLine("command GUI_RES_FRAME 100"));
  // Both messages are in the log without a Drain, so the command line sends them directly. The
  // click further down goes through the queue and needs one.
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].message, static_cast<UINT>(WM_INITMENU));
  EXPECT_EQ(gSeen[1].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(gSeen[1].wParam, 100u);

  gSeen.clear();
  ASSERT_TRUE(plat::gui::RunDriveLine("click GUI_RES_FRAME 12 34"));
  Drain(frame, nullptr);
  bool down = false;
  // The position travels in lParam in client coordinates, x in the low word and y in the high
  // word, and wParam must report the left button as held.
  for (const auto& m : gSeen) down = down || (m.message == WM_LBUTTONDOWN && m.lParam == MAKELPARAM(12, 34) && (m.wParam & MK_LBUTTON));
  EXPECT_TRUE(down);

  HDC dc = GetDC(frame);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT r{0, 0, 10, 10};
  FillRect(dc, &r, green);
  ReleaseDC(frame, dc);
  DeleteObject(green);
  std::string png = ::testing::TempDir() + "gui_grab.png";
  // An image left by an earlier run would let the checks pass even if nothing was written now.
  std::remove(png.c_str());
  ASSERT_TRUE(plat::gui::RunDriveLine(("grab GUI_RES_FRAME " + png).c_str()));
  QImage grabbed(QString::fromStdString(png));
  ASSERT_FALSE(grabbed.isNull());
  RECT client;
  GetClientRect(frame, &client);
  // The grab is as wide as the client area. The pixel at 5,5 lies inside the green 10 by 10
  // square, so the picture also holds what was drawn straight to the window.
  EXPECT_EQ(grabbed.width(), client.right);
  EXPECT_EQ(QColor(grabbed.pixel(5, 5)), QColor(0, 255, 0));

  // A line that finds no window returns false and leaves its reason in the transcript, so a failed
  // script can be read afterwards.
  EXPECT_FALSE(plat::gui::RunDriveLine("close NO_SUCH_CLASS"));
  ASSERT_FALSE(plat::testkit::Transcript().empty());
  EXPECT_EQ(plat::testkit::Transcript().back(), "script|close NO_SUCH_CLASS|no window");
  ASSERT_TRUE(plat::gui::RunDriveLine("close GUI_RES_FRAME"));
  // The window is already gone when the line returns; no Drain is needed in between.
  EXPECT_FALSE(IsWindow(frame));
}

// ---- Dialogs ----------------------------------------------------------------------------
struct DialogLog {
  LPARAM initParam = 0;
  // Every WM_COMMAND the dialog procedure gets, in order, including those sent while it is still
  // filling its controls.
  std::vector<std::pair<int, int>> notes;  // (id, code)
  std::string name;
  UINT bold = 0, manual = 0, second = 0;
  BOOL modified = FALSE;
  // Starts at -2, because -1 is LB_ERR: a list without a selection can then be told from a dialog
  // that never reached OK.
  int listSel = -2;
};
DialogLog gLog;

// Fills the controls on WM_INITDIALOG, notes every WM_COMMAND, and on OK copies the state of the
// controls into gLog before it ends the dialog. The tests judge the dialog by that copy, since the
// controls of a modal dialog no longer exist when the call returns.
INT_PTR NameDialogProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG:
      gLog.initParam = l;
      SetDlgItemText(dlg, 101, "start");
      // Added out of order on purpose: the list box sorts without regard to case, so they end as
      // Apple 0, fig 1, pear 2.
      SendDlgItemMessage(dlg, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("pear"));
      SendDlgItemMessage(dlg, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Apple"));
      SendDlgItemMessage(dlg, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("fig"));
      // The first radio button is checked at the start, so a check found on 104 later must come
      // from the answer.
      CheckRadioButton(dlg, 103, 104, 103);
      return TRUE;
    case WM_COMMAND:
      // Noted before anything is handled, so the OK or Cancel that ends the dialog is in the log
      // too.
      gLog.notes.emplace_back(LOWORD(w), HIWORD(w));
      // Box 106 does not change by itself when clicked; the procedure has to turn it over. Its
      // check therefore proves that the click was really reported.
      if (LOWORD(w) == 106 && HIWORD(w) == BN_CLICKED) CheckDlgButton(dlg, 106, !IsDlgButtonChecked(dlg, 106));
      if (LOWORD(w) == IDOK) {
        char buf[64];
        GetDlgItemText(dlg, 101, buf, sizeof buf);
        gLog.name = buf;
        gLog.bold = IsDlgButtonChecked(dlg, 102);
        gLog.manual = IsDlgButtonChecked(dlg, 106);
        gLog.second = IsDlgButtonChecked(dlg, 104);
        gLog.modified = static_cast<BOOL>(SendDlgItemMessage(dlg, 101, EM_GETMODIFY, 0, 0));
        gLog.listSel = static_cast<int>(SendDlgItemMessage(dlg, 105, LB_GETCURSEL, 0, 0));
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Asks only whether the pair came at least once; order and repeats do not matter.
bool Noted(int id, int code) {
  for (const auto& n : gLog.notes)
    if (n.first == id && n.second == code) return true;
  return false;
}

TEST_F(GuiResourceTest, DialogAnsweredByTheHook) {
  gLog = DialogLog{};
  std::vector<plat::testkit::Request> asked;
  // Keeps a copy of each request, so the test can check after the dialog has closed what was asked
  // and how often.
  plat::testkit::SetHook([&asked](const plat::testkit::Request& r) -> std::optional<std::string> {
    asked.push_back(r);
    // The steps are separated by semicolons and name a control id each. The last one presses
    // button 1, which is IDOK, so the procedure reads the controls after they have all been set.
    return std::string("set 101 Vout node; check 102 1; check 106 1; check 104 1; select 105 1; press 1");
  });
  INT_PTR result = DialogBoxParam(nullptr, "NAME_DLG", nullptr, NameDialogProc, 77);
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, "dialog");
  EXPECT_EQ(asked[0].caption, "NAME_DLG");
  // The 77 passed to DialogBoxParam must arrive unchanged as the lParam of WM_INITDIALOG.
  EXPECT_EQ(gLog.initParam, 77);
  EXPECT_EQ(gLog.name, "Vout node");
  // Text set by the hook counts as typed by a person. SetDlgItemText from the program would have
  // left the flag clear.
  EXPECT_TRUE(gLog.modified);
  EXPECT_EQ(gLog.bold, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(gLog.manual, static_cast<UINT>(BST_CHECKED));  // set by the procedure on BN_CLICKED
  EXPECT_EQ(gLog.second, static_cast<UINT>(BST_CHECKED));
  // Index 1 in the sorted list is "fig", although it was added last.
  EXPECT_EQ(gLog.listSel, 1);
  EXPECT_TRUE(Noted(101, EN_CHANGE));
  EXPECT_TRUE(Noted(102, BN_CLICKED));
  EXPECT_TRUE(Noted(105, LBN_SELCHANGE));
  EXPECT_TRUE(Noted(IDOK, BN_CLICKED));
  ASSERT_FALSE(plat::testkit::Transcript().empty());
  EXPECT_EQ(plat::testkit::Transcript().back(), "dialog|NAME_DLG|1");
}

TEST_F(GuiResourceTest, UnansweredDialogEndsAsEscapeAndUnknownTemplateFails) {
  gLog = DialogLog{};
  plat::testkit::SetHook([](const plat::testkit::Request&) { return std::optional<std::string>(); });
  EXPECT_EQ(DialogBoxParam(nullptr, "NAME_DLG", nullptr, NameDialogProc, 0), IDCANCEL);
  // The dialog was ended by way of its procedure, with the same IDCANCEL click that Esc gives, and
  // was not simply torn down.
  EXPECT_TRUE(Noted(IDCANCEL, BN_CLICKED));
  // The 2 is IDCANCEL, and the extra "default" sets an unanswered dialog apart from one that a
  // hook cancelled.
  EXPECT_EQ(plat::testkit::Transcript().back(), "dialog|NAME_DLG|2|default");
  // A dialog whose procedure ignores IDCANCEL still never waits.
  EXPECT_EQ(DialogBoxParam(nullptr, "EMPTY_DLG", nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0), IDCANCEL);
  // A dialog that could not be made gives -1, which no button id of these dialogs can be confused
  // with.
  EXPECT_EQ(DialogBoxParam(nullptr, "NO_SUCH_DLG", nullptr, NameDialogProc, 0), -1);
}

// A dialog opens centred over its owner's window, or over the screen when it has no owner or the
// owner does not show, and always wholly on the screen.
TEST_F(GuiResourceTest, DialogsOpenCentredOverTheirOwnerAndOnTheScreen) {
  // Halving whole numbers can lose half a pixel on either side, so the centres are compared with a
  // tolerance of 1. EXPECT is used because ASSERT returns without a value, which this lambda
  // cannot do.
  auto centreOf = [](HWND w) {
    RECT r;
    EXPECT_TRUE(GetWindowRect(w, &r));
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Made modeless, so the call returns at once and the dialog can be measured and destroyed by the
  // test.
  auto open = [](HWND owner) { return CreateDialogParam(nullptr, "NAME_DLG", owner, NameDialogProc, 0); };
  HWND owner = CreateWindowEx(0, "GUI_RES_FRAME", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 150, 600, 400, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  HWND dlg = open(owner);
  ASSERT_NE(dlg, nullptr);
  // The owner at 200,150 with a size of 600 by 400 has its centre at 500,350, and the dialog's
  // centre must fall there.
  QPoint c = centreOf(dlg), o = centreOf(owner);
  EXPECT_LE(std::abs(c.x() - o.x()), 1);
  EXPECT_LE(std::abs(c.y() - o.y()), 1);
  DestroyWindow(dlg);

  // An owner that hangs over the screen's right and bottom edges: the dialog stays on the screen.
  MoveWindow(owner, desk.right() - 100, desk.bottom() - 50, 600, 400, TRUE);
  dlg = open(owner);
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_GE(r.left, desk.left());
  EXPECT_GE(r.top, desk.top());
  // A RECT's right edge lies one past the last pixel, while QRect::right() is the last pixel
  // itself. On a screen 800 wide that is 800 against 799, hence the + 1.
  EXPECT_LE(r.right, desk.right() + 1);
  EXPECT_LE(r.bottom, desk.bottom() + 1);
  // Only about 100 pixels of the owner's width are still on the screen; the dialog must have been
  // moved and not squeezed to fit there.
  EXPECT_GT(r.right - r.left, 100);
  DestroyWindow(dlg);

  // No owner, or one that does not show: the screen's middle.
  ShowWindow(owner, SW_HIDE);
  // The owner still has its place near the screen's corner although hidden, so a dialog that
  // followed it would fail here.
  for (HWND who : {owner, static_cast<HWND>(nullptr)}) {
    dlg = open(who);
    c = centreOf(dlg);
    EXPECT_LE(std::abs(c.x() - desk.center().x()), 1);
    EXPECT_LE(std::abs(c.y() - desk.center().y()), 1);
    DestroyWindow(dlg);
  }
  DestroyWindow(owner);
}

TEST_F(GuiResourceTest, ModelessDialogControlsAndModifyFlag) {
  HWND dlg = CreateDialogParam(nullptr, "NAME_DLG", nullptr, NameDialogProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, 101);
  ASSERT_NE(edit, nullptr);
  char buf[32];
  GetWindowText(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "start");
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));  // set by the program: not modified
  // Typing marks the text modified; setting it again clears the flag.
  ShowWindow(dlg, SW_SHOW);
  // The widget behind the edit control is recognised by being visible and holding "start", which
  // is why the dialog is shown first.
  QLineEdit* line = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* le = qobject_cast<QLineEdit*>(w); le && le->isVisible() && le->text() == "start") line = le;
  ASSERT_NE(line, nullptr);
  // A key event sent to the widget itself passes through Qt's own editing, as real typing does.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(line, &press);
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  SetDlgItemText(dlg, 101, "again");
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  // The flag can also be set by the program without any change to the text.
  SendMessage(edit, EM_SETMODIFY, TRUE, 0);
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));

  // Sorted list box, searches and item data.
  HWND list = GetDlgItem(dlg, 105);
  char item[32];
  SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Apple");
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  // A start of -1 searches from the top. "PE" is matched as a beginning and without regard to
  // case, so it finds "pear" at 2.
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("PE")), 2);
  // The exact search wants the whole text, so "fi" does not find "fig".
  EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("fi")), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessage(list, LB_SETITEMDATA, 1, 1234);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 1234);
  // Returns how many entries are left: two of the three.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 2);

  // Drop-down list: selection by program sends no notification.
  HWND combo = GetDlgItem(dlg, 107);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Cleared so that a notification from an earlier step cannot be taken for one caused by the
  // selection below.
  gLog.notes.clear();
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_FALSE(Noted(107, CBN_SELCHANGE));
  GetWindowText(combo, item, sizeof item);
  EXPECT_STREQ(item, "two");

  // Integer fields.
  BOOL ok = FALSE;
  // Blanks round the number are accepted and the sign is read, since the last argument asks for a
  // signed value.
  SetDlgItemText(dlg, 101, " -42 ");
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 101, &ok, TRUE)), -42);
  EXPECT_TRUE(ok);
  // The same text read as unsigned fails because of the minus sign. The success flag is the only
  // way to tell, as 0 is also a valid value.
  GetDlgItemInt(dlg, 101, &ok, FALSE);
  EXPECT_FALSE(ok);
  SetDlgItemText(dlg, 101, "12a");
  GetDlgItemInt(dlg, 101, &ok, TRUE);
  EXPECT_FALSE(ok);
  SetDlgItemText(dlg, 101, "4294967295");
  // This is the largest 32-bit unsigned value; as a signed number the limit is 2147483647, so the
  // same text is refused below.
  EXPECT_EQ(GetDlgItemInt(dlg, 101, &ok, FALSE), 4294967295u);
  EXPECT_TRUE(ok);
  GetDlgItemInt(dlg, 101, &ok, TRUE);  // beyond a signed int
  EXPECT_FALSE(ok);
  // The value is one past the unsigned limit, behind a long run of zeros. A reading cut off within
  // the zeros would report a valid 0, so the whole text has to be judged.
  SetDlgItemText(dlg, 101, "000000000000000000000000000000000000000000000000000000000000000000004294967296");
  GetDlgItemInt(dlg, 101, &ok, FALSE);
  EXPECT_FALSE(ok);

  // Focus moved by the dialog manager.
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
  EXPECT_EQ(GetFocus(), list);
  SendMessage(dlg, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 107));

  // Controls tell the dialog when they gain and lose the focus, and when a list drops down.
  gLog.notes.clear();
  // Moving from the combo box to the edit and back makes each of them both gain and lose the
  // focus.
  SetFocus(edit);
  SetFocus(combo);
  EXPECT_TRUE(Noted(107, CBN_KILLFOCUS));  // the combo box had it from WM_NEXTDLGCTL
  EXPECT_TRUE(Noted(101, EN_SETFOCUS));
  EXPECT_TRUE(Noted(101, EN_KILLFOCUS));
  EXPECT_TRUE(Noted(107, CBN_SETFOCUS));
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(Noted(107, CBN_DROPDOWN));
  SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_TRUE(Noted(107, CBN_CLOSEUP));

  // Enter presses the default button, Esc is IDCANCEL.
  gLog.notes.clear();
  // The message is made by hand and names the edit as its window, as if Enter were pressed while
  // typing there. IsDialogMessage turns it into a click on the default button and reports it as
  // handled.
  MSG enter{edit, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dlg, &enter));
  EXPECT_TRUE(Noted(IDOK, BN_CLICKED));
  DestroyWindow(dlg);
}

TEST_F(GuiResourceTest, StatusBarAndToolbar) {
  HWND frame = CreateWindowEx(0, "GUI_RES_FRAME", "f", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND status = CreateStatusWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, "", frame, 201);
  ASSERT_NE(status, nullptr);
  // Each number is the right edge of a part, not its width; -1 lets the last part run to the end
  // of the bar.
  int edges[5] = {100, 154, 268, 372, -1};
  EXPECT_TRUE(SendMessage(status, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(edges)));
  SendMessage(status, SB_SETTEXT, 3, reinterpret_cast<LPARAM>(" Edit"));
  char buf[64];
  LRESULT r = SendMessage(status, SB_GETTEXT, 3, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, " Edit");
  // The low word of the result is the length of the text, 5 with the leading blank.
  EXPECT_EQ(LOWORD(r), 5);
  // There are parts 0 to 4 only, so text for part 7 is refused.
  EXPECT_FALSE(SendMessage(status, SB_SETTEXT, 7, reinterpret_cast<LPARAM>("x")));
  MoveWindow(frame, 0, 0, 500, 350, TRUE);
  // The status bar fits itself to its parent when it gets WM_SIZE; the values in the message do
  // not matter, so zeros do.
  SendMessage(status, WM_SIZE, 0, 0);
  RECT client, bar;
  GetClientRect(frame, &client);
  GetWindowRect(status, &bar);
  RECT frameRect;
  GetWindowRect(frame, &frameRect);
  EXPECT_EQ(bar.right - bar.left, client.right);
  EXPECT_EQ(GetDlgCtrlID(status), 201);

  TBBUTTON buttons[3] = {};
  buttons[0] = TBBUTTON{0, 100, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1};
  buttons[1] = TBBUTTON{0, 0, 0, TBSTYLE_SEP, {}, 0, -1};
  // The last field is a pointer to the button's text, or -1 for none. Only this button has one,
  // which the tooltip checks further down rely on.
  buttons[2] = TBBUTTON{1, 204, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, reinterpret_cast<std::intptr_t>("Run")};
  HWND tb = CreateToolbarEx(frame, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 202, 2, nullptr, 3000, buttons, 3, 16, 15, 16, 15, sizeof(TBBUTTON));
  ASSERT_NE(tb, nullptr);
  // The separator counts as a button.
  EXPECT_EQ(SendMessage(tb, TB_BUTTONCOUNT, 0, 0), 3);
  EXPECT_FALSE(SendMessage(tb, TB_ISBUTTONCHECKED, 204, 0));
  SendMessage(tb, TB_CHECKBUTTON, 204, MAKELPARAM(TRUE, 0));
  EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONCHECKED, 204, 0));
  SendMessage(tb, TB_ENABLEBUTTON, 100, MAKELPARAM(FALSE, 0));
  EXPECT_FALSE(SendMessage(tb, TB_ISBUTTONENABLED, 100, 0));
  // An unknown id gives -1, which is true as a condition, so callers have to compare and not just
  // test it.
  EXPECT_EQ(SendMessage(tb, TB_ISBUTTONCHECKED, 999, 0), -1);
  // Images added later follow those already in the strip.
  TBADDBITMAP more{nullptr, 3000};
  // The result is the index of the first new image: the strip already holds 0 and 1, so these
  // begin at 2.
  EXPECT_EQ(SendMessage(tb, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&more)), 2);
  TBADDBITMAP none{nullptr, 4242};
  EXPECT_EQ(SendMessage(tb, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&none)), -1);
  // The tooltip comes from the button's own text when the parent does not answer.
  char tip[80];
  // Returns the length of the tip; a button without text and without an answer from the parent
  // gives 0.
  EXPECT_EQ(GetToolbarButtonTip(tb, 204, tip, sizeof tip), 3);
  EXPECT_STREQ(tip, "Run");
  EXPECT_EQ(GetToolbarButtonTip(tb, 100, tip, sizeof tip), 0);
  // Buttons of a size of their own: every image button takes it, placed side by side.
  RECT first{}, check{};
  ASSERT_TRUE(SendMessage(tb, TB_GETRECT, 100, reinterpret_cast<LPARAM>(&first)));
  // 16 for the image and 4 on either side.
  EXPECT_EQ(first.right - first.left, 24);  // without: the image and a border of 4 round it
  // The width is in the low word and the height in the high word.
  EXPECT_TRUE(SendMessage(tb, TB_SETBUTTONSIZE, 0, MAKELPARAM(31, 30)));
  ASSERT_TRUE(SendMessage(tb, TB_GETRECT, 100, reinterpret_cast<LPARAM>(&first)));
  ASSERT_TRUE(SendMessage(tb, TB_GETRECT, 204, reinterpret_cast<LPARAM>(&check)));
  EXPECT_EQ(first.right - first.left, 31);
  EXPECT_EQ(first.bottom - first.top, 30);
  // Strictly greater, because the separator has to leave a gap between the two buttons.
  EXPECT_GT(check.left, first.right);  // after the separator
  RECT strip{};
  GetWindowRect(tb, &strip);
  EXPECT_GE(strip.bottom - strip.top, 30);
  DestroyWindow(frame);
}

TEST_F(GuiResourceTest, AFlyByToolbarTellsItsParentWhichButtonTheMouseRestsOn) {
  // Static, because the window procedure is a lambda used as a plain function pointer and so
  // cannot capture a local.
  static std::vector<WPARAM> told;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_SETMESSAGESTRING) told.push_back(w);
    return DefWindowProc(hwnd, msg, w, l);
  };
  wc.lpszClassName = "GUI_FLYBY_FRAME";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND frame = CreateWindowEx(0, "GUI_FLYBY_FRAME", "f", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  auto existing = [&] {
    std::vector<QToolButton*> all;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QToolButton*>(w)) all.push_back(b);
    return all;
  };
  // Buttons of other toolbars may still exist, so the ones present before are remembered and the
  // new button is the one not among them.
  const std::vector<QToolButton*> old = existing();
  TBBUTTON b{0, 100, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1};
  HWND tb = CreateToolbarEx(frame, WS_CHILD | WS_VISIBLE, 202, 1, nullptr, 3000, &b, 1, 0, 0, 16, 15, sizeof(TBBUTTON));
  ASSERT_NE(tb, nullptr);
  QToolButton* button = nullptr;
  for (QToolButton* candidate : existing())
    if (std::find(old.begin(), old.end(), candidate) == old.end()) button = candidate;
  ASSERT_NE(button, nullptr);
  // Both events are sent to the widget directly, so the result does not depend on where the real
  // mouse pointer is.
  auto hover = [&] {
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &enter);
    QCoreApplication::sendEvent(button, &leave);
  };
  hover();
  EXPECT_TRUE(told.empty());  // only with the style
  SendMessage(tb, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_FLYBY);
  hover();
  // Entering tells the parent the command id 100, and leaving tells it 0, so that a status text
  // can be taken away again.
  EXPECT_EQ(told, (std::vector<WPARAM>{100, 0}));
  DestroyWindow(frame);
}

TEST_F(GuiResourceTest, WindowIconsAndTheFontChangeNotice) {
  static std::vector<UINT> heard;
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_FONTCHANGE) heard.push_back(msg);
    return DefWindowProc(hwnd, msg, w, l);
  };
  wc.lpszClassName = "GUI_ICON_FRAME";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND frame = CreateWindowEx(0, "GUI_ICON_FRAME", "f", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  // The child has the same class and so the same procedure; if it were told too, the count below
  // would be 2 and not 1.
  HWND child = CreateWindowEx(0, "GUI_ICON_FRAME", "c", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, frame, nullptr, nullptr, nullptr);
  HICON icon = LoadIcon(nullptr, "APPICON");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(SendMessage(frame, WM_GETICON, ICON_BIG, 0), 0);
  // Setting an icon returns the one before it, here none. The small icon is kept apart and stays
  // unset.
  EXPECT_EQ(SendMessage(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(frame, WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(SendMessage(frame, WM_GETICON, ICON_SMALL, 0), 0);
  // The old icon comes back when another is set.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(frame, WM_SETICON, ICON_BIG, 0)), icon);
  // Fonts added to the program's font database are told to the top-level windows only.
  heard.clear();
  const char* face = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
  // The font steps are skipped on a machine without this font; the icon checks have been made by
  // then.
  if (std::filesystem::exists(face)) {
    const int id = QFontDatabase::addApplicationFont(face);
    ASSERT_GE(id, 0);
    EXPECT_EQ(heard.size(), 1u);
    QFontDatabase::removeApplicationFont(id);
    // Taking the font away is a change as well, so a second notice comes.
    EXPECT_EQ(heard.size(), 2u);
  }
  (void)child;
  DestroyWindow(frame);
}

// Answers the toolbar's question for button 100 with a resource number in place of a pointer to
// text. The toolbar must recognise that form and load string 3001 itself.
LRESULT TipProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NOTIFY) {
    auto* info = reinterpret_cast<NMTTDISPINFO*>(l);
    if (info->hdr.code == TTN_GETDISPINFO && info->hdr.idFrom == 100) {
      info->lpszText = const_cast<LPSTR>(MAKEINTRESOURCE(3001));
      return 0;
    }
  }
  return DefWindowProc(hwnd, msg, w, l);
}

TEST_F(GuiResourceTest, ToolbarTipAskedOfTheParent) {
  WNDCLASS wc{};
  wc.lpfnWndProc = TipProc;
  wc.lpszClassName = "GUI_TIP_FRAME";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND frame = CreateWindowEx(0, "GUI_TIP_FRAME", "f", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  // The -1 leaves the button without text of its own, so the tip found below can only come from
  // the parent's answer.
  TBBUTTON b{0, 100, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1};
  HWND tb = CreateToolbarEx(frame, WS_CHILD | TBSTYLE_TOOLTIPS, 202, 1, nullptr, 3000, &b, 1, 16, 15, 16, 15, sizeof(TBBUTTON));
  char tip[80];
  GetToolbarButtonTip(tb, 100, tip, sizeof tip);
  EXPECT_STREQ(tip, "New schematic");
  DestroyWindow(frame);
}

}  // namespace

namespace {

// What the hook of a file dialog's panel heard.
struct PanelLog {
  HWND panel = nullptr;
  // The address of the caller's OPENFILENAME, delivered with WM_INITDIALOG. Later notifications
  // are checked against it, so the structure must not move while the dialog runs.
  LPARAM initParam = 0;
  std::vector<std::string> events;  // "sel <path>", "ok <path>", "paint"
};
PanelLog gPanelLog;

// Records what the file dialog tells its panel. Failed checks are put into the same event list, so
// a wrong notification makes the tests' comparisons fail without any assertion in here.
UINT_PTR PanelHook(HWND panel, UINT msg, WPARAM, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG:
      gPanelLog.panel = panel;
      gPanelLog.initParam = l;
      return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const OFNOTIFY*>(l);
      char path[260] = "";
      // The panel is a child of the file dialog, so the path is asked of its parent. The result
      // counts the closing zero: "/a/b" gives 5.
      const LRESULT n = SendMessage(GetParent(panel), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      if (note->hdr.hwndFrom != GetParent(panel) || note->lpOFN != reinterpret_cast<OPENFILENAME*>(gPanelLog.initParam) ||
          n != static_cast<LRESULT>(std::strlen(path) + 1))
        gPanelLog.events.push_back("bad notification");
      if (note->hdr.code == CDN_SELCHANGE) {
        gPanelLog.events.push_back(std::string("sel ") + path);
        // Shown in the panel's own control, so the test can read back that a change made during
        // the notification is there before the dialog closes.
        SetDlgItemText(panel, 101, path);
      } else if (note->hdr.code == CDN_FILEOK) {
        gPanelLog.events.push_back(std::string("ok ") + path);
      }
      return TRUE;
    }
    case WM_PAINT: {
      // The frame control 110 is filled black.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(panel, &ps);
      RECT r;
      // The control's place comes in screen coordinates, while the drawing needs the panel's own,
      // so both corners are converted.
      GetWindowRect(GetDlgItem(panel, 110), &r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ScreenToClient(panel, &a);
      ScreenToClient(panel, &b);
      RECT fill{a.x, a.y, b.x, b.y};
      FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(panel, &ps);
      gPanelLog.events.push_back("paint");
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// An Open dialog for parts with the panel FILE_PANEL_DLG, its hook PanelHook.
OPENFILENAME PanelOpenDialog(char* chosen, DWORD size) {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  // Pairs of label and pattern, each closed by a zero, with an empty entry at the end of the list.
  ofn.lpstrFilter = "Parts\0*.qvp\0\0";
  // Only the pointer is kept, so the caller's buffer has to live as long as the structure is used.
  ofn.lpstrFile = chosen;
  ofn.nMaxFile = size;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  ofn.lpTemplateName = "FILE_PANEL_DLG";
  ofn.lpfnHook = PanelHook;
  return ofn;
}

TEST_F(GuiResourceTest, FileDialogPanelHearsTheSelectionAndIsReadBeforeItCloses) {
  const std::string file = ::testing::TempDir() + "panel_" + std::to_string(getpid()) + ".qvp";
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // The hook captures this by reference, so each later step only assigns a new answer and calls
  // the dialog again.
  std::string answer = file;
  plat::testkit::SetHook([&answer](const plat::testkit::Request& r) -> std::optional<std::string> {
    return r.kind == "file" ? std::optional<std::string>(answer) : std::nullopt;
  });
  std::string seenText;
  int dark = 0;
  // Runs while the panel still exists and reads its text and pixels, which are gone once
  // GetOpenFileName returns.
  plat::testkit::SetPanelHook([&](HWND panel, const std::string& path) {
    char text[260];
    GetDlgItemText(panel, 101, text, sizeof text);
    seenText = std::string(text) + "|" + path;
    HDC dc = GetDC(panel);
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    if (plat::testkit::ReadDcPixels(dc, &w, &h, &pixels))
      for (COLORREF c : pixels) dark += c == RGB(0, 0, 0);
    ReleaseDC(panel, dc);
  });
  char chosen[260] = "";
  OPENFILENAME ofn = PanelOpenDialog(chosen, sizeof chosen);
  gPanelLog = PanelLog{};
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(chosen), file);
  EXPECT_EQ(gPanelLog.initParam, reinterpret_cast<LPARAM>(&ofn));
  // The order matters: the selection is heard first, then the panel is painted, and the
  // confirmation comes last.
  EXPECT_EQ(gPanelLog.events, (std::vector<std::string>{"sel " + file, "paint", "ok " + file}));
  EXPECT_EQ(seenText, file + "|" + file);
  // The black pixels come from the fill of control 110 in the hook; more than 100 means an area
  // was painted and not just some text.
  EXPECT_GT(dark, 100);

  // A file that is not there: the panel hears the selection, never the confirmation.
  gPanelLog = PanelLog{};
  answer = file + ".missing";
  EXPECT_FALSE(GetOpenFileName(&ofn));
  // OFN_FILEMUSTEXIST refuses the name before CDN_FILEOK, so a panel can rely on an existing file
  // when it hears that.
  EXPECT_EQ(gPanelLog.events, (std::vector<std::string>{"sel " + answer, "paint"}));
  // Cancel: the panel was made and closes unheard of; a template that does not exist fails.
  gPanelLog = PanelLog{};
  answer = "CANCEL";
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(gPanelLog.initParam, reinterpret_cast<LPARAM>(&ofn));
  EXPECT_TRUE(gPanelLog.events.empty());
  // Cancelling also returns FALSE, and only the error code 0 tells it from a real failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ofn.lpTemplateName = "NO_SUCH_PANEL";
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
  // The template name is put right again, so the missing hook is the only thing wrong in the next
  // call.
  ofn.lpTemplateName = "FILE_PANEL_DLG";
  ofn.lpfnHook = nullptr;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
  // This hook captures locals by reference and TearDown removes only the other one, so it has to
  // be taken off here.
  plat::testkit::SetPanelHook(nullptr);
  std::remove(file.c_str());
}

TEST_F(GuiResourceTest, FileDialogPanelSitsInTheShownDialog) {
  // Unanswered: Qt's dialog is shown; a person (a timer here) finds the panel beside the file list
  // and confirms a name typed into it.
  const std::string file = ::testing::TempDir() + "shown_" + std::to_string(getpid()) + ".qvp";
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  plat::testkit::SetHook(nullptr);
  bool panelInside = false;
  HWND made = CreateWindowEx(0, "GUI_RES_FRAME", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(made);  // the application exists now, so its timers run
  QTimer person;
  int tries = 0;
  // GetOpenFileName blocks below in an event loop of its own, and the timer fires inside that
  // loop. Each tick does nothing until the file dialog is the active modal widget, then checks the
  // panel and accepts the file.
  QObject::connect(&person, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Never a dialog left waiting: whatever is still shown after a while is closed.
    if (++tries > 100 && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
    if (dialog == nullptr || tries > 100 || panelInside) return;
    RECT r{};
    GetWindowRect(gPanelLog.panel, &r);
    // Built in screen coordinates, because the panel's rectangle is given in those too.
    const QRect shown(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    // Visible, more than 100 wide and wholly inside the dialog: a panel left as a window of its
    // own or squeezed to nothing would fail.
    panelInside = IsWindowVisible(gPanelLog.panel) && r.right - r.left > 100 &&
                  shown.contains(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    dialog->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
  });
  // A tick every 20 ms makes the limit of 100 ticks about two seconds.
  person.start(20);
  char chosen[260] = "";
  OPENFILENAME ofn = PanelOpenDialog(chosen, sizeof chosen);
  gPanelLog = PanelLog{};
  const BOOL chosenOk = GetOpenFileName(&ofn);
  person.stop();
  ASSERT_TRUE(chosenOk);
  EXPECT_TRUE(panelInside);
  EXPECT_EQ(std::string(chosen), file);
  EXPECT_EQ(gPanelLog.initParam, reinterpret_cast<LPARAM>(&ofn));
  ASSERT_FALSE(gPanelLog.events.empty());
  // Only the last event is fixed, since a dialog really on the screen may select and paint more
  // than once on the way.
  EXPECT_EQ(gPanelLog.events.back(), "ok " + file);
  for (const auto& e : gPanelLog.events) EXPECT_NE(e, "bad notification");
  std::remove(file.c_str());
}

TEST_F(GuiResourceTest, AnOpenDialogWithoutFileMustExistTakesANewName) {
  // A person types a name that does not exist yet: without "file must exist" the open dialog takes
  // it (a new project); with it the dialog keeps asking.
  const std::string folder = ::testing::TempDir();
  const std::string fresh = folder + "new_" + std::to_string(getpid()) + ".cir";
  // The name must not exist at the start, or the case with "file must exist" would be accepted.
  std::remove(fresh.c_str());
  plat::testkit::SetHook(nullptr);
  HWND made = CreateWindowEx(0, "GUI_RES_FRAME", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(made);
  for (DWORD flags : {static_cast<DWORD>(OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN), static_cast<DWORD>(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)}) {
    SCOPED_TRACE(flags);
    QTimer person;
    int tries = 0;
    bool typed = false;
    QObject::connect(&person, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      // Ends the refused case: the dialog stays open after the refusal and is closed after 50
      // ticks, about a second. If a message box is in front, it is closed first and the dialog on
      // a later tick.
      if (++tries > 50 && modal) modal->close();
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr || typed || tries > 50) return;
      // Set before the dialog is touched, so the name is entered only once however many ticks
      // follow.
      typed = true;
      dialog->selectFile(QString::fromStdString(fresh));
      // Queued, as the Open button's click is: a refusal box then runs outside this timer's call.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    person.start(20);
    char chosen[260] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "SPICE circuit files(*.cir)\0*.cir\0\0";
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = sizeof chosen;
    ofn.lpstrTitle = "Open New Project";
    // The typed name already ends in .cir, so the result must equal it exactly, with no second
    // extension added.
    ofn.lpstrDefExt = "cir";
    ofn.Flags = flags;
    const BOOL ok = GetOpenFileName(&ofn);
    person.stop();
    EXPECT_TRUE(typed);
    if (flags & OFN_FILEMUSTEXIST) {
      EXPECT_FALSE(ok);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(std::string(chosen), fresh);
      // Fewer than 50 ticks means the name was accepted and the dialog was not merely closed by
      // the time limit.
      EXPECT_LT(tries, 50) << "the dialog took the name at once";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "choosing a name makes no file";
}

}  // namespace
