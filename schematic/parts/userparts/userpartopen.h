// The open dialog for user parts: the file-open dialog with a panel that previews the selected
// user part file (or the first symbol of a symbol library) with its part number, symbol name and
// description.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "parts/userparts/userpartfile.h"
#include "platform/wintypes.h"

constexpr int USER_PART_OPEN_INSERT = 0;  // Insert Part: user parts and symbol libraries, paths resolved
constexpr int USER_PART_OPEN_EDIT = 2;    // edit dialog: user parts only, paths kept as written

extern char gLastOpenPartFolder[512];  // folder of the last file opened here

// 1 after OK: part (when given) filled, symbol (when given) the previewed symbol, empty when none
// could be shown. 0 after Cancel, -1 after a dialog failure (said); then part and symbol are as
// they were.
int OpenUserPartDialog(HWND owner, UserPart* part, SymbolRecord* symbol, int mode);
