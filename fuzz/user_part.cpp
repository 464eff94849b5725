// The user part file: read whole, read as a preview (header, then the pending netlist), the part's
// symbol, and the part written and read again with its netlist.
#include <string>

#include "fuzz_support.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/userparts/userpartfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string path = fuzz::WriteInput("input.qvp", data, size);
  UserPart part;
  InitUserPart(&part);
  gLoadModelNetlist = 1;
  if (ReadUserPartFile(path.c_str(), &part, 1)) {
    const std::string copy = fuzz::ScratchFolder() + "/copy.qvp";
    if (WriteUserPartFile(&part, copy.c_str()) && gModelNetlistBuffer) AppendNetlistFromBuffer(copy.c_str());
    FreeUserPart(&part);
    ReadUserPartFile(copy.c_str(), &part, 0);
  }
  FreeUserPart(&part);
  if (ReadUserPartHeader(path.c_str(), &part, 0)) {
    LoadPendingNetlist(path.c_str(), &part);
    SymbolRecord symbol;
    InitSymbolRecord(&symbol);
    LoadUserPartSymbol(path.c_str(), &symbol);
    ClearSymbolRecord(&symbol);
  }
  FreeUserPart(&part);
  FreeUserPart(&gUserPartReader);
  ResetUserPartReader();
  gLoadModelNetlist = 1;
  CloseSymbolLibrary();
  fuzz::EndInput();
  return 0;
}
