/*
 * Carries numbers between dialog edit controls and field records. The readers ask for the
 * control's modify flag first, so an untouched field keeps its exact value instead of the rounded
 * text on show. The changed member is reset at each call and set only when new input was taken.
 */
#include "viewer/fields.h"

#include <cctype>
#include <cmath>

#include "platform/winuser.h"
#include "viewer/text.h"

namespace wv {

int ReadDialogNumber(HWND dialog, NumberField* field, int clearModified) {
  field->changed = 0;
  if (!SendDlgItemMessage(dialog, field->controlId, EM_GETMODIFY, 0, 0)) return 0;
  char text[36];
  GetDlgItemText(dialog, field->controlId, text, sizeof text);
  int result;
  if (!text[0]) {
    field->value = UNSET_VALUE;
    field->changed = 1;
    result = 1;
  } else {
    double value = 0;
    if (ParseEngineeringNumber(text, &value, 1) > 0) {
      field->value = value;
      field->changed = 1;
      result = 1;
    } else {
      result = -1;
    }
  }
  if (clearModified) SendDlgItemMessage(dialog, field->controlId, EM_SETMODIFY, 0, 0);
  return result;
}

int GetDialogNumber(HWND dialog, NumberField* field) { return ReadDialogNumber(dialog, field, 1); }

int ShowDialogNumber(HWND dialog, NumberField* field) {
  char text[32] = "";
  // Magnitudes from 9.99e299 up are shown as an empty control.
  if (std::fabs(field->value) < 9.99e299) FormatEngineeringLabel(field->value, field->digits, text, sizeof text);
  SetDlgItemText(dialog, field->controlId, text);
  field->changed = 0;
  return 1;
}

int ReadDialogInteger(HWND dialog, IntegerField* field) {
  field->changed = 0;
  if (!SendDlgItemMessage(dialog, field->controlId, EM_GETMODIFY, 0, 0)) return 0;
  char text[16];
  GetDlgItemText(dialog, field->controlId, text, sizeof text);
  if (text[0]) {
    const char* p = text;
    while (*p == ' ') ++p;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    long long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && value < 1000000000000LL) value = value * 10 + (*p++ - '0');
    value *= sign;
    if (value > 2147483647LL) value = 2147483647LL;
    if (value < -2147483647LL - 1) value = -2147483647LL - 1;
    field->value = static_cast<int>(value);
  } else {
    // Emptying the control marks the value as absent but leaves the old number in place.
    field->hasValue = 0;
  }
  field->changed = 1;
  SendDlgItemMessage(dialog, field->controlId, EM_SETMODIFY, 0, 0);
  return 1;
}

}  // namespace wv
