// PROBE decimation: the input is decimated with an increment taken from its last byte, and the
// decimated copy is read back as a PROBE file.
#include <string>

#include "data/decimate.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double increment = size > 0 ? (data[size - 1] + 1) * 1e-7 : 1e-6;
  fuzz::ReadWaveformInput("input.sav", data, size, [increment](const char* path) {
    std::string copy = std::string(path) + ".DEC.SAV";
    unsigned long kept = 0;
    if (DecimateProbeFileWithIncrement(path, copy.c_str(), 0.0, increment, &kept) == 0) ReadProbeFile(copy.c_str());
  });
  return 0;
}
