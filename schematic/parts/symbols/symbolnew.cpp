// The new-symbol dialog. Not offered yet: every call gives no symbol.
#include "parts/symbols/symbolnew.h"

SymbolRecord* NewSymbolDialog(HWND /*owner*/) { return nullptr; }
SymbolRecord* CreateSubcircuitSymbol(HWND /*owner*/, const char* /*initialName*/) { return nullptr; }
