// The older binary schematic readers: the input is opened as a legacy document (the header picks
// format 85, 80, 70, a file before 7.00 or version 1), saved as text and the saved file opened
// again, as File Open and Save do; then the block symbol reader of hierarchy files reads it.
#include "core/filecommands.h"
#include "core/schwriter.h"
#include "fuzz_support.h"
#include "legacy/legacyfile.h"
#include "schematic_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupSchematicEditor();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  fuzz::FreshDocument();
  const std::string name = fuzz::WriteInput("input.sch", data, size);
  const std::string saved = fuzz::ScratchFolder() + "/saved.qvc";
  if (OpenSchematicFile(name.c_str(), 0) == 1 && WriteSchematicTextFile(saved.c_str()) == 0)
    OpenSchematicFile(saved.c_str(), 0);
  fuzz::FreshDocument();
  SymbolRecord symbol;
  if (ReadHierarchyPartFile(name.c_str(), &symbol) == 1) ClearSymbolRecord(&symbol);
  fuzz::EndInput();
  return 0;
}
