// Symbols of subcircuit blocks and of the block of a hierarchical schematic: generated from the
// block's symbol definition (its pins taken from the block's I/O pin parts) or edited as a symbol.
#pragma once
#include "parts/symbols/symboldefinition.h"
#include "platform/wintypes.h"

struct SubcircuitShape {
  const char* text;
  int shape;
};
constexpr int SUBCIRCUIT_SHAPE_COUNT = 10;
extern const SubcircuitShape gSubcircuitShapeList[SUBCIRCUIT_SHAPE_COUNT];

constexpr int MAX_PIN_EDIT = 64;
struct PinEditList {
  SymbolDefinitionPin pins[MAX_PIN_EDIT];
  int count;
  int shown;
};
extern PinEditList gPinEditList;
extern int gUserPinsEdited;                     // the pin setup was confirmed in this symbol dialog
extern const SymbolRecord* gSymbolPreviewSource;  // shown when the symbol dialog opens, may be null

// Names, sides and slots of the definition's pins from the current block's I/O pin parts.
void SetSymbolPinsFromIOPins();
// 1 when the definition's pins no longer fit the current block's I/O pin parts.
int PinSetupOutdated();
// The symbol dialog (caption given): 1 after OK, 0 otherwise.
int RunSubcircuitSymbolDialog(HWND owner, const char* caption);
// The pin setup dialog on the definition's pins: 1 after OK, 0 without pins, cancelled or failed.
int EditSubcircuitSymbolPins(HWND owner);
// The pin count field of the symbol dialog applied to the definition: 1 applied or unchanged, 0 refused.
int ApplySymbolPinCount(HWND dialog);
void ShowSymbolPinCount(HWND dialog);
void MakeBlockSymbolFromDefinition(HWND owner);
void EditHierarchySymbolDefinition(HWND owner);
// Symbol editor on the hierarchy block's symbol: 1 changed, 0 none or cancelled.
int EditHierarchyBlockSymbol(HWND owner);
// A new symbol for the working block copy through the new-symbol dialog: 1 when the copy got one
// (its symbol is then owned by the caller until it enters the symbols in use), 0 otherwise. The
// options dialog owner's symbol controls are shown again.
int GetSubcircuitSymbol(HWND owner);
// A new symbol for the current subcircuit block through the new-symbol dialog; parts using the
// old block symbol get the new one.
void ChangeBlockSymbolByDialog(HWND owner);
// The same for the block of a hierarchical schematic (the current block, else the top-level one);
// no part changes.
void EditHierarchySchematicSymbol(HWND owner);
// A new symbol added to the symbols in use, tied to no block.
void NewStandaloneSubcircuitSymbol(HWND owner);
// The symbol update of closing a subcircuit: generated with the automatic-symbol flag, else chosen.
void UpdateBlockSymbol(HWND owner);
