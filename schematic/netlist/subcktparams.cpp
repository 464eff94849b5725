// The "Subcircuit Parameters" dialog: a block's parameters (name, default value, description)
// edited on a working list and handed back to the block after OK.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "platform/winuser.h"

namespace {

enum : int { ID_LIST = 101, ID_NAME = 102, ID_VALUE = 103, ID_NEW = 104, ID_DESCRIPTION = 105, ID_DELETE = 106 };
// Loading a block's parameters and the New button share this bound, so an index below it fits the
// entries array.
constexpr int kMaxEntries = 50;

// The dialog's working data. Each entry owns its description string. The edit fields belong to the
// entry at shown. When count is 0, shown is 0 too and the fields work on the zeroed entries[0].
struct ParameterEditList {
  SubcircuitParameter entries[kMaxEntries];
  int count;
  int shown;
};
ParameterEditList gParameterEditList;

// Goes over the whole array and not just count; slots past count are kept zeroed. The memset
// leaves no old pointers behind, so calling it again frees nothing twice.
void FreeParameterEditList() {
  for (int i = 0; i < kMaxEntries; i++) FreeIfNotNull(gParameterEditList.entries[i].description);
  std::memset(&gParameterEditList, 0, sizeof gParameterEditList);
}

// Rebuilds the list box in entry order, because ParametersDialogProc takes the selected line
// number directly as an entry index.
void FillParameterList(HWND dialog) {
  SendDlgItemMessage(dialog, ID_LIST, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gParameterEditList.count; i++) {
    char line[64];
    // %G keeps six significant digits: 1000 is listed as 1000 and 1000000 as 1E+06.
    std::snprintf(line, sizeof line, "%s = %G", gParameterEditList.entries[i].name,
                  static_cast<double>(gParameterEditList.entries[i].value));
    SendDlgItemMessage(dialog, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  // Setting the selection from code sends no LBN_SELCHANGE, so refilling the list doesn't re-enter
  // the handler.
  if (gParameterEditList.count > 0) SendDlgItemMessage(dialog, ID_LIST, LB_SETCURSEL, gParameterEditList.shown, 0);
}

void ShowParameter(HWND dialog) {
  const SubcircuitParameter& entry = gParameterEditList.entries[gParameterEditList.shown];
  // With no parameters the value field stays blank; otherwise the zeroed first slot would show as
  // 0.
  char value[32] = "";
  if (gParameterEditList.shown < gParameterEditList.count) std::snprintf(value, sizeof value, "%G", static_cast<double>(entry.value));
  SetDlgItemText(dialog, ID_NAME, entry.name);
  SetDlgItemText(dialog, ID_VALUE, value);
  SetDlgItemText(dialog, ID_DESCRIPTION, entry.description ? entry.description : "");
  // From here on the modify flags mean "typed by the user". StoreParameter relies on them: 1234567
  // is shown as 1.23457E+06, and storing that unedited text would turn the value into 1234570.
  for (int id : {ID_NAME, ID_VALUE, ID_DESCRIPTION}) SendDlgItemMessage(dialog, id, EM_SETMODIFY, 0, 0);
}

// The edited fields into the shown entry; typing into the empty dialog creates the first entry.
void StoreParameter(HWND dialog) {
  // Writes to the entry at shown, so it has to run before shown moves to another entry.
  SubcircuitParameter& entry = gParameterEditList.entries[gParameterEditList.shown];
  bool stored = false;
  if (SendDlgItemMessage(dialog, ID_NAME, EM_GETMODIFY, 0, 0)) {
    GetDlgItemText(dialog, ID_NAME, entry.name, sizeof entry.name);
    SendDlgItemMessage(dialog, ID_NAME, EM_SETMODIFY, 0, 0);
    stored = true;
  }
  char text[64] = "";
  GetDlgItemText(dialog, ID_VALUE, text, sizeof text);
  char* end = nullptr;
  // strtod stops at the first character that doesn't fit a number: "2.5 V" gives 2.5, while "abc"
  // leaves end at text and counts as no number.
  const double value = std::strtod(text, &end);
  // An empty or unreadable field keeps the value: there is no number to store.
  if (end != text && SendDlgItemMessage(dialog, ID_VALUE, EM_GETMODIFY, 0, 0)) {
    entry.value = static_cast<float>(value);
    SendDlgItemMessage(dialog, ID_VALUE, EM_SETMODIFY, 0, 0);
    stored = true;
  }
  if (SendDlgItemMessage(dialog, ID_DESCRIPTION, EM_GETMODIFY, 0, 0)) {
    char description[256] = "";
    GetDlgItemText(dialog, ID_DESCRIPTION, description, sizeof description);
    FreeIfNotNull(entry.description);
    // An emptied field is kept as a null pointer, not as an empty string; ShowParameter turns null
    // back into blank text.
    entry.description = description[0] ? DuplicateString(description) : nullptr;
    SendDlgItemMessage(dialog, ID_DESCRIPTION, EM_SETMODIFY, 0, 0);
    stored = true;
  }
  if (stored && gParameterEditList.count == 0) gParameterEditList.count = 1;
}

// Works on gParameterEditList alone; the block stays untouched until
// ShowSubcircuitParametersDialog sees the result 1 from OK. Cancel and closing the window give 0.
INT_PTR ParametersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  ParameterEditList& list = gParameterEditList;
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, ID_NAME, EM_LIMITTEXT, 15, 0);
      FillParameterList(dialog);
      ShowParameter(dialog);
      SetFocus(GetDlgItem(dialog, ID_NAME));
      // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
      // control.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case ID_LIST: {
          if (code != LBN_SELCHANGE) return FALSE;
          // The clicked line is read before FillParameterList, which empties the list box and
          // selects shown again.
          const int line = static_cast<int>(SendDlgItemMessage(dialog, ID_LIST, LB_GETCURSEL, 0, 0));
          StoreParameter(dialog);
          if (line >= 0 && line < list.count) list.shown = line;
          FillParameterList(dialog);
          ShowParameter(dialog);
          SetFocus(GetDlgItem(dialog, ID_NAME));
          return TRUE;
        }
        case ID_NAME:
        case ID_VALUE:
          // Name and value are part of the list line, so leaving either field refreshes the list.
          // The description isn't listed and is stored by the other commands.
          if (code != EN_KILLFOCUS) return FALSE;
          StoreParameter(dialog);
          FillParameterList(dialog);
          return TRUE;
        case ID_NEW:
          StoreParameter(dialog);
          FillParameterList(dialog);
          if (list.count >= kMaxEntries) {
            ShowWarningMessage("Exceeds maximum number of allowed parameters");
            return TRUE;
          }
          // Starts from an empty entry. With 3 parameters the new one goes into slot 3, shown
          // becomes 3 and count 4.
          list.entries[list.count] = SubcircuitParameter{};
          list.shown = list.count++;
          FillParameterList(dialog);
          ShowParameter(dialog);
          SetFocus(GetDlgItem(dialog, ID_NAME));
          return TRUE;
        case ID_DELETE:
          if (list.count <= 0) return TRUE;
          FreeIfNotNull(list.entries[list.shown].description);
          // Closes the gap: with 5 entries and entry 1 deleted, 5 - 1 - 1 = 3 entries move down.
          std::memmove(&list.entries[list.shown], &list.entries[list.shown + 1],
                       sizeof(SubcircuitParameter) * (list.count - list.shown - 1));
          // After the move the last slot still holds a copy of its neighbour's description
          // pointer. Clearing it leaves one owner for that string.
          list.entries[--list.count] = SubcircuitParameter{};
          if (list.shown >= list.count) list.shown = std::max(0, list.count - 1);
          FillParameterList(dialog);
          ShowParameter(dialog);
          SetFocus(GetDlgItem(dialog, IDOK));
          return TRUE;
        case IDOK:
          // Picks up a description that was typed last, since losing the focus doesn't store that
          // field.
          StoreParameter(dialog);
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

int ShowSubcircuitParametersDialog(HWND owner, CircuitBlock* block) {
  if (!block) return 0;
  FreeParameterEditList();
  const int count = std::clamp(block->parameters ? block->parameterCount : 0, 0, kMaxEntries);
  for (int i = 0; i < count; i++) {
    gParameterEditList.entries[i] = block->parameters[i];
    // The struct copy brought in the block's own description pointer. The duplicate replaces it,
    // so edits and Cancel can't free a string the block still holds.
    gParameterEditList.entries[i].description = DuplicateString(block->parameters[i].description);
  }
  gParameterEditList.count = count;
  const INT_PTR result = DialogBoxParam(gInstance, "SUBCKT_PARAM_DLG", owner, ParametersDialogProc, 0);
  if (result == -1) {
    FreeParameterEditList();
    ShowDialogFailedMessage();
    return 0;
  }
  if (result == 1) {
    // The new array is allocated before the old one is freed, so a failed allocation leaves the
    // block's parameters as they were. An empty list needs no array and is a valid result.
    auto* parameters = gParameterEditList.count > 0
                           ? static_cast<SubcircuitParameter*>(AllocateMemory(
                                 gParameterEditList.count * static_cast<int>(sizeof(SubcircuitParameter)), 0))
                           : nullptr;
    if (parameters || gParameterEditList.count == 0) {
      FreeBlockParameters(block);
      if (parameters) std::memcpy(parameters, gParameterEditList.entries, sizeof(SubcircuitParameter) * gParameterEditList.count);
      block->parameters = parameters;
      block->parameterCount = gParameterEditList.count;
      // Without this, FreeParameterEditList below would free the strings that the block's new
      // array points to.
      std::memset(gParameterEditList.entries, 0, sizeof gParameterEditList.entries);  // descriptions handed over
    }
  }
  FreeParameterEditList();
  return static_cast<int>(result);
}
