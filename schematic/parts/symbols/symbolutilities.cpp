// "Symbol Utility Functions": the current library's symbols beside the symbols in use, with edit,
// save into a library, delete, new and the choice of library.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "parts/commands.h"
#include "parts/partrecords.h"
#include "parts/preview.h"
#include "parts/symbols/symbolcode.h"
#include "parts/symbols/symboleditor.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symbolnew.h"
#include "parts/symbols/symboltable.h"
#include "platform/resources.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

// Runs a modal dialog over two lists, the lines of the current symbol library and the entries of
// the symbol table, with one selection shared by both. Picking a line in either list fills the
// selection state, which the preview, the buttons and the edit, save and delete actions then read.
// Table lines reach their entries through a row map that is rebuilt when the table changes, while
// library lines are direct indexes that lose their meaning once another library is opened.
// ShowSymbolUtilities opens a library and marks the symbols in use first, because both lists are
// filled from that state.
enum : int {
  kLibraryName = 105, kOpen = 104, kDefault = 106, kLibraryList = 102, kInUseList = 103, kNew = 110, kEdit = 107,
  kSave = 108, kDelete = 109, kPreview = 111, kText = 112
};

// With an in-use line selected this is the table entry's own record, not a copy. Null means no
// selection, and the edit, save and delete buttons are then disabled.
SymbolRecord* gUtilitySymbol = nullptr;
char gUtilityDescription[64] = "";
// -1 means none. The selection counts as in use only while the table index is set and this one is
// not; edit and delete both test for that pair.
int gUtilityLibraryIndex = -1;
int gUtilityTableIndex = -1;
std::vector<int> gInUseRows;  // table index of each line of the in-use list

void ClearUtilitySelection() {
  gUtilitySymbol = nullptr;
  gUtilityDescription[0] = 0;
  gUtilityLibraryIndex = -1;
  gUtilityTableIndex = -1;
}

// "R10" with the description "carbon" gives "R10  ;carbon"; a null or empty description gives the
// bare name.
std::string Line(const char* name, const char* description) {
  return description && description[0] ? std::string(name) + "  ;" + description : std::string(name);
}

// Delete is enabled for a library symbol too; DeleteSelected answers that case with a message.
void EnableSelectionButtons(HWND dialog) {
  for (int id : {kEdit, kSave, kDelete}) EnableWindow(GetDlgItem(dialog, id), gUtilitySymbol != nullptr);
}

void FillLibraryPart(HWND dialog) {
  SetDlgItemText(dialog, kLibraryName, gSymbolLibrary.displayName);
  EnableWindow(GetDlgItem(dialog, kDefault), gSymbolLibrary.state != LIBRARY_STATE_DEFAULT);
  SendDlgItemMessage(dialog, kLibraryList, LB_RESETCONTENT, 0, 0);
  // No entry is skipped, so line i of the list is library entry i, and SelectLine uses the line
  // number directly as the index. The list box must keep its lines in the order they are added.
  for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[i];
    // The temporary string lives until the end of the statement, which is long enough because the
    // send returns only after the list box has handled the text.
    SendDlgItemMessage(dialog, kLibraryList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Line(e.name, e.description).c_str()));
  }
}

void FillInUseList(HWND dialog) {
  SendDlgItemMessage(dialog, kInUseList, LB_RESETCONTENT, 0, 0);
  gInUseRows.clear();
  for (int i = 0; i < gSymbolTable.count; i++) {
    const SymbolUseEntry& e = gSymbolTable.entries[i];
    if (!e.symbol) continue;
    // Library, application and model database entries need the mark set by MarkSymbolsInUse; block
    // and generated entries are listed even when no part uses them.
    if (e.kind <= SYMBOL_USE_MODEL_DATABASE && !e.inUse) continue;
    // Finds the selection's index again by its record. EditSelected relies on this after appending
    // a symbol, when it knows the record but not the index.
    if (e.symbol == gUtilitySymbol) gUtilityTableIndex = i;
    gInUseRows.push_back(i);
    SendDlgItemMessage(dialog, kInUseList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Line(e.name, e.symbol->description).c_str()));
  }
}

// The selection's text and buttons, and the preview showing the selected symbol.
void ShowSelection(HWND dialog) {
  SetDlgItemText(dialog, kText, gUtilitySymbol ? Line(gUtilitySymbol->name, gUtilitySymbol->description).c_str() : "");
  EnableSelectionButtons(dialog);
  if (gUtilitySymbol)
    SetSymbolPreview(gUtilitySymbol);
  else
    InitSymbolPreview();
  // The repaint request leads to WM_PAINT, where the preview set above is drawn.
  InvalidateRect(dialog, nullptr, TRUE);
}

// Clears the old selection first, so a line that yields no symbol leaves nothing of the previous
// one behind. ShowSelection still runs in that case, to empty the text and disable the buttons.
void SelectLine(HWND dialog, int list) {
  const int line = static_cast<int>(SendDlgItemMessage(dialog, list, LB_GETCURSEL, 0, 0));
  ClearUtilitySelection();
  if (line < 0) return;
  if (list == kInUseList) {
    if (line < static_cast<int>(gInUseRows.size())) {
      gUtilityTableIndex = gInUseRows[static_cast<size_t>(line)];
      const SymbolUseEntry& e = gSymbolTable.entries[gUtilityTableIndex];
      gUtilitySymbol = e.symbol;
      // The description of an in-use symbol is what follows the first semicolon of the entry name:
      // "Q5;NPN" gives "NPN", and a name without one gives an empty description.
      const char* semicolon = std::strchr(e.name, ';');
      CopyText(gUtilityDescription, semicolon ? semicolon + 1 : "", sizeof gUtilityDescription);
    }
  } else if (line < gSymbolLibrary.symbolCount && gSymbolLibrary.entries) {
    gUtilityLibraryIndex = line;
    const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[line];
    char name[32];
    CopyText(name, e.name, sizeof name);
    // Cuts the name at the first semicolon, space or bracket, so "AB12 dual" is looked up as
    // "AB12". Without such a character the terminator is just written over itself.
    name[std::strcspn(name, "; ]")] = 0;
    gUtilitySymbol = LoadLibrarySymbol(line, name);
    if (!gUtilitySymbol) ShowErrorMessage(0, "Reading symbol library file");
    CopyText(gUtilityDescription, e.description, sizeof gUtilityDescription);
  }
  if (!gUtilitySymbol) ShowErrorMessage(0, "Symbol definition not available");
  ShowSelection(dialog);
  // Only one list shows a highlight at a time. Setting the selection by message sends no
  // LBN_SELCHANGE, so this does not come back into SelectLine.
  SendDlgItemMessage(dialog, list == kInUseList ? kLibraryList : kInUseList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  InvalidateRect(dialog, nullptr, FALSE);
}

// Every placed part of the symbol gets a new, unconnected pin list of the symbol's pin count.
void GiveFreshPins(const SymbolRecord* symbol) {
  for (int page = 0; page < MAX_PAGES; page++) {
    if (page != gCurrentPage && !gPageTable[page].inUse) continue;
    // The parts of the page on show are taken from gPartList, those of the other pages from the
    // page table.
    ObjectList<PartRecord>& parts = page == gCurrentPage ? gPartList : gPageTable[page].parts;
    PartRecord* part = parts.head;
    for (int i = 0; part && i < parts.count; i++, part = part->next) {
      if (part->symbol != symbol) continue;
      // The old list has to go before the pointer is overwritten, as the part holds the pointer
      // being replaced.
      FreeIfNotNull(part->pins);
      part->pins = NewPartPins(symbol);
    }
  }
}

void ClearListSelections(HWND dialog) {
  SendDlgItemMessage(dialog, kLibraryList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendDlgItemMessage(dialog, kInUseList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The selected symbol edited: kept in use under its entry, or added to the symbols in use.
void EditSelected(HWND dialog) {
  if (!gUtilitySymbol) {
    ShowInfoMessage("No symbol selected");
    return;
  }
  char oldName[32];
  CopyText(oldName, gUtilitySymbol->name, sizeof oldName);
  // The editor works on a copy, so a result of 0 leaves the selected symbol as it was.
  SymbolRecord edited;
  InitSymbolRecord(&edited);
  CopySymbolRecord(gUtilitySymbol, &edited);
  const int result = EditSymbol(dialog, &edited, gUtilityDescription, "Edit Symbol");
  if (result == 0) {
    ClearSymbolRecord(&edited);
    return;
  }
  gDocumentModified++;
  const bool inUse = gUtilityTableIndex >= 0 && gUtilityLibraryIndex < 0;
  // Case is ignored: changing "opamp" to "OPAMP" is no rename and updates the entry without a
  // question.
  const bool renamed = strcasecmp(oldName, edited.name) != 0;
  // For a renamed symbol the reply 0 puts the edit into the existing entry; another reply leaves
  // that entry alone and appends the edit as a new one.
  if (inUse && (!renamed || AskQuestion(2, "Do you want to add symbol %s as a new symbol?", edited.name) == 0)) {
    SymbolUseEntry& entry = gSymbolTable.entries[gUtilityTableIndex];
    // The record is refilled at its old address, because placed parts point to it. Replacing the
    // record itself would leave those pointers behind.
    ClearSymbolRecord(entry.symbol);
    CopySymbolRecord(&edited, entry.symbol);
    if (renamed) CopyText(entry.name, edited.name, sizeof entry.name);
    // As a generated entry the edited symbol stays in the in-use list even when no part uses it.
    if (entry.kind == SYMBOL_USE_LIBRARY || entry.kind == SYMBOL_USE_APPLICATION) entry.kind = SYMBOL_USE_GENERATED;
    if (result == 2) GiveFreshPins(entry.symbol);
    gUtilitySymbol = entry.symbol;
    InvalidateSheetWindow();
  } else {
    SymbolRecord* copy = CloneSymbolRecord(&edited);
    // The new entry is named after the symbol's value when it has one, otherwise after its name.
    const char* key = copy && copy->value[0] ? copy->value : edited.name;
    char name[64];
    CopyText(name, key, sizeof name);
    // Once appended, the copy belongs to the table and becomes the selection; if the append fails
    // it is still owned here and is freed.
    if (copy && AppendSymbolToTable(name, copy, SYMBOL_USE_GENERATED) != 0) {
      gUtilitySymbol = copy;
      gUtilityLibraryIndex = -1;
      gUtilityTableIndex = -1;
    } else {
      FreeSymbolRecord(copy);
    }
  }
  ClearSymbolRecord(&edited);
  ShowSelection(dialog);
  // Must come before the search below: it rebuilds the row map and finds the index of a newly
  // appended symbol.
  FillInUseList(dialog);
  ClearListSelections(dialog);
  if (gUtilityTableIndex >= 0)
    for (size_t row = 0; row < gInUseRows.size(); row++)
      if (gInUseRows[row] == gUtilityTableIndex)
        SendDlgItemMessage(dialog, kInUseList, LB_SETCURSEL, row, 0);
}

// Only the reply 1 deletes. The row map is rebuilt afterwards because it holds table indexes.
void DeleteSelected(HWND dialog) {
  if (gUtilityTableIndex >= 0 && gUtilityLibraryIndex < 0) {
    const SymbolUseEntry& e = gSymbolTable.entries[gUtilityTableIndex];
    if (AskQuestion(0, "Delete symbol %s?", e.name) != 1) return;
    if (DeleteTableSymbol(gUtilityTableIndex)) {
      // The entry is gone with its symbol: nothing may point to it any more.
      ClearUtilitySelection();
      ShowSelection(dialog);
      FillInUseList(dialog);
    }
  } else if (gUtilityLibraryIndex >= 0) {
    ShowInfoMessage("Cannot delete library symbol");
  }
}

void NewSelected(HWND dialog) {
  ClearListSelections(dialog);
  // Remembered to notice a change of library during the dialog. A library selection is then
  // dropped, since its index belongs to the old entries, while an in-use selection stays.
  const SymbolLibraryIndexEntry* libraryBefore = gSymbolLibrary.entries;
  SymbolRecord* symbol = NewSymbolDialog(dialog);
  // A library chosen inside the dialog is the current one now: its lines replace the old ones.
  if (gSymbolLibrary.entries != libraryBefore) {
    if (gUtilityLibraryIndex >= 0) ClearUtilitySelection();
    FillLibraryPart(dialog);
  }
  if (!symbol) {
    ShowSelection(dialog);
    return;
  }
  char name[64];
  CopyText(name, symbol->name, sizeof name);
  // A result of 0 means the table did not take the symbol, so it is freed here.
  if (AppendSymbolToTable(name, symbol, SYMBOL_USE_GENERATED) == 0) {
    FreeSymbolRecord(symbol);
    return;
  }
  ClearUtilitySelection();
  // Set before the list is filled, so that the new record can be recognised among the entries.
  gUtilitySymbol = symbol;
  ShowSelection(dialog);
  FillInUseList(dialog);
  for (size_t row = 0; row < gInUseRows.size(); row++)
    if (gSymbolTable.entries[gInUseRows[row]].symbol == symbol) {
      gUtilityTableIndex = gInUseRows[row];
      SendDlgItemMessage(dialog, kInUseList, LB_SETCURSEL, row, 0);
    }
}

INT_PTR UtilityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillLibraryPart(dialog);
      FillInUseList(dialog);
      ShowSelection(dialog);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Beginning and ending the paint validates the dialog, without which WM_PAINT would keep
      // arriving. The preview control is drawn after that.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, kPreview), 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kLibraryList:
        case kInUseList:
          if (HIWORD(wParam) == LBN_SELCHANGE) SelectLine(dialog, LOWORD(wParam));
          return TRUE;
        case kOpen:
          if (ChooseOrStartSymbolLibrary(dialog)) {
            // A library index would now point into a different library; a selected in-use symbol
            // is not affected.
            if (gUtilityLibraryIndex >= 0) ClearUtilitySelection();
            FillLibraryPart(dialog);
            ShowSelection(dialog);
          }
          return TRUE;
        case kDefault:
          CloseSymbolLibrary();
          if (OpenDefaultSymbolLibrary()) {
            if (gUtilityLibraryIndex >= 0) ClearUtilitySelection();
            FillLibraryPart(dialog);
            ShowSelection(dialog);
          }
          return TRUE;
        case kEdit: EditSelected(dialog); return TRUE;
        case kSave:
          // Only the result 2 refills the library list and drops the selection.
          if (gUtilitySymbol && SaveSymbolWithDialog(dialog, gUtilitySymbol, gUtilityDescription) == 2) {
            ClearUtilitySelection();
            FillLibraryPart(dialog);
            ShowSelection(dialog);
          }
          return TRUE;
        case kDelete: DeleteSelected(dialog); return TRUE;
        case kNew: NewSelected(dialog); return TRUE;
        case IDOK:
        // Closes with 1, so that -1 from DialogBoxParam can only mean the dialog was not created.
        case IDCANCEL: EndDialog(dialog, 1); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void ShowSymbolUtilities(HWND window) {
  ClearUtilitySelection();
  // The current library again (read anew: it may have changed); without one, or when it does not
  // open, the default library.
  bool current = gSymbolLibrary.state == LIBRARY_STATE_DEFAULT;
  if (!current && gSymbolLibrary.filePath[0]) {
    // Local copies, because the library is closed before its path and name are set again.
    char path[256], name[256];
    CopyText(path, gSymbolLibrary.filePath, sizeof path);
    CopyText(name, gSymbolLibrary.displayName, sizeof name);
    CloseSymbolLibrary();
    SetSymbolLibraryPath(path, name);
    current = OpenSymbolLibrary() != 0;
  }
  if (!current && !OpenDefaultSymbolLibrary()) return;
  // Has to precede the dialog, whose in-use list reads these marks while it is being filled.
  MarkSymbolsInUse();
  if (DialogBoxParam(gInstance, "SYMBOL_UTIL_DLG", window, UtilityDialogProc, 0) == -1) ShowDialogFailedMessage();
  ClearSymbolPreview();
  // The selection outlives the dialog in globals, so its pointer is dropped here.
  ClearUtilitySelection();
}
