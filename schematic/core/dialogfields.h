// Edit fields of dialogs: engineering-notation reals and integers, and whole texts.
#pragma once
#include <string>

#include "platform/wintypes.h"

struct NumberField {
  int controlId;
  int significantDigits;
  int reserved;
  int changed;
  double value;
};

struct IntegerField {
  int controlId;
  int hasValue;
  int changed;
  int value;
};

int ShowNumberField(HWND dialog, NumberField* field);
int ReadNumberField(HWND dialog, NumberField* field);
int ReadNumberFieldKeepModified(HWND dialog, NumberField* field, int clear);
int ShowIntegerField(HWND dialog, IntegerField* field);
int ReadIntegerField(HWND dialog, IntegerField* field);

// The whole text of a dialog control, however long.
std::string DialogItemText(HWND dialog, int id);
// The edit control's modified flag.
bool DialogItemModified(HWND dialog, int id);
