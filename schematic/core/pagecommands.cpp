// The Page commands. Adding, switching and deleting pages come with the page switch of the
// document; until then the commands are reached from the menu and do nothing, while the menu
// already greys what the page table does not allow.
#include "core/pagecommands.h"
#include "core/pages.h"
#include "platform/winuser.h"

void RunPageCommand(HWND /*window*/, int /*id*/) {}

int RunPageDialog(HWND /*window*/) { return 0; }

void UpdatePageMenuStates(HMENU menu) {
  auto grey = [menu](UINT id, bool greyed) { EnableMenuItem(menu, id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED)); };
  grey(111, false);
  grey(110, gPageCount >= MAX_PAGES);
  grey(112, gCurrentPage <= 0);
  grey(113, gCurrentPage >= gPageCount - 1);
  grey(114, gCurrentPage <= 0);
}
