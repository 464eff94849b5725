// The model-selection hand-over file KRBSELMODEL.INF: the model browser names the model it shows,
// the schematic editor's model selection reads it once and deletes it.
#include <cstring>

#include "parts/modeldb/modeldb.h"
#include "parts/modeldb/modelfile.h"
#include "platform/files.h"
#include "platform/wintext.h"

// Passes one chosen model between two parts of the program through a small fixed-layout file.
// DeleteModelSelectionFile sets the shared path and clears any leftover file, so it or
// UseUserModelSelectionFile has to run before writer and reader can meet in a chosen folder. An
// empty path switches the exchange off: writing then returns 1 and reading returns -1.
char gModelSelectionPath[512] = "KRBSELMODEL.INF";

void DeleteModelSelectionFile(const char* folder) {
  if (!folder) return;
  std::string path = JoinFolder(folder, "KRBSELMODEL.INF");
  if (path.size() >= sizeof gModelSelectionPath) return;
  std::strcpy(gModelSelectionPath, path.c_str());
  char found[sizeof gModelSelectionPath + 32];
  FindFileNoCase(gModelSelectionPath, found, sizeof found);
  if (GetFileAttributes(found) != INVALID_FILE_ATTRIBUTES) DeleteFile(found);
}

void UseUserModelSelectionFile() {
  char folder[512];
  if (GetWindowsDirectory(folder, sizeof folder) == 0) {
    gModelSelectionPath[0] = '\0';
    return;
  }
  DeleteModelSelectionFile(folder);
}

int WriteModelSelectionFile(int library, int model, const char* modelName, const char* libraryFile) {
  if (gModelSelectionPath[0] == '\0') return 1;
  FILE* file = std::fopen(gModelSelectionPath, "wb");
  if (!file) return 1;
  unsigned char raw[MODEL_SELECTION_SIZE] = {};
  for (int i = 0; i < 4; ++i) {
    // Bytes are stored lowest first whatever the machine's order; library 258 becomes 2, 1, 0, 0.
    raw[i] = static_cast<unsigned char>(static_cast<uint32_t>(library) >> (8 * i));
    raw[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(model) >> (8 * i));
  }
  plat::text::CopyBounded(reinterpret_cast<char*>(raw + 8), 128, modelName ? modelName : "");
  plat::text::CopyBounded(reinterpret_cast<char*>(raw + 136), 128, libraryFile ? libraryFile : "");
  int failed = 0;
  if (std::fwrite(raw, 1, 4, file) != 4) failed = 1;
  if (std::fwrite(raw + 4, 1, 4, file) != 4) failed = 2;
  if (std::fwrite(raw + 8, 1, 128, file) != 128) failed = 3;
  if (std::fwrite(raw + 136, 1, 128, file) != 128) failed = 4;
  // Closing flushes buffered data, so a full disk may show only here; an earlier failure code is
  // kept.
  if (std::fclose(file) != 0 && failed == 0) failed = 4;
  return failed;
}

int ReadModelSelectionFile() {
  if (gModelSelectionPath[0] == '\0') return -1;
  char found[sizeof gModelSelectionPath + 32];
  FindFileNoCase(gModelSelectionPath, found, sizeof found);
  FILE* file = std::fopen(found, "rb");
  if (!file) return -1;
  unsigned char raw[MODEL_SELECTION_SIZE];
  size_t got = std::fread(raw, 1, sizeof raw, file);
  std::fclose(file);
  // Deleted before the content is checked, so a damaged or outdated selection is not met again on
  // the next read.
  DeleteFile(found);
  if (got != sizeof raw) return -1;
  int library = LoadInt32(raw);
  int model = LoadInt32(raw + 4);
  char name[128];
  LoadText(name, raw + 8, 128);
  if (library < 0 || model < 0 || library >= gMainIndex.count) return -1;
  // The model number can be checked only once its library is open, because gModelIndex then
  // describes that library.
  if (OpenLibrary(library) != 1 || model >= gModelIndex.count) return -1;
  if (std::strcmp(gModelIndex.entries[model].modelName, name) != 0) return -1;
  // The result is a position in gIndexAll, not the model number within its library; the first
  // match wins.
  for (int i = 0; i < gIndexAll.count; ++i)
    if (gIndexAll.entries[i].library == library && std::strcmp(gIndexAll.entries[i].modelName, name) == 0) return i;
  return -1;
}
