// Small helpers the simulation setup and autoplot dialogs share.
#include "netlist/setupfields.h"

#include <vector>

#include "core/dialogfields.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "platform/winuser.h"

namespace setupdlg {

// Wraps the control calls of the setup dialogs so that fields are shown and read back by one set
// of rules. Showing a number or integer clears the control's modified flag, and ReadText looks at
// that flag before it touches the caller's buffer. Dialogs open through Run, where a result of 0
// stands for both a cancel and a dialog that could not be opened.
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
void Focus(HWND dialog, int id) { SetFocus(GetDlgItem(dialog, id)); }
bool Modified(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0) != 0; }

void ShowNumber(HWND dialog, int id, double value) {
  NumberField field{id, 6, 0, 0, value};
  ShowNumberField(dialog, &field);
  // Cleared after the text is in place, so that only a later edit by the user counts as modified.
  SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

void ReadNumber(HWND dialog, int id, double* value) {
  NumberField field{id, 6, 0, 0, *value};
  if (ReadNumberField(dialog, &field) > 0) *value = field.value;
}

void ShowInteger(HWND dialog, int id, int value, bool shown) {
  IntegerField field{id, shown ? 1 : 0, 0, value};
  ShowIntegerField(dialog, &field);
  SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

void ReadInteger(HWND dialog, int id, int* value, const int* emptied) {
  IntegerField field{id, 1, 0, *value};
  if (ReadIntegerField(dialog, &field) <= 0) return;
  if (field.hasValue)
    *value = field.value;
  else if (emptied != nullptr)
    *value = *emptied;
}

void ReadText(HWND dialog, int id, char* out, size_t size) {
  if (!Modified(dialog, id)) return;
  // The text goes through a buffer of the same size, so it is cut to size - 1 characters plus the
  // terminator.
  std::vector<char> text(size, '\0');
  GetDlgItemText(dialog, id, text.data(), static_cast<int>(size));
  CopyText(out, text.data(), size);
}

INT_PTR Run(HWND owner, const char* templateName, DLGPROC procedure, LPARAM param) {
  const INT_PTR result = DialogBoxParam(gInstance, templateName, owner, procedure, param);
  // DialogBoxParam gives -1 when it cannot create the dialog; callers then see the same 0 as after
  // a cancel.
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result;
}

bool HandleCancel(HWND dialog, WPARAM wParam) {
  if (LOWORD(wParam) != IDCANCEL) return false;
  EndDialog(dialog, 0);
  return true;
}

}  // namespace setupdlg
