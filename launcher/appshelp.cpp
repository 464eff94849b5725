// The Apps dialog, which starts one of the suite's programs, and the Help dialog with the manuals,
// pages and examples.
#include <cstdio>
#include <cstring>

#include "launcher/launcher.h"
#include "platform/commdlg.h"
#include "platform/process.h"

namespace orl {

namespace {

struct DialogState {
  bool alone = false;
  bool result = false;
};
DialogState gApps, gHelp;

std::string Join(const char* prefix, const char* name) { return std::string(prefix ? prefix : "") + name; }

bool ShellOpen(const std::string& path) {
  return reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

INT_PTR AppsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowText(dialog, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      HWND saved = gMessageOwner;
      gMessageOwner = dialog;
      switch (LOWORD(wParam)) {
        case 1004:
          if (LaunchProgram(gSchematicCommand, nullptr, "", SW_SHOWMAXIMIZED)) gApps.result = true, EndDialog(dialog, IDOK);
          break;
        case 1005:
          if (LaunchProgram(gTextEditorCommand, "-qvs", "", SW_SHOWMAXIMIZED)) gApps.result = true, EndDialog(dialog, IDOK);
          break;
        case 1006:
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
      switch (id) {
        case 1004: OpenInBrowser(gProgramFolder, "support.htm"); break;
        case 1012: OpenInBrowser(gProgramFolder, "readme.htm"); break;
        case 1007: OpenPdfDocument(gProgramFolder, "UsersGuide.pdf"); break;
        case 1008: OpenPdfDocument(gProgramFolder, "SimulatorReference.pdf"); break;
        case 1009: OpenPdfDocument(gProgramFolder, "SchematicManual.pdf"); break;
        case 1010: OpenPdfDocument(gProgramFolder, "KelvaneManual.pdf"); break;
        case 1011: OpenWithShell(gProgramFolder, "examples.txt"); break;
        case 1017:
          if (OpenExampleFile(dialog) == 1) gHelp.result = true, EndDialog(dialog, IDOK);
          break;
        case IDOK: EndDialog(dialog, IDOK); break;
        case IDCANCEL: EndDialog(dialog, 0); break;
        default: break;
      }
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
  INT_PTR r = DialogBoxParam(nullptr, name, owner, proc, reinterpret_cast<LPARAM>(caption));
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

int OpenInBrowser(const char* prefix, const char* name) {
  std::string path = Join(prefix, name);
  if (ShellOpen(path)) return 1;
  ShowLauncherError(0, "Cannot open default system browser for link:\n\n%s", path.c_str());
  return -1;
}

int OpenPdfDocument(const char* prefix, const char* name) {
  std::string path = Join(prefix, name);
  if (!gPdfViewCommand.empty()) {
    std::string line = gPdfViewCommand + " " + plat::QuoteArgument(path);
    if (WinExec(line.c_str(), SW_SHOWNORMAL) >= 32) return 1;
    ShowLauncherWarning("PDF view command failed:\n%s %s", gPdfViewCommand.c_str(), path.c_str());
  }
  if (ShellOpen(path)) return 1;
  ShowLauncherError(0, "Command failed. Cannot open PDF file:\n%s\n\nAdobe Reader must be installed to access PDF help manuals",
                    path.c_str());
  return -1;
}

int OpenExampleFile(HWND owner) {
  char buffer[512];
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
    if (DWORD error = CommDlgExtendedError(); error != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
      MessageBox(owner, text, "Example open error", MB_OK | MB_ICONERROR);
    }
    return 0;
  }
  std::string path = buffer;
  gLastTitle.clear();
  gLastFile = path;
  gLastPath = FolderOf(path);
  gWorkType = HasExtension(path, ".qvc") ? 0 : 1;
  WriteWorkType();
  if (gWorkType == 0) return LaunchProgram(gSchematicCommand, "-qvs", plat::QuoteArgument(path), SW_SHOWMAXIMIZED);
  return LaunchProgram(gTextEditorCommand, "-qvs -showmax", plat::QuoteArgument(path), SW_SHOWMAXIMIZED);
}

}  // namespace orl
