// The editor's entry point: window classes, the main window and its first sheet window, cursors
// and shortcut keys, the start state of every subsystem, the command line, the message loop and
// the steps after it.
#include "core/startup.h"
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <strings.h>
#include "core/autosave.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/folders.h"
#include "core/help.h"
#include "core/hierarchy.h"
#include "core/mainwindow.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/setup.h"
#include "parts/commands.h"
#include "parts/sourcesetup.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "platform/files.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "probe/probe.h"

// Brings the editor up, runs its message loop and takes it down again. WinMain calls StartEditor,
// which creates the windows and then runs InitApplication followed by LoadStartupDocument; that
// order matters, because the first settles the folders and the document path that the second acts
// on. The loop offers each key to the window in front before normal dispatch, and
// RunEditorExitSteps follows once the loop has ended. The steps hand their results on through
// globals such as gMainWindow, gStartOptions, gProjectFolder and gDocumentPath.
HCURSOR gEditorCursors[EDITOR_CURSOR_COUNT] = {};
HCURSOR gNormalCursor = nullptr;
HINSTANCE gInstance = nullptr;
UINT gEditorTaskDoneMessage = 0;
UINT gEditorSimulationMessage = 0;
UINT gSimulationDoneMessage = 0;

namespace {

// Must stay equal to the 512 written out in the declaration of SplitCommandLine in startup.h; with
// another size the definition below would be a different overload.
constexpr int TOKEN_SIZE = 512;
constexpr int MAX_COMMAND_TOKENS = 64;
// gProgramTitle points into this buffer after the start, so it has to have static lifetime.
char gTitleText[128] = "Orvantis Schematic";

// The first class that cannot be registered ends the start: StartEditor then returns null before
// any window exists.
bool RegisterEditorClasses(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "VIZOZ_UVOR");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // The system owns this brush, so nobody here deletes it.
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNSHADOW);
  // The same name serves as menu, window class and accelerator table. CreateWindowEx passes no
  // menu of its own, so the window takes this one from its class.
  wc.lpszMenuName = "DRELMOED";
  wc.lpszClassName = "DRELMOED";
  if (!RegisterClass(&wc)) return false;
  if (!RegisterSheetWindowClass(instance)) return false;
  return RegisterViewerWindowClasses(instance) != 0;
}

void LoadEditorCursors(HINSTANCE instance) {
  struct Source {
    EditorCursor slot;
    HINSTANCE module;
    LPCSTR name;
  };
  // A null module asks Windows for one of its standard cursors; the instance asks for a resource
  // of the program.
  const Source sources[] = {
      {CURSOR_WAIT, nullptr, IDC_WAIT},
      {CURSOR_ARROW, nullptr, IDC_ARROW},
      {CURSOR_TEXT, nullptr, IDC_IBEAM},
      {CURSOR_RECTANGLE, instance, "RECTCURSOR"},
      {CURSOR_SELECT, instance, "SELECTCURSOR"},
      {CURSOR_SIZE_HORIZONTAL, nullptr, IDC_SIZEWE},
      {CURSOR_SIZE_VERTICAL, nullptr, IDC_SIZENS},
      {CURSOR_CROSS, nullptr, IDC_CROSS},
      {CURSOR_UP_ARROW, nullptr, IDC_UPARROW},
      {CURSOR_WIRE_PEN, instance, "WIREPENCURSOR"},
      {CURSOR_MOVE, instance, "MOVECURSOR"},
      {CURSOR_PEN, instance, "PEN2CURSOR"},
      {CURSOR_RIGHT_ARROW, instance, "ARROWRCURSOR"},
      {CURSOR_PROBE, instance, "PROBECURSOR"},
  };
  // Each row names its slot, so the rows may stand in any order. A new EditorCursor value without
  // a row here would keep a null cursor.
  for (const Source& source : sources) gEditorCursors[source.slot] = LoadCursor(source.module, source.name);
  gNormalCursor = gEditorCursors[CURSOR_ARROW];
}

// GetMessage returns 0 on WM_QUIT, which ends the loop and leaves the exit code in msg for
// WinMain. A key that was translated must not be dispatched as well, hence each continue.
void RunMessageLoop(HACCEL accelerators, MSG* msg) {
  while (GetMessage(msg, nullptr, 0, 0)) {
    if (gEmbeddedViewerWindow && GetForegroundWindow() == gEmbeddedViewerWindow) {
      // While the waveform window is in front, its own keys and the bias meter apply.
      if (gBiasMeterWindow && IsDialogMessage(gBiasMeterWindow, msg)) continue;
      // In this branch the main window's shortcuts are not tried, so a key that both tables define
      // acts on the waveform window alone.
      if (gEmbeddedViewerAccel && TranslateAccelerator(gEmbeddedViewerWindow, gEmbeddedViewerAccel, msg)) continue;
    } else if (accelerators && gMainWindow && IsWindow(gMainWindow) &&
               TranslateAccelerator(gMainWindow, accelerators, msg)) {
      continue;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

}  // namespace

// Quotes count only at the start of a token. For example, "a b"c in the input gives the two tokens
// a b and c, while x"y z gives x"y and z. A null command line is read as an empty one.
int SplitCommandLine(const char* commandLine, char (*tokens)[TOKEN_SIZE], int maxTokens) {
  int count = 0;
  const char* p = commandLine ? commandLine : "";
  while (count < maxTokens) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    char token[TOKEN_SIZE];
    int length = 0;
    if (*p == '"') {
      ++p;
      while (*p != '\0' && *p != '"') {
        // A longer token keeps its first 511 characters; the rest is skipped.
        if (length < TOKEN_SIZE - 1) token[length++] = *p;
        ++p;
      }
      if (*p == '"') ++p;
    } else {
      while (*p != '\0' && *p != ' ') {
        if (length < TOKEN_SIZE - 1) token[length++] = *p;
        ++p;
      }
    }
    token[length] = '\0';
    if (length == 0) break;  // an empty token ends the command line
    // The length is at most 511, so the copy with its terminator fills at most the 512 bytes of
    // one row.
    std::memcpy(tokens[count], token, static_cast<std::size_t>(length) + 1);
    ++count;
  }
  return count;
}

namespace {

// A folder that exists and is not the program folder.
bool IsWorkFolder(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return false;
  const DWORD attributes = GetFileAttributes(folder);
  // The test for the invalid value must come first: it has all bits set, so a missing folder would
  // otherwise pass the directory test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsProgramFolder(folder);
}

}  // namespace

// The settings are read before the options, so that an option on the command line is added to
// gStartOptions last and nothing read from the file can clear it.
void InitPathsAndCommandLine(const char* commandLine) {
  InitProgramFolders();
  ResetSymbolLibraryState();
  LocateEditorIniFile();
  ReadEditorSettings();

  // Static because 64 tokens of 512 bytes are 32 KB, which is better kept off the stack. Only the
  // first count rows belong to the current call.
  static char tokens[MAX_COMMAND_TOKENS][TOKEN_SIZE];
  int count = SplitCommandLine(commandLine, tokens, MAX_COMMAND_TOKENS);
  char file[TOKEN_SIZE] = "";
  int invalid = 0;
  for (int i = 0; i < count; ++i) {
    const char* token = tokens[i];
    if (token[0] == '-') {
      if (strcasecmp(token, "-qvs") == 0)
        gStartOptions |= START_BY_LAUNCHER;
      else if (strcasecmp(token, "-showMax") == 0)
        gStartOptions |= START_MAXIMIZED;
      else if (strcasecmp(token, "-multiRun") == 0)
        gStartOptions |= START_SECOND_INSTANCE;
      continue;  // any other option is ignored without a message
    }
    // The first token that is no option becomes the document, and later ones are counted as
    // invalid. With -multiRun a.sch b.sch the flag is set, a.sch is opened and one warning covers
    // b.sch.
    if (file[0] == '\0' && gDocumentPath[0] == '\0') {
      // A name longer than a path can be is not opened cut short.
      if (std::snprintf(file, sizeof file, "%s", token) >= static_cast<int>(sizeof file)) {
        file[0] = '\0';
        ++invalid;
      }
    } else
      ++invalid;
  }
  if (file[0] != '\0') SetDocumentName(file);
  if (invalid > 0) ShowWarningMessage("Invalid command line option(s) ignored");
}

int InitApplication(const char* commandLine, HWND mainWindow) {
  // The version text is cut so that "Win " and it fit the 64 characters of the record.
  char version[sizeof gSystemInfoOs - 4] = "";
  GetWindowsVersionText(version, sizeof version);
  std::snprintf(gSystemInfoOs, sizeof gSystemInfoOs, "Win %s", version);
  GetCpuBrandString(gSystemInfoCpu, sizeof gSystemInfoCpu);

  // The value -1 stands for "not set" and has to be stored before InitPathsAndCommandLine reads
  // the settings; done later, it would wipe out the values from the file.
  gScreenPenWidth = -1;
  gPrinterPenWidth = -1;
  for (int& colour : gIniColors) colour = -1;
  gBackgroundColor = -1;

  InitDefaultFont();
  ResetRubberBox();
  ResetPasteBuffer();
  InitPageTables();
  InitSimulationSetup();
  ResetFindOptions();
  InitBiasData();
  ResetHierarchyState();

  InitPathsAndCommandLine(commandLine);
  SelectSimulatorProgram();
  // The folder the first document's dialogs open in and a bare name is saved in: the project
  // folder, else the folder of the last document, else the user's start folder; never the
  // program folder, which may be read-only and is nobody's place for documents.
  if (!IsWorkFolder(gProjectFolder)) {
    // When the user's start folder does not fit the buffer, gProjectFolder is left empty and
    // LoadStartupDocument does not change the current directory.
    if (IsWorkFolder(gDocumentFolder))
      CopyText(gProjectFolder, gDocumentFolder, sizeof gProjectFolder);
    else if (GetUserStartFolder(sizeof gProjectFolder, gProjectFolder) >= sizeof gProjectFolder)
      gProjectFolder[0] = '\0';
  }
  ResetModelDatabaseReader();
  UseUserModelSelectionFile();
  RegisterSchematicClipboardFormat();
  // Comes after the settings file was located. A saved maximised placement can end up in
  // gStartOptions, which StartEditor looks at only after this call.
  RestoreMainWindowPlacement(mainWindow);
  return 1;
}

int LoadStartupDocument() {
  LoadApplicationSymbols();
  if (!OpenDefaultSymbolLibrary()) ShowWarningMessage("Default symbols not available");

  // These resets stand before the load, so that they cannot wipe out what the document brings in.
  InitPartRecord(&gPlacementPart);
  RegisterSourceDialogs();
  InitSymbolTable(0);
  ResetCircuitBlocks();
  ClearTitleBlock();
  ResetSimulationSetup();
  InitUndoBuffer();
  ApplyDrawingDefaults();
  RestoreSavedFont();

  if (gSheetWindow) SetFocus(gSheetWindow);
  if (gDocumentPath[0] != '\0') {
    LoadSchematicByFormat(gDocumentPath, 0, 0);
  } else {
    if (gProjectFolder[0] != '\0') SetCurrentDirectory(gProjectFolder);
    SetDocumentName(UntitledDocumentName());
    gDocumentUntitled = 1;
  }

  // Set before the refresh calls and only after a document was loaded or an untitled one was
  // named.
  gDocumentReady = 1;
  RefreshStatusPanes();
  InvalidateSheetWindow();
  ShowCursorCoordinates();
  gLabelPinPartCount = 0;
  return 0;
}

// Null is returned only up to the creation of the main window; a missing shortcut table or default
// library gives a message and the start goes on.
HWND StartEditor(HINSTANCE instance, LPSTR commandLine, int showCommand, HACCEL* acceleratorsOut) {
  if (acceleratorsOut) *acceleratorsOut = nullptr;
  gInstance = instance;
  if (!RegisterEditorClasses(instance)) return nullptr;
  // Without it only the progress window of long operations is missing.
  RegisterStatusMessageClass(instance);

  if (LoadString(instance, 2001, gTitleText, sizeof gTitleText) <= 0)
    std::snprintf(gTitleText, sizeof gTitleText, "%s", "Orvantis Schematic");
  gProgramTitle = gTitleText;
  InitStatusPanes();

  HWND mainWindow = CreateWindowEx(0, "DRELMOED", gProgramTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!mainWindow) return nullptr;
  // Messages sent during CreateWindowEx reach MainWindowProc while gMainWindow is still unset.
  gMainWindow = mainWindow;

  LoadEditorCursors(instance);
  HACCEL accelerators = LoadAccelerators(instance, "DRELMOED");
  if (!accelerators) ShowInfoMessage("Error loading menu shortcut keys table");
  if (acceleratorsOut) *acceleratorsOut = accelerators;

  // Windows gives every program that registers the same text the same number, so the programs can
  // exchange these messages without a shared constant.
  gEditorTaskDoneMessage = RegisterWindowMessage("QV_TASKDONENOTIFY");
  gEditorSimulationMessage = RegisterWindowMessage("QVM_SIMULATION");
  gSimulationDoneMessage = RegisterWindowMessage("QVM_SIMULATIONDONE");

  ShowWindow(mainWindow, showCommand);
  UpdateWindow(mainWindow);

  CreateToolbar(mainWindow);
  gSheetWindow = CreateSheetWindow("SHEET 0");
  // The first resize came before the toolbar and the sheet existed: place them now.
  RECT client;
  GetClientRect(mainWindow, &client);
  SendMessage(mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));

  InitApplication(commandLine, mainWindow);
  LoadStartupDocument();
  // Maximising waits until here because both the command line and the saved placement can ask for
  // it.
  if (gStartOptions & START_MAXIMIZED) ShowWindow(mainWindow, SW_SHOWMAXIMIZED);
  StartAutoSaveTimer(mainWindow);
  StartupGdiplus();
  return mainWindow;
}

void RunEditorExitSteps() {
  CloseSymbolLibrary();
  ClearDocumentNames();
  CloseModelDatabase();
  ShutdownGdiplus();
  StopAutoSaveTimer(gAutoSaveTimerWindow);
  // Posted rather than sent, so the exit does not wait for other programs to answer.
  PostMessage(HWND_BROADCAST, gEditorTaskDoneMessage, 100, 0);
  for (EditorCursor slot : {CURSOR_WIRE_PEN, CURSOR_RECTANGLE}) {
    if (gEditorCursors[slot]) DestroyCursor(gEditorCursors[slot]);
    gEditorCursors[slot] = nullptr;
  }
  FreePrinterDevMode();
}

int WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int showCommand) {
  HACCEL accelerators = nullptr;
  if (!StartEditor(instance, commandLine, showCommand, &accelerators)) return 0;
  MSG msg{};
  RunMessageLoop(accelerators, &msg);
  RunEditorExitSteps();
  if (accelerators) DestroyAcceleratorTable(accelerators);
  return static_cast<int>(msg.wParam);
}
