// Hierarchical schematics: the Hierarchy commands, block parts, navigation between the levels and
// the state the menus and panes read.
#pragma once
#include <cstddef>

#include "platform/wintypes.h"

struct SymbolRecord;

extern int gIsHierarchyDocument;  // the shown document is a hierarchy schematic
extern int gHierarchyLevel;       // 0 at the top, 1..3 below it
extern int gPreviousLevelIndex;   // the index shown before the last move; -1 the top
extern int gDocumentSetAside;     // 1 while the document is set aside for a hierarchy schematic

void ResetHierarchyState();
// Frees the registry, the navigation paths and the level cache, then as ResetHierarchyState.
void ClearHierarchyState();
void ResetNavigationStack();
void FreeNavigationStack();
void RunHierarchyCommand(HWND window, HMENU menu, int id);
void UpdateHierarchyMenu(HMENU menu);
void UpdateHierarchyEditMenu(HMENU menu, int mode);
// A lower hierarchy level is view only: 1 when the command leaves the shown document as it is
// (and may run there), else 0.
int CommandAllowedWhenViewOnly(int id);
// 1 when a lower level is shown and the command would change it.
int CommandRefusedAtThisLevel(int id);
void EnsureHierarchySymbol(HWND window);
// Command 302: the block's generated symbol through the symbol dialog when it has the automatic flag.
void EditHierarchySymbolCommand(HWND window);

// The block symbol of a chosen hierarchy file (link kind 3, the file as its link file): 1, or 0.
int ChooseHierarchyBlockSymbol(HWND window, SymbolRecord* symbol);
// The chosen block symbol entered in the symbols in use and made the part to place: 1, or 0.
int InsertHierarchyBlockPart(HWND window);

// The hierarchy file shown in the document's place (the document set aside once). The rule by
// which the file was found (1..6; above 3 the path was replaced by the one found); 0 when it was
// not found (nothing changed); -1 when it could not be read (the top document is shown again).
int OpenHierarchyFileInPlace(char* path, size_t size);
int OpenHierarchySchematic(HWND window);
void CloseHierarchySchematic(HWND window);
int SaveAsHierarchicalSchematic(HWND window);
void ListAllHierarchyFiles(HWND window);

// Navigation: Down into the selected block part, to a level (0 the top), Up, Top, Previous.
int OpenHierarchyBlockSchematic();
int GoToHierarchyLevel(int n);
void GoUpHierarchy();
void GoToTopLevel();
void GoToPreviousLevel();
int PushHierarchyLevel();
int PreviousLevelNumber();

// Read-only views of the navigation state.
int HierarchyCurrentIndex();
int HierarchyHighestIndex();
int HierarchyCachedIndex();
const char* HierarchyStackPath(int index);
