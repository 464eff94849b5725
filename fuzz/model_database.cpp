// The model database readers: the main index, a library's index checked against its data file,
// the model records read and written as SPICE text, the index of all models and the hand-over
// file. An input is up to five files one after the other, each ended by the line "#FILE#":
// QUORVELL.MXM, LIB.KRX, LIB.KRB, QUORVELL.MXA and KRBSELMODEL.INF (missing parts are no file).
#include <string_view>

#include "fuzz_support.h"
#include "parts/modeldb/modeldb.h"

namespace {

constexpr std::string_view kFileMark = "\n#FILE#\n";
const char* const kNames[] = {"QUORVELL.MXM", "LIB.KRX", "LIB.KRB", "QUORVELL.MXA", "KRBSELMODEL.INF"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string folder = fuzz::ScratchFolder() + "/";
  size_t start = 0;
  for (const char* name : kNames) {
    const std::string path = folder + name;
    if (start > size) {
      std::remove(path.c_str());
      continue;
    }
    size_t end = input.find(kFileMark, start);
    if (end == std::string_view::npos) end = size;
    fuzz::WriteInput(name, data + start, end - start);
    start = end + kFileMark.size();
  }

  CloseModelDatabase();
  ResetModelDatabaseReader();
  LoadMainIndex(folder.c_str());
  SetLibraryFilePaths(folder.c_str(), "LIB");
  if (LoadLibraryIndex() == 1) {
    CountDuplicateModels();
    FILE* sink = std::fopen("/dev/null", "w");
    for (int m = 0; m < gModelIndex.count && m < 64; ++m) {
      SetSkipProtectedModelText(m & 1);
      WriteModelText(m, sink);
    }
    WriteLibraryIndexTable(sink);
    std::fclose(sink);
  }
  LoadIndexAll(folder.c_str());
  std::snprintf(gModelSelectionPath, sizeof gModelSelectionPath, "%sKRBSELMODEL.INF", folder.c_str());
  ReadModelSelectionFile();
  fuzz::EndInput();
  return 0;
}
