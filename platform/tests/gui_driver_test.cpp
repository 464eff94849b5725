// A program's message loop driven by a test script: drive lines run one per empty queue after
// start-up, as a person would act, and the run ends by the close box.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "platform/testkit.h"
#include "platform/winuser.h"

namespace {

// Runs one window and its message loop under a script file and checks both sides of the run. The
// test writes the script, names it in the environment, then creates the window and pumps messages
// until WM_QUIT. DriveProc appends what reaches it to gEvents, and the test compares that order
// with the expected list, while the testkit transcript shows how the message box was answered and
// which script line failed.
std::vector<std::string> gEvents;

LRESULT DriveProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_COMMAND:
      gEvents.push_back("command " + std::to_string(LOWORD(w)) + (HIWORD(w) == 1 ? " key" : ""));
      if (LOWORD(w) == 500) MessageBox(hwnd, "Really?", "Drive", MB_YESNO);
      return 0;
    case WM_USER:
      gEvents.push_back("user " + std::to_string(w) + " " + std::to_string(l));
      return 0;
    case WM_RBUTTONUP:
      gEvents.push_back("rbuttonup " + std::to_string(GET_X_LPARAM(l)) + " " + std::to_string(GET_Y_LPARAM(l)));
      // DefWindowProc turns the button release into WM_CONTEXTMENU, so returning 0 here would lose
      // the contextmenu event expected after rbuttonup 7 8.
      return DefWindowProc(hwnd, msg, w, l);
    case WM_CONTEXTMENU:
      gEvents.push_back("contextmenu");
      return 0;
    case WM_CLOSE:
      gEvents.push_back("close");
      return DefWindowProc(hwnd, msg, w, l);
    case WM_DESTROY:
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, w, l);
  }
}

TEST(GuiDriverTest, ScriptDrivesTheLoopUntilClose) {
  std::string dir = ::testing::TempDir() + "gui_drive_" + std::to_string(getpid());
  std::string script = dir + ".txt", png = dir + ".png";
  {
    // The inner scope closes the stream, so the script is complete on disk before the testkit is
    // asked about it.
    std::ofstream out(script);
    out << "answer box Really IDYES\n"
           "command GUI_DRIVE 500\n"
           "key GUI_DRIVE F9\n"
           "post GUI_DRIVE WM_USER 5 6\n"
           "click GUI_DRIVE 7 8 right\n"
           "idle\n"
           "grab GUI_DRIVE " << png << "\n"
           "close NO_SUCH_WINDOW\n"
           "close GUI_DRIVE\n";
  }
  setenv("ORVANTIS_TEST_SCRIPT", script.c_str(), 1);
  ASSERT_TRUE(plat::testkit::IsScripted());

  WNDCLASS wc{};
  wc.lpfnWndProc = DriveProc;
  wc.lpszClassName = "GUI_DRIVE";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(0, "GUI_DRIVE", "drive", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // Caught before dispatch, so the window never sees this key press itself; the high word 1
    // makes DriveProc log command 204 key, while the script's 500 logs without the suffix.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F9) {  // the program's own shortcut
      SendMessage(w, WM_COMMAND, MAKEWPARAM(204, 1), 0);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(msg.wParam, 3u);
  std::vector<std::string> want{"command 500", "command 204 key", "user 5 6", "rbuttonup 7 8", "contextmenu", "close"};
  EXPECT_EQ(gEvents, want);
  const auto& t = plat::testkit::Transcript();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "box|Drive|Really?|IDYES");
  EXPECT_EQ(t[1], "script|close NO_SUCH_WINDOW|no window");
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
  std::remove(script.c_str());
  std::remove(png.c_str());
}

}  // namespace
