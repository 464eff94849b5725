// Import of one-port and two-port Touchstone files (.s1p, .s2p) as a subcircuit of frequency
// tables: the reader (Y and Z data converted to S) and the subcircuit writers.
#pragma once
#include <cstdio>

#include "platform/wintypes.h"

constexpr int TOUCHSTONE_MAX_POINTS = 8000;

// dataFormat
constexpr int TOUCHSTONE_FORMAT_NONE = 0;
constexpr int TOUCHSTONE_FORMAT_RI = 1;
constexpr int TOUCHSTONE_FORMAT_MA = 2;
constexpr int TOUCHSTONE_FORMAT_DB = 3;
// parameterType
constexpr int TOUCHSTONE_TYPE_NONE = 0;
constexpr int TOUCHSTONE_TYPE_S = 1;
constexpr int TOUCHSTONE_TYPE_Y = 2;
constexpr int TOUCHSTONE_TYPE_Z = 3;

struct TouchstoneImportData {
  char path[512];
  int valuesPerPoint;  // 3 one-port, 9 two-port
  int dataFormat;
  int parameterType;
  double frequencyMultiplier;
  double referenceImpedance;
  int pointCount;
  // 0 the frequency as written, then the pairs of S11, S21, S12, S22 in the file's order; after a
  // Y or Z conversion the pairs are real and imaginary parts of S.
  double* columns[9];
};

extern TouchstoneImportData gTouchstoneImport;

// Reads gTouchstoneImport.path: the point count, or 0 after the messages.
int LoadTouchstoneForImport();
// Releases the value arrays of the last read.
void ResetTouchstoneImport();
// One row of an S-parameter's table (parameter 0 S11, 1 S21, 2 S12, 3 S22 in the file's order):
// frequency in hertz, magnitude and phase in degrees.
void GetTouchstoneTableRow(int point, int parameter, double* frequency, double* magnitude, double* phase);
int WriteOnePortSubcircuit(std::FILE* out, const char* name);
int WriteTwoPortSubcircuit(std::FILE* out, const char* name);
