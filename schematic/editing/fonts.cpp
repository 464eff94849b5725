// The drawing font: the default description, the one saved in the settings, and the font
// commands. Creating fonts for the drawing and the font dialog come with the drawing layer.
#include <strings.h>
#include "core/settings.h"
#include "editing/sheetwindow.h"

int gDefaultFontInUse = 1;

void InitDefaultFont() { gDefaultFontInUse = 1; }

// After start-up: a face other than "DEFAULT" read from the settings replaces the default font.
void RestoreSavedFont() {
  if (gSavedFontName[0] != '\0' && strcasecmp(gSavedFontName, "DEFAULT") != 0) gDefaultFontInUse = 0;
}

// Not built yet: the font dialog.
void ChooseDrawingFont(HWND /*owner*/) {}

void ApplyDefaultFont() {
  gDefaultFontInUse = 1;
  InvalidateSheetWindow();
}
