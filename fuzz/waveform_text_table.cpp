// The text table reader; the first byte of the input chooses a .txt file (header detection) or a
// .csv file (none).
#include "data/texttables.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* name = size > 0 && (data[0] & 1) ? "input.csv" : "input.txt";
  fuzz::ReadWaveformInput(name, data, size, [](const char* path) {
    char lines[4][128];
    ReadTextDataFile(path, lines[0], lines[1], lines[2], lines[3]);
  });
  return 0;
}
