// The pin fields shared by the dialogs that set up the pins of a symbol definition: a list of the
// pins, the shown pin's name, side, slot and inversion.
#pragma once
#include "parts/symbols/symboldefinition.h"
#include "platform/wintypes.h"

struct PinSetupView {
  SymbolDefinitionPin* pins;
  int count;
  int shown;
  const char* numberFormat;  // the shown pin's 1-based number, "%d"
};

void FillPinSetupList(HWND dialog, const PinSetupView& view);
void ShowPinSetupPin(HWND dialog, const PinSetupView& view);
// Stores the fields into the shown pin: the name and slot only when their fields were edited.
void StorePinSetupPin(HWND dialog, const PinSetupView& view);
// Selecting list line: the shown pin is stored first. 1 when another pin is now shown.
int SelectPinSetupLine(HWND dialog, PinSetupView& view);

// "Edit Symbol Shape Pins" on gSymbolDefinition: 1 after OK, 0 without pins, cancelled or failed.
int EditSymbolShapePins(HWND owner);
