// The viewer's settings file: the input as ORVANTIS.INI read by the viewer's settings reader (its
// section, the plot font's face and sizes, the suite's commands), then written back and read once
// more. A key missing from the file keeps the value the previous input left, as a program that
// reads its settings again keeps what it had.
#include <cstdio>

#include "fuzz_support.h"
#include "viewer/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string path = fuzz::WriteInput("ORVANTIS.INI", data, size);
  std::snprintf(gIniFilePath, sizeof gIniFilePath, "%s", path.c_str());
  ReadViewerSettings();
  WriteViewerSettings();
  ReadViewerSettings();
  fuzz::EndInput();
  return 0;
}
