// The Insert Part dialog: a common part of the default library, a part already in use, or a symbol
// from one of the "Get" sources, shown in the preview, put into the symbols in use and attached to
// the part being placed. The last confirmed choice is offered again.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include "core/messages.h"
#include "core/startup.h"
#include "parts/commands.h"
#include "parts/insertpart.h"
#include "parts/preview.h"
#include "parts/selectsymbol.h"
#include "parts/ulogic.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "parts/userparts/userpartopen.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// Runs a modal dialog that picks a symbol and hands it to the part being placed. ChoosePartToPlace
// prepares this shared state, seeded from the remembered choice, and opens the dialog. A click in
// either list or a "Get" button fills the working texts, the state number and either chosen or
// record, and ShowSelection then puts them on screen. ConfirmInsert turns that selection into an
// entry of the symbols in use and points chosen at it. Only after the dialog has ended and its own
// records are released is chosen attached to the part, so chosen must by then belong to the table.
InsertPartState gInsertPart{};

namespace {

constexpr int ID_TYPED = 150, ID_COMMON = 100, ID_IN_USE = 101, ID_PREVIEW = 102, ID_GET_SYMBOL = 104,
              ID_GET_ULOGIC = 105, ID_GET_MODEL = 106, ID_GET_HIERARCHY = 107, ID_GET_USER = 108, ID_NAME = 110,
              ID_MODEL_LINK = 111, ID_INFO = 112, ID_SOURCE = 113, ID_KIND_SYMBOL = 144;

// Cuts a text that is too long for the target and always terminates it. A null source gives an
// empty text, which GetFromSource relies on when a library symbol has no file.
void Copy(char* target, const char* source, size_t size) { std::snprintf(target, size, "%s", source ? source : ""); }

// True while the dialog itself writes the name field: the list is searched for what the user
// types, never for a name the list put there (several lines may show the same name, and the
// search would move the highlight off the line that was clicked).
bool gSettingTypedName = false;

void SetTypedName(HWND dialog, const char* text) {
  // The edit control sends EN_CHANGE while SetDlgItemText is still running, so the flag has to be
  // raised only around this one call for TypedNameChanged to ignore it.
  gSettingTypedName = true;
  SetDlgItemText(dialog, ID_TYPED, text);
  gSettingTypedName = false;
}

// Drops the current selection before a new one is filled in. The symbol behind chosen is not
// freed, since chosen does not own it, while record is emptied. The state number and the key are
// not touched here.
void ClearWorkingTexts() {
  PartSelection& w = gInsertPart.working;
  w.name[0] = w.symbolName[0] = w.modelLink[0] = w.info[0] = w.source[0] = '\0';
  w.confirmedState = 0;
  gInsertPart.libraryIndex = gInsertPart.tableIndex = -1;
  gInsertPart.chosen = nullptr;
  ClearSymbolRecord(&gInsertPart.record);
}

// Blocks and generated symbols are listed whenever they have a symbol, the library, application
// and model database kinds only while marked in use, and other kinds not at all. FillLists and
// InUseEntryOfLine must share this test, or lines and entries drift apart.
bool ListedInUse(const SymbolUseEntry& e) {
  if (e.symbol == nullptr) return false;
  if (e.kind == SYMBOL_USE_BLOCK || e.kind == SYMBOL_USE_GENERATED) return true;
  return (e.kind == SYMBOL_USE_LIBRARY || e.kind == SYMBOL_USE_APPLICATION || e.kind == SYMBOL_USE_MODEL_DATABASE) && e.inUse;
}

// The symbols-in-use index of line w of list 101; -1 when none.
int InUseEntryOfLine(int line) {
  for (int i = 0, w = 0; i < gSymbolTable.count; i++) {
    if (!ListedInUse(gSymbolTable.entries[i])) continue;
    if (w++ == line) return i;
  }
  return -1;
}

void FillLists(HWND dialog) {
  SetDlgItemText(dialog, ID_NAME, gInsertPart.working.name);
  OpenDefaultSymbolLibrary();
  HWND common = GetDlgItem(dialog, ID_COMMON);
  SendMessage(common, LB_RESETCONTENT, 0, 0);
  char line[200];
  // Each library entry adds exactly one line, in order, so a line number of this list serves
  // directly as the entry index in SelectCommonEntry. Skipping an entry here or sorting the list
  // box would load the wrong symbol.
  for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[i];
    // The value is shown in preference to the name. SelectCommonEntry and the typed name search in
    // ConfirmInsert use the same preference, so the user can type what the list shows.
    const char* shown = e.value[0] ? e.value : e.name;
    if (e.description[0])
      std::snprintf(line, sizeof line, "%s  ;%s", shown, e.description);
    else
      std::snprintf(line, sizeof line, "%s", shown);
    SendMessage(common, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  HWND inUse = GetDlgItem(dialog, ID_IN_USE);
  SendMessage(inUse, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gSymbolTable.count; i++) {
    const SymbolUseEntry& e = gSymbolTable.entries[i];
    if (!ListedInUse(e)) continue;
    if (e.symbol->description[0])
      std::snprintf(line, sizeof line, "%s  ;%s", e.name, e.symbol->description);
    else
      std::snprintf(line, sizeof line, "%s", e.name);
    SendMessage(inUse, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
}

void ShowSelection(HWND dialog) {
  InsertPartState& s = gInsertPart;
  // With nothing selected the preview and the text fields stay as they are, for instance when a
  // "Get" chooser is cancelled before a first choice.
  if (s.state == 0) return;
  if (s.chosen != nullptr) {
    // If chosen were record itself, clearing record would destroy the source before it is copied.
    if (s.chosen != &s.record) {
      // Shown again (after a "Get" chooser was cancelled): the copy made before is replaced.
      ClearSymbolRecord(&s.record);
      CopySymbolRecord(s.chosen, &s.record);
    }
    SetSymbolPreview(&s.record);
  } else if (s.state == 1) {
    // A line picked in the list of parts in use leaves chosen null, so the preview is found
    // through the name and the table index.
    SetSymbolPreviewFromDescription(s.working.name, -1, s.tableIndex);
  } else {
    // What remains is a symbol that GetFromSource copied into record.
    SetSymbolPreview(&s.record);
  }
  SetDlgItemText(dialog, ID_NAME, s.working.name);
  SetDlgItemText(dialog, ID_MODEL_LINK, s.working.modelLink);
  SetDlgItemText(dialog, ID_INFO, s.working.info);
  SetDlgItemText(dialog, ID_SOURCE, s.working.source);
  int kind = 0;  // Symbol
  if (s.state == 4) kind = 1;
  if (s.state == 6 || s.state == 7) kind = 2;
  // The radio buttons have consecutive identifiers from 144, so a model (state 4, kind 1) checks
  // 145 and a hierarchy block or user part (kind 2) checks 146.
  CheckRadioButton(dialog, ID_KIND_SYMBOL, ID_KIND_SYMBOL + 3, ID_KIND_SYMBOL + kind);
  // Leads to a WM_PAINT, which is where the preview is drawn.
  InvalidateRect(dialog, nullptr, TRUE);
}

// Selects entry n of the default library as a common part symbol (state 2); 0 when it cannot be
// loaded.
int SelectCommonEntry(HWND dialog, int n) {
  InsertPartState& s = gInsertPart;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so removing the other list's highlight does not start a
  // selection there.
  SendMessage(GetDlgItem(dialog, ID_IN_USE), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ClearWorkingTexts();
  OpenDefaultSymbolLibrary();
  // Also catches -1, the list box's answer when no line is selected.
  if (n < 0 || n >= gSymbolLibrary.symbolCount || gSymbolLibrary.entries == nullptr) return 0;
  const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[n];
  Copy(s.working.name, e.value[0] ? e.value : e.name, sizeof s.working.name);
  Copy(s.working.symbolName, e.name, sizeof s.working.symbolName);
  TrimSymbolName(s.working.symbolName);
  SymbolRecord* symbol = LoadLibrarySymbol(n, s.working.symbolName);
  if (symbol == nullptr) {
    ShowErrorMessage(0, "Cannot load symbol %s from file:\n%s", s.working.symbolName, gSymbolLibrary.displayName);
    // State 0 makes ConfirmInsert report that nothing is selected instead of inserting a symbol
    // that was not loaded.
    s.state = 0;
    s.working.name[0] = '\0';
    return 0;
  }
  s.chosen = symbol;
  s.libraryIndex = n;
  s.state = 2;
  Copy(s.working.info, symbol->description, sizeof s.working.info);
  Copy(s.working.modelLink, symbol->linkFile, sizeof s.working.modelLink);
  Copy(s.working.source, "Common part symbol", sizeof s.working.source);
  SetTypedName(dialog, s.working.name);
  return 1;
}

void SelectInUseLine(HWND dialog, int line) {
  InsertPartState& s = gInsertPart;
  SendMessage(GetDlgItem(dialog, ID_COMMON), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // ConfirmInsert reads this field in every state but 2 and lets a typed name replace the
  // selection, so text left here would win over the line just clicked.
  SetTypedName(dialog, "");
  ClearWorkingTexts();
  const int index = InUseEntryOfLine(line);
  if (index < 0) return;
  const SymbolUseEntry& e = gSymbolTable.entries[index];
  s.state = 1;
  s.tableIndex = index;
  Copy(s.working.name, e.name, sizeof s.working.name);
  Copy(s.working.symbolName, e.name, sizeof s.working.symbolName);
  // The key is remembered with the selection, and the next run of the dialog finds the entry again
  // by it.
  s.working.key = e.sequenceKey;
  Copy(s.working.info, e.symbol->description, sizeof s.working.info);
  Copy(s.working.modelLink, e.symbol->linkFile, sizeof s.working.modelLink);
  Copy(s.working.source, "Parts in use", sizeof s.working.source);
}

// A "Get" button: its chooser fills a fresh record; nothing changes when it is cancelled.
void GetFromSource(HWND dialog, int id) {
  InsertPartState& s = gInsertPart;
  SymbolRecord fresh;
  // The chooser works on a local record and the present selection is cleared only after success,
  // which is what lets a cancelled chooser leave everything as it was.
  InitSymbolRecord(&fresh);
  SymbolRecord* ulogic = nullptr;
  char userPartFile[260] = "";
  int ok = 0;
  switch (id) {
    case ID_GET_SYMBOL: ok = SelectSymbolFromLibraries(dialog, "Select Part Symbol", &fresh) == 1 && fresh.name[0]; break;
    case ID_GET_MODEL: ok = SelectPartFromModelDatabase(dialog, &fresh); break;
    case ID_GET_USER: {
      UserPart part;
      InitUserPart(&part);
      ok = OpenUserPartDialog(dialog, &part, &fresh, USER_PART_OPEN_INSERT) > 0 && fresh.name[0];
      // The path must be taken before FreeUserPart releases the part.
      Copy(userPartFile, part.filePath, sizeof userPartFile);
      FreeUserPart(&part);
      break;
    }
    case ID_GET_HIERARCHY: ok = ChooseHierarchyBlockSymbol(dialog, &fresh); break;
    case ID_GET_ULOGIC:
      ulogic = GetULogicSymbol(dialog);
      ok = ulogic != nullptr;
      break;
    default: break;
  }
  if (!ok) {
    ClearSymbolRecord(&fresh);
    // A chooser with a preview of its own leaves it empty: show this dialog's choice again.
    ShowSelection(dialog);
    return;
  }
  SendMessage(GetDlgItem(dialog, ID_COMMON), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendMessage(GetDlgItem(dialog, ID_IN_USE), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ClearWorkingTexts();
  ClearSymbolPreview();
  // chosen may have pointed at this earlier generated symbol. ClearWorkingTexts has already set it
  // to null, so it is not left pointing at freed memory.
  if (s.generated != nullptr) FreeSymbolRecord(s.generated);
  s.generated = nullptr;
  const SymbolRecord* symbol = nullptr;
  if (ulogic != nullptr) {
    // Ownership passes to generated, which is freed by the next successful "Get" or when the
    // dialog ends. The other sources have their symbol copied into record and leave chosen null.
    s.generated = ulogic;
    s.chosen = ulogic;
    symbol = ulogic;
  } else {
    CopySymbolRecord(&fresh, &s.record);
    ClearSymbolRecord(&fresh);
    symbol = &s.record;
  }
  const char* name = symbol->name;
  // Together with the next line this means that every source except the U element goes by its
  // value when it has one, and otherwise by its name.
  if (id == ID_GET_SYMBOL && symbol->value[0]) name = symbol->value;
  if (id == ID_GET_MODEL || id == ID_GET_HIERARCHY || id == ID_GET_USER) name = symbol->value[0] ? symbol->value : symbol->name;
  Copy(s.working.name, name, sizeof s.working.name);
  Copy(s.working.symbolName, symbol->name, sizeof s.working.symbolName);
  Copy(s.working.info, symbol->description, sizeof s.working.info);
  // For a U element or a model the link stays empty, as ClearWorkingTexts left it.
  if (id != ID_GET_ULOGIC && id != ID_GET_MODEL) Copy(s.working.modelLink, symbol->linkFile, sizeof s.working.modelLink);
  const char* file = symbol->symbolFile && symbol->symbolFile[0] ? symbol->symbolFile : nullptr;
  switch (id) {
    case ID_GET_SYMBOL:
      s.state = 3;
      Copy(s.working.source, file, sizeof s.working.source);
      break;
    case ID_GET_MODEL:
      s.state = 4;
      Copy(s.working.source, file ? file : "Orvantis model library", sizeof s.working.source);
      break;
    case ID_GET_HIERARCHY:
      s.state = 6;
      Copy(s.working.source, file ? file : "Hierarchy schematic block", sizeof s.working.source);
      break;
    case ID_GET_USER:
      s.state = 7;
      Copy(s.working.source, userPartFile[0] ? userPartFile : "User part file", sizeof s.working.source);
      break;
    default:
      s.state = 7;
      Copy(s.working.source, "Digital U element", sizeof s.working.source);
      break;
  }
  ShowSelection(dialog);
  SetFocus(GetDlgItem(dialog, IDOK));
}

void TypedNameChanged(HWND dialog) {
  if (gSettingTypedName) return;
  char text[80] = "";
  GetDlgItemText(dialog, ID_TYPED, text, 32);
  text[31] = '\0';
  // Only the part before the first comma or blank counts: "lm358, dual" is searched as "LM358". A
  // change behind that point gives the same text as last time and starts no new search.
  text[std::strcspn(text, ", ")] = '\0';
  for (char* p = text; *p; p++) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (text[0] == '\0' || std::strcmp(text, gInsertPart.lastTyped) == 0) return;
  Copy(gInsertPart.lastTyped, text, sizeof gInsertPart.lastTyped);
  HWND common = GetDlgItem(dialog, ID_COMMON);
  const int count = static_cast<int>(SendMessage(common, LB_GETCOUNT, 0, 0));
  const size_t length = std::strlen(text);
  // LB_GETTEXT is given no buffer size. FillLists builds its lines in a buffer of the same 200
  // bytes, so the two sizes must stay together.
  char line[200];
  for (int i = 0; i < count; i++) {
    SendMessage(common, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    // A prefix is enough and the first hit wins: "LM3" highlights LM311 if that line comes before
    // LM358. Only the highlight moves; the symbol is not loaded until the line is clicked or the
    // insertion is confirmed.
    if (strncasecmp(line, text, length) == 0) {
      SendMessage(common, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

// Insert: 1 closes the dialog with a symbol, 0 keeps it open, -1 closes it without one.
int ConfirmInsert(HWND dialog) {
  InsertPartState& s = gInsertPart;
  // In state 2 the typed field holds the name SelectCommonEntry wrote there and the symbol is
  // already loaded, so there is nothing to look up.
  if (s.state != 2) {
    char typed[80] = "";
    GetDlgItemText(dialog, ID_TYPED, typed, sizeof typed);
    if (typed[0]) {
      Copy(s.working.name, typed, sizeof s.working.name);
      // Reset before the search, so that a name without a match cannot insert the earlier
      // selection.
      s.state = 0;
      OpenDefaultSymbolLibrary();
      int match = -1;
      for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries && match < 0; i++) {
        const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[i];
        // Here the whole name must match, apart from case, unlike the prefix search made while
        // typing.
        if (strcasecmp(e.value[0] ? e.value : e.name, typed) == 0) match = i;
      }
      if (match < 0) {
        ShowInfoMessage("Matching symbol not found for %s", typed);
        return 0;
      }
      SendMessage(GetDlgItem(dialog, ID_COMMON), LB_SETCURSEL, static_cast<WPARAM>(match), 0);
      // Success sets state 2 and chosen, and the code below continues as if the line had been
      // clicked.
      if (!SelectCommonEntry(dialog, match)) return 0;
    }
  }
  if (s.state == 0) {
    ShowInfoMessage("Nothing selected");
    return 0;
  }
  s.working.confirmedState = s.state;
  // A part in use is in the table already, so it is only looked up and not added again. chosen is
  // set beforehand when the remembered part was offered and kept.
  if (s.state == 1) {
    SymbolRecord* symbol = s.chosen ? s.chosen : FindSymbolInTable(s.working.name, s.tableIndex);
    if (symbol == nullptr) {
      ShowInfoMessage("Used part %s not found", s.working.name);
      return 0;
    }
    s.chosen = symbol;
    return 1;
  }
  // Maps the state to the kind recorded in the table: a hierarchy block (state 6) is entered as
  // SYMBOL_USE_LIBRARY, for example. State 1 has returned above, and the mask applied to the index
  // keeps it within the eight elements.
  static const int kKinds[8] = {0, 0, SYMBOL_USE_APPLICATION, SYMBOL_USE_LIBRARY, SYMBOL_USE_MODEL_DATABASE, 0,
                                SYMBOL_USE_LIBRARY, SYMBOL_USE_LIBRARY};
  const SymbolRecord* source = s.chosen ? s.chosen : &s.record;
  // The symbols in use are keyed by the symbol's own name, whatever the list showed.
  const char* name = source->name[0] ? source->name : s.working.symbolName;
  int index = -1;
  SymbolRecord* symbol = AddSymbolToTable(name, const_cast<SymbolRecord*>(source), kKinds[s.state & 7], &index);
  if (symbol == nullptr || index < 0) {
    ShowInfoMessage("Part %s not found", s.working.name);
    // With chosen null, the double-click handlers close the dialog with 0, just as the Insert
    // button does for -1.
    s.chosen = nullptr;
    return -1;
  }
  // Key and name are taken from the entry itself, because the next run looks the symbol up by
  // exactly these two.
  s.working.key = gSymbolTable.entries[index].sequenceKey;
  Copy(s.working.symbolName, gSymbolTable.entries[index].name, sizeof s.working.symbolName);
  // From here chosen no longer refers to record or generated, both of which ChoosePartToPlace
  // releases before it attaches the symbol.
  s.chosen = symbol;
  return 1;
}

INT_PTR InsertPartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  InsertPartState& s = gInsertPart;
  switch (message) {
    case WM_INITDIALOG:
      InitSymbolPreview();
      FillLists(dialog);
      // State 1 at this point means that ChoosePartToPlace found the remembered part still in the
      // table.
      if (s.state == 1) {
        ShowSelection(dialog);
        SetFocus(GetDlgItem(dialog, ID_IN_USE));
      }
      // Without this, typing the same name as in the previous run would not be searched.
      s.lastTyped[0] = '\0';
      SetDlgItemText(dialog, ID_TYPED, "");
      SetFocus(GetDlgItem(dialog, ID_TYPED));
      // FALSE tells the dialog manager to keep the focus that was set here.
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Marks the dialog as painted; without the pair WM_PAINT would keep coming. The preview is
      // then drawn into its own control.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, ID_PREVIEW), 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case ID_COMMON:
          if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            int n = static_cast<int>(SendMessage(GetDlgItem(dialog, ID_COMMON), LB_GETCURSEL, 0, 0));
            if (SelectCommonEntry(dialog, n)) {
              ShowSelection(dialog);
              // Any result but 0 closes the dialog, and chosen tells a successful insertion from a
              // failed one.
              if (code == LBN_DBLCLK && ConfirmInsert(dialog) != 0) EndDialog(dialog, s.chosen ? 1 : 0);
            }
            return TRUE;
          }
          return FALSE;
        case ID_IN_USE:
          if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            SelectInUseLine(dialog, static_cast<int>(SendMessage(GetDlgItem(dialog, ID_IN_USE), LB_GETCURSEL, 0, 0)));
            ShowSelection(dialog);
            if (code == LBN_DBLCLK) {
              if (ConfirmInsert(dialog) != 0) EndDialog(dialog, s.chosen ? 1 : 0);
            } else {
              SetFocus(GetDlgItem(dialog, ID_IN_USE));
            }
            return TRUE;
          }
          return FALSE;
        case ID_TYPED:
          if (code == EN_CHANGE) TypedNameChanged(dialog);
          return TRUE;
        case ID_GET_SYMBOL:
        case ID_GET_ULOGIC:
        case ID_GET_MODEL:
        case ID_GET_HIERARCHY:
        case ID_GET_USER:
          if (code == BN_CLICKED) GetFromSource(dialog, id);
          return TRUE;
        case IDOK: {
          int result = ConfirmInsert(dialog);
          if (result != 0) EndDialog(dialog, result > 0 ? 1 : 0);
          return TRUE;
        }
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

int ChoosePartToPlace(HWND owner, PartRecord* part) {
  InsertPartState& s = gInsertPart;
  // After a cancelled run this may still point at a generated symbol that has since been freed.
  s.chosen = nullptr;
  s.state = 0;
  if (s.rememberedState != 0) {
    SymbolRecord* symbol = FindSymbolByKey(s.remembered.key, s.remembered.symbolName);
    if (symbol != nullptr) {
      s.chosen = symbol;
      s.working = s.remembered;
      // Whatever source the part first came from, it now has an entry in the table and is offered
      // as a part in use. A common part confirmed in state 2 comes back in state 1.
      s.state = 1;
      s.tableIndex = FindSymbolTableIndex(symbol);
    } else {
      // The symbol is no longer found, so the remembered choice is forgotten and the dialog starts
      // with nothing selected.
      s.rememberedState = 0;
      s.remembered = PartSelection{};
      s.working = PartSelection{};
    }
  }
  InitSymbolRecord(&s.record);
  s.libraryIndex = -1;
  if (s.state != 1) s.tableIndex = -1;
  MarkSymbolsInUse();
  INT_PTR result = DialogBoxParam(gInstance, "INSERT_PART_DLG", owner, InsertPartDialogProc, 0);
  ClearSymbolPreview();
  // Releases what the dialog held, on success and on cancel alike. The preview is cleared first,
  // since it was last set from these records.
  ClearSymbolRecord(&s.record);
  if (s.generated != nullptr) {
    FreeSymbolRecord(s.generated);
    s.generated = nullptr;
  }
  // DialogBoxParam returns -1 when the dialog could not be created; the dialog procedure itself
  // ends only with 0 or 1.
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result == 1 && s.chosen != nullptr) {
    s.remembered = s.working;
    s.rememberedState = 1;
    AttachSymbolToPart(part, s.chosen);
    return 1;
  }
  // A cancelled run leaves no trace: the working selection goes back to the last confirmed one.
  s.working = s.remembered;
  s.state = s.rememberedState;
  return 0;
}
