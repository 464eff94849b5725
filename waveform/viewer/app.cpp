// The viewer program's shell: window classes, the command line, start-up and shut-down steps,
// the message loop, the main window procedure of the commands built so far, help and about.
#include "viewer/app.h"
#include "viewer/dialogutil.h"
#include "viewer/formatslots.h"
#include "viewer/history.h"
#include "viewer/objectcommands.h"
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include "data/hooks.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/runs.h"
#include "data/store.h"
#include "data/texttables.h"
#include "data/wavefile.h"
#include "platform/files.h"
#include "platform/helpdocs.h"
#include "platform/process.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "viewer/autoplot.h"
#include "viewer/axisdialogs.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/fonts.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/settings.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"

// Starts, runs and ends the viewer around one main window. ViewerMain registers the window
// classes, creates the window and its bars, and lets InitViewer reset the shared state, read
// settings and command line and load the data file; the message loop then passes commands and
// mouse input on. InitViewer's result steers the rest: a negative value closes the window and
// leaves the settings unsaved, 0 closes it only for a launcher job, and 1 keeps it open. The
// handles are globals that must be set before InitViewer runs.
HINSTANCE gAppInstance = nullptr;
HWND gViewerWindow = nullptr;
const char* gViewerTitle = "Kelvane";
UINT gTaskDoneMessage = 0;
UINT gSimulationMessage = 0;
int gLauncherJob = 0;
int gBatchMode = 0;

namespace {

char gTitleBuffer[65] = "Kelvane";
HCURSOR gRectCursor = nullptr;
HCURSOR gSelectCursor = nullptr;
HACCEL gAccelerators = nullptr;
char gDebugLogPath[600] = "KelvaneDebug.log";
constexpr const char* kVersionText = "10.24a Win64";

void OpenDebugLog() {
  if (!gDebugLogOption) return;
  // The folder keeps its trailing slash, so the name is joined on directly; ParseViewerCommandLine
  // has to fill it first.
  std::snprintf(gDebugLogPath, sizeof gDebugLogPath, "%sKelvaneDebug.log", gViewerFolder);
  // A new file renamed into place, never written through a link under the log's name.
  char text[128];
  const int length = std::snprintf(text, sizeof text, "Kelvane %s\nDEBUG LOG OPTION=%d\n", kVersionText, gDebugLogOption);
  // A text that does not fit or a failed write turns the option off, so it never stays on without
  // a log file.
  if (length < 0 || length >= static_cast<int>(sizeof text) ||
      !WriteReplacement(gDebugLogPath, text, static_cast<DWORD>(length))) gDebugLogOption = 0;
}

INT_PTR AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == 1) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// The main class must exist before CreateWindowEx is called, and any failed registration ends
// start-up.
bool RegisterViewerClasses(HINSTANCE instance, HINSTANCE previous) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = ViewerWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "KELVANE_ICON");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNSHADOW);
  wc.lpszMenuName = "KELVANE";
  wc.lpszClassName = "KELVANE";
  if (!RegisterClass(&wc)) return false;
  WNDCLASS child{};
  child.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  child.lpfnWndProc = CursorReadoutWindowProc;  // the "Cursors" read-out popup
  child.hInstance = instance;
  child.hCursor = LoadCursor(nullptr, IDC_ARROW);
  child.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  child.lpszClassName = "KV_CURSOR_CHILD";
  if (!RegisterClass(&child)) return false;
  return RegisterStatusWindowClass(previous) != 0;
}

}  // namespace

// Text beyond 1023 characters is cut off. The box has no owner window, so it also works before the
// main window exists.
int ShowViewerDebugMessage(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return MessageBox(nullptr, text, "Kelvane - DEBUG", MB_OK);
}

int GetViewerVersionNumber(char* text, int size) {
  wv::CopyText(text, static_cast<std::size_t>(size), kVersionText);
  // Gives 1020. The added half rounds the product, since 10.2 has no exact binary form and a plain
  // cut could give 1019.
  return static_cast<int>(10.2 * 100 + 0.5);
}

void SkipCommandLineBlanks(const char** cursor) {
  while (**cursor == ' ') ++*cursor;
}

// Reads one word, or a quoted text without its quotes, and moves the cursor past it: "my file"
// -batch gives my file and leaves the cursor on the blank. Quotes count only at the start of a
// word. The result is 0 at the end of the line and also for an empty quoted text, which ends the
// caller's loop as well.
int ReadCommandLineToken(const char** cursor, char* outWord, int size) {
  const char* p = *cursor;
  int length = 0;
  auto put = [&](char c) {
    // length goes on counting past the buffer so that a cut can be told afterwards. With size 4,
    // abcdef counts 6, stores abc, puts the terminator at index 3 and returns 3, while the cursor
    // still passes the whole word.
    if (length < size - 1) outWord[length] = c;
    ++length;
  };
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') put(*p++);
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ') put(*p++);
  }
  outWord[length < size ? length : size - 1] = '\0';
  *cursor = p;
  return length < size ? length : size - 1;
}

void ParseViewerCommandLine(const char* commandLine) {
  char module[257] = "";
  // The buffer is zero-filled and one byte longer than the size passed, so a name cut at 256
  // characters still ends properly.
  GetModuleFileName(nullptr, module, 256);
  char* slash = std::strrchr(module, '/');
  if (slash) slash[1] = '\0';
  else wv::CopyText(module, sizeof module, "./");
  wv::CopyText(gViewerFolder, sizeof gViewerFolder, module);
  LocateIniFile();
  // Settings come before the words of the command line, so an option given there has the last
  // word.
  ReadViewerSettings();
  if (!commandLine || !commandLine[0]) return;
  const char* cursor = commandLine;
  SkipCommandLineBlanks(&cursor);
  char word[1024];
  int extra = 0;
  while (ReadCommandLineToken(&cursor, word, sizeof word) > 0) {
    if (word[0] == '-') {
      // An unrecognised option is passed over silently; only bare words after the data file name
      // count towards the warning.
      if (!strcasecmp(word, "-qvs")) gLauncherJob = 1;
      else if (!strcasecmp(word, "-showMax")) gStartMaximized = 1;
      else if (!strcasecmp(word, "-batch")) gBatchMode = 1;
    } else if (!gDataFileName[0]) {
      SetOutputFileNames(word, -1);
    } else {
      ++extra;
    }
    SkipCommandLineBlanks(&cursor);
  }
  if (extra > 0) ShowViewerWarning("Invalid command line option(s) ignored");
}

// Does nothing until both the window and a file name exist, so it can serve as a hook at any point
// of start-up.
void ShowDataFileInTitle() {
  if (!gViewerWindow || !gDataFileName[0]) return;
  const char* name = std::strrchr(gDataFileName, '/');
  char title[400];
  std::snprintf(title, sizeof title, "%s - %s", gViewerTitle, name ? name + 1 : gDataFileName);
  SetWindowText(gViewerWindow, title);
}

// Returns -1 for a failed start or a batch run, 0 when nothing was plotted for want of a file or
// plottable data, and 1 once a plot or a recalled session is in place.
int InitViewer(const char* commandLine, HWND mainWindow) {
  ResetFileNames();
  if (!SetDataClassCount(4)) return -1;
  gCursorStyles[0] = 0;
  gCursorStyles[1] = 1;
  ResetPlotWindowState(mainWindow);
  FreeAutoplotList();
  FreeChartSetupList();
  ResetListingInfo();
  ResetFileNames();
  if (!InitPlotRendering()) return -1;
  InstallViewerPlotHooks();
  gViewerHooks.dataFileNamed = ShowDataFileInTitle;
  ResetAllMeasures();
  InstallMeasureHooks();
  ParseViewerCommandLine(commandLine);
  // Has to follow ParseViewerCommandLine, which reads the saved settings.
  gPlotOptions = gSavedPlotOptions;
  // Without a data file the viewer starts in the user's start folder, never in its program folder
  // (which may be read-only): its dialogs open there and a bare name is saved there.
  if (!gDataFileName[0]) {
    char folder[512];
    const DWORD length = GetUserStartFolder(sizeof folder, folder);
    // Zero means no folder was found, and a length that does not fit the buffer is refused; either
    // way the current folder stays.
    if (length > 0 && length < sizeof folder) SetCurrentDirectory(folder);
  }
  OpenDebugLog();
  RestoreWindowPlacement(mainWindow);
  RestorePlotFont();
  for (int c : {1, 0, 2, 3})
    if (!InitDataClass(c, 0)) return -1;
  if (!gDataFileName[0]) return gBatchMode ? -1 : 0;
  if (LoadDataFile(-1, 1) == 0) return gBatchMode ? -1 : 0;
  // A batch run ends with -1 even after a good load, which makes ViewerMain close the window.
  if (gBatchMode) return -1;
  PumpMessages(0);
  ApplyAutoplotSettings();
  // A recalled session brings its own format, so the choice of analysis and the autoplot are
  // skipped.
  if (RecallLastSessionFormat()) return 1;
  int chosen = SelectAnalysis(1);
  if (chosen < 0) return 0;
  ResetPlotWindowState(mainWindow);
  if (chosen > 0) {
    ApplyAnalysisAxisOptions();
    LoadAutoplotAndDraw(1);
  } else {
    // Reached when the choice was cancelled or nothing could be chosen: the user gets a new probe
    // plot instead of an autoplot.
    NewProbePlot(mainWindow);
  }
  return 1;
}

// Traces point to data vectors, so the trace list and history are emptied before the waveform data
// are destroyed. File names are reset last.
void ShutDownViewerData() {
  ClearPlotAnnotations();
  FreeTraceHistoryEntries();
  ClearTraceList();
  ClearPostprocessorState();
  FreeChartSetupList();
  FreeVariableSelection(&gXVariableSelection);
  DestroyAllWaveformData();
  gPlotLoaded = 0;
  DeleteProbeTempCopies();
  ResetFileNames();
}

// Returns 0 for a command that is not the manual's, 1 when the document opened and -1 after
// showing the problem.
int OpenHelpManual(HWND /*owner*/, int commandId) {
  constexpr plat::HelpTopic kHelp{4301, "PRAVIKX.html", "contents"};
  if (commandId != kHelp.command) return 0;
  const std::string problem = plat::OpenHelpDocument(gViewerFolder, kHelp.file, kHelp.anchor);
  if (problem.empty()) return 1;
  ShowViewerError(0, "%s", problem.c_str());
  return -1;
}

int ShowAboutBox(HWND owner) {
  INT_PTR result = RunViewerDialog(owner, "KV_IDD_ABOUTBOX", AboutDlgProc);
  if (result == -1) return 0;
  return static_cast<int>(result);
}

LRESULT ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Creating the window already sends messages while gSimulationMessage is still 0. The zero test
  // keeps WM_NULL, which is also 0, from passing for the registered message.
  if (message == gSimulationMessage && gSimulationMessage != 0) {
    // A new simulation makes the shown results stale: close without saving the placement.
    if (wParam == 1 && gAutoCloseOption) PostQuitMessage(0);
    return 0;
  }
  switch (message) {
    case WM_CREATE: CreateMainStatusBar(window); return 0;
    case WM_PAINT: PaintMainWindow(window); return 0;
    // Reporting the background as erased avoids flicker; WM_PAINT does the drawing.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      PlaceViewerBars(window);
      if (gRenderMode == 1) ResizePlotScreenBitmap(window);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_NOTIFY: HandleToolbarTooltip(window, wParam, lParam); return 0;
    case WM_INITMENU:
      UpdateRecentFilesMenu(reinterpret_cast<HMENU>(wParam));
      UpdateMenuState(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_COMMAND: OnViewerCommand(window, LOWORD(wParam)); return 0;
    case WM_KEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: DispatchMouseMode(window, message, wParam, lParam); return 0;
    case WM_CLOSE:
      // The placement can only be read while the window still exists, so it is saved before
      // DestroyWindow.
      SaveWindowPlacement(window);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

int ViewerMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int showCommand) {
  gAppInstance = instance;
  ResetStatusBarParts();
  if (!RegisterViewerClasses(instance, previousInstance)) return 0;
  if (LoadString(instance, 4501, gTitleBuffer, sizeof gTitleBuffer) <= 0)
    wv::CopyText(gTitleBuffer, sizeof gTitleBuffer, "Kelvane");
  gViewerTitle = gTitleBuffer;
  HWND main = CreateWindowEx(0, "KELVANE", gViewerTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!main) return 0;
  gViewerWindow = main;
  gViewerMainWindow = main;
  gRectCursor = LoadCursor(instance, "RECTCURSOR");
  gSelectCursor = LoadCursor(instance, "SELECTCURSOR");
  gAccelerators = LoadAccelerators(instance, "KELVANE");
  // Every program that registers the same text gets the same number, which lets separate programs
  // exchange these messages.
  gTaskDoneMessage = RegisterWindowMessage("QV_TASKDONENOTIFY");
  gSimulationMessage = RegisterWindowMessage("QVM_SIMULATION");
  ShowWindow(main, showCommand);
  UpdateWindow(main);
  CreateViewerToolbars(main);
  ClearStatusBar();
  // A logout or a closed terminal ends the viewer as a quit does, so its scratch files go with it.
  QuitOnTerminationSignals();
  int rc = InitViewer(commandLine, main);
  ShowDataFileInTitle();
  // The close is posted, not sent: it waits for the message loop and then takes the normal path
  // through WM_CLOSE and WM_DESTROY to the quit message.
  if (rc < 0) PostMessage(main, WM_CLOSE, 0, 0);
  if (gLauncherJob && rc == 0) PostMessage(main, WM_CLOSE, 0, 0);
  if (gStartMaximized) ShowWindow(main, SW_SHOWMAXIMIZED);
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // A key turned into a command must not be dispatched as well, hence the continue. The window
    // is tested because messages can still arrive after it is destroyed.
    if (gAccelerators && gViewerWindow && IsWindow(gViewerWindow) &&
        TranslateAccelerator(gViewerWindow, gAccelerators, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // A batch run or failed start has a negative rc and leaves the stored settings as they were.
  if (rc >= 0) WriteViewerSettings();
  // Also after a batch run or a failed start: the data read so far has scratch files.
  ShutDownViewerData();
  // Sent out only after the data are shut down, so a program waiting for it finds the viewer's
  // data already released.
  PostMessage(HWND_BROADCAST, gTaskDoneMessage, 300, 0);
  if (gRectCursor) DestroyCursor(gRectCursor);
  DeletePlotScreenBitmap();
  if (gAccelerators) DestroyAcceleratorTable(gAccelerators);
  // After WM_QUIT, wParam holds the code given to PostQuitMessage, which becomes the exit code.
  return static_cast<int>(msg.wParam);
}
