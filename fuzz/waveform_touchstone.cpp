// The Touchstone reader; the first byte of the input chooses the port count of the file's name.
#include "data/touchstone.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"input.s1p", "input.s2p", "input.S3P", "input.s4p"};
  const char* name = kNames[size > 0 ? data[0] % 4 : 1];
  fuzz::ReadWaveformInput(name, data, size, [](const char* path) { ReadTouchstoneFile(path, 1); });
  return 0;
}
