// The "Netlist As Subcircuit" dialog: the netlist export into a model file or a model library
// names and describes the schematic's top-level circuit, which the netlist writes as a .SUBCKT.
#include <cstring>
#include <initializer_list>

#include "core/documents.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/subcktmodels.h"
#include "netlist/subcktoptions.h"
#include "parts/partrecords.h"
#include "platform/winuser.h"

namespace {

// Lets the user name and describe the first page's top-level circuit, then has CompileNetlist
// write the netlist. ShowNetlistAsSubcircuitDialog picks the block, fills in a missing name or
// description and hands the block to the dialog procedure through gNetlistBlock. OK stores the
// edited fields straight into the block, so they stay even when a later question is cancelled. The
// defaults filled in beforehand also stay after Cancel. For a model library, an entry of the same
// name is dealt with before the compile.
enum : int { ID_DESCRIPTION = 101, ID_NAME = 102, ID_PARAMETERS = 103 };

// The block the netlist writes as the .SUBCKT: the top-level circuit of the first page.
CircuitBlock* gNetlistBlock = nullptr;

// The I/O pin parts of the first page's top-level circuit.
int CountNetlistBlockIOPins() {
  if (gCurrentPage == 0) {
    gCurrentBlock = gBlockList;
    return CollectBlockIOPins();
  }
  int pins = 0;
  int n = 0;
  for (const PartRecord* part = gPageTable[0].parts.head; part && n < gPageTable[0].parts.count; part = part->next, n++)
    if (part->owner == gNetlistBlock && part->symbol && part->symbol->kind == SYMBOL_KIND_IO_PIN) pins++;
  return pins;
}

// The fields into the block when edited; false when the name holds a blank (the dialog stays open).
bool StoreFields(HWND dialog) {
  CircuitBlock* block = gNetlistBlock;
  // A field is stored when its modify flag is set. The name goes first, so a refused name leaves
  // the description unstored as well.
  if (SendDlgItemMessage(dialog, ID_NAME, EM_GETMODIFY, 0, 0)) {
    char name[32] = "";
    GetDlgItemText(dialog, ID_NAME, name, sizeof name);
    if (std::strpbrk(name, " \t")) {
      ShowInfoMessage("Spaces not allowed in subcircuit name");
      SetFocus(GetDlgItem(dialog, ID_NAME));
      return false;
    }
    // "amp1" is stored as "AMP1". An edited but empty name clears the block's name, which the
    // caller refuses once the dialog has closed.
    CopyUpperCaseName(block->name, sizeof block->name, name);
  }
  if (SendDlgItemMessage(dialog, ID_DESCRIPTION, EM_GETMODIFY, 0, 0)) {
    char description[256] = "";
    GetDlgItemText(dialog, ID_DESCRIPTION, description, sizeof description);
    FreeIfNotNull(block->description);
    // An emptied field stores null rather than an empty text, so the next run of the dialog offers
    // the title block's title again.
    block->description = description[0] ? DuplicateString(description) : nullptr;
  }
  return true;
}

INT_PTR NetlistAsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      // 31 and 255 characters leave room for the final zero in the buffers of 32 and 256 that
      // StoreFields reads into.
      SendDlgItemMessage(dialog, ID_NAME, EM_LIMITTEXT, 31, 0);
      SendDlgItemMessage(dialog, ID_DESCRIPTION, EM_LIMITTEXT, 255, 0);
      SetDlgItemText(dialog, ID_NAME, gNetlistBlock->name);
      SetDlgItemText(dialog, ID_DESCRIPTION, gNetlistBlock->description ? gNetlistBlock->description : "");
      // Cleared after the texts are set, so that filling the fields does not count as an edit by
      // the user.
      for (int id : {ID_NAME, ID_DESCRIPTION}) SendDlgItemMessage(dialog, id, EM_SETMODIFY, 0, 0);
      SetFocus(GetDlgItem(dialog, ID_NAME));
      // FALSE keeps the focus just set; TRUE would let the dialog manager put it on its default
      // control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_PARAMETERS:
          ShowSubcircuitParametersDialog(dialog, gNetlistBlock);
          return TRUE;
        case IDOK:
          if (StoreFields(dialog)) EndDialog(dialog, 1);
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

}  // namespace

int ShowNetlistAsSubcircuitDialog(HWND owner, int mode, const char* name) {
  if (gPageCount > 1) SavePageLists(gCurrentPage);
  gCurrentBlock = gBlockList;
  // While the first page is shown its blocks are in the live list; otherwise they are taken from
  // its entry in the page table.
  gNetlistBlock = gCurrentPage == 0 ? gBlockList : gPageTable[0].blocks.head;
  CircuitBlock* block = gNetlistBlock;
  if (!block) return 0;
  // The offered name is for a nameless block; a name given earlier stands.
  if (name && name[0] && !block->name[0]) CopyUpperCaseName(block->name, 32, name);
  if (!block->description) {
    const TitleBlock& title = gCurrentPage == 0 ? gTitleBlock : gPageTable[0].titleBlock;
    block->description = DuplicateString(title.title);
  }
  const INT_PTR result = DialogBoxParam(gInstance, "SUBCKTNETAS_DLG", owner, NetlistAsDialogProc, 0);
  gNetlistBlock = nullptr;
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return 0;
  if (!block->name[0]) {
    ShowInfoMessage("Subcircuit name invalid or not specified");
    return 0;
  }
  if (CountNetlistBlockIOPins() == 0) ShowWarningMessage("No I/O pins. Cannot save as subcircuit");
  const char* target = gCompanionNames.netlist;
  // In mode 3 the target is searched for an entry of this name. A negative answer stops before the
  // library is touched, 1 takes the old entry out first, and another answer leaves it there with a
  // warning.
  if (mode == 3 && FindSubcircuitInLibrary(target, block->name) > 0) {
    const int answer =
        AskQuestion(2, "Subcircuit %s is already in model library file.\n Do you want to replace it?", block->name);
    if (answer < 0) return 0;
    if (answer == 1)
      DeleteSubcircuitFromLibrary(target, block->name);
    else
      ShowWarningMessage("Duplicate subcircuit %s will be saved to:\n%s", block->name, target);
  }
  CompileNetlist(mode);
  return static_cast<int>(result);
}
