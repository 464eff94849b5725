// The schematic text reader followed by the writer: the input is opened as a document, saved,
// and the saved file opened again, as File Open and Save do.
#include <cstring>

#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/hierarchy.h"
#include "core/pages.h"
#include "core/schwriter.h"
#include "core/titleblock.h"
#include "fuzz_support.h"
#include "schematic_support.h"
#include "netlist/setup.h"
#include "probe/probe.h"
#include "parts/symbols/symboltable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupSchematicEditor();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  fuzz::FreshDocument();
  // A document that carries a HIERARCHY block is opened as a hierarchy block, the other kind of
  // document of the same format.
  const bool block = std::string_view(reinterpret_cast<const char*>(data), size).find("<HIERARCHY>") !=
                     std::string_view::npos;
  const std::string name = fuzz::WriteInput(block ? "input.hqvc" : "input.qvc", data, size);
  const std::string saved = fuzz::ScratchFolder() + (block ? "/saved.hqvc" : "/saved.qvc");
  if (OpenSchematicFile(name.c_str(), block ? 1 : 0) == 1 && WriteSchematicTextFile(saved.c_str()) == 0)
    OpenSchematicFile(saved.c_str(), block ? 1 : 0);
  fuzz::FreshDocument();
  fuzz::EndInput();
  return 0;
}
