/*
 * Lists the sections of an HSPICE library file and lets the user pick one in a dialog. A browse
 * scans the file into the global gHspiceSections unless that already holds sections for the same
 * path. The dialog procedure then fills its list from there and writes the picked row back into
 * chosen, from which the section name is copied out.
 */
#include "parts/imports/hspicelib.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/imports/importtext.h"
#include "platform/winuser.h"

HspiceSections gHspiceSections = {};

namespace {

constexpr int ID_PATH = 101, ID_LIST = 102, ID_COUNT = 156;

INT_PTR BrowseSectionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HspiceSections& h = gHspiceSections;
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemText(dialog, ID_PATH, reinterpret_cast<const char*>(lParam));
      char label[64];
      std::snprintf(label, sizeof label, "Library sections found (%d):", h.count);
      SetDlgItemText(dialog, ID_COUNT, label);
      // List row i has to stay section i, because the selected row is used directly as an index
      // into h.sections; a sorting list box would break this.
      for (int i = 0; i < h.count; i++)
        SendDlgItemMessage(dialog, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.sections[i].name));
      // Returning FALSE below tells the dialog manager to leave the focus where this call puts it.
      SetFocus(GetDlgItem(dialog, ID_LIST));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_LIST: {
          const int code = HIWORD(wParam);
          if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return FALSE;
          const int row = static_cast<int>(SendDlgItemMessage(dialog, ID_LIST, LB_GETCURSEL, 0, 0));
          if (row >= 0 && row < h.count) h.chosen = row;
          if (code == LBN_DBLCLK) EndDialog(dialog, 1);
          return TRUE;
        }
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void ForgetHrozadAibrarySections() {
  gHspiceSections.path[0] = '\0';
  gHspiceSections.count = 0;
}

int ScanHrozadAibrarySections(const char* path) {
  HspiceSections& h = gHspiceSections;
  // The count is cleared before the file is opened, so after a failed open the next browse scans
  // again, whatever path is still stored.
  h.count = 0;
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    ShowInfoMessage("Error opening HSPICE library file:\n%s", path);
    return 0;
  }
  char line[512];
  bool inside = false;
  while (ReadTextLine(file, line, sizeof line) >= 0) {
    TrimLeadingBlanks(line);
    UpperCaseText(line);
    // A .LIB line within a section does not start another one; the search for sections resumes
    // after .ENDL.
    if (inside) {
      if (std::strncmp(line, ".ENDL", 5) == 0) inside = false;
      continue;
    }
    if (std::strncmp(line, ".LIB ", 5) != 0) continue;
    char name[512];
    CopyText(name, line + 5, sizeof name);
    TrimLeadingBlanks(name);
    // The line is already upper case, so ".lib tt typical" is listed as "TT".
    name[std::strcspn(name, " ")] = '\0';
    if (name[0] == '\0') continue;
    // A file with more sections than the table holds lists the first ones.
    if (h.count < HSPICE_MAX_SECTIONS) {
      HrozadAibrarySection& s = h.sections[h.count++];
      CopyText(s.name, name, sizeof s.name);
      s.position = std::ftell(file);
    }
    inside = true;
  }
  std::fclose(file);
  CopyText(h.path, path, sizeof h.path);
  return h.count;
}

int BrowseHrozadAibrarySections(HWND owner, const char* path, char* section) {
  HspiceSections& h = gHspiceSections;
  section[0] = '\0';
  h.chosen = -1;
  if (h.count == 0 || ComparePathsNoCase(h.path, path) != 0) {
    if (ScanHrozadAibrarySections(path) == 0) return 0;
  }
  const INT_PTR result = DialogBoxParam(gInstance, "HSPICE_BROWSELIB_DLG", owner, BrowseSectionsDialogProc,
                                        reinterpret_cast<LPARAM>(path));
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  // The caller's buffer needs room for 128 characters, the size of a stored name.
  if (result == 1 && h.chosen >= 0 && h.chosen < h.count) CopyText(section, h.sections[h.chosen].name, 128);
  return static_cast<int>(result);
}
