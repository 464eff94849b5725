// The text editor's model search: a model or subcircuit copied out of a library with its comments.
// The first byte of the input picks the kind searched for (model, subcircuit, either) and the name
// comes from the input's first line; the rest is the library.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "texteditor/editor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::BeginInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t end = text.find('\n');
  const std::string name = text.substr(0, std::min<std::size_t>(end, 60));
  const std::string library = end == std::string::npos ? std::string() : text.substr(end + 1);
  const std::string path =
      fuzz::WriteInput("lib.lib", reinterpret_cast<const uint8_t*>(library.data()), library.size());
  std::snprintf(ved::gLibraryPath, sizeof ved::gLibraryPath, "%s", path.c_str());
  std::snprintf(ved::gModelName, sizeof ved::gModelName, "%s", name.c_str());
  ved::gModelKind = data[0] % 3;
  if (ved::ExtractLibraryModel() == 1) {
    std::error_code ignored;
    const std::filesystem::path copy = ved::gModelFilePath;
    std::filesystem::remove(copy, ignored);
    std::filesystem::remove(copy.parent_path(), ignored);
  }
  fuzz::EndInput();
  return 0;
}
