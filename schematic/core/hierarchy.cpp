// Hierarchical schematics. Navigating the hierarchy, the set-aside document and the block files
// come later; the commands reach RunHierarchyCommand and do nothing yet (except the automatic-
// symbol option of the current block), while the menus already follow the hierarchy state.
#include "core/hierarchy.h"
#include <initializer_list>
#include "netlist/blocks.h"
#include "platform/winuser.h"

int gIsHierarchyDocument = 0;
int gHierarchyLevel = 0;
int gPreviousLevelIndex = -1;
int gDocumentSetAside = 0;

namespace {

// Items that may change the shown document: greyed while a lower level is shown.
const UINT kEditingCommands[] = {227, 230, 240, 237, 229, 231, 244, 234, 235, 236, 233, 141, 142,
                                 143, 144, 148, 146, 147, 150, 149, 297, 107, 120, 121, 280, 281,
                                 282, 284, 283, 269, 260, 261, 295, 300, 302, 303, 304};

void Grey(HMENU menu, UINT id, bool greyed) { EnableMenuItem(menu, id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED)); }

}  // namespace

void ResetHierarchyState() {
  gHierarchyLevel = 0;
  gPreviousLevelIndex = -1;
}

void RunHierarchyCommand(HWND /*window*/, HMENU menu, int id) {
  if (id == 304) {
    if (!gCurrentBlock) return;
    UINT state = menu ? GetMenuState(menu, 304, MF_BYCOMMAND) : 0;
    bool checked = state != static_cast<UINT>(-1) && (state & MF_CHECKED);
    gCurrentBlock->autoSymbol = checked ? 0 : 1;
  }
}

void UpdateHierarchyMenu(HMENU menu) {
  Grey(menu, 291, gHierarchyLevel == 0);
  Grey(menu, 292, gHierarchyLevel == 0);
  Grey(menu, 293, gPreviousLevelIndex == -1);
  // Going down needs a selected hierarchy block part; block parts come with the hierarchy files.
  Grey(menu, 290, true);
  Grey(menu, 296, !gIsHierarchyDocument);
  Grey(menu, 300, !gIsHierarchyDocument);
  Grey(menu, 298, gDocumentSetAside && gIsHierarchyDocument && gHierarchyLevel == 0);
}

void UpdateHierarchyEditMenu(HMENU menu, int mode) {
  if (mode == 1) {
    for (UINT id : {103u, 104u, 289u, 296u}) Grey(menu, id, false);
    for (UINT id : kEditingCommands) Grey(menu, id, false);
  } else if (gHierarchyLevel > 0) {
    for (UINT id : kEditingCommands) Grey(menu, id, true);
  }
  bool autoSymbol = gCurrentBlock && gCurrentBlock->autoSymbol && gHierarchyLevel == 0;
  CheckMenuItem(menu, 304, MF_BYCOMMAND | (autoSymbol ? MF_CHECKED : MF_UNCHECKED));
}

void GoToTopLevel() {}
void EnsureHierarchySymbol(HWND /*window*/) {}
