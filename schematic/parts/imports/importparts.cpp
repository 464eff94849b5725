#include "parts/imports/importparts.h"

#include <cstdio>
#include <cstdlib>

#include "core/folders.h"
#include "core/strings.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/userparts/userpartedit.h"

int LoadModelDatabaseSymbol(const char* name, SymbolRecord* symbol, bool toDefault) {
  SetAsideSymbolLibrary();
  char path[600];
  std::snprintf(path, sizeof path, "%sQUORVELL.SYM", gProgramFolder);
  SetSymbolLibraryPath(path, "QUORVELL.SYM");
  if (!OpenSymbolLibrary()) {
    BringBackSymbolLibrary(!toDefault);
    return -1;
  }
  const SymbolRecord* found = LoadLibrarySymbol(-1, name);
  int result = 0;
  if (found) {
    ClearSymbolRecord(symbol);
    result = CopySymbolRecord(found, symbol) ? 1 : 0;
  }
  BringBackSymbolLibrary(!toDefault);
  return result;
}

int EditImportedSubcircuitPart(HWND owner, UserPart* part, const char* name, const SymbolRecord* symbol) {
  CopyText(part->partNumber, name, sizeof part->partNumber);
  CopyText(part->model, name, sizeof part->model);
  CopyText(part->symbolName, symbol->name, sizeof part->symbolName);
  CopyText(part->spiceDevice, "X", sizeof part->spiceDevice);
  part->netlistState = 1;
  part->symbolEmbedded = 1;
  // The model is appended to the file saved. The dialog's netlist field starts empty: nothing of
  // an earlier netlist is saved with it.
  ResetUserPartReader();
  return CopySymbolRecord(symbol, &part->symbol) && EditUserPart(owner, part, symbol) == 1 ? 1 : 0;
}

int AppendImportedNetlist(const char* path, const std::string& netlist, bool blankLineAfter) {
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return 0;
  std::fputs("\n*$STARTNETLIST\n", file);
  std::fputs(netlist.c_str(), file);
  std::fputs("*$ENDNETLIST\n", file);
  if (blankLineAfter) std::fputs("\n", file);
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written ? 1 : 0;
}

std::string WrittenText(int (*write)(std::FILE* out, const char* name), const char* name, int* result) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) {
    *result = 0;
    return "";
  }
  *result = write(out, name);
  // A writer that failed to reach its source has closed the stream already.
  if (*result != 0) std::fclose(out);
  std::string text(buffer ? buffer : "", size);
  std::free(buffer);
  return text;
}
