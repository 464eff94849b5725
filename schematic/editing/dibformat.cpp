// The DIB error messages of the picture exports.
#include "core/messages.h"
#include "editing/pictures.h"

// Turns a DIB error code into an error box by using the code as an index into a fixed table of
// texts.
void ReportDibError(int code) {
  static const char* const kTexts[28] = {
      "No Error!",                        "Invalid Bitmap Handle!",      "Invalid Device Context!",
      "Error allocating memory!",         "Error locking memory!",       "Error creating palette!",
      "Error getting a DC!",              "Error creating bitmap!",      "Error in StretchBlt!",
      "Error getting bits!",              "Error setting bits!",         "Error getting DIB palette!",
      "Error selecting palette!",         "Error realizing palette!",    "Error opening file!",
      "Error reading file!",              "Error reading file header!",  "Not a DIB file!",
      "Error reading DIB header!",        "Invalid DIB file!",           "Error reading colour table!",
      "Error reading DIB bits!",          "Error creating DIB!",         "Error in SetDIBits!",
      "Error in GetDIBits!",              "Error in GDI call!",          "Error initialising!",
      "Error writing DIB file!"};
  // The bounds match the 28 entries, 0 to 27, so a code outside them gets the undefined text
  // instead of reading past the table. Code 17, for example, shows "Not a DIB file!". A new text
  // needs both the array size and this limit raised.
  if (code < 0 || code > 27) ShowErrorMessage(0, "DIB bitmap error:\nUndefined Error!");
  else ShowErrorMessage(0, "DIB bitmap error:\n%s", kTexts[code]);
}
