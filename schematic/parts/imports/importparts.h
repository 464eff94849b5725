// What the imports of models as user parts share: the part symbol taken from the model database's
// symbol library QUORVELL.SYM.
#pragma once
#include "parts/symbols/symbolrecord.h"

// Copies the symbol of that name from QUORVELL.SYM into symbol. 1 when copied, 0 when the symbol
// is not in the library (no message), -1 when the library does not open. Afterwards the library
// that was current before is current again, or with toDefault the default library.
int LoadModelDatabaseSymbol(const char* name, SymbolRecord* symbol, bool toDefault = false);
