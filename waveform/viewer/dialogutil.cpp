/*
 * Ends modal dialogs with a result the caller picks, and reports a dialog that could not be shown.
 */
#include "viewer/dialogutil.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/messages.h"

INT_PTR EndDialogOnCancel(HWND dialog, int id, INT_PTR result) {
  if (id != IDCANCEL) return FALSE;
  EndDialog(dialog, result);
  return TRUE;
}

INT_PTR EndDialogOnCloseBox(HWND dialog, WPARAM wParam, INT_PTR result) {
  // The system uses the low four bits of wParam itself, so they are masked off first.
  if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
  EndDialog(dialog, result);
  return TRUE;
}

INT_PTR RunViewerDialog(HWND owner, const char* templateName, DLGPROC proc, LPARAM param) {
  INT_PTR r = DialogBoxParam(gAppInstance, templateName, owner, proc, param);
  if (r == -1) ShowDialogFailure();
  return r;
}
