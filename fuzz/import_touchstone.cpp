// The Touchstone import: the reader (Y and Z data converted to S) and both subcircuit writers; the
// first byte of the input chooses a one-port or a two-port file name.
#include "core/strings.h"
#include "fuzz_support.h"
#include "parts/imports/importparts.h"
#include "parts/imports/touchstone.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string path = fuzz::WriteInput(size > 0 && (data[0] & 1) ? "input.s1p" : "input.s2p", data, size);
  CopyText(gTouchstoneImport.path, path.c_str(), sizeof gTouchstoneImport.path);
  if (LoadTouchstoneForImport() > 0) {
    int result = 0;
    WrittenText(gTouchstoneImport.valuesPerPoint == 3 ? WriteOnePortSubcircuit : WriteTwoPortSubcircuit, "FUZZ", &result);
  }
  ResetTouchstoneImport();
  fuzz::EndInput();
  return 0;
}
