// The audio wave file reader.
#include "data/wavefile.h"
#include "waveform_support.h"

// Hands each input to ReadWaveFile as a file on disk, with ReadWaveformInput doing the read-back
// and clean-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.wav", data, size, [](const char* path) { ReadWaveFile(path); });
  return 0;
}
