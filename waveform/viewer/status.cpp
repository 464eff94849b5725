/*
 * Keeps one status window with a short text for long jobs, and reads the message queue on their
 * behalf. The Show and Update functions format into gStatusText first and then paint it, at once
 * when the window is open or through creation of the window, so WM_PAINT can redraw the same text
 * later. Successful Show calls raise gStatusWindowUsers and EndStatusText lowers it, closing the
 * window with the last user. Jobs either call PumpMessages, which dispatches what is queued, or
 * CancelKeyConfirmed, which dispatches nothing itself.
 */
#include "viewer/status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "viewer/messages.h"

using namespace wv;

HWND gViewerMainWindow = nullptr;
HWND gStatusWindow = nullptr;
int gStatusWindowUsers = 0;
int gStatusNoticeWindows = 1;
char gStatusText[256];
int gPrintJobInProgress = 0;
int gPlotCancelRequested = 0;
int gPlotCancelPending = 0;

namespace {

constexpr const char* kStatusClass = "STATUS_MESSAGE_CHILD";
bool gClassRegistered = false;

// Text beyond 255 characters is cut. Callers must not pass gStatusText itself as an argument,
// because it is overwritten while the arguments are read.
void FormatStatus(const char* format, va_list args) {
  std::vsnprintf(gStatusText, sizeof gStatusText, format, args);
}

// Writes the text inside the rectangle, breaking lines at newlines and between words.
void DrawWrappedText(HDC dc, const RECT& box, const char* text) {
  SIZE size{};
  GetTextExtentPoint32(dc, "Ag", 2, &size);
  int lineHeight = size.cy > 0 ? size.cy : 16;
  int width = box.right - box.left;
  int y = box.top;
  const char* p = text;
  // Only the top of a line is tested against the bottom, so the last line drawn may reach below
  // the box.
  while (*p && y < box.bottom) {
    const char* lineEnd = std::strchr(p, '\n');
    if (!lineEnd) lineEnd = p + std::strlen(p);
    // Take as many words as fit.
    const char* fit = p;
    const char* q = p;
    while (q < lineEnd) {
      const char* wordEnd = q;
      while (wordEnd < lineEnd && *wordEnd != ' ') ++wordEnd;
      GetTextExtentPoint32(dc, p, static_cast<int>(wordEnd - p), &size);
      // The word that overflows goes to the next line if an earlier one fits: with a width of 100,
      // "Loading plot" at 90 is kept and "data..." at 140 is not.
      if (size.cx > width && fit > p) break;
      fit = wordEnd;
      q = wordEnd;
      while (q < lineEnd && *q == ' ') ++q;
      // A first word wider than the box is taken whole, otherwise the outer loop would never
      // advance.
      if (size.cx > width) break;
    }
    // Nothing was taken from an empty or all-blank line; it still uses up a row, so two newlines
    // in a row leave a gap.
    if (fit == p) fit = lineEnd;
    TextOut(dc, box.left, y, p, static_cast<int>(fit - p));
    y += lineHeight;
    p = fit;
    while (p < lineEnd && *p == ' ') ++p;
    if (p == lineEnd && *p == '\n') ++p;
  }
}

// Paints the whole client area from gStatusText. The DC belongs to the caller, so its former
// objects are selected back; stock objects need no deleting.
void PaintStatusWindow(HWND window, HDC dc) {
  RECT rect{};
  GetClientRect(window, &rect);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  rect.left += 10;
  rect.top += 10;
  rect.right -= 10;
  rect.bottom -= 10;
  SetTextColor(dc, RGB(0, 0, 0));
  DrawWrappedText(dc, rect, gStatusText);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
}

// Paints without waiting for WM_PAINT, which a busy job that pumps no messages would not receive.
int PaintNow() {
  HDC dc = GetDC(gStatusWindow);
  if (!dc) return 0;
  PaintStatusWindow(gStatusWindow, dc);
  ReleaseDC(gStatusWindow, dc);
  return 1;
}

// gStatusText must be filled before this, since UpdateWindow paints right away. The first call may
// register the class, which zeroes the user count, so callers set or raise the count afterwards.
void CreateStatusWindow(int width, int height) {
  if (!gClassRegistered) RegisterStatusWindowClass(nullptr);
  DWORD style = gViewerMainWindow ? (WS_CHILD | WS_DLGFRAME) : (WS_POPUP | WS_DLGFRAME);
  int x = 100, y = 100;
  if (!gViewerMainWindow) {
    // Without a main window the notice stands alone near the top left of the screen.
    x = 100;
    y = 100;
  }
  gStatusWindow = CreateWindowEx(0, kStatusClass, "", style, x, y, width, height, gViewerMainWindow, nullptr,
                                 nullptr, nullptr);
  if (gStatusWindow) {
    // The window is shown without being activated, so keyboard input stays where it was.
    ShowWindow(gStatusWindow, SW_SHOWNOACTIVATE);
    UpdateWindow(gStatusWindow);
  }
}

}  // namespace

int RegisterStatusWindowClass(HINSTANCE previousInstance) {
  (void)previousInstance;
  // The handle and the count are reset even if the class exists already: call this only while no
  // notice is open.
  gStatusWindow = nullptr;
  gStatusWindowUsers = 0;
  if (gClassRegistered) return 1;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = StatusWindowProc;
  wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kStatusClass;
  gClassRegistered = RegisterClass(&wc) != 0;
  return gClassRegistered ? 1 : 0;
}

LRESULT StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      if (dc) PaintStatusWindow(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      // Covers a window destroyed from elsewhere, for example along with its parent.
      if (window == gStatusWindow) gStatusWindow = nullptr;
      return 0;
    default:
      // The default handling of WM_CLOSE destroys the window; closing relies on it.
      return DefWindowProc(window, message, wParam, lParam);
  }
}

int ShowStatusText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStatus(format, args);
  va_end(args);
  if (gStatusWindow) {
    // A failed paint adds no user, so a caller that gets 0 has nothing to end.
    if (!PaintNow()) return 0;
    ++gStatusWindowUsers;
    return 1;
  }
  if (!gStatusNoticeWindows) {
    ++gStatusWindowUsers;
    return 1;
  }
  CreateStatusWindow(250, 90);
  gStatusWindowUsers = 1;
  return 1;
}

// An open window is replaced, not resized. Its users stay counted: with two of them, the count is
// three afterwards.
int ShowStatusTextSized(int width, int height, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStatus(format, args);
  va_end(args);
  if (gStatusWindow) {
    SendMessage(gStatusWindow, WM_CLOSE, 0, 0);
    gStatusWindow = nullptr;
  } else if (gStatusNoticeWindows) {
    gStatusWindowUsers = 0;
  }
  if (gStatusNoticeWindows) CreateStatusWindow(width > 0 ? width : 250, height > 0 ? height : 90);
  ++gStatusWindowUsers;
  return 1;
}

int UpdateStatusText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStatus(format, args);
  va_end(args);
  if (gStatusWindow) return PaintNow();
  return 1;
}

int EndStatusText() {
  int before = gStatusWindowUsers;
  if (gStatusWindowUsers > 0) --gStatusWindowUsers;
  // With a count of 2 the window stays and 1 is returned; with 1 or 0 everything is closed and 0
  // returned.
  if (before <= 1) return CloseStatusWindow();
  return gStatusWindowUsers;
}

int CloseStatusWindow() {
  if (gStatusWindow) {
    HWND window = gStatusWindow;
    // Cleared before the message is sent, so that code running during the close already finds no
    // window.
    gStatusWindow = nullptr;
    SendMessage(window, WM_CLOSE, 0, 0);
  }
  gStatusWindowUsers = 0;
  return 0;
}

int ConfirmCancelPlotting() {
  int answer = AskViewerQuestion(0, "Cancel plotting in progress?");
  if (answer == 1) {
    gPlotCancelRequested = 1;
    gPlotCancelPending = 1;
  }
  return answer;
}

void PumpMessages(int mode) {
  if (gPrintJobInProgress) return;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit (the end of the session) is for the main loop: it is put back and the pumping stops.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // The key or button press is still dispatched after the question, whatever the answer.
    if (mode == 1 && ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN))
      ConfirmCancelPlotting();
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

int CancelKeyConfirmed() {
  // Only a job that shows its progress can be cancelled: the user sees what is going on.
  if (gPrintJobInProgress || !gStatusWindow) return 0;
  // Only key and right button presses are taken out of the queue; all but the cancelling ones go
  // back in the order they came, so that nothing else runs from inside the job.
  MSG msg;
  std::vector<MSG> others;
  bool asked = false, yes = false;
  for (UINT kind : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_RBUTTONDOWN)}) {
    while (PeekMessage(&msg, nullptr, kind, kind, PM_REMOVE)) {
      if (kind == WM_KEYDOWN && msg.wParam != VK_ESCAPE) {
        others.push_back(msg);
        continue;
      }
      // One question covers all the waiting presses; further ones are removed without asking
      // again.
      if (!asked) {
        asked = true;
        yes = AskViewerQuestion(0, "Cancel plotting in progress?") == 1;
      }
    }
  }
  // Posted back only after both loops, since a key press put back earlier would be found again by
  // the same loop without end.
  for (const MSG& m : others) PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
  return yes ? 1 : 0;
}
