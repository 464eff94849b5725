// #TABULATE and #WRITEDATA on a listing: every #TABULATE line of the input is parsed, its names
// collected from the whole input as the listing stream, and every #WRITEDATA line parsed into the
// statement table (nothing is written: the statements are cleared unrun).
#include <cctype>
#include <cstdio>
#include <string>

#include "data/listing.h"
#include "data/tabulate.h"
#include "data/writedata.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  fuzz::ForEachListingLine(data, size, [](const std::string& written, const std::string& upper) {
    if (upper.rfind("#TABULATE", 0) == 0) AddTabulateEntry(upper.c_str());
    else if (upper.rfind("#WRITEDATA", 0) == 0) ParseWriteDataDirective(upper.c_str(), written.c_str());
  });
  const std::string path = fuzz::WriteInput("listing.out", data, size);
  gListingFile = std::fopen(path.c_str(), "r");
  if (gListingFile) {
    RunTabulateDirectives();
    std::fclose(gListingFile);
    gListingFile = nullptr;
  }
  FreeTabulateList();
  ClearWriteDataEntries();
  fuzz::ReadBackEveryVector();
  for (int c = 0; c < 4; ++c) ClearDataClass(c);
  fuzz::EndInput();
  return 0;
}
