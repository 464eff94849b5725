// The CSDF reader.
#include "data/csdf.h"
#include "waveform_support.h"

// Hands each input to ReadCsdfFile as a file on disk, with ReadWaveformInput doing the read-back
// and clean-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.csd", data, size, [](const char* path) { ReadCsdfFile(path, 1); });
  return 0;
}
