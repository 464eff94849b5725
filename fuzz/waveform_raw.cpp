// The raw file readers: the SPICE3 reader (text and binary values) and the LTspice reader.
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.raw", data, size, [](const char* path) { ReadSpice3RawFile(path, 1); });
  fuzz::ReadWaveformInput("input.raw", data, size, [](const char* path) { ReadRawFile(path, 1); });
  return 0;
}
