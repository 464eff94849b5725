// The frame every measuring routine shares: the vectors of one run, the loop over the runs that
// stores one result per run, and the helpers the kinds' routines use around it.
#pragma once
#include <functional>
#include <vector>

#include "data/storeview.h"
#include "viewer/measure.h"

struct MeasureRunData {
  int run = 0;          // 1-based run number
  int resultIndex = 0;  // results stored so far: the index into value variables
  DataVector* yVector = nullptr;
  StoredValues x, y;  // where the store keeps them, copied only where written to
  int n = 0;            // the smaller of the two point counts
  // The set-up's value1, value2, xFrom and xTo, each replaced by this result's value of the
  // value variable loaded into its slot (0 to 3 in that order).
  double value1 = 0, value2 = 0, xFrom = 0, xTo = 0;
};

// 1 with the run's value in *out, 0 when the run gives none.
using MeasureRunFn = std::function<int(MeasureRunData& run, double* out)>;

// For runs 1 .. the class's highest run of the analysis shown: the Y vector of the set-up's Y
// variable and its X vector are read and handed to compute; the values are saved under the
// set-up's name. caseCount is set; the result is SaveMeasureResults'. With tableFallback, a run
// without its own Y vector takes run 1's when that one has no X vector (a single table).
int RunMeasureLoop(MeasureSetup* setup, int dataClass, const MeasureRunFn& compute, bool tableFallback = false);
// Writes the default result name (cut to 31 characters) when the set-up has none.
void MakeDefaultResultName(MeasureSetup* setup, const char* pattern, const char* a, const char* b = nullptr);
// The values of a vector; 0 when it has none or cannot be read.
int ReadRunVector(DataVector* v, StoredValues* out);
