// The editor's settings in ORVANTIS.INI: located at start, read once, written back at close;
// the placement of the main window, normally and while probing.
#include "core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/documents.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/winuser.h"
#include "probe/waveprobe.h"

// Moves the editor's state between global variables and an INI file whose path, held in gIniPath,
// must be settled by LocateEditorIniFile before anything else here runs. ReadEditorSettings
// overlays the file on the initial values below, so a missing key normally leaves a usable
// default. WriteEditorSettings puts back only what the editor itself changes; commands, folders,
// colours and pen widths are read but not written. Window placement goes separately, as a show
// mode plus a rectangle, and restoring it also adjusts START_MAXIMIZED in gStartOptions.
char gIniPath[512];

// The process layer finds the suite's own programs in the program folder under these names.
char gBrowseFileCommand[256] = "lisdorn.exe";
char gEditFileCommand[256] = "VelnorEdXd.exe";
// Empty means no command is configured; engine 3 then falls back to 0 when the settings are read.
char gSimulationCommand[256] = "";
char gXspiceCommand[256] = "dizaze32.exe";
// Stays 0 despite the built-in command name above: only a command or an XSpiceOption value in the
// INI file turns it on.
int gXspiceEnabled = 0;
char gLtspiceCommand[256] = "C:\\Program Files\\LTC\\LTspiceXVII\\XVIIx64.exe";
int gLtspiceEnabled = 0;
int gLtspiceBatchMode = 0;
char gPostProcessorCommand[256] = "PravikXd.exe";
// Turns a bitmap into a PDF or JPEG file; GraphicsMagick writes both on a stock Debian system.
char gPictureConverterCommand[256] = "gm convert";
// 1 needs gXspiceEnabled, 2 needs gLtspiceEnabled and 3 needs a gSimulationCommand;
// ReadEditorSettings resets it to 0 when the matching one is absent.
int gSimulatorEngine = 0;
int gAutoJunctionMode = 1;
int gRubberBandMode = 1;
int gEditorPaperOrient = -1;
int gClipboardMetafileFormat = 0;
int gPrinterPenWidth = -1;
// In the order of colorKeys in ReadEditorSettings: wire, symbol, junction, label, text. -1 means
// the INI file gives no colour.
int gIniColors[5] = {-1, -1, -1, -1, -1};
int gScreenPenWidth = -1;
int gBackgroundColor = -1;
int gAutoSaveMode = 0;
int gAutoSaveInterval = 15;
int gAutoSaveBeforeRun = 0;
int gCursorWireOption = 1;
// Holds the command with its quotes: up to 511 characters read, two quotes and the terminator make
// 514, which fits in 520.
char gEditorPdfViewCommand[520] = "";
// While 0, SaveProbeWindowPlacement writes nothing, so the stored probing placement survives.
int gProbeLayoutChanged = 0;
int gStartOptions = 0;

char gSavedFontName[64] = "";
int gSavedFontSize = 0;
int gSavedFontOptions = 0;
// Whatever follows the first number of LastFontSize, kept as text so that writing the setting back
// doesn't lose it.
char gSavedFontSizeRest[64] = "";
char gSavedFontOptionsRest[64] = "";

namespace {

const char* const kSuite = "Orvantis";
const char* const kSchematic = "Schematic";
const char* const kJobStatus = "JobStatus";

// A present but empty value leaves the global as it was; a missing key gives the default.
void ReadText(const char* section, const char* key, const char* defaultValue, char* global, size_t globalSize,
              DWORD bufferSize = 256) {
  char buffer[512];
  // The profile call is told this size, so it must not exceed the local array whatever the caller
  // asks for.
  if (bufferSize > sizeof buffer) bufferSize = sizeof buffer;
  // The value lands in buffer first because callers often pass the global itself as defaultValue;
  // reading straight into it would overlap source and target.
  GetPrivateProfileString(section, key, defaultValue, buffer, bufferSize, gIniPath);
  if (buffer[0] != '\0') CopyText(global, buffer, globalSize);
}

int ReadInt(const char* section, const char* key, int defaultValue) {
  // The profile call returns an unsigned number; the cast brings a default such as -1 back as -1.
  return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, gIniPath));
}

BOOL WriteInt(const char* section, const char* key, int value) {
  // The longest int, -2147483648, takes 11 characters and a terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileString(section, key, text, gIniPath);
}

bool FileReadable(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Stores the show mode of window under modeKey and, only for a normal window, its rectangle under
// positionKey as "left top right bottom".
void SavePlacement(HWND window, const char* modeKey, const char* positionKey) {
  ProfileChangeSet changes(gIniPath);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (window == nullptr || !GetWindowPlacement(window, &placement)) {
    // Mode 0 matches neither branch of the restore functions, so the next start leaves the window
    // and START_MAXIMIZED alone. Writing it explicitly matters for the main window, where a
    // missing key would count as 3, maximized.
    WritePrivateProfileString(kSchematic, modeKey, "0", gIniPath);
    WritePrivateProfileString(kSchematic, positionKey, "", gIniPath);
    return;
  }
  WriteInt(kSchematic, modeKey, static_cast<int>(placement.showCmd));
  if (placement.showCmd != SW_SHOWNORMAL) return;  // the last normal position stays in the file
  RECT rect{};
  GetWindowRect(gMainWindow != nullptr ? gMainWindow : window, &rect);
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", rect.left, rect.top, rect.right, rect.bottom);
  WritePrivateProfileString(kSchematic, positionKey, text, gIniPath);
}

// Places the window normal at the saved rectangle; false when no rectangle is saved.
bool RestoreNormalPlacement(HWND window, const char* positionKey) {
  char text[256];
  GetPrivateProfileString(kSchematic, positionKey, "", text, sizeof text, gIniPath);
  if (text[0] == '\0') return false;
  int corner[4] = {0, 0, 0, 0};
  std::sscanf(text, "%d %d %d %d", &corner[0], &corner[1], &corner[2], &corner[3]);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  placement.flags = 0;
  placement.showCmd = SW_SHOWNORMAL;
  placement.rcNormalPosition = RECT{corner[0], corner[1], corner[2], corner[3]};
  // With a null window nothing is moved, yet the result is still true, so the caller clears
  // START_MAXIMIZED on the strength of the saved rectangle alone.
  if (window != nullptr) SetWindowPlacement(window, &placement);
  return true;
}

// A value of numbers separated by blanks: the first is returned in *first, the rest kept as text.
// A missing value, or one that does not start with a number, leaves both as they were.
void ReadFontNumbers(const char* section, const char* key, const char* iniPath, int* first, char* rest, size_t restSize) {
  // For "12 0 1" this gives *first = 12 and rest = "0 1"; WriteFontNumbers joins them to "12 0 1"
  // again. A lone "12" gives an empty rest, which is written back without a trailing blank.
  char buffer[256];
  GetPrivateProfileString(section, key, "", buffer, sizeof buffer, iniPath);
  char* end = nullptr;
  long value = std::strtol(buffer, &end, 10);
  // strtol leaves end at the start when it finds no digits, which tells a missing or non-numeric
  // value from a real 0.
  if (end == buffer) return;
  *first = static_cast<int>(value);
  while (*end == ' ' || *end == '\t') ++end;
  CopyText(rest, end, restSize);
}

void WriteFontNumbers(const char* section, const char* key, const char* iniPath, int first, const char* rest) {
  // Room for an 11-character number, a blank, the 63 characters a rest buffer can hold and the
  // terminator.
  char text[96];
  if (rest[0] != '\0') {
    std::snprintf(text, sizeof text, "%d %s", first, rest);
  } else {
    std::snprintf(text, sizeof text, "%d", first);
  }
  WritePrivateProfileString(section, key, text, iniPath);
}
}  // namespace

void ReadFontSettings(const char* iniPath, const char* section) {
  char buffer[256];
  // The current name serves as the default, so a missing key keeps it. Unlike ReadText, a key
  // present with an empty value clears the name, and WriteFontSettings then stores DEFAULT.
  GetPrivateProfileString(section, "LastFontName", gSavedFontName, buffer, sizeof buffer, iniPath);
  CopyText(gSavedFontName, buffer, sizeof gSavedFontName);
  ReadFontNumbers(section, "LastFontSize", iniPath, &gSavedFontSize, gSavedFontSizeRest, sizeof gSavedFontSizeRest);
  ReadFontNumbers(section, "LastFontOptions", iniPath, &gSavedFontOptions, gSavedFontOptionsRest,
                  sizeof gSavedFontOptionsRest);
}

void WriteFontSettings(const char* iniPath, const char* section) {
  // No face read or chosen yet: the default font is in use.
  WritePrivateProfileString(section, "LastFontName", gSavedFontName[0] != '\0' ? gSavedFontName : "DEFAULT", iniPath);
  WriteFontNumbers(section, "LastFontSize", iniPath, gSavedFontSize, gSavedFontSizeRest);
  WriteFontNumbers(section, "LastFontOptions", iniPath, gSavedFontOptions, gSavedFontOptionsRest);
}

// Prefers the INI file in the program folder and turns to the Windows folder only if that one
// can't be opened for reading. The second path is taken without a test, so gIniPath may name a
// file that doesn't exist yet.
void LocateEditorIniFile() {
  char candidate[600];
  // No separator is inserted, so gProgramFolder must already end with one.
  std::snprintf(candidate, sizeof candidate, "%sORVANTIS.INI", gProgramFolder);
  FindFileNoCase(candidate, gIniPath, sizeof gIniPath);
  if (FileReadable(gIniPath)) return;
  char folder[257];
  UINT n = GetWindowsDirectory(folder, 256);
  // 0 means failure; a value of 256 or more is the size the call would have needed, not a length,
  // and folder then holds no usable path.
  if (n == 0 || n >= 256) {
    ShowErrorMessage(0, "Cannot write to ORVANTIS.INI configuration file");
    return;  // the program-folder path stays
  }
  folder[n] = '\0';
  std::snprintf(candidate, sizeof candidate, "%s/ORVANTIS.INI", folder);
  FindFileNoCase(candidate, gIniPath, sizeof gIniPath);
}

// Order matters here: commands are read before the options that depend on them, and the suite
// section's PartsFolder before the schematic one that overrides it.
int ReadEditorSettings() {
  char buffer[512];
  ReadText(kSuite, "BrowseFileCommand", gBrowseFileCommand, gBrowseFileCommand, sizeof gBrowseFileCommand);
  ReadText(kSuite, "PictureConverterCommand", gPictureConverterCommand, gPictureConverterCommand,
           sizeof gPictureConverterCommand);
  ReadText(kSuite, "EditFileCommand", gEditFileCommand, gEditFileCommand, sizeof gEditFileCommand);
  ReadText(kSuite, "SimulationCommand", gSimulationCommand, gSimulationCommand, sizeof gSimulationCommand);

  // Read with an empty default rather than through ReadText, because a command named in the file
  // also enables the simulator, while the built-in name must not.
  GetPrivateProfileString(kSuite, "XSPICECommand", "", buffer, 256, gIniPath);
  if (buffer[0] != '\0') {
    CopyText(gXspiceCommand, buffer, sizeof gXspiceCommand);
    gXspiceEnabled = 1;
  }
  GetPrivateProfileString(kSuite, "LTspiceCommand", "", buffer, 256, gIniPath);
  if (buffer[0] != '\0') {
    CopyText(gLtspiceCommand, buffer, sizeof gLtspiceCommand);
    gLtspiceEnabled = 1;
  }
  GetPrivateProfileString(kSuite, "LTspiceCommandMode", "", buffer, 256, gIniPath);
  if (strcasecmp(buffer, "batch") == 0) gLtspiceBatchMode = 1;
  ReadText(kSuite, "PostProcessorCommand", gPostProcessorCommand, gPostProcessorCommand, sizeof gPostProcessorCommand);

  // The flag set by the command above is the default, so an explicit option wins. A command with
  // no XSpiceOption gives 1; the same command with XSpiceOption=0 gives 0.
  gXspiceEnabled = ReadInt(kSuite, "XSpiceOption", gXspiceEnabled);
  gLtspiceEnabled = ReadInt(kSuite, "LTspiceOption", gLtspiceEnabled);
  gSimulatorEngine = ReadInt(kSuite, "SimulatorOption", 0);
  // A stored choice may have lost its simulator. With SimulatorOption=2 but neither an LTspice
  // command nor LTspiceOption, gLtspiceEnabled is 0 and the engine becomes 0, which
  // WriteEditorSettings later stores unless it was changed meanwhile.
  if ((gSimulatorEngine == 1 && !gXspiceEnabled) || (gSimulatorEngine == 2 && !gLtspiceEnabled) ||
      (gSimulatorEngine == 3 && gSimulationCommand[0] == '\0'))
    gSimulatorEngine = 0;

  ReadText(kSuite, "PartsFolder", gPartsFolder, gPartsFolder, sizeof gPartsFolder);
  ReadText(kSuite, "ExamplesPath", "", gExamplesFolder, sizeof gExamplesFolder, 512);
  ReadText(kSuite, "ProjectFolder", "", gProjectFolder, sizeof gProjectFolder);
  GetPrivateProfileString(kSuite, "PDFViewCommand", "", buffer, 512, gIniPath);
  // The quotes keep a path containing blanks together as one word of the command.
  if (buffer[0] != '\0') std::snprintf(gEditorPdfViewCommand, sizeof gEditorPdfViewCommand, "\"%s\"", buffer);

  // The default is whatever the suite section just gave, so this section overrides it only when it
  // has a value of its own.
  ReadText(kSchematic, "PartsFolder", gPartsFolder, gPartsFolder, sizeof gPartsFolder);
  gAutoJunctionMode = ReadInt(kSchematic, "AutoJunctionMode", 1);
  gRubberBandMode = ReadInt(kSchematic, "RubberBandMode", 1);
  gEditorPaperOrient = ReadInt(kSchematic, "PrinterPaperOrient", -1);
  gClipboardMetafileFormat = ReadInt(kSchematic, "CopyClipboardMetafileFormat", 0);
  gPrinterPenWidth = ReadInt(kSchematic, "PrinterPenWidth", -1);
  static const char* const colorKeys[5] = {"WireColor", "SymbolColor", "JunctionColor", "LabelColor", "TextColor"};
  for (int i = 0; i < 5; ++i) gIniColors[i] = ReadInt(kSchematic, colorKeys[i], -1);
  gScreenPenWidth = ReadInt(kSchematic, "ScreenPenWidth", -1);
  gBackgroundColor = ReadInt(kSchematic, "BackgroundColor", -1);
  ReadFontSettings(gIniPath, kSchematic);
  gAutoSaveMode = ReadInt(kSchematic, "AutoSaveMode", 0);
  gAutoSaveInterval = ReadInt(kSchematic, "AutoSaveTimer", 15);
  gAutoSaveBeforeRun = ReadInt(kSchematic, "AutoSaveRun", 0);
  gCursorWireOption = ReadInt(kSchematic, "CursorWireOption", 1);
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) {
    char key[16];
    // Keys count from 1 and list slots from 0: RecentFile1 fills slot 0. An empty or missing key
    // leaves its slot untouched.
    std::snprintf(key, sizeof key, "RecentFile%d", i + 1);
    GetPrivateProfileString(kSchematic, key, "", buffer, 256, gIniPath);
    if (buffer[0] != '\0') SetRecentDocumentEntry(buffer, i);
  }
  ReadText(kJobStatus, "LastPath", gDocumentFolder, gDocumentFolder, sizeof gDocumentFolder);
  return 0;
}

int WriteEditorSettings() {
  // A document never saved has no file: it is neither a recent document nor the last job, which
  // the launcher would offer to open.
  const bool saved = FileIsThere(gDocumentPath) != FALSE;
  char full[512];
  // Makes the document path absolute and derives the folder from it, so a later start from another
  // working directory still finds both. If the path can't be resolved, both globals stay as they
  // are.
  if (GetFullPath(gDocumentPath, full, sizeof full)) {
    PathParts parts;
    SplitPath(full, &parts);
    FormatText(gDocumentFolder, sizeof gDocumentFolder, "%s%s", parts.drive, parts.folder);
    CopyText(gDocumentPath, full, sizeof gDocumentPath);
  }
  WritePrivateProfileString(kJobStatus, "WorkType", "0", gIniPath);
  // For an unsaved document the three entries of the previous job remain in the file.
  if (saved) {
    WritePrivateProfileString(kJobStatus, "LastPath", gDocumentFolder, gIniPath);
    WritePrivateProfileString(kJobStatus, "LastFile", gDocumentPath, gIniPath);
    WritePrivateProfileString(kJobStatus, "LastTitle", gTitleBlock.title, gIniPath);
  }
  WriteInt(kSuite, "SimulatorOption", gSimulatorEngine);
  WriteInt(kSchematic, "AutoJunctionMode", gAutoJunctionMode);
  WriteInt(kSchematic, "RubberBandMode", gRubberBandMode);
  // -1 means no colour was ever given; leaving the key out keeps it that way for the next read.
  if (gBackgroundColor != -1) WriteInt(kSchematic, "BackgroundColor", gBackgroundColor);
  WriteFontSettings(gIniPath, kSchematic);
  WriteInt(kSchematic, "AutoSaveMode", gAutoSaveMode);
  WriteInt(kSchematic, "AutoSaveTimer", gAutoSaveInterval);
  WriteInt(kSchematic, "AutoSaveRun", gAutoSaveBeforeRun);
  // Must come before the loop, which writes out gRecentDocuments as this call leaves it, and after
  // the path above was made absolute.
  AddRecentDocument();
  BOOL result = TRUE;
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "RecentFile%d", i + 1);
    result = WritePrivateProfileString(kSchematic, key, gRecentDocuments[i], gIniPath);
  }
  // The settings reach the file together, once.
  return WritePrivateProfileString(nullptr, nullptr, nullptr, gIniPath) && result;
}

void SaveMainWindowPlacement(HWND window) {
  // Beside the probe's viewer the editor holds only a part of its place for a while: the place kept
  // is the one from before that split, or every start would halve the window again.
  if (gProbeSplit.half > 0 && window != nullptr && window == gMainWindow) {
    ProfileChangeSet changes(gIniPath);
    WriteInt(kSchematic, "WindowShowMode", gProbeSplit.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (gProbeSplit.maximized) return;  // the last normal position stays in the file
    const RECT& r = gProbeSplit.editor;
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    WritePrivateProfileString(kSchematic, "WindowShowPos", text, gIniPath);
    return;
  }
  SavePlacement(window, "WindowShowMode", "WindowShowPos");
}

void RestoreMainWindowPlacement(HWND window) {
  // Without a stored mode the main window starts maximized, since 3 is SW_SHOWMAXIMIZED.
  int mode = ReadInt(kSchematic, "WindowShowMode", 3);
  if (mode == SW_SHOWNORMAL) {
    // The flag is cleared only if a rectangle was found; a normal mode with no position leaves the
    // start options as they were.
    if (RestoreNormalPlacement(window, "WindowShowPos")) gStartOptions &= ~START_MAXIMIZED;
  } else if (mode == SW_SHOWMAXIMIZED) {
    gStartOptions |= START_MAXIMIZED;
  }
}

void SaveProbeWindowPlacement(HWND window) {
  if (!gProbeLayoutChanged) return;
  SavePlacement(window, "ProbeWindowShowMode", "ProbeWindowShowPos");
}

void RestoreProbeWindowPlacement(HWND window) {
  // The default 0 selects neither branch, so until a probing placement has been saved the window
  // stays where it is.
  int mode = ReadInt(kSchematic, "ProbeWindowShowMode", 0);
  if (mode == SW_SHOWNORMAL) {
    if (RestoreNormalPlacement(window, "ProbeWindowShowPos")) gStartOptions &= ~START_MAXIMIZED;
  } else if (mode == SW_SHOWMAXIMIZED) {
    // Maximizes at once, where RestoreMainWindowPlacement only sets the start flag; the flag is
    // set here too, even for a null window.
    if (window != nullptr) ShowWindow(window, SW_SHOWMAXIMIZED);
    gStartOptions |= START_MAXIMIZED;
  }
}
