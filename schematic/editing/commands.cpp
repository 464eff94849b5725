// Editing commands not built yet. The selection, moving, placement, the drawing tools and
// pictures live in their own files. The rest are reached from their commands and do nothing, and
// the queries answer "nothing there".
#include "editing/commands.h"
#include "core/autosave.h"
#include "core/messages.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "platform/winuser.h"

void CutSelection() {}
void CopySelection(HWND /*window*/) {}
void StartPaste(HWND /*window*/) {}
void RotateOrFlipSelection(int /*id*/) {}
void ResetPasteBuffer() {}
int PasteBufferHasContent() { return 0; }

void InitUndoBuffer() {}
void UndoLastEdit() {}
void UpdateUndoMenuItem(HMENU /*menu*/) {}

void DeleteSelection() {}
void DisableSelection() {}
void EnableSelection() {}
void EnableAllObjects() {}


void RegisterSchematicClipboardFormat() {}
int IsSchematicClipboardAvailable() { return 0; }
void PasteFromClipboard(HWND /*window*/) {}
