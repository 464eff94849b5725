// Opening a subcircuit block for editing through the "Open Subcircuit" dialog (which also deletes
// blocks), and closing it again: empty blocks removed, the block symbol brought up to date.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/autosave.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/render.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/subcktsymbols.h"
#include "parts/symbols/symboldefinition.h"
#include "platform/winuser.h"

namespace {

// Chooses, deletes, opens and closes subcircuit blocks, with gCurrentBlock carrying the choice.
// OpenSubcircuitBlock builds a sorted list and runs the dialog, whose handlers write gCurrentBlock
// at once; on Cancel the earlier block is put back if it still exists. Opening sets
// gSubcircuitOpen and clears gBlockPinsChanged. CloseSubcircuitBlock reads both to decide whether
// the block needs checking and its symbol updating, then makes the page's first block current
// again.
enum : int { ID_NAME = 101, ID_LIST = 102, ID_DELETE = 103 };

// The name is a copy, but the block is a plain pointer into the page's block list, so the entries
// must be rebuilt after a block is deleted.
struct SubcircuitEntry {
  std::string name;
  CircuitBlock* block;
};
std::vector<SubcircuitEntry> gSubcircuitList;

// Every block but the page's first, sorted by name in plain byte order.
void BuildSubcircuitList() {
  gSubcircuitList.clear();
  int n = 0;
  for (CircuitBlock* block = gBlockList; block && n < gBlockCount; block = block->next, n++)
    if (block != gBlockList) gSubcircuitList.push_back({block->name, block});
  // Byte order puts "B1" before "a1". The stable sort keeps blocks of equal name in block list
  // order, so a look-up by name finds the earlier one.
  std::stable_sort(gSubcircuitList.begin(), gSubcircuitList.end(),
                   [](const SubcircuitEntry& a, const SubcircuitEntry& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
}

void FillSubcircuitList(HWND dialog) {
  SendDlgItemMessage(dialog, ID_LIST, LB_RESETCONTENT, 0, 0);
  // Lines are added in the vector's order because SelectLine uses the line number as an index into
  // it. A list box that sorted by itself would break that match.
  for (const SubcircuitEntry& entry : gSubcircuitList)
    SendDlgItemMessage(dialog, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
  // A single subcircuit is selected and its name filled in, so OK opens it without a further
  // click.
  if (gSubcircuitList.size() == 1) {
    SendDlgItemMessage(dialog, ID_LIST, LB_SETCURSEL, 0, 0);
    SetDlgItemText(dialog, ID_NAME, gSubcircuitList[0].name.c_str());
  }
}

// The block of the name typed: the current subcircuit when it has that name, else the first of the list.
void LookUpTypedName(HWND dialog) {
  char name[32] = "";
  GetDlgItemText(dialog, ID_NAME, name, sizeof name);
  // Tested first so that, among blocks whose names differ at most in case, the one already
  // selected stays selected.
  if (gCurrentBlock && gCurrentBlock != gBlockList && strcasecmp(gCurrentBlock->name, name) == 0) return;
  for (const SubcircuitEntry& entry : gSubcircuitList)
    if (strcasecmp(entry.name.c_str(), name) == 0) {
      gCurrentBlock = entry.block;
      return;
    }
  ShowInfoMessage("Cannot open subckt: %s", name);
}

void SelectLine(HWND dialog) {
  const int line = static_cast<int>(SendDlgItemMessage(dialog, ID_LIST, LB_GETCURSEL, 0, 0));
  // LB_GETCURSEL gives -1 when no line is selected; the choice then stays as it was.
  if (line < 0 || line >= static_cast<int>(gSubcircuitList.size())) return;
  // The choice takes effect before OK; OpenSubcircuitBlock undoes it when the dialog is cancelled.
  gCurrentBlock = gSubcircuitList[line].block;
  SetDlgItemText(dialog, ID_NAME, gSubcircuitList[line].name.c_str());
  SetFocus(GetDlgItem(dialog, IDOK));
}

INT_PTR OpenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, ID_NAME, EM_LIMITTEXT, 31, 0);
      if (gCurrentBlock && gCurrentBlock != gBlockList) SetDlgItemText(dialog, ID_NAME, gCurrentBlock->name);
      FillSubcircuitList(dialog);
      SetFocus(GetDlgItem(dialog, ID_LIST));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_LIST:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            SelectLine(dialog);
          } else if (HIWORD(wParam) == LBN_DBLCLK) {
            // Closes without a look-up by name, so the very line clicked is opened even when
            // another block has the same name.
            SelectLine(dialog);
            EndDialog(dialog, 1);
          }
          return TRUE;
        case IDOK:
          LookUpTypedName(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case ID_DELETE:
          LookUpTypedName(dialog);
          if (gCurrentBlock && gCurrentBlock != gBlockList &&
              AskQuestion(0, "Are you sure you want to delete subcircuit %s?", gCurrentBlock->name) == 1) {
            gSelectionMode = 2;
            // The block goes by way of the selection: its objects are selected, coloured and then
            // deleted together.
            SelectBlockObjects();
            SetSelectionColor(gSelectionColor);
            DeleteSelection();
            // Moved off the deleted block before anything reads it again. The list is then rebuilt
            // and the box refilled, since the old entries still point to that block, and the
            // dialog stays open.
            gCurrentBlock = gBlockList;
            BuildSubcircuitList();
            SetDlgItemText(dialog, ID_NAME, "");
            FillSubcircuitList(dialog);
          }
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

// Compares addresses without reading through the pointer, so it may be asked about a block that
// has been deleted.
bool BlockStillListed(const CircuitBlock* block) {
  int n = 0;
  for (CircuitBlock* b = gBlockList; b && n < gBlockCount; b = b->next, n++)
    if (b == block) return true;
  return false;
}

}  // namespace

int OpenSubcircuitBlock(HWND window) {
  BuildSubcircuitList();
  CircuitBlock* remembered = gCurrentBlock;
  const INT_PTR result = DialogBoxParam(gInstance, "SUBCKT_OPEN_DLG", window, OpenDialogProc, 0);
  gSubcircuitList.clear();
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) {
    // Delete followed by Cancel may have removed the remembered block; the page's first block then
    // becomes current.
    gCurrentBlock = BlockStillListed(remembered) ? remembered : gBlockList;
    return 0;
  }
  CircuitBlock* block = gCurrentBlock;
  // With the first block current there is nothing to open, yet the result is still 1.
  if (!block || block == gBlockList) return static_cast<int>(result);
  if (BeginSheetDrawing()) {
    DrawBlockArea(block, gSelectionColor);
    EndSheetDrawing();
  }
  gSubcircuitOpen = 1;
  // Starts at 0 so that closing sees the pin changes made since this opening.
  gBlockPinsChanged = 0;
  RefreshStatusPanes();
  // Four zeros in the area mean an empty block; closing uses the same test.
  if (!block->area[0] && !block->area[1] && !block->area[2] && !block->area[3]) ShowInfoMessage("This subcircuit block is empty");
  return static_cast<int>(result);
}

void CloseSubcircuitBlock(HWND window) {
  CircuitBlock* block = gCurrentBlock;
  if (block && block != gBlockList) {
    // A subcircuit merely selected (not open) is only left: nothing was edited in it.
    if (gSubcircuitOpen) {
      // The area is worked out afresh before the emptiness test, since editing may have added or
      // removed objects.
      ComputeBlockArea();
      bool deleted = false;
      if (!block->area[0] && !block->area[1] && !block->area[2] && !block->area[3] &&
          AskWarningQuestion(0, "Subcircuit %s is empty - delete?", block->name) == 1)
        deleted = DeleteCircuitBlock(block) != 0;
      // After a deletion the block pointer must not be used any more, so the symbol check is
      // skipped.
      if (!deleted) {
        const int pins = CollectBlockIOPins();
        const bool noSymbol = block->blockSymbol == nullptr;
        const bool pinsDiffer = block->symbolDefinition && block->symbolDefinition->pinCount != pins;
        // A block without a symbol gets one even when autoSymbol is off. An existing symbol is
        // updated only with autoSymbol on and a pin change: a definition of 4 pins against 5
        // collected ones is enough, even if gBlockPinsChanged is 0.
        if ((block->autoSymbol || noSymbol) && (noSymbol || gBlockPinsChanged || pinsDiffer)) UpdateBlockSymbol(window);
      }
    }
    gCurrentBlock = gBlockList;
    InvalidateSheetWindow();
  }
  gSubcircuitOpen = 0;
  RefreshStatusPanes();
  // Comes last, after the block has been left and gSubcircuitOpen cleared.
  RunPendingAutoSave();
}
