// Symbols of subcircuit blocks and of a hierarchical schematic's block: the symbol dialog working on
// the global symbol definition, its pin setup dialog, and the menu commands that give a block its
// generated or edited symbol.
#include "netlist/subcktsymbols.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/subcktoptions.h"
#include "parts/partrecords.h"
#include "parts/preview.h"
#include "parts/symbols/pinsetup.h"
#include "parts/symbols/symboleditor.h"
#include "parts/symbols/symbolnew.h"
#include "parts/symbols/symboltable.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// The line number in the symbol dialog's shape list is used as the index into this table, so the
// list box must show the entries in this order.
const SubcircuitShape gSubcircuitShapeList[SUBCIRCUIT_SHAPE_COUNT] = {
    {"Rectangle", SHAPE_RECTANGLE},  {"Rectangle horiz.", SHAPE_RECTANGLE_HORIZONTAL},
    {"Square", SHAPE_SQUARE},        {"Circle", SHAPE_CIRCLE},
    {"Function", SHAPE_FUNCTION},    {"Gain block", SHAPE_GAIN},
    {"AND/NAND gate", SHAPE_AND},    {"BUF/INV gate", SHAPE_BUFFER},
    {"OR/NOR gate", SHAPE_OR},       {"XOR/XNOR gate", SHAPE_XOR},
};

// The pins dialog's own copy of the definition's pins; EditSubcircuitSymbolPins copies it back
// only after OK.
PinEditList gPinEditList;
// Becomes 1 when the pins dialog ends with OK, and is reset at the start of each symbol dialog.
// ApplySymbolPinCount passes it on when the pin count changes.
int gUserPinsEdited = 0;
// The symbol the dialog shows first, borrowed and not owned. When null, the dialog generates one
// from gSymbolDefinition.
const SymbolRecord* gSymbolPreviewSource = nullptr;

namespace {

enum SymbolDialogId { ID_NAME = 101, ID_SHAPES = 102, ID_SHOWNAMES = 103, ID_SHOWORDER = 104, ID_COUNT = 105,
                      ID_PINSETUP = 106, ID_SHAPELABEL = 107, ID_PREVIEW = 108, ID_UPDATE = 109 };
enum PinDialogId { ID_PINLIST = 101, ID_PINNAME = 102 };

// Matches the start of the symbol name in any case, so "pinout2" is an output too. A missing part
// or symbol counts as not an output, which puts the pin on the left.
bool IsOutputPinPart(const PartRecord* part) {
  const char* name = part && part->symbol ? part->symbol->name : "";
  return strncasecmp(name, "PINOUT", 6) == 0 || strncasecmp(name, "PINR", 4) == 0;
}

const char* ShapeText(int shape) {
  for (const SubcircuitShape& entry : gSubcircuitShapeList)
    if (entry.shape == shape) return entry.text;
  return "";
}

void ShowShapeLabel(HWND dialog, int shape) {
  char text[64];
  std::snprintf(text, sizeof text, "Shape: %s", ShapeText(shape));
  SetDlgItemText(dialog, ID_SHAPELABEL, text);
}

// The name, pin display and pin count fields into the definition.
void StoreSymbolFields(HWND dialog) {
  SymbolDefinition& d = gSymbolDefinition;
  GetDlgItemText(dialog, ID_NAME, d.name, sizeof d.name);
  d.showPinName = IsDlgButtonChecked(dialog, ID_SHOWNAMES) == BST_CHECKED;
  d.showPinOrder = IsDlgButtonChecked(dialog, ID_SHOWORDER) == BST_CHECKED;
  ApplySymbolPinCount(dialog);
}

// The fields are stored first because GenerateDefaultSymbol takes its input from
// gSymbolDefinition. When it yields no symbol, the previous preview stays.
void UpdateSymbolView(HWND dialog) {
  StoreSymbolFields(dialog);
  if (SymbolRecord* symbol = GenerateDefaultSymbol()) {
    SetSymbolPreview(symbol);
    FreeSymbolRecord(symbol);
  }
  InvalidateRect(dialog, nullptr, TRUE);
}

// Edits gSymbolDefinition directly while the dialog is open, so Cancel doesn't undo the changes.
// It only returns 0, and BlockSymbolFromDefinition then drops the whole definition. On
// WM_INITDIALOG lParam carries the caption.
INT_PTR SymbolDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SymbolDefinition& d = gSymbolDefinition;
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowText(dialog, reinterpret_cast<const char*>(lParam));
      SendDlgItemMessage(dialog, ID_NAME, EM_LIMITTEXT, sizeof d.name - 1, 0);
      SetDlgItemText(dialog, ID_NAME, d.name);
      HWND list = GetDlgItem(dialog, ID_SHAPES);
      for (const SubcircuitShape& entry : gSubcircuitShapeList)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text));
      ShowShapeLabel(dialog, d.shape);
      CheckDlgButton(dialog, ID_SHOWNAMES, d.showPinName ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, ID_SHOWORDER, d.showPinOrder ? BST_CHECKED : BST_UNCHECKED);
      ShowSymbolPinCount(dialog);
      InitSymbolPreview();
      // The block's symbol, or the one its definition makes: shown from the first paint.
      if (gSymbolPreviewSource) {
        SetSymbolPreview(gSymbolPreviewSource);
      } else if (SymbolRecord* generated = GenerateDefaultSymbol()) {
        SetSymbolPreview(generated);
        FreeSymbolRecord(generated);
      }
      // The preview is drawn by the dialog's paint: the whole dialog is to be painted once it shows.
      InvalidateRect(dialog, nullptr, TRUE);
      SetFocus(GetDlgItem(dialog, ID_NAME));
      return FALSE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint mark the window as painted; without them Windows would keep
      // sending WM_PAINT. The preview is drawn afterwards, into the area of its control.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, ID_PREVIEW), 1);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case ID_SHAPES: {
          if (code != LBN_SELCHANGE) return FALSE;
          const int line = static_cast<int>(SendDlgItemMessage(dialog, ID_SHAPES, LB_GETCURSEL, 0, 0));
          if (line < 0 || line >= SUBCIRCUIT_SHAPE_COUNT) return TRUE;
          // Picking the current shape again keeps the pin setup and just refreshes the view. A
          // different shape discards it and lays the pins out anew.
          if (gSubcircuitShapeList[line].shape != d.shape) {
            d.shape = gSubcircuitShapeList[line].shape;
            ShowShapeLabel(dialog, d.shape);
            AssignDefaultSymbolPins();
            // Runs after the defaults so that the names and sides from the block's I/O pins win
            // over them.
            SetSymbolPinsFromIOPins();
            // The count field and the name box must match the definition again before
            // UpdateSymbolView, which reads both controls back and would otherwise store their old
            // contents.
            ShowSymbolPinCount(dialog);
            CheckDlgButton(dialog, ID_SHOWNAMES, d.showPinName ? BST_CHECKED : BST_UNCHECKED);
            SetFocus(GetDlgItem(dialog, ID_COUNT));
          }
          UpdateSymbolView(dialog);
          return TRUE;
        }
        case ID_PINSETUP:
          // The typed count is applied first, so that the pins dialog opens on that many pins. A
          // refused count keeps it from opening.
          if (ApplySymbolPinCount(dialog) && EditSubcircuitSymbolPins(dialog)) {
            gUserPinsEdited = 1;
            UpdateSymbolView(dialog);
          }
          return TRUE;
        case ID_UPDATE:
          ApplySymbolPinCount(dialog);
          UpdateSymbolView(dialog);
          return TRUE;
        case IDOK:
          StoreSymbolFields(dialog);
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

PinSetupView EditedPins() {
  // The view points into gPinEditList, so pin edits land there directly, but shown is a copy and
  // has to be written back after a selection.
  return PinSetupView{gPinEditList.pins, gPinEditList.count, gPinEditList.shown, "Pin number:  %d"};
}

INT_PTR PinsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      // Typed names are limited to 8 characters, while names taken from I/O pin parts can have 15.
      SendDlgItemMessage(dialog, ID_PINNAME, EM_LIMITTEXT, 8, 0);
      FillPinSetupList(dialog, EditedPins());
      ShowPinSetupPin(dialog, EditedPins());
      SetFocus(GetDlgItem(dialog, ID_PINNAME));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_PINLIST: {
          if (HIWORD(wParam) != LBN_SELCHANGE) return FALSE;
          PinSetupView view = EditedPins();
          SelectPinSetupLine(dialog, view);
          gPinEditList.shown = view.shown;
          return TRUE;
        }
        case IDOK:
          // Stores the pin on display, whose fields may have been edited since the last change of
          // selection.
          StorePinSetupPin(dialog, EditedPins());
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// A pin name from an I/O pin part's value: its first 15 characters.
void CopyPinName(char* target, const char* value) {
  std::snprintf(target, sizeof(SymbolDefinitionPin::name), "%.15s", value ? value : "");
}

// Generates the block's symbol from the definition through the symbol dialog. The hierarchy form
// works on the block of a hierarchical schematic and asks nothing.
void BlockSymbolFromDefinition(HWND owner, bool hierarchy) {
  SymbolDefinition& d = gSymbolDefinition;
  // The pins are set up from the I/O pins unless a stored definition still fits the block.
  int needDefaults = 1;
  gSymbolPreviewSource = nullptr;
  SymbolRecord* generatedPreview = nullptr;
  InitSymbolDefinition(&d);
  CopyText(d.name, "X", sizeof d.name);
  if (hierarchy) {
    if (!gIsHierarchyDocument) return;
    if (!gCurrentBlock) gCurrentBlock = gBlockList;
  }
  CircuitBlock* block = gCurrentBlock;
  if (!block) return;
  // The first block of gBlockList isn't treated as a subcircuit. For it the menu form makes a
  // free-standing symbol: no pins are collected and the block itself isn't changed.
  const bool subcircuit = hierarchy || block != gBlockList;
  char caption[96] = "NEW SUBCIRCUIT SYMBOL";
  if (subcircuit) {
    if (hierarchy)
      CopyText(caption, "Hierarchy Schematic Symbol", sizeof caption);
    else
      std::snprintf(caption, sizeof caption, "SUBCIRCUIT %s SYMBOL", block->name);
    // Block "amp" gives "Xamp", which the symbol dialog turns into "XAMP" on OK. A stored
    // definition's name replaces this proposal below.
    std::snprintf(d.name, sizeof d.name, "X%.30s", block->name);
    d.pinCount = CollectBlockIOPins();
    if (d.pinCount > 0) {
      d.pins = static_cast<SymbolDefinitionPin*>(
          AllocateMemory(d.pinCount * static_cast<int>(sizeof(SymbolDefinitionPin)), 0));
      if (!d.pins) {
        FreeSymbolDefinition(&d);
        return;
      }
      // Zeroed so that every pin starts out defined, also those that neither the defaults nor a
      // stored definition fill in.
      std::memset(d.pins, 0, sizeof(SymbolDefinitionPin) * d.pinCount);
    }
    gSymbolPreviewSource = block->blockSymbol;
    AssignDefaultSymbolPins();
    if (const SymbolDefinition* stored = block->symbolDefinition) {
      CopyText(d.name, stored->name, sizeof d.name);
      d.shape = stored->shape;
      d.showPinName = stored->showPinName;
      d.showPinOrder = stored->showPinOrder;
      d.maxPins = stored->maxPins;
      // Stored pins are used only if the block has at least as many now. With 5 stored and 3
      // present nothing is copied. With 3 stored and 5 present the first 3 are copied, but
      // needDefaults stays 1 and all 5 are set from the I/O pins. With equal counts
      // PinSetupOutdated decides whether the stored layout survives.
      if (d.pinCount >= stored->pinCount && stored->pins) {
        if (stored->pinCount > 0) std::memcpy(d.pins, stored->pins, sizeof(SymbolDefinitionPin) * stored->pinCount);
        needDefaults = d.pinCount != stored->pinCount ? 1 : PinSetupOutdated();
      }
    }
    if (needDefaults) {
      SetSymbolPinsFromIOPins();
      // The block's existing symbol no longer matches the pins, so a fresh one is previewed.
      // generatedPreview remembers that this one is owned here and must be freed after the dialog,
      // unlike the block's symbol.
      if (gSymbolPreviewSource) gSymbolPreviewSource = generatedPreview = GenerateDefaultSymbol();
    }
  }
  const int kind = subcircuit ? SYMBOL_USE_BLOCK : SYMBOL_USE_GENERATED;
  // The symbol is generated after the dialog, so it gets the final name and pins. Cancel leaves it
  // null and the block as it was.
  SymbolRecord* symbol = RunSubcircuitSymbolDialog(owner, caption) == 1 ? GenerateDefaultSymbol() : nullptr;
  if (symbol) {
    gDocumentModified++;
    if (hierarchy) {
      if (!block->symbolDefinition) block->symbolDefinition = CloneSymbolDefinitionWithoutPins(&d);
      if (SymbolDefinition* kept = block->symbolDefinition) {
        // The old pins are freed before the struct assignment overwrites the only pointer to them.
        FreeIfNotNull(kept->pins);
        *kept = d;
        // The kept definition now owns the pin array. Clearing it here stops FreeSymbolDefinition
        // at the end from freeing it.
        d.pins = nullptr;
        d.pinCount = 0;
      }
      if (AppendSymbolToTable(d.name, symbol, SYMBOL_USE_BLOCK)) {
        block->blockSymbol = symbol;
        // The table has taken the symbol; null keeps it from being freed below.
        symbol = nullptr;
        PurgeUnusedSymbols();
      }
    } else if (AppendSymbolToTable(d.name, symbol, kind)) {
      ShowInfoMessage("Symbol: %s\nadded to symbols in use list.", d.name);
      // Keeps a pointer to the symbol for the steps below, while symbol is cleared to show that
      // the table owns it.
      SymbolRecord* added = symbol;
      symbol = nullptr;
      if (subcircuit) {
        // The replacement is complete before the old definition goes, so a failed clone leaves the
        // block with the definition it had.
        SymbolDefinition* replacement = CloneSymbolDefinitionWithoutPins(&d);
        if (replacement) {
          replacement->pins = d.pins;
          replacement->pinCount = d.pinCount;
          d.pins = nullptr;
          d.pinCount = 0;
          if (block->symbolDefinition) {
            // Two steps: FreeSymbolDefinition releases the contents only, as its use on the global
            // d shows, and the struct itself is freed separately.
            FreeSymbolDefinition(block->symbolDefinition);
            FreeIfNotNull(block->symbolDefinition);
          }
          block->symbolDefinition = replacement;
        }
        SymbolRecord* old = block->blockSymbol;
        // The question is asked only when parts on the schematic use the old symbol. Any answer
        // but yes leaves those parts on the old symbol, while the block still gets the new one.
        if (old && IsSymbolUsedByParts(old) &&
            AskQuestion(0, "Subcircuit symbol %s has been updated.\nReplace all instances?", old->name) == 1)
          ReplacePartSymbol(old, added);
        block->blockSymbol = added;
        // Comes after the block points to the new symbol, so that the purge finds the block's
        // references already up to date.
        PurgeUnusedSymbols();
      }
    }
    if (symbol) FreeSymbolRecord(symbol);  // not taken by the table
  }
  if (generatedPreview) FreeSymbolRecord(generatedPreview);
  // The source may point to the record just freed or to a block's symbol, so it doesn't outlive
  // this call.
  gSymbolPreviewSource = nullptr;
  FreeSymbolDefinition(&d);
}

// Symbol editor on the block symbol; the pin count is compared with the block's I/O pins.
int EditBlockSymbol(HWND owner, const char* caption, const char* mismatch) {
  CircuitBlock* block = gCurrentBlock;
  block->ioPinCount = CollectBlockIOPins();
  char description[64] = "";
  if (EditSymbol(owner, block->blockSymbol, description, caption) == 0) return 0;
  if (block->blockSymbol->pinCount != block->ioPinCount) ShowInfoMessage("%s", mismatch);
  return 1;
}

}  // namespace

// Names the definition's pins after the I/O pin parts, with outputs on the right and the others on
// the left. Each side counts its positions from 0: for IN, OUT, GND with OUT an output, IN gets
// left 0, OUT right 0 and GND left 1. Does nothing when the block has no I/O pins or the
// definition no pins.
void SetSymbolPinsFromIOPins() {
  const CircuitBlock* block = gCurrentBlock;
  SymbolDefinition& d = gSymbolDefinition;
  if (!block || block->ioPinCount <= 0 || !block->ioPins || d.pinCount <= 0 || !d.pins) return;
  int left = 0, right = 0;
  // The two counts can differ after the user changes the pin count; surplus pins keep their setup.
  for (int j = 0; j < std::min(d.pinCount, block->ioPinCount); j++) {
    SymbolDefinitionPin& pin = d.pins[j];
    const PartRecord* part = block->ioPins[j];
    CopyPinName(pin.name, part ? part->value : "");
    pin.type = 0;
    const bool output = IsOutputPinPart(part);
    // For the horizontal rectangle the sides stay as they were, and only name, type and position
    // are set.
    if (d.shape != SHAPE_RECTANGLE_HORIZONTAL) pin.side = output ? PIN_SIDE_RIGHT : PIN_SIDE_LEFT;
    pin.pos = output ? right++ : left++;
  }
}

// Tells whether stored pins no longer fit the block's I/O pins: 1 when a name or type differs or
// an output sits on the left, 0 when the layout can be kept or there is nothing to compare.
int PinSetupOutdated() {
  const CircuitBlock* block = gCurrentBlock;
  const SymbolDefinition& d = gSymbolDefinition;
  if (!block || block == gBlockList || d.pinCount <= 0 || !d.pins || !block->ioPins) return 0;
  for (int j = 0; j < std::min(d.pinCount, block->ioPinCount); j++) {
    const PartRecord* part = block->ioPins[j];
    char value[16];
    // Cut the same way as when the names were set, so a part value longer than 15 characters
    // doesn't look like a change.
    CopyPinName(value, part ? part->value : "");
    const SymbolDefinitionPin& pin = d.pins[j];
    if (strcasecmp(pin.name, value) != 0 || pin.type != 0) return 1;
    // Only an output on the left counts. A pin of another kind that was moved to the right is
    // accepted as the user's layout.
    if (d.shape != SHAPE_RECTANGLE_HORIZONTAL && pin.side == PIN_SIDE_LEFT && IsOutputPinPart(part)) return 1;
  }
  return 0;
}

void ShowSymbolPinCount(HWND dialog) { SetDlgItemInt(dialog, ID_COUNT, static_cast<UINT>(gSymbolDefinition.pinCount), TRUE); }

// Brings the definition to the count typed in the dialog. Returns 1 when the definition has that
// count, also if nothing had to change, and 0 when the entry was refused.
int ApplySymbolPinCount(HWND dialog) {
  SymbolDefinition& d = gSymbolDefinition;
  char text[32] = "";
  GetDlgItemText(dialog, ID_COUNT, text, sizeof text);
  char* end = nullptr;
  // Leading digits are enough: "6 pins" is read as 6, while an empty field leaves end at text and
  // is refused.
  const long count = std::strtol(text, &end, 10);
  if (end == text || count < 0) {
    ShowSymbolPinCount(dialog);  // not a count: the field shows the definition's again
    return 0;
  }
  if (count == d.pinCount) return 1;
  if (count > d.maxPins) {
    ShowInfoMessage("Too many pins for this symbol");
    SetFocus(GetDlgItem(dialog, ID_COUNT));
    return 0;
  }
  // userPinSet is lent to SetSymbolDefinitionPinCount for this one call: the edited flag goes in,
  // the resulting state is read back, and the field is cleared so that it isn't kept in the
  // definition.
  d.userPinSet = gUserPinsEdited;
  const int applied = SetSymbolDefinitionPinCount(static_cast<int>(count));
  gUserPinsEdited = d.userPinSet;
  d.userPinSet = 0;
  ShowSymbolPinCount(dialog);
  if (applied == 0) SetFocus(GetDlgItem(dialog, ID_COUNT));
  return applied == 1 ? 1 : 0;
}

int EditSubcircuitSymbolPins(HWND owner) {
  SymbolDefinition& d = gSymbolDefinition;
  if (d.pinCount <= 0 || !d.pins) return 0;
  // The dialog holds the first 64 pins; further pins keep their setup.
  gPinEditList.count = std::min(d.pinCount, MAX_PIN_EDIT);
  gPinEditList.shown = 0;
  // The dialog edits a copy, so Cancel or a failed dialog leaves the definition's pins as they
  // were.
  std::memcpy(gPinEditList.pins, d.pins, sizeof(SymbolDefinitionPin) * gPinEditList.count);
  const INT_PTR result = DialogBoxParam(gInstance, "SUBCKT_PINS_DLG", owner, PinsDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return 0;
  std::memcpy(d.pins, gPinEditList.pins, sizeof(SymbolDefinitionPin) * gPinEditList.count);
  return 1;
}

// Runs the dialog on gSymbolDefinition, which the caller must have filled in. Returns 1 only after
// OK, and then the name is in upper case and starts with X.
int RunSubcircuitSymbolDialog(HWND owner, const char* caption) {
  gUserPinsEdited = 0;
  const INT_PTR result =
      DialogBoxParam(gInstance, "SUBCKT_SYMBOL_DLG", owner, SymbolDialogProc, reinterpret_cast<LPARAM>(caption));
  // Done for every outcome, before the result is looked at, so no return path leaves a preview
  // behind.
  ClearSymbolPreview();
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return 0;
  SymbolDefinition& d = gSymbolDefinition;
  for (char* p = d.name; *p; p++) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  // Checked after upper-casing, so "xamp" passes as "XAMP". "amp" becomes "XAMP" and an empty name
  // becomes "X".
  if (d.name[0] != 'X') {
    // Built in a second buffer because snprintf must not read from the buffer it writes to.
    char named[sizeof d.name];
    std::snprintf(named, sizeof named, "X%.30s", d.name);
    CopyText(d.name, named, sizeof d.name);
    ShowInfoMessage("Subcircuit symbol name must start with X\nName changed to %s", d.name);
  }
  return 1;
}

void MakeBlockSymbolFromDefinition(HWND owner) { BlockSymbolFromDefinition(owner, false); }
void EditHierarchySymbolDefinition(HWND owner) { BlockSymbolFromDefinition(owner, true); }

int EditHierarchyBlockSymbol(HWND owner) {
  if (!gCurrentBlock || !gCurrentBlock->blockSymbol) {
    ShowInfoMessage("Hierarchical schematic symbol not defined");
    return 0;
  }
  if (!EditBlockSymbol(owner, "Edit Hierarchical schematic Symbol", "Symbol number of pins does not match schematic"))
    return 0;
  gDocumentModified = 1;
  return 1;
}

// Acts on gCurrentBlock. Where a symbol is made, autoSymbol picks the way: on, it is generated
// from the block's definition; off, it comes from the new-symbol dialog or the symbol editor.
void HandleSubcircuitSymbolCommand(HWND window, HMENU menu, int id) {
  CircuitBlock* block = gCurrentBlock;
  switch (id) {
    case 286:
      if (!block || block == gBlockList)
        NewStandaloneSubcircuitSymbol(window);
      else if (block->autoSymbol)
        MakeBlockSymbolFromDefinition(window);
      else
        ChangeBlockSymbolByDialog(window);
      break;
    case 287:
      if (!block || !block->blockSymbol) break;
      if (block->autoSymbol) {
        MakeBlockSymbolFromDefinition(window);
      } else if (EditBlockSymbol(window, "Edit Subcircuit Symbol", "Symbol number of pins does not match subcircuit")) {
        gDocumentModified++;
        ShowInfoMessage("Subcircuit symbol %s has been updated", block->blockSymbol->name);
      }
      break;
    case 288: {
      if (!block) break;
      const UINT state = menu ? GetMenuState(menu, 288, MF_BYCOMMAND) : 0;
      // Toggles from the menu's check mark, not from the block's value: a checked item turns the
      // flag off. An unchecked item, a missing item (GetMenuState gives -1) or no menu at all
      // turns it on.
      block->autoSymbol = state != static_cast<UINT>(-1) && (state & MF_CHECKED) ? 0 : 1;
      break;
    }
    case 316:
      if (!block || !block->blockSymbol) {
        ShowInfoMessage("Subcircuit symbol not defined");
        break;
      }
      if (IsSymbolUsedByParts(block->blockSymbol) &&
          AskQuestion(0, "Subcircuit symbol %s is in use.\nAre you sure you want to delete it?", block->blockSymbol->name) == 1)
        ReplacePartSymbol(block->blockSymbol, nullptr);
      block->blockSymbol = nullptr;
      PurgeUnusedSymbols();
      gDocumentModified++;
      break;
    default:
      break;
  }
}

namespace {

// Tells whether a symbol has an owner besides the working copy; ObtainSymbolForEditCopy may free
// one only when it has none.
bool HeldByTableOrBlock(const SymbolRecord* symbol) {
  if (FindSymbolTableIndex(symbol) >= 0) return true;
  for (const CircuitBlock* block = gBlockList; block; block = block->next)
    if (block->blockSymbol == symbol) return true;
  return false;
}

// The new-symbol dialog for the working block copy, proposing "X" and the copy's name.
int ObtainSymbolForEditCopy(HWND owner) {
  // One byte longer than the name, for the added X: "opamp" is proposed as "XOPAMP", "x1" as "X1"
  // and an empty name as "X".
  char proposed[sizeof gBlockEditCopy.name + 1];
  int n = 0;
  if (std::toupper(static_cast<unsigned char>(gBlockEditCopy.name[0])) != 'X') proposed[n++] = 'X';
  for (const char* p = gBlockEditCopy.name; *p && n + 1 < static_cast<int>(sizeof proposed); p++)
    proposed[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  proposed[n] = 0;
  SymbolRecord* made = CreateSubcircuitSymbol(owner, proposed);
  if (!made) return 0;
  // A pin count of 0 in the copy means there is nothing to compare with. If the user doesn't
  // accept a mismatch, the new symbol is freed and the copy keeps its old one.
  if (gBlockEditCopy.ioPinCount != 0 && gBlockEditCopy.ioPinCount != made->pinCount &&
      AskQuestion(1, "Symbol number of pins does not match subcircuit") != 1) {
    FreeSymbolRecord(made);
    return 0;
  }
  SymbolRecord* old = gBlockEditCopy.blockSymbol;
  if (old && AskQuestion(0, "Would you like to replace the existing subcircuit symbol %s?", old->name) != 1) {
    FreeSymbolRecord(made);
    return 0;
  }
  // The dialog's symbol is ours already: the copy takes it in place of a clone. A symbol that an
  // earlier "Get Symbol" gave the copy belongs to nothing else and goes.
  gBlockEditCopy.blockSymbol = made;
  // A copy loaded from a block shares that block's symbol, so the old one may be freed only if
  // neither the table nor a block holds it.
  if (old && !HeldByTableOrBlock(old)) FreeSymbolRecord(old);
  return 1;
}

// The working copy from the block, with its I/O pins counted now.
void LoadBlockEditCopy(CircuitBlock* block, int hierarchy) {
  // Resets first, so nothing of an earlier edit remains. CollectBlockIOPins takes no block;
  // callers pass gCurrentBlock as the block.
  ResetBlockEditCopy();
  CopySubcircuitOptions(&gBlockEditCopy, block);
  gBlockEditCopy.ioPinCount = CollectBlockIOPins();
  gHierarchyOptionsMode = hierarchy;
}

// The copy's new symbol entered into the symbols in use; 0 (and the symbol freed) when it cannot be.
SymbolRecord* EnterEditCopySymbol(int kind) {
  SymbolRecord* made = gBlockEditCopy.blockSymbol;
  // Taken out of the copy before anything else, so EndBlockEditCopy can't free a symbol that the
  // table owns or that was freed here.
  gBlockEditCopy.blockSymbol = nullptr;
  if (!made) return nullptr;
  char name[sizeof made->name];
  CopyText(name, made->name, sizeof name);
  if (AppendSymbolToTable(name, made, kind)) return made;
  FreeSymbolRecord(made);
  return nullptr;
}

void EndBlockEditCopy() {
  FreeBlockEditCopy();
  gHierarchyOptionsMode = 0;
}

// A new symbol for a block through the new-symbol dialog: parts using the old symbol follow it
// unless the block is a hierarchical schematic's.
void ChangeSymbolOfBlock(HWND owner, CircuitBlock* block, bool hierarchy) {
  LoadBlockEditCopy(block, hierarchy ? 1 : 0);
  if (ObtainSymbolForEditCopy(owner)) {
    // The count goes to the block only once the table has accepted the symbol; until then the
    // block is unchanged.
    const int pins = gBlockEditCopy.ioPinCount;
    if (SymbolRecord* made = EnterEditCopySymbol(SYMBOL_USE_BLOCK)) {
      SymbolRecord* old = block->blockSymbol;
      // Parts are switched while the old symbol is still at hand, before the block's pointer is
      // overwritten.
      if (old && !hierarchy) ReplacePartSymbol(old, made);
      block->blockSymbol = made;
      block->ioPinCount = pins;
      MarkDocumentModified();
      ShowInfoMessage(hierarchy ? "Hierarchical schematic symbol: %s\nadded/replaced to symbols in use list."
                                : "Subcircuit symbol: %s\nadded/replaced to symbols in use list.",
                      made->name);
    }
  }
  // Reached on every path, so a cancelled dialog also releases the copy and switches the hierarchy
  // mode off.
  EndBlockEditCopy();
}

}  // namespace

// For the options dialog, which must be the owner because its controls are updated. The new symbol
// stays in the working copy here and isn't entered into the table.
int GetSubcircuitSymbol(HWND owner) {
  if (!ObtainSymbolForEditCopy(owner)) return 0;
  ShowBlockEditSymbolControls(owner);
  return 1;
}

void ChangeBlockSymbolByDialog(HWND owner) {
  CircuitBlock* block = gCurrentBlock;
  if (!block || block == gBlockList) {
    ShowInfoMessage("Subcircuit not selected");
    return;
  }
  ChangeSymbolOfBlock(owner, block, false);
}

void EditHierarchySchematicSymbol(HWND owner) {
  // With no block selected, the first block of the list becomes the current one and stays so
  // afterwards.
  if (!gCurrentBlock) gCurrentBlock = gBlockList;
  if (!gCurrentBlock) return;
  ChangeSymbolOfBlock(owner, gCurrentBlock, true);
}

// Works from an empty copy, so the proposed name is just "X". The symbol goes into the table
// without being given to a block.
void NewStandaloneSubcircuitSymbol(HWND owner) {
  ResetBlockEditCopy();
  if (ObtainSymbolForEditCopy(owner)) {
    MarkDocumentModified();
    if (SymbolRecord* made = EnterEditCopySymbol(SYMBOL_USE_GENERATED))
      ShowInfoMessage("Subcircuit symbol: %s\nadded to symbols in use list.", made->name);
  }
  EndBlockEditCopy();
}

// With autoSymbol off and the first block current, ChangeBlockSymbolByDialog only reports that no
// subcircuit is selected.
void UpdateBlockSymbol(HWND owner) {
  if (!gCurrentBlock) return;
  if (gCurrentBlock->autoSymbol)
    MakeBlockSymbolFromDefinition(owner);
  else
    ChangeBlockSymbolByDialog(owner);
}
