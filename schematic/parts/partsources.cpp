// The source of the Insert Part dialog whose own chooser comes later: user part files. Until it
// exists it says plainly that it has nothing to offer.
#include "core/messages.h"
#include "parts/insertpart.h"

int OpenUserPartDialog(HWND /*owner*/, SymbolRecord* /*symbol*/) {
  ShowInfoMessage("There are no user part files to offer");
  return 0;
}

