// The drawing font: the default description, the face restored from the settings, and the font
// commands.
#include <strings.h>
#include <cstring>
#include "core/settings.h"
#include "core/strings.h"
#include "editing/drawing.h"
#include "editing/sheetwindow.h"

int gDefaultFontInUse = 1;

namespace {
LOGFONT DefaultDescription() {
  LOGFONT lf{};
  lf.lfHeight = 18;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
  return lf;
}
}  // namespace

void InitDefaultFont() {
  gDrawFont.description = DefaultDescription();
  gDrawFont.saved = gDrawFont.description;
  gDrawFont.pointSize = 18;
  gDrawFont.baseSize = 18;
  gDrawFont.defaultFont = 1;
  gDrawFont.restorePending = 0;
  gFontSource = 0;
  gDefaultFontInUse = 1;
}

// After start-up: a face other than "DEFAULT" read from the settings replaces the default font.
void RestoreSavedFont() {
  if (gSavedFontName[0] == '\0' || strcasecmp(gSavedFontName, "DEFAULT") == 0) return;
  gDrawFont.description = DefaultDescription();
  CopyText(gDrawFont.description.lfFaceName, gSavedFontName, sizeof gDrawFont.description.lfFaceName);
  if (gSavedFontSize > 0 && gSavedFontSize < 400) gDrawFont.pointSize = gSavedFontSize;
  gDrawFont.saved = gDrawFont.description;
  gDrawFont.defaultFont = 0;
  gFontSource = -1;
  gDefaultFontInUse = 0;
  if (gSheetDC != nullptr) ScaleFontToZoom();
}

// The font dialog needs a font chooser of the platform, which it does not offer yet: the
// command leaves the drawing font as it is.
void ChooseDrawingFont(HWND /*owner*/) {}

void ApplyDefaultFont() {
  InitDefaultFont();
  if (gSheetDC != nullptr) ScaleFontToZoom();
  InvalidateSheetWindow();
}
