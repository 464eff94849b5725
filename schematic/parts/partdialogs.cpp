// Part attribute dialogs.
#include "parts/partdialogs.h"
#include "editing/placement.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "core/documents.h"
#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/commdlg.h"
#include "platform/winuser.h"

namespace {

// The link being edited by the general or the K dialog.
struct LinkState {
  char path[512];
  int kind;
  // Set when the browse button supplies the path. That text is put in by the program rather than
  // typed, so the field's modify flag can't be relied on to report it.
  int changed;
} gLink;

// Carries the values into and out of AmmeterProc. The dialog writes here and not to the part, so
// cancelling leaves the part as it was; both callers clear the state before they fill or show it.
struct AmmeterState {
  char name[32];
  int horizontal;
  int editing;
} gAmmeter;

// A dialog that cannot be created is reported and then returned as 0, like a cancel. The -1 must
// not get through, because the callers below use -1 for "not this kind of part" and
// EditSelectedPartAttributes would go on to the next dialog.
INT_PTR RunDialog(HWND owner, const char* name, DLGPROC procedure) {
  const INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), name, owner, procedure, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result;
}

int SymbolKind(const PartRecord* part) { return part && part->symbol ? part->symbol->kind : 0; }

bool SymbolNamed(const PartRecord* part, const char* name) {
  return part && part->symbol && std::strcmp(part->symbol->name, name) == 0;
}

// Asks the edit control whether the user changed it. Fields left alone are not written back, so a
// stored text longer than the dialog's limit is not cut just by pressing OK.
bool Modified(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0) != 0; }

// The limit counts characters without the terminator: 15 gives a buffer of 16. The final resize
// drops the unused zeros, so that size() and empty() describe the text itself.
std::string ItemText(HWND dialog, int id, int limit) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Replaces an owned text by a copy of the field's, or removes it for an empty field.
void TakeOwnedText(HWND dialog, int id, char** target, int limit = 511) {
  // The target must own its string or be null, since the old one is freed here. An emptied field
  // leaves null, which is why the dialogs show \"\" for a null text.
  const std::string text = ItemText(dialog, id, limit);
  FreeIfNotNull(*target);
  *target = text.empty() ? nullptr : DuplicateString(text.c_str());
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Fields shared by the general and the K dialog.
void FillPartFields(HWND dialog, const PartRecord* part, bool withLink) {
  SetDlgItemText(dialog, 101, part->reference);
  SetDlgItemText(dialog, 102, part->value);
  for (int i = 0; i < 3; i++) {
    SetDlgItemText(dialog, 103 + i, part->parameterText[i] ? part->parameterText[i] : "");
    CheckDlgButton(dialog, 106 + i, part->parameterShown[i] >= 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  char device[2] = {part->elementType[0], 0};
  SetDlgItemText(dialog, 109, device);
  SetDlgItemText(dialog, 110, part->syntax ? part->syntax : "");
  SetDlgItemText(dialog, 111, part->package ? part->package : "");
  if (!withLink) return;
  // Clears the path, kind and changed flag left from the part edited before; without this a part
  // with no link would show the previous one's.
  gLink = LinkState{};
  if (part->modelLink && part->modelLink->path) {
    CopyText(gLink.path, part->modelLink->path, sizeof gLink.path);
    gLink.kind = part->modelLink->kind;
  }
  SetDlgItemText(dialog, 112, gLink.path);
  // Kinds 0 to 3 map to buttons 113 to 116, so kind 2 checks 115. A kind outside that range falls
  // back to 113.
  CheckDlgButton(dialog, 113 + (gLink.kind >= 0 && gLink.kind <= 3 ? gLink.kind : 0), BST_CHECKED);
}

// Reads the fields back; false when the reference was refused (the dialog stays open).
bool ApplyPartAttributes(HWND dialog, PartRecord* part, bool checkReference, const char* valueMessage) {
  bool keepOpen = false;
  if (Modified(dialog, 101)) {
    const std::string reference = ItemText(dialog, 101, 15);
    // A refused reference keeps its old text and the dialog open, but the value below is still
    // stored.
    if (checkReference && reference.find(' ') != std::string::npos) {
      ShowInfoMessage("Spaces not allowed in part reference names");
      SetFocus(GetDlgItem(dialog, 101));
      keepOpen = true;
    } else {
      CopyText(part->reference, reference.c_str(), sizeof part->reference);
    }
  }
  if (Modified(dialog, 102)) {
    // Trailing spaces go before the length is measured, so 31 characters followed by blanks pass
    // without a message. The field is read up to 255 characters so that an overlong value can be
    // noticed: 40 characters are reported and cut to 31.
    std::string value = TrimRight(ItemText(dialog, 102, 255));
    if (value.size() >= 32) {
      value.resize(31);
      ShowInfoMessage("%s", valueMessage);
    }
    CopyText(part->value, value.c_str(), sizeof part->value);
  }
  return !keepOpen;
}

INT_PTR PartAttributesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PartRecord* part = gSelectedPart;
  // Meaningful only during WM_INITDIALOG, where CouplingProc passes 1 and RunDialog's own 0 stands
  // for the general dialog. In other messages lParam is message data, so don't test this flag
  // there.
  const bool coupling = lParam == 1;
  switch (message) {
    case WM_INITDIALOG: {
      if (!part) return TRUE;
      char caption[96];
      snprintf(caption, sizeof caption, "Part Attributes - [%s]", part->symbol ? part->symbol->name : part->symbolName);
      SetWindowText(dialog, caption);
      FillPartFields(dialog, part, true);
      const int kind = SymbolKind(part);
      // Ground, I/O pin and node label symbols get the device, syntax, package and link fields
      // disabled along with the browse button; the coupling dialog keeps them enabled whatever the
      // symbol's kind.
      const BOOL enable = coupling || !(kind == SYMBOL_KIND_GROUND || kind == SYMBOL_KIND_IO_PIN ||
                                        kind == SYMBOL_KIND_NODE_LABEL);
      for (int id : {109, 110, 111, 112, 117}) EnableWindow(GetDlgItem(dialog, id), enable);
      SetFocus(GetDlgItem(dialog, 102));
      // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
      // default control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 117: {
          GetDlgItemText(dialog, 112, gLink.path, sizeof gLink.path);
          char file[512] = "";
          OPENFILENAME ofn{};
          ofn.lStructSize = sizeof ofn;
          ofn.hwndOwner = dialog;
          ofn.lpstrFile = file;
          ofn.nMaxFile = sizeof file;
          ofn.lpstrTitle = "Select Model Link File";
          // Pairs of description and pattern, each ended by a null. The last explicit null and the
          // literal's own terminator together form the double null that ends the list.
          ofn.lpstrFilter =
              "Library files (*.lib)\0*.lib\0Hierarchical block files (*.hqvc,*.hsc)\0*.hqvc;*.hsc\0"
              "Model files (*.mod)\0*.mod\0Subcircuit files (*.sub)\0*.sub\0Text files (*.txt)\0*.txt\0"
              "All files (*.*)\0*.*\0";
          ofn.lpstrDefExt = "LIB";
          ofn.nFilterIndex = 1;
          ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP;
          if (!GetOpenFileName(&ofn)) {
            // GetOpenFileName also returns zero for a plain cancel, for which the extended code is
            // 0; only a real error gets a message.
            const DWORD code = CommDlgExtendedError();
            if (code) ShowErrorMessage(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
            return TRUE;
          }
          MakePathRelativeToDocument(file, gLink.path, sizeof gLink.path);
          // The kind follows the chosen filter, not the file's extension. Filters count from 1:
          // the first gives kind 0, the second kind 3 and the others kind 1, so a .lib file picked
          // under \"All files\" becomes kind 1.
          gLink.kind = ofn.nFilterIndex == 1 ? 0 : ofn.nFilterIndex == 2 ? 3 : 1;
          SetDlgItemText(dialog, 112, gLink.path);
          // CheckDlgButton does not clear the other buttons of a group, so all four are set
          // explicitly.
          for (int id = 113; id <= 116; id++) CheckDlgButton(dialog, id, id == 113 + gLink.kind ? BST_CHECKED : BST_UNCHECKED);
          gLink.changed = 1;
          return TRUE;
        }
        case IDOK: {
          if (!part) return EndDialog(dialog, 0), TRUE;
          const bool close = ApplyPartAttributes(dialog, part, true, "Value attribute truncated to limit of 31 characters.");
          for (int i = 0; i < 3; i++) {
            // Texts are replaced only when edited, while the check boxes are read every time
            // because they have no modify flag to ask.
            if (Modified(dialog, 103 + i)) TakeOwnedText(dialog, 103 + i, &part->parameterText[i]);
            part->parameterShown[i] = IsDlgButtonChecked(dialog, 106 + i) == BST_CHECKED ? 1 : 0;
          }
          if (Modified(dialog, 109)) {
            const std::string device = ItemText(dialog, 109, 1);
            part->elementType[0] = device.empty() ? 0 : device[0];
            part->elementType[1] = 0;
          }
          // Syntax may be up to 4999 characters long, far above the 511 that TakeOwnedText allows
          // by default.
          if (Modified(dialog, 110)) TakeOwnedText(dialog, 110, &part->syntax, 4999);
          if (Modified(dialog, 111)) TakeOwnedText(dialog, 111, &part->package);
          gLink.kind = IsDlgButtonChecked(dialog, 114) ? 1 : IsDlgButtonChecked(dialog, 115) ? 2
                       : IsDlgButtonChecked(dialog, 116) ? 3 : 0;
          if (gLink.changed || Modified(dialog, 112)) {
            GetDlgItemText(dialog, 112, gLink.path, sizeof gLink.path);
            part->modelLink = FindOrAddFileLink(gLink.path, gLink.kind, 2);
          }
          if (close) EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

INT_PTR CouplingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The marker replaces lParam only at initialisation; later messages need their own value passed
  // on unchanged.
  return PartAttributesProc(dialog, message, wParam, message == WM_INITDIALOG ? 1 : lParam);
}

// Same fields as the general dialog but without package and link, and with other button numbers:
// 107 and 108 belong to the second and third parameter. The symbol is used unchecked because
// ShowFhSourceDialog has already matched its name.
INT_PTR FhSourceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  PartRecord* part = gSelectedPart;
  switch (message) {
    case WM_INITDIALOG: {
      if (!part) return TRUE;
      char caption[96];
      snprintf(caption, sizeof caption, "%s Linear Current-Controlled Source Setup", part->symbol->name);
      SetWindowText(dialog, caption);
      SetDlgItemText(dialog, 101, part->reference);
      SetDlgItemText(dialog, 102, part->value);
      for (int i = 0; i < 3; i++) SetDlgItemText(dialog, 103 + i, part->parameterText[i] ? part->parameterText[i] : "");
      CheckDlgButton(dialog, 107, part->parameterShown[1] >= 1 ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 108, part->parameterShown[2] >= 1 ? BST_CHECKED : BST_UNCHECKED);
      char device[2] = {part->elementType[0], 0};
      SetDlgItemText(dialog, 109, device);
      SetDlgItemText(dialog, 110, part->syntax ? part->syntax : "");
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && part) {
        // The result can be ignored: with the reference check off, nothing is refused and the
        // function returns true.
        ApplyPartAttributes(dialog, part, false, "V source name attribute truncated to limit of 31 characters.");
        for (int i = 0; i < 3; i++)
          if (Modified(dialog, 103 + i)) TakeOwnedText(dialog, 103 + i, &part->parameterText[i]);
        // The first parameter has no check box in this procedure, so OK marks it as shown.
        part->parameterShown[0] = 1;
        part->parameterShown[1] = IsDlgButtonChecked(dialog, 107) == BST_CHECKED ? 1 : 0;
        part->parameterShown[2] = IsDlgButtonChecked(dialog, 108) == BST_CHECKED ? 1 : 0;
        if (Modified(dialog, 109)) {
          const std::string device = ItemText(dialog, 109, 1);
          part->elementType[0] = device.empty() ? 0 : device[0];
          part->elementType[1] = 0;
        }
        if (Modified(dialog, 110)) TakeOwnedText(dialog, 110, &part->syntax, 4999);
        EndDialog(dialog, 1);
        return TRUE;
      }
      // OK arrives here only when there is no selected part, and then closes like a cancel.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

int gIoPinType = 0;  // 0 input, 1 output

// Needs a selected part and a gIoPinType that matches its symbol; EditIoPinPart ensures both
// before opening the dialog.
INT_PTR IoPinProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  PartRecord* part = gSelectedPart;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 104, part->reference);
      SetDlgItemText(dialog, 101, part->value);
      CheckDlgButton(dialog, gIoPinType ? 103 : 102, BST_CHECKED);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const std::string reference = ItemText(dialog, 104, 63);
        const std::string name = ItemText(dialog, 101, 63);
        const int type = IsDlgButtonChecked(dialog, 103) == BST_CHECKED ? 1 : 0;
        // The symbol is exchanged only when the direction flips, so a PINC that stays an input
        // keeps its shape instead of turning into the standard input pin. If the new symbol cannot
        // be had, the old one stays and the texts are still stored.
        if (type != gIoPinType) {
          SymbolRecord* symbol = GetApplicationSymbol(type ? 2 : 1);
          if (symbol) {
            part->symbol = symbol;
            CopyText(part->symbolName, symbol->name, sizeof part->symbolName);
            // The outline belongs to the symbol, so it is taken again from the new one and scaled
            // to the part's coordinates.
            for (int i = 0; i < 4; i++) part->region[i] = ScaleSymbolCoordinate(symbol->region[i]);
          }
        }
        // The part keeps 31 characters of each; the rest of a longer text is cut.
        CopyText(part->reference, reference.c_str(), sizeof part->reference);
        CopyText(part->value, name.c_str(), sizeof part->value);
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

INT_PTR AmmeterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 307, gAmmeter.name);
      CheckDlgButton(dialog, gAmmeter.horizontal ? 309 : 308, BST_CHECKED);
      // EditAmmeterPart copies back only the name, so the orientation is locked while an existing
      // part is edited.
      if (gAmmeter.editing) {
        EnableWindow(GetDlgItem(dialog, 308), FALSE);
        EnableWindow(GetDlgItem(dialog, 309), FALSE);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // A new ammeter takes whatever the field holds; an existing one keeps its name unless the
        // user edited it.
        if (!gAmmeter.editing || Modified(dialog, 307)) {
          const std::string name = ItemText(dialog, 307, 31);
          CopyText(gAmmeter.name, name.c_str(), sizeof gAmmeter.name);
        }
        gAmmeter.horizontal = IsDlgButtonChecked(dialog, 309) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// The part to place, prepared from a symbol with its pins, region and template (the placement
// itself is started by the caller).

}  // namespace

int ShowPartAttributesDialog(HWND owner) {
  if (!gSelectedPart) return 0;
  return static_cast<int>(RunDialog(owner, "PART_ATTR_DLG", PartAttributesProc));
}

int ShowCouplingPartDialog(HWND owner) {
  // Here and in the other part-specific functions, -1 means that the part is not of this kind and
  // no dialog was shown, which differs from 0 for a cancel.
  if (!SymbolNamed(gSelectedPart, "K")) return -1;
  return static_cast<int>(RunDialog(owner, "K_PART_ATTR_DLG", CouplingProc));
}

int ShowFhSourceDialog(HWND owner) {
  if (!SymbolNamed(gSelectedPart, "F") && !SymbolNamed(gSelectedPart, "H")) return -1;
  return static_cast<int>(RunDialog(owner, "FH_SOURCE_SETUP_DLG", FhSourceProc));
}

int EditIoPinPart(HWND owner) {
  PartRecord* part = gSelectedPart;
  if (SymbolKind(part) != SYMBOL_KIND_IO_PIN) return -1;
  const char* name = part->symbol->name;
  // The symbol's name decides the starting direction, which IoPinProc shows and compares against
  // on OK. An I/O pin with another name returns -1 and is left to the later dialogs.
  if (!std::strcmp(name, "PINL") || !std::strcmp(name, "PIN") || !std::strcmp(name, "PINC"))
    gIoPinType = 0;
  else if (!std::strcmp(name, "PINR") || !std::strcmp(name, "PINOUT"))
    gIoPinType = 1;
  else
    return -1;
  return static_cast<int>(RunDialog(owner, "EDIT_IOPIN_DLG", IoPinProc));
}

int EditAmmeterPart(HWND owner) {
  PartRecord* part = gSelectedPart;
  if (!SymbolNamed(part, "VAMM") && !SymbolNamed(part, "VAMMH")) return -1;
  gAmmeter = AmmeterState{};
  CopyText(gAmmeter.name, part->reference, sizeof gAmmeter.name);
  gAmmeter.horizontal = SymbolNamed(part, "VAMMH") ? 1 : 0;
  gAmmeter.editing = 1;
  const int result = static_cast<int>(RunDialog(owner, "ADD_AMMETER_DLG", AmmeterProc));
  // Only OK reaches the part; a cancel or a failed dialog gives 0 and leaves the reference alone.
  if (result == 1) CopyText(part->reference, gAmmeter.name, sizeof part->reference);
  return result;
}

// Returns 1 once a part is ready for placement, and 0 after a cancel, a failed dialog or a missing
// symbol. Editing stays 0 from the reset, so the orientation can be chosen.
int ChooseAmmeterPart(HWND owner) {
  gAmmeter = AmmeterState{};
  if (RunDialog(owner, "ADD_AMMETER_DLG", AmmeterProc) <= 0) return 0;
  const char* name = gAmmeter.horizontal ? "VAMMH" : "VAMM";
  SymbolRecord* symbol = GetApplicationSymbol(gAmmeter.horizontal ? 6 : 5);
  // The numbered symbol is used only if it bears the expected name; otherwise the libraries are
  // searched by that name.
  if (!symbol || std::strcmp(symbol->name, name) != 0) symbol = FindLibrarySymbol(name, 0);
  if (!symbol) return 0;
  SetPlacementPartFromSymbol(symbol, "", gAmmeter.name);
  return 1;
}

// Gives the part's value to other power rails whose reference matches, ignoring case. A rail owned
// by gBlockList reaches over all pages and owners; any other stays on the current page and within
// its own block. An empty value changes nothing.
void UpdateMatchingPowerRails(PartRecord* part) {
  if (!part || !part->value[0]) return;
  FreePartOptions(part);
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetStatusPaneText(0, "Updating all matching power rails...", 0);
  const int startPage = gCurrentPage;
  // The live lists hold one page at a time, so the current page is saved before another is loaded
  // over it. A single page needs no such exchange.
  if (gPageCount > 1) SavePageLists(gCurrentPage);
  const bool topLevel = part->owner == gBlockList;
  for (int page = 0; page < gPageCount; page++) {
    if (!topLevel && page != startPage) continue;
    if (page != gCurrentPage) {
      ResetLivePageState(page);
      // A page that fails to load is skipped before the save below, so its stored content is not
      // overwritten.
      if (!LoadPageLists(page)) continue;
    }
    for (PartRecord* p = gPartList.head; p; p = p->next) {
      if (p == part || SymbolKind(p) != SYMBOL_KIND_POWER_RAIL || !p->value[0]) continue;
      if (strcasecmp(p->reference, part->reference) != 0) continue;
      if (!topLevel && p->owner != part->owner) continue;
      CopyText(p->value, part->value, sizeof p->value);
      gDocumentModified = 1;
    }
    // Must come before the next page is loaded, or the values just copied would be lost with the
    // live lists.
    SavePageLists(page);
  }
  // Brings back the page the user was on, as the loop may have ended on another.
  if (gCurrentPage != startPage) {
    ResetLivePageState(startPage);
    LoadPageLists(startPage);
  }
  RefreshStatusPanes();
  SetCursor(previous);
}

void EditSelectedPartAttributes(HWND owner) {
  if (gSelectionMode > 0) {
    ShowInfoMessage("Must select a single part (use select object mode)");
    return;
  }
  PartRecord* part = gSelectedPart;
  if (!part) {
    ShowInfoMessage("No part selected");
    return;
  }
  // Each function returns -1 to decline the part, so the first that accepts it ends the chain. The
  // general dialog must stay last: it takes any selected part and would hide the special ones.
  int result = EditAmmeterPart(owner);
  if (result == -1) result = EditIndependentSource(owner);
  if (result == -1) result = ShowFhSourceDialog(owner);
  if (result == -1) result = ShowCouplingPartDialog(owner);
  if (result == -1) result = EditIoPinPart(owner);
  // Power rails and node-label pins have dialogs of their own with the placement tools.
  if (result == -1) result = EditPowerRail(owner);
  if (result == -1) result = EditNodeLabelPin(owner);
  if (result == -1) result = ShowPartAttributesDialog(owner);
  // With a placement in progress, the selection and the modified flag are left as they are here.
  if (gPlacementActive) return;
  if (gSelectedPart) {
    // Has to be tested before DeselectPart, while the selected part can still be read. Only a pin
    // owned by the current block marks the block's pins as changed.
    if (result != 0 && SymbolKind(gSelectedPart) == SYMBOL_KIND_IO_PIN && gSelectedPart->owner == gCurrentBlock)
      gBlockPinsChanged = 1;
    DeselectPart();
  }
  InvalidateSheetWindow();
  // A cancel returns 0 and leaves the flag as it was, so earlier unsaved changes stay marked.
  if (result != 0) gDocumentModified = 1;
}
