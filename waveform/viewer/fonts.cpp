// The plot font: creation for the output, sizes in nominal points, rotation, the font dialog
// and the font keys of the settings file.
#include "viewer/fonts.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/commdlg.h"
#include "platform/profile.h"
#include "viewer/drawing.h"
#include "viewer/messages.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"

// The font in use, whose height and rotation change with the output. gUserPlotFont keeps the font
// as chosen or read from the settings.
LOGFONT gPlotFont = {};
LOGFONT gUserPlotFont = {};
PlotFontSize gPlotFontSize = {660, 16, 16};
PlotFontHandles gPlotFontHandles = {nullptr, nullptr, 0, 0};
// Percent of the base size used off the screen: 16 points become 12.
int gPrinterFontRatio = 75;
// The defaults printing uses, so that Page Setup shows from the start what a print will use.
double gPageMargins[4] = {0.05, 0.02, 0.05, 0.05};

namespace {

// The largest font height (in either sign) the settings may restore.
constexpr long kMaxFontHeight = 1000;

// Converts nominal points to page units, then to device units. With 660 units for 16 points and a
// scale of 0.5, size 8 gives 330 units and a height of 165. The result is at least 1, because a
// height of 0 would make Windows pick a default size.
int FontHeightFor(int n) {
  double base = gPlotFontSize.baseSize > 0 ? gPlotFontSize.baseSize : 16;
  int h = std::abs(static_cast<int>(n * gPlotFontSize.baseHeight / base * gDeviceMapping.scaleY + 0.5));
  return h < 1 ? 1 : h;
}

}  // namespace

void ReleaseDrawFont() {
  if (gPlotFontHandles.created) {
    // A font must not be deleted while it is selected, so the previous object goes back into the
    // context first.
    if (gDrawDC && gPlotFontHandles.replaced) SelectObject(gDrawDC, gPlotFontHandles.replaced);
    DeleteObject(gPlotFontHandles.created);
  }
  gPlotFontHandles.created = nullptr;
  gPlotFontHandles.replaced = nullptr;
}

// Replaces the created font by one made from gPlotFont, then measures it: v[5] and v[6] take the
// character width and height in device units, v[3] and v[4] the same in page units. Changes to
// gPlotFont have no effect on drawing until this runs.
void CreatePlotFont() {
  ReleaseDrawFont();
  HFONT font = CreateFontIndirect(&gPlotFont);
  if (!font) {
    ShowViewerError(0, "Cannot load font %s", gPlotFont.lfFaceName);
    return;
  }
  if (gDrawDC) gPlotFontHandles.replaced = SelectObject(gDrawDC, font);
  gPlotFontHandles.created = font;
  int height = 0, width = 0;
  TEXTMETRIC tm{};
  if (gOutputDevice != OUTPUT_METAFILE && gDrawDC && GetTextMetrics(gDrawDC, &tm) && tm.tmHeight > 1 &&
      tm.tmAveCharWidth > 1) {
    height = tm.tmHeight;
    width = tm.tmAveCharWidth;
  } else {
    int label = gTextMetrics.v[1] > 0 ? gTextMetrics.v[1] : 16;
    int current = gPlotFontSize.currentSize > 0 ? gPlotFontSize.currentSize : 16;
    // Without usable metrics the size is estimated from the page: at equal label and current sizes
    // of 16, the height is 1/36 of the device height and the width 1/92 of its width.
    int hd = label * 36 / current, wd = label * 92 / current;
    height = hd > 0 ? std::abs(gDeviceMapping.deviceHeight) / hd : 1;
    width = wd > 0 ? std::abs(gDeviceMapping.deviceWidth) / wd : 1;
  }
  gTextMetrics.v[5] = width;
  gTextMetrics.v[6] = height;
  // A scale that is not positive cannot be divided by, so the device value is kept.
  gTextMetrics.v[3] = gDeviceMapping.scaleX > 0 ? static_cast<int>(width / gDeviceMapping.scaleX) : width;
  gTextMetrics.v[4] = gDeviceMapping.scaleY > 0 ? static_cast<int>(height / gDeviceMapping.scaleY) : height;
}

void SetPlotFontSize(int n) {
  // An unchanged size skips the font creation, so a change of scale alone is not picked up here;
  // ApplyFontForOutput handles that.
  if (n == gPlotFontSize.currentSize) return;
  gPlotFontSize.currentSize = n;
  gPlotFont.lfHeight = FontHeightFor(n);
  CreatePlotFont();
}

void ChangePlotFontSize(int step) { SetPlotFontSize(gPlotFontSize.currentSize + step); }

void ChangeLabelSize(int step) {
  gTextMetrics.v[1] += step;
  SetPlotFontSize(gTextMetrics.v[1]);
}

void SetFontRotation(int on) {
  // Reduced to 0 or 1, so that the comparison with the stored flag works for any nonzero argument.
  on = on ? 1 : 0;
  if (on == gPlotFontHandles.rotated) return;
  gPlotFontHandles.rotated = on;
  // The angles are in tenths of a degree: 900 is a quarter turn.
  gPlotFont.lfEscapement = gPlotFont.lfOrientation = on ? 900 : 0;
  CreatePlotFont();
}

void ResetFontDefaults() {
  gPlotFontSize.baseHeight = 660;
  gPlotFontSize.baseSize = 16;
}

// Only fills in the records; no font is created until ApplyFontForOutput or another call does so.
// Setting v[0] to 0 marks the default font, whose size may be adapted to the output.
void SetDefaultPlotFont() {
  ResetFontDefaults();
  LOGFONT f{};
  f.lfHeight = 15;
  f.lfWeight = FW_NORMAL;
  f.lfQuality = PROOF_QUALITY;
  f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  wv::CopyText(f.lfFaceName, sizeof f.lfFaceName, "Arial");
  gPlotFont = f;
  gUserPlotFont = f;
  gPlotFontSize.currentSize = gPlotFontSize.baseSize;
  gTextMetrics.v[1] = gPlotFontSize.baseSize;
  gTextMetrics.v[0] = 0;
  gTextMetrics.v[2] = 0;
  gPlotFontHandles.rotated = 0;
  gPlotFontHandles.fromSettings = 0;
}

// Sets up the unrotated font at base size for the current output and scale. A nonzero v[0] means
// the user chose the font, and then its base size and weight are left alone.
void ApplyFontForOutput() {
  if (gTextMetrics.v[0] == 0) {
    if (gOutputDevice == OUTPUT_SCREEN) {
      int w = gDeviceMapping.deviceWidth;
      // The wider the screen, the fewer page units the text gets; at a width of 700 or less the
      // base height stays as it was.
      if (w > 1200) gPlotFontSize.baseHeight = 460;
      else if (w > 1100) gPlotFontSize.baseHeight = 500;
      else if (w > 1000) gPlotFontSize.baseHeight = 540;
      else if (w > 700) gPlotFontSize.baseHeight = 568;
    } else {
      ResetFontDefaults();
      // A portrait page whose top and bottom margins together take less than 0.4 of it gets the
      // smaller text.
      if (gOutputDevice == OUTPUT_PRINTER && gDeviceMapping.deviceWidth < gDeviceMapping.deviceHeight &&
          gPageMargins[2] + gPageMargins[3] < 0.4)
        gPlotFontSize.baseHeight = 660 * 7 / 10;  // 462: seven tenths without rounding loss
    }
  }
  // Set directly because SetPlotFontSize would return early when the size is equal, while the
  // scale may have changed.
  gPlotFontSize.currentSize = gPlotFontSize.baseSize;
  gPlotFontHandles.rotated = 0;
  gPlotFont.lfEscapement = gPlotFont.lfOrientation = 0;
  gTextMetrics.v[2] = 0;
  int h = std::abs(static_cast<int>(gPlotFontSize.baseHeight * gDeviceMapping.scaleY + 0.5));
  gPlotFont.lfHeight = h < 1 ? 1 : h;
  if (gTextMetrics.v[0] == 0) gPlotFont.lfWeight = (gDisplayMode == 3 || gDisplayMode == 4) ? FW_BOLD : FW_NORMAL;
  CreatePlotFont();
}

void SizeFontForOutput() {
  int label = gPlotFontSize.baseSize;
  if (gOutputDevice != OUTPUT_SCREEN) {
    label = gPlotFontSize.baseSize * gPrinterFontRatio / 100;
    // A very small ratio can round down to 0, and the base size is used then.
    if (label <= 0) label = gPlotFontSize.baseSize;
  }
  gTextMetrics.v[1] = label;
  SetPlotFontSize(label);
}

namespace {
// Derives the base sizes from the user's font and marks it as chosen. The sign of the height is
// dropped and 660 units per 16 points are kept: a height of -20 gives size 20 and 825 units. A
// height of 0 also leads to the defaults.
void TakeUserFontSizes() {
  gTextMetrics.v[0] = -1;
  // A height beyond any real font (only a damaged setting gives one) is taken as the default.
  const long long height = gUserPlotFont.lfHeight;
  const bool sane = height >= -kMaxFontHeight && height <= kMaxFontHeight;
  gPlotFontSize.baseHeight = sane ? static_cast<int>(std::llabs(height * 660 / 16)) : 0;
  gPlotFontSize.baseSize = sane ? static_cast<int>(std::llabs(height)) : 0;
  if (gPlotFontSize.baseSize == 0) {
    gPlotFontSize.baseSize = 16;
    gPlotFontSize.baseHeight = 660;
  }
}
}  // namespace

int ChoosePlotFont(HWND owner) {
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &gPlotFont;
  cf.Flags = CF_BOTH | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFont(&cf)) return 0;
  gUserPlotFont = gPlotFont;
  // Must come before ApplyFontForOutput, which would otherwise still see the default mark and
  // overwrite the base height.
  TakeUserFontSizes();
  ApplyFontForOutput();
  RedrawPlotWindow(owner);
  return 1;
}

void ResetDefaultFont(HWND owner) {
  SetDefaultPlotFont();
  ApplyFontForOutput();
  RedrawPlotWindow(owner);
}

// Fills gUserPlotFont only; RestorePlotFont makes it the font in use. The fromSettings flag is set
// at the very end, so an early return leaves nothing to restore, even if the face name was already
// copied.
void ReadPlotFontSettings(const char* file, const char* section) {
  gPlotFontHandles.fromSettings = 0;
  char name[257] = "";
  GetPrivateProfileString(section, "LastFontName", "DEFAULT", name, sizeof name, file);
  if (!name[0] || wv::EqualNoCase(name, "DEFAULT")) return;
  wv::CopyText(gUserPlotFont.lfFaceName, sizeof gUserPlotFont.lfFaceName, name);
  char text[256] = "";
  GetPrivateProfileString(section, "LastFontSize", "", text, sizeof text, file);
  if (!text[0]) return;
  // Each number is checked against what a font can be: a hand-edited or damaged value (a height
  // of millions) would overflow the scaling later, so such a size is not restored at all.
  long n[5] = {0, 0, 0, 0, 0};
  const long low[5] = {-kMaxFontHeight, 0, -3600, -3600, 0};
  const long high[5] = {kMaxFontHeight, kMaxFontHeight, 3600, 3600, 1000};
  const char* p = text;
  for (int k = 0; k < 5; ++k) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // A shorter list is accepted, and the numbers it lacks stay 0.
    if (end == p) break;
    if (errno == ERANGE || v < low[k] || v > high[k]) return;
    n[k] = v;
    p = end;
  }
  const int h = static_cast<int>(n[0]), w = static_cast<int>(n[1]), esc = static_cast<int>(n[2]),
            ori = static_cast<int>(n[3]), weight = static_cast<int>(n[4]);
  gUserPlotFont.lfHeight = h;
  gUserPlotFont.lfWidth = w;
  gUserPlotFont.lfEscapement = esc;
  gUserPlotFont.lfOrientation = ori;
  gUserPlotFont.lfWeight = weight;
  text[0] = '\0';
  GetPrivateProfileString(section, "LastFontOptions", "", text, sizeof text, file);
  // The slots follow the order WritePlotFontSettings uses. Those starting at 0 are read just to
  // keep the place and are not applied; the others start from the current values, which missing
  // numbers leave as they are.
  int o[8] = {gUserPlotFont.lfItalic,       0, 0, gUserPlotFont.lfCharSet, 0, 0, gUserPlotFont.lfQuality,
              gUserPlotFont.lfPitchAndFamily};
  p = text;
  for (int k = 0; k < 8 && text[0]; ++k) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) break;
    if (v >= 0 && v <= 255) o[k] = static_cast<int>(v);  // bytes; anything else keeps the default
    p = end;
  }
  gUserPlotFont.lfItalic = static_cast<BYTE>(o[0]);
  gUserPlotFont.lfCharSet = static_cast<BYTE>(o[3]);
  gUserPlotFont.lfQuality = static_cast<BYTE>(o[6]);
  gUserPlotFont.lfPitchAndFamily = static_cast<BYTE>(o[7]);
  gPlotFontHandles.fromSettings = 1;
}

// Creates no font; that is left to the next call that does. Without complete settings the current
// font stays.
void RestorePlotFont() {
  if (!gPlotFontHandles.fromSettings) return;
  gPlotFont = gUserPlotFont;
  TakeUserFontSizes();
}

void WritePlotFontSettings(const char* file, const char* section) {
  // For the default font the name alone decides: ReadPlotFontSettings stops at "DEFAULT" and
  // ignores the other keys.
  WritePrivateProfileString(section, "LastFontName", gTextMetrics.v[0] ? gPlotFont.lfFaceName : "DEFAULT", file);
  char text[128];
  // Height and angles come from the user's font, because those of gPlotFont are overwritten by
  // scaling and rotation.
  std::snprintf(text, sizeof text, "%d %d %d %d %d", static_cast<int>(gUserPlotFont.lfHeight),
                static_cast<int>(gPlotFont.lfWidth), static_cast<int>(gUserPlotFont.lfEscapement),
                static_cast<int>(gUserPlotFont.lfOrientation), static_cast<int>(gPlotFont.lfWeight));
  WritePrivateProfileString(section, "LastFontSize", text, file);
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d", gPlotFont.lfItalic, gPlotFont.lfUnderline,
                gPlotFont.lfStrikeOut, gPlotFont.lfCharSet, gPlotFont.lfOutPrecision, gPlotFont.lfClipPrecision,
                gPlotFont.lfQuality, gPlotFont.lfPitchAndFamily);
  WritePrivateProfileString(section, "LastFontOptions", text, file);
}
