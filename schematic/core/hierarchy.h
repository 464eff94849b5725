// Hierarchical schematics: the Hierarchy commands and the state the menus and panes read.
#pragma once
#include "platform/wintypes.h"

extern int gIsHierarchyDocument;  // the shown document is a hierarchy schematic
extern int gHierarchyLevel;       // 0 at the top
extern int gPreviousLevelIndex;   // -1 when there is no previous level
extern int gDocumentSetAside;     // 1 while the document is set aside for a hierarchy schematic

void ResetHierarchyState();
void RunHierarchyCommand(HWND window, HMENU menu, int id);
void UpdateHierarchyMenu(HMENU menu);
void UpdateHierarchyEditMenu(HMENU menu, int mode);
void GoToTopLevel();
void EnsureHierarchySymbol(HWND window);
