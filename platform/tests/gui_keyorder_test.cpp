// Keys typed while the program is busy: the keys, the characters they make and the shortcuts among
// them are handled in the order typed, whether they go through the message queue or straight to a
// control that takes them itself.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>
#include "platform/resources.h"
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

// An editing component that leaves the pointer's clicks to the window around it (which puts its
// caret), as the rich view's editor does with a click beside its text.
class ClickThroughEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
};

QPointer<QLineEdit> gClickedEditor;
LRESULT CaretByClickProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_LBUTTONDOWN && gClickedEditor != nullptr) {
    gClickedEditor->home(false);
    return 0;
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// Keyboard and pointer are one queue: keys typed after a click that waits in the queue act after
// it, also keys that go straight to a control taking them itself while the window around it has
// the click.
TEST_F(KeyOrderTest, KeysTypedAfterAClickActAfterIt) {
  WNDCLASS wc{};
  wc.lpfnWndProc = CaretByClickProc;
  wc.lpszClassName = "KEYORDER_CLICK_HOST";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, wc.lpszClassName, "clicked", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100, nullptr,
                          nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w);
  SetFocus(w);
  RunLoop();
  QWidget* surface = FocusOf("clicked");
  ASSERT_NE(surface, nullptr);
  gClickedEditor = new ClickThroughEdit(surface);
  gClickedEditor->setGeometry(0, 0, 200, 30);
  gClickedEditor->show();
  const Typed kShiftEnd{Qt::Key_End, Qt::ShiftModifier, QString()};
  struct Case {
    const char* name;
    std::function<void()> click;
    std::vector<Typed> keys;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a click into the component, a letter", [&] { ASSERT_TRUE(plat::testkit::PointerClick(w, POINT{5, 5})); },
       {Char('x')}, "xabc"},
      {"a click into the component, Shift+End, a letter",
       [&] { ASSERT_TRUE(plat::testkit::PointerClick(w, POINT{5, 5})); }, {kShiftEnd, Char('x')}, "x"},
      {"a script's click on the window, a letter",
       [&] { ASSERT_TRUE(plat::gui::RunDriveLine("click KEYORDER_CLICK_HOST 250 60")); }, {Char('x')}, "xabc"},
  };
  for (const Case& c : cases) {
    gClickedEditor->setText("abc");
    gClickedEditor->end(false);
    gClickedEditor->setFocus();
    RunLoop();
    c.click();
    for (const Typed& k : c.keys) Deliver(gClickedEditor, k);
    RunLoop();
    EXPECT_EQ(gClickedEditor->text().toStdString(), c.want) << c.name;
  }
  delete gClickedEditor.data();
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

// F10 and a lone Alt open the menu bar as Alt and the first menu's letter do, whether the keyboard
// is with the window's own surface or with a control that takes keys itself (a list); Escape twice
// gives the keyboard back.
TEST_F(FocusTest, F10AndALoneAltOpenTheMenuBar) {
  HWND main = CreateWindowEx(0, kKeyLogClass, "menu keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  SetMenu(main, bar);
  HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 100, main, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(list, nullptr);
  SetForegroundWindow(main);
  struct Case {
    const char* name;
    HWND focus;
    bool loneAlt;
  };
  for (const Case& c : {Case{"F10 in the window", main, false}, Case{"F10 in a list", list, false},
                        Case{"Alt in the window", main, true}, Case{"Alt in a list", list, true}}) {
    SetFocus(c.focus);
    RunLoop();
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << c.name;
    if (c.loneAlt) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
      QApplication::sendEvent(target, &release);
      RunLoop();
    } else {
      KeyFromTheKeyboard(Qt::Key_F10);
    }
    EXPECT_TRUE(plat::testkit::MenuBarPopupOpen(main)) << c.name;
    ASSERT_TRUE(plat::testkit::PointerKey(main, VK_ESCAPE));
    RunLoop();
    ASSERT_TRUE(plat::testkit::PointerKey(main, VK_ESCAPE));
    RunLoop();
    EXPECT_FALSE(plat::testkit::MenuBarPopupOpen(main)) << c.name;
  }
  // Alt with a letter opens that menu only once: the release of Alt after it opens nothing more.
  SetFocus(main);
  RunLoop();
  ASSERT_TRUE(plat::testkit::KeyboardKey(main, "alt+f"));
  ASSERT_TRUE(plat::testkit::PointerKey(main, VK_ESCAPE));
  ASSERT_TRUE(plat::testkit::PointerKey(main, VK_ESCAPE));
  RunLoop();
  EXPECT_FALSE(plat::testkit::MenuBarPopupOpen(main));
  DestroyWindow(main);
  RunLoop();
}

}  // namespace

// Keys typed ahead of a dialog or a box: each key gets its window when the loop takes it, the one
// that has the keyboard then, as a system's input queue gives it.
namespace {

bool qtShortcut(QWidget* target, const Typed& k);

// What the window behind the dialogs was given, and what its dialogs and boxes read.
struct Behind {
  std::string chars;
  std::string dialogText;
  INT_PTR dialogResult = -2;
  int boxAnswer = 0;
};
Behind gBehind;

const plat::res::ControlDef kNameControls[] = {
    {"EDIT", "", 101, 8, 8, 100, 12, WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "OK", IDOK, 8, 26, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 60, 26, 50, 14, WS_TABSTOP | BS_PUSHBUTTON, 0},
};
plat::res::DialogDef NameDialog() {
  plat::res::DialogDef def{};
  def.name = "KEYORDER_NAME_DLG";
  def.cx = 120;
  def.cy = 46;
  def.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  def.caption = "Name";
  def.controls = kNameControls;
  def.count = 3;
  return def;
}

INT_PTR NameDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    char text[64] = "";
    GetDlgItemText(dialog, 101, text, sizeof text);
    gBehind.dialogText = text;
    EndDialog(dialog, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

// Ctrl+O opens the name dialog, Ctrl+Q asks a question in a box on screen; characters are kept.
LRESULT BehindProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CHAR:
      if (w >= 32) gBehind.chars.push_back(static_cast<char>(w));
      return 0;
    case WM_KEYDOWN:
      if (w == 'O' && GetKeyState(VK_CONTROL) < 0) {
        static const plat::res::DialogDef def = NameDialog();
        gBehind.dialogResult = DialogBoxIndirectParam(nullptr, &def, hwnd, NameDialogProc, 0);
      }
      if (w == 'Q' && GetKeyState(VK_CONTROL) < 0) gBehind.boxAnswer = MessageBox(hwnd, "Save changes?", "Behind", MB_YESNOCANCEL);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, w, l);
  }
}

const Typed kCtrlO{Qt::Key_O, Qt::ControlModifier, QString(QChar(0x0F))};
const Typed kCtrlQ{Qt::Key_Q, Qt::ControlModifier, QString(QChar(0x11))};
const Typed kEnter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
std::vector<Typed> Text(const std::string& text) {
  std::vector<Typed> keys;
  for (char c : text) keys.push_back(c == ' ' ? Typed{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")} : Char(c));
  return keys;
}

class TypedAheadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.lpfnWndProc = BehindProc;
    wc.lpszClassName = "KEYORDER_BEHIND";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void SetUp() override {
    plat::testkit::SetHook(nullptr);  // dialogs and boxes on screen, as a person meets them
    gBehind = Behind{};
    RunLoop();
    main_ = CreateWindowEx(0, "KEYORDER_BEHIND", "behind", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(main_, nullptr);
    SetForegroundWindow(main_);
    SetFocus(main_);
    RunLoop();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == "behind") surface_ = w->focusWidget();
    ASSERT_NE(surface_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(main_);
    RunLoop();
  }
  HWND main_ = nullptr;
  QWidget* surface_ = nullptr;
};

// Ctrl+O, a name and Enter typed while the program is busy: the name goes into the dialog that the
// first key opens, Enter closes it, and what is typed after it goes to the window again.
TEST_F(TypedAheadTest, KeysTypedAheadOfADialogGoIntoTheDialog) {
  std::vector<Typed> keys{kCtrlO};
  for (const Typed& k : Text("47k")) keys.push_back(k);
  keys.push_back(kEnter);
  for (const Typed& k : Text("ab")) keys.push_back(k);
  // A dialog still open once nothing is left to take is given up (the keys went elsewhere).
  QTimer giveUp;
  QObject::connect(&giveUp, &QTimer::timeout, [&] {
    HWND dialog = FindWindow("#32770", "Name");
    MSG m;
    if (dialog != nullptr && IsWindowVisible(dialog) && !PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) EndDialog(dialog, IDABORT);
  });
  giveUp.start(50);
  for (const Typed& k : keys) Deliver(surface_, k);
  RunLoop();
  giveUp.stop();
  EXPECT_EQ(gBehind.dialogResult, IDOK);
  EXPECT_EQ(gBehind.dialogText, "47k");
  EXPECT_EQ(gBehind.chars, "ab");
}

// A question typed ahead of: none of the keys typed before the box appeared answers it or reaches
// the window it blocks; a key typed once it shows answers it, and the keys typed right after that
// answer reach the window again, none taken by the box on its way out.
TEST_F(TypedAheadTest, KeysTypedBeforeABoxNeitherAnswerItNorGoBehindIt) {
  struct Case {
    const char* name;
    std::string typedAhead;
    Typed answer;
    int want;
  };
  const std::vector<Case> cases = {
      {"words with y and a blank, then No", "keep typing ", Char('n'), IDNO},
      {"n and Enter, then Yes", "n\r", Char('y'), IDYES},
  };
  for (const Case& c : cases) {
    gBehind = Behind{};
    std::vector<Typed> ahead{kCtrlQ};
    for (char ch : c.typedAhead) ahead.push_back(ch == '\r' ? kEnter : Text(std::string(1, ch)).front());
    bool shown = false;
    std::string whileShown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      watch.stop();
      shown = true;
      // The loop takes what waits (as the box's own loop does), then the person reads and answers.
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      whileShown = gBehind.chars;
      QWidget* focus = box->focusWidget() != nullptr ? box->focusWidget() : box;
      if (!qtShortcut(focus, c.answer)) Deliver(focus, c.answer);
      // Typed at once after the answer: the keys go where the window system puts them then (the
      // box while it still shows).
      QWidget* next = box->isVisible() ? focus : QApplication::focusWidget();
      if (next == nullptr) next = surface_;
      for (const Typed& k : Text("def")) Deliver(next, k);
    });
    watch.start(0);
    for (const Typed& k : ahead) Deliver(surface_, k);
    RunLoop();
    EXPECT_TRUE(shown) << c.name;
    EXPECT_EQ(whileShown, "") << c.name;
    EXPECT_EQ(gBehind.boxAnswer, c.want) << c.name;
    EXPECT_EQ(gBehind.chars, "def") << c.name;
  }
}

}  // namespace

bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                  bool autorep, ushort count);

namespace {
// A key press through Qt's shortcuts first, as the window system's keys go; true when one took it.
bool qtShortcut(QWidget* target, const Typed& k) {
  return qt_sendShortcutOverrideEvent(target, 0, k.key, k.mods, k.text, false, 1);
}
}  // namespace

// Every character a key types reaches the window that has the keyboard, whether or not a key code
// names its key; so does the text a dead key or an input method composes.
namespace {

// The program's bytes of a text, as it reads them from a control that shows it.
std::string ProgramBytes(const QString& text) {
  HWND top = CreateWindowEx(0, kLineClass, "bytes", WS_OVERLAPPEDWINDOW, 0, 0, 200, 80, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 20, top, nullptr, nullptr, nullptr);
  std::string bytes;
  QLineEdit* widget = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* line = qobject_cast<QLineEdit*>(w); line != nullptr && line->window()->windowTitle() == "bytes") widget = line;
  if (widget != nullptr) {
    widget->setText(text);
    char buffer[256] = "";
    GetWindowText(edit, buffer, sizeof buffer);
    bytes = buffer;
  }
  DestroyWindow(top);
  return bytes;
}

TEST_F(KeyOrderTest, CharactersWithoutAKeyCodeReachTheWindow) {
  HWND w = CreateWindowEx(0, kLineClass, "chars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w);
  SetFocus(w);
  RunLoop();
  QWidget* surface = FocusOf("chars");
  ASSERT_NE(surface, nullptr);
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const std::vector<Typed> keys = {
      {Qt::Key_BraceLeft, Qt::ShiftModifier, QStringLiteral("{")},   {Qt::Key_ParenLeft, Qt::ShiftModifier, QStringLiteral("(")},
      {Qt::Key_Semicolon, Qt::NoModifier, QStringLiteral(";")},      {Qt::Key_QuoteDbl, Qt::ShiftModifier, QStringLiteral("\"")},
      {Qt::Key_BracketRight, Qt::NoModifier, QStringLiteral("]")},   {Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9))},
      {Qt::Key_unknown, Qt::NoModifier, emoji},                      {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x4E2D))},
  };
  QString all;
  for (const Typed& k : keys) {
    Deliver(surface, k);
    all += k.text;
  }
  // A dead key and the letter after it, composed by the input method.
  QInputMethodEvent composed;
  composed.setCommitString(QString(QChar(0xEA)));
  QApplication::sendEvent(surface, &composed);
  all += QChar(0xEA);
  Deliver(surface, Char('x'));
  all += QChar('x');
  RunLoop();
  EXPECT_EQ(gLine.text, ProgramBytes(all));
  DestroyWindow(w);
  RunLoop();
}

// A view that hands the keyboard on to its editing component when it gets it.
QPointer<QLineEdit> gViewEditor;
LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SETFOCUS && gViewEditor != nullptr) gViewEditor->setFocus(Qt::OtherFocusReason);
  return DefWindowProc(hwnd, msg, w, l);
}

// After the program gives the view the keyboard again (a file opened, a window switched to) or the
// keyboard comes back to it from another window, every key reaches the editing component.
TEST_F(KeyOrderTest, TheKeyboardGoesOnToTheWidgetTheWindowHandsItTo) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ViewProc;
  wc.lpszClassName = "KEYORDER_VIEW";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND view = CreateWindowEx(0, wc.lpszClassName, "view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 100, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(view, nullptr);
  QWidget* viewTop = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "view") viewTop = w;
  ASSERT_NE(viewTop, nullptr);
  gViewEditor = new QLineEdit(viewTop);
  gViewEditor->show();
  SetForegroundWindow(view);
  SetFocus(view);
  RunLoop();
  QWidget* surface = nullptr;
  for (QWidget* w : viewTop->findChildren<QWidget*>())
    if (w != gViewEditor && w->focusPolicy() == Qt::StrongFocus && w->parentWidget() == viewTop) surface = w;
  ASSERT_NE(surface, nullptr);
  QLineEdit elsewhere;  // a window of no window of the program's (a file dialog)
  elsewhere.setWindowTitle("elsewhere");
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const std::vector<Case> cases = {
      {"SetFocus again", [&] { SetFocus(view); }},
      {"back from another window onto the view's surface", [&] {
         // Qt gives the keyboard back to the widget the window had it in last: its surface.
         elsewhere.show();
         elsewhere.activateWindow();
         QApplication::setActiveWindow(&elsewhere);
         elsewhere.setFocus();
         RunLoop();
         surface->setFocus();
         elsewhere.hide();
         viewTop->activateWindow();
         QApplication::setActiveWindow(viewTop);
       }},
  };
  for (const Case& c : cases) {
    SetFocus(view);
    RunLoop();
    gViewEditor->clear();
    c.before();
    RunLoop();
    QWidget* keyboard = QApplication::focusWidget();
    ASSERT_NE(keyboard, nullptr) << c.name;
    for (const Typed& k : std::vector<Typed>{Char('R'), Char('9'), {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")},
                                             {Qt::Key_BraceLeft, Qt::ShiftModifier, QStringLiteral("{")},
                                             {Qt::Key_ParenLeft, Qt::ShiftModifier, QStringLiteral("(")},
                                             {Qt::Key_BraceRight, Qt::ShiftModifier, QStringLiteral("}")}})
      Deliver(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : keyboard, k);
    RunLoop();
    EXPECT_EQ(gViewEditor->text().toStdString(), "R9 {(}") << c.name;
  }
  delete gViewEditor.data();
  DestroyWindow(view);
  RunLoop();
}

}  // namespace
