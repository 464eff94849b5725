// The SPICE listing reader (tables of an output file).
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.out", data, size, [](const char* path) { ReadRozadAisting(path); });
  return 0;
}
