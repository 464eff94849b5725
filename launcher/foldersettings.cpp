// The folder settings dialog: where new projects, user parts, user libraries and the examples are.
#include <cstdio>

#include "launcher/launcher.h"
#include "platform/frameworkshell.h"
#include "platform/profile.h"

namespace orl {

namespace {

// The controls of one group: its edit, Browse button (0 for none) and first radio button.
struct Group {
  FolderIndex folder;
  int edit, browse, firstRadio;
};
// The three radio buttons of a group have consecutive ids and the option is the distance from the
// first: 212 to 214 are options 0 to 2 of the parts group. No id occurs in two groups, which lets
// SettingsProc stop at the first match.
const Group kGroups[4] = {{kProject, 200, 201, 202}, {kParts, 210, 211, 212}, {kLibrary, 205, 206, 207}, {kExamples, 215, 0, 217}};

// The options as chosen in the open dialog, indexed like gFolders. They reach gFolders only on OK,
// so Cancel leaves the settings as they were. A negative value means no option is set.
int gWorking[4];
// Marks the groups that ShowFolderSettings writes to the profile once the dialog has ended.
bool gChanged[4];

std::string EditText(HWND dialog, int id) {
  char buffer[512];
  GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

INT_PTR SettingsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const Group& g : kGroups) {
        const FolderSetting& f = gFolders[g.folder];
        SetDlgItemText(dialog, g.edit, f.value.c_str());
        if (gWorking[g.folder] >= 0) CheckRadioButton(dialog, g.firstRadio, g.firstRadio + 2, g.firstRadio + gWorking[g.folder]);
        // Option 0 stands for a fixed folder, so Browse is off for it.
        if (g.browse != 0) EnableWindow(GetDlgItem(dialog, g.browse), gWorking[g.folder] != 0);
      }
      // 202 is option 0 of the project group, which cannot be chosen without a public folder.
      EnableWindow(GetDlgItem(dialog, 202), gPublicFolder.empty() ? FALSE : TRUE);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      for (const Group& g : kGroups) {
        if (id >= g.firstRadio && id <= g.firstRadio + 2 && HIWORD(wParam) == BN_CLICKED) {
          // The option is read from the buttons' state, not from the id: with neither the second
          // nor the third checked it is 0.
          int option = IsDlgButtonChecked(dialog, g.firstRadio + 1) == BST_CHECKED   ? 1
                       : IsDlgButtonChecked(dialog, g.firstRadio + 2) == BST_CHECKED ? 2
                                                                                      : 0;
          // A click on the option already chosen must not replace a browsed folder with the stored
          // candidate.
          if (option != gWorking[g.folder]) {
            gChanged[g.folder] = true;
            gWorking[g.folder] = option;
            SetDlgItemText(dialog, g.edit, gFolders[g.folder].candidates[option].c_str());
            if (g.browse != 0) EnableWindow(GetDlgItem(dialog, g.browse), option != 0);
          }
          return TRUE;
        }
        if (g.browse != 0 && id == g.browse) {
          std::string path = EditText(dialog, g.edit);
          if (ChooseFolder(dialog, &path) && !path.empty()) {
            SetDlgItemText(dialog, g.edit, path.c_str());
            gChanged[g.folder] = true;
          }
          return TRUE;
        }
      }
      if (id == IDOK) {
        for (const Group& g : kGroups) {
          FolderSetting& f = gFolders[g.folder];
          if (g.folder == kExamples) {
            // The examples group has no Browse button, so a different option is what counts as a
            // change here.
            if (gWorking[g.folder] == f.option) continue;
            f.value = EditText(dialog, g.edit);
            f.option = gWorking[g.folder];
            gChanged[g.folder] = true;
            continue;
          }
          if (!gChanged[g.folder]) continue;
          f.value = EditText(dialog, g.edit);
          if (gWorking[g.folder] != f.option) {
            f.option = gWorking[g.folder];
            // Remembers the folder for this option, so that choosing the option again later brings
            // it back; candidate 0 is never overwritten here.
            if (f.option == 1 || f.option == 2) f.candidates[f.option] = f.value;
          }
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void WriteGroup(const char* section, const char* optionKey, const char* folderKey, const FolderSetting& f) {
  // An unset option is not written, so the key keeps whatever it held.
  if (f.option >= 0) WritePrivateProfileString(section, optionKey, std::to_string(f.option).c_str(), gIniPath);
  WritePrivateProfileString(section, folderKey, f.value.c_str(), gIniPath);
}

}  // namespace

int ChooseFolder(HWND owner, std::string* path) { return plat::BrowseForFolder(owner, "Select folder...", path) ? 1 : 0; }

// Returns 0 only when the dialog could not be created; Cancel gives 1 like OK. After Cancel a
// group flagged by a click is still written, but with the values gFolders had before.
int ShowFolderSettings(HWND owner) {
  for (int i = 0; i < 4; ++i) {
    gWorking[i] = gFolders[i].option;
    gChanged[i] = false;
  }
  if (DialogBoxParam(nullptr, "ORVANTIS_SETTINGS_DLG", owner, SettingsProc, 0) == -1) {
    ShowLauncherDialogFailure();
    return 0;
  }
  ProfileChangeSet changes(gIniPath);
  if (gChanged[kProject]) WriteGroup("Orvantis", "ProjectFolderOption", "ProjectFolder", gFolders[kProject]);
  if (gChanged[kParts]) WriteGroup("Schematic", "PartsFolderOption", "PartsFolder", gFolders[kParts]);
  if (gChanged[kLibrary]) WriteGroup("Orvantis", "LibraryFolderOption", "LibraryFolder", gFolders[kLibrary]);
  if (gChanged[kExamples]) WriteGroup("Orvantis", "ExamplesFolderOption", "ExamplesPath", gFolders[kExamples]);
  return 1;
}

}  // namespace orl
