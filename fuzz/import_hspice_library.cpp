// The HSPICE library section scan.
#include "fuzz_support.h"
#include "parts/imports/hspicelib.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  // The scan takes a path, not a buffer, so the input goes through a file first.
  const std::string path = fuzz::WriteInput("input.lib", data, size);
  ScanHrozadAibrarySections(path.c_str());
  // libFuzzer runs many inputs in one process, so each scan is followed by this call.
  ForgetHrozadAibrarySections();
  fuzz::EndInput();
  return 0;
}
