#include "viewer/dialogutil.h"
#include "platform/winuser.h"

INT_PTR EndDialogOnCancel(HWND dialog, int id, INT_PTR result) {
  if (id != IDCANCEL) return FALSE;
  EndDialog(dialog, result);
  return TRUE;
}

INT_PTR EndDialogOnCloseBox(HWND dialog, WPARAM wParam, INT_PTR result) {
  if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
  EndDialog(dialog, result);
  return TRUE;
}
