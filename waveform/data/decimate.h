// PROBE decimation: a copy of a current-layout PROBE file that keeps about one record per X
// increment, for files whose blocks are too long to hold. The copy has the layout of the file.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

// Values of the "Decimate Data Setup" dialog, kept between the dialog and the decimation.
struct DecimateSetup {
  double xMinimum;
  double xMaximum;
  int points;
  double increment;
  double windowMinimum;  // read back, not used by the decimation
  double windowMaximum;
};
extern DecimateSetup gDecimateSetup;

// 0 when the decimated file (the name with ".DEC.SAV") was written, its name in nameOut.
int DecimateProbeFile(const char* fileName, double xMinimum, double xMaximum, long long points, char* nameOut,
                      std::size_t nameSize);
// The decimation itself with a given increment, without the dialog (also used by the dialog
// path once the increment is known). Returns 0 or the error code; kept counts the analog
// records kept in the last block.
int DecimateProbeFileWithIncrement(const char* fileName, const char* decimatedName, double xMinimum, double increment,
                                   unsigned long* kept);
int ShowDecimateDialog(HWND owner);
INT_PTR DecimateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
