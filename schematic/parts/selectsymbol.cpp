// The Select Symbol dialog: the libraries of the Symbols folder, the symbols of the chosen one, a
// search across the libraries and a preview of the selected symbol.
#include "parts/selectsymbol.h"
#include <cctype>
#include <cstdio>
#include <cstring>
#include "core/folders.h"
#include "core/messages.h"
#include "core/startup.h"
#include "parts/partrecords.h"
#include "parts/preview.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// Runs a modal dialog in which the user picks a symbol, and hands the caller a copy of it.
// SelectSymbolFromLibraries resets gSelectSymbol, shows the dialog and reads the outcome from the
// same state after it closes. The rows of the symbol list and the entries of gSymbolLibrary share
// one numbering, so opening another library calls for refilling the list or reopening the former
// library. A click or a search hit ends in ShowSelectedSymbol, which loads the symbol, feeds the
// preview and records the place from which Find Next goes on.
SelectSymbolState gSelectSymbol{};

namespace {

constexpr int ID_NAME = 101, ID_SYMBOLS = 102, ID_LIBRARIES = 103, ID_DESCRIPTION = 104, ID_PATH = 105,
              ID_SEARCH = 106, ID_PREVIEW = 107, ID_BROWSE = 120, ID_FIND = 122, ID_EXACT = 123, ID_FIND_NEXT = 124,
              ID_NAMES_ONLY = 126, ID_COUNT_LABEL = 127;

// Carries the title to WM_INITDIALOG and is set only while the dialog runs; null leaves the title
// of the dialog template.
const char* gCaption = nullptr;

// A symbol with a value is listed and searched under that value, otherwise under its name. Loading
// still goes by the name.
const char* KeyOf(const SymbolLibraryIndexEntry& e) { return e.value[0] ? e.value : e.name; }

// The cast matters: toupper is undefined for a negative char, which a letter beyond ASCII can be.
void Upper(char* text) {
  for (; *text; text++) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Adds the rows in entry order. ShowSelectedSymbol uses the row number as an index into entries,
// so the list box must not sort.
void FillLibrarySymbolsList(HWND dialog) {
  char label[64];
  std::snprintf(label, sizeof label, "Symbols in library (%d):", gSymbolLibrary.symbolCount);
  SetDlgItemText(dialog, ID_COUNT_LABEL, label);
  HWND list = GetDlgItem(dialog, ID_SYMBOLS);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  char line[200];
  for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[i];
    if (e.description[0])
      std::snprintf(line, sizeof line, "%s  ;%s", KeyOf(e), e.description);
    else
      std::snprintf(line, sizeof line, "%s", KeyOf(e));
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
}

void ShowPath(HWND dialog) { SetDlgItemText(dialog, ID_PATH, gSymbolLibrary.filePath); }

// The loaded symbol belongs to the library's cache: it is forgotten when another library opens.
void ForgetSymbol() {
  gSelectSymbol.symbol = nullptr;
  gSelectSymbol.symbolPosition = -1;
}

// Opens library row r of the list (by its remembered file name).
int OpenRowLibrary(HWND dialog, int row) {
  ForgetSymbol();
  char file[256] = "";
  SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(file));
  return OpenSymbolsFolderLibrary(file);
}

// symbolPosition stays -1 unless the load succeeds. An early return can leave an older pointer in
// symbol, but SelectSymbolFromLibraries copies only when both are set.
void ShowSelectedSymbol(HWND dialog) {
  SelectSymbolState& s = gSelectSymbol;
  s.symbolPosition = -1;
  const int row = static_cast<int>(SendMessage(GetDlgItem(dialog, ID_SYMBOLS), LB_GETCURSEL, 0, 0));
  if (row < 0 || row >= gSymbolLibrary.symbolCount || gSymbolLibrary.entries == nullptr) return;
  const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[row];
  char name[80];
  // Trimming works on a copy, so the index entry keeps its text.
  std::snprintf(name, sizeof name, "%s", e.name);
  TrimSymbolName(name);
  s.symbolPosition = row;
  s.symbol = LoadLibrarySymbol(row, name);
  if (s.symbol == nullptr) {
    s.symbolPosition = -1;
    ShowInfoMessage("Cannot read/find symbol %s in library file:\n%s", name, gSymbolLibrary.displayName);
    return;
  }
  std::snprintf(s.name, sizeof s.name, "%s", name);
  SetDlgItemText(dialog, ID_NAME, name);
  SetDlgItemText(dialog, ID_DESCRIPTION, e.description);
  SetSymbolPreview(s.symbol);
  InvalidateRect(dialog, nullptr, TRUE);
  // A selected row counts as the last hit: after a click on row 7, Find Next starts at row 8 of
  // this library.
  s.hitRow = s.libraryRow;
  s.hitPosition = row;
}

// Expects text in upper case and looks at the first 79 characters of the description. An exact
// match has to be a whole word: RES is found in "CHIP RES, 1%" (space before, comma after) but not
// in "PRESSURE". After a tab the word may go on, so RES also matches a tab followed by "RESISTOR".
bool DescriptionMatches(const char* description, const char* text, bool exact) {
  char upper[80];
  std::snprintf(upper, sizeof upper, "%s", description);
  Upper(upper);
  const size_t length = std::strlen(text);
  // An empty text is found at every position, so in exact mode the step to at + 1 could pass the
  // terminator.
  if (length == 0) return false;
  for (const char* at = std::strstr(upper, text); at != nullptr; at = std::strstr(at + 1, text)) {
    if (!exact) return true;
    const bool tab = at > upper && at[-1] == '\t';
    const bool starts = at == upper || at[-1] == ' ' || tab;
    const char after = at[length];
    const bool ends = after == '\0' || std::strchr(" ,-./", after) != nullptr;
    if (starts && (ends || tab)) return true;
  }
  return false;
}

// Searches the current library first, then the other rows from the top. With next set it goes on
// after the last hit and takes only later rows: a hit at row 3, position 5 continues at position
// 6, then with rows 4, 5 and so on. With libraryRow -1, as after Browse, the open library itself
// is not searched.
void FindSymbolInLibraries(HWND dialog, bool next) {
  SelectSymbolState& s = gSelectSymbol;
  char text[80] = "";
  GetDlgItemText(dialog, ID_SEARCH, text, sizeof text);
  if (text[0] == '\0') return;
  Upper(text);
  s.exact = IsDlgButtonChecked(dialog, ID_EXACT) == BST_CHECKED;
  s.namesOnly = IsDlgButtonChecked(dialog, ID_NAMES_ONLY) == BST_CHECKED;
  if (!next) s.hitRow = s.hitPosition = -1;
  int hitRow = -1, hitPosition = -1;
  if (s.libraryRow >= 0) {
    hitPosition = SearchSymbolInCurrentLibrary(next ? 1 : 0, text);
    if (hitPosition >= 0) hitRow = s.libraryRow;
  }
  bool openedOthers = false;
  for (int row = 0; hitPosition < 0 && row < s.rowCount; row++) {
    if (row == s.libraryRow || (next && row <= s.hitRow)) continue;
    // Set before the opening is tried, so that a failed attempt also leads to the reopening below.
    openedOthers = true;
    if (!OpenRowLibrary(dialog, row)) continue;
    // Passes 0 because libraryRow still names the former library here; with next set, the search
    // could start behind a hit that belongs to that one.
    hitPosition = SearchSymbolInCurrentLibrary(0, text);
    if (hitPosition >= 0) hitRow = row;
  }
  if (hitPosition >= 0) {
    // The loop has already opened the library of the hit, so only the state and the controls have
    // to follow.
    if (hitRow != s.libraryRow) {
      s.libraryRow = hitRow;
      SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_GETTEXT, static_cast<WPARAM>(hitRow), reinterpret_cast<LPARAM>(s.fileName));
      SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_SETCURSEL, static_cast<WPARAM>(hitRow), 0);
      ShowPath(dialog);
      FillLibrarySymbolsList(dialog);
    }
    // LB_SETCURSEL sends no LBN_SELCHANGE, hence the direct call after it.
    SendMessage(GetDlgItem(dialog, ID_SYMBOLS), LB_SETCURSEL, static_cast<WPARAM>(hitPosition), 0);
    ShowSelectedSymbol(dialog);
    return;
  }
  ShowInfoMessage("%s not found", text);
  // The lists still show the library chosen before the search, so it is opened again to keep rows
  // and entries in step.
  if (openedOthers && s.libraryRow >= 0) {
    OpenSymbolsFolderLibrary(s.fileName);
    ForgetSymbol();
  }
}

// Moves the list selection to the first key that begins with the typed text, without loading the
// symbol. The text ends at the first comma or space: "lm358, dual" looks for LM358.
void FindTypedSymbolName(HWND dialog) {
  SelectSymbolState& s = gSelectSymbol;
  char text[80] = "";
  GetDlgItemText(dialog, ID_SEARCH, text, 32);
  text[31] = '\0';
  text[std::strcspn(text, ", ")] = '\0';
  Upper(text);
  // s.name holds the last text looked for, so an edit that leaves the key unchanged does not move
  // the selection.
  if (text[0] == '\0' || std::strcmp(text, s.name) == 0) return;
  std::snprintf(s.name, sizeof s.name, "%s", text);
  const size_t length = std::strlen(text);
  for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    if (std::strncmp(KeyOf(gSymbolLibrary.entries[i]), text, length) == 0) {
      SendMessage(GetDlgItem(dialog, ID_SYMBOLS), LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

INT_PTR SelectSymbolDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  SelectSymbolState& s = gSelectSymbol;
  switch (message) {
    case WM_INITDIALOG: {
      if (gCaption) SetWindowText(dialog, gCaption);
      SetDlgItemText(dialog, ID_NAME, s.name);
      char pattern[600];
      // No separator is added, so gSymbolsFolder has to end with one. DlgDirList may write to the
      // pattern, which therefore needs a buffer of its own.
      std::snprintf(pattern, sizeof pattern, "%s*.sym", gSymbolsFolder);
      DlgDirList(dialog, pattern, ID_LIBRARIES, 0, DDL_READWRITE);
      s.rowCount = static_cast<int>(SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_GETCOUNT, 0, 0));
      if (RestoreSavedSymbolLibrary()) {
        ShowPath(dialog);
        FillLibrarySymbolsList(dialog);
      }
      SetFocus(GetDlgItem(dialog, ID_SEARCH));
      InitSymbolPreview();
      // FALSE keeps the focus set above; TRUE would let Windows choose the control.
      return FALSE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The pair validates the update region, without which WM_PAINT would keep coming. The
      // preview follows outside it and does not use this dc.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, ID_PREVIEW), 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case ID_LIBRARIES:
          if (code != LBN_SELCHANGE) return FALSE;
          s.libraryRow = static_cast<int>(SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_GETCURSEL, 0, 0));
          if (s.libraryRow < 0) return TRUE;
          ForgetSymbol();
          SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_GETTEXT, static_cast<WPARAM>(s.libraryRow), reinterpret_cast<LPARAM>(s.fileName));
          if (OpenSymbolsFolderLibrary(s.fileName)) {
            ShowPath(dialog);
            FillLibrarySymbolsList(dialog);
          } else {
            ShowPath(dialog);
          }
          return TRUE;
        case ID_BROWSE:
          if (ChooseSymbolLibrary(dialog)) {
            ForgetSymbol();
            SendMessage(GetDlgItem(dialog, ID_LIBRARIES), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            s.libraryRow = -1;
            FillLibrarySymbolsList(dialog);
            ShowPath(dialog);
          }
          return TRUE;
        case ID_SYMBOLS:
          if (code == LBN_SELCHANGE) ShowSelectedSymbol(dialog);
          if (code == LBN_DBLCLK) {
            ShowSelectedSymbol(dialog);
            GetDlgItemText(dialog, ID_NAME, s.name, sizeof s.name);
            EndDialog(dialog, 1);
          }
          return TRUE;
        case ID_SEARCH:
          // EN_CHANGE also comes when a program sets the text; the modify flag tells the user's
          // typing apart.
          if (code == EN_CHANGE && SendMessage(GetDlgItem(dialog, ID_SEARCH), EM_GETMODIFY, 0, 0)) FindTypedSymbolName(dialog);
          return TRUE;
        case ID_FIND:
        case ID_FIND_NEXT:
          FindSymbolInLibraries(dialog, id == ID_FIND_NEXT);
          return TRUE;
        case IDOK:
          GetDlgItemText(dialog, ID_NAME, s.name, sizeof s.name);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int SearchSymbolInCurrentLibrary(int next, const char* text) {
  const SelectSymbolState& s = gSelectSymbol;
  // With the last hit at position 4 of this library, next starts at 5; a hit in another library,
  // or none, starts at 0.
  const int first = next && s.hitRow == s.libraryRow && s.hitPosition >= 0 ? s.hitPosition + 1 : 0;
  for (int i = first; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[i];
    const char* key = KeyOf(e);
    // Keys are compared as stored, so the upper case text does not find lower case letters in
    // them.
    if (s.exact ? std::strcmp(key, text) == 0 : std::strstr(key, text) != nullptr) return i;
    if (!s.namesOnly && DescriptionMatches(e.description, text, s.exact)) return i;
  }
  return -1;
}

int SelectSymbolFromLibraries(HWND owner, const char* caption, SymbolRecord* symbol) {
  SelectSymbolState& s = gSelectSymbol;
  s = SelectSymbolState{};
  // Zero would mean the first row, so the positions need -1 after the reset.
  s.symbolPosition = s.libraryRow = s.hitRow = s.hitPosition = -1;
  gCaption = caption;
  INT_PTR result = DialogBoxParam(gInstance, "SELECT_SYMBOL_DLG", owner, SelectSymbolDialogProc, 0);
  gCaption = nullptr;
  ClearSymbolPreview();
  if (result == -1) {
    ShowDialogFailedMessage();
    return -1;
  }
  if (result != 1) return 0;
  // OK without a loaded symbol still returns 1 and leaves the caller's record as it was.
  if (s.symbol != nullptr && s.symbolPosition >= 0 && symbol != nullptr) {
    ClearSymbolRecord(symbol);
    CopySymbolRecord(s.symbol, symbol);
  }
  SaveCurrentSymbolLibrary();
  return 1;
}
