// The symbol library: its text reader, the single-symbol reader, and the library opened through
// its index. An input holding the line "#INDEX#" is a library (before it) with its index (after
// it); any other input is a library alone, whose index is then built when it opens.
#include <string_view>

#include "fuzz_support.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"

namespace {

constexpr std::string_view kIndexMark = "\n#INDEX#\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t mark = input.find(kIndexMark);
  const size_t librarySize = mark == std::string_view::npos ? size : mark;
  const std::string library = fuzz::WriteInput("input.sym", data, librarySize);
  const std::string index = fuzz::ScratchFolder() + "/input.IDX";
  if (mark != std::string_view::npos) {
    const size_t start = mark + kIndexMark.size();
    fuzz::WriteInput("input.IDX", data + start, size - start);
  } else {
    std::remove(index.c_str());
  }

  SymbolLibraryText text;
  ReadSymbolLibraryText(library.c_str(), &text);
  FreeSymbolLibraryText(&text);
  SymbolRecord single;
  InitSymbolRecord(&single);
  LoadSymbolFromFile(library.c_str(), &single);
  ClearSymbolRecord(&single);

  ResetSymbolLibraryState();
  SetSymbolLibraryPath(library.c_str(), nullptr);
  if (OpenSymbolLibrary())
    for (int n = 0; n < gSymbolLibrary.symbolCount; n++) LoadLibrarySymbol(n, nullptr);
  CloseSymbolLibrary();
  fuzz::EndInput();
  return 0;
}
