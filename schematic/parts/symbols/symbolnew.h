// The new-symbol dialog: a symbol built from an auto shape, the default symbol library, a digital
// function symbol or drawn as a custom symbol.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

// Caption "New Symbol", initial name "X". A new symbol owned by the caller, or null.
SymbolRecord* NewSymbolDialog(HWND owner);
// Caption "New Subcircuit Symbol" with the given initial name. A new symbol owned by the caller, or null.
SymbolRecord* CreateSubcircuitSymbol(HWND owner, const char* initialName);
// The dialog keeps its own copy of the default library's index between calls; this frees it, so
// that the next call reads "default.sym" of the program folder again.
void FreeNewSymbolLibrary();
