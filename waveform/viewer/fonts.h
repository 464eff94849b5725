// The plot font: one face writes every text of a plot, sized in nominal points relative to the
// logical page so that a plot looks alike on every output; rotated for vertical captions.
#pragma once
#include "platform/wingdi.h"

struct PlotFontSize {
  int baseHeight;  // page units of the base size
  int baseSize;    // nominal points
  int currentSize;
};

struct PlotFontHandles {
  HFONT created;
  HGDIOBJ replaced;
  int rotated;
  int fromSettings;
};

extern LOGFONT gPlotFont;
extern LOGFONT gUserPlotFont;
extern PlotFontSize gPlotFontSize;
extern PlotFontHandles gPlotFontHandles;
extern int gPrinterFontRatio;
extern double gPageMargins[4];  // left, right, top, bottom fractions of the printed page

void CreatePlotFont();
void ReleaseDrawFont();
void SetPlotFontSize(int n);
void ChangePlotFontSize(int step);
void ChangeLabelSize(int step);
void SetFontRotation(int on);
void ResetFontDefaults();
void SetDefaultPlotFont();
void ApplyFontForOutput();
void SizeFontForOutput();
int ChoosePlotFont(HWND owner);
void ResetDefaultFont(HWND owner);
void ReadPlotFontSettings(const char* file, const char* section);
void RestorePlotFont();
void WritePlotFontSettings(const char* file, const char* section);
