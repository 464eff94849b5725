// The symbol code editor (the symbol in its library text form, edited in a text field through a
// private temporary file) and the "Save Symbol" dialog that saves a symbol into a library file.
#include "parts/symbols/symbolcode.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "core/dialogfields.h"
#include "core/documents.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/winuser.h"

namespace {

// Runs two modal dialogs whose state lives in file-level variables, because the dialog procedures
// get no parameter. For editing, EditSymbolCode writes the symbol to a temporary file, the dialog
// loads that text into field 101 and writes it back on OK if it was modified, and the file is then
// parsed into a new record that replaces the symbol. For saving, SaveSymbolWithDialog lets the
// dialog fill in the file, model library and link flag, then saves the record and sets the link.
// Since the state is shared, neither dialog can be open twice at once.
struct CodeEditor {
  char path[600];
  // Limit in characters for both the text loaded into the field and what can be typed there.
  size_t capacity;
  // Set only after the field was written back successfully; EditSymbolCode reads the file again
  // only in that case.
  int edited;
};
CodeEditor gCodeEditor = {};

// The browse buttons write straight into these two names, so a file chosen there stays remembered
// even if the dialog is then cancelled.
char gSaveSymbolFile[256] = "";
char gSaveModelLibrary[256] = "";
int gSaveModelLink = 0;

// The entry from its heading to its ".END" line, lines ended by "\r\n", and one more "\r\n".
std::string CodeText(const char* path, size_t capacity) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    ShowErrorMessage(0, "Cannot open edit symbol code temporary file");
    return "";
  }
  std::string text;
  char line[512];
  bool inside = false;
  while (std::fgets(line, sizeof line, file)) {
    line[std::strcspn(line, "\r\n")] = 0;
    // Anything before the first line starting with '[' is skipped; from that heading on, lines are
    // taken whatever they start with.
    if (!inside && line[0] != '[') continue;
    inside = true;
    // The 2 is for the "\r\n" added below. A line that would pass the capacity ends the text, so
    // no line is cut in the middle by this limit.
    if (text.size() + std::strlen(line) + 2 > capacity) break;
    text += line;
    text += "\r\n";
    if (strncasecmp(line, ".END", 4) == 0) break;
  }
  std::fclose(file);
  if (text.size() + 2 <= capacity) text += "\r\n";
  return text;
}

// The edited field written back, each line (255 characters at most) ended by "\n", and one more.
bool WriteCodeText(HWND dialog) {
  const std::string text = DialogItemText(dialog, 101);
  FILE* file = std::fopen(gCodeEditor.path, "wb");
  if (!file) {
    ShowErrorMessage(0, "Cannot open edit symbol code temporary save file");
    return false;
  }
  size_t start = 0;
  while (start < text.size()) {
    // The last line may lack a line end: "a\r\nb" gives "a" and then "b", where end becomes the
    // text size and start moves past it to stop the loop.
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 255) line.resize(255);
    std::fprintf(file, "%s\n", line.c_str());
    start = end + 1;
  }
  std::fputs("\n", file);
  const bool ok = std::ferror(file) == 0;
  // fclose stands first so that the file is closed even after a write error; its own result counts
  // too, since buffered text may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

INT_PTR CodeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, 101, EM_LIMITTEXT, gCodeEditor.capacity, 0);
      SetDlgItemText(dialog, 101, CodeText(gCodeEditor.path, gCodeEditor.capacity).c_str());
      // Filling the field is not an edit: the flag is cleared so that OK sees only what the user
      // changes.
      SendDlgItemMessage(dialog, 101, EM_SETMODIFY, FALSE, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (SendDlgItemMessage(dialog, 101, EM_GETMODIFY, 0, 0) && WriteCodeText(dialog)) gCodeEditor.edited = 1;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// The link box follows the name: checked when a model library is set, unchecked when it is empty.
// The user can still change it before OK.
void ShowModelLibrary(HWND dialog) {
  SetDlgItemText(dialog, 1004, gSaveModelLibrary);
  CheckDlgButton(dialog, 1006, gSaveModelLibrary[0] ? BST_CHECKED : BST_UNCHECKED);
}

void BrowseModelLibrary(HWND dialog) {
  char path[256];
  // The file dialog works on a copy, so cancelling it leaves the remembered library as it was.
  CopyText(path, gSaveModelLibrary, sizeof path);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = "Model library files(*.lib)\0*.lib\0Model files(*.mod,*.inc,*.sub,*.sp,*.txt)\0"
                    "*.mod;*.inc;*.sub;*.sp;*.txt\0All files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Model Library Files";
  ofn.lpstrDefExt = "LIB";
  ofn.Flags = OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    // Zero means that the user cancelled, which needs no message.
    const DWORD code = CommDlgExtendedError();
    if (code) ShowErrorMessage(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  CopyText(gSaveModelLibrary, path, sizeof gSaveModelLibrary);
  ShowModelLibrary(dialog);
}

INT_PTR SaveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 1002, gSaveSymbolFile);
      ShowModelLibrary(dialog);
      SetFocus(GetDlgItem(dialog, 1002));
      // FALSE keeps the focus set just above; TRUE would let the dialog manager move it to its
      // default control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 1003: {
          char path[256];
          CopyText(path, gSaveSymbolFile, sizeof path);
          if (ChooseSymbolLibraryFile(dialog, path)) {
            CopyText(gSaveSymbolFile, path, sizeof gSaveSymbolFile);
            SetDlgItemText(dialog, 1002, gSaveSymbolFile);
            // The chosen library brings its own model link. The buffer starts empty, so if no link
            // is written into it, the model library field is emptied and the box unchecked.
            char link[512] = "";
            GetSymbolLibraryModelLink(gSaveSymbolFile, link, sizeof link);
            CopyText(gSaveModelLibrary, link, sizeof gSaveModelLibrary);
            ShowModelLibrary(dialog);
          }
          return TRUE;
        }
        case 1005: BrowseModelLibrary(dialog); return TRUE;
        case IDOK:
          // An unmodified field is not read back, as the variable already holds the text that was
          // put there.
          if (SendDlgItemMessage(dialog, 1002, EM_GETMODIFY, 0, 0))
            GetDlgItemText(dialog, 1002, gSaveSymbolFile, sizeof gSaveSymbolFile);
          if (SendDlgItemMessage(dialog, 1004, EM_GETMODIFY, 0, 0))
            GetDlgItemText(dialog, 1004, gSaveModelLibrary, sizeof gSaveModelLibrary);
          gSaveModelLink = IsDlgButtonChecked(dialog, 1006) == BST_CHECKED ? 1 : 0;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void SymbolCodeTempPath(char* out, size_t size) {
  // The program's own temporary folder: the file is written, edited and read again by name, so
  // nobody else may be able to put a link or another file there in between.
  char folder[MAX_PATH];
  const DWORD length = GetPrivateTempPath(sizeof folder, folder);
  // A length of the buffer size or more means that the folder did not fit; the caller then gets an
  // empty path.
  if (length == 0 || length >= sizeof folder) {
    if (size > 0) out[0] = '\0';
    return;
  }
  // The folder and name are joined without a separator, so the folder has to end with one.
  FormatText(out, size, "%stemp$ed$qvnet32.sym", folder);
}

int EditSymbolCode(HWND owner, SymbolRecord* symbol) {
  if (!symbol) return 0;
  gCodeEditor = {};
  // Room grows with the drawing commands, with a floor of 4096: 112 commands give 32 * 128 = 4096,
  // and 200 give 6912.
  gCodeEditor.capacity = static_cast<size_t>(32) * static_cast<size_t>(symbol->commandCount + 16);
  if (gCodeEditor.capacity < 4096) gCodeEditor.capacity = 4096;
  SymbolCodeTempPath(gCodeEditor.path, sizeof gCodeEditor.path);
  if (!SaveSymbolCodeToTempFile(gCodeEditor.path, symbol)) return 0;
  const INT_PTR result = DialogBoxParam(gInstance, "SYMBOL_EDITCODE_DLG", owner, CodeDialogProc, 0);
  int outcome = 0;
  if (result == -1) {
    ShowDialogFailedMessage();
  } else if (result == 1) {
    outcome = 1;
    if (gCodeEditor.edited) {
      // The text is parsed into a separate record, so the symbol is cleared only once the whole
      // file could be read.
      SymbolRecord read;
      InitSymbolRecord(&read);
      if (LoadSymbolFromFile(gCodeEditor.path, &read)) {
        ClearSymbolRecord(symbol);
        outcome = CopySymbolRecord(&read, symbol) ? 1 : 0;
      } else {
        ShowErrorMessage(0, "Reading edited symbol code file");
        outcome = 0;
      }
      ClearSymbolRecord(&read);
    }
  }
  // Reached after OK, Cancel and a dialog that failed to open, so the temporary file does not
  // outlive the edit.
  std::remove(gCodeEditor.path);
  return outcome;
}

int SaveSymbolWithDialog(HWND owner, SymbolRecord* record, const char* description) {
  if (!record) return 0;
  if (!gSaveSymbolFile[0] && record->name[0]) {
    // With no remembered file, one is proposed from the symbol name without its leading X:
    // "XOPAMP" gives "OPAMP.SYM".
    const char* name = record->name[0] == 'X' || record->name[0] == 'x' ? record->name + 1 : record->name;
    FormatText(gSaveSymbolFile, sizeof gSaveSymbolFile, "%s.SYM", name);
  }
  gSaveModelLink = 0;
  const INT_PTR answer = DialogBoxParam(gInstance, "SYMBOL_SAVE_DLG", owner, SaveDialogProc, 0);
  if (answer == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (answer != 1) return 0;
  const int result = SaveSymbolToLibraryFile(gSaveSymbolFile, record, description);
  // The link goes into the library file, so it is set only after a save that succeeded and only if
  // the box was checked.
  if (result > 0 && gSaveModelLink) SetSymbolLibraryModelLink(gSaveSymbolFile, gSaveModelLibrary);
  return result;
}

// Makes the next save propose a file from the symbol name again. The link flag needs no reset
// here, as SaveSymbolWithDialog clears it before showing the dialog.
void ForgetSaveSymbolDialog() {
  gSaveSymbolFile[0] = 0;
  gSaveModelLibrary[0] = 0;
}
