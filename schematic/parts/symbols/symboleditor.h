// The symbol edit dialog, its pin editor and the SPICE device type list.
#pragma once
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

constexpr int MAX_EDITOR_PINS = 128;
constexpr int SPICE_DEVICE_TYPE_COUNT = 23;

struct SpiceDeviceType {
  const char* letter;
  const char* text;
};
extern const SpiceDeviceType gSpiceDeviceTypes[SPICE_DEVICE_TYPE_COUNT];
extern int gSpiceTypeIndex;

// One pin as the pin editor holds it.
struct PinEditorItem {
  int type;       // 0 standard, 1 inverted, 2 hidden
  int direction;  // 0 top, 1 left, 2 bottom, 3 right
  int x, y;       // start point
  int end;        // an x for left and right pins, a y for top and bottom pins
  int number;     // -1 none
  int reserved;
  char name[16];  // 7 characters are kept in the symbol
};
extern PinEditorItem gPinEditorPins[MAX_EDITOR_PINS];
extern int gPinEditorCount;
extern int gPinEditorSelection;

// Edits the symbol in place: 0 cancelled or refused (the symbol unchanged), 1 changed, 2 changed
// with its pins edited. A non-empty description replaces the symbol's first and receives the final
// one (64 bytes).
int EditSymbol(HWND owner, SymbolRecord* symbol, char* description, const char* caption);
// The pin editor on the working list: 1, or 0 when the dialog cannot be shown.
int EditSymbolPins(HWND owner);
// The working list from a symbol's pins (refused above 128 pins, with a message): 1, or 0.
int LoadPinEditor(const SymbolRecord* symbol);
void StorePinEditor(SymbolRecord* symbol);
void ResetPinEditor();

// The SPICE device type combo box: filled with the entry of a letter selected (the first entry when
// the letter is not listed), that entry selected again, and the selected entry's letter.
void FillSpiceDeviceList(HWND dialog, int id, const char* letter);
void SelectSpiceDevice(HWND dialog, int id, const char* letter);
const char* SelectedSpiceLetter(HWND dialog, int id);
