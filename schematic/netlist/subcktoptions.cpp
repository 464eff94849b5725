// The options of a circuit block (name, description, border, automatic symbol, parameters and
// symbol) edited on a working copy: New Subcircuit, Subcircuit Options and the options of a
// hierarchical schematic's block share one dialog.
#include "netlist/subcktoptions.h"

#include <cctype>
#include <cstring>

#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "netlist/commands.h"
#include "netlist/subcktsymbols.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbolrecord.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"

// Edits a block's options on gBlockEditCopy, so that Cancel leaves the block alone. Each command
// resets the copy, fills it with defaults or from the block, runs the dialog, copies the options
// back after OK and finally frees the copy. Block and copy share the description and symbol
// pointers instead of duplicating them, so the code looks for other holders before it frees
// either. A symbol got in the dialog is cloned into the symbols in use on OK, and
// gBlockSymbolChanged tells the commands to put it in place of the old one.
CircuitBlock gBlockEditCopy;
// Becomes 1 when AdoptNewSymbol has put a clone into the copy; while it is 0, TakeNewSymbol does
// nothing.
int gBlockSymbolChanged = 0;
// Nonzero while a hierarchical schematic's options are edited, which disables the border box.
int gHierarchyOptionsMode = 0;

namespace {

enum : int { ID_NAME = 101, ID_BORDER = 102, ID_AUTOSYMBOL = 103, ID_DESCRIPTION = 104, ID_PARAMETERS = 105,
             ID_GETSYMBOL = 106, ID_SOURCE = 108 };

// Compares pointers, not texts: it tells whether this very string is still in use by a block in
// gBlockList. An equal text stored elsewhere does not count.
bool HeldByABlock(const char* description) {
  for (const CircuitBlock* block = gBlockList; block; block = block->next)
    if (block->description == description) return true;
  return false;
}

// Any block of any page that has this symbol as its block symbol.
bool SymbolHeldByABlock(const SymbolRecord* symbol) {
  for (const CircuitBlock* block = gBlockList; block; block = block->next)
    if (block->blockSymbol == symbol) return true;
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    // The current page was already searched through its live list, so its table entry is passed
    // over.
    if (page == gCurrentPage) continue;
    for (const CircuitBlock* block = gPageTable[page].blocks.head; block; block = block->next)
      if (block->blockSymbol == symbol) return true;
  }
  return false;
}

// The copy's own symbol (one got in the dialog that nothing took over) is freed.
void ReleaseEditCopySymbol() {
  SymbolRecord* symbol = gBlockEditCopy.blockSymbol;
  gBlockEditCopy.blockSymbol = nullptr;
  // The symbol may also be known to the symbol table, to a block of some page or to parts. It is
  // freed when none of them has it.
  if (symbol && FindSymbolTableIndex(symbol) < 0 && !SymbolHeldByABlock(symbol) && !IsSymbolUsedByParts(symbol))
    FreeSymbolRecord(symbol);
}

bool BlockIsSubcircuit(const CircuitBlock* block) { return block && block != gBlockList; }

// The symbol got in the dialog, cloned under the block's name and added to the symbols in use.
void AdoptNewSymbol() {
  SymbolRecord* got = gBlockEditCopy.blockSymbol;
  const SymbolRecord* current = gCurrentBlock ? gCurrentBlock->blockSymbol : nullptr;
  // A symbol equal to the current block's own came in with the options and was not got in the
  // dialog, so there is nothing to adopt.
  if (!got || got == current) return;
  char name[32];
  // Block AMP gives the symbol name XAMP. StoreOptions has by now put the new name into the copy,
  // unless it was refused.
  FormatText(name, sizeof name, "X%s", gBlockEditCopy.name);
  if (FindSymbolTableIndex(got) >= 0) {
    // Taken over by an earlier OK of this dialog whose name was refused: only renamed.
    CopyText(got->name, name, sizeof got->name);
    UpdateTableEntryName(got);
    return;
  }
  SymbolRecord* clone = CloneSymbolRecord(got);
  if (!clone) return;
  CopyText(clone->name, name, sizeof clone->name);
  // On failure the clone is freed while the copy keeps the symbol it got, and gBlockSymbolChanged
  // stays as it was.
  if (!AppendSymbolToTable(clone->name, clone, SYMBOL_USE_BLOCK)) {
    FreeSymbolRecord(clone);
    return;
  }
  // Must run before the clone is stored, because it releases whatever the copy's blockSymbol
  // points to at that moment.
  ReleaseEditCopySymbol();
  gBlockEditCopy.blockSymbol = clone;
  gBlockSymbolChanged = 1;
  ShowInfoMessage("Subcircuit symbol: %s\nadded/replaced to symbols in use list.", clone->name);
}

// OK of the options dialog; false when the name was refused and the dialog stays open.
bool StoreOptions(HWND dialog) {
  char name[32] = "";
  GetDlgItemText(dialog, ID_NAME, name, sizeof name);
  // A refused name does not end the function: the other options are still stored and the symbol
  // adopted. The next OK therefore comes through here again, which the renaming branch of
  // AdoptNewSymbol allows for.
  const bool refused = std::strpbrk(name, " \t") != nullptr;
  if (refused) {
    ShowInfoMessage("Spaces not allowed in subcircuit name");
    SetFocus(GetDlgItem(dialog, ID_NAME));
  } else {
    CopyUpperCaseName(gBlockEditCopy.name, sizeof gBlockEditCopy.name, name);
  }
  char description[256] = "";
  GetDlgItemText(dialog, ID_DESCRIPTION, description, sizeof description);
  if (description[0]) {
    char* old = gBlockEditCopy.description;
    gBlockEditCopy.description = DuplicateString(description);
    // The old text is often the block's own, shared with the copy. It is then left alone here and
    // freed by CopySubcircuitOptions when the block takes the new one.
    if (old && !HeldByABlock(old)) FreeIfNotNull(old);
  }
  gBlockEditCopy.border = IsDlgButtonChecked(dialog, ID_BORDER) == BST_CHECKED ? 1 : 0;
  gBlockEditCopy.autoSymbol = IsDlgButtonChecked(dialog, ID_AUTOSYMBOL) == BST_CHECKED ? 1 : 0;
  AdoptNewSymbol();
  gDocumentModified++;
  return !refused;
}

INT_PTR OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The caption arrives through lParam, as the three commands share this dialog.
      SetWindowText(dialog, reinterpret_cast<const char*>(lParam));
      SendDlgItemMessage(dialog, ID_NAME, EM_LIMITTEXT, 31, 0);
      SetDlgItemText(dialog, ID_NAME, gBlockEditCopy.name);
      SetDlgItemText(dialog, ID_DESCRIPTION, gBlockEditCopy.description ? gBlockEditCopy.description : "");
      CheckDlgButton(dialog, ID_BORDER, gBlockEditCopy.border ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, ID_AUTOSYMBOL, gBlockEditCopy.autoSymbol ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(dialog, ID_BORDER), !gHierarchyOptionsMode);
      // Reads the automatic symbol box, so it has to follow the CheckDlgButton calls.
      ShowBlockEditSymbolControls(dialog);
      SetFocus(GetDlgItem(dialog, ID_NAME));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_AUTOSYMBOL:
          ShowBlockEditSymbolControls(dialog);
          return TRUE;
        case ID_PARAMETERS:
          // Works on the copy's parameters; they reach the block with the other options after OK.
          ShowSubcircuitParametersDialog(dialog, &gBlockEditCopy);
          return TRUE;
        case ID_GETSYMBOL:
          GetSubcircuitSymbol(dialog);
          ShowBlockEditSymbolControls(dialog);
          return TRUE;
        case IDOK:
          if (StoreOptions(dialog)) EndDialog(dialog, 1);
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

// The dialog on the working copy: 1 when it ended with OK and a name, else 0 (messages given).
int RunOptionsDialog(HWND owner, const char* caption) {
  const INT_PTR result =
      DialogBoxParam(gInstance, "SUBCKT_OPTS_DLG", owner, OptionsDialogProc, reinterpret_cast<LPARAM>(caption));
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return 0;
  // An empty name contains no blank and so passes StoreOptions; it is refused here, after the
  // dialog has closed.
  if (!gBlockEditCopy.name[0]) {
    ShowErrorMessage(0, "Invalid Subcircuit name");
    return 0;
  }
  return 1;
}

// The block's symbol replaced by the one the dialog gave the copy.
void TakeNewSymbol(CircuitBlock* block, bool replaceInParts) {
  if (!gBlockSymbolChanged) return;
  // Parts are switched while the block still points to the old symbol; the next assignment
  // overwrites that pointer.
  if (replaceInParts && block->blockSymbol && IsSymbolUsedByParts(block->blockSymbol))
    ReplacePartSymbol(block->blockSymbol, gBlockEditCopy.blockSymbol);
  block->blockSymbol = gBlockEditCopy.blockSymbol;
  // Purged last, when the block has let go of the old symbol and holds the new one.
  PurgeUnusedSymbols();
}

void FinishOptionsCommand() {
  RefreshStatusPanes();
  MarkDocumentModified();
}

}  // namespace

void CopyUpperCaseName(char* target, size_t size, const char* source) {
  if (!target || size == 0) return;
  size_t i = 0;
  // The bound leaves room for the final zero: a size of 32 takes at most 31 characters. A null
  // source gives an empty name. The cast is needed because toupper is undefined for negative char
  // values.
  for (; source && source[i] && i + 1 < size; i++)
    target[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(source[i])));
  target[i] = 0;
}

void CopySubcircuitOptions(CircuitBlock* target, const CircuitBlock* source) {
  // Copying a block onto itself would free its parameters before they could be copied.
  if (!target || !source || target == source) return;
  CopyUpperCaseName(target->name, sizeof target->name, source->name);
  // A block handing its description over frees the one it held before, unless another block
  // (or the working copy) still points to it.
  if (target->description && target->description != source->description && target != &gBlockEditCopy &&
      target->description != gBlockEditCopy.description) {
    char* old = target->description;
    // Cleared before the search, or the target itself would be found as a holder and the old text
    // never freed.
    target->description = nullptr;
    if (!HeldByABlock(old)) FreeIfNotNull(old);
  }
  // The pointer is handed over, not the text: from here on source and target share one string.
  target->description = source->description;
  target->border = source->border;
  target->autoSymbol = source->autoSymbol;
  FreeBlockParameters(target);
  CopyBlockParameters(target, source);
  target->blockSymbol = source->blockSymbol;
  // A target with its own pin array keeps its count, which has to match that array.
  if (!target->ioPins) target->ioPinCount = source->ioPinCount;
}

// Used after OK and Cancel alike. After OK the block holds the description and symbol too, so both
// survive; after Cancel, a text or symbol that belongs to the copy alone is freed.
void FreeBlockEditCopy() {
  FreeBlockParameters(&gBlockEditCopy);
  char* description = gBlockEditCopy.description;
  gBlockEditCopy.description = nullptr;
  if (description && !HeldByABlock(description)) FreeIfNotNull(description);
  ReleaseEditCopySymbol();
}

void ResetBlockEditCopy() {
  // Comes before the memset, which would otherwise wipe the pointers to memory still to be freed.
  FreeBlockEditCopy();
  std::memset(&gBlockEditCopy, 0, sizeof gBlockEditCopy);
  gBlockSymbolChanged = 0;
  gHierarchyOptionsMode = 0;
}

void ShowBlockEditSymbolControls(HWND dialog) {
  if (!dialog) return;
  // A symbol can be chosen by hand only while the automatic symbol is switched off.
  const BOOL manual = IsDlgButtonChecked(dialog, ID_AUTOSYMBOL) != BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, ID_GETSYMBOL), manual);
  EnableWindow(GetDlgItem(dialog, ID_SOURCE), manual);
  const SymbolRecord* symbol = gBlockEditCopy.blockSymbol;
  SetDlgItemText(dialog, ID_SOURCE, symbol && symbol->symbolFile ? symbol->symbolFile : "");
}

void NewSubcircuit(HWND window) {
  ResetBlockEditCopy();
  // Set after the reset, which zeroes the whole copy.
  gBlockEditCopy.border = 1;
  gBlockEditCopy.autoSymbol = 1;
  if (RunOptionsDialog(window, "New Subcircuit Options")) {
    // The block is created after OK, so a cancelled dialog adds nothing to the page.
    CircuitBlock* block = NewCircuitBlock();
    if (block) {
      gCurrentBlock = block;
      CopySubcircuitOptions(block, &gBlockEditCopy);
      gSubcircuitOpen = 1;
      gBlockPinsChanged = 0;
      InvalidateSheetWindow();
      FinishOptionsCommand();
    }
  }
  FreeBlockEditCopy();
}

void EditSubcircuitOptions(HWND window) {
  CircuitBlock* block = gCurrentBlock;
  if (!BlockIsSubcircuit(block)) {
    ShowInfoMessage("Subcircuit not selected");
    return;
  }
  ResetBlockEditCopy();
  CopySubcircuitOptions(&gBlockEditCopy, block);
  // Set after the copy was filled, so that a fresh count replaces the one taken from the block.
  gBlockEditCopy.ioPinCount = CollectBlockIOPins();
  if (RunOptionsDialog(window, "Subcircuit Options")) {
    // Must come before CopySubcircuitOptions, which overwrites the block's symbol pointer; the
    // parts still using the old symbol could then no longer be switched.
    TakeNewSymbol(block, true);
    CopySubcircuitOptions(block, &gBlockEditCopy);
    InvalidateSheetWindow();
    FinishOptionsCommand();
  }
  FreeBlockEditCopy();
}

void EditHierarchySchematicOptions(HWND window) {
  // Unlike the subcircuit options, this accepts the page's first block, and missing I/O pins bring
  // a warning without stopping the command.
  CircuitBlock* block = gCurrentBlock;
  if (!block) {
    ShowErrorMessage(0, "HSC options subcircuit is NULL");
    return;
  }
  if (CollectBlockIOPins() == 0) ShowWarningMessage("Hierarchy schematic has no I/O pins");
  ResetBlockEditCopy();
  CopySubcircuitOptions(&gBlockEditCopy, block);
  // Set after ResetBlockEditCopy, which clears it, and before the dialog opens and reads it.
  gHierarchyOptionsMode = 1;
  if (RunOptionsDialog(window, "Hierarchy Schematic Options")) {
    // With false, parts that use the old symbol are not switched to the new one here.
    TakeNewSymbol(block, false);
    CopySubcircuitOptions(block, &gBlockEditCopy);
    FinishOptionsCommand();
  }
  FreeBlockEditCopy();
  gHierarchyOptionsMode = 0;
}
