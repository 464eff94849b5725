// The runs file of a multiple run.
#include "data/openfile.h"
#include "data/runs.h"
#include "waveform_support.h"

// Puts the written input's path in gRunsFileName before each read, because ReadRunsFile takes no
// path argument; ReadWaveformInput does the rest.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadWaveformInput("input.RUNS", data, size, [](const char* path) {
    wv::CopyText(gRunsFileName, sizeof gRunsFileName, path);
    ReadRunsFile();
  });
  return 0;
}
