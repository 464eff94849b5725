// Starting the other programs on the document's files: the simulator on the netlist (one run or
// the next of a multiple/parallel series), the text editor, output browser, waveform viewer and
// model database browser, and deleting what the simulator leaves behind. Programs are started
// detached and never waited for; their end reaches the editor as a registered message.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/autosave.h"
#include "core/documents.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/netlist.h"
#include "netlist/setup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/winuser.h"
#include "probe/probe.h"

int gDeleteSimFileGroups[5] = {1, 1, 1, 1, 1};

namespace {

const char kModelDatabaseProgram[] = "quorvellxd.exe";
const char* const kEngineNames[4] = {"Orvantis", "XSPICE", "LTspice", "Other"};

// The file as it lies on disk: the programs that write the listing, data and map files name them in
// their own letter case, so a name that differs only in case is the same file.
std::string OnDisk(const char* path) {
  char found[1024];
  FindFileNoCase(path, found, sizeof found);
  return found;
}

bool Exists(const char* path) { return path != nullptr && path[0] != '\0' && access(OnDisk(path).c_str(), F_OK) == 0; }

void MakeDocumentFolderCurrent() {
  if (gDocumentFolder[0] != '\0') SetCurrentDirectory(gDocumentFolder);
}

// The netlist path with its extension replaced ("x.CIR" -> "x.OUT", "x.3.OUT" with a number).
std::string NetlistSibling(const char* extension) {
  char path[sizeof gCompanionNames.netlist];
  CopyText(path, gCompanionNames.netlist, sizeof path);
  ReplaceFileExtension(path, extension, sizeof path);
  return path;
}

// A path as one argument between double quotes. The command line is split as the suite's programs
// expect (a quote preceded by a backslash is kept, backslashes before a quote are halved), so a
// quote or trailing backslashes in a path cannot end the argument early or add arguments.
std::string QuotedArgument(const char* path) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char* p = path; *p != '\0'; p++) {
    if (*p == '\\') {
      backslashes++;
      continue;
    }
    if (*p == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += *p;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

std::string Quoted(const char* command, const char* path) { return std::string(command) + " " + QuotedArgument(path); }

// When the netlist file was last written; the oldest time when there is none.
std::filesystem::file_time_type NetlistWriteTime() {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(gCompanionNames.netlist, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

// Starts a command line; reports the common error when it fails. The result of WinExec.
UINT Start(const std::string& commandLine, UINT show, bool reportFailure = true) {
  const UINT result = WinExec(commandLine.c_str(), show);
  if (result < 32 && reportFailure)
    ShowErrorMessage(0, "Command: %s failed.\nError code %d", commandLine.c_str(), static_cast<int>(result));
  return result;
}

// A program started on one of the document's files; nothing without a file name.
void StartOnFile(const char* command, const char* path, UINT show = SW_SHOW, bool ignoreTaskDone = true) {
  if (path == nullptr || path[0] == '\0') return;
  MakeDocumentFolderCurrent();
  gIgnoreNextTaskDone = 0;
  if (Start(Quoted(command, OnDisk(path).c_str()), show) >= 32 && ignoreTaskDone) gIgnoreNextTaskDone = 1;
}

// The listing of the chosen engine: LTspice writes a log, the others an output listing.
const char* ListingPath() {
  return gSimulatorEngine == 2 ? gCompanionNames.ltspiceLog : gCompanionNames.listing;
}

// Switches off the bias displays, whose values the new run makes stale.
void ClearBiasDisplays() {
  int* displays[3] = {&gShowBiasVoltage, &gShowBiasCurrent, &gShowBiasPower};
  for (int* shown : displays) {
    if (!*shown) continue;
    *shown = 0;
    FreeBiasData();
    if (gNodeNameMode == 2) gNodeNameMode = 0;
    InvalidateSheetWindow();
  }
}

void ReportSimulatorStartFailure(const std::string& commandLine, UINT result) {
  const int code = static_cast<int>(result);
  if (result == 0 || result == 2) {
    const char* file = gSimulatorEngine == 1 ? gXspiceCommand : gBuiltinSimulatorProgram;
    ShowErrorMessage(0, "Simulation command failed: %s\nError code %d\nCannot find/run simulator file %s",
                     commandLine.c_str(), code, file);
  } else {
    ShowErrorMessage(0, "Run command failed: %s\nError code %d", commandLine.c_str(), code);
  }
}

// Engines that run to the end before the listing is looked at: the wait cursor and status texts,
// then the command; true when it started.
bool StartAndWait(const std::string& commandLine) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetStatusPaneText(0, "Waiting for simulation to finish...", 0);
  ShowStatusMessage("Running simulation...");
  const UINT result = Start(commandLine, SW_SHOW);
  RefreshStatusPanes();
  SetCursor(previous);
  return result >= 32;
}

void StartSimulator(int batch) {
  if (gSimulatorProgram[0] == '\0') SelectSimulatorProgram();
  const std::string base = Quoted(gSimulatorProgram, gCompanionNames.netlist);
  gIgnoreNextTaskDone = 0;
  // An engine without a command would start the netlist itself: reported as a program not found.
  if (gSimulatorProgram[0] == '\0') {
    ShowErrorMessage(0, "Command: %s failed.\nError code %d", base.c_str(), 2);
    return;
  }
  bool started = false;
  bool waited = false;
  switch (gSimulatorEngine) {
    case 2:
      if (!gLtspiceBatchMode) {
        started = Start(base + " -ascii", SW_SHOW) >= 32;
      } else {
        started = StartAndWait(base + " -b -ascii");
        waited = true;
      }
      break;
    case 3:
      started = StartAndWait(base);
      waited = true;
      break;
    default: {
      std::string commandLine = base;
      if (!batch) {
        commandLine += " -QVS";
      } else if (gParallelRunCount < 1) {
        commandLine += " -batch";
      } else {
        commandLine += " -batch -run:" + std::to_string(gParallelRunCount + 1);
      }
      const UINT result = WinExec(commandLine.c_str(), SW_SHOW);
      started = result >= 32;
      // The suite's simulator reports the end of an interactive run to the editors.
      if (started && !batch) gAwaitingSimulationDone = 1;
      if (!started) ReportSimulatorStartFailure(commandLine, result);
      break;
    }
  }
  if (started) gIgnoreNextTaskDone = 1;
  // A program that has finished when the start returns leaves its listing for the viewer.
  if (started && waited && !batch && Exists(ListingPath())) {
    gIgnoreNextTaskDone = 0;
    if (Start(Quoted(gPostProcessorCommand, OnDisk(ListingPath()).c_str()), SW_SHOWMAXIMIZED) >= 32) gIgnoreNextTaskDone = 1;
  }
}

void DeleteIfPresent(const std::string& path) { DeleteFile(path.c_str()); }

void DeleteNumbered(const char* format, int from, int to) {
  for (int n = from; n <= to; n++) {
    char extension[16];
    std::snprintf(extension, sizeof extension, format, n);
    DeleteIfPresent(NetlistSibling(extension));
  }
}

INT_PTR NetlistOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemInt(dialog, 101, static_cast<UINT>(gPageInfo[gCurrentPage].firstNode), TRUE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        BOOL ok = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(dialog, 101, &ok, TRUE));
        if (ok && value != gPageInfo[gCurrentPage].firstNode) {
          gPageInfo[gCurrentPage].firstNode = value;
          gFirstNodeNumber = value;
          gDocumentModified++;
          if (gBlockList != nullptr) {
            gBlockList->firstNode = value;
            gBlockList->renumber = 1;
          }
        }
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR DeleteFilesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < 5; i++) CheckDlgButton(dialog, 101 + i, gDeleteSimFileGroups[i] ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        for (int i = 0; i < 5; i++) gDeleteSimFileGroups[i] = IsDlgButtonChecked(dialog, 101 + i) == BST_CHECKED;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void RunSimulation(int batch) {
  if (gCompanionNames.netlist[0] == '\0') return;
  if (gConfirmSimulatorBeforeRun && gSimulatorEngine != 0) {
    gConfirmSimulatorBeforeRun = 0;
    const int engine = gSimulatorEngine >= 0 && gSimulatorEngine < 4 ? gSimulatorEngine : 3;
    if (AskQuestion(1, "Simulator selected is %s\nDo you want to run simulation?", kEngineNames[engine]) != 1) return;
  }
  if (gAutoSaveBeforeRun) AutoSaveNow();
  MakeDocumentFolderCurrent();
  DeleteIfPresent(NetlistSibling(".OPB"));
  ClearBiasDisplays();
  DeleteIfPresent(gCompanionNames.commandFile);
  if (!batch) {
    DeleteIfPresent(gCompanionNames.runList);
    gParallelRunCount = 0;
  }
  char netlist[sizeof gCompanionNames.netlist];
  CopyText(netlist, gCompanionNames.netlist, sizeof netlist);
  const auto written = NetlistWriteTime();
  const int compiled = CompileNetlist(0);
  CopyText(gCompanionNames.netlist, netlist, sizeof gCompanionNames.netlist);
  if (compiled == -1) return;
  // An empty circuit is still simulated, but a netlist that could not be written is not: the
  // simulator would run an older one as if it were this one.
  if (compiled == 0 && NetlistWriteTime() == written) return;
  ShowStatusMessage("Loading simulator module...");
  if (!batch) PostMessage(HWND_BROADCAST, gEditorSimulationMessage, 1, 0);
  StartSimulator(batch);
  CloseStatusMessage();
}

void RunNextParallelSimulation() {
  if (gParallelRunCount < 0) {
    ShowInfoMessage("You must run a simulation before using this command");
    return;
  }
  if (gCompanionNames.netlist[0] == '\0') return;
  const int run = ++gParallelRunCount;
  char saved[sizeof gCompanionNames.netlist];
  CopyText(saved, gCompanionNames.netlist, sizeof saved);
  char extension[24];
  std::snprintf(extension, sizeof extension, ".%d.OUT", run + 1);
  const std::string listing = NetlistSibling(extension);
  std::snprintf(extension, sizeof extension, ".%d.CIR", run + 1);
  CopyText(gCompanionNames.netlist, NetlistSibling(extension).c_str(), sizeof gCompanionNames.netlist);
  MakeDocumentFolderCurrent();
  // The list grows by a line: written as a new file beginning with the list there and renamed
  // into place, so a link under the list's name is replaced, never appended to.
  char scratch[MAX_PATH];
  FILE* runs = OpenReplacement(gCompanionNames.runList, gCompanionNames.runList, scratch, sizeof scratch);
  if (runs != nullptr) std::fprintf(runs, "%s\n", listing.c_str());
  if (runs == nullptr || !CommitReplacement(runs, scratch, gCompanionNames.runList)) {
    ShowErrorMessage(0, "Cannot open multiple/parallel runs info file:\n%s", gCompanionNames.runList);
  } else {
    RunSimulation(1);
  }
  CopyText(gCompanionNames.netlist, saved, sizeof gCompanionNames.netlist);
}

void EditUserCommandsFile() { StartOnFile(gEditFileCommand, gCompanionNames.userCommands); }
void EditAlterFile() { StartOnFile(gEditFileCommand, gCompanionNames.alterFile); }
void EditPostProcessFile() { StartOnFile(gEditFileCommand, gCompanionNames.postProcessFile); }

void OpenAlterFileFromSetup() {
  EditAlterFile();
  if (gAlterSetup.STATUS < 0) gAlterSetup.STATUS = 0;
}

void OpenAlterFileOnce() {
  if (gAlterSetup.STATUS >= 0) return;
  EditAlterFile();
  gAlterSetup.STATUS = 0;
}

void ViewNetlistFile() {
  if (gCompanionNames.netlist[0] == '\0') return;
  if (CompileNetlist(0) == -1) return;
  StartOnFile(gEditFileCommand, gCompanionNames.netlist);
}

void ViewCrossReferenceMap() {
  if (gCompanionNames.crossReference[0] == '\0') return;
  if (!Exists(gCompanionNames.crossReference)) {
    ShowInfoMessage("Cross reference map file not available.\nRun View Circuit File or Run Simlation command first.");
    return;
  }
  StartOnFile(gBrowseFileCommand, gCompanionNames.crossReference);
}

void PlotSimulationResults() { StartOnFile(gPostProcessorCommand, ListingPath(), SW_SHOWMAXIMIZED); }
void BrowseSimulationListing() { StartOnFile(gBrowseFileCommand, ListingPath(), SW_SHOW, false); }

int CountSimulationListingErrors() {
  FILE* file = std::fopen(ListingPath(), "rb");
  if (!file) return 0;
  // The simulator marks each error line, in column 1 after the carriage-control character; the
  // netlist echo is indented, so a comment that quotes a marker is not counted.
  int errors = 0;
  char line[4096];
  bool lineStart = true;
  while (std::fgets(line, sizeof line, file)) {
    if (lineStart && (std::strncmp(line, "0*ERROR*", 8) == 0 || std::strncmp(line, "**ERROR*", 8) == 0 ||
                      std::strncmp(line, "*ERROR*", 7) == 0))
      errors++;
    lineStart = std::strchr(line, '\n') != nullptr;
  }
  std::fclose(file);
  return errors;
}

// The flat-netlist utility is no part of the suite and nothing names it: its menu item stays grey.
void RunFlatNetlistUtility() {}

void StartModelDatabaseProgram() {
  std::string commandLine = kModelDatabaseProgram;
  if (gDocumentFolder[0] != '\0') {
    MakeDocumentFolderCurrent();
    commandLine += " -savepath " + QuotedArgument(gDocumentFolder);
  }
  Start(commandLine, SW_SHOWMAXIMIZED);
}

void DeleteSimulatorTempFiles() {
  if (gCompanionNames.netlist[0] == '\0') return;
  for (const char* extension : {".PRE", ".T$1", ".T$2"}) DeleteIfPresent(NetlistSibling(extension));
  if (gDocumentFolder[0] != '\0') DeleteIfPresent(std::string(gDocumentFolder) + "FOR010");
}

void DeleteSimulationOutputFiles(HWND window) {
  if (gCompanionNames.netlist[0] == '\0') return;
  const INT_PTR chosen = DialogBoxParam(gInstance, "DELETE_SIM_FILES_DLG", window, DeleteFilesProc, 0);
  if (chosen == -1) {
    ShowDialogFailedMessage();
    return;
  }
  if (chosen == 0) return;
  if (AskQuestion(1, "Are you want to delete the simulation output files?") != 1) return;
  MakeDocumentFolderCurrent();
  if (gDeleteSimFileGroups[0]) {
    DeleteIfPresent(NetlistSibling(".OUT"));
    DeleteIfPresent(NetlistSibling(".RUNS"));
    DeleteNumbered(".%d.OUT", 1, 32);
    DeleteNumbered(".0%d.OUT", 1, 9);
  }
  if (gDeleteSimFileGroups[1]) {
    DeleteIfPresent(NetlistSibling(".SAV"));
    DeleteNumbered(".%d.SAV", 1, 9);
    DeleteNumbered(".0%d.SAV", 1, 9);
  }
  if (gDeleteSimFileGroups[2]) {
    DeleteIfPresent(NetlistSibling(".OPB"));
    DeleteNumbered(".%d.OPB", 1, 9);
  }
  if (gDeleteSimFileGroups[3]) DeleteSimulatorTempFiles();
  if (gDeleteSimFileGroups[4]) {
    for (const char* format : {".F%2.2d", ".O%02d", ".W%02d"}) {
      for (int n = 0; n <= 99; n++) {
        char extension[16];
        std::snprintf(extension, sizeof extension, format, n);
        if (!DeleteFile(NetlistSibling(extension).c_str())) break;
      }
    }
  }
}

void ShowNetlistOptionsDialog(HWND window) {
  if (gCurrentPage < 0 || gCurrentPage >= MAX_PAGES) return;
  const INT_PTR result = DialogBoxParam(gInstance, "NETLIST_OPTS_DLG", window, NetlistOptionsProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return;
  }
  if (result) InvalidateSheetWindow();
}
