// The trace history table and its commands: scanning the history files, saving a new entry with
// the rotation of the older files, the options dialog, the add dialog, and adding the picked
// entries' traces to the plot in colour 15 with the entry's traces ID appended to the label.
#include "viewer/history.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "data/hooks.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/store.h"
#include "platform/files.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/dialogutil.h"
#include "viewer/messages.h"
#include "viewer/plotsetup.h"
#include "viewer/settings.h"
#include "viewer/text.h"
#include "viewer/traces.h"

// Keeps a table of saved runs that mirrors numbered files on disk, and drives the commands that
// save a run, clear the files or overlay old traces on the plot. Slot n belongs to the file
// numbered n: a scan fills the slots from the file headers, and rotation, deletion and loading
// rely on the slots' kept flags and run numbers, so a scan has to come first. The dialogs work on
// this shared table and on the selection count, and hand back an end code that decides whether the
// command goes on.
TraceHistoryEntry gTraceHistory[MAX_HISTORY_ENTRIES];
int gHistoryEntryCount = 0;
int gHistorySelectedCount = 0;
int gHistoryHighestRun = 0;
// Text typed for the next save; empty means MakeHistoryDescription composes one.
// SaveTraceHistoryEntry empties it again, so it serves one save.
char gHistoryDescription[128] = "";
char gHistoryTraceId[16] = "";

namespace {

int gHistoryListSelection = -1;
int gHistoryCurrent = -1;
const char* gHistoryCaption = "";

std::string EntryLine(int i) {
  char line[200];
  if (i == 0) std::snprintf(line, sizeof line, "Last: %s", gTraceHistory[0].description ? gTraceHistory[0].description : "");
  else std::snprintf(line, sizeof line, "%02d:  %s", i, gTraceHistory[i].description ? gTraceHistory[i].description : "");
  return line;
}

// Rows are added in table order, and the add dialog uses a row number directly as a table index. A
// list box that sorts its strings would break that.
void FillHistoryList(HWND dialog, int list) {
  SendDlgItemMessage(dialog, list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gHistoryEntryCount; ++i) {
    std::string line = EntryLine(i);
    SendDlgItemMessage(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}

// ---- Options dialog ---------------------------------------------------------------------

INT_PTR HistoryOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, gHistoryCaption);
      if (gHistoryEntryCount > 0) {
        FillHistoryList(dialog, 4101);
        for (int i = 0; i < gHistoryEntryCount; ++i) gTraceHistory[i].selected = 0;
        gHistoryListSelection = 0;
        SendDlgItemMessage(dialog, 4101, LB_SETCURSEL, 0, 0);
        EnableWindow(GetDlgItem(dialog, 4106), TRUE);
      } else {
        EnableWindow(GetDlgItem(dialog, 4106), FALSE);
      }
      char description[128], id[16];
      MakeHistoryDescription(gHistoryHighestRun + 1, description, id);
      SetDlgItemText(dialog, 4107, description);
      SetDlgItemText(dialog, 4108, id);
      CheckDlgButton(dialog, 4109, gSaveTraceHistory ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 4110, gKeepOutFileHistory ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(GetDlgItem(dialog, 4107));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 4106:
          if (AskViewerQuestion(1, "Are you sure you want to clear all the old traces?") == 1) {
            DeleteTraceHistoryFiles();
            SendDlgItemMessage(dialog, 4101, LB_RESETCONTENT, 0, 0);
            EnableWindow(GetDlgItem(dialog, 4106), FALSE);
            SetFocus(GetDlgItem(dialog, IDOK));
          }
          return TRUE;
        case IDOK:
          // The modify flag is set by typing, not by SetDlgItemText. An untouched default is not
          // stored, so it is composed anew at save time, when the run number may differ from the
          // preview, for example after the files were cleared.
          if (SendDlgItemMessage(dialog, 4107, EM_GETMODIFY, 0, 0))
            GetDlgItemText(dialog, 4107, gHistoryDescription, sizeof gHistoryDescription);
          if (SendDlgItemMessage(dialog, 4108, EM_GETMODIFY, 0, 0))
            GetDlgItemText(dialog, 4108, gHistoryTraceId, sizeof gHistoryTraceId);
          gSaveTraceHistory = IsDlgButtonChecked(dialog, 4109) == BST_CHECKED;
          gKeepOutFileHistory = IsDlgButtonChecked(dialog, 4110) == BST_CHECKED;
          EndDialog(dialog, 1);
          return TRUE;
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// ---- Add dialog -------------------------------------------------------------------------

void ShowHistoryEntry(HWND dialog, int i) {
  // An index outside the table, such as -1, means no single entry: both fields show an asterisk
  // and are disabled. An entry without a description shows an empty field instead.
  bool on = i >= 0 && i < gHistoryEntryCount;
  SetDlgItemText(dialog, 4102, on && gTraceHistory[i].description ? gTraceHistory[i].description : on ? "" : "*");
  SetDlgItemText(dialog, 4103, on ? gTraceHistory[i].tracesId : "*");
  // Filling the fields must not count as typing, or StoreHistoryEdits would copy unchanged text
  // back.
  SendDlgItemMessage(dialog, 4102, EM_SETMODIFY, 0, 0);
  SendDlgItemMessage(dialog, 4103, EM_SETMODIFY, 0, 0);
  EnableWindow(GetDlgItem(dialog, 4102), on);
  EnableWindow(GetDlgItem(dialog, 4103), on);
}

// Moves typed text into the current entry. It changes the table in memory, not the history file,
// so the next scan brings the stored texts back.
void StoreHistoryEdits(HWND dialog) {
  int i = gHistoryCurrent;
  if (i < 0 || i >= gHistoryEntryCount) return;
  if (SendDlgItemMessage(dialog, 4102, EM_GETMODIFY, 0, 0)) {
    char text[128];
    GetDlgItemText(dialog, 4102, text, sizeof text);
    std::free(gTraceHistory[i].description);
    gTraceHistory[i].description = wv::DuplicateString(text);
    std::string line = EntryLine(i);
    // A list box has no message to change a row's text, so the row is deleted and inserted at the
    // same index. That loses its selection, which LB_SETSEL restores.
    SendDlgItemMessage(dialog, 4101, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    SendDlgItemMessage(dialog, 4101, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.c_str()));
    SendDlgItemMessage(dialog, 4101, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
  }
  if (SendDlgItemMessage(dialog, 4103, EM_GETMODIFY, 0, 0))
    GetDlgItemText(dialog, 4103, gTraceHistory[i].tracesId, sizeof gTraceHistory[i].tracesId);
}

INT_PTR AddHistoryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (gHistoryEntryCount > 0) {
        gHistoryCurrent = 0;
        ShowHistoryEntry(dialog, 0);
        FillHistoryList(dialog, 4101);
        SendDlgItemMessage(dialog, 4101, LB_SETSEL, TRUE, 0);
        EnableWindow(GetDlgItem(dialog, 4106), TRUE);
        EnableWindow(GetDlgItem(dialog, 4104), TRUE);
        EnableWindow(GetDlgItem(dialog, 4105), gHistoryEntryCount > 1);
        SetFocus(GetDlgItem(dialog, 4101));
      } else {
        ShowHistoryEntry(dialog, -1);
        for (int id : {4104, 4105, 4106}) EnableWindow(GetDlgItem(dialog, id), FALSE);
        SetFocus(GetDlgItem(dialog, 4102));
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 4101:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            int count = static_cast<int>(SendDlgItemMessage(dialog, 4101, LB_GETSELCOUNT, 0, 0));
            if (count == 1) {
              int row = -1;
              SendDlgItemMessage(dialog, 4101, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&row));
              // Store first: the edit fields still belong to the entry in gHistoryCurrent, which
              // the next line replaces.
              StoreHistoryEdits(dialog);
              gHistoryCurrent = row;
              ShowHistoryEntry(dialog, row);
            } else {
              gHistoryCurrent = -1;
              ShowHistoryEntry(dialog, -1);
            }
          }
          return TRUE;
        case 4104: {
          StoreHistoryEdits(dialog);
          int rows[MAX_HISTORY_ENTRIES];
          int n = static_cast<int>(SendDlgItemMessage(dialog, 4101, LB_GETSELITEMS, MAX_HISTORY_ENTRIES,
                                                      reinterpret_cast<LPARAM>(rows)));
          for (int k = 0; k < n; ++k)
            if (rows[k] >= 0 && rows[k] < gHistoryEntryCount && !gTraceHistory[rows[k]].selected) {
              gTraceHistory[rows[k]].selected = 1;
              ++gHistorySelectedCount;
            }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case 4105:
          StoreHistoryEdits(dialog);
          for (int i = 0; i < gHistoryEntryCount; ++i) gTraceHistory[i].selected = 1;
          gHistorySelectedCount = gHistoryEntryCount;
          EndDialog(dialog, 1);
          return TRUE;
        case 4106:
          if (AskViewerQuestion(1, "Are you sure you want to clear all the old traces?") == 1) {
            DeleteTraceHistoryFiles();
            SendDlgItemMessage(dialog, 4101, LB_RESETCONTENT, 0, 0);
            for (int id : {4104, 4105, 4106}) EnableWindow(GetDlgItem(dialog, id), FALSE);
            gHistoryCurrent = -1;
            ShowHistoryEntry(dialog, -1);
            SetFocus(GetDlgItem(dialog, IDOK));
          }
          return TRUE;
        // OK keeps the edits but marks nothing, so the selection count is still 0 and
        // AddHistoryTraces adds no traces.
        case IDOK:
          StoreHistoryEdits(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

// Reading every history file's header can take a while: the wait cursor shows meanwhile.
void ScanTraceHistoryWaiting() {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ScanTraceHistory();
  SetCursor(previous);
}

}  // namespace

// Overwrites the slots without freeing their descriptions. Calling it while they still own strings
// would leak them, so FreeTraceHistoryEntries frees first and then calls this to drop the dangling
// pointers.
void ClearTraceHistoryEntries() {
  for (TraceHistoryEntry& e : gTraceHistory) e = TraceHistoryEntry{0, 0, 0, 0, nullptr, ""};
  gHistoryEntryCount = gHistorySelectedCount = gHistoryHighestRun = 0;
  gHistoryListSelection = -1;
}

void FreeTraceHistoryEntries() {
  for (TraceHistoryEntry& e : gTraceHistory) std::free(e.description);
  ClearTraceHistoryEntries();
}

void ResetTraceHistory() {
  FreeTraceHistoryEntries();
  gHistoryDescription[0] = gHistoryTraceId[0] = '\0';
  gSaveTraceHistory = 0;
  gKeepOutFileHistory = 0;
  gHistoryMaxKeep = 10;
}

// The buffer must hold 300 characters. Cutting the base at 290 leaves room for the number that
// tells the files apart.
void MakeHistoryFileName(char* out, int n) { std::snprintf(out, 300, "%.290s%02d", gHistoryFileBase, n); }

// Puts the number in the data file's extension: slot 4 gives .O04. Rotation and deletion treat
// this listing and the history file of the same number as a pair.
void MakeKeptListingName(char* out, int n) {
  char extension[8];
  std::snprintf(extension, sizeof extension, ".O%02d", n);
  wv::CopyText(out, 300, gDataFileName);
  wv::ReplaceFileExtension(out, extension, 300);
}

// Rebuilds the table from disk, trying numbers from 0 up to 99; selection and loaded marks go with
// the old entries. The first missing or unreadable file ends the scan, so files numbered after a
// gap are not seen.
void ScanTraceHistory() {
  FreeTraceHistoryEntries();
  for (int n = 0; n < MAX_HISTORY_ENTRIES; ++n) {
    char path[300], description[128], id[16];
    int run, entries, kept;
    MakeHistoryFileName(path, n);
    if (!ReadTraceHistoryHeader(path, description, id, &run, &entries, &kept)) break;
    TraceHistoryEntry& e = gTraceHistory[n];
    e.description = wv::DuplicateString(description);
    wv::CopyText(e.tracesId, sizeof e.tracesId, id);
    e.run = run;
    e.kept = kept;
    gHistoryEntryCount = n + 1;
    if (run > gHistoryHighestRun) gHistoryHighestRun = run;
  }
}

void MakeHistoryDescription(int run, char* description, char* tracesId) {
  // The first word of the listing's page header and the word with the clock time.
  char header[128], first[64] = "", clock[64] = "";
  wv::CopyText(header, sizeof header, gListingInfo.headerLine);
  int words = 0;
  for (char* w = std::strtok(header, " \t"); w; w = std::strtok(nullptr, " \t")) {
    if (words++ == 0) wv::CopyText(first, sizeof first, w);
    if (!clock[0] && std::strchr(w, ':')) wv::CopyText(clock, sizeof clock, w);
  }
  // Typed text wins. Otherwise run 7 gives "Run#7", the listing's comment line, the first word and
  // the clock word, fitted into 128 bytes.
  if (gHistoryDescription[0]) wv::CopyText(description, 128, gHistoryDescription);
  else {
    char text[400];
    std::snprintf(text, sizeof text, "Run#%d %s  %s %s", run, gListingInfo.commentLine, first, clock);
    wv::CopyText(description, 128, text);
  }
  // The default for run 7 is "#7", which AddSelectedHistoryTraces appends to labels: V(1) becomes
  // V(1)#7.
  if (gHistoryTraceId[0]) wv::CopyText(tracesId, 16, gHistoryTraceId);
  else std::snprintf(tracesId, 16, "#%d", run);
}

// Returns 1 when a copy was made; the save stores this as the kept flag. FALSE lets CopyFile
// overwrite a listing already under that name.
int KeepListingCopy(int n) {
  if (!gKeepOutFileHistory) return 0;
  char path[300];
  MakeKeptListingName(path, n);
  return CopyFile(gDataFileName, path, FALSE) ? 1 : 0;
}

// Frees the number in from by moving that file behind the older ones. After slot 0, the lowest
// number is the oldest run: with three files, 00 is renamed to 03. At a limit of 10, 01 is
// deleted, 02 to 09 move down to 01 to 08, and 00 becomes 09. Kept listings move along. The table
// itself is not updated.
void RotateTraceHistoryFiles(int from, int count) {
  char a[300], b[300];
  if (count >= gHistoryMaxKeep) {
    MakeHistoryFileName(a, 1);
    std::remove(a);
    if (gTraceHistory[1].kept) {
      MakeKeptListingName(a, 1);
      std::remove(a);
    }
    // Going upward matters: a target number was vacated by the step before, or by the removal of
    // 01.
    for (int i = 2; i <= gHistoryMaxKeep - 1; ++i) {
      MakeHistoryFileName(a, i);
      MakeHistoryFileName(b, i - 1);
      std::rename(a, b);
      if (gTraceHistory[i].kept) {
        MakeKeptListingName(a, i);
        MakeKeptListingName(b, i - 1);
        std::rename(a, b);
      }
    }
    count = gHistoryMaxKeep - 1;
  }
  // Whether rename replaces an existing file depends on the platform, so the target is removed
  // first.
  MakeHistoryFileName(b, count);
  std::remove(b);
  MakeHistoryFileName(a, from);
  std::rename(a, b);
  MakeKeptListingName(b, count);
  if (count < MAX_HISTORY_ENTRIES && gTraceHistory[count].kept) std::remove(b);
  if (gTraceHistory[from].kept) {
    MakeKeptListingName(a, from);
    std::rename(a, b);
  }
}

void SaveTraceHistoryEntry() {
  if (gHistoryMaxKeep == 0 || !gPlotLoaded) return;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ScanTraceHistory();
  int count = gHistoryEntryCount < gHistoryMaxKeep ? gHistoryEntryCount : gHistoryMaxKeep;
  if (gHistoryEntryCount > 0 && gTraceHistory[0].run != 0) RotateTraceHistoryFiles(0, count);
  int run = ++gHistoryHighestRun;
  char description[128], id[16];
  MakeHistoryDescription(run, description, id);
  if (count < gHistoryMaxKeep) ++count;
  // The copy has to follow the rotation, which moves the previous listing off number 0, and
  // precede the write, which stores the flag.
  int kept = KeepListingCopy(0);
  char path[300];
  MakeHistoryFileName(path, 0);
  WriteTraceHistoryFile(path, description, id, run, count, kept);
  SetCursor(previous);
  gHistoryDescription[0] = gHistoryTraceId[0] = '\0';
}

int EditHistoryOptions(HWND window, int saveMode) {
  gHistoryCaption = saveMode ? "Save Traces History Options" : "Trace History Options";
  gHistoryListSelection = -1;
  gHistorySelectedCount = 0;
  ScanTraceHistoryWaiting();
  INT_PTR r = RunViewerDialog(window, "KV_IDD_HISTORY_OPTS", HistoryOptionsDlgProc);
  return r == 1 ? 1 : 0;
}

void SaveHistoryCommand(HWND window) {
  if (EditHistoryOptions(window, 1)) SaveTraceHistoryEntry();
}

// Deletes what the last scan found; files the scan did not reach stay on disk. The entries are
// freed last because the loop needs their flags and count.
void DeleteTraceHistoryFiles() {
  for (int n = 0; n < gHistoryEntryCount; ++n) {
    char path[300];
    MakeHistoryFileName(path, n);
    std::remove(path);
    if (gTraceHistory[n].kept) {
      MakeKeptListingName(path, n);
      std::remove(path);
    }
  }
  FreeTraceHistoryEntries();
}

int AddSelectedHistoryTraces() {
  if (gHistorySelectedCount <= 0) return 0;
  // Fixed before traces are appended, so the inner loop takes the original traces as models and
  // not the copies added here.
  const int t = gTraceCount;
  int added = 0;
  bool stop = false;
  for (int n = 0; n < gHistoryEntryCount && !stop; ++n) {
    TraceHistoryEntry& e = gTraceHistory[n];
    if (!e.selected) continue;
    if (!e.loaded) {
      char path[300];
      MakeHistoryFileName(path, n);
      e.loaded = ReadTraceHistoryFile(path);
      if (!e.loaded) continue;
    }
    // One entry adds at most one trace per model: with 4 traces that all match in two entries,
    // room for 8 and then for 12 is requested.
    if (!EnsureTraceCapacity(gTraceCount + t)) break;
    for (int k = 0; k < t; ++k) {
      TraceItem* model = gTraceItems[k];
      if (!IsHistoryTrace(model)) continue;
      // The file reader stores Y vectors in class 3 under the trace's label and with the file's
      // run number, so these values pick out the counterpart. Without a match this trace is
      // skipped.
      DataVector* v = FindDataVector(model->label, 3, model->yVector->analysisType, -1, model->yVector->complex, e.run);
      if (!v) continue;
      TraceItem* h = NewTraceItem();
      if (!h) break;
      CopyTraceItem(h, model);
      h->yVector = v;
      h->xVector = v->xVector;
      // Whatever CopyTraceItem left in these pointers is dropped, so the new trace shares no such
      // buffer or name with its model.
      h->paramVector = nullptr;
      h->xName = h->paramName = nullptr;
      for (void*& p : h->reservedBuffers) p = nullptr;
      h->colour = 15;
      char label[200];
      std::snprintf(label, sizeof label, "%s%s", model->label, e.tracesId);
      wv::CopyText(h->label, sizeof h->label, label);
      gTraceItems[gTraceCount++] = h;
      ++added;
    }
  }
  if (added == 0) {
    ShowViewerInfo("No matching traces history available");
    return 0;
  }
  SetUpAndRedrawPlot();
  return added;
}

int AddHistoryTraces(HWND window) {
  gHistoryCurrent = -1;
  gHistorySelectedCount = 0;
  ScanTraceHistoryWaiting();
  INT_PTR r = RunViewerDialog(window, "KV_IDD_HISTORY_ADD", AddHistoryDlgProc);
  if (r == -1) return 0;
  if (r == 1 && gHistorySelectedCount > 0) return AddSelectedHistoryTraces();
  return 0;
}
