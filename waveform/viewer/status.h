// The status message window that long jobs show their progress in, and the message pump they
// call so that the program stays responsive on its one thread.
#pragma once
#include "platform/wintypes.h"

extern HWND gViewerMainWindow;   // parent of the status window; null: a small top-level window
extern HWND gStatusWindow;       // null while closed
extern int gStatusWindowUsers;   // nesting count
// 1 (the default): the status text is shown in its window. 0: it is kept as text only and no
// window is made or painted, for a run that nobody watches (a batch of files read in a loop).
extern int gStatusNoticeWindows;
extern char gStatusText[256];
extern int gPrintJobInProgress;  // set while a print job is produced: nothing is pumped
extern int gPlotCancelRequested; // set when the user confirmed "Cancel plotting in progress?"
extern int gPlotCancelPending;

int RegisterStatusWindowClass(HINSTANCE previousInstance);
LRESULT StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int ShowStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowStatusTextSized(int width, int height, const char* format, ...) __attribute__((format(printf, 3, 4)));
int UpdateStatusText(const char* format, ...) __attribute__((format(printf, 1, 2)));
int EndStatusText();
int CloseStatusWindow();
int ConfirmCancelPlotting();
void PumpMessages(int mode);
// For a long job that must not dispatch other messages while it runs (reading a file into the
// store): takes a pending Esc key press or right button press and asks "Cancel plotting in
// progress?"; 1 when the answer was Yes. Other key and button presses are left queued, in order.
int CancelKeyConfirmed();
