// Help requests in dialogs as a person makes them: F1 pressed in a control reaches the dialog as
// WM_HELP naming that control, and a right click on a control (one without a menu of its own)
// reaches it as WM_CONTEXTMENU naming the control; a dialog made from a template built in memory;
// a program may size its own dialog; icon statics show the message-box icons; the dialog's own
// moves of the focus select an edit's whole text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QImage>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

struct HelpSeen {
  UINT msg;
  HWND control;
  int id;
};
std::vector<HelpSeen> gHelp;

INT_PTR HelpProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND && LOWORD(w) == IDOK) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  if (msg == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(l);
    gHelp.push_back({msg, info->hItemHandle, info->iCtrlId});
    return TRUE;
  }
  if (msg == WM_CONTEXTMENU) {
    gHelp.push_back({msg, reinterpret_cast<HWND>(w), GetDlgCtrlID(reinterpret_cast<HWND>(w))});
    return TRUE;
  }
  return FALSE;
}

// The widget of a control, found by its text among the application's widgets.
template <typename Widget>
Widget* WidgetWithText(const QString& text) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* typed = qobject_cast<Widget*>(w); typed != nullptr && typed->text() == text) return typed;
  return nullptr;
}

void Pump(HWND dialog) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
}

const plat::res::ControlDef kControls[] = {
    {"EDIT", "typed", 101, 8, 8, 80, 12, WS_TABSTOP, 0},
    {"BUTTON", "Push", 102, 8, 26, 50, 14, WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"STATIC", "", 103, 70, 26, 20, 20, SS_ICON, 0},
    {"BUTTON", "OK", IDOK, 100, 8, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};

TEST(GuiDialogHelp, F1AndTheRightButtonNameTheControl) {
  plat::res::DialogDef def{};
  def.name = "HELP_TEST_DLG";
  def.cx = 160;
  def.cy = 60;
  def.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CONTEXTHELP;
  def.caption = "Help test";
  def.controls = kControls;
  def.count = 4;
  gHelp.clear();
  bool ran = false;
  plat::testkit::SetHook([&ran](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind != "dialog" || r.caption != "HELP_TEST_DLG") return std::nullopt;
    ran = true;
    HWND dialog = FindWindow("#32770", "Help test");
    EXPECT_NE(GetWindowLong(dialog, GWL_STYLE) & DS_CONTEXTHELP, 0);
    // F1 in the edit field: the key travels up to the dialog, which asks for help on the field.
    // A person presses it in the dialog on the screen (answered through the hook, the dialog is not
    // shown, and no key goes to a window that is not shown); the dialog's loop then takes it.
    ShowWindow(dialog, SW_SHOW);
    HWND edit = GetDlgItem(dialog, 101);
    SetDlgItemText(dialog, 101, "typed");
    SetFocus(edit);
    QLineEdit* editWidget = WidgetWithText<QLineEdit>("typed");
    EXPECT_NE(editWidget, nullptr);
    if (editWidget != nullptr) {
      EXPECT_EQ(editWidget->window()->focusWidget(), editWidget);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(editWidget, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(editWidget, &release);
    }
    Pump(dialog);
    // A right click on the push button: the dialog hears which control it was on.
    QPushButton* push = WidgetWithText<QPushButton>("Push");
    EXPECT_NE(push, nullptr);
    if (push != nullptr) {
      QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), push->mapToGlobal(QPoint(3, 3)));
      QApplication::sendEvent(push, &click);
    }
    Pump(dialog);
    // The icon static shows the question icon it is given and gives it back.
    HWND icon = GetDlgItem(dialog, 103);
    HICON question = LoadIcon(nullptr, IDI_QUESTION);
    EXPECT_NE(question, nullptr);
    EXPECT_NE(question, LoadIcon(nullptr, IDI_HAND));
    SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(question), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)), question);
    // The program sizes its own dialog beyond its template's size.
    RECT before;
    GetWindowRect(dialog, &before);
    MoveWindow(dialog, before.left, before.top, 500, 300, TRUE);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 300);
    return std::string("press 1");
  });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &def, nullptr, HelpProc, 0), IDOK);
  plat::testkit::SetHook(nullptr);
  EXPECT_TRUE(ran);
  ASSERT_EQ(gHelp.size(), 2u);
  EXPECT_EQ(gHelp[0].msg, static_cast<UINT>(WM_HELP));
  EXPECT_EQ(gHelp[0].id, 101);
  EXPECT_EQ(gHelp[1].msg, static_cast<UINT>(WM_CONTEXTMENU));
  EXPECT_EQ(gHelp[1].id, 102);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, nullptr, nullptr, HelpProc, 0), -1);
}

// A word-wrapping static shows its text in the lines DrawText measures for it: a dialog sized by
// that measure shows all of its text.
TEST(GuiDialogHelp, AWrappingStaticShowsTheLinesDrawTextMeasures) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "GUI_STATIC_HOST";
  RegisterClass(&wc);
  HWND host = CreateWindowEx(0, "GUI_STATIC_HOST", "host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  std::string text;
  for (int i = 0; i < 6; ++i) text += "Words that wrap across the width of the static control, again and again. ";
  text += "Last\twords.";
  LOGFONT lf{};
  lf.lfHeight = -10;
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "MS Sans Serif");
  HFONT font = CreateFontIndirect(&lf);
  HDC dc = GetDC(host);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT r{0, 0, 300, 0};
  DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(host, dc);
  const int lines = static_cast<int>(r.bottom) / tm.tmHeight;
  ASSERT_GE(lines, 4);
  HWND label = CreateWindowEx(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 300, r.bottom,
                              host, nullptr, nullptr, nullptr);
  SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  QLabel* widget = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && l->text().startsWith("Words that wrap")) widget = l;
  ASSERT_NE(widget, nullptr);
  QImage image = widget->grab().toImage();
  // Bands of rows with dark pixels: one per line, tmHeight apart, the last inside the control.
  std::vector<int> bandTops;
  bool inBand = false;
  int lastDark = -1;
  for (int y = 0; y < image.height(); ++y) {
    bool dark = false;
    for (int x = 0; x < image.width() && !dark; ++x) dark = qGray(image.pixel(x, y)) < 100;
    if (dark && !inBand) bandTops.push_back(y);
    if (dark) lastDark = y;
    inBand = dark;
  }
  ASSERT_EQ(static_cast<int>(bandTops.size()), lines);
  for (size_t i = 1; i < bandTops.size(); ++i) EXPECT_EQ(bandTops[i] - bandTops[i - 1], tm.tmHeight) << i;
  EXPECT_LT(lastDark, static_cast<int>(r.bottom));
  DestroyWindow(host);
  DeleteObject(font);
}

}  // namespace

namespace {

// A static control shows the text it is given later, whatever its alignment; an ampersand marks a
// mnemonic unless the control has SS_NOPREFIX.
TEST(GuiDialogHelp, AStaticShowsTheTextItIsGivenWhateverItsAlignment) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "GUI_STATIC_TEXT_HOST";
  RegisterClass(&wc);
  HWND host = CreateWindowEx(0, "GUI_STATIC_TEXT_HOST", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  const struct {
    DWORD style;
    const char* given;
    const char* shown;
  } cases[] = {{SS_LEFT, "Left &text", "Left text"},
               {SS_CENTER, "Centred &text", "Centred text"},
               {SS_RIGHT, "Right &text", "Right text"},
               {SS_CENTER | SS_NOPREFIX, "Centred & kept", "Centred & kept"},
               {SS_RIGHT | SS_NOPREFIX, "Right & kept", "Right & kept"}};
  for (const auto& c : cases) {
    HWND label = CreateWindowEx(0, "STATIC", "before", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 200, 20, host, nullptr, nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(SetWindowText(label, c.given));
    EXPECT_NE(WidgetWithText<QLabel>(QString::fromLatin1(c.shown)), nullptr) << c.given;
    DestroyWindow(label);
  }
  DestroyWindow(host);
}

// The dialog's own moves of the focus select the whole text of the edit they reach, so that typing
// replaces it: its first focus (given by the dialog manager or set by the dialog procedure), Tab
// and WM_NEXTDLGCTL. A focus set later by the program leaves the selection alone.
int gFirstFocusWay = 0;
INT_PTR SelectTestProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  SetDlgItemText(dialog, 101, "start");
  if (gFirstFocusWay == 0) return TRUE;  // the first tab stop, the edit
  SetFocus(GetDlgItem(dialog, gFirstFocusWay == 1 ? 101 : 102));
  return FALSE;
}

TEST(GuiDialogHelp, TheDialogsOwnFocusSelectsAnEditsWholeText) {
  plat::res::DialogDef def{};
  def.name = "SELECT_TEST_DLG";
  def.cx = 160;
  def.cy = 60;
  def.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  def.caption = "Select test";
  def.controls = kControls;
  def.count = 4;
  struct Case {
    int firstFocus;  // 0 the dialog manager's, 1 the procedure's on the edit, 2 on the button
    const char* then;  // "", "tab" from OK, "next" WM_NEXTDLGCTL to the edit, "set" SetFocus
    bool selectsAll;   // the whole text selected at the end, or an empty selection
  };
  const Case cases[] = {
      {0, "", true}, {1, "", true}, {2, "", false}, {2, "tab", true}, {2, "next", true}, {2, "set", false},
  };
  for (const Case& c : cases) {
    gFirstFocusWay = c.firstFocus;
    DWORD seen = 0xFFFFFFFFu;
    plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "dialog" || r.caption != "SELECT_TEST_DLG") return std::nullopt;
      HWND dialog = FindWindow("#32770", "Select test");
      HWND edit = GetDlgItem(dialog, 101);
      if (std::string(c.then) != "") {
        SendMessage(edit, EM_SETSEL, 0, 0);
        SetFocus(GetDlgItem(dialog, IDOK));
      }
      if (std::string(c.then) == "tab") {
        // Tab from OK, the last stop, comes round to the edit.
        MSG key{GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
        EXPECT_TRUE(IsDialogMessage(dialog, &key));
      } else if (std::string(c.then) == "next") {
        SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
      } else if (std::string(c.then) == "set") {
        SetFocus(edit);
      }
      EXPECT_EQ(GetFocus(), c.firstFocus == 2 && std::string(c.then).empty() ? GetDlgItem(dialog, 102) : edit);
      seen = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
      return std::string("press 1");
    });
    DialogBoxIndirectParam(nullptr, &def, nullptr, SelectTestProc, 0);
    if (c.selectsAll) EXPECT_EQ(seen, static_cast<DWORD>(MAKELONG(0, 5))) << c.firstFocus << " " << c.then;
    else EXPECT_EQ(LOWORD(seen), HIWORD(seen)) << c.firstFocus << " " << c.then;
  }
  plat::testkit::SetHook(nullptr);
}

}  // namespace
