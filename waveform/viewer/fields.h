// The option dialogs' number and integer fields, shown and read the viewer's way.
#pragma once
#include "platform/wintypes.h"

namespace wv {

struct NumberField {
  int controlId;
  int digits;
  int reserved;
  int changed;
  double value;  // UNSET_VALUE: no value
};

struct IntegerField {
  int controlId;
  int hasValue;
  int changed;
  int value;
};

// 1 read (or emptied: UNSET_VALUE), 0 untouched, -1 not a number (value kept).
int ReadDialogNumber(HWND dialog, NumberField* field, int clearModified);
int GetDialogNumber(HWND dialog, NumberField* field);
int ShowDialogNumber(HWND dialog, NumberField* field);
int ReadDialogInteger(HWND dialog, IntegerField* field);

}  // namespace wv
