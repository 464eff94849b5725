// Subcircuits written out as model library entries and as user part files.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "parts/userparts/userpartfile.h"

extern UserPart gUserPartWork;          // the user part being made
extern SymbolRecord gUserPartSymbol;    // its symbol
extern char gUserPartName[64];          // the subcircuit's or document's name
extern char gUserPartTempFile[512];     // the netlist written for it

// Line number (from 1) of the ".SUBCKT name" line in a model file; 0 when absent or unreadable.
int FindSubcircuitInLibrary(const char* path, const char* name);
// Removes every .SUBCKT of that name (with a "*Source: Orvantis " line just before it): the number
// removed, 0 when none was found (file unchanged), -1 when the file could not be rewritten.
int DeleteSubcircuitFromLibrary(const char* path, const char* name);
// The standard symbol of QUORVELL.SYM for the current block's I/O pins into gUserPartSymbol: 1, or 0.
int MakeDefaultSubcircuitSymbol();
// The user part record from gUserPartName, the current block and the temporary netlist: 1, or 0.
int FillUserPartFromSubcircuit(UserPart* part);
