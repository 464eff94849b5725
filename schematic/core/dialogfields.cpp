// Numeric edit fields of dialogs: engineering-notation reals and integers. A field is read only
// when the user changed its text, so a dialog can read every field after OK and apply just the
// ones that were touched.
#include "core/dialogfields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/strings.h"
#include "platform/winuser.h"

namespace {

bool IsModified(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0) != 0; }
void ClearModified(HWND dialog, int id) { SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0); }

// Returns 0 for an untouched field, 1 for a new value and -1 for text that does not parse. On 0
// and -1 field->value keeps its old content and changed stays 0, so a caller may apply values by
// looking at changed alone.
int ReadNumber(HWND dialog, NumberField* field, bool clear) {
  field->changed = 0;
  if (!IsModified(dialog, field->controlId)) return 0;
  char text[36];
  text[0] = '\0';
  GetDlgItemText(dialog, field->controlId, text, sizeof text);
  // An emptied field skips the parser and counts as a change to UNSET_VALUE.
  double value = UNSET_VALUE;
  if (text[0] != '\0' && ParseEngineeringNumber(text, &value, 1) <= 0) {
    if (clear) ClearModified(dialog, field->controlId);
    return -1;
  }
  field->value = value;
  field->changed = 1;
  if (clear) ClearModified(dialog, field->controlId);
  return 1;
}

}  // namespace

int ShowNumberField(HWND dialog, NumberField* field) {
  if (field == nullptr) return 0;
  char text[40] = "";
  // Magnitudes from about 1e300 up, and NaN, fail this test and show as a blank field.
  if (std::fabs(field->value) < 9.9899001e299)
    FormatEngineeringNumber(field->value, field->significantDigits, text, sizeof text);
  SetDlgItemText(dialog, field->controlId, text);
  field->changed = 0;
  return 1;
}

int ReadNumberField(HWND dialog, NumberField* field) {
  if (field == nullptr) return 0;
  return ReadNumber(dialog, field, true);
}

// With clear at 0 the modified flag survives, so a later read sees the same edit again.
int ReadNumberFieldKeepModified(HWND dialog, NumberField* field, int clear) {
  if (field == nullptr) return 0;
  return ReadNumber(dialog, field, clear != 0);
}

int ShowIntegerField(HWND dialog, IntegerField* field) {
  if (field == nullptr) return 0;
  char text[16] = "";
  if (field->hasValue) std::snprintf(text, sizeof text, "%d", field->value);
  SetDlgItemText(dialog, field->controlId, text);
  field->changed = 0;
  return 1;
}

int ReadIntegerField(HWND dialog, IntegerField* field) {
  if (field == nullptr) return 0;
  field->changed = 0;
  if (!IsModified(dialog, field->controlId)) return 0;
  char text[16];
  text[0] = '\0';
  GetDlgItemText(dialog, field->controlId, text, sizeof text);
  if (text[0] != '\0') {
    long value = std::strtol(text, nullptr, 10);  // leading blanks and a sign; no digits gives 0
    // Where long has 64 bits, 3000000000 is cut to 2147483647 here; where it has 32, strtol has
    // already saturated.
    if (value > 2147483647L) value = 2147483647L;
    if (value < -2147483647L - 1) value = -2147483647L - 1;
    field->value = static_cast<int>(value);
  } else {
    // The old number stays in value; only hasValue tells that the field is now blank.
    field->hasValue = 0;
  }
  field->changed = 1;
  ClearModified(dialog, field->controlId);
  return 1;
}

std::string DialogItemText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = control ? GetWindowTextLength(control) : 0;
  // One extra character holds the terminator; a missing control gives length 0 and an empty
  // string.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), length + 1);
  // GetWindowTextLength may report more than the real length, so the string is cut at the first
  // null.
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool DialogItemModified(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0) != 0; }
