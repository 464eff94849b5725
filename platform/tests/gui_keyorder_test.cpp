// Keys typed while the program is busy: the keys, the characters they make and the shortcuts among
// them are handled in the order typed, whether they go through the message queue or straight to a
// control that takes them itself.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>
#include "platform/testinput.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/winuser.h"

namespace {

// A one-line text: characters go in at the caret, Home and End move it, Ctrl+S keeps a copy of the
// text as a save would (at the key press, as an accelerator runs).
struct Line {
  std::string text;
  size_t caret = 0;
  std::vector<std::string> saves;
};
Line gLine;

LRESULT LineProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CHAR:
      if (w >= 32) gLine.text.insert(gLine.caret++, 1, static_cast<char>(w));
      return 0;
    case WM_KEYDOWN:
      if (w == VK_HOME) gLine.caret = 0;
      if (w == VK_END) gLine.caret = gLine.text.size();
      if (w == 'S' && GetKeyState(VK_CONTROL) < 0) gLine.saves.push_back(gLine.text);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, w, l);
  }
}

const char* kLineClass = "KEYORDER_LINE";

// A key as the window system hands it to the widget with the keyboard focus; nothing of the
// program runs in between (it is busy).
struct Typed {
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
};

void Deliver(QWidget* target, const Typed& k) {
  QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
  QApplication::sendEvent(target, &release);
}

const Typed kCtrlS{Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13))};
Typed Char(char c) {
  const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  const bool shift = c >= 'A' && c <= 'Z';
  return Typed{static_cast<int>(upper), shift ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(c))};
}
const Typed kHome{Qt::Key_Home, Qt::NoModifier, QString()};

// The program's loop, once it is free again.
void RunLoop() {
  MSG msg;
  for (int round = 0; round < 5; ++round)
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
}

class KeyOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.lpfnWndProc = LineProc;
    wc.lpszClassName = kLineClass;
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void SetUp() override {
    gLine = Line{};
    RunLoop();
  }
  // The widget of a top-level window that has its keyboard focus, where its keys arrive.
  static QWidget* FocusOf(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == title) return w->focusWidget();
    return nullptr;
  }
};

// Typed ahead into a window of the program: each character is inserted before a later key acts.
TEST_F(KeyOrderTest, KeysTypedAheadThroughTheQueueKeepTheirOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Typed> keys;
    std::string want;
    std::vector<std::string> wantSaves;
  };
  const std::vector<Case> cases = {
      {"digits, Home, digits while a save waits", "R5 n5 n6 1k",
       {kCtrlS, Char('1'), Char('2'), kHome, Char('3'), Char('4')}, "34R5 n5 n6 1k12", {"R5 n5 n6 1k"}},
      {"two letters, then a save", "x", {Char('Q'), Char('Q'), kCtrlS}, "xQQ", {"xQQ"}},
      {"a letter and the same key with Shift", "", {Char('a'), Char('A'), Char('b'), kHome, Char('B')}, "BaAb", {}},
  };
  HWND w = CreateWindowEx(0, kLineClass, "line", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetFocus(w);
  RunLoop();
  QWidget* surface = FocusOf("line");
  ASSERT_NE(surface, nullptr);
  for (const Case& c : cases) {
    gLine = Line{c.text, c.text.size(), {}};
    for (const Typed& k : c.keys) Deliver(surface, k);
    RunLoop();
    EXPECT_EQ(gLine.text, c.want) << c.name;
    EXPECT_EQ(gLine.saves, c.wantSaves) << c.name;
  }
  DestroyWindow(w);
}

// A window that edits the text of a control inside it, as a text view does with its editing
// component: keys typed into the window become messages, keys typed into the control act there.
QPointer<QLineEdit> gEditor;

LRESULT EditorHostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (gEditor != nullptr && msg == WM_CHAR && w >= 32) {
    gEditor->insert(QString(QChar(static_cast<char16_t>(w))));
    return 0;
  }
  if (gEditor != nullptr && msg == WM_KEYDOWN && w == VK_HOME) {
    gEditor->home(false);
    return 0;
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// Typed ahead partly into the window and partly into the control that takes keys itself (the
// focus moved to it between the keys): the control's keys wait for the window's.
TEST_F(KeyOrderTest, KeysForAControlThatTakesThemItselfWaitForTheKeysBeforeThem) {
  WNDCLASS wc{};
  wc.lpfnWndProc = EditorHostProc;
  wc.lpszClassName = "KEYORDER_EDITOR_HOST";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, wc.lpszClassName, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w);
  SetFocus(w);
  RunLoop();
  QWidget* surface = FocusOf("host");
  ASSERT_NE(surface, nullptr);
  gEditor = new QLineEdit(surface);
  gEditor->show();
  struct Case {
    const char* name;
    std::vector<Typed> intoWindow, intoControl;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"digits into the window, Home and digits into the control", {Char('1'), Char('2')}, {kHome, Char('3'), Char('4')},
       "34R5 n5 n6 1k12"},
      {"a letter into the window, Shift and a letter into the control", {Char('a')}, {kHome, Char('B')}, "BR5 n5 n6 1ka"},
  };
  for (const Case& c : cases) {
    gEditor->setText("R5 n5 n6 1k");
    gEditor->end(false);
    surface->setFocus();
    for (const Typed& k : c.intoWindow) Deliver(surface, k);
    gEditor->setFocus();
    for (const Typed& k : c.intoControl) Deliver(gEditor, k);
    RunLoop();
    EXPECT_EQ(gEditor->text().toStdString(), c.want) << c.name;
  }
  // With nothing waiting, the control's keys act at once.
  gEditor->setText("x");
  gEditor->end(false);
  Deliver(gEditor, Char('y'));
  EXPECT_EQ(gEditor->text().toStdString(), "xy");
  DestroyWindow(w);
  RunLoop();
}

}  // namespace

namespace {

struct KeyLog {
  std::vector<std::pair<HWND, WPARAM>> downs;
};
KeyLog gKeys;

LRESULT KeyLogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) gKeys.downs.emplace_back(hwnd, w);
  return DefWindowProc(hwnd, msg, w, l);
}

const char* kKeyLogClass = "KEYORDER_LOG";

// Where the window system's keys go now: the focus of the active window.
void KeyFromTheKeyboard(int key) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr && QApplication::activeWindow() != nullptr) target = QApplication::activeWindow();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  RunLoop();
}

class FocusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.lpfnWndProc = KeyLogProc;
    wc.lpszClassName = kKeyLogClass;
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void SetUp() override {
    gKeys = KeyLog{};
    RunLoop();
  }
};

// A window shown without activation (a readout beside the main window) leaves the keyboard where it
// was: the main window's keys still reach it, and it stays the window in front.
TEST_F(FocusTest, AWindowShownWithoutActivationLeavesTheKeyboardWithTheActiveWindow) {
  for (int show : {SW_SHOWNOACTIVATE, SW_SHOWNA}) {
    HWND main = CreateWindowEx(0, kKeyLogClass, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    SetForegroundWindow(main);
    SetFocus(main);
    RunLoop();
    ASSERT_EQ(GetForegroundWindow(), main);
    HWND readout = CreateWindowEx(0, kKeyLogClass, "Cursors", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 20, 250, 150, 80,
                                  main, nullptr, nullptr, nullptr);
    ASSERT_NE(readout, nullptr);
    ShowWindow(readout, show);
    RunLoop();
    EXPECT_TRUE(IsWindowVisible(readout)) << show;
    EXPECT_EQ(GetForegroundWindow(), main) << show;
    EXPECT_EQ(GetFocus(), main) << show;
    gKeys = KeyLog{};
    KeyFromTheKeyboard(Qt::Key_Left);
    EXPECT_EQ(gKeys.downs, (std::vector<std::pair<HWND, WPARAM>>{{main, VK_LEFT}})) << show;
    // Activated by a click (to move it), it has nothing to type into: the keyboard goes back.
    QWidget* readoutFrame = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowTitle() == "Cursors" && top->isVisible()) readoutFrame = top;
    ASSERT_NE(readoutFrame, nullptr);
    readoutFrame->activateWindow();
    QApplication::setActiveWindow(readoutFrame);
    RunLoop();
    EXPECT_EQ(GetForegroundWindow(), main) << show;
    gKeys = KeyLog{};
    KeyFromTheKeyboard(Qt::Key_Right);
    EXPECT_EQ(gKeys.downs, (std::vector<std::pair<HWND, WPARAM>>{{main, VK_RIGHT}})) << show;
    DestroyWindow(main);
    RunLoop();
  }
}

// Menus opened by their letters and closed with Escape, in any sequence, leave every key working:
// once the last Escape has left the bar, the keyboard is back where it was.
TEST_F(FocusTest, MenusOpenedAndClosedByKeysGiveTheKeyboardBack) {
  const std::vector<std::vector<const char*>> sequences = {
      {"alt+f", "Escape", "Escape"},
      {"alt+f", "Escape", "alt+p", "Escape", "Escape"},
      {"alt+p", "Escape", "alt+f", "Escape", "alt+p", "Escape", "Escape"},
  };
  HWND main = CreateWindowEx(0, kKeyLogClass, "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open");
  HMENU plot = CreatePopupMenu();
  AppendMenu(plot, MF_STRING, 201, "&Add");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(plot), "&Plot");
  SetMenu(main, bar);
  SetForegroundWindow(main);
  SetFocus(main);
  RunLoop();
  for (const auto& sequence : sequences) {
    std::string written;
    for (const char* key : sequence) {
      written += std::string(key) + " ";
      if (std::string(key) == "Escape") {
        ASSERT_TRUE(plat::testkit::PointerKey(main, VK_ESCAPE));
      } else {
        ASSERT_TRUE(plat::testkit::KeyboardKey(main, key));
        EXPECT_TRUE(plat::testkit::MenuBarPopupOpen(main)) << written;
      }
      RunLoop();
    }
    EXPECT_FALSE(plat::testkit::MenuBarPopupOpen(main)) << written;
    gKeys = KeyLog{};
    KeyFromTheKeyboard(Qt::Key_Left);
    KeyFromTheKeyboard(Qt::Key_Down);
    EXPECT_EQ(gKeys.downs, (std::vector<std::pair<HWND, WPARAM>>{{main, VK_LEFT}, {main, VK_DOWN}})) << written;
  }
  DestroyWindow(main);
  RunLoop();
}

}  // namespace
