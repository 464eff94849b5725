// Small support routines of the viewer and its embedded window: freeing and resetting records,
// plot pen and font helpers, sorting and point clean-up, phase unwrapping, number formatting and
// reading, binary value transfer, a normalised FFT and the netlist's .PARAM values.
#pragma once
#include <cstdio>
#include "platform/dib.h"
#include "platform/wintypes.h"

struct TextLabelRecord {
  char text[256];
  int visible;
  char faceName[64];
  int colour;
};
struct MeasureResultRecord {
  double* values;
  int count;
};
struct PlotObjectArray {
  HGDIOBJ* objects;
  int count;
};
extern MeasureResultRecord gMeasureResultRecords[4];
extern PlotObjectArray gPlotObjects;

// Loads one variable of the analysis in the given form (an OutputVariableForm, -1 its own) and
// plots it as a new plot; 1 plotted.
int PlotNamedCircuitData(int analysisType, const char* name, int form);
void ReloadProbeViewSettings(const char* path);
void FreePrintDialogHandles();
void FreePlotObjectArray();
void ClearAllTraceItems();
void ClearDataClassWithFile(int dataClass);
void FreeUserExpressions();
// The whole display as a DIB of the capture options' type and depth; null when it cannot be had.
PackedDib* CaptureScreenToDib();
// Reads the ".PARAM " name=value pairs of a netlist line into the user parameters; mode 0 starts
// a netlist (outside any subcircuit). Returns the pairs taken.
int ReadNetlistParameters(const char* line, int mode);
// In-place complex FFT scaled by 1/n; n must be a power of two (else nothing happens, 0).
int ComputeNormalisedFft(double* re, double* im, int n);
int WriteFloats(const double* values, int n, std::FILE* file);
int ReadValues64(double* values, int n, std::FILE* file);
int WriteValues64(const double* values, int n, std::FILE* file);
void MoveToPlotPoint(double dx, double dy);
void LineToPlotPoint(double dx, double dy);
void SetPlotFontPointSize(int kind, int points);
int ScaleXToDevice(double x);
void SetPlotPenColorIndex(int index);
// Line-walk callback of dotted lines: one pixel every dot period (the period of the output).
void PlotDottedPixel(int x, int y, HDC dc);
void ResetTextLabelRecord(TextLabelRecord* label);
void ResetMeasureResultRecords();
void SortDoubles(double* values, int n);
void SortDoublesWithCompanion(double* values, double* other, int n);
int RemoveDuplicatePoints(double* x, double* y, int* n);
double UnwrappedPhase(double re, double im, int unwrap, double* previous, double* offset);
void PadWithBlanks(char* text, int n);
int FormatNumberInWidth(double x, char* text, int digits, int width);
double ClampToFloatRange(double x);
// -1 no number; else the suffix kind: 0 none or unknown, 1 one letter, 3 MEG, MHZ, MIL or RMS, 4 VRMS.
int ParseNumberWithUnitToFloat(const char* text, double* value, int suffixes);
