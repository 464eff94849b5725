// The editor's waveform window. It runs the viewer's own code (data store, plot set-up, drawing,
// commands and dialogs) in a window the editor creates and owns; only opening, settings, closing
// and the few commands listed in the window procedure differ from the viewer program.
#include "probe/embedded.h"

#include <cstring>
#include <strings.h>

#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "data/calc.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/store.h"
#include "editing/pictures.h"
#include "netlist/commands.h"
#include "platform/files.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "probe/probe.h"
#include "probe/waveprobe.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/settings.h"
#include "viewer/status.h"
#include "viewer/vardialogs.h"

int gFirstProbePlot = 0;
int gEmbeddedViewerInit = -1;

namespace {

HINSTANCE gEmbeddedInstance = nullptr;
int gClosedByEditor = 0;
char gEmbeddedTitle[128] = "Kelvane Probe";
constexpr const char* kProbeViewSection = "ProbeView";

// The viewer code reads these globals for its owner window, instance and settings section.
void AdoptViewerGlobals(HWND window) {
  gAppInstance = gEmbeddedInstance;
  gViewerWindow = window;
  gViewerMainWindow = window;
  gViewerTitle = gEmbeddedTitle;
  gViewerSettingsSection = kProbeViewSection;
  gEmbeddedViewer = 1;
  gRenderClearsClip = 1;
  gVariableUnitHook = GetEmbeddedUnitLabel;
}

// The analysis summary the probe's options dialog offers: runs and variable counts of AC, DC sweep
// and transient results in data class 0.
void FillAnalysisSummary() {
  gDataSourceClass[0] = 0;
  gVariableDialog.caseFilter = 1;
  gVariableDialog.levelFilter = 1;
  const DataClass& c = gDataClasses[0];
  static const int kTypes[3] = {ANALYSIS_AC, ANALYSIS_DC_SWEEP, ANALYSIS_TRANSIENT};
  for (int i = 0; i < 3; ++i) {
    int* s = gProbeTarget.summary[i];
    s[0] = s[1] = s[2] = s[3] = 0;
    if (c.typeCount[kTypes[i]] <= 0) continue;
    s[0] = c.maxRun[kTypes[i]];
    gAnalysisState[0] = kTypes[i];
    for (int filter = 1; filter <= (kTypes[i] == ANALYSIS_AC ? 2 : 3); ++filter) {
      gVariableDialog.typeFilter = filter;
      s[filter] = CountSelectableVariables();
    }
  }
  gVariableDialog.typeFilter = 0;
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
}

void GreyUnusedItems(HMENU menu) {
  // The margins dialog and the close-on-new-run option have no effect in this window.
  EnableMenuItem(menu, 4293, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(menu, 4290, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace

int RegisterViewerWindowClasses(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_CLASSDC;
  wc.lpfnWndProc = EmbeddedViewerWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "PRAVIK_ICON");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNSHADOW);
  wc.lpszMenuName = "KELVANE";
  wc.lpszClassName = "KELVANE";
  if (!RegisterClass(&wc)) return 0;

  WNDCLASS cursorClass{};
  cursorClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  cursorClass.lpfnWndProc = CursorReadoutWindowProc;  // the "Cursors" read-out popup, as in the viewer
  cursorClass.hInstance = instance;
  cursorClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cursorClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  cursorClass.lpszClassName = "KV_CURSOR_CHILD";
  if (!RegisterClass(&cursorClass)) return 0;
  // The progress window of long loads and drawings.
  return RegisterStatusWindowClass(nullptr) != 0 ? 1 : 0;
}

int OpenEmbeddedViewer(HINSTANCE instance, HWND owner, const char* listingPath) {
  // A window the editor asked to close whose close is still queued goes now, before its data is
  // replaced by this opening's.
  if (gEmbeddedViewerWindow != nullptr && IsWindow(gEmbeddedViewerWindow)) {
    gClosedByEditor = 1;
    DestroyWindow(gEmbeddedViewerWindow);
  }
  gEmbeddedInstance = instance;
  gClosedByEditor = 0;
  gFirstProbePlot = 1;
  char title[128];
  if (LoadString(instance, 4502, title, sizeof title) > 0) CopyText(gEmbeddedTitle, title, sizeof gEmbeddedTitle);

  std::memset(gProbeTarget.summary, 0, sizeof gProbeTarget.summary);
  gProbeTarget.plotMultiple = 0;
  ResetProbeTarget();
  ResetStatusBarParts();

  gEmbeddedViewerInit = -1;
  gViewerWindow = nullptr;
  gEmbeddedViewerWindow = nullptr;
  AdoptViewerGlobals(nullptr);
  // The window creation already runs the procedure (its status bar), so the globals come first.
  HWND window = CreateWindowEx(0, "KELVANE", gEmbeddedTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance, nullptr);
  if (window == nullptr) return 0;
  gEmbeddedViewerWindow = window;
  AdoptViewerGlobals(window);
  gEmbeddedViewerAccel = LoadAccelerators(instance, "KELVANE");
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  CreateViewerToolbars(window);

  gEmbeddedViewerInit = InitEmbeddedViewer(listingPath, window);
  if (gEmbeddedViewerInit <= 0) {
    PostMessage(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (gDataVectorCount == 0) return 0;
  FillAnalysisSummary();

  if (gProbeSplit.half > 0) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    const RECT& r = gProbeSplit.editor;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{r.left + (gProbeSplit.maximized ? 8 : 0), r.top, r.right - gProbeSplit.half,
                                      r.bottom - (gProbeSplit.maximized ? 2 : 0)};
    SetWindowPlacement(window, &placement);
  }
  RestoreProbeViewPlacement(window);
  return 1;
}

void CloseEmbeddedViewer() {
  if (gEmbeddedViewerWindow == nullptr) return;
  gClosedByEditor = 1;
  PostMessage(gEmbeddedViewerWindow, WM_CLOSE, 0, 0);
}

void ResetEmbeddedPlotState(HWND window) {
  gCursorStyles[0] = 0;
  gCursorStyles[1] = 1;
  gMouseState = 0;
  ClearCursors();
  gXAxis.fixedLimits = 0;
  ResetPlotWindowState(window);
}

int InitEmbeddedViewer(const char* listingPath, HWND window) {
  ResetFileNames();
  if (!SetDataClassCount(4)) return -1;
  ResetEmbeddedPlotState(window);
  ResetListingInfo();
  ClearPostprocessorState();
  ResetCalcDefinitions();
  FreeChartSetupList();
  if (!InitPlotRendering()) return -1;
  InstallViewerPlotHooks();
  CopyText(gViewerFolder, gProgramFolder, sizeof gViewerFolder);
  LocateIniFile();
  ReadProbeViewSettings();
  gPlotOptions = gSavedPlotOptions;
  SetOutputFileNames(listingPath, -1);
  RestorePlotFont();
  for (int c : {1, 0, 2, 3})
    if (!InitDataClass(c, 0)) return -1;
  if (!gDataFileName[0] || LoadDataFile(-1, 1) == 0) return 0;
  PumpMessages(0);
  ResetPlotWindowState(window);
  return 1;
}

void ReadProbeViewSettings() {
  gViewerSettingsSection = kProbeViewSection;
  gEmbeddedViewer = 1;
  ReadViewerSettings();
}

void WriteProbeViewSettings() {
  gViewerSettingsSection = kProbeViewSection;
  gEmbeddedViewer = 1;
  WriteViewerSettings();
}

// The viewer's placement keys, here in the window's own section; a saved maximised state is not
// restored (the window shares the screen with the editor).
void SaveProbeViewPlacement(HWND window) {
  gViewerSettingsSection = kProbeViewSection;
  SaveWindowPlacement(window);
}

void RestoreProbeViewPlacement(HWND window) {
  gViewerSettingsSection = kProbeViewSection;
  RestoreWindowPlacement(window);
  gStartMaximized = 0;
}

void ShutDownEmbeddedViewer() {
  const int initialised = gEmbeddedViewerInit >= 0;
  if (initialised) {
    WriteProbeViewSettings();
    ShutDownViewerData();
  }
  DeletePlotScreenBitmap();
  gEmbeddedViewerWindow = nullptr;
  gViewerWindow = nullptr;
  gViewerMainWindow = nullptr;
  gPlotWindow = nullptr;
  gMainToolbar = nullptr;
  gStatusBar = nullptr;
  if (gEmbeddedViewerAccel != nullptr) DestroyAcceleratorTable(gEmbeddedViewerAccel);
  gEmbeddedViewerAccel = nullptr;
  if (initialised && !gClosedByEditor) EndCircuitProbe(0);
  gEmbeddedViewerInit = -1;
}

void RenderEmbeddedPlot(HDC dc, const RECT& rect, int output) {
  gRenderClearsClip = 1;
  RenderPlotsToDevice(dc, rect, output);
}

int GetEmbeddedUnitLabel(char* label, std::size_t size, const char* variableName) {
  if (size == 0 || variableName == nullptr) return 0;
  const char* unit = nullptr;
  if (strncasecmp(variableName, "VINOISE", 7) == 0) unit = "V/Hz^\xBD";
  else if (strncasecmp(variableName, "IINOISE", 7) == 0) unit = "A/Hz^\xBD";
  else if (strcasecmp(variableName, "INOISE") == 0) unit = "A";
  if (unit == nullptr) return 0;
  CopyText(label, unit, size);
  return 1;
}

int WriteEmbeddedPlotBitmap(HWND window, const char* path) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return 0;
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(window, screen);
  int ok = 0;
  if (dc != nullptr && bitmap != nullptr) {
    HGDIOBJ replaced = SelectObject(dc, bitmap);
    RenderEmbeddedPlot(dc, client, OUTPUT_PICTURE);
    EndPlotDrawing();
    gDrawDC = nullptr;
    SelectObject(dc, replaced);
    ok = WriteAndFreeDib(path, BitmapToDib(bitmap, 0, 24));
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  return ok;
}

int WriteEmbeddedCaptureBitmap(HWND window, const char* path) {
  return WriteAndFreeDib(path, CaptureWindowDib(window, 0));
}

// The viewer's window procedure, but for the commands and messages this window treats its own
// way. The viewer's reaction to a new simulation never fires here: the editor's process does not
// register that message for the viewer code.
LRESULT EmbeddedViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENU:
      ViewerWindowProc(window, message, wParam, lParam);
      GreyUnusedItems(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 4121: SavePictureThroughConverter(window, 0, 1); return 0;
        case 4282: SavePictureThroughConverter(window, 1, 1); return 0;
        case 4290: case 4293: return 0;
        default: break;
      }
      break;
    case WM_CLOSE:
      SaveProbeViewPlacement(window);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (window == gEmbeddedViewerWindow) ShutDownEmbeddedViewer();
      return 0;
    default: break;
  }
  return ViewerWindowProc(window, message, wParam, lParam);
}
