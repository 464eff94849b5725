// Reading and writing the viewer's keys of ORVANTIS.INI and the main window placement.
#include "viewer/settings.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "data/openfile.h"
#include "data/store.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/winuser.h"
#include "viewer/axes.h"
#include "viewer/fonts.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/plots.h"
#include "viewer/render.h"
#include "viewer/text.h"

// Moves settings between ORVANTIS.INI and the viewer's global variables, and saves and restores
// the main window's placement. LocateIniFile has to run first, since the reads and writes here go
// through gIniFilePath. ReadViewerSettings passes the present value of a variable as the default
// for most keys, so the initial values below stand until the file has an entry.
// WriteViewerSettings does not itself write back every key that is read; the trace colours, for
// example, are only read.
char gIniFilePath[512] = "";
char gCalculatorCommand[256] = "CALC";
// Holds the command already wrapped in double quotes, or stays empty when the file names none.
char gPdfViewCommand[512] = "";
int gScreenRenderModeSetting = 0;
short gPrinterPaperOrient = 2;
int gSaveTraceHistory = 0;
int gKeepOutFileHistory = 0;
int gAutoRecallFormat = 0;
int gCopyClipboardMetafileFormat = 0;
int gHistoryMaxKeep = 10;
int gCursorStyles[2] = {0, 1};
int gDebugLogOption = 0;
int gAutoCloseOption = 1;
int gWaveFileSampleRate = 22000;
int gFftMaxSampleSizeN2 = 25;
// The rows are WMF and EMF and the columns Mode, W, H and Mono, in the order MetafileKey builds
// the key names; the two must change together.
int gMetafileSettings[2][4] = {{0, 6000, 4500, 0}, {0, 15000, 10500, 0}};
char gRecentExpressions[5][512] = {};
int gRecentExpressionCount = 0;
int gStartMaximized = 0;
const char* gViewerSettingsSection = "Kelvane";
// When nonzero, the recent files and the debug log option are left out of reading, and the recent
// files and metafile settings out of writing.
int gEmbeddedViewer = 0;

namespace {

constexpr const char* kSuite = "Orvantis";

// A missing key returns current, so the caller's variable keeps its value. The profile call
// returns an unsigned number; the cast brings negative entries back.
int ReadInt(const char* key, int current) {
  return static_cast<int>(GetPrivateProfileInt(gViewerSettingsSection, key, current, gIniFilePath));
}

// A value outside low..high is replaced by fallback, not clamped: a PrinterFontRatio of 600 keeps
// the present ratio, while a PrintGridLineThick of 50 becomes 1.
int ReadRanged(const char* key, int current, int low, int high, int fallback) {
  int v = ReadInt(key, current);
  return v >= low && v <= high ? v : fallback;
}

// A missing or empty entry leaves out untouched, so an empty value in the file cannot clear a
// default.
void ReadString(const char* section, const char* key, char* out, int size) {
  char buffer[1024] = "";
  GetPrivateProfileString(section, key, "", buffer, sizeof buffer, gIniFilePath);
  if (buffer[0]) wv::CopyText(out, static_cast<std::size_t>(size), buffer);
}

void WriteInt(const char* key, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileString(gViewerSettingsSection, key, text, gIniFilePath);
}

// WMFMetaFileMode ... EMFMetaFileMono
std::string MetafileKey(int kind, int field) {
  // Neither index is checked: kind must be 0 or 1 and field 0 to 3. For example, (1, 2) gives
  // "EMFMetaFileH".
  static const char* const kinds[2] = {"WMF", "EMF"};
  static const char* const fields[4] = {"Mode", "W", "H", "Mono"};
  return std::string(kinds[kind]) + "MetaFile" + fields[field];
}

bool Readable(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

// Tries the viewer's folder first, then the Windows folder. The second path is taken without a
// test for readability, so gIniFilePath may name a file that cannot be opened.
void LocateIniFile() {
  char candidate[600];
  // No separator is added here, so gViewerFolder must end with one.
  std::snprintf(candidate, sizeof candidate, "%sORVANTIS.INI", gViewerFolder);
  FindFileNoCase(candidate, gIniFilePath, sizeof gIniFilePath);
  if (Readable(gIniFilePath)) return;
  char folder[257];
  UINT n = GetWindowsDirectory(folder, 256);
  // A result of 0 means failure, and one of 256 or more means that the path did not fit the
  // buffer.
  if (n == 0 || n >= 256) {
    ShowViewerError(0, "Cannot open ORVANTIS.INI configuration file");
    return;
  }
  folder[n] = '\0';
  std::snprintf(candidate, sizeof candidate, "%s/ORVANTIS.INI", folder);
  FindFileNoCase(candidate, gIniFilePath, sizeof gIniFilePath);
}

// Page Setup's margins of an earlier session: four percentages (left, right, top, bottom) as
// the dialog takes them; a damaged value leaves the defaults.
static void ReadPageMargins() {
  char text[128] = "";
  GetPrivateProfileString(gViewerSettingsSection, "PageMargins", "", text, sizeof text, gIniFilePath);
  if (!text[0]) return;
  // The numbers are collected here and copied only after all four have passed, so a bad entry
  // never changes just some of the margins.
  double v[4];
  const char* p = text;
  for (double& m : v) {
    char* end = nullptr;
    m = std::strtod(p, &end);
    // Written as a negated range so that NaN, which strtod accepts as input, is refused too.
    if (end == p || !(m >= 0 && m <= 100)) return;
    p = end;
  }
  // Opposite margins must leave some of the page: "60 40 5 5" is refused because left and right
  // add up to 100.
  if (v[0] + v[1] >= 100 || v[2] + v[3] >= 100) return;
  // The file holds percentages and gPageMargins fractions, so 10 becomes 0.1.
  for (int k = 0; k < 4; ++k) gPageMargins[k] = v[k] / 100;
  // Without this flag WriteViewerSettings would remove the margins from the file again.
  wv::gPageMarginsUserSet = 1;
}

int ReadViewerSettings() {
  ReadString(kSuite, "CalculatorCommand", gCalculatorCommand, sizeof gCalculatorCommand);
  // The precision of 509 characters, two quotes and the terminating zero exactly fill the 512
  // bytes of gPdfViewCommand.
  char pdf[512] = "";
  ReadString(kSuite, "PDFViewCommand", pdf, sizeof pdf);
  // Wrapped in quotes it must still fit; a longer command is cut.
  if (pdf[0]) std::snprintf(gPdfViewCommand, sizeof gPdfViewCommand, "\"%.509s\"", pdf);

  PlotOptions& o = gSavedPlotOptions;
  o.areaShape = ReadInt("PlotArea", o.areaShape);
  o.gridMode = ReadInt("FmtGridMode", o.gridMode);
  o.plottingMode = ReadInt("FmtPlotMode", o.plottingMode);
  o.direction = ReadInt("FmtPlotDir", o.direction);
  o.runInfo = ReadInt("FmtRunInfo", o.runInfo);
  o.traceInfo = ReadInt("FmtTraceInfo", o.traceInfo);
  o.labelTraces = ReadInt("LabelTraceMode", o.labelTraces);
  gCursorStyles[0] = ReadInt("Cursor1Style", gCursorStyles[0]);
  gCursorStyles[1] = ReadInt("Cursor2Style", gCursorStyles[1]);
  int mode = ReadInt("DisplayMode", gSavedDisplayMode);
  // A stored 2 is taken as 1. Any other value outside 0, 1, 3 and 4 is ignored and the saved mode
  // stays.
  if (mode == 2) mode = 1;
  if (mode == 0 || mode == 1 || mode == 3 || mode == 4) gSavedDisplayMode = mode;
  gDisplayMode = gSavedDisplayMode;
  gScreenRenderModeSetting = ReadInt("DisplayRenderMode", gScreenRenderModeSetting);
  gRenderMode = gScreenRenderModeSetting;
  gPrinterFontRatio = ReadRanged("PrinterFontRatio", gPrinterFontRatio, 2, 499, gPrinterFontRatio);
  gPrinterPaperOrient = static_cast<short>(ReadInt("PrinterPaperOrient", gPrinterPaperOrient));
  gSaveTraceHistory = ReadInt("SaveTraceHistory", gSaveTraceHistory);
  gKeepOutFileHistory = ReadInt("KeepOutFileHistory", gKeepOutFileHistory);
  gPrintGridLineStyle = ReadInt("PrintGridLineStyle", gPrintGridLineStyle);
  gPrintGridLineThick = ReadRanged("PrintGridLineThick", gPrintGridLineThick, 1, 20, 1);
  gAutoRecallFormat = ReadInt("AutoRecallFormat", gAutoRecallFormat);
  gCopyClipboardMetafileFormat = ReadInt("CopyClipboardMetafileFormat", gCopyClipboardMetafileFormat);
  gHistoryMaxKeep = ReadRanged("HistoryMaxKeep", gHistoryMaxKeep, 0, 100, gHistoryMaxKeep);
  gPrintMonochrome = ReadInt("PrintMonochrome", gPrintMonochrome);
  // Empty entries are skipped and the rest close up: with only keys 1 and 3 filled, they land at
  // indexes 0 and 1 and the count is 2.
  gRecentExpressionCount = 0;
  for (int i = 1; i <= 5; ++i) {
    char key[32], value[512] = "";
    std::snprintf(key, sizeof key, "LastUserExpression%d", i);
    GetPrivateProfileString(gViewerSettingsSection, key, "", value, sizeof value, gIniFilePath);
    if (value[0]) wv::CopyText(gRecentExpressions[gRecentExpressionCount++], 512, value);
  }
  for (int i = 0; i < 12; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "PrintTraceColor%d", i + 1);
    gPrintTraceColors[i] = ReadRanged(key, gPrintTraceColors[i], 0, 15, gPrintTraceColors[i]);  // an index into the 16 colours
  }
  for (int i = 0; i < 12; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "ScreenTraceColor%d", i + 1);
    gScreenTraceColors[i] = ReadRanged(key, gScreenTraceColors[i], 0, 15, gScreenTraceColors[i]);  // an index into the 16 colours
  }
  // Read a second time, now from the viewer's own section, so an entry there wins over the one in
  // the shared section.
  ReadString(gViewerSettingsSection, "CalculatorCommand", gCalculatorCommand, sizeof gCalculatorCommand);
  gAutoCloseOption = ReadInt("AutoCloseOption", gAutoCloseOption);
  ReadPlotFontSettings(gIniFilePath, gViewerSettingsSection);
  // The editor's waveform window keeps no recent files and no debug log.
  for (int i = 1; i <= 5 && !gEmbeddedViewer; ++i) {
    char key[32], value[256] = "";
    std::snprintf(key, sizeof key, "RecentFile%d", i);
    GetPrivateProfileString(gViewerSettingsSection, key, "", value, sizeof value, gIniFilePath);
    // Unlike the expressions above, a recent file keeps the slot of its key number even when an
    // earlier key is empty.
    if (value[0]) SetRecentFileEntry(value, i - 1);
  }
  if (!gEmbeddedViewer) gDebugLogOption = ReadInt("DebugLogOption", gDebugLogOption);
  for (int k = 0; k < 2; ++k)
    for (int f = 0; f < 4; ++f) gMetafileSettings[k][f] = ReadInt(MetafileKey(k, f).c_str(), gMetafileSettings[k][f]);
  ReadPageMargins();
  gWaveFileSampleRate = ReadRanged("WaveFileSampleRate", gWaveFileSampleRate, 101, 149999, gWaveFileSampleRate);
  gFftMaxSampleSizeN2 = ReadRanged("FFTMaxSampleSizeN2", gFftMaxSampleSizeN2, 2, 29, gFftMaxSampleSizeN2);
  return gFftMaxSampleSizeN2;
}

void WriteViewerSettings() {
  // Declared before the first write so that its lifetime spans all of them, including those before
  // the early return for the embedded viewer.
  ProfileChangeSet changes(gIniFilePath);
  const PlotOptions& o = gSavedPlotOptions;
  WriteInt("PlotArea", o.areaShape);
  WriteInt("LabelTraceMode", o.labelTraces);
  WriteInt("FmtGridMode", o.gridMode);
  WriteInt("FmtPlotMode", o.plottingMode);
  WriteInt("FmtPlotDir", o.direction);
  WriteInt("FmtRunInfo", o.runInfo);
  WriteInt("FmtTraceInfo", o.traceInfo);
  WriteInt("Cursor1Style", gCursorStyles[0]);
  WriteInt("Cursor2Style", gCursorStyles[1]);
  WriteInt("DisplayMode", gSavedDisplayMode);
  // Stores the mode in use, not gScreenRenderModeSetting, so a change made while running carries
  // over to the next start.
  WriteInt("DisplayRenderMode", gRenderMode);
  WriteInt("SaveTraceHistory", gSaveTraceHistory);
  WriteInt("KeepOutFileHistory", gKeepOutFileHistory);
  WritePrivateProfileString(gViewerSettingsSection, "LastSessionFile", gDataFileName, gIniFilePath);
  WriteInt("AutoRecallFormat", gAutoRecallFormat);
  WriteInt("AutoCloseOption", gAutoCloseOption);
  for (int i = 0; i < gRecentExpressionCount && i < 5; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "LastUserExpression%d", i + 1);
    WritePrivateProfileString(gViewerSettingsSection, key, gRecentExpressions[i], gIniFilePath);
  }
  WritePlotFontSettings(gIniFilePath, gViewerSettingsSection);
  // Margins typed in Page Setup are kept for the next session; the defaults are not written.
  char margins[128] = "";
  if (wv::gPageMarginsUserSet)
    std::snprintf(margins, sizeof margins, "%.6g %.6g %.6g %.6g", gPageMargins[0] * 100, gPageMargins[1] * 100,
                  gPageMargins[2] * 100, gPageMargins[3] * 100);
  // A null value deletes the key, so the next session finds no entry and starts from the default
  // margins.
  WritePrivateProfileString(gViewerSettingsSection, "PageMargins", margins[0] ? margins : nullptr, gIniFilePath);
  // The keys below keep what the file already holds when the viewer is embedded.
  if (gEmbeddedViewer) return;
  AddRecentFile();
  for (int i = 0; i < 5; ++i) {
    char key[32], value[512];
    std::snprintf(key, sizeof key, "RecentFile%d", i + 1);
    GetRecentFileEntry(value, i);
    WritePrivateProfileString(gViewerSettingsSection, key, value, gIniFilePath);
  }
  for (int k = 0; k < 2; ++k)
    for (int f = 0; f < 4; ++f) WriteInt(MetafileKey(k, f).c_str(), gMetafileSettings[k][f]);
}

void RestoreWindowPlacement(HWND window) {
  // With no stored mode the default of 3 makes the window start maximized. Modes other than 1 and
  // 3 change nothing here.
  int mode = ReadInt("WindowShowMode", 3);
  char position[256] = "";
  GetPrivateProfileString(gViewerSettingsSection, "WindowShowPos", "", position, sizeof position, gIniFilePath);
  if (mode == 3) {
    gStartMaximized = 1;
  } else if (mode == 1 && position[0]) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Four coordinates of a plausible screen; a damaged value leaves the window where it is.
    long v[4] = {0, 0, 0, 0};
    const char* p = position;
    for (long& n : v) {
      char* end = nullptr;
      n = std::strtol(p, &end, 10);
      // Returns before anything is applied, so neither the window nor gStartMaximized changes. "10
      // 20 abc" stops at the third number, where strtol consumes nothing.
      if (end == p || n < -100000 || n > 100000) return;
      p = end;
    }
    const int l = static_cast<int>(v[0]), t = static_cast<int>(v[1]), r = static_cast<int>(v[2]),
              b = static_cast<int>(v[3]);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{l, t, r, b};
    SetWindowPlacement(window, &placement);
    gStartMaximized = 0;
  }
}

void SaveWindowPlacement(HWND window) {
  ProfileChangeSet changes(gIniFilePath);
  WINDOWPLACEMENT placement{};
  // Windows requires the structure's length to be set before the call.
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) {
    // Mode 0 matches no case in RestoreWindowPlacement, so the next start leaves the window where
    // it was created.
    WritePrivateProfileString(gViewerSettingsSection, "WindowShowMode", "0", gIniFilePath);
    WritePrivateProfileString(gViewerSettingsSection, "WindowShowPos", "", gIniFilePath);
    return;
  }
  WriteInt("WindowShowMode", static_cast<int>(placement.showCmd));
  // The rectangle is written only for a normal window. After a maximized session the file keeps
  // the older position, which RestoreWindowPlacement does not use while the mode is 3.
  if (placement.showCmd == 1) {
    char text[64];
    const RECT& r = placement.rcNormalPosition;
    // Written as left, top, right, bottom, the order in which RestoreWindowPlacement parses them.
    std::snprintf(text, sizeof text, "%d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    WritePrivateProfileString(gViewerSettingsSection, "WindowShowPos", text, gIniFilePath);
  }
}
