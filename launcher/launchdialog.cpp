// The launch dialog: the work type, the last project and the ten recent projects, and the
// commands that start an editor on a new, a saved, the last or a recent project.
#include <cstdio>
#include <cstring>

#include "launcher/launcher.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "texteditor/editor.h"

namespace orl {

namespace {

// Runs the launch dialog over globals that mirror the profile: the work type, the last project and
// the recent list. RefreshLaunchDialog loads them, passes over files that are gone, moves the last
// project to the top of the list and fills the controls. The commands then choose a file, record
// it as the last project and start an editor, and LaunchDialogProc acts on their return: 1 closes
// the dialog, 0 refreshes it, and -1 leaves it alone. After the dialog has ended, ShowLaunchDialog
// writes the work type and the recent list back.
std::string ReadJob(const char* key, const std::string& current) {
  char buffer[512];
  // The default is a text no real value would have, which tells a missing key from an empty one: a
  // missing key keeps the current value, an empty one replaces it.
  GetPrivateProfileString("JobStatus", key, "\x01", buffer, sizeof buffer, gIniPath);
  return std::strcmp(buffer, "\x01") == 0 ? current : std::string(buffer);
}

void RecordChosenFile(const std::string& path) {
  // The title belonged to the previous file, and none is known for the new one.
  gLastTitle.clear();
  gLastFile = path;
  gLastPath = FolderOf(path);
}

std::string Quoted(const std::string& path) { return plat::QuoteArgument(path); }


int StartSchematicEditor(const std::string& file) {
  // An empty name is passed on unquoted, so that the editor starts without a file argument.
  return LaunchProgram(gSchematicCommand, "-qvs", file.empty() ? file : Quoted(file),
                       gStartMaximizedSchematic ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

int StartTextEditor(const std::string& file, int show = SW_SHOWMAXIMIZED) {
  return LaunchProgram(gTextEditorCommand, "-qvs -showmax", file.empty() ? file : Quoted(file), show);
}

// The open dialog of the launcher; 1 chosen, 0 cancelled, -1 failed with the code in *error.
int AskForFile(HWND owner, const char* title, const char* filter, const char* defExt, const std::string& initialFolder,
               DWORD flags, std::string* path, DWORD* error) {
  char buffer[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  // With null, Windows picks the starting folder itself.
  ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt;
  ofn.Flags = flags;
  if (GetOpenFileName(&ofn)) {
    *path = buffer;
    return 1;
  }
  *error = CommDlgExtendedError();
  return *error != 0 ? -1 : 0;
}

INT_PTR LaunchDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      if (lParam != 0) SetWindowText(dialog, reinterpret_cast<const char*>(lParam));
      RefreshLaunchDialog(dialog);
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      gMessageOwner = dialog;
      // Stays -1 for commands that open no project, so that they neither close nor refresh the
      // dialog below.
      int started = -1;
      switch (id) {
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, 0);
          break;
        case 101: started = NewProject(dialog); break;
        case 105: started = OpenLastProject(dialog); break;
        case 106: started = OpenSavedSchematic(dialog); break;
        case 107: started = OpenSavedSpiceFile(dialog); break;
        case 102:
        case 103:
          if (HIWORD(wParam) == BN_CLICKED) {
            gWorkType = IsDlgButtonChecked(dialog, 103) == BST_CHECKED ? 1 : 0;
            // RefreshLaunchDialog takes the work type from the profile if it is there, so a choice
            // held only in gWorkType would be lost at the next refresh.
            WriteWorkType();
          }
          break;
        case 110:
          // 1 means the schematic or text editor was started; the viewer and the model database
          // leave this dialog open.
          if (ShowAppsDialog(dialog) == 1) EndDialog(dialog, IDOK);
          break;
        case 112: ShowFolderSettings(dialog); break;
        case 120:
          if (ShowHelpDialog(dialog) == 1) EndDialog(dialog, IDOK);
          break;
        case 1001:
          if (HIWORD(wParam) == CBN_SELCHANGE) SelectRecentEntry(dialog);
          break;
        default: break;
      }
      // Ending the dialog only marks it as finished, so the lines after this still run with a
      // valid handle.
      if (started == 1) EndDialog(dialog, IDOK);
      else if (started == 0) RefreshLaunchDialog(dialog);
      gMessageOwner = nullptr;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool IsSchematicExtension(const std::string& path) {
  for (const char* ext : {".sch", ".hsc", ".qvc", ".drelmo"})
    if (HasExtension(path, ext)) return true;
  return false;
}

int ShowLaunchDialog() {
  char banner[256] = "";
  LoadString(nullptr, 2001, banner, sizeof banner);
  if (!gLastPath.empty()) SetCurrentDirectory(gLastPath.c_str());
  // Screens less than 700 pixels high get the second template; both share one procedure, so their
  // control ids must agree.
  const char* name = GetSystemMetrics(SM_CYSCREEN) >= 700 ? "ORVANTIS_LAUNCH_DLG" : "ORVANTIS_LAUNCH_DLG0";
  INT_PTR result = DialogBoxParam(nullptr, name, nullptr, LaunchDialogProc, reinterpret_cast<LPARAM>(banner));
  // Nothing is written to the profile when the dialog never came up.
  if (result == -1) {
    ShowLauncherDialogFailure();
    return -1;
  }
  ProfileChangeSet changes(gIniPath);
  WriteWorkType();
  for (int n = 0; n < kRecentCount; ++n) {
    // An empty slot writes nothing, so its keys keep their earlier values.
    if (gRecent[n].file.empty()) continue;
    // The numbered keys start at 1, so slot 0 is LastFile1; plain LastFile is the last project,
    // not a list entry.
    std::string fileKey = "LastFile" + std::to_string(n + 1), titleKey = "LastTitle" + std::to_string(n + 1);
    WritePrivateProfileString("JobStatus", fileKey.c_str(), gRecent[n].file.c_str(), gIniPath);
    WritePrivateProfileString("JobStatus", titleKey.c_str(), gRecent[n].title.c_str(), gIniPath);
  }
  return static_cast<int>(result);
}

void RefreshLaunchDialog(HWND dialog) {
  gWorkType = static_cast<int>(GetPrivateProfileInt("JobStatus", "WorkType", gWorkType, gIniPath));
  // The value is added to control id 102 below, so anything but 0 or 1 would point past the two
  // radio buttons.
  if (gWorkType != 0 && gWorkType != 1) gWorkType = 0;
  // ProjectPath only fills in for a project folder that is still empty.
  if (gFolders[kProject].value.empty()) gFolders[kProject].value = ReadJob("ProjectPath", gFolders[kProject].value);
  gLastPath = ReadJob("LastPath", gLastPath);
  gLastFile = ReadJob("LastFile", gLastFile);
  gLastTitle = ReadJob("LastTitle", gLastTitle);
  // Only a job whose file is there is offered: one never saved, or gone since, cannot be opened.
  if (!FileIsThere(gLastFile.c_str())) {
    gLastFile.clear();
    gLastTitle.clear();
  }
  for (int n = 0; n < kRecentCount; ++n) {
    std::string file = ReadJob(("LastFile" + std::to_string(n + 1)).c_str(), "");
    // A missing file leaves the slot as it was in memory.
    if (!FileIsThere(file.c_str())) continue;
    gRecent[n].file = file;
    gRecent[n].title = ReadJob(("LastTitle" + std::to_string(n + 1)).c_str(), "");
  }
  CompactRecentList();  // the list shows up to its first empty entry
  AddLastFileToRecent();
  CheckRadioButton(dialog, 102, 103, 102 + gWorkType);
  EnableWindow(GetDlgItem(dialog, 105), gLastFile.empty() ? FALSE : TRUE);
  FillRecentCombo(dialog);
  // The focus goes to the last project's button if there is one, otherwise to New Project, as a
  // disabled button cannot take it.
  SetFocus(GetDlgItem(dialog, gLastFile.empty() ? 101 : 105));
}

// Moves the last project to the front, comparing names without regard to case. With A, B, C in the
// list and C as the last file, C's slot is emptied and the others shift, giving C, A, B. A new
// file in a full list pushes out the oldest entry.
void AddLastFileToRecent() {
  if (gLastFile.empty()) return;
  for (int n = 0; n < kRecentCount; ++n) {
    if (!ved::EqualNoCase(gRecent[n].file, gLastFile)) continue;
    // Already in front: the order is right, and the entry keeps its stored title.
    if (n == 0) return;
    gRecent[n] = RecentEntry();
  }
  CompactRecentList();
  // Runs from the end downwards so that each entry is copied before it is overwritten.
  for (int n = kRecentCount - 1; n > 0; --n) gRecent[n] = gRecent[n - 1];
  gRecent[0] = RecentEntry{gLastFile, gLastTitle};
}

// Closes the gaps in place and keeps the order: with A, empty, B, empty, C, slot 1 takes B, which
// empties slot 2, and slot 2 then takes C.
void CompactRecentList() {
  for (int k = 0; k < kRecentCount - 1; ++k) {
    if (!gRecent[k].file.empty()) continue;
    for (int j = k + 1; j < kRecentCount; ++j)
      if (!gRecent[j].file.empty()) {
        gRecent[k] = gRecent[j];
        gRecent[j] = RecentEntry();
        break;
      }
  }
}

// Returns the length of the display text, 0 for an empty slot, which FillRecentCombo takes as the
// end of the list. The index is not checked and must be below kRecentCount.
int RecentDisplayText(int index, std::string* display, std::string* title, std::string* file) {
  const RecentEntry& e = gRecent[index];
  *title = e.title;
  *file = e.file;
  if (e.file.empty()) {
    display->clear();
    return 0;
  }
  // The separator stays in the shortened text: a path of 70 characters ending in /demo/amp.qvc is
  // shown as .../amp.qvc. Without a separator even a long name is shown whole.
  size_t slash = e.file.find_last_of("/\\");
  *display = e.file.size() > 64 && slash != std::string::npos ? "..." + e.file.substr(slash) : e.file;
  return static_cast<int>(display->size());
}

void FillRecentCombo(HWND dialog) {
  std::string label = "Title: " + gLastTitle;
  SetDlgItemText(dialog, 108, label.c_str());
  SendDlgItemMessage(dialog, 1001, CB_RESETCONTENT, 0, 0);
  // Stopping at the first empty slot keeps each combo position equal to its index in gRecent,
  // which SelectRecentEntry relies on; a sorted combo box would break this.
  for (int n = 0; n < kRecentCount; ++n) {
    std::string display, title, file;
    if (RecentDisplayText(n, &display, &title, &file) == 0) break;
    SendDlgItemMessage(dialog, 1001, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(display.c_str()));
  }
  // Selecting by message sends no CBN_SELCHANGE, so this does not run SelectRecentEntry.
  if (SendDlgItemMessage(dialog, 1001, CB_GETCOUNT, 0, 0) > 0) SendDlgItemMessage(dialog, 1001, CB_SETCURSEL, 0, 0);
}

void SelectRecentEntry(HWND dialog) {
  LRESULT n = SendDlgItemMessage(dialog, 1001, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected.
  if (n < 0 || n >= kRecentCount) return;
  const RecentEntry& e = gRecent[n];
  if (e.file.empty() || ved::EqualNoCase(e.file, gLastFile)) return;
  gLastFile = e.file;
  gLastTitle = e.title;
  std::string label = "Title: " + gLastTitle;
  SetDlgItemText(dialog, 108, label.c_str());
  // The work type follows the file: .drelmo gives 0, .cir gives 1.
  gWorkType = IsSchematicExtension(gLastFile) ? 0 : 1;
  gLastPath = FolderOf(gLastFile);
  CheckRadioButton(dialog, 102, 103, 102 + gWorkType);
  EnableWindow(GetDlgItem(dialog, 105), TRUE);
  SetFocus(GetDlgItem(dialog, 105));
}

int NewProject(HWND dialog) {
  const std::string& folder = gFolders[kProject].value;
  if (!folder.empty()) SetCurrentDirectory(folder.c_str());
  const char* filter = gWorkType == 0
                           ? "Schematic files(*.qvc)\0*.qvc\0Hierarchical schematic files(*.drelmo)\0*.drelmo\0\0"
                           : "SPICE circuit files(*.cir)\0*.cir\0Schematic files(*.sch)\0*.sch\0All circuit files(*.cir,*.sch)\0*.cir;*.sch\0\0";
  std::string path;
  DWORD error = 0;
  // OFN_FILEMUSTEXIST is left out, unlike in ChooseProjectFile, because a new project's file need
  // not exist yet.
  int r = AskForFile(dialog, "Open New Project", filter, gWorkType == 0 ? "qvc" : "cir", folder,
                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN, &path, &error);
  if (r == 0) return 0;
  if (r < 0) {
    ShowLauncherError(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    // When the file dialog itself fails, the editor for the work type is started without a file,
    // so the user can still begin.
    if (gWorkType == 0) return LaunchProgram(gSchematicCommand, "-qvs", "", SW_SHOWMAXIMIZED);
    return StartTextEditor("", SW_SHOWNORMAL);
  }
  RecordChosenFile(path);
  // The chosen extension overrides the work type that picked the filter; a .sch file gives 1 here
  // and goes to the text editor.
  gWorkType = HasExtension(path, ".qvc") || HasExtension(path, ".drelmo") ? 0 : 1;
  WriteWorkType();
  return gWorkType == 1 ? StartTextEditor(path) : StartSchematicEditor(path);
}

// Returns 1 only when a file is left for the caller to open, and leaves its path in gLastFile.
// Cancel, failure and a file handed to the viewer all give 0.
int ChooseProjectFile(HWND owner, int kind, const char* title, const std::string& initialFolder) {
  const char* filter = kind == 0 ? "Schematic files(*.qvc,*.sch)\0*.qvc;*.sch\0Hierarchical schematic files(*.hqvc,*.hsc)\0*.hqvc;*.hsc\0\0"
                                 : "SPICE netlist text files(*.cir,*.ckt,*.sp,*.cdl)\0*.cir;*.ckt;*.sp;*.cdl\0Output files(*.out)\0*.out\0All files(*.*)\0*.*\0\0";
  std::string path;
  DWORD error = 0;
  int r = AskForFile(owner, title, filter, kind == 0 ? "qvc" : "cir", initialFolder,
                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, &path, &error);
  if (r < 0) {
    char text[64];
    std::snprintf(text, sizeof text, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    MessageBox(owner, text, "Open error", MB_OK | MB_ICONERROR);
    return 0;
  }
  if (r == 0) return 0;
  // Callers pass gLastPath itself as initialFolder, and this call overwrites it, so initialFolder
  // must not be used from here on.
  RecordChosenFile(path);
  gWorkType = kind;
  WriteWorkType();
  if (HasExtension(path, ".out")) {
    LaunchProgram(gViewerCommand, nullptr, Quoted(path), SW_SHOWMAXIMIZED);
    // The output file is already on its way to the viewer; 0 keeps the caller from starting an
    // editor on it and leaves the launch dialog open.
    return 0;
  }
  return 1;
}

int OpenSavedSchematic(HWND dialog) {
  if (ChooseProjectFile(dialog, 0, "Open Saved Schematic", gLastPath) != 1) return 0;
  return StartSchematicEditor(gLastFile);
}

int OpenSavedSpiceFile(HWND dialog) {
  if (ChooseProjectFile(dialog, 1, "Open Saved Circuit File", gLastPath) != 1) return 0;
  return StartTextEditor(gLastFile);
}

int OpenLastProject(HWND) {
  if (!gLastPath.empty()) SetCurrentDirectory(gLastPath.c_str());
  // The work type decides, not the file: with type 1 a schematic such as amp.qvc is opened as its
  // netlist amp.CIR.
  if (gWorkType == 1) {
    // The netlist the schematic editor writes beside its schematic.
    if (IsSchematicExtension(gLastFile)) {
      gLastFile = ved::WithExtension(gLastFile, ".CIR");
      // The netlist as the editor wrote it, whatever the case of its extension.
      char found[1024];
      // If no such file is found, the name with .CIR is passed on as it is.
      if (FindFileNoCase(gLastFile.c_str(), found, sizeof found)) gLastFile = found;
    }
    return StartTextEditor(gLastFile);
  }
  return StartSchematicEditor(gLastFile);
}

}  // namespace orl
