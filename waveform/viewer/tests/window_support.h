// Shared by the viewer's tests that drive its main window in the test's own process.
#pragma once
#include "platform/winuser.h"
#include "viewer/app.h"

// A main viewer window of a class of the test's own (registered here), not yet shown; null when it
// cannot be made.
inline HWND OpenViewerWindow(const char* className, int width, int height, const char* title = "t") {
  WNDCLASS wc{};
  wc.lpfnWndProc = ViewerWindowProc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindowEx(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr, nullptr,
                        nullptr);
}
