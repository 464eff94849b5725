// Small helpers the simulation setup and autoplot dialogs share: showing and reading check boxes,
// number, integer and text fields by the setup dialogs' rules (a field is read only when the
// user changed it), and running a dialog from its template.
#pragma once
#include <cstddef>

#include "platform/wintypes.h"

namespace setupdlg {

bool Checked(HWND dialog, int id);
void Check(HWND dialog, int id, bool on);
void Enable(HWND dialog, int id, bool on);
void Focus(HWND dialog, int id);
bool Modified(HWND dialog, int id);
// Engineering numbers at 6 significant digits, empty when unset; an emptied field stores
// UNSET_VALUE, text that is no number leaves the value as it was.
void ShowNumber(HWND dialog, int id, double value);
void ReadNumber(HWND dialog, int id, double* value);
// "%d", empty when shown is false; an emptied field leaves the value unless emptied is given.
void ShowInteger(HWND dialog, int id, int value, bool shown = true);
void ReadInteger(HWND dialog, int id, int* value, const int* emptied = nullptr);
void ReadText(HWND dialog, int id, char* out, size_t size);
// Runs a template; 0 after the failure message when it cannot be shown.
INT_PTR Run(HWND owner, const char* templateName, DLGPROC procedure, LPARAM param = 0);
// The WM_COMMAND part shared by every dialog: Cancel and the close command end with 0.
bool HandleCancel(HWND dialog, WPARAM wParam);

}  // namespace setupdlg
