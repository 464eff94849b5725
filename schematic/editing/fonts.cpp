// The drawing font: the default description, the face restored from the settings, and the font
// commands.
#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/commdlg.h"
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

namespace {
// The saved copy as the font settings write it: the face, P with width, escapement, orientation and
// weight, and the italic flag with the other options.
void StoreSavedFontSettings(const char* name) {
  const LOGFONT& f = gDrawFont.saved;
  CopyText(gSavedFontName, name, sizeof gSavedFontName);
  gSavedFontSize = gDrawFont.pointSize;
  std::snprintf(gSavedFontSizeRest, sizeof gSavedFontSizeRest, "%d %d %d %d", static_cast<int>(f.lfWidth),
                static_cast<int>(f.lfEscapement), static_cast<int>(f.lfOrientation), static_cast<int>(f.lfWeight));
  gSavedFontOptions = f.lfItalic;
  std::snprintf(gSavedFontOptionsRest, sizeof gSavedFontOptionsRest, "%d %d %d %d %d %d %d", f.lfUnderline,
                f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily);
}
}  // namespace

// After start-up: a face other than "DEFAULT" read from the settings replaces the default font.
// Values written in full also bring back the width, weight, italic flag, character set, quality
// and pitch; numbers out of range keep the default's.
void RestoreSavedFont() {
  if (gSavedFontName[0] == '\0' || strcasecmp(gSavedFontName, "DEFAULT") == 0) return;
  gDrawFont.description = DefaultDescription();
  LOGFONT& lf = gDrawFont.description;
  CopyText(lf.lfFaceName, gSavedFontName, sizeof lf.lfFaceName);
  if (gSavedFontSize > 0 && gSavedFontSize < 400) gDrawFont.pointSize = gSavedFontSize;
  int width = 0, escapement = 0, orientation = 0, weight = 0;
  if (std::sscanf(gSavedFontSizeRest, "%d %d %d %d", &width, &escapement, &orientation, &weight) == 4) {
    if (width >= 0 && width <= 4000) lf.lfWidth = width;
    if (escapement > -3600 && escapement < 3600) lf.lfEscapement = escapement;
    if (orientation > -3600 && orientation < 3600) lf.lfOrientation = orientation;
    if (weight >= 0 && weight <= 1000) lf.lfWeight = weight;
  }
  int option[7] = {};
  if (std::sscanf(gSavedFontOptionsRest, "%d %d %d %d %d %d %d", &option[0], &option[1], &option[2], &option[3],
                  &option[4], &option[5], &option[6]) == 7) {
    lf.lfItalic = gSavedFontOptions != 0 ? 1 : 0;
    auto byte = [](int v, BYTE keep) { return v >= 0 && v <= 255 ? static_cast<BYTE>(v) : keep; };
    lf.lfCharSet = byte(option[2], lf.lfCharSet);
    lf.lfQuality = byte(option[5], lf.lfQuality);
    lf.lfPitchAndFamily = byte(option[6], lf.lfPitchAndFamily);
  }
  gDrawFont.saved = gDrawFont.description;
  gDrawFont.defaultFont = 0;
  gFontSource = -1;
  gDefaultFontInUse = 0;
  if (gSheetDC != nullptr) ScaleFontToZoom();
}

// Printer fonts would come from the printer named in the system's device entry; this system keeps
// no such entry, so there is no printer device context and the font dialog lists screen fonts.
HDC CreateDefaultPrinterDC() { return nullptr; }

void ChooseDrawingFont(HWND owner) {
  SetFontSize(18);
  // The dialog shows and returns the font at its chosen size P, not at the zoom of the sheet: a
  // size chosen at 200 % is the same size as one chosen at 100 %.
  LOGFONT chosen = gDrawFont.description;
  chosen.lfHeight = gDrawFont.pointSize;
  HDC printer = CreateDefaultPrinterDC();
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.hDC = printer;
  cf.lpLogFont = &chosen;
  cf.Flags = CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT | (printer != nullptr ? CF_BOTH : CF_SCREENFONTS);
  BOOL ok = ChooseFont(&cf);
  if (printer != nullptr) DeleteDC(printer);
  if (!ok) return;
  gDrawFont.description = chosen;
  gDrawFont.saved = chosen;
  gDrawFont.defaultFont = 0;
  gDefaultFontInUse = 0;
  // The dialog's height is already the size at factor 1, whatever the zoom: it becomes P as it is.
  int size = static_cast<int>(std::fabs(static_cast<float>(chosen.lfHeight)) + 0.5f);
  gDrawFont.pointSize = size > 0 ? size : 1;
  ScaleFontToZoom();
  gFontSource = -1;
  StoreSavedFontSettings(gDrawFont.saved.lfFaceName);
  InvalidateSheetWindow();
}

void ApplyDefaultFont() {
  InitDefaultFont();
  StoreSavedFontSettings("DEFAULT");
  if (gSheetDC != nullptr) ScaleFontToZoom();
  InvalidateSheetWindow();
}
