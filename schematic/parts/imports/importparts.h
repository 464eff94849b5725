// What the imports of models as user parts share: the part symbol taken from the model database's
// symbol library QUORVELL.SYM, and the model netlist appended to the saved part.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "parts/symbols/symbolrecord.h"
#include "parts/userparts/userpartfile.h"
#include "platform/wintypes.h"

// Copies the symbol of that name from QUORVELL.SYM into symbol. 1 when copied, 0 when the symbol
// is not in the library (no message), -1 when the library does not open. Afterwards the library
// that was current before is current again, or with toDefault the default library.
int LoadModelDatabaseSymbol(const char* name, SymbolRecord* symbol, bool toDefault = false);
// Fills part as a subcircuit model named name with symbol embedded and the model netlist that
// netlistFor writes for a model name, and runs the user part edit dialog on it, which shows the
// netlist and in which the user saves it. A netlist saved as shown is written again for the model
// name saved (a blank line after it when asked). 1 saved, 0 not saved, -1 saved but its model
// netlist could not be written.
int SaveImportedSubcircuitPart(HWND owner, UserPart* part, const char* name, const SymbolRecord* symbol,
                               const std::function<std::string(const char* model)>& netlistFor, bool blankLineAfter);
// Appends a generated subcircuit as the saved part's model netlist (a blank line after it when
// asked); 0 when the file cannot be opened for appending.
int AppendImportedNetlist(const char* path, const std::string& netlist, bool blankLineAfter);
// Runs write on a memory stream; the text it wrote and its result.
std::string WrittenText(int (*write)(std::FILE* out, const char* name), const char* name, int* result);
