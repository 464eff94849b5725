// What the imports of models as user parts share: the part symbol taken from the model database's
// symbol library QUORVELL.SYM, and the model netlist appended to the saved part.
#pragma once
#include <cstdio>
#include <string>

#include "parts/symbols/symbolrecord.h"
#include "parts/userparts/userpartfile.h"
#include "platform/wintypes.h"

// Copies the symbol of that name from QUORVELL.SYM into symbol. 1 when copied, 0 when the symbol
// is not in the library (no message), -1 when the library does not open. Afterwards the library
// that was current before is current again, or with toDefault the default library.
int LoadModelDatabaseSymbol(const char* name, SymbolRecord* symbol, bool toDefault = false);
// Fills part as a subcircuit model named name with symbol embedded and its netlist still to come,
// and runs the user part edit dialog on it, in which the user saves it: 1 when saved.
int EditImportedSubcircuitPart(HWND owner, UserPart* part, const char* name, const SymbolRecord* symbol);
// Appends a generated subcircuit as the saved part's model netlist (a blank line after it when
// asked); 0 when the file cannot be opened for appending.
int AppendImportedNetlist(const char* path, const std::string& netlist, bool blankLineAfter);
// Runs write on a memory stream; the text it wrote and its result.
std::string WrittenText(int (*write)(std::FILE* out, const char* name), const char* name, int* result);
