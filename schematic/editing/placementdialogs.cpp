// The dialogs of the placement commands: power rails (insert and edit), I/O pins and node label
// pins (insert and edit), each preparing the part-to-place from its application symbol.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/editstate.h"
#include "editing/placement.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partdialogs.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/winuser.h"

namespace {

// What the dialogs remember between uses.
struct PlacementDialogState {
  char labelName[64];
  // Also serves as an offset: to the radio button ids from ID_LABEL_LEFT, into the symbol names
  // and to the application symbol index. The order of the four sides must agree in all of them.
  int labelSide;  // 0 left, 1 right, 2 top, 3 bottom
  char pinName[64];
  int pinType;  // 0 input, 1 output
  char railName[32];
  char railValue[32];
  int railPolarity;  // 0 positive, 1 negative
  // Set to 1 only while an edit dialog runs. It locks the choices that are fixed by the part's
  // symbol and changes what OK does.
  int editing;
  // Null leaves the title of the dialog template.
  const char* caption;
  // Set by EditPowerRail only and not owned; the label dialog does not use it, since
  // EditNodeLabelPin writes the result back itself.
  PartRecord* part;  // the part being edited
};
PlacementDialogState gDialog{};

// The ids of a radio group must be consecutive, because CheckRadioButton clears the whole range
// between first and last. Rails and I/O pins can both use 101 to 103, as each id is looked up in
// its own dialog.
constexpr int ID_RAIL_NAME = 101, ID_RAIL_VALUE = 102, ID_RAIL_POSITIVE = 103, ID_RAIL_NEGATIVE = 104;
constexpr int ID_PIN_NAME = 101, ID_PIN_INPUT = 102, ID_PIN_OUTPUT = 103;
constexpr int ID_LABEL_NAME = 310, ID_LABEL_LEFT = 311;

// Reads an edit control into text when the user changed it.
bool ReadModified(HWND dialog, int id, char* text, int size) {
  // When the user typed nothing, text is left as it was, so the caller must have put the default
  // there beforehand. Longer input is cut to size - 1 characters.
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr || !SendMessage(item, EM_GETMODIFY, 0, 0)) return false;
  GetDlgItemText(dialog, id, text, size);
  return true;
}

// Parses a copy, so the caller's text cannot be altered. False means the text is not usable as a
// number, and value should then not be relied on.
bool NumberOf(const char* text, double* value) {
  char copy[64];
  CopyText(copy, text, sizeof copy);
  return ParseEngineeringNumber(copy, value, 1) > 0;
}

// Serves both adding and editing. When adding, OK only fills gDialog and InsertPowerRail makes the
// part; when editing, OK writes straight into the selected part.
INT_PTR PowerRailDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      if (gDialog.caption) SetWindowText(dialog, gDialog.caption);
      SetDlgItemText(dialog, ID_RAIL_NAME, gDialog.railName);
      SetDlgItemText(dialog, ID_RAIL_VALUE, gDialog.railValue);
      CheckRadioButton(dialog, ID_RAIL_POSITIVE, ID_RAIL_NEGATIVE, gDialog.railPolarity ? ID_RAIL_NEGATIVE : ID_RAIL_POSITIVE);
      // The polarity lies in the part's symbol, which editing does not replace, so the buttons
      // only show it.
      if (gDialog.editing) {
        EnableWindow(GetDlgItem(dialog, ID_RAIL_POSITIVE), FALSE);
        EnableWindow(GetDlgItem(dialog, ID_RAIL_NEGATIVE), FALSE);
      }
      SetFocus(GetDlgItem(dialog, gDialog.editing ? ID_RAIL_VALUE : ID_RAIL_NAME));
      // FALSE tells Windows to keep the focus set above rather than move it to the default
      // control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          if (gDialog.editing) {
            PartRecord* part = gDialog.part;
            bool changed = false;
            if (ReadModified(dialog, ID_RAIL_NAME, gDialog.railName, sizeof gDialog.railName)) {
              CopyText(part->reference, gDialog.railName, sizeof part->reference);
              changed = true;
            }
            if (ReadModified(dialog, ID_RAIL_VALUE, gDialog.railValue, sizeof gDialog.railValue)) {
              CopyText(part->value, gDialog.railValue, sizeof part->value);
              changed = true;
            }
            // Called after the part has its new name and value, and skipped when neither field was
            // touched.
            if (changed) UpdateMatchingPowerRails(part);
            EndDialog(dialog, 1);
            return TRUE;
          }
          ReadModified(dialog, ID_RAIL_NAME, gDialog.railName, sizeof gDialog.railName);
          ReadModified(dialog, ID_RAIL_VALUE, gDialog.railValue, sizeof gDialog.railValue);
          gDialog.railPolarity = IsDlgButtonChecked(dialog, ID_RAIL_NEGATIVE) == BST_CHECKED ? 1 : 0;
          double value = 0;
          // An empty or non-numeric value has nothing to compare, so it is accepted without
          // looking at other rails.
          if (gDialog.railValue[0] == '\0' || !NumberOf(gDialog.railValue, &value)) {
            EndDialog(dialog, 1);
            return TRUE;
          }
          int n = 0;
          // Rails of one name in the current block must agree in value. With VCC placed at 5,
          // adding vcc at 12 is refused, since names compare without case; 5.0 passes because the
          // parsed numbers are compared, not the text.
          for (PartRecord* p = gPartList.head; p && n < gPartList.count; p = p->next, n++) {
            double other = 0;
            // Rails of other blocks do not count, so the same name may have another value there.
            if (p->owner != gCurrentBlock || !p->symbol || p->symbol->kind != SYMBOL_KIND_POWER_RAIL) continue;
            if (strcasecmp(p->reference, gDialog.railName) != 0 || !NumberOf(p->value, &other) || other == value) continue;
            ShowInfoMessage("Multiple voltage values not allowed for power rail %s\nPrevious instance set at %g volts",
                            gDialog.railName, other);
            SetFocus(GetDlgItem(dialog, ID_RAIL_VALUE));
            // Returning without EndDialog keeps the dialog open for a corrected value.
            return TRUE;
          }
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      // Closing the window gives the same result as Cancel, so the caller prepares no part.
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Only for adding. The name is taken without any check, and name and type stay in gDialog as the
// defaults for the next pin.
INT_PTR IoPinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, ID_PIN_NAME, gDialog.pinName);
      CheckRadioButton(dialog, ID_PIN_INPUT, ID_PIN_OUTPUT, gDialog.pinType ? ID_PIN_OUTPUT : ID_PIN_INPUT);
      SetFocus(GetDlgItem(dialog, ID_PIN_NAME));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ReadModified(dialog, ID_PIN_NAME, gDialog.pinName, sizeof gDialog.pinName);
          gDialog.pinType = IsDlgButtonChecked(dialog, ID_PIN_OUTPUT) == BST_CHECKED ? 1 : 0;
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

INT_PTR LabelPinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      if (gDialog.caption) SetWindowText(dialog, gDialog.caption);
      SetDlgItemText(dialog, ID_LABEL_NAME, gDialog.labelName);
      // Relies on labelSide being 0 to 3; for 2 this checks button 313, the top one.
      CheckRadioButton(dialog, ID_LABEL_LEFT, ID_LABEL_LEFT + 3, ID_LABEL_LEFT + gDialog.labelSide);
      for (int i = 0; i < 4 && gDialog.editing; i++) EnableWindow(GetDlgItem(dialog, ID_LABEL_LEFT + i), FALSE);
      SetFocus(GetDlgItem(dialog, ID_LABEL_NAME));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          // The name is read into a local buffer, so one refused for its spaces does not replace
          // the remembered name if the user then cancels.
          char name[64];
          CopyText(name, gDialog.labelName, sizeof name);
          ReadModified(dialog, ID_LABEL_NAME, name, sizeof name);
          if (std::strchr(name, ' ') != nullptr) {
            ShowInfoMessage("Spaces not allowed in label name");
            SetFocus(GetDlgItem(dialog, ID_LABEL_NAME));
            return TRUE;
          }
          CopyText(gDialog.labelName, name, sizeof gDialog.labelName);
          // When editing, the side was taken from the symbol and the buttons are disabled, so it
          // is left alone.
          if (!gDialog.editing)
            for (int i = 0; i < 4; i++)
              if (IsDlgButtonChecked(dialog, ID_LABEL_LEFT + i) == BST_CHECKED) gDialog.labelSide = i;
          EndDialog(dialog, 1);
          return TRUE;
        }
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

// Runs a dialog: 1 OK, 0 Cancel, 0 after the report when it cannot be shown.
int RunDialog(HWND window, const char* name, DLGPROC proc) {
  // DialogBoxParam gives -1 when the dialog cannot be created; the procedures here end with 1 for
  // OK and 0 otherwise.
  INT_PTR result = DialogBoxParam(gInstance, name, window, proc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

// The application symbol of the index, else the symbol of that name from the default library.
int PrepareFromApplication(int index, const char* name, const char* value, const char* reference) {
  // The name is the fallback both when the slot is empty and when setting by index fails, so index
  // and name must stand for the same symbol.
  if (gApplicationSymbols[index] != nullptr && SetPlacementPartByIndex(index, value, reference)) return 1;
  return SetPlacementPartByName(name, value, reference);
}

}  // namespace

int InsertPowerRail(HWND window) {
  // Reset here because PowerRailDialogProc is shared with editing. The name, value and polarity of
  // the last use remain as defaults.
  gDialog.editing = 0;
  gDialog.caption = nullptr;
  if (!RunDialog(window, "POWERRAIL_ADD_DLG", PowerRailDialogProc)) return 0;
  const bool negative = gDialog.railPolarity != 0;
  // Positive takes application symbol 3 or V+, negative 4 or V-. The rail's name becomes the
  // part's reference and its voltage the part's value.
  return PrepareFromApplication(negative ? 4 : 3, negative ? "V-" : "V+", gDialog.railValue, gDialog.railName);
}

int EditPowerRail(HWND window) {
  PartRecord* part = gSelectedPart;
  // -1 says that the selection is no power rail this dialog can edit, as distinct from 0 for
  // Cancel or a failed dialog.
  if (!part || !part->symbol || part->symbol->kind != SYMBOL_KIND_POWER_RAIL) return -1;
  const char* name = part->symbol->name;
  if (strcasecmp(name, "V+") != 0 && strcasecmp(name, "V-") != 0 && strcasecmp(name, "POWER+") != 0 &&
      strcasecmp(name, "POWER-") != 0)
    return -1;
  gDialog.railPolarity = (strcasecmp(name, "V-") == 0 || strcasecmp(name, "POWER-") == 0) ? 1 : 0;
  // Loaded from the part because the dialog shows these fields, and unmodified ones are not read
  // back on OK.
  CopyText(gDialog.railName, part->reference, sizeof gDialog.railName);
  CopyText(gDialog.railValue, part->value, sizeof gDialog.railValue);
  gDialog.editing = 1;
  gDialog.part = part;
  gDialog.caption = "Edit Power Rail";
  int result = RunDialog(window, "POWERRAIL_ADD_DLG", PowerRailDialogProc);
  gDialog.editing = 0;
  gDialog.caption = nullptr;
  if (result) InvalidateSheetWindow();
  return result;
}

int InsertIoPin(HWND window) {
  if (!RunDialog(window, "ADD_IOPIN_DLG", IoPinDialogProc)) return 0;
  const bool output = gDialog.pinType != 0;
  // An output uses application symbol 2 or PINR, an input 1 or PINL. The pin's name goes into the
  // value, and the empty reference leaves the designator to PreparePlacementReference.
  return PrepareFromApplication(output ? 2 : 1, output ? "PINR" : "PINL", gDialog.pinName, "");
}

int InsertNodeLabelPin(HWND window) {
  gDialog.editing = 0;
  gDialog.caption = nullptr;
  if (!RunDialog(window, "ADD_LABELPIN_DLG", LabelPinDialogProc)) return 0;
  static const char* const kNames[4] = {"LABELL", "LABELR", "LABELT", "LABELB"};
  const int side = gDialog.labelSide >= 0 && gDialog.labelSide < 4 ? gDialog.labelSide : 0;
  // Names of 10 characters or more take the second set of symbols. On the top side, side 2, DATA
  // gives LABELT at index 7 + 2 = 9, while RESET_INPUT with its 11 characters gives LABELT2 at 11
  // + 2 = 13.
  const bool longName = std::strlen(gDialog.labelName) >= 10;
  char name[16];
  std::snprintf(name, sizeof name, "%s%s", kNames[side], longName ? "2" : "");
  return PrepareFromApplication((longName ? 11 : 7) + side, name, gDialog.labelName, "");
}

int EditNodeLabelPin(HWND window) {
  PartRecord* part = gSelectedPart;
  if (!part || !part->symbol || part->symbol->kind != SYMBOL_KIND_NODE_LABEL) return -1;
  static const char* const kNames[4] = {"LABELL", "LABELR", "LABELT", "LABELB"};
  int side = -1;
  // The side is recovered from the symbol name, which must match exactly, including case; with no
  // match the result is -1 and no dialog opens.
  for (int i = 0; i < 4; i++)
    if (std::strcmp(part->symbol->name, kNames[i]) == 0) side = i;
  if (side < 0) return -1;
  gDialog.labelSide = side;
  CopyText(gDialog.labelName, part->value, sizeof gDialog.labelName);
  gDialog.editing = 1;
  gDialog.caption = "Edit Node Label Pin";
  int result = RunDialog(window, "ADD_LABELPIN_DLG", LabelPinDialogProc);
  gDialog.editing = 0;
  gDialog.caption = nullptr;
  if (result) {
    // Written only after OK, so Cancel leaves the part's label as it was.
    CopyText(part->value, gDialog.labelName, sizeof part->value);
    InvalidateSheetWindow();
  }
  return result;
}
