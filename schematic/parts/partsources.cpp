// The sources of the Insert Part dialog whose own choosers come later: user part files and
// hierarchy blocks. Until they exist each says plainly that it has nothing to offer.
#include "core/messages.h"
#include "parts/insertpart.h"

int OpenUserPartDialog(HWND /*owner*/, SymbolRecord* /*symbol*/) {
  ShowInfoMessage("There are no user part files to offer");
  return 0;
}

int ChooseHierarchyBlockSymbol(HWND /*owner*/, SymbolRecord* /*symbol*/) {
  ShowInfoMessage("There are no hierarchy blocks to offer");
  return 0;
}
