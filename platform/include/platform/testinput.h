// Test helpers that give input as the window system gives it (keys through Qt's shortcuts to the
// widget with the keyboard focus), and that read the print dialog as PrintDlg shows it.
#pragma once
#include <string>
#include <vector>
#include "platform/winexport.h"
#include "platform/wintypes.h"

namespace plat::testkit {

// A key pressed and released on the keyboard while the top-level window of `window` is active,
// written as a drive line's key ("ctrl+End", "alt+O", "PageDown"): Qt's shortcuts (the menu bar's
// Alt+letter mnemonics) are tried first, as with a key from the window system, then the key goes to
// the widget that has the window's keyboard focus, and the modifiers are let go; the events that
// follow run before the return.
bool KeyboardKey(HWND window, const std::string& key);
// The texts of the print dialog's buttons as PrintDlg shows it, for printing or (setup) for Print
// Setup, read while it is shown.
std::vector<std::string> PrintDialogButtons(bool setup);
// The print dialog as PrintDlg shows it for pd, accepted as shown, and what PrintDlg keeps of it in
// pd: false when it was not accepted. shownFile is the output file its file field shows.
bool AcceptPrintDialogAsShown(PRINTDLG* pd, std::string* shownFile);

}  // namespace plat::testkit
