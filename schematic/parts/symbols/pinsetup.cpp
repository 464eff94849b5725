// The pin fields of the symbol definition's pin dialogs, and the "Edit Symbol Shape Pins" dialog
// that also changes the definition's pin count.
#include "parts/symbols/pinsetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/messages.h"
#include "core/startup.h"
#include "platform/winuser.h"

namespace {

// Lets the user list, view and change the pins of the symbol definition, one pin at a time, in a
// dialog that can also change their number. The helpers work on a view that points straight at the
// definition's pin array, so storing a pin changes the definition at once and cancelling does not
// undo it. Selecting a line stores the shown pin before the next is displayed. After a change of
// the pin count the view has to be refreshed before it is used again.
enum : int { ID_LIST = 101, ID_NAME = 102, ID_LEFT = 103, ID_BOTTOM = 106, ID_POSITION = 107, ID_NUMBER = 108,
             ID_STANDARD = 109, ID_INVERT = 110, ID_COUNT = 111, ID_UPDATE = 118 };

PinSetupView gShapePins{};

void RefreshShapePins(HWND dialog) {
  gShapePins.pins = gSymbolDefinition.pins;
  gShapePins.count = gSymbolDefinition.pinCount;
  // Keeps the shown index inside the new count: 5 becomes 3 when four pins are left, and an empty
  // array gives 0.
  gShapePins.shown = std::clamp(gShapePins.shown, 0, std::max(0, gShapePins.count - 1));
  SetDlgItemInt(dialog, ID_COUNT, static_cast<UINT>(gShapePins.count), FALSE);
  FillPinSetupList(dialog, gShapePins);
  if (gShapePins.count > 0) ShowPinSetupPin(dialog, gShapePins);
}

// The count field applied as a pin count change: 0 when refused.
int ApplyShapePinCount(HWND dialog) {
  BOOL ok = FALSE;
  const int count = static_cast<int>(GetDlgItemInt(dialog, ID_COUNT, &ok, FALSE));
  // An unreadable or unchanged count is no refusal; there is simply nothing to apply.
  if (!ok || count == gSymbolDefinition.pinCount) return 1;
  const int result = SetSymbolDefinitionPinCount(count);
  if (result == 0) SetFocus(GetDlgItem(dialog, ID_COUNT));
  return result == 1;
}

INT_PTR ShapePinsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dialog, ID_NAME, EM_LIMITTEXT, 8, 0);
      RefreshShapePins(dialog);
      SetFocus(GetDlgItem(dialog, ID_NAME));
      // FALSE tells Windows that the focus has already been set, so it does not move it to the
      // default control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_LIST:
          if (HIWORD(wParam) != LBN_SELCHANGE) return FALSE;
          if (SelectPinSetupLine(dialog, gShapePins)) SetFocus(GetDlgItem(dialog, ID_NAME));
          return TRUE;
        case ID_UPDATE:
          ApplyShapePinCount(dialog);
          // Runs after a refused count too, which puts the actual count back into the field.
          RefreshShapePins(dialog);
          return TRUE;
        case IDOK:
          // The shown pin is stored before a count change can replace the pin array.
          if (gShapePins.count > 0 && gShapePins.pins == gSymbolDefinition.pins) StorePinSetupPin(dialog, gShapePins);
          ApplyShapePinCount(dialog);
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

}  // namespace

void FillPinSetupList(HWND dialog, const PinSetupView& view) {
  SendDlgItemMessage(dialog, ID_LIST, LB_RESETCONTENT, 0, 0);
  // Line i has to stand for pin i, because SelectPinSetupLine uses the line number as pin index.
  // The printed number is one higher.
  for (int i = 0; i < view.count; i++) {
    char line[32];
    std::snprintf(line, sizeof line, "%2.2d: %s", i + 1, view.pins[i].name);
    SendDlgItemMessage(dialog, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  SendDlgItemMessage(dialog, ID_LIST, LB_SETCURSEL, static_cast<WPARAM>(view.shown), 0);
}

// Needs at least one pin, since the shown index is used unchecked.
void ShowPinSetupPin(HWND dialog, const PinSetupView& view) {
  const SymbolDefinitionPin& pin = view.pins[view.shown];
  char text[48];
  std::snprintf(text, sizeof text, view.numberFormat, view.shown + 1);
  SetDlgItemText(dialog, ID_NUMBER, text);
  SetDlgItemText(dialog, ID_NAME, pin.name);
  // StorePinSetupPin reads this flag to tell a name typed by the user from the one filled in here;
  // the position field works the same way.
  SendDlgItemMessage(dialog, ID_NAME, EM_SETMODIFY, 0, 0);
  // Sides 0 to 3 map to four consecutive button ids, and the clamp keeps the id within that group.
  CheckRadioButton(dialog, ID_LEFT, ID_BOTTOM, ID_LEFT + std::clamp(pin.side, 0, 3));
  SetDlgItemInt(dialog, ID_POSITION, static_cast<UINT>(pin.pos + 1), FALSE);
  SendDlgItemMessage(dialog, ID_POSITION, EM_SETMODIFY, 0, 0);
  CheckRadioButton(dialog, ID_STANDARD, ID_INVERT, pin.type == 1 ? ID_INVERT : ID_STANDARD);
}

void StorePinSetupPin(HWND dialog, const PinSetupView& view) {
  SymbolDefinitionPin& pin = view.pins[view.shown];
  if (SendDlgItemMessage(dialog, ID_NAME, EM_GETMODIFY, 0, 0)) {
    GetDlgItemText(dialog, ID_NAME, pin.name, 9);  // 8 characters
    // The list still shows the old name, so it is rebuilt; this also puts the selection back on
    // the shown pin.
    FillPinSetupList(dialog, view);
  }
  pin.type = IsDlgButtonChecked(dialog, ID_INVERT) == BST_CHECKED ? 1 : 0;
  for (int side = 0; side < 4; side++)
    if (IsDlgButtonChecked(dialog, ID_LEFT + side) == BST_CHECKED) {
      pin.side = side;
      break;
    }
  if (SendDlgItemMessage(dialog, ID_POSITION, EM_GETMODIFY, 0, 0)) {
    char text[16] = "";
    GetDlgItemText(dialog, ID_POSITION, text, sizeof text);
    // The field counts from 1 and the record from 0, so "5" is stored as 4. "0" or text without a
    // number ends up as 0.
    pin.pos = std::max(0, std::atoi(text) - 1);
  }
}

int SelectPinSetupLine(HWND dialog, PinSetupView& view) {
  const int line = static_cast<int>(SendDlgItemMessage(dialog, ID_LIST, LB_GETCURSEL, 0, 0));
  if (line < 0 || line >= view.count) return 0;
  // Must run before shown changes, or the fields would be written into the newly chosen pin.
  StorePinSetupPin(dialog, view);
  view.shown = line;
  // Storing may have rebuilt the list with the previous pin selected, so the new line is selected
  // again.
  SendDlgItemMessage(dialog, ID_LIST, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  ShowPinSetupPin(dialog, view);
  return 1;
}

int EditSymbolShapePins(HWND owner) {
  if (gSymbolDefinition.pinCount <= 0 || !gSymbolDefinition.pins) return 0;
  gShapePins = PinSetupView{gSymbolDefinition.pins, gSymbolDefinition.pinCount, 0, "Selected pin number:  %d"};
  const INT_PTR result = DialogBoxParam(gInstance, "SYMBOLDEF_PINS_DLG", owner, ShapePinsDialogProc, 0);
  // Drops the borrowed pointer, as the pin array belongs to the symbol definition and may change
  // once the dialog is closed.
  gShapePins = PinSetupView{};
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result == 1 ? 1 : 0;
}
