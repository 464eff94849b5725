// The project file links dialog: library, include and model database links entered by the user;
// hierarchy links are never shown here.
#include "core/filelinks.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "core/documents.h"
#include "core/startup.h"
#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/imports/hspicelib.h"
#include "parts/symbols/symboltable.h"
#include "platform/commdlg.h"
#include "platform/resources.h"
#include "platform/winuser.h"

namespace {

// kLib, kInc and kKrb must stay consecutive and in the order of the link kinds: the radio button
// is found as kLib + kind, so kind 2 checks 111.
enum : int {
  kEdit = 105, kBrowse = 108, kLib = 109, kInc = 110, kKrb = 111, kHspiceBox = 155, kSection = 112,
  kSectionBrowse = 113, kList = 107, kAdd = 102, kModify = 106, kDelete = 103, kClearAll = 104
};

// The working state of one run of the dialog. The pointers in shown are borrowed from gFileLinks,
// so the vector has to be refilled after a link is deleted, before it is indexed again.
struct LinksDialogState {
  std::vector<FileLink*> shown;  // the links in the list, kinds 0-2 in list order
  // Index into shown and the list box alike. It may be out of range for a moment;
  // FillFileLinksList clamps it.
  int selected = 0;
  int hspice = 0;        // the HSPICE library section is in use
  char section[256] = "";
};

// Set only while EditFileLinks runs its modal dialog. The helpers below dereference it unchecked,
// so they may be called only from within that dialog.
LinksDialogState* gLinksDialog = nullptr;

void ResetHspiceControls(HWND dialog) {
  CheckDlgButton(dialog, kHspiceBox, BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, kHspiceBox), FALSE);
  SetDlgItemText(dialog, kSection, "");
  EnableWindow(GetDlgItem(dialog, kSection), FALSE);
  EnableWindow(GetDlgItem(dialog, kSectionBrowse), FALSE);
  gLinksDialog->hspice = 0;
  gLinksDialog->section[0] = 0;
}

void EnableSection(HWND dialog, bool on) {
  gLinksDialog->hspice = on ? 1 : 0;
  EnableWindow(GetDlgItem(dialog, kSection), on ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, kSectionBrowse), on ? TRUE : FALSE);
}

// Loads the controls from the selected link. The reset comes first so that a section shown for the
// previous link cannot stay behind when this one has none.
void ShowSelectedFileLink(HWND dialog) {
  LinksDialogState& s = *gLinksDialog;
  ResetHspiceControls(dialog);
  if (s.selected < 0 || s.selected >= static_cast<int>(s.shown.size())) return;
  const FileLink* link = s.shown[static_cast<size_t>(s.selected)];
  const char* path = link->path ? link->path : "";
  if (link->kind == FILE_LINK_LIBRARY) {
    EnableWindow(GetDlgItem(dialog, kHspiceBox), TRUE);
    char file[512], section[256];
    const char* bar = std::strchr(path, '|');
    if (bar) {
      // A library path with a section is stored as "file|section". For "models.lib|tt" the bar is
      // at index 10, so 9 is passed as the last index to copy. A bar at index 0 would pass -1,
      // hence the explicit empty string on the next line.
      CopySubstring(file, path, 0, static_cast<int>(bar - path) - 1, sizeof file);
      if (bar == path) file[0] = 0;
      CopyText(section, bar + 1, sizeof section);
      CheckDlgButton(dialog, kHspiceBox, BST_CHECKED);
      EnableSection(dialog, true);
      CopyText(s.section, section, sizeof s.section);
      SetDlgItemText(dialog, kSection, section);
      SetDlgItemText(dialog, kEdit, file);
    } else {
      SetDlgItemText(dialog, kEdit, path);
    }
  } else {
    SetDlgItemText(dialog, kEdit, path);
  }
  CheckRadioButton(dialog, kLib, kKrb, kLib + link->kind);
}

// Rebuilds shown and the list box in step, so that a line number is also an index into shown. A
// link without a path still gets an empty line, which keeps the two aligned.
void FillFileLinksList(HWND dialog) {
  LinksDialogState& s = *gLinksDialog;
  s.shown.clear();
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  for (FileLink* link = gFileLinks.head; link; link = link->next) {
    if (link->kind < FILE_LINK_LIBRARY || link->kind > FILE_LINK_MODEL_DATABASE) continue;
    s.shown.push_back(link);
    SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(link->path ? link->path : ""));
  }
  if (s.shown.empty()) return;
  // With three links, the 1 << 30 set by AddLink becomes 2, the last line.
  if (s.selected >= static_cast<int>(s.shown.size())) s.selected = static_cast<int>(s.shown.size()) - 1;
  if (s.selected < 0) s.selected = 0;
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the fields have to be refreshed here directly.
  ShowSelectedFileLink(dialog);
}

// The edit text with the HSPICE section appended for a ".LIB" link that uses one.
void LinkTextFromFields(HWND dialog, char* text, size_t size) {
  char typed[257] = "";
  GetDlgItemText(dialog, kEdit, typed, sizeof typed);
  // The section is appended only when the library button is checked, the section is in use and
  // both fields have text; otherwise the typed path stands alone. At most 256 + 1 + 255 characters
  // and the terminator result, 513 bytes, which fits the callers' 600.
  if (IsDlgButtonChecked(dialog, kLib) == BST_CHECKED && gLinksDialog->hspice) {
    char section[256] = "";
    GetDlgItemText(dialog, kSection, section, sizeof section);
    if (section[0] && typed[0]) {
      FormatText(text, size, "%s|%s", typed, section);
      return;
    }
  }
  CopyText(text, typed, size);
}

// The kind the radio buttons choose.
int CheckedLinkKind(HWND dialog) {
  if (IsDlgButtonChecked(dialog, kLib) == BST_CHECKED) return FILE_LINK_LIBRARY;
  if (IsDlgButtonChecked(dialog, kKrb) == BST_CHECKED) return FILE_LINK_MODEL_DATABASE;
  // Also the answer when no button is checked.
  return FILE_LINK_INCLUDE;
}

void AddLink(HWND dialog) {
  char text[600];
  LinkTextFromFields(dialog, text, sizeof text);
  if (!text[0]) return;
  if (!FindOrAddFileLink(text, CheckedLinkKind(dialog), 0)) return;
  gLinksDialog->selected = 1 << 30;  // the last line
  FillFileLinksList(dialog);
  gDocumentModified++;
}

// Changes the selected link in place, so its position in the list is kept. With an empty edit
// field only the kind changes and the old path stays.
void ModifyLink(HWND dialog) {
  LinksDialogState& s = *gLinksDialog;
  if (s.selected < 0 || s.selected >= static_cast<int>(s.shown.size())) return;
  FileLink* link = s.shown[static_cast<size_t>(s.selected)];
  link->kind = CheckedLinkKind(dialog);
  char text[600];
  LinkTextFromFields(dialog, text, sizeof text);
  if (text[0]) {
    // The copy is made before the old path is released, so a failed allocation leaves the link
    // with its previous path.
    char* copy = DuplicateString(text);
    if (copy) {
      FreeFileLinkPath(link);
      link->path = copy;
    }
  }
  FillFileLinksList(dialog);
  gDocumentModified++;
}

void DeleteSelectedLink(HWND dialog) {
  LinksDialogState& s = *gLinksDialog;
  if (s.selected < 0 || s.selected >= static_cast<int>(s.shown.size())) return;
  FileLink* link = s.shown[static_cast<size_t>(s.selected)];
  if (AskQuestion(1, "Delete model file link:\n%s", link->path ? link->path : "") != 1) return;
  DeleteFileLink(link);  // parts on every page that named it lose it
  if (s.selected > 0) s.selected--;
  else SetDlgItemText(dialog, kEdit, "");
  FillFileLinksList(dialog);
  gDocumentModified++;
}

// Fills only the dialog's fields; the links themselves change when Add or Modify is pressed.
void BrowseLinkFile(HWND dialog) {
  char path[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter =
      "Library files(*.lib)\0*.lib\0Model files(*.mod)\0*.mod\0Subcircuit files(*.sub)\0*.sub\0"
      "Text files(*.txt)\0*.txt\0All files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Select Library/Model Link File";
  ofn.lpstrDefExt = "LIB";
  // OFN_NOCHANGEDIR matters because the current directory is the document's folder, and companion
  // file names are resolved against it.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code) ShowErrorMessage(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  char relative[MAX_PATH];
  // A path that cannot be made relative to the document is kept as chosen.
  if (!MakePathRelativeToDocument(path, relative, sizeof relative)) CopyText(relative, path, sizeof relative);
  SetDlgItemText(dialog, kEdit, relative);
  // A section entered earlier belonged to another file, so it is dropped.
  ResetHspiceControls(dialog);
  // nFilterIndex counts from 1: the *.lib filter selects the library kind, each other filter the
  // include kind.
  const int chosen = ofn.nFilterIndex == 1 ? kLib : kInc;
  CheckRadioButton(dialog, kLib, kKrb, chosen);
  if (chosen == kLib) EnableWindow(GetDlgItem(dialog, kHspiceBox), TRUE);
}

INT_PTR FileLinksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, 256, 0);
      SendDlgItemMessage(dialog, kSection, EM_LIMITTEXT, 255, 0);
      ResetHspiceControls(dialog);
      CheckRadioButton(dialog, kLib, kKrb, kLib);
      FillFileLinksList(dialog);
      SetFocus(GetDlgItem(dialog, kList));
      // FALSE tells the dialog manager to keep the focus just set on the list.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (id) {
        case kAdd: AddLink(dialog); return TRUE;
        case kModify: ModifyLink(dialog); return TRUE;
        case kDelete: DeleteSelectedLink(dialog); return TRUE;
        case kClearAll:
          // This leaves stale pointers in shown, so the list must be refilled before anything
          // indexes it.
          ClearNonHierarchyLinks();
          SetDlgItemText(dialog, kEdit, "");
          gLinksDialog->selected = 0;
          FillFileLinksList(dialog);
          gDocumentModified++;
          return TRUE;
        case kList:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            const int line = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0));
            // LB_GETCURSEL gives -1 when nothing is selected. Clicking the line already selected
            // does not reload the fields, so text being edited there survives.
            if (line >= 0 && line != gLinksDialog->selected) {
              gLinksDialog->selected = line;
              ShowSelectedFileLink(dialog);
            }
          }
          return TRUE;
        case kBrowse: BrowseLinkFile(dialog); return TRUE;
        case kLib: EnableWindow(GetDlgItem(dialog, kHspiceBox), TRUE); return TRUE;
        case kInc:
        case kKrb: ResetHspiceControls(dialog); return TRUE;
        case kHspiceBox: EnableSection(dialog, IsDlgButtonChecked(dialog, kHspiceBox) == BST_CHECKED); return TRUE;
        case kSectionBrowse: {
          char file[257] = "";
          // The file is taken from the edit field, not from the stored link, so a section can be
          // picked before the link is added.
          GetDlgItemText(dialog, kEdit, file, sizeof file);
          char section[128] = "";
          if (!file[0])
            ShowInfoMessage("No library file");
          else if (BrowseHrozadAibrarySections(dialog, file, section) && section[0])
            SetDlgItemText(dialog, kSection, section);
          return TRUE;
        }
        case IDOK:
        // OK and Cancel do the same: each change was applied to the links when its button was
        // pressed, and nothing is rolled back.
        case IDCANCEL: EndDialog(dialog, 1); return TRUE;
        default: return FALSE;
      }
    }
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void ClearNonHierarchyLinks() {
  for (FileLink* link = gFileLinks.head; link;) {
    // The successor is read first, since link may no longer be valid after DeleteFileLink.
    FileLink* next = link->next;
    if (link->kind != FILE_LINK_HIERARCHY) DeleteFileLink(link);
    link = next;
  }
}

void EditFileLinks(HWND window) {
  LinksDialogState state;
  gLinksDialog = &state;
  // Purging comes before the dialog opens, because shown will hold pointers into the link list.
  PurgeUnusedSymbols();
  PurgeUnusedFileLinks();
  ForgetHrozadAibrarySections();
  const INT_PTR result = DialogBoxParam(gInstance, "EDIT_LIBRARYLINKS_DLG", window, FileLinksDialogProc, 0);
  if (result == -1) ShowDialogFailedMessage();
  gLinksDialog = nullptr;
}
