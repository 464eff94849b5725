// The Select Symbol dialog: a symbol chosen from the libraries of the Symbols folder (or any library
// file), with a search over names, values and descriptions and a preview.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

struct SelectSymbolState {
  int symbolPosition;  // selected symbol in the current library, -1 none
  int libraryRow;      // current row of the library list, -1 none
  SymbolRecord* symbol;  // owned by the library's cache
  char name[80];
  char fileName[256];
  int rowCount;
  int exact;
  int namesOnly;
  int hitRow;
  int hitPosition;
};

extern SelectSymbolState gSelectSymbol;

// -1 when the dialog cannot be shown, 0 Cancel, 1 OK (the chosen symbol, when one was loaded, is
// copied into symbol).
int SelectSymbolFromLibraries(HWND owner, const char* caption, SymbolRecord* symbol);
// Searches the current library for text (upper case): the position of the first matching entry
// (after the last hit when next is set), -1 when none.
int SearchSymbolInCurrentLibrary(int next, const char* text);
