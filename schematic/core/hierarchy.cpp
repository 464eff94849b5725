// Hierarchical schematics: block parts placed from hierarchy files, the hierarchy file shown in the
// document's place, and navigation down into blocks, up, to the top and back, at most three levels
// below the top document. Only the top document is kept whole while a lower level is shown (in the
// document context); the level last left for the top is kept in the level cache.
#include "core/hierarchy.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "core/autosave.h"
#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/filelinks_data.h"
#include "core/hierarchyfiles.h"
#include "core/mainwindow.h"
#include "core/messages.h"
#include "core/schreader.h"
#include "core/startup.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "legacy/legacyfile.h"
#include "editing/placement.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "parts/insertpart.h"
#include "netlist/subcktsymbols.h"
#include "parts/symbols/symboltable.h"
#include "platform/commdlg.h"
#include "platform/resources.h"
#include "platform/winuser.h"

int gIsHierarchyDocument = 0;
int gHierarchyLevel = 0;
int gPreviousLevelIndex = -1;
int gDocumentSetAside = 0;

namespace {

constexpr int kMaxLevels = 3;

struct Navigation {
  int current = -1;               // level - 1; -1 at the top
  int highest = -1;               // the highest index entered since the stack was reset
  char* paths[kMaxLevels] = {};   // the block file opened at each level (owned)
  int cached = -1;                // the index held in the level cache
};
Navigation gNavigation;

// Items that may change the shown document: greyed while a lower level is shown.
const UINT kEditingCommands[] = {227, 230, 240, 237, 229, 231, 244, 234, 235, 236, 233, 141, 142,
                                 143, 144, 148, 146, 147, 150, 149, 297, 107, 120, 121, 280, 281,
                                 282, 284, 283, 269, 260, 261, 295, 300, 302, 303, 304};

void Grey(HMENU menu, UINT id, bool greyed) { EnableMenuItem(menu, id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED)); }

// The commands that leave the shown document as it is: files, pictures, printing, viewing,
// selecting and copying, page and hierarchy navigation, the program's own settings, simulation
// runs and their results, tools on other files, help. A lower level is view only: every other
// command (whatever road it comes by: menu, key, toolbar, context menu) is refused there.
const UINT kViewOnlyCommands[] = {
    100, 101, 124, 103, 104, 273, 274, 310, 311, 275, 272, 270, 271, 105, 106, 123, 108, 109, 115, 116, 117, 118, 119,
    221, 222, 223, 224, 245, 225, 226, 228, 239,
    170, 171, 181, 180, 172, 173, 175, 176, 177, 179, 182,
    112, 113, 114, 289, 290, 291, 292, 293, 296, 298,
    194, 195, 198, 323, 324,
    201, 204, 213, 208, 209, 210, 211, 202, 203, 205, 206, 215, 216, 214, 325, 326,
    250, 251, 278, 277, 279, 276, 255, 256, 320, 327, 321, 258, 267, 268, 254, 262, 266,
    901, 903, 902, 913, 909, 905, 906};

bool IsHierarchyLink(const FileLink* link) {
  return link && link->kind == FILE_LINK_HIERARCHY && link->path && link->path[0];
}

// The hierarchy file dialog; 1 with the chosen path, 0 for Cancel or a failure (reported).
int ChooseHierarchyFile(HWND window, const char* title, const char* filter, char* path, size_t size) {
  CopyText(path, gHierarchyFilePath, size);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "HQVC";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (GetOpenFileName(&ofn)) return 1;
  const DWORD code = CommDlgExtendedError();
  if (code != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
  return 0;
}

// The live document of a lower level set aside in the level cache (live left empty).
void SaveLevelState() {
  ClearSelection();
  KeepLevelCache();
  gNavigation.cached = gNavigation.current;
}

// The top document kept whole in the document context and the live one left empty, unless it is
// kept already (the live document is then a lower level).
void KeepTopDocument() {
  if (IsDocumentContextKept()) return;
  SaveDocumentContext();
  ClearDocumentContext();
}

// The cached level brought back live in place of whatever is shown.
void RestoreLevelState() {
  KeepTopDocument();
  TakeLevelCache();  // frees the live lower level, if one is shown
  ForgetKeptSimulationBlock();  // it was the block of the last file read, not this level's
  gNavigation.cached = -1;
  const int index = gNavigation.current;
  if (index >= 0 && gNavigation.paths[index]) CopyText(gHierarchyFilePath, gNavigation.paths[index], sizeof gHierarchyFilePath);
  SetDocumentName(gHierarchyFilePath);
  gDocumentUntitled = 0;
  gIsHierarchyDocument = 1;
  gDocumentSetAside = 1;
  ClearSelection();
  RefreshStatusPanes();
  InvalidateSheetWindow();
}

// A failed read leaves no half-read lower level: the top document comes back whole.
void BackToTopAfterFailure() {
  if (IsDocumentContextKept()) RestoreDocumentContext();
  gHierarchyLevel = 0;
  gNavigation.current = -1;
  gDocumentSetAside = 0;
  RefreshStatusPanes();
  InvalidateSheetWindow();
}

void SetStackPath(int index, const char* path) {
  FreeIfNotNull(gNavigation.paths[index]);
  gNavigation.paths[index] = DuplicateString(path);
}

INT_PTR ListAllDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (HierarchyFileEntry* e = gHierarchyFiles.head; e; e = e->next)
        SendDlgItemMessage(dialog, 1026, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->path));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

int HierarchyCurrentIndex() { return gNavigation.current; }
int HierarchyHighestIndex() { return gNavigation.highest; }
int HierarchyCachedIndex() { return gNavigation.cached; }
const char* HierarchyStackPath(int index) {
  return index >= 0 && index < kMaxLevels && gNavigation.paths[index] ? gNavigation.paths[index] : "";
}

void ResetNavigationStack() {
  gNavigation.current = -1;
  gNavigation.highest = -1;
  gNavigation.cached = -1;
  gPreviousLevelIndex = -1;
}

void FreeNavigationStack() {
  for (char*& path : gNavigation.paths) {
    FreeIfNotNull(path);
    path = nullptr;
  }
}

void ResetHierarchyState() {
  gHierarchyLevel = 0;
  ResetNavigationStack();
}

void ClearHierarchyState() {
  FreeHierarchyFiles();
  FreeNavigationStack();
  FreeLevelCache();
  ResetHierarchyState();
}

int PreviousLevelNumber() { return gPreviousLevelIndex + 1; }

int PushHierarchyLevel() {
  if (gHierarchyLevel > kMaxLevels) return 0;
  gPreviousLevelIndex = gNavigation.current;
  gNavigation.current = gHierarchyLevel - 1;
  if (gNavigation.current > gNavigation.highest) gNavigation.highest = gNavigation.current;
  return 1;
}

int ChooseHierarchyBlockSymbol(HWND window, SymbolRecord* symbol) {
  char path[512];
  if (!ChooseHierarchyFile(window, "Insert Hierarchy Schematic Part",
                           "Hierarchy schematic part files(*.hqvc,*.hsc)\0*.hqvc;*.hsc\0", path, sizeof path))
    return 0;
  SymbolRecord read;
  InitSymbolRecord(&read);
  const size_t length = std::strlen(path);
  const bool legacy = length >= 4 && strcasecmp(path + length - 4, ".HSC") == 0;
  if (!(legacy ? ReadHierarchyPartFile(path, &read) : ReadHierarchyPartTextFile(path, &read))) return 0;
  FreeIfNotNull(read.linkFile);
  read.linkFile = DuplicateString(path);
  read.linkKind = FILE_LINK_HIERARCHY;
  if (!read.value[0]) FillNameFromFileBase(path, read.value);
  ClearSymbolRecord(symbol);
  *symbol = read;
  return 1;
}

int InsertHierarchyBlockPart(HWND window) {
  SymbolRecord read;
  InitSymbolRecord(&read);
  if (!ChooseHierarchyBlockSymbol(window, &read)) return 0;
  SymbolRecord* copy = CloneSymbolRecord(&read);
  ClearSymbolRecord(&read);
  if (!copy) return 0;
  const char* name = copy->value[0] ? copy->value : copy->name;
  char key[64];
  CopyText(key, name, sizeof key);
  SymbolRecord* symbol = AddSymbolToTable(key, copy, SYMBOL_USE_GENERATED, nullptr);
  if (!symbol) return 0;
  SetPlacementPartFromSymbol(symbol, symbol->value, nullptr);
  return 1;
}

int OpenHierarchyFileInPlace(char* path, size_t size) {
  char found[512];
  CopyText(found, path, sizeof found);
  const int rule = LocateSchematicFile(found, 1, 1);
  if (rule == 0) return 0;
  if (rule > 3) CopyText(path, found, size);
  KeepTopDocument();
  // Otherwise the live document is a lower level that nothing else holds: the reader frees it.
  CopyText(gHierarchyFilePath, found, sizeof gHierarchyFilePath);
  SetDocumentName(found);
  gDocumentUntitled = 0;
  PathParts parts;
  SplitPath(found, &parts);
  FormatText(gHierarchyBaseFolder, sizeof gHierarchyBaseFolder, "%s%s", parts.drive, parts.folder);
  gLegacyFormat = IsLegacySchematicName(found);
  if (!LoadSchematicByFormat(found, 1, 2)) {
    gLegacyFormat = 0;
    BackToTopAfterFailure();
    return -1;
  }
  gIsHierarchyDocument = 1;
  gDocumentSetAside = 1;
  RefreshStatusPanes();
  InvalidateSheetWindow();
  return rule;
}

int OpenHierarchySchematic(HWND window) {
  char path[512];
  if (!ChooseHierarchyFile(window, "Open Hierarchy Schematic File", "Hierarchy schematic files(*.hqvc,*.hsc)\0*.hqvc;*.hsc\0",
                           path, sizeof path))
    return 0;
  if (OpenHierarchyFileInPlace(path, sizeof path) <= 0) return 0;
  RestartAutoSaveTimer(window);
  return 1;
}

int OpenHierarchyBlockSchematic() {
  PartRecord* part = gSelectedPart;
  if (!part || !IsHierarchyLink(part->modelLink)) return 0;
  if (gHierarchyLevel >= kMaxLevels) return 0;
  FileLink* link = part->modelLink;
  // A file found only under another name or folder: the link takes the path found.
  char path[512];
  CopyText(path, link->path, sizeof path);
  if (LocateSchematicFile(path, 0, 1) > 3) {
    char* copy = DuplicateString(path);
    if (copy) {
      FreeFileLinkPath(link);
      link->path = copy;
      gDocumentModified++;
    }
  }
  const int previousLevel = gHierarchyLevel;
  const int previousIndex = gPreviousLevelIndex;
  gHierarchyLevel++;
  if (!PushHierarchyLevel()) {
    gHierarchyLevel = previousLevel;
    return 0;
  }
  SetStackPath(gNavigation.current, link->path);
  CopyText(path, link->path, sizeof path);
  ClearSelection();
  const int opened = OpenHierarchyFileInPlace(path, sizeof path);
  if (opened > 0) return 1;
  if (opened == 0) {
    // Not found: the move does not happen.
    gHierarchyLevel = previousLevel;
    gNavigation.current = gPreviousLevelIndex;
    gPreviousLevelIndex = previousIndex;
    return 0;
  }
  // The read failed and the top is shown again; go back to the lower level shown before.
  if (previousLevel > 0) GoToHierarchyLevel(previousLevel);
  return 0;
}

int GoToHierarchyLevel(int n) {
  if (n < 0 || n > gNavigation.highest + 1) return 0;
  if (n == 0) {
    if (gHierarchyLevel > 0 && IsDocumentContextKept()) SaveLevelState();
    RestoreDocumentContext();
    gPreviousLevelIndex = gNavigation.current;
    gHierarchyLevel = 0;
    gNavigation.current = -1;
    ClearSelection();
    RefreshStatusPanes();
    InvalidateSheetWindow();
    return 1;
  }
  if (n > kMaxLevels) return 0;
  const int level = gHierarchyLevel, current = gNavigation.current, previous = gPreviousLevelIndex;
  gHierarchyLevel = n;
  PushHierarchyLevel();  // n is within the levels
  if (gNavigation.current != gNavigation.cached || !IsLevelCacheKept()) {
    char path[512];
    CopyText(path, HierarchyStackPath(gNavigation.current), sizeof path);
    const int opened = OpenHierarchyFileInPlace(path, sizeof path);
    if (opened == 0) {
      // Not found: the move does not happen.
      gHierarchyLevel = level;
      gNavigation.current = current;
      gPreviousLevelIndex = previous;
    }
    return opened > 0 ? 1 : 0;
  }
  RestoreLevelState();
  return 1;
}

void GoUpHierarchy() {
  if (gHierarchyLevel > 0) GoToHierarchyLevel(gHierarchyLevel - 1);
}

void GoToTopLevel() {
  if (gHierarchyLevel > 0) {
    GoToHierarchyLevel(0);
    return;
  }
  if (IsDocumentContextKept()) RestoreDocumentContext();
  if (gNavigation.current != -1) gPreviousLevelIndex = gNavigation.current;
  gNavigation.current = -1;
}

void GoToPreviousLevel() {
  if (gPreviousLevelIndex + 1 != gHierarchyLevel) GoToHierarchyLevel(gPreviousLevelIndex + 1);
}

void CloseHierarchySchematic(HWND window) {
  if (gHierarchyLevel > 0) {
    GoUpHierarchy();
    return;
  }
  if (!gIsHierarchyDocument) {
    if (IsDocumentContextKept()) RestoreDocumentContext();
    return;
  }
  if (QuerySaveDocument(window) <= 0) return;
  gIsHierarchyDocument = 0;
  // A document set aside for the hierarchy file comes back instead of being thrown away.
  if (IsDocumentContextKept()) {
    RestoreDocumentContext();
    RefreshStatusPanes();
    InvalidateSheetWindow();
    return;
  }
  NewSchematic();
}

int SaveAsHierarchicalSchematic(HWND window) {
  char path[512];
  CopyText(path, gDocumentPath, sizeof path);
  ReplaceFileExtension(path, "HQVC", sizeof path);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = "Hierarchical schematic files(*.hqvc)\0*.hqvc\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Save As Hierarchical Schematic";
  ofn.lpstrDefExt = "HQVC";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST;
  if (!GetSaveFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "Open error:\nGetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
    return 0;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  gIsHierarchyDocument = 1;
  gSetAsideHierarchyDocument = 1;
  SetDocumentName(path);
  gDocumentUntitled = 0;
  CloseSubcircuitBlock(window);
  gCurrentBlock = gBlockList;
  if (gBlockList) {
    char base[64];
    GetFileBaseName(gDocumentPath, base, sizeof base);
    base[std::strcspn(base, " \t")] = 0;
    CopyText(gBlockList->name, base, sizeof gBlockList->name);
    if (!gBlockList->description || !gBlockList->description[0]) {
      FreeIfNotNull(gBlockList->description);
      gBlockList->description = DuplicateString(gTitleBlock.title);
    }
    gBlockList->autoSymbol = 1;
    EditHierarchySchematicOptions(window);
    if (gBlockList->autoSymbol || !gBlockList->blockSymbol) EditHierarchySymbolCommand(window);
  }
  gDocumentModified++;
  const int result = SaveSchematicFile(path);
  SetCursor(previous);
  RestartAutoSaveTimer(window);
  return result;
}

void ListAllHierarchyFiles(HWND window) {
  CollectHierarchyFiles();
  if (DialogBoxParam(gInstance, "HSC_LISTALL_DLG", window, ListAllDialogProc, 0) == -1) ShowDialogFailedMessage();
}

void RunHierarchyCommand(HWND window, HMENU menu, int id) {
  switch (id) {
    case 295: OpenHierarchySchematic(window); break;
    case 296: CloseHierarchySchematic(window); break;
    case 289: SaveAsHierarchicalSchematic(window); break;
    case 300:
      CloseSubcircuitBlock(window);
      gCurrentBlock = gBlockList;
      EditHierarchySchematicOptions(window);
      break;
    case 297: ControlPartPlacement(window, 1, 297); break;
    case 290: OpenHierarchyBlockSchematic(); break;
    case 291: GoUpHierarchy(); break;
    case 292: GoToTopLevel(); break;
    case 293: GoToPreviousLevel(); break;
    case 298: ListAllHierarchyFiles(window); break;
    case 302: EditHierarchySymbolCommand(window); break;
    case 303:
      if (!gCurrentBlock || !gCurrentBlock->blockSymbol) break;
      if (gCurrentBlock->autoSymbol)
        EditHierarchySymbolDefinition(window);
      else if (EditHierarchyBlockSymbol(window))
        ShowInfoMessage("Hierarchy schematic symbol %s has been updated", gCurrentBlock->blockSymbol->name);
      break;
    case 304: {
      if (!gCurrentBlock) return;
      UINT state = menu ? GetMenuState(menu, 304, MF_BYCOMMAND) : 0;
      bool checked = state != static_cast<UINT>(-1) && (state & MF_CHECKED);
      gCurrentBlock->autoSymbol = checked ? 0 : 1;
      break;
    }
    default: break;
  }
}

void UpdateHierarchyMenu(HMENU menu) {
  Grey(menu, 291, gHierarchyLevel == 0);
  Grey(menu, 292, gHierarchyLevel == 0);
  Grey(menu, 293, gPreviousLevelIndex == -1);
  Grey(menu, 290, !(gSelectedPart && IsHierarchyLink(gSelectedPart->modelLink)));
  Grey(menu, 296, !gIsHierarchyDocument);
  Grey(menu, 300, !gIsHierarchyDocument);
  Grey(menu, 298, gDocumentSetAside && gIsHierarchyDocument && gHierarchyLevel == 0);
}

int CommandAllowedWhenViewOnly(int id) {
  for (UINT allowed : kViewOnlyCommands)
    if (static_cast<int>(allowed) == id) return 1;
  return 0;
}

int CommandRefusedAtThisLevel(int id) { return gHierarchyLevel > 0 && !CommandAllowedWhenViewOnly(id) ? 1 : 0; }

void UpdateHierarchyEditMenu(HMENU menu, int mode) {
  int count = 0;
  const CommandEntry* commands = GetCommandTable(&count);
  if (mode == 1) {
    for (UINT id : {103u, 104u, 289u, 296u}) Grey(menu, id, false);
    for (UINT id : kEditingCommands) Grey(menu, id, false);
    // The other commands a lower level refuses come back with the top level.
    for (int i = 0; i < count; i++)
      if (!CommandAllowedWhenViewOnly(commands[i].id)) Grey(menu, static_cast<UINT>(commands[i].id), false);
  } else if (gHierarchyLevel > 0) {
    for (UINT id : kEditingCommands) Grey(menu, id, true);
    for (int i = 0; i < count; i++)
      if (!CommandAllowedWhenViewOnly(commands[i].id)) Grey(menu, static_cast<UINT>(commands[i].id), true);
  }
  bool autoSymbol = gCurrentBlock && gCurrentBlock->autoSymbol && gHierarchyLevel == 0;
  CheckMenuItem(menu, 304, MF_BYCOMMAND | (autoSymbol ? MF_CHECKED : MF_UNCHECKED));
}

void EditHierarchySymbolCommand(HWND window) {
  if (gCurrentBlock && gCurrentBlock->autoSymbol)
    EditHierarchySymbolDefinition(window);
  else
    EditHierarchySchematicSymbol(window);
}

void EnsureHierarchySymbol(HWND window) {
  if (!gIsHierarchyDocument) return;
  if (!gCurrentBlock) gCurrentBlock = gBlockList;
  CircuitBlock* block = gCurrentBlock;
  if (!block || !block->autoSymbol) return;
  const int pins = CollectBlockIOPins();
  if (!block->blockSymbol || (block->symbolDefinition && block->symbolDefinition->pinCount != pins))
    EditHierarchySymbolDefinition(window);
}
