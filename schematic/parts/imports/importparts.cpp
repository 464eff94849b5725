#include "parts/imports/importparts.h"

#include <cstdio>

#include "core/folders.h"
#include "parts/symbols/symbollibrary.h"

namespace {

// The library set aside before is made current again as it was (its index stays the one that
// was loaded), or the default library when none was set aside.
void RestorePreviousLibrary(bool toDefault) {
  CloseSymbolLibrary();
  if (toDefault || !RestoreSavedSymbolLibrary()) OpenDefaultSymbolLibrary();
}

}  // namespace

int LoadModelDatabaseSymbol(const char* name, SymbolRecord* symbol, bool toDefault) {
  SetAsideSymbolLibrary();
  char path[600];
  std::snprintf(path, sizeof path, "%sQUORVELL.SYM", gProgramFolder);
  SetSymbolLibraryPath(path, "QUORVELL.SYM");
  if (!OpenSymbolLibrary()) {
    RestorePreviousLibrary(toDefault);
    return -1;
  }
  const SymbolRecord* found = LoadLibrarySymbol(-1, name);
  int result = 0;
  if (found) {
    ClearSymbolRecord(symbol);
    result = CopySymbolRecord(found, symbol) ? 1 : 0;
  }
  RestorePreviousLibrary(toDefault);
  return result;
}
