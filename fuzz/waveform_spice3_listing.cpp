// The listing reader of the SPICE3 family (its print tables and directives), with the raw or
// PROBE file it may name.
#include "data/calc.h"
#include "data/expressions.h"
#include "data/spice3listing.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  ResetCalcDefinitions();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.out", data, size, [](const char* path) { ReadXrozadAisting(path); });
  // Parameters a listing defines belong to its document.
  ClearUserParameters();
  ResetCalcDefinitions();
  return 0;
}
