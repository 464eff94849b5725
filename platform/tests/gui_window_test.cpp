// Windows and the message queue: the messages a procedure sees, queue order, WM_QUIT, nested
// sends, timers, registered messages, scroll bars, painting into the backing image and the pixels
// a window keeps for it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDropEvent>
#include <QFontInfo>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "platform/commctrl.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

// Drives the window layer through its Win32-style calls and checks the outcome from outside: by
// the messages a procedure received, by values read back, and by the Qt widgets and pixels behind
// a window. RecordingProc logs what it gets in gSeen. The fixture registers its class once and
// empties the log and the queue before a test, and a test clears gSeen again just before the
// action it measures, because creating a window logs messages too. Repainting, file drops and
// plain backgrounds have procedures and classes of their own. The pixel tests at the end compare a
// window with a reference image of the same drawing.
struct Seen { HWND hwnd; UINT msg; WPARAM w; LPARAM l; };
std::vector<Seen> gSeen;
// Holds what the latest WM_CREATE carried, as does gCreateCx. SetUp does not reset either, so they
// mean something only right after a window of this class is created.
void* gCreateParam = nullptr;
int gCreateCx = 0;

// Logs before it handles, so the messages of a nested send stand after the one that caused them.
// What it does not answer itself goes to DefWindowProc, and the closing tests depend on that: the
// default handling turns SC_CLOSE into WM_CLOSE and WM_CLOSE into the window's destruction.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  gSeen.push_back({hwnd, msg, w, l});
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
      gCreateParam = cs->lpCreateParams;
      gCreateCx = cs->cx;
      return 0;
    }
    case WM_USER:  // nested send: the inner call completes before the outer one returns
      // The inner message carries w + 1 so that the log can tell the two apart: sent with 10, it
      // reads WM_USER 10, WM_USER + 1 with 11, WM_USER + 2 with 10.
      SendMessage(hwnd, WM_USER + 1, w + 1, 0);
      // Written into the log by hand and never sent: it marks the moment the inner SendMessage
      // came back.
      gSeen.push_back({hwnd, WM_USER + 2, w, 0});
      return 42;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint takes the pending paint off the window. Without the pair the window would stay
      // invalid and the loops that pump until the queue is empty would go on being handed
      // WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      // Right and bottom are excluded, so the patch covers x 10 to 29 and y 10 to 19, 200 pixels.
      // Later tests rely on it: one reads the pixel at 15,15, another counts 20 x 10 pixels that
      // are not background.
      RECT r{10, 10, 30, 20};
      FillRect(dc, &r, red);
      DeleteObject(red);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, w, l);
  }
}

const char* kClass = "GUI_TEST_WINDOW";

class GuiWindowTest : public ::testing::Test {
 protected:
  // Runs once for the suite, since a class name is registered once and the tests share it.
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    // A system colour is given as its index plus one in place of a brush handle, which keeps
    // colour index 0 apart from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  // Messages left by an earlier test are taken out without being dispatched, so they neither reach
  // a procedure nor turn up in this test's loop.
  void SetUp() override {
    gSeen.clear();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
  }
  // Picks out one window's messages in the order they came. Handles are compared as plain values,
  // so it also works for a window that has been destroyed.
  std::vector<UINT> Messages(HWND hwnd) {
    std::vector<UINT> out;
    for (const auto& s : gSeen)
      if (s.hwnd == hwnd) out.push_back(s.msg);
    return out;
  }
};

TEST_F(GuiWindowTest, CreateSizeAndCloseSequence) {
  int param = 5;
  HWND w = CreateWindowEx(0, kClass, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 400, 300, nullptr, nullptr, nullptr, &param);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gCreateParam, &param);
  EXPECT_EQ(gCreateCx, 400);
  std::vector<UINT> m = Messages(w);
  // Stops the test here when messages are missing, because the lines below index the vector.
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(m[1], static_cast<UINT>(WM_SIZE));
  EXPECT_EQ(m[2], static_cast<UINT>(WM_MOVE));
  RECT rc;
  ASSERT_TRUE(GetClientRect(w, &rc));
  // The size passed at creation is the client area's in this layer: 400 x 300 comes back whole,
  // with nothing taken off for caption or borders.
  EXPECT_EQ(rc.right, 400);
  EXPECT_EQ(rc.bottom, 300);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  EXPECT_EQ(CreateWindowEx(0, "NO_SUCH_CLASS", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

  gSeen.clear();
  MoveWindow(w, 0, 0, 250, 120, TRUE);
  bool sized = false;
  for (const auto& s : gSeen)
    if (s.msg == WM_SIZE) sized = LOWORD(s.l) == 250 && HIWORD(s.l) == 120;
  EXPECT_TRUE(sized);

  // A child window lives in the parent's client coordinates and dies with it.
  HWND child = CreateWindowEx(0, kClass, "child", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, w, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), w);
  // For a child window the menu argument of CreateWindowEx is its identifier, which is why 7 is
  // passed as an HMENU above.
  EXPECT_EQ(GetWindowLong(child, GWLP_ID), 7);

  gSeen.clear();
  SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  std::vector<UINT> closing = Messages(w);
  ASSERT_GE(closing.size(), 4u);
  EXPECT_EQ(closing[0], static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(closing[1], static_cast<UINT>(WM_CLOSE));
  EXPECT_EQ(closing[2], static_cast<UINT>(WM_DESTROY));
  // The last entry is checked instead of a fixed index, so other messages may come between
  // WM_DESTROY and WM_NCDESTROY.
  EXPECT_EQ(closing.back(), static_cast<UINT>(WM_NCDESTROY));
  // The log was cleared before the close, so this also shows that the child hears nothing of
  // WM_SYSCOMMAND or WM_CLOSE; its first news is its own destruction.
  EXPECT_EQ(Messages(child).front(), static_cast<UINT>(WM_DESTROY));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
  // RecordingProc answers WM_USER with 42, so a 0 here shows that the stale handle no longer leads
  // to the procedure.
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
}

TEST_F(GuiWindowTest, CloseBoxAsksTheProcedure) {
  HWND w = CreateWindowEx(0, kClass, "closebox", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  QWidget* top = nullptr;
  // The widget behind a handle is found by its window title, so the title has to be one that no
  // other visible top-level window bears.
  for (QWidget* q : QApplication::topLevelWidgets())
    if (q->windowTitle() == "closebox" && q->isVisible()) top = q;
  ASSERT_NE(top, nullptr);
  gSeen.clear();
  // Closes from the toolkit's side, as the user's click on the close box does. It has to arrive as
  // SC_CLOSE first, so that a procedure can refuse before the window goes.
  top->close();
  std::vector<UINT> m = Messages(w);
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(gSeen[0].w, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_EQ(m[1], static_cast<UINT>(WM_CLOSE));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(GuiWindowTest, PostedMessagesKeepOrderAndQuitEndsTheLoop) {
  HWND w = CreateWindowEx(0, kClass, "q", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // Clears any pending paint; otherwise a WM_PAINT could land in the order compared below, which
  // must hold the posted messages alone.
  ValidateRect(w, nullptr);
  PostMessage(w, WM_USER + 10, 1, 0);
  PostMessage(w, WM_USER + 11, 2, 0);
  PostQuitMessage(7);
  PostMessage(w, WM_USER + 12, 3, 0);
  std::vector<UINT> order;
  MSG msg;
  // GetMessage returns 0 for WM_QUIT but still fills msg, so the exit code 7 can be read after the
  // loop.
  while (GetMessage(&msg, nullptr, 0, 0)) {
    order.push_back(msg.message);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  // Posted messages come before the quit that was asked for between them.
  std::vector<UINT> want{WM_USER + 10, WM_USER + 11, WM_USER + 12};
  EXPECT_EQ(order, want);
  DestroyWindow(w);
}

TEST_F(GuiWindowTest, ForegroundWindowFollowsActivation) {
  HWND a = CreateWindowEx(0, kClass, "a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, kClass, "b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MSG m;
  // Goes to b and back to a, so the result cannot come from creation order alone. The queue is
  // pumped after each switch to let the activation be handled before the foreground window is
  // asked for.
  for (HWND front : {a, b, a}) {
    SetForegroundWindow(front);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(GetForegroundWindow(), front);
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(GuiWindowTest, PlacementReadBackIsWhatWasSet) {
  HWND w = CreateWindowEx(0, kClass, "place", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MoveWindow(w, 30, 40, 200, 150, TRUE);
  RECT r;
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  // Rectangles hold edges, not sizes: 30 + 200 gives 230 here and 40 + 150 gives 190 for the
  // bottom.
  EXPECT_EQ(r.right, 230);
  EXPECT_EQ(r.bottom, 190);
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(w, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(wp.rcNormalPosition.right, 230);
  wp.rcNormalPosition = RECT{50, 60, 350, 260};
  ASSERT_TRUE(SetWindowPlacement(w, &wp));
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.bottom, 260);
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  GetWindowPlacement(w, &wp);
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.left, 50);  // the normal place is kept while maximised
  DestroyWindow(w);
}

// A place saved on a larger screen is fitted to the screen the window opens on: never larger than
// it, moved inside it as little as needed; a place that fits is kept exactly.
TEST_F(GuiWindowTest, ARestoredPlacementIsFittedToTheScreen) {
  const int screenWidth = GetSystemMetrics(SM_CXFULLSCREEN), screenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
  // The fixed case below reaches x 250 and y 160 and must fit as it stands, and windows of 200 x
  // 100 need room to be moved inside.
  ASSERT_GT(screenWidth, 300);
  ASSERT_GT(screenHeight, 300);
  HWND w = CreateWindowEx(0, kClass, "place", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    RECT saved;
    RECT expected;
  };
  // On a screen of 1000 x 800 the place beyond it is 1500,1200 to 1700,1300; its size of 200 x 100
  // is kept and it moves to 800,700 to 1000,800. The wider one goes from 10 to 2010, is cut to
  // 1000 and so has to start at 0, while its height stays 200.
  const Case cases[] = {
      {{0, 0, 950, 1049 + screenHeight}, {0, 0, 950 < screenWidth ? 950 : screenWidth, screenHeight}},  // taller than the screen
      {{10, 20, 10 + 2 * screenWidth, 220}, {0, 20, screenWidth, 220}},                                 // wider
      {{screenWidth + 500, screenHeight + 400, screenWidth + 700, screenHeight + 500},
       {screenWidth - 200, screenHeight - 100, screenWidth, screenHeight}},                              // beyond it
      {{-300, -50, -100, 50}, {0, 0, 200, 100}},                                                         // before it
      {{50, 60, 250, 160}, {50, 60, 250, 160}},                                                          // on it: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved.left);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = c.saved;
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    RECT fitted = c.saved;
    EXPECT_EQ(FitRectToScreen(&fitted), c.saved.right != c.expected.right || c.saved.top != c.expected.top ? TRUE : FALSE);
    EXPECT_EQ(fitted.right - fitted.left, c.expected.right - c.expected.left);
  }
  DestroyWindow(w);
}

TEST_F(GuiWindowTest, TextIntoAMemoryBitmapWithoutAnyWindow) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 60, 30);
  HGDIOBJ original = SelectObject(mem, bmp);  // a new memory DC holds a one-pixel bitmap
  ASSERT_NE(original, nullptr);
  SetTextColor(mem, RGB(255, 255, 255));
  // Without a background fill behind the glyphs, the white pixels counted below can come only from
  // the text.
  SetBkMode(mem, TRANSPARENT);
  ASSERT_TRUE(TextOut(mem, 2, 2, "Hi", 2));
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32(mem, "Hi", 2, &size));
  EXPECT_GT(size.cx, 4);
  int lit = 0;
  // Counts fully white pixels only; smoothed glyph edges may be grey, so the check asks for more
  // than 5 and not for an exact number.
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 30; ++y) lit += GetPixel(mem, x, y) == RGB(255, 255, 255);
  EXPECT_GT(lit, 5);
  EXPECT_EQ(GetPixel(mem, 2 + size.cx + 2, 15), RGB(0, 0, 0));  // nothing beyond the text
  // Selecting returns the object held before, here the test's own bitmap. It has to leave the DC
  // before it is deleted below.
  EXPECT_EQ(SelectObject(mem, original), bmp);
  // The DC holds its one-pixel bitmap again, so 5,5 lies outside it and there is no colour to
  // return.
  EXPECT_EQ(GetPixel(mem, 5, 5), CLR_INVALID);
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST_F(GuiWindowTest, CursorHidesWhileTheCountIsNegative) {
  // ShowCursor returns the new count, which belongs to the whole process: 0, -1, -2, -1, 0. The
  // steps must balance, or later tests would run with a hidden cursor. Qt stacks override cursors,
  // so the null at the end also shows that the second hide left none behind.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GuiWindowTest, SendMessageIsReentrant) {
  HWND w = CreateWindowEx(0, kClass, "s", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  gSeen.clear();
  EXPECT_EQ(SendMessage(w, WM_USER, 10, 0), 42);
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].msg, static_cast<UINT>(WM_USER));
  EXPECT_EQ(gSeen[1].msg, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(gSeen[1].w, 11u);
  EXPECT_EQ(gSeen[2].msg, static_cast<UINT>(WM_USER + 2));
  DestroyWindow(w);
}

TEST_F(GuiWindowTest, TimersFireUntilKilled) {
  HWND w = CreateWindowEx(0, kClass, "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ValidateRect(w, nullptr);
  // For a timer of a window, SetTimer gives back the identifier passed in, and the same 3 comes as
  // wParam of WM_TIMER and names the timer to KillTimer.
  ASSERT_EQ(SetTimer(w, 3, 15, nullptr), 3u);
  int ticks = 0;
  MSG msg;
  while (ticks < 2 && GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_TIMER && msg.hwnd == w && msg.wParam == 3) ++ticks;
    DispatchMessage(&msg);
  }
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(KillTimer(w, 3));
  EXPECT_FALSE(KillTimer(w, 3));
  // Watches for 60 ms, four periods of the 15 ms timer, so one that was still running would show
  // itself.
  DWORD until = GetTickCount() + 60;
  bool more = false;
  while (GetTickCount() < until) {
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) more = more || msg.message == WM_TIMER;
  }
  EXPECT_FALSE(more);
  DestroyWindow(w);
}

TEST_F(GuiWindowTest, RegisteredMessagesAndBroadcast) {
  UINT a = RegisterWindowMessage("QV_TASKDONENOTIFY");
  // Registered messages have numbers from 0xC000 up, clear of the WM_USER range that window
  // classes use. The next check shows that the name is matched without regard to case.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("qv_taskdonenotify"), a);
  EXPECT_NE(RegisterWindowMessage("QVM_SIMULATION"), a);
  HWND one = CreateWindowEx(0, kClass, "1", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND two = CreateWindowEx(0, kClass, "2", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND kid = CreateWindowEx(0, kClass, "c", WS_CHILD, 0, 0, 10, 10, one, nullptr, nullptr, nullptr);
  // The broadcast is posted, so clearing the log afterwards loses nothing: the procedures see it
  // only when the loop below dispatches it. It goes to top-level windows, and the child must not
  // get a copy.
  PostMessage(HWND_BROADCAST, a, 100, 0);
  gSeen.clear();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  int toOne = 0, toTwo = 0, toKid = 0;
  for (const auto& s : gSeen) {
    if (s.msg != a) continue;
    EXPECT_EQ(s.w, 100u);
    toOne += s.hwnd == one;
    toTwo += s.hwnd == two;
    toKid += s.hwnd == kid;
  }
  EXPECT_EQ(toOne, 1);
  EXPECT_EQ(toTwo, 1);
  EXPECT_EQ(toKid, 0);
  DestroyWindow(one);
  DestroyWindow(two);
}

TEST_F(GuiWindowTest, KeysTranslateToCharactersAndScrollInfoClamps) {
  HWND w = CreateWindowEx(0, kClass, "k", WS_OVERLAPPEDWINDOW | WS_VSCROLL, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ValidateRect(w, nullptr);
  MSG down{w, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
  // TranslateMessage posts the character to the queue and leaves the key message as it is. The key
  // code is the capital letter; with no Shift held the character is a small one.
  EXPECT_TRUE(TranslateMessage(&down));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
  MSG f9{w, WM_KEYDOWN, VK_F9, 1, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&f9));

  // With range 0 to 99 and a page of 10, the last position is 99 - 10 + 1 = 90, so the 500 asked
  // for is cut to 90.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 90);  // the last position shows the last page
  SCROLLINFO back{sizeof back, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &back));
  EXPECT_EQ(back.nMax, 99);
  EXPECT_EQ(back.nPage, 10u);
  EXPECT_EQ(back.nPos, 90);
  // SetScrollPos returns the position before the call, 90; the -4 is raised to the lower end of
  // the range, as the next line reads back.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, -4, TRUE), 90);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
  // A click on the bar asks the procedure; the thumb moves only when the procedure sets it.
  QScrollBar* bar = nullptr;
  // Several widgets may be scroll bars, so the one whose top window is titled "k" is taken.
  for (QWidget* q : QApplication::allWidgets())
    if (auto* sb = qobject_cast<QScrollBar*>(q); sb && sb->window()->windowTitle() == "k") bar = sb;
  ASSERT_NE(bar, nullptr);
  gSeen.clear();
  // Has the effect of a click below the thumb. RecordingProc passes WM_VSCROLL on to the default
  // handling, which does not scroll, so the value has to stay 0 until SetScrollPos is called.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_EQ(Messages(w), std::vector<UINT>{WM_VSCROLL});
  EXPECT_EQ(LOWORD(gSeen[0].w), SB_PAGEDOWN);
  EXPECT_EQ(bar->value(), 0);
  SetScrollPos(w, SB_VERT, 30, TRUE);
  EXPECT_EQ(bar->value(), 30);
  // The bar takes its width from the client area.
  RECT rc;
  GetClientRect(w, &rc);
  EXPECT_EQ(rc.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  DestroyWindow(w);
}

int gPaints = 0;
// The request is made between BeginPaint and EndPaint, so EndPaint must not wipe it out with the
// area just painted. It is made on the first paint only; made on every one, the painting would
// never come to an end.
LRESULT RepaintingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, w, l);
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  if (++gPaints == 1) InvalidateRect(hwnd, nullptr, FALSE);  // asks for one more
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(GuiWindowTest, InvalidatingWhilePaintingPaintsAgain) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RepaintingProc;
  wc.lpszClassName = "GUI_REPAINT";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, "GUI_REPAINT", "r", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  MSG m;
  // Empties the queue ten times over, so a paint that turns up after the queue first ran dry is
  // still counted. Two is the exact number: the first paint and the one it asked for.
  for (int i = 0; i < 10; ++i)
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(gPaints, 2);
  DestroyWindow(w);
}

TEST_F(GuiWindowTest, PaintAndDrawingReachTheBackingImage) {
  HWND w = CreateWindowEx(0, kClass, "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
  // Sends the pending WM_PAINT to the procedure at once, so the pixels below can be read without
  // pumping messages.
  UpdateWindow(w);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 0));        // painted by WM_PAINT
  EXPECT_EQ(GetPixel(dc, 60, 60), GetSysColor(COLOR_WINDOW));  // erased with the class brush
  EXPECT_EQ(GetPixel(dc, 500, 5), CLR_INVALID);

  // Lines leave out their last pixel, so an XOR polyline drawn twice restores every pixel,
  // joints included.
  SetROP2(dc, R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, pen);
  // The start, the joint and the end of the polyline. The first line stops short of the joint and
  // the second starts on it, so one pass inverts the joint once; drawn by both lines it would look
  // untouched.
  COLORREF before[3] = {GetPixel(dc, 40, 40), GetPixel(dc, 70, 40), GetPixel(dc, 70, 60)};
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(dc, 40, 40, nullptr);
    LineTo(dc, 70, 40);
    LineTo(dc, 70, 60);
    if (pass == 0) {
      EXPECT_NE(GetPixel(dc, 40, 40), before[0]);
      EXPECT_EQ(GetPixel(dc, 70, 40), RGB(0, 0, 0));  // joint inverted once: white ^ white
      EXPECT_EQ(GetPixel(dc, 70, 60), before[2]);     // end point left out
    }
  }
  EXPECT_EQ(GetPixel(dc, 40, 40), before[0]);
  EXPECT_EQ(GetPixel(dc, 70, 40), before[1]);
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(pen));

  // Each raster operation on a white background, and a second pass that undoes it.
  struct RopCase { int rop; COLORREF pen; COLORREF once; };
  // On white, XOR with red leaves 0,255,255. NOTXOR with black gives the inverse of white ^ black,
  // which is black, and a second pass gives white again. R2_NOT inverts what is there and ignores
  // the pen, hence the green that never shows.
  const RopCase rops[] = {
      {R2_XORPEN, RGB(255, 0, 0), RGB(0, 255, 255)},
      {R2_NOTXORPEN, RGB(0, 0, 0), RGB(0, 0, 0)},
      {R2_NOT, RGB(0, 255, 0), RGB(0, 0, 0)},
  };
  // Paints the bottom ten rows white to give the raster operations and dashes a known background,
  // away from the drawing above.
  RECT white{0, 70, 120, 80};
  FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (const RopCase& c : rops) {
    HPEN p = CreatePen(PS_SOLID, 1, c.pen);
    HGDIOBJ prev = SelectObject(dc, p);
    SetROP2(dc, c.rop);
    MoveToEx(dc, 0, 75, nullptr);
    LineTo(dc, 100, 75);
    EXPECT_EQ(GetPixel(dc, 50, 75), c.once) << c.rop;
    MoveToEx(dc, 0, 75, nullptr);
    LineTo(dc, 100, 75);
    EXPECT_EQ(GetPixel(dc, 50, 75), RGB(255, 255, 255)) << c.rop;
    SelectObject(dc, prev);
    DeleteObject(p);
  }
  SetROP2(dc, R2_COPYPEN);
  // Dashes: 18 pixels drawn, 6 left, transparent gaps keep the background.
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
  HGDIOBJ prevPen = SelectObject(dc, dash);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 72, nullptr);
  LineTo(dc, 100, 72);
  EXPECT_EQ(GetPixel(dc, 17, 72), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 18, 72), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 24, 72), RGB(0, 0, 0));
  SelectObject(dc, prevPen);
  DeleteObject(dash);

  // A memory bitmap copied in with BitBlt.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 8, 8);
  SelectObject(mem, bmp);
  SetPixel(mem, 2, 3, RGB(0, 128, 0));
  // Pixel 2,3 of the bitmap lands at 90 + 2, 10 + 3. The one at 90,10 comes from the untouched
  // corner of the bitmap, which starts out black.
  BitBlt(dc, 90, 10, 8, 8, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 92, 13), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dc, 90, 10), RGB(0, 0, 0));
  DeleteDC(mem);
  DeleteObject(bmp);

  // Rectangle: outline with the pen, inside with the brush, right and bottom edges excluded.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(dc, blue);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // Left and top are drawn and right and bottom are not, so the last outline pixel is 24,59 and
  // column 25 keeps what it had.
  Rectangle(dc, 5, 40, 25, 60);
  EXPECT_EQ(GetPixel(dc, 5, 40), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 24, 59), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 15, 50), RGB(0, 0, 255));
  EXPECT_NE(GetPixel(dc, 25, 50), RGB(0, 0, 0));
  ReleaseDC(w, dc);
  DeleteObject(blue);
  DestroyWindow(w);
}

}  // namespace

namespace {

TEST_F(GuiWindowTest, AnEditControlShowsItsTextInTheFontItIsGiven) {
  HWND w = CreateWindowEx(0, kClass, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HWND edit = CreateWindowEx(0, "Edit", ".MODEL FONTPROBE NPN", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, w,
                             reinterpret_cast<HMENU>(5), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SetWindowText(edit, ".MODEL FONTPROBE NPN");
  // Finds the control by its text and asks QFontInfo, which describes the font really in use and
  // not merely the one requested. Whether it is fixed-pitch is enough to tell the two faces apart,
  // even where a substitute is installed under another name.
  auto shownFont = [] {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* pe = qobject_cast<QPlainTextEdit*>(widget); pe && pe->toPlainText() == ".MODEL FONTPROBE NPN")
        return QFontInfo(pe->font());
    ADD_FAILURE() << "no control shows the text";
    return QFontInfo(QFont());
  };
  EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), 0);
  for (const char* face : {"Courier New", "Arial"}) {
    SCOPED_TRACE(face);
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWeight = 400;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    HFONT font = CreateFontIndirect(&lf);
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    EXPECT_EQ(shownFont().fixedPitch(), std::string(face) == "Courier New") << shownFont().family().toStdString();
    // Something that is not a font changes nothing.
    SendMessage(edit, WM_SETFONT, 12345, TRUE);
    // The handle 12345 must be recognised as no font before it is stored; the control still
    // reports the one set above.
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    DeleteObject(font);
  }
  DestroyWindow(w);
}

}  // namespace

namespace {

std::vector<std::string> gDropped;

// Collects the paths of a drop in gDropped. The procedure owns the handle it receives and gives it
// back with DragFinish, after the last query.
LRESULT DropProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(w);
    // The index 0xFFFFFFFF asks for the number of files and not for a path.
    UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char path[512] = "";
      UINT length = DragQueryFile(drop, i, path, sizeof path);
      // The length returned leaves out the terminating null, so a path is kept only if the
      // reported length and the text in the buffer agree.
      if (length == std::string(path).size()) gDropped.push_back(path);
    }
    DragFinish(drop);
    return 0;
  }
  return DefWindowProc(hwnd, msg, w, l);
}

TEST_F(GuiWindowTest, FilesDroppedFromTheDesktopReachAWindowThatAcceptsThem) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DropProc;
  wc.lpszClassName = "GUI_TEST_DROP";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, "GUI_TEST_DROP", "Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // The editor fills the client area, so a drop on the window falls on the editor, which could
  // take it as text.
  HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, w, reinterpret_cast<HMENU>(3), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  QWidget* top = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowTitle() == "Drop") top = widget;
  ASSERT_NE(top, nullptr);
  QPlainTextEdit* child = top->findChild<QPlainTextEdit*>();
  ASSERT_NE(child, nullptr);
  // Sends the enter event before the drop, as a real drag does. The data carries plain text beside
  // the file URLs, which is what an editor would insert if the drop were left to it.
  auto dropOn = [](QWidget* target) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/one.cir"), QUrl::fromLocalFile("/tmp/two words.txt")});
    mime.setText("/tmp/one.cir");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  };
  // Not accepted yet: the window hears nothing.
  gDropped.clear();
  dropOn(child);
  EXPECT_TRUE(gDropped.empty());
  DragAcceptFiles(w, TRUE);
  // Over the child editor too the drop is the window's, not text typed into the editor.
  EXPECT_TRUE(dropOn(child));
  EXPECT_EQ(gDropped, (std::vector<std::string>{"/tmp/one.cir", "/tmp/two words.txt"}));
  // Nothing empties the editor in between, so this covers the earlier drop too, made before the
  // window accepted files.
  EXPECT_EQ(child->toPlainText().toStdString(), "");
  gDropped.clear();
  DragAcceptFiles(w, FALSE);
  dropOn(top);
  EXPECT_TRUE(gDropped.empty());
  // A drop handle that was never made reads as empty.
  EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(&gDropped), 0xFFFFFFFFu, nullptr, 0), 0u);
  DestroyWindow(w);
}

TEST_F(GuiWindowTest, AChildMovesIntoAnotherWindowAndAToolbarStandsUpright) {
  HWND main = CreateWindowEx(0, kClass, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 400, 300, nullptr, nullptr, nullptr, nullptr);
  // For a popup the parent argument names the owner, which is why this window is gone too once
  // main is destroyed further down.
  HWND other = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass, "Tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 40,
                              200, 100, main, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(other, nullptr);
  HWND child = CreateWindowEx(0, kClass, "child", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, main, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND inner = CreateWindowEx(0, kClass, "inner", WS_CHILD | WS_VISIBLE, 1, 1, 10, 10, child, nullptr, nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  // Into the other window, shown there at the same place in its client area.
  EXPECT_EQ(SetParent(child, other), main);
  EXPECT_EQ(GetParent(child), other);
  EXPECT_TRUE(IsWindowVisible(child));
  POINT origin{0, 0}, inOther{0, 0};
  ClientToScreen(child, &origin);
  ClientToScreen(other, &inOther);
  // Comparing the two client origins on the screen gives the child's place inside its new parent,
  // whatever frame or position that window has.
  EXPECT_EQ(origin.x - inOther.x, 5);
  EXPECT_EQ(origin.y - inOther.y, 6);
  // Not into itself or its own child, not a top-level window, not into nothing.
  EXPECT_EQ(SetParent(child, inner), nullptr);
  EXPECT_EQ(SetParent(child, child), nullptr);
  EXPECT_EQ(SetParent(other, main), nullptr);
  EXPECT_EQ(SetParent(child, nullptr), nullptr);
  EXPECT_EQ(GetParent(child), other);
  // A hidden child stays hidden where it goes; back home it dies with its parent.
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(SetParent(child, main), other);
  EXPECT_FALSE(IsWindowVisible(child));
  DestroyWindow(main);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(other));

  // A toolbar standing upright puts its buttons one below the other and says how much room they take.
  HWND frame = CreateWindowEx(0, kClass, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 400, 300, nullptr, nullptr, nullptr, nullptr);
  TBBUTTON buttons[3]{};
  buttons[0].idCommand = 101;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[1].fsStyle = TBSTYLE_SEP;
  buttons[2].idCommand = 102;
  buttons[2].iBitmap = 1;
  buttons[2].fsState = TBSTATE_ENABLED;
  // -1 stands for no label; the 0 left by the initialiser would be a valid string index.
  for (TBBUTTON& b : buttons) b.iString = -1;
  HWND toolbar = CreateToolbarEx(frame, WS_CHILD | WS_VISIBLE | CCS_NORESIZE, 1, 2, nullptr, 0, buttons, 3, 0, 0, 16, 16,
                                 sizeof(TBBUTTON));
  ASSERT_NE(toolbar, nullptr);
  SendMessage(toolbar, TB_SETBUTTONSIZE, 0, MAKELONG(23, 22));
  SIZE size{};
  ASSERT_TRUE(SendMessage(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size)));
  // Along the row: a margin of 2, a button of 23, the separator's 8, another button and a margin
  // of 2, 58 in all. Across it the margins come to 2 together, so the height is 22 + 2.
  EXPECT_EQ(size.cx, 2 + 23 + 8 + 23 + 2);
  EXPECT_EQ(size.cy, 22 + 2);
  RECT first{}, second{};
  // Adds the upright style to those already set; writing CCS_VERT alone would drop the others,
  // visibility among them. The buttons are laid out anew by the TB_AUTOSIZE that follows.
  SetWindowLong(toolbar, GWL_STYLE, GetWindowLong(toolbar, GWL_STYLE) | CCS_VERT);
  SendMessage(toolbar, TB_AUTOSIZE, 0, 0);
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 101, reinterpret_cast<LPARAM>(&first)));
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 102, reinterpret_cast<LPARAM>(&second)));
  EXPECT_EQ(second.left, first.left);
  // The separator's 8 pixels now lie between the buttons from top to bottom. The sums change
  // places with them: 23 + 2 across and 2 + 22 + 8 + 22 + 2 = 56 down.
  EXPECT_EQ(second.top, first.bottom + 8);
  ASSERT_TRUE(SendMessage(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size)));
  EXPECT_EQ(size.cx, 23 + 2);
  EXPECT_EQ(size.cy, 2 + 22 + 8 + 22 + 2);
  DestroyWindow(frame);
}

// ---- The pixels a window keeps ----

// A window that erases its background with its class brush and draws nothing else, as a frame
// under its views does.
const char* kPlainClass = "GUI_PLAIN_WINDOW";
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(hwnd, msg, w, l); }

// The static is set on the first call, so whichever test comes first registers the class and later
// calls only check the result. ASSERT_TRUE ends this function alone, not the test that called it.
void RegisterPlainClass() {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = kPlainClass;
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
}

// Returns to the queue five times, until it is empty each time, so that work which appears after
// the first emptying is handled as well.
void PumpAll() {
  MSG m;
  for (int i = 0; i < 5; ++i)
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// What a window shows: its widgets painted as on the screen, row by row.
std::vector<COLORREF> ShownPixels(HWND hwnd) {
  HBITMAP shot = CaptureWindowImage(hwnd, FALSE);
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  // EXPECT is used because ASSERT needs a function without a return value. If the capture fails,
  // the test is marked failed.
  EXPECT_TRUE(plat::testkit::ReadBitmapPixels(shot, &w, &h, &pixels));
  if (shot != nullptr) DeleteObject(shot);
  return pixels;
}

TEST_F(GuiWindowTest, AWindowKeepsPixelsOnlyOnceItIsNoLongerOneColour) {
  RegisterPlainClass();
  const int width = 160, height = 100;
  auto fill = [](HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  struct Case {
    const char* what;
    // Run twice, on the window and on a memory bitmap, so it must depend on nothing but the DC it
    // is given.
    std::function<void(HDC)> draw;
    bool keepsPixels;
  };
  const Case cases[] = {
      {"nothing but the background", [](HDC) {}, false},
      {"a fill of the whole area", [&](HDC dc) { fill(dc, {0, 0, width, height}, RGB(0, 0, 255)); }, false},
      {"a fill beyond every edge", [&](HDC dc) { fill(dc, {-10, -10, 500, 500}, RGB(0, 128, 0)); }, false},
      {"a part in the window's own colour", [&](HDC dc) { fill(dc, {10, 10, 50, 50}, GetSysColor(COLOR_APPWORKSPACE)); }, false},
      {"a fill beside the area", [&](HDC dc) { fill(dc, {200, 200, 250, 250}, RGB(255, 0, 0)); }, false},
      {"a part in another colour", [&](HDC dc) { fill(dc, {10, 10, 50, 50}, RGB(255, 0, 0)); }, true},
      {"a whole fill clipped to a part",
       [&](HDC dc) {
         // The rectangle covers the window but the clip lets only 80 x 50 of 160 x 100 through.
         // Judged by the rectangle alone, the window would wrongly be taken as one colour.
         IntersectClipRect(dc, 0, 0, 80, 50);
         fill(dc, {0, 0, width, height}, RGB(255, 0, 0));
       },
       true},
      {"a whole fill and a line over it",
       [&](HDC dc) {
         fill(dc, {0, 0, width, height}, RGB(0, 0, 255));
         MoveToEx(dc, 5, 5, nullptr);
         LineTo(dc, 100, 60);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = CreateWindowEx(0, kPlainClass, "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Lets the first erase and paint happen before the drawing; coming later, they would cover it.
    PumpAll();
    HDC dc = GetDC(w);
    c.draw(dc);
    ReleaseDC(w, dc);
    // The procedure never draws this content, so after another round of messages it can only come
    // from what the window itself has kept.
    PumpAll();
    EXPECT_EQ(plat::testkit::WindowPixelBytes(w) > 0, c.keepsPixels);
    // The same drawing on a bitmap of the window's colour is what the window shows.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(mem, width, height);
    HGDIOBJ old = SelectObject(mem, bitmap);
    fill(mem, {0, 0, width, height}, GetSysColor(COLOR_APPWORKSPACE));
    c.draw(mem);
    // The bitmap is taken out of its DC before its pixels are read. The DC is new for each case,
    // so the clip set by one does not carry over to the next.
    SelectObject(mem, old);
    DeleteDC(mem);
    int bw = 0, bh = 0;
    std::vector<COLORREF> expected;
    ASSERT_TRUE(plat::testkit::ReadBitmapPixels(bitmap, &bw, &bh, &expected));
    DeleteObject(bitmap);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two lists of 16000 pixels.
    EXPECT_TRUE(ShownPixels(w) == expected);
    // Read through its device context, the window has the same pixels.
    dc = GetDC(w);
    std::vector<COLORREF> read;
    ASSERT_TRUE(plat::testkit::ReadDcPixels(dc, &bw, &bh, &read));
    ReleaseDC(w, dc);
    EXPECT_TRUE(read == expected);
    DestroyWindow(w);
  }
}

TEST_F(GuiWindowTest, WindowsHiddenCoveredOrNeverShownShowWhatOnesShownFromTheStartShow) {
  RegisterPlainClass();
  const int width = 160, height = 100;
  auto make = [&](const char* cls, DWORD visible, int cx, int cy) {
    return CreateWindowEx(0, cls, "w", WS_OVERLAPPEDWINDOW | visible, 0, 0, cx, cy, nullptr, nullptr, nullptr, nullptr);
  };
  struct Case {
    const char* what;
    // Makes the window and leaves it shown at width x height.
    std::function<HWND(const char*)> show;
  };
  const Case cases[] = {
      {"never shown until now",
       [&](const char* cls) {
         HWND w = make(cls, 0, width, height);
         PumpAll();
         EXPECT_EQ(plat::testkit::WindowPixelBytes(w), 0u);
         ShowWindow(w, SW_SHOW);
         return w;
       }},
      {"hidden and shown again",
       [&](const char* cls) {
         HWND w = make(cls, WS_VISIBLE, width, height);
         PumpAll();
         ShowWindow(w, SW_HIDE);
         PumpAll();
         ShowWindow(w, SW_SHOW);
         return w;
       }},
      {"covered by a child that goes",
       [&](const char* cls) {
         HWND w = make(cls, WS_VISIBLE, width, height);
         // Covers the parent's whole client area. Once it is destroyed the parent has to show its
         // own content there, with nothing left of the child's.
         HWND child = CreateWindowEx(0, kClass, "child", WS_CHILD | WS_VISIBLE, 0, 0, width, height, w, nullptr, nullptr, nullptr);
         PumpAll();
         EXPECT_GT(plat::testkit::WindowPixelBytes(child), 0u);  // it painted a red patch
         DestroyWindow(child);
         return w;
       }},
      {"shown small and grown",
       [&](const char* cls) {
         // Even at 40 x 30 the red patch, which ends at x 29 and y 19, fits whole; what has to
         // appear on growing is the background around it.
         HWND w = make(cls, WS_VISIBLE, 40, 30);
         PumpAll();
         MoveWindow(w, 0, 0, width, height, TRUE);
         return w;
       }},
  };
  // The plain window shows its class colour everywhere; the recording one paints a red patch on it.
  for (const char* cls : {kPlainClass, kClass}) {
    SCOPED_TRACE(cls);
    // Compares pointers, not text, which works because the loop runs over these very two pointers.
    const bool paints = cls == kClass;
    HWND first = make(cls, WS_VISIBLE, width, height);
    PumpAll();
    const std::vector<COLORREF> expected = ShownPixels(first);
    DestroyWindow(first);
    // A failed capture gives an empty list, and two empty lists would compare as equal below.
    ASSERT_EQ(expected.size(), static_cast<size_t>(width * height));
    const COLORREF background = GetSysColor(paints ? COLOR_WINDOW : COLOR_APPWORKSPACE);
    const auto plain = static_cast<size_t>(std::count(expected.begin(), expected.end(), background));
    // For the painting class 16000 - 200 = 15800 pixels keep the background; for the plain one all
    // 16000 do. This checks the reference itself before anything is measured against it.
    EXPECT_EQ(plain, expected.size() - (paints ? 20u * 10u : 0u));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      HWND w = c.show(cls);
      ASSERT_NE(w, nullptr);
      PumpAll();
      EXPECT_TRUE(ShownPixels(w) == expected);
      // The way a window came to be shown must not matter here either: the plain one ends up
      // holding no pixels, the painted one holds some.
      EXPECT_EQ(plat::testkit::WindowPixelBytes(w) > 0, paints);
      DestroyWindow(w);
    }
  }
}

}  // namespace
