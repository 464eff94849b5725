// The Apps dialog, which starts one of the suite's programs, and the Help dialog with the manuals,
// pages and examples.
#include <cstdio>
#include <cstring>

#include "launcher/launcher.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/helpdocs.h"
#include "platform/process.h"

namespace orl {

namespace {

// Shows two modal dialogs whose buttons start programs or open documents. RunDialog resets the
// dialog's state, runs it and returns the result flag that the dialog procedure left there, not
// the value given to EndDialog. A return of 1 tells the launch dialog to close as well; it is set
// when the schematic or text editor was started from Apps, or an example was opened from Help.
// Examples are opened from a writable path, recorded as the last project and given to the editor
// their extension calls for.
struct DialogState {
  bool alone = false;
  bool result = false;
};
DialogState gApps, gHelp;

// No separator is added, so a folder given as prefix must end with its own; a null prefix counts
// as empty.
std::string Join(const char* prefix, const char* name) { return std::string(prefix ? prefix : "") + name; }

bool ShellOpen(const std::string& path) {
  // ShellExecute reports success by a value above 32; the handle type is only a leftover of its
  // signature.
  return reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

INT_PTR AppsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowText(dialog, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its own
      // default control.
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      // The launch dialog puts its own handle here before opening this one, so the earlier value
      // has to be back when the command is done.
      HWND saved = gMessageOwner;
      gMessageOwner = dialog;
      switch (LOWORD(wParam)) {
        case 1004:
          // The comma ties both actions to the launch, so the dialog stays open when LaunchProgram
          // returns 0.
          if (LaunchProgram(gSchematicCommand, nullptr, "", SW_SHOWMAXIMIZED)) gApps.result = true, EndDialog(dialog, IDOK);
          break;
        case 1005:
          if (LaunchProgram(gTextEditorCommand, "-qvs", "", SW_SHOWMAXIMIZED)) gApps.result = true, EndDialog(dialog, IDOK);
          break;
        case 1006:
          // The result flag is left false here and for 1007: this dialog closes but the launch
          // dialog stays.
          if (LaunchProgram(gViewerCommand, nullptr, "", SW_SHOWMAXIMIZED)) EndDialog(dialog, IDOK);
          break;
        case 1007:
          if (LaunchProgram(gModelDatabaseCommand, nullptr, "", SW_SHOWMAXIMIZED)) EndDialog(dialog, IDOK);
          break;
        case IDOK:
          EndDialog(dialog, IDOK);
          break;
        case IDCANCEL:
          EndDialog(dialog, 0);
          break;
        default: break;
      }
      gMessageOwner = saved;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The Help dialog's buttons that open the help documents of the program folder, and the topic of each.
constexpr plat::HelpTopic kHelpTopics[] = {
    {1004, "ORVANTIS.html", "support"},   {1012, "ORVANTIS.html", "readme"},
    {1007, "ORVANTIS.html", "users-guide"}, {1008, "ORVANTIS.html", "simulator-reference"},
    {1009, "DRELMOEDX.html", "contents"},  {1010, "PRAVIKX.html", "contents"},
};

void OpenHelpTopic(const plat::HelpTopic& topic) {
  const std::string problem = plat::OpenHelpDocument(gProgramFolder, topic.file, topic.anchor);
  // The text goes through "%s" so that a percent sign in it is not taken as a format.
  if (!problem.empty()) ShowLauncherError(0, "%s", problem.c_str());
}

INT_PTR HelpProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      HWND saved = gMessageOwner;
      gMessageOwner = dialog;
      int id = LOWORD(wParam);
      // Topic ids are handled here and fall to the default case of the switch below.
      for (const plat::HelpTopic& topic : kHelpTopics)
        if (topic.command == id) OpenHelpTopic(topic);
      switch (id) {
        case 1011: OpenWithShell(gProgramFolder, "examples.txt"); break;
        case 1017:
          if (OpenExampleFile(dialog) == 1) gHelp.result = true, EndDialog(dialog, IDOK);
          break;
        case IDOK: EndDialog(dialog, IDOK); break;
        case IDCANCEL: EndDialog(dialog, 0); break;
        default: break;
      }
      // These are the ids of kHelpTopics written out; a topic added there with another id must be
      // added here too for the focus to return to OK.
      if (id == 1004 || (id >= 1007 && id <= 1010) || id == 1012) SetFocus(GetDlgItem(dialog, IDOK));
      gMessageOwner = saved;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int RunDialog(const char* name, DLGPROC proc, HWND owner, DialogState* state, bool alone, const char* caption) {
  *state = DialogState{alone, false};
  // Blocks until the procedure calls EndDialog, so the state must be reset before this call and is
  // final after it.
  INT_PTR r = DialogBoxParam(nullptr, name, owner, proc, reinterpret_cast<LPARAM>(caption));
  // Only a dialog that could not be created gives -1, as both procedures end with 0 or IDOK.
  if (r == -1) {
    ShowLauncherDialogFailure();
    return 0;
  }
  return state->result ? 1 : 0;
}

}  // namespace

int ShowAppsDialog(HWND owner) { return RunDialog("ORVANTIS_APPS_DLG", AppsProc, owner, &gApps, false, nullptr); }

int ShowAppsDialogAlone() {
  return RunDialog("ORVANTIS_APPS_DLG", AppsProc, nullptr, &gApps, true, "Orvantis 10 Apps");
}

int ShowHelpDialog(HWND owner) { return RunDialog("ORVANTIS_HELP_DLG", HelpProc, owner, &gHelp, false, nullptr); }

int ShowHelpDialogAlone() { return RunDialog("ORVANTIS_HELP_DLG", HelpProc, nullptr, &gHelp, true, nullptr); }

int OpenWithShell(const char* prefix, const char* name) {
  std::string path = Join(prefix, name);
  if (ShellOpen(path)) return 1;
  ShowLauncherError(0, "Command failed. Cannot open file:\n\n%s", path.c_str());
  return -1;
}

int OpenExampleFile(HWND owner) {
  char buffer[512];
  // The path in the file buffer also sets the folder the dialog starts in, since no initial
  // directory is given.
  std::snprintf(buffer, sizeof buffer, "%s/.qvc", gFolders[kExamples].value.c_str());
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "Schematic files(*.qvc)\0*.qvc\0SPICE netlist text files(*.cir)\0*.cir\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrTitle = "Open Example File";
  ofn.lpstrDefExt = "qvc";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileName(&ofn)) {
    // A zero code means the user cancelled, which needs no message.
    if (DWORD error = CommDlgExtendedError(); error != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
      MessageBox(owner, text, "Example open error", MB_OK | MB_ICONERROR);
    }
    return 0;
  }
  // An example where the user cannot write (a system install) could not be simulated there: its
  // netlist is written beside it. It opens from the user's own copy.
  char opened[512];
  const DWORD length = GetWritableExamplePath(buffer, opened, sizeof opened);
  // Zero is failure, and a length that reaches the buffer's size means the path did not fit;
  // neither leaves a path to open.
  if (length == 0 || length >= sizeof opened) {
    ShowLauncherError(0, "The example %s is in a folder you cannot write, and no copy of it could be made in your settings folder.", buffer);
    return 0;
  }
  std::string path = opened;
  // The title belonged to the previous file.
  gLastTitle.clear();
  gLastFile = path;
  gLastPath = FolderOf(path);
  gWorkType = HasExtension(path, ".qvc") ? 0 : 1;
  WriteWorkType();
  if (gWorkType == 0) return LaunchProgram(gSchematicCommand, "-qvs", plat::QuoteArgument(path), SW_SHOWMAXIMIZED);
  return LaunchProgram(gTextEditorCommand, "-qvs -showmax", plat::QuoteArgument(path), SW_SHOWMAXIMIZED);
}

}  // namespace orl
