// The schematic-to-netlist compiler fed a crafted document: the input is opened as a schematic
// and compiled to its netlist, as Run (F9) does. Whatever text the document's fields hold, every
// card of the netlist is one line of printable text: a field that could break a card into lines
// would hand the simulator cards the editor never wrote.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/documents.h"
#include "core/filecommands.h"
#include "core/schreader.h"
#include "fuzz_support.h"
#include "netlist/netlist.h"
#include "schematic_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupSchematicEditor();
  return 0;
}

namespace {

// Tabs and the line ends themselves are the only control characters a netlist line may hold.
void CheckNetlist(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\t' || c >= 0x20) continue;
    std::fprintf(stderr, "netlist byte %zu is control character 0x%02X:\n%s\n", i, c, text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  fuzz::FreshDocument();
  const std::string name = fuzz::WriteInput("input.qvc", data, size);
  SetDocumentName(name.c_str());
  if (ReadSchematicTextFile(name.c_str(), 1, 0) == 1) {
    std::remove(gCompanionNames.netlist);
    if (CompileNetlist(1) > 0) CheckNetlist(gCompanionNames.netlist);
  }
  fuzz::FreshDocument();
  fuzz::EndInput();
  return 0;
}
