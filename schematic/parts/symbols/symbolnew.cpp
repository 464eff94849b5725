// The new-symbol dialog: one working symbol built from an auto shape of the symbol definition, a
// symbol of the default library, a symbol of any library, a digital function symbol, or drawn in
// the symbol editor. While it runs the default library is current from the dialog's own kept copy,
// and the user's library waits aside.
#include "parts/symbols/symbolnew.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dialogfields.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/preview.h"
#include "parts/selectsymbol.h"
#include "parts/symbols/pinsetup.h"
#include "parts/symbols/symbolcode.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboleditor.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/ulogic.h"
#include "platform/resources.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

// kAutoSource, kListSource and kCustomSource must stay consecutive and in the order of the modes,
// with no other control numbered between them: ShowSource computes the button from the mode, so
// mode 2 gives 116 + 2 = 118, and clears the rest of the range.
enum : int {
  kName = 101, kPrefix = 102, kShowNames = 103, kShowOrder = 104, kPinCount = 105, kEditPins = 106,
  kShapePins = 107, kPreview = 108, kDescription = 110, kCreate = 111, kValue = 112, kCode = 113,
  kGetLibrary = 115, kAutoSource = 116, kListSource = 117, kCustomSource = 118, kDigital = 120, kSpice = 133,
  kShapes = 134, kSymbols = 135
};

constexpr int MODE_AUTO_SHAPE = 0;
constexpr int MODE_SYMBOLS_LIST = 1;
constexpr int MODE_CUSTOM = 2;

SymbolRecord* gNewSymbol = nullptr;
// The default library's descriptor and index as this dialog keeps them between calls.
SymbolLibrary gNewSymbolLibrary = {};

// ---- libraries ----

// The kept copy of the default library made current; "default.sym" is read the first time.
int UseDefaultLibrary() {
  if (gNewSymbolLibrary.entries) {
    UseKeptSymbolLibrary(&gNewSymbolLibrary);
    return 1;
  }
  char path[600];
  FormatText(path, sizeof path, "%sdefault.sym", gProgramFolder);
  // Overwrites the current descriptor without freeing it, which is why RunNewSymbolDialog sets the
  // user's library aside first.
  SetSymbolLibraryPath(path, nullptr);
  gSymbolLibrary.sortByName = 0;
  if (!OpenSymbolLibrary()) {
    CloseSymbolLibrary();
    return 0;
  }
  // The index just read passes to the kept copy. Making that copy current at once changes the
  // state from USER to KEPT, so no CloseSymbolLibrary call can free entries this dialog still
  // uses.
  gNewSymbolLibrary = gSymbolLibrary;
  gNewSymbolLibrary.state = LIBRARY_STATE_KEPT;
  UseKeptSymbolLibrary(&gNewSymbolLibrary);
  return 1;
}

// The library dialogs called from here leave another library current: one that was chosen there
// is now the set-aside one, any other is closed, and the kept default library is current again.
void RetakeDefaultLibrary() {
  // A current user library that is also the saved one must not be closed: that would free its
  // index and empty the saved slot, and the library chosen inside the nested dialog would be lost.
  const bool held = gSymbolLibrary.entries == gNewSymbolLibrary.entries ||
                    (gSymbolLibrary.state == LIBRARY_STATE_USER && gSymbolLibrary.entries &&
                     gSymbolLibrary.entries == gSavedSymbolLibrary.entries);
  if (!held) CloseSymbolLibrary();
  UseKeptSymbolLibrary(&gNewSymbolLibrary);
}

// The user's library current again as it was loaded, without reading it anew; the default library
// when none waited aside.
void BringBackUserLibrary(int setAside, const SymbolLibraryIndexEntry* savedBefore) {
  RetakeDefaultLibrary();  // closing the kept copy then frees nothing
  // The saved one is wanted when the user's library was put there at the start, or when the saved
  // entries have changed since, meaning a nested dialog left a chosen library there.
  BringBackSymbolLibrary(setAside || gSavedSymbolLibrary.entries != savedBefore);
}

// ---- the working symbol and the definition ----

void ReplaceSymbol(SymbolRecord* symbol) {
  if (gNewSymbol != symbol) FreeSymbolRecord(gNewSymbol);
  gNewSymbol = symbol;
}

SymbolRecord* NewEmptyPartSymbol() {
  SymbolRecord* symbol = NewSymbolRecord();
  if (symbol) symbol->kind = SYMBOL_KIND_PART;
  return symbol;
}

// The definition's pin array resized to the working symbol's pin count, so that the shape pins
// dialog never reaches past it; pins that are added get the default "%d" names on the left side.
void FitDefinitionPins(int count) {
  SymbolDefinition& d = gSymbolDefinition;
  if (count < 0) count = 0;
  if (count == d.pinCount && (count == 0 || d.pins)) return;
  SymbolDefinitionPin* pins = nullptr;
  if (count > 0) {
    pins = static_cast<SymbolDefinitionPin*>(AllocateMemory(count * static_cast<int>(sizeof(SymbolDefinitionPin)), 0));
    if (!pins) return;
    std::memset(pins, 0, sizeof(SymbolDefinitionPin) * static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
      // Going from 2 to 4 pins keeps the first two and adds "3" and "4"; going from 4 to 2 drops
      // the last two. The old array is freed only after this copy.
      if (i < d.pinCount && d.pins)
        pins[i] = d.pins[i];
      else
        FormatText(pins[i].name, sizeof pins[i].name, "%d", i + 1);
    }
  }
  FreeIfNotNull(d.pins);
  d.pins = pins;
  d.pinCount = count;
}

void Upper(char* text) {
  for (; *text; text++) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Leaves target alone unless the user has typed in the control since ShowFields cleared its
// modified flag. keep limits the characters, while size is that of the target with its terminator.
void ReadText(HWND dialog, int id, char* target, size_t size, size_t keep) {
  if (!DialogItemModified(dialog, id)) return;
  std::string text = DialogItemText(dialog, id);
  if (text.size() > keep) text.resize(keep);
  CopyText(target, text.c_str(), size);
}

// ---- the dialog ----

void ShowSource(HWND dialog) {
  CheckRadioButton(dialog, kAutoSource, kCustomSource, kAutoSource + gSymbolDefinition.mode);
}

void ClearListSelections(HWND dialog) {
  SendDlgItemMessage(dialog, kShapes, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendDlgItemMessage(dialog, kSymbols, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void SetMode(HWND dialog, int mode) {
  gSymbolDefinition.mode = mode;
  ShowSource(dialog);
}

// The preview takes the working symbol as it is now; the next paint draws it.
void RefreshPreview(HWND dialog) {
  if (gNewSymbol)
    SetSymbolPreview(gNewSymbol);
  else
    InitSymbolPreview();
  for (int id : {kShapePins, kEditPins, kCode}) EnableWindow(GetDlgItem(dialog, id), gNewSymbol != nullptr);
  InvalidateRect(dialog, nullptr, TRUE);
}

// Carries the controls into the definition first and from there into the working symbol. The order
// matters: in auto shape mode the symbol is generated anew from the definition, which must hold
// the new texts by then, and the symbol's own fields are set on the result.
void ReadFields(HWND dialog) {
  SymbolDefinition& d = gSymbolDefinition;
  if (DialogItemModified(dialog, kName)) {
    ReadText(dialog, kName, d.name, sizeof d.name, 31);
    Upper(d.name);
  }
  ReadText(dialog, kDescription, d.description, sizeof d.description, 63);
  ReadText(dialog, kValue, d.value, sizeof d.value, 31);
  d.showPinName = IsDlgButtonChecked(dialog, kShowNames) == BST_CHECKED ? 1 : 0;
  d.showPinOrder = IsDlgButtonChecked(dialog, kShowOrder) == BST_CHECKED ? 1 : 0;
  // Replaces the working symbol, so changes made directly to it last only in the other two modes.
  // A shape of -1 means none is chosen and generates nothing.
  if (d.mode == MODE_AUTO_SHAPE && d.shape >= 0) ReplaceSymbol(GenerateDefaultSymbol());
  if (!gNewSymbol) return;
  // The dialog's texts win: a symbol just copied from a library takes the name, description and
  // value of the definition, not the other way round.
  CopyText(gNewSymbol->name, d.name, sizeof gNewSymbol->name);
  CopyText(gNewSymbol->description, d.description, sizeof gNewSymbol->description);
  CopyText(gNewSymbol->value, d.value, sizeof gNewSymbol->value);
  // Comes from the selected device, so a symbol from a library needs TakeSymbolLetter before
  // ReadFields, or it would get the letter of the previous selection.
  CopyText(gNewSymbol->spiceLetter, SelectedSpiceLetter(dialog, kSpice), sizeof gNewSymbol->spiceLetter);
  if (DialogItemModified(dialog, kPrefix)) {
    const std::string prefix = DialogItemText(dialog, kPrefix);
    // Only one upper-case letter is kept: "rx" gives "R", and an emptied field gives an empty
    // prefix.
    gNewSymbol->referencePrefix[0] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(prefix.empty() ? 0 : prefix[0])));
    gNewSymbol->referencePrefix[1] = 0;
  }
}

// The reverse of ReadFields: a working symbol, if there is one, overwrites the definition's texts
// and pin count, and the controls are filled from the definition.
void ShowFields(HWND dialog) {
  SymbolDefinition& d = gSymbolDefinition;
  if (gNewSymbol) {
    CopyText(d.name, gNewSymbol->name, sizeof d.name);
    CopyText(d.description, gNewSymbol->description, sizeof d.description);
    CopyText(d.value, gNewSymbol->value, sizeof d.value);
    FitDefinitionPins(gNewSymbol->pinCount);
    SelectSpiceDevice(dialog, kSpice, gNewSymbol->spiceLetter);
    gSpiceTypeIndex = static_cast<int>(SendDlgItemMessage(dialog, kSpice, CB_GETCURSEL, 0, 0));
    SetDlgItemText(dialog, kPrefix, gNewSymbol->referencePrefix);
  }
  SetDlgItemText(dialog, kName, d.name);
  SetDlgItemText(dialog, kDescription, d.description);
  SetDlgItemText(dialog, kValue, d.value);
  SetDlgItemInt(dialog, kPinCount, static_cast<UINT>(d.pinCount), TRUE);
  // From here on a set flag means that the user typed, which is what ReadText and ReadFields go
  // by.
  for (int id : {kName, kDescription, kValue, kPrefix}) SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

// A symbol just taken from a library keeps its own SPICE letter unless the user picks another.
void TakeSymbolLetter(HWND dialog) {
  if (gNewSymbol) SelectSpiceDevice(dialog, kSpice, gNewSymbol->spiceLetter);
}

// Line numbers serve as indexes into gAutoShapeList and the library entries when a line is chosen,
// so entries are added in order and none is skipped. The default library must be current.
void FillLists(HWND dialog) {
  for (const AutoShapeEntry& entry : gAutoShapeList)
    SendDlgItemMessage(dialog, kShapes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text));
  for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    const SymbolLibraryIndexEntry& e = gSymbolLibrary.entries[i];
    const char* text = e.cachedSymbol ? (e.cachedSymbol->value[0] ? e.cachedSymbol->value : e.cachedSymbol->name)
                                      : (e.value[0] ? e.value : e.name);
    SendDlgItemMessage(dialog, kSymbols, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

// Choosing the shape that is already set keeps its pins and only rebuilds the symbol; a different
// shape starts with its own default pins.
void ChooseAutoShape(HWND dialog) {
  SymbolDefinition& d = gSymbolDefinition;
  const int line = static_cast<int>(SendDlgItemMessage(dialog, kShapes, LB_GETCURSEL, 0, 0));
  if (line < 0 || line >= AUTO_SHAPE_COUNT) return;
  const AutoShapeEntry& entry = gAutoShapeList[line];
  if (d.mode != MODE_AUTO_SHAPE) {
    // A fresh definition; the texts shown in the dialog stay with it.
    SymbolDefinition kept = d;
    kept.pins = nullptr;
    FreeSymbolDefinition(&d);
    CopyText(d.name, kept.name, sizeof d.name);
    CopyText(d.description, kept.description, sizeof d.description);
    CopyText(d.value, kept.value, sizeof d.value);
    d.showPinName = 0;
    // Makes the shape comparison below see a difference, so the default pins are assigned even for
    // the shape used before.
    d.shape = -1;
  }
  if (entry.shape != d.shape) {
    d.shape = entry.shape;
    AssignDefaultSymbolPins();
    SetSymbolDefinitionPinCount(entry.defaultPins);
    SetDlgItemInt(dialog, kPinCount, static_cast<UINT>(d.pinCount), TRUE);
    CheckDlgButton(dialog, kShowNames, d.showPinName ? BST_CHECKED : BST_UNCHECKED);
    SetMode(dialog, MODE_AUTO_SHAPE);
    SetFocus(GetDlgItem(dialog, kShapePins));
  }
  ReadFields(dialog);
  RefreshPreview(dialog);
}

void ChooseListSymbol(HWND dialog) {
  const int line = static_cast<int>(SendDlgItemMessage(dialog, kSymbols, LB_GETCURSEL, 0, 0));
  if (line < 0 || line >= gSymbolLibrary.symbolCount || !gSymbolLibrary.entries) return;
  char name[32];
  CopyText(name, gSymbolLibrary.entries[line].name, sizeof name);
  // Cuts the name at the first semicolon, space or closing bracket: "NPN;old" is read as "NPN".
  name[std::strcspn(name, "; ]")] = 0;
  const SymbolRecord* found = LoadLibrarySymbol(line, name);
  // The found record belongs to the library's cache, so the dialog works on a clone it may change
  // and free.
  SymbolRecord* copy = found ? CloneSymbolRecord(found) : nullptr;
  if (!copy) {
    ShowErrorMessage(0, "Reading standard symbols library file");
    return;
  }
  ReplaceSymbol(copy);
  // The mode changes first, or ReadFields could generate an auto shape over the copy; the letter
  // is selected before ReadFields, which reads it back.
  SetMode(dialog, MODE_SYMBOLS_LIST);
  SendDlgItemMessage(dialog, kShapes, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  TakeSymbolLetter(dialog);
  ReadFields(dialog);
  ShowFields(dialog);
  RefreshPreview(dialog);
}

// "Create/Edit Symbol" and "Edit/View Symbol Code": the working symbol (or a new empty one) becomes
// the custom symbol.
void StartCustomSymbol(HWND dialog) {
  if (!gNewSymbol) gNewSymbol = NewEmptyPartSymbol();
  SetMode(dialog, MODE_CUSTOM);
  ClearListSelections(dialog);
  ReadFields(dialog);
}

void CreateOrEditSymbol(HWND dialog) {
  // Any answer but 1 discards the symbol, and StartCustomSymbol then makes an empty one.
  if (gNewSymbol && AskQuestion(0, "Edit current symbol?") != 1) ReplaceSymbol(nullptr);
  StartCustomSymbol(dialog);
  if (gNewSymbol) EditSymbol(dialog, gNewSymbol, gSymbolDefinition.description, "Custom Symbol");
  ShowFields(dialog);
  RefreshPreview(dialog);
}

void EditCode(HWND dialog) {
  StartCustomSymbol(dialog);
  if (gNewSymbol) EditSymbolCode(dialog, gNewSymbol);
  ShowFields(dialog);
  RefreshPreview(dialog);
}

void GetLibrarySymbol(HWND dialog) {
  // The selection dialog fills a record it is given, so one is made when there is none; fresh
  // remembers that it has to go again on a cancel.
  const bool fresh = gNewSymbol == nullptr;
  if (fresh) gNewSymbol = NewEmptyPartSymbol();
  if (!gNewSymbol) return;
  SetMode(dialog, MODE_CUSTOM);
  ClearListSelections(dialog);
  const int chosen = SelectSymbolFromLibraries(dialog, "Select New Symbol", gNewSymbol);
  // The list lines refer to the default library, so it has to be current before any control is
  // used again.
  RetakeDefaultLibrary();
  if (chosen == 1) {
    gNewSymbol->kind = SYMBOL_KIND_PART;
    TakeSymbolLetter(dialog);
    ReadFields(dialog);
    ShowFields(dialog);
  } else if (fresh) {
    ReplaceSymbol(nullptr);  // nothing was chosen: no empty symbol is left behind
  }
  RefreshPreview(dialog);
}

void GetDigitalSymbol(HWND dialog) {
  SetMode(dialog, MODE_CUSTOM);
  ClearListSelections(dialog);
  SymbolRecord* symbol = GetULogicSymbol(dialog);
  RetakeDefaultLibrary();
  if (symbol) {
    symbol->kind = SYMBOL_KIND_PART;
    ReplaceSymbol(symbol);
    TakeSymbolLetter(dialog);
    ReadFields(dialog);
    ShowFields(dialog);
  }
  RefreshPreview(dialog);
}

void EditShapePins(HWND dialog) {
  if (EditSymbolShapePins(dialog) == 1) {
    SetDlgItemInt(dialog, kPinCount, static_cast<UINT>(gSymbolDefinition.pinCount), TRUE);
    // In auto shape mode this builds the symbol anew with the edited definition pins.
    ReadFields(dialog);
  }
  RefreshPreview(dialog);
}

void EditPins(HWND dialog) {
  if (!gNewSymbol) return;
  // The pin editor works on its own state: it is loaded from the symbol, stored back after editing
  // and then reset, so the reset must come last.
  if (LoadPinEditor(gNewSymbol)) {
    EditSymbolPins(dialog);
    StorePinEditor(gNewSymbol);
    ResetPinEditor();
    FitDefinitionPins(gNewSymbol->pinCount);
    SetDlgItemInt(dialog, kPinCount, static_cast<UINT>(gSymbolDefinition.pinCount), TRUE);
    // The edited pins belong to this symbol now: an auto shape would be generated over them.
    if (gSymbolDefinition.mode == MODE_AUTO_SHAPE) {
      SetMode(dialog, MODE_CUSTOM);
      SendDlgItemMessage(dialog, kShapes, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
  }
  RefreshPreview(dialog);
}

// Handles messages by calling the functions above; the result travels through gNewSymbol, and the
// value given to EndDialog only tells OK (1) from cancel (0).
INT_PTR NewSymbolDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (lParam) SetWindowText(dialog, reinterpret_cast<const char*>(lParam));
      SendDlgItemMessage(dialog, kName, EM_LIMITTEXT, 31, 0);
      SendDlgItemMessage(dialog, kDescription, EM_LIMITTEXT, 63, 0);
      SendDlgItemMessage(dialog, kValue, EM_LIMITTEXT, 31, 0);
      SendDlgItemMessage(dialog, kPrefix, EM_LIMITTEXT, 1, 0);
      FillSpiceDeviceList(dialog, kSpice, "");
      gSpiceTypeIndex = 0;
      FillLists(dialog);
      CheckDlgButton(dialog, kShowNames, gSymbolDefinition.showPinName ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kShowOrder, gSymbolDefinition.showPinOrder ? BST_CHECKED : BST_UNCHECKED);
      ShowFields(dialog);
      RefreshPreview(dialog);
      SetFocus(GetDlgItem(dialog, kName));
      // FALSE because the focus was set here; TRUE would let the dialog manager move it to its
      // default control.
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint mark the window as painted, which stops further WM_PAINT messages;
      // the preview is then drawn in its own control.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, kPreview), 1);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case kShapes:
          if (code == LBN_SELCHANGE) ChooseAutoShape(dialog);
          return TRUE;
        case kSymbols:
          if (code == LBN_SELCHANGE) ChooseListSymbol(dialog);
          return TRUE;
        case kSpice:
          if (code == CBN_SELCHANGE) {
            const int line = static_cast<int>(SendDlgItemMessage(dialog, kSpice, CB_GETCURSEL, 0, 0));
            gSpiceTypeIndex = line < 0 ? 0 : line;
          }
          return TRUE;
        case kCreate: CreateOrEditSymbol(dialog); return TRUE;
        case kCode: EditCode(dialog); return TRUE;
        case kGetLibrary: GetLibrarySymbol(dialog); return TRUE;
        case kDigital: GetDigitalSymbol(dialog); return TRUE;
        case kShapePins: EditShapePins(dialog); return TRUE;
        case kEditPins: EditPins(dialog); return TRUE;
        case kAutoSource:
        case kListSource:
        case kCustomSource:
          ShowSource(dialog);  // they only show where the symbol comes from
          return TRUE;
        case IDOK:
          ReadFields(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// Shared by both entry points. Gives a symbol the caller owns, or null after a cancel, a failed
// start or a failed validation. The setting up and the restoring are paired, so the restoring runs
// even when the dialog could not be shown.
SymbolRecord* RunNewSymbolDialog(HWND owner, const char* caption, const char* initialName) {
  ReplaceSymbol(nullptr);
  SymbolDefinition& d = gSymbolDefinition;
  InitSymbolDefinition(&d);
  AssignDefaultSymbolPins();
  std::string name = initialName ? initialName : "";
  if (name.size() > 31) name.resize(31);
  CopyText(d.name, name.c_str(), sizeof d.name);
  d.shape = -1;
  d.showPinName = 0;
  gSpiceTypeIndex = 0;
  SymbolPreview ownerPreview;
  SetAsideSymbolPreview(&ownerPreview);

  const SymbolLibraryIndexEntry* savedBefore = gSavedSymbolLibrary.entries;
  const int setAside = SetAsideSymbolLibrary();
  INT_PTR answer = 0;
  if (UseDefaultLibrary()) {
    answer = DialogBoxParam(gInstance, "SYMBOL_NEW_DLG", owner, NewSymbolDialogProc, reinterpret_cast<LPARAM>(caption));
    if (answer == -1) ShowDialogFailedMessage();
  }
  ResetPinEditor();
  BringBackSymbolPreview(&ownerPreview);
  FreeSymbolDefinition(&d);
  BringBackUserLibrary(setAside, savedBefore);

  // Taken out of gNewSymbol before it is returned, or the next ReplaceSymbol would free the
  // caller's symbol.
  SymbolRecord* result = gNewSymbol;
  gNewSymbol = nullptr;
  if (answer == 1 && result && ValidateSymbol(result) == 0) return result;
  FreeSymbolRecord(result);
  return nullptr;
}

}  // namespace

SymbolRecord* NewSymbolDialog(HWND owner) { return RunNewSymbolDialog(owner, "New Symbol", "X"); }

SymbolRecord* CreateSubcircuitSymbol(HWND owner, const char* initialName) {
  return RunNewSymbolDialog(owner, "New Subcircuit Symbol", initialName);
}

// Frees what CloseSymbolLibrary leaves alone in the KEPT state: the cached symbols, the index and
// the model library path. A later dialog reads "default.sym" again.
void FreeNewSymbolLibrary() {
  SymbolLibrary& kept = gNewSymbolLibrary;
  // While the kept index is current, the current descriptor shares it and must be emptied first,
  // or it would hold freed entries.
  if (gSymbolLibrary.entries && gSymbolLibrary.entries == kept.entries) CloseSymbolLibrary();
  if (kept.entries) {
    for (int i = 0; i < kept.symbolCount; i++) FreeSymbolRecord(kept.entries[i].cachedSymbol);
    FreeIfNotNull(kept.entries);
  }
  FreeIfNotNull(kept.modelLibraryPath);
  kept = SymbolLibrary{};
}
