// What the viewer's dialog procedures do alike: Cancel and the close box end the dialog.
#pragma once
#include "platform/wintypes.h"

// The last test of a dialog's WM_COMMAND: Cancel ends the dialog with the given result (handled,
// TRUE); any other command is not handled here (FALSE).
INT_PTR EndDialogOnCancel(HWND dialog, int id, INT_PTR result = 0);

// A dialog's WM_SYSCOMMAND: the close box ends the dialog with the given result, as Cancel does
// (TRUE); any other system command is left to the dialog manager (FALSE).
INT_PTR EndDialogOnCloseBox(HWND dialog, WPARAM wParam, INT_PTR result = 0);

// Runs the dialog of the template modally from the viewer's resources and returns what it ended
// with; when it cannot be shown, says so ("Unable to display dialog") and returns -1.
INT_PTR RunViewerDialog(HWND owner, const char* templateName, DLGPROC proc, LPARAM param = 0);
