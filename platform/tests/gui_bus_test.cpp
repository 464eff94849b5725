// Registered messages between programs: a broadcast posted here reaches another program on the
// bus, and one sent by another program arrives at this program's top-level windows.
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "platform/winuser.h"

namespace {

std::vector<MSG> gHeard;

LRESULT HearProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg >= 0xC000) gHeard.push_back(MSG{hwnd, msg, w, l, 0, {0, 0}});
  return DefWindowProc(hwnd, msg, w, l);
}

void PumpFor(DWORD ms) {
  DWORD until = GetTickCount() + ms;
  MSG m;
  while (GetTickCount() < until) {
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    usleep(5000);
  }
}

TEST(GuiBusTest, BroadcastsCrossTheBus) {
  std::string folder = ::testing::TempDir() + "gui_bus_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  setenv("ORVANTIS_BUS_DIR", folder.c_str(), 1);
  const char* bin = std::getenv("ORVANTIS_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  std::string tool = std::string(bin) + "/orvbus";

  WNDCLASS wc{};
  wc.lpfnWndProc = HearProc;
  wc.lpszClassName = "GUI_BUS_TOP";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = CreateWindowEx(0, "GUI_BUS_TOP", "bus", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);

  // Another program posts: the message arrives under this process's id for the name.
  ASSERT_EQ(std::system((tool + " post QVM_SIMULATIONDONE 1 2 > /dev/null").c_str()), 0);
  UINT done = RegisterWindowMessage("QVM_SIMULATIONDONE");
  for (int i = 0; i < 100 && gHeard.empty(); ++i) PumpFor(20);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].hwnd, top);
  EXPECT_EQ(gHeard[0].message, done);
  EXPECT_EQ(gHeard[0].wParam, 1u);
  EXPECT_EQ(gHeard[0].lParam, 2);

  // This program broadcasts: a listener hears the name and both parameters.
  std::FILE* listener = popen((tool + " listen QV_TASKDONENOTIFY --count 1 --timeout 10").c_str(), "r");
  ASSERT_NE(listener, nullptr);
  // Ours and the listener's. The listener is a program of its own that may take a while to start
  // on a loaded machine: the wait is bounded by time, not by a count of quick looks.
  size_t sockets = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sockets < 2 && std::chrono::steady_clock::now() < deadline) {
    sockets = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) sockets += e.is_socket() ? 1 : 0;
    if (sockets < 2) usleep(10000);
  }
  ASSERT_EQ(sockets, 2u);
  UINT task = RegisterWindowMessage("QV_TASKDONENOTIFY");
  gHeard.clear();
  PostMessage(HWND_BROADCAST, task, 100, 0);
  char line[128] = "";
  ASSERT_NE(std::fgets(line, sizeof line, listener), nullptr);
  EXPECT_STREQ(line, "QV_TASKDONENOTIFY 100 0\n");
  pclose(listener);
  PumpFor(20);
  ASSERT_EQ(gHeard.size(), 1u);  // this process's own windows hear it once
  EXPECT_EQ(gHeard[0].message, task);
  DestroyWindow(top);
}

}  // namespace
