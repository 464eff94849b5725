// Editing commands not built yet. The selection, moving, placement and the wire, junction and
// label tools live in their own files. The other editing tools, the clipboard, picture export,
// find, the bill of materials and printing are reached from their commands and do nothing, and
// the queries answer "nothing there".
#include "editing/commands.h"
#include "core/autosave.h"
#include "core/messages.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "platform/winuser.h"

void StartInsertText(HWND /*window*/, int /*start*/) {}
void StartInsertTextBox(HWND /*window*/, int /*start*/) {}
void StartGraphicsTool(HWND /*window*/, int /*id*/, int /*start*/) {}
void StartInsertHighlightArea(HWND /*window*/, int /*start*/) {}
void StartInsertPicture(HWND /*window*/, int /*start*/) {}

int SaveAsPictureFile(HWND /*window*/, int /*captureFlag*/, int /*format*/) { return 0; }
void StartupGdiplus() {}
void ShutdownGdiplus() {}
void ResetFindOptions() {}
void RunFind(HWND /*window*/) {}
