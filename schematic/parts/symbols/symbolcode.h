// Editing a symbol as library text, and saving a symbol into a library file through a dialog.
#pragma once
#include <cstddef>

#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

// The symbol's code in "Edit Symbol Code": 1 after Save (the symbol replaced when the text was
// edited and could be read), 0 after Cancel or when the edited text cannot be read (the symbol is
// then unchanged and "Reading edited symbol code file" said so).
int EditSymbolCode(HWND owner, SymbolRecord* symbol);
// "temp$ed$qvnet32.sym" in the program's private temporary folder (empty when there is none).
void SymbolCodeTempPath(char* out, size_t size);

// The "Save Symbol" dialog, then the symbol saved into the chosen library (and the library's model
// link set when asked): the result of the save (2 when the current library was saved into and
// re-opened), 0 when cancelled. The file and model library are remembered for the next call.
int SaveSymbolWithDialog(HWND owner, SymbolRecord* record, const char* description);
void ForgetSaveSymbolDialog();
