// The Insert Part dialog and the sources its "Get" buttons ask for a symbol.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

// One selection of the dialog (the working one while it runs, the remembered one between runs).
struct PartSelection {
  char name[80];
  char symbolName[80];
  char modelLink[80];
  char info[256];
  char source[260];
  int confirmedState;
  int key;  // sequence key of the chosen symbols-in-use entry
};

struct InsertPartState {
  PartSelection working;
  PartSelection remembered;
  int state;            // 0 nothing, 1 part in use, 2 common part, 3 library symbol, 4 model, 6 hierarchy, 7 user part or U element
  int rememberedState;
  SymbolRecord* chosen;     // not owned
  SymbolRecord record;      // a symbol obtained through a "Get" button
  SymbolRecord* generated;  // a generated U logic symbol, owned until the dialog ends
  int libraryIndex;
  int tableIndex;
  char lastTyped[80];
};

extern InsertPartState gInsertPart;

// The sources of the "Get" buttons: 1 with the symbol copied into symbol, 0 when nothing was chosen.
int SelectPartFromModelDatabase(HWND owner, SymbolRecord* symbol);
int ChooseHierarchyBlockSymbol(HWND owner, SymbolRecord* symbol);
