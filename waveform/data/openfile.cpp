/*
 * Opens a waveform data file chosen in a dialog, picked from the recent list or named by a caller,
 * and starts a plot from it. OpenDataFile asks what to clear, SetOutputFileNames derives the
 * companion file names, and LoadDataFile picks a reader by type number. The names travel through
 * globals, so they must be set before loading and cleared before being set. Plot work goes through
 * gViewerHooks, whose entries may be null. The recent list holds files opened earlier, and its
 * slots map to menu command ids from 4115.
 */
#include "data/openfile.h"

#include <cstring>
#include <fnmatch.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "data/complextext.h"
#include "data/csdf.h"
#include "data/directives.h"
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/probe.h"
#include "data/raw.h"
#include "data/runs.h"
#include "data/spice3listing.h"
#include "data/store.h"
#include "data/texttables.h"
#include "data/touchstone.h"
#include "data/wavefile.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

char gDataFileName[260];
char gRawFileName[260];
char gDecimatedFileName[260];
char gRunsFileName[260];
char gFormatFileBase[260];
char gHistoryFileBase[260];
char gLastWaveFile[260];
int gDataFileType = 0;
int gCurrentRun = -1;
// Newest first; an empty string marks a free slot.
char gRecentFiles[5][512];
int gRecentMenuItemCount = 0;
char gPlotTitle[128];
char gPlotSubtitle[128];

ViewerHooks gViewerHooks;
void (*gClearTraceListHook)() = nullptr;
int gPlotLoaded = 0;
int gTraceCount = 0;

namespace {

// Folders are cut off first so that a dot in a folder name is not taken for an extension:
// run.1/data has none. The result points into fileName at the dot, or is null.
const char* ExtensionOf(const char* fileName) {
  const char* slash = std::strrchr(fileName, '/');
  const char* name = slash ? slash + 1 : fileName;
  const char* backslash = std::strrchr(name, '\\');
  if (backslash) name = backslash + 1;
  return std::strrchr(name, '.');
}

// The derived name when it exists as written, else a file whose name differs only in case.
void DerivedName(char* path, const char* extension) {
  ReplaceFileExtension(path, extension);
  char found[260];
  if (FindFileNoCase(path, found, sizeof found)) CopyText(path, 260, found);
}

}  // namespace

// A name without an extension gets one appended. If the result and its terminator would not fit in
// size, path is left unchanged.
void wv::ReplaceFileExtension(char* path, const char* extension, int size) {
  std::string p(path);
  const char* ext = ExtensionOf(path);
  if (ext) p.resize(static_cast<std::size_t>(ext - path));
  p += extension;
  if (static_cast<int>(p.size()) < size) CopyText(path, static_cast<std::size_t>(size), p.c_str());
}

// Unknown or absent extensions give 0, the SPICE listing. Types 6 and 8 never come from here: they
// share .txt and .out with types 1 and 0, so a caller has to ask for them.
int GetDataFileType(const char* fileName) {
  if (!fileName) return 0;
  const char* ext = ExtensionOf(fileName);
  if (!ext) return 0;
  std::string e(ext + 1);
  for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (e == "OUT" || e == "LIS") return 0;
  if (e == "TXT" || e == "ASC") return 1;
  if (e == "RAW") return 2;
  if (e == "CSD" || e == "CSDF") return 3;
  // Only the first two letters count, so tr0 and ac1 both give 4.
  for (const char* p : {"AC", "SW", "TR", "MA", "MS", "MT"})
    if (e.rfind(p, 0) == 0) return 4;
  if (e == "SAV") return 5;
  if (e == "WAV") return 7;
  if (e == "LOG") return 9;
  if (e == "S1P" || e == "S2P" || e == "S3P" || e == "S4P") return 10;
  return 0;
}

int LoadTextDataFile(int takeHeaders) {
  char lines[4][128];
  int result = ReadTextDataFile(gDataFileName, lines[0], lines[1], lines[2], lines[3]);
  if (result > 0 && takeHeaders) {
    CopyText(gPlotTitle, sizeof gPlotTitle, lines[0]);
    CopyText(gDataXCaption, sizeof gDataXCaption, lines[1]);
    CopyText(gDataYCaption, sizeof gDataYCaption, lines[2]);
    CopyText(gPlotSubtitle, sizeof gPlotSubtitle, lines[3]);
  }
  return result;
}

// A negative type means the file name decides. Type 9 reads gRawFileName, so SetOutputFileNames
// must have run with the same type beforehand. Returns 0 when the store holds no vectors
// afterwards, whatever the reader reported.
int LoadDataFile(int type, int oldDataCleared) {
  if (!gDataFileName[0]) return 0;
  gDataFileType = type >= 0 ? type : GetDataFileType(gDataFileName);
  ShowStatusText("Reading file...");
  gLastWaveFile[0] = '\0';
  // Comparing this count after the read shows whether the reader has already told the user
  // something, so that a failure is not reported twice.
  const int messagesBefore = gViewerMessageCount;
  int result = 0;
  // An empty file is told as such by its name, whatever its kind (a run stopped before it wrote
  // anything leaves one); the reader of a LOG file reads the RAW file beside it.
  struct stat st {};
  // A file that stat cannot find passes through to its reader.
  if (gDataFileType != 9 && stat(gDataFileName, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    CloseStatusWindow();
    ShowViewerInfo("%s\nis empty: it holds no data points", gDataFileName);
    return 0;
  }
  switch (gDataFileType) {
    case 1: result = LoadTextDataFile(oldDataCleared); break;
    case 2: result = ReadSpice3RawFile(gDataFileName, 1); break;
    case 5: result = ReadProbeFile(gDataFileName); break;
    case 9: result = ReadRawFile(gRawFileName, 1); break;
    case 8: result = ReadXrozadAisting(gDataFileName); break;
    case 3:
    case 4: result = ReadCsdfFile(gDataFileName, 1); break;
    case 6: result = ReadComplexTextFile(gDataFileName, oldDataCleared); break;
    case 7:
      result = ReadWaveFile(gDataFileName);
      if (result > 0) CopyText(gLastWaveFile, sizeof gLastWaveFile, gDataFileName);
      break;
    case 10: result = ReadTouchstoneFile(gDataFileName, oldDataCleared); break;
    default: result = ReadRozadAisting(gDataFileName); break;
  }
  if ((gDataFileType == 0 || gDataFileType == 8) && result != 0 && gListingInfo.errorCount > 0 &&
      gViewerHooks.openViewStatusDialog)
    gViewerHooks.openViewStatusDialog(gViewerMainWindow);
  CloseStatusWindow();
  // A file that gave no data and no reason is refused with one, never opened as a blank plot.
  if (result <= 0 && gViewerMessageCount == messagesBefore)
    ShowViewerInfo("%s\nholds no data points: nothing to plot", gDataFileName);
  return gDataVectorCount > 0 ? result : 0;
}

// From /sim/amp.out come the folder /sim/, the bases amp.F and amp.W, and amp.RUNS, amp.SAV and
// amp.DEC.SAV beside it. A log file takes amp.RAW instead of amp.SAV and leaves the decimated name
// as it was. A name without an extension is given .out first.
void SetOutputFileNames(const char* fileName, int type) {
  CopyText(gDataFileName, sizeof gDataFileName, fileName);
  if (!ExtensionOf(gDataFileName)) ReplaceFileExtension(gDataFileName, ".out");
  char full[260];
  MakeFullPath(gDataFileName, full, sizeof full);
  std::string folder(full);
  std::size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  CopyText(gDataFolder, sizeof gDataFolder, folder.c_str());
  CopyText(gFormatFileBase, sizeof gFormatFileBase, gDataFileName);
  ReplaceFileExtension(gFormatFileBase, ".F");
  CopyText(gHistoryFileBase, sizeof gHistoryFileBase, gDataFileName);
  ReplaceFileExtension(gHistoryFileBase, ".W");
  // While a run of the list loads, the runs file stays the main data file's.
  if (!gLoadingRun) {
    CopyText(gRunsFileName, sizeof gRunsFileName, gDataFileName);
    DerivedName(gRunsFileName, ".RUNS");
  }
  CopyText(gRawFileName, sizeof gRawFileName, gDataFileName);
  bool log = type == 9 || (type < 0 && GetDataFileType(gDataFileName) == 9);
  if (log) {
    DerivedName(gRawFileName, ".RAW");
  } else {
    DerivedName(gRawFileName, ".SAV");
    CopyText(gDecimatedFileName, sizeof gDecimatedFileName, gDataFileName);
    ReplaceFileExtension(gDecimatedFileName, ".DEC.SAV");
  }
  // The hook runs once the names above are in place, so it can read them.
  if (gViewerHooks.dataFileNamed) gViewerHooks.dataFileNamed();
  RegisterProbeSource(gRawFileName);
}

void ResetFileNames() {
  gDataFileType = 0;
  gDataFileName[0] = gRawFileName[0] = gDecimatedFileName[0] = gRunsFileName[0] = gLastWaveFile[0] = '\0';
  if (!GetSystemTempFolder(gDataFolder, sizeof gDataFolder)) gDataFolder[0] = '\0';
  ResetProbeSources();
}

void ClearAllDataClasses() {
  // Classes at or beyond gDataClassCount do not exist yet and are skipped.
  for (int c : {1, 0, 2, 3})
    if (c < gDataClassCount) ClearDataClass(c);
}

// Returns 0 when nothing was loaded, 1 when the data was read while a plot stays up, and 2 when a
// new plot was started. A failed load does not undo earlier steps: data the user agreed to clear
// is gone, and the file globals already name the new file.
int OpenDataFile(HWND window, const char* fileName, int type, int changeToDataFolder) {
  int oldDataCleared = 0;
  bool keepPlot = false;
  // Whether the new file joins a data set that already exists (and so keeps its type).
  bool joins = gDataVectorCount > 0;
  if (gPlotLoaded) {
    if (AskViewerQuestion(0, "Do you want to clear plot?") == 1) {
      if (gViewerHooks.clearPlot) gViewerHooks.clearPlot();
    } else {
      // Keeping the plot also skips the question about old data, so the new file is added to what
      // is there.
      keepPlot = true;
    }
  }
  if (!keepPlot) {
    if (gDataVectorCount > 0) {
      if (AskViewerQuestion(0, "Clear old data?") == 1) {
        if (gViewerHooks.clearPlot) gViewerHooks.clearPlot();
        DeleteProbeTempCopies();
        // This empties the file names and the type, so it has to come before SetOutputFileNames
        // stores the new ones.
        ResetFileNames();
        if (gViewerHooks.clearPostprocessorState) gViewerHooks.clearPostprocessorState();
        ClearHandedDirectives();
        ClearAllDataClasses();
        ClearUserParameters();
        ResetListingInfo();
        ResetRunTable();
        gCurrentRun = -1;
        oldDataCleared = 1;
        joins = false;
      }
    }
    if (gViewerHooks.freeChartSetupList) gViewerHooks.freeChartSetupList();
  }
  SetOutputFileNames(fileName, type);
  if (changeToDataFolder && gDataFolder[0] && chdir(gDataFolder) != 0) {
    // The folder stays as it was; the file is opened by its full name anyway.
  }
  // LoadDataFile overwrites gDataFileType; when the file joins existing data, the type of the
  // earlier set is put back after a successful load.
  int rememberedType = gDataFileType;
  gRunTag[0] = '\0';
  // A file that starts a new data set (the old one cleared, or none there) brings its own header
  // texts; one that joins kept data leaves the titles shown.
  if (LoadDataFile(type, oldDataCleared || !joins) == 0) return 0;
  if (!oldDataCleared && joins) gDataFileType = rememberedType;
  if (gTraceCount == 0 && gViewerHooks.clearPlot) gViewerHooks.clearPlot();
  if (gPlotLoaded) return 1;
  if (gViewerHooks.resetPlotWindowState) gViewerHooks.resetPlotWindowState(window);
  if (gViewerHooks.applyAutoplotSettings) gViewerHooks.applyAutoplotSettings();
  if (gViewerHooks.selectAnalysis) {
    // Zero leads to an empty probe plot and a positive choice to the autoplot; a negative one
    // draws neither, though the result is still 2.
    int chosen = gViewerHooks.selectAnalysis(1);
    if (chosen == 0 && gViewerHooks.newProbePlot) gViewerHooks.newProbePlot(window);
    else if (chosen > 0 && gViewerHooks.loadAutoplotAndDraw) gViewerHooks.loadAutoplotAndDraw(0);
  }
  return 2;
}

// Only result 1 is announced.
int OpenDataFileWithNotice(HWND window, const char* fileName, int type, int changeToDataFolder) {
  int result = OpenDataFile(window, fileName, type, changeToDataFolder);
  if (result == 1) ShowViewerInfo("Finished reading file:\n%s", fileName);
  return result;
}

namespace {
// Whether the file's name matches a pattern of the filter (1-based index) of a filter list.
bool NameMatchesFilter(const char* filters, int index, const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  const char* entry = filters;
  for (int k = 1; *entry; ++k) {
    const char* patterns = entry + std::strlen(entry) + 1;
    if (k == index) {
      std::string list(patterns);
      std::size_t from = 0;
      while (from <= list.size()) {
        std::size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        if (fnmatch(list.substr(from, end - from).c_str(), base, FNM_CASEFOLD) == 0) return true;
        from = end + 1;
      }
      return false;
    }
    entry = patterns + std::strlen(patterns) + 1;
  }
  return false;
}
}  // namespace

void ChooseAndOpenDataFile(HWND window) {
  // The order is tied to the type numbers: filter n selects type n - 1 for 1 to 11, so Touchstone,
  // the eleventh, is type 10. A filter inserted in the middle would send files to the wrong
  // reader. The last filter, all files, leaves the type to the name.
  static const char kFilters[] =
      "SPICE output files (*.out,*.lis)\0*.out;*.lis\0"
      "Text data files (*.txt,*.asc,*.csv)\0*.txt;*.asc;*.csv\0"
      "XSPICE/SPICE3 RAW files (*.raw)\0*.raw\0"
      "CSDF files (*.csd,*.csdf,*.txt)\0*.csd;*.csdf;*.txt\0"
      "HSPICE CSDF files (*.ac?,*.sw?,*.tr?,*.ma?,*.ms?,*.mt?)\0*.ac?;*.sw?;*.tr?;*.ma?;*.ms?;*.mt?\0"
      "Orvantis .PROBE data files (*.sav)\0*.sav\0"
      "Complex data text files (*.txt)\0*.txt\0"
      "Audio wave files (*.wav)\0*.wav\0"
      "XSPICE/SPICE3 .PRINT output files (*.out)\0*.out\0"
      "LTspice log output files (*.log)\0*.log\0"
      "Touchstone s-parameter files (*.s1p,*.s2p,*.s3p,*.s4p)\0*.s1p;*.s2p;*.s3p;*.s4p\0"
      "All files(*.*)\0*.*\0";
  char file[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Open Data File";
  ofn.lpstrDefExt = "OUT";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (GetOpenFileName(&ofn)) {
    // This records the file that is open now, not the one just chosen, so it must run before
    // OpenDataFile replaces gDataFileName.
    AddRecentFile();
    int type = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= 11 ? static_cast<int>(ofn.nFilterIndex) - 1 : -1;
    // A filter the user chose decides the reader; the one the dialog starts with does not
    // override a name typed with another extension (a .raw file): that file is read by its name.
    if (ofn.nFilterIndex == 1 && !NameMatchesFilter(kFilters, 1, file)) type = -1;
    OpenDataFileWithNotice(window, file, type, 0);
  } else {
    // The code is zero when the user merely cancelled, which needs no message.
    DWORD code = CommDlgExtendedError();
    if (code) ShowViewerError(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
  }
}

// The chosen file leaves the list as it becomes the current one, and the file open until now takes
// the top. With A, B, C listed and D open, choosing B leaves D, A, C. The name is copied first
// because its slot is emptied before the open.
void OpenRecentFile(int commandId, HWND window) {
  int slot = commandId - 4115;
  if (slot < 0 || slot > 4) return;
  char name[512];
  CopyText(name, sizeof name, gRecentFiles[slot]);
  gRecentFiles[slot][0] = '\0';
  AddRecentFile();
  OpenDataFileWithNotice(window, name, -1, 1);
}

// Closes gaps while keeping the order. The target never runs ahead of the source, so no entry is
// overwritten before it has been read.
void CompactRecentFiles() {
  int to = 0;
  for (int from = 0; from < 5; ++from) {
    if (!gRecentFiles[from][0]) continue;
    if (from != to) {
      CopyText(gRecentFiles[to], 512, gRecentFiles[from]);
      gRecentFiles[from][0] = '\0';
    }
    ++to;
  }
}

// Puts the current file on top and drops its older entries, found by the name as given or by the
// full path, ignoring case. With A to E listed and C current, the result is C, A, B, D, E. If all
// five slots hold other files, the last one falls off.
void AddRecentFile() {
  if (!gDataFileName[0]) return;
  char full[512];
  MakeFullPath(gDataFileName, full, sizeof full);
  for (int i = 0; i < 5; ++i) {
    if (EqualNoCase(gRecentFiles[i], gDataFileName) || EqualNoCase(gRecentFiles[i], full)) {
      if (i == 0) return;
      gRecentFiles[i][0] = '\0';
    }
  }
  CompactRecentFiles();
  // Going from the end keeps each entry until it has been copied down.
  for (int i = 4; i > 0; --i) CopyText(gRecentFiles[i], 512, gRecentFiles[i - 1]);
  CopyText(gRecentFiles[0], 512, gDataFileName);
}

void SetRecentFileEntry(const char* name, int slot) {
  if (slot >= 0 && slot < 5) CopyText(gRecentFiles[slot], 512, name);
}

// The out buffer must hold 512 characters; it is left untouched for a slot outside 0 to 4.
void GetRecentFileEntry(char* out, int slot) {
  if (slot >= 0 && slot < 5) CopyText(out, 512, gRecentFiles[slot]);
}

// Old items are deleted by command id before the current ones are appended. The ids are those
// OpenRecentFile decodes, so both must use the same base.
void UpdateRecentFilesMenu(HMENU menu) {
  HMENU file = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!file) return;
  for (int i = 0; i < gRecentMenuItemCount; ++i) DeleteMenu(file, static_cast<UINT>(4115 + i), MF_BYCOMMAND);
  gRecentMenuItemCount = 0;
  for (int slot = 0; slot < 5; ++slot) {
    if (!gRecentFiles[slot][0]) continue;
    AppendMenu(file, MF_STRING, static_cast<UINT_PTR>(4115 + slot), gRecentFiles[slot]);
    // This is the highest used slot plus one, not a number of items: with slots 0 and 2 filled it
    // is 3, so the next update also reaches id 4117.
    gRecentMenuItemCount = slot + 1;
  }
}
