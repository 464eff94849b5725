// The complex-data text reader.
#include "data/complextext.h"
#include "waveform_support.h"

// Hands each input to ReadComplexTextFile as a file on disk; ReadWaveformInput reads the vectors
// back and empties the store.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.txt", data, size, [](const char* path) { ReadComplexTextFile(path, 1); });
  return 0;
}
