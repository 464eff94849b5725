// Symbol libraries: the current library with its index and symbol cache, the default library,
// a library set aside by a dialog, the application symbols and the library menu commands.
#include "parts/symbols/symbollibrary.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/folders.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symboltable.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/winuser.h"

// Descriptors are passed around by plain assignment, so two of them can hold the same entries and
// modelLibraryPath pointers. The state says who frees them: CloseSymbolLibrary frees only in
// LIBRARY_STATE_USER and merely forgets the pointers in the other states.
SymbolLibrary gSymbolLibrary = {};
char gSymbolIndexPath[260] = "";
SymbolLibraryIndexEntry*& gSymbolLibraryIndex = gSymbolLibrary.entries;
SymbolLibrary gSavedSymbolLibrary = {};
SymbolLibrary gDefaultSymbolLibrary = {};
char gLastChosenSymbolLibrary[256] = "";
// Records of their own, outside any index cache, so they stay loaded after the library they came
// from is closed.
SymbolRecord* gApplicationSymbols[APPLICATION_SYMBOL_COUNT] = {};
// Position i here names gApplicationSymbols[i]: index 3 is "V+". The order matters, because
// GetApplicationSymbol is asked for a symbol by number.
const char* const kApplicationSymbolNames[APPLICATION_SYMBOL_COUNT] = {
    "0", "PINL", "PINR", "V+", "V-", "VAMM", "VAMMH", "LABELL", "LABELR", "LABELT", "LABELB",
    "LABELL2", "LABELR2", "LABELT2", "LABELB2"};

namespace {

constexpr const char* kSymbolsPrefix = "[Symbols]";

// Forgets the pointers without freeing them, so whatever they hold must already be freed or be
// held by another descriptor. The file status is left as it was, and sortByName goes back to 1.
void EmptyDescriptor(SymbolLibrary* library) {
  library->displayName[0] = 0;
  library->filePath[0] = 0;
  library->state = LIBRARY_STATE_NONE;
  library->symbolCount = 0;
  library->sortByName = 1;
  library->modelLibraryPath = nullptr;
  library->entries = nullptr;
}

// "[Symbols]\" or "[Symbols]/" at the start of a path.
bool HasSymbolsPrefix(const char* path) {
  const size_t n = std::strlen(kSymbolsPrefix);
  return strncasecmp(path, kSymbolsPrefix, n) == 0 && (path[n] == '\\' || path[n] == '/');
}

// Cuts at the last separator of either kind: "libs\a/b.sym" gives "b.sym". A path that ends in a
// separator gives an empty string, which SetSymbolLibraryPath takes as a folder.
const char* FileNamePart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  if (backslash > slash) slash = backslash;
  return slash ? slash + 1 : path;
}

void DeriveIndexPath() {
  CopyText(gSymbolIndexPath, gSymbolLibrary.filePath, sizeof(gSymbolIndexPath));
  // The dot is searched for in the file name alone, so "libs.old/parts" becomes
  // "libs.old/parts.IDX" and "libs/parts.sym" becomes "libs/parts.IDX".
  char* name = const_cast<char*>(FileNamePart(gSymbolIndexPath));
  char* dot = std::strrchr(name, '.');
  if (dot) *dot = 0;
  const size_t length = std::strlen(gSymbolIndexPath);
  // The 5 bytes are ".IDX" and its terminator. A path of 255 characters, the longest that filePath
  // holds, still fits: 255 + 5 = 260.
  if (length + 5 <= sizeof(gSymbolIndexPath)) std::memcpy(gSymbolIndexPath + length, ".IDX", 5);
}

bool EntryInRange(int n) { return n >= 0 && n < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; }

// Whether the set-aside descriptor is the library d: the same index in memory, or, for a library
// without symbols (which holds no index), the same file. A new library is empty until its first
// symbol is saved, and it must come back after a dialog set it aside as any other does.
bool IsSavedLibrary(const SymbolLibrary& d) {
  if (d.entries) return gSavedSymbolLibrary.entries == d.entries;
  return gSavedSymbolLibrary.state == LIBRARY_STATE_USER && !gSavedSymbolLibrary.entries && d.filePath[0] &&
         std::strcmp(gSavedSymbolLibrary.filePath, d.filePath) == 0;
}

}  // namespace

void ResetSymbolLibraryState() {
  EmptyDescriptor(&gSymbolLibrary);
  std::memset(&gSymbolLibrary.fileStatus, 0, sizeof(gSymbolLibrary.fileStatus));
  gSymbolIndexPath[0] = 0;
}

// Sets only the names; OpenSymbolLibrary does the reading. The descriptor is emptied first, so the
// library must be closed already, and neither path nor name may point into gSymbolLibrary, whose
// texts are gone before they are read.
void SetSymbolLibraryPath(const char* path, const char* name) {
  EmptyDescriptor(&gSymbolLibrary);
  const bool hasName = name && name[0];
  if (path && path[0]) {
    // Only a bare file name after the prefix is resolved: with gSymbolsFolder "/sym/",
    // "[Symbols]\a.sym" becomes "/sym/a.sym", while "[Symbols]\sub\a.sym" is kept as written. The
    // folder text has to bring its own closing separator.
    if (HasSymbolsPrefix(path) && std::strchr(path + std::strlen(kSymbolsPrefix) + 1, '/') == nullptr &&
        std::strchr(path + std::strlen(kSymbolsPrefix) + 1, '\\') == nullptr) {
      char resolved[1024];
      std::snprintf(resolved, sizeof(resolved), "%s%s", gSymbolsFolder, path + std::strlen(kSymbolsPrefix) + 1);
      CopyText(gSymbolLibrary.filePath, resolved, sizeof(gSymbolLibrary.filePath));
    } else {
      CopyText(gSymbolLibrary.filePath, path, sizeof(gSymbolLibrary.filePath));
    }
    const char* fileName = FileNamePart(path);
    if (!hasName) CopyText(gSymbolLibrary.displayName, fileName, sizeof(gSymbolLibrary.displayName));
    // Path "libs/" with name "a.sym" gives the file path "libs/a.sym"; when the path already has a
    // file name, name changes only what is displayed.
    if (hasName && fileName[0] == 0) {
      const size_t length = std::strlen(gSymbolLibrary.filePath);
      CopyText(gSymbolLibrary.filePath + length, name, sizeof(gSymbolLibrary.filePath) - length);
    }
    if (hasName) CopyText(gSymbolLibrary.displayName, name, sizeof(gSymbolLibrary.displayName));
  } else if (hasName) {
    CopyText(gSymbolLibrary.displayName, name, sizeof(gSymbolLibrary.displayName));
    CopyText(gSymbolLibrary.filePath, name, sizeof(gSymbolLibrary.filePath));
  }
  DeriveIndexPath();
}

// The start-up libraries are opened quietly: their absence is reported once, by the caller, as
// "Default symbols not available" rather than as one box per missing file.
static int OpenSymbolLibraryFile(int reportMissing) {
  gSymbolLibrary.state = LIBRARY_STATE_NONE;
  gSymbolLibrary.symbolCount = 0;
  gSymbolLibrary.modelLibraryPath = nullptr;
  gSymbolLibrary.entries = nullptr;
  struct stat info;
  FILE* file = std::fopen(gSymbolLibrary.filePath, "rb");
  if (!file || stat(gSymbolLibrary.filePath, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (file) std::fclose(file);
    if (reportMissing) ShowInfoMessage("Cannot open symbol library file: \n%s", gSymbolLibrary.filePath);
    return 0;
  }
  std::fclose(file);
  gSymbolLibrary.state = LIBRARY_STATE_USER;
  GetSymbolFileStatus(gSymbolLibrary.filePath, &gSymbolLibrary.fileStatus);
  DeriveIndexPath();
  if (!ReadSymbolLibraryIndex(&gSymbolLibrary)) {
    // Freed here because the state falls back to NONE, and CloseSymbolLibrary would then skip it.
    FreeIfNotNull(gSymbolLibrary.modelLibraryPath);
    gSymbolLibrary.modelLibraryPath = nullptr;
    gSymbolLibrary.state = LIBRARY_STATE_NONE;
    return 0;
  }
  return 1;
}

int OpenSymbolLibrary() { return OpenSymbolLibraryFile(1); }

// The entries stay, so LoadLibrarySymbol can read a symbol again later, but pointers it gave out
// before are no longer valid.
void FreeCachedLibrarySymbols() {
  if (!gSymbolLibrary.entries) return;
  for (int i = 0; i < gSymbolLibrary.symbolCount; i++) {
    FreeSymbolRecord(gSymbolLibrary.entries[i].cachedSymbol);
    gSymbolLibrary.entries[i].cachedSymbol = nullptr;
  }
}

void CloseSymbolLibrary() {
  if (gSymbolLibrary.state == LIBRARY_STATE_USER) {
    // Done before the freeing: the test compares the entries pointers, and a saved copy of this
    // library would otherwise keep pointers to freed memory.
    if (IsSavedLibrary(gSymbolLibrary)) EmptyDescriptor(&gSavedSymbolLibrary);
    FreeCachedLibrarySymbols();
    FreeIfNotNull(gSymbolLibrary.entries);
    FreeIfNotNull(gSymbolLibrary.modelLibraryPath);
  }
  EmptyDescriptor(&gSymbolLibrary);
}

int OpenSymbolsFolderLibrary(const char* fileName) {
  CloseSymbolLibrary();
  char display[256];
  std::snprintf(display, sizeof(display), "%s\\%s", kSymbolsPrefix, fileName ? fileName : "");
  // Given as name too, so that the display name keeps the prefix; LoadLibrarySymbol looks for it
  // there when it records where a symbol came from.
  SetSymbolLibraryPath(display, display);
  return OpenSymbolLibrary();
}

int OpenDefaultSymbolLibrary() {
  if (gSymbolLibrary.state == LIBRARY_STATE_DEFAULT) return 1;
  CloseSymbolLibrary();
  if (gDefaultSymbolLibrary.entries) {
    gSymbolLibrary = gDefaultSymbolLibrary;
    gSymbolLibrary.state = LIBRARY_STATE_DEFAULT;
    DeriveIndexPath();
    return 1;
  }
  char path[600];
  std::snprintf(path, sizeof(path), "%sdefault.sym", gProgramFolder);
  SetSymbolLibraryPath(path, nullptr);
  // Must follow SetSymbolLibraryPath, which sets it back to 1.
  gSymbolLibrary.sortByName = 0;
  if (!OpenSymbolLibraryFile(0)) return 0;
  // No longer LIBRARY_STATE_USER, so closing it frees nothing and the index stays loaded for
  // gDefaultSymbolLibrary.
  gSymbolLibrary.state = LIBRARY_STATE_DEFAULT;
  gDefaultSymbolLibrary = gSymbolLibrary;
  return 1;
}

// Both descriptors then share one index. CloseSymbolLibrary empties the saved one when it frees
// that index.
void SaveCurrentSymbolLibrary() {
  if (gSymbolLibrary.state == LIBRARY_STATE_USER) gSavedSymbolLibrary = gSymbolLibrary;
}

int SetAsideSymbolLibrary() {
  const int user = gSymbolLibrary.state == LIBRARY_STATE_USER;
  SaveCurrentSymbolLibrary();
  EmptyDescriptor(&gSymbolLibrary);
  return user;
}

// Overwrites the current descriptor without freeing it, so that one has to be closed or empty. The
// saved descriptor keeps its copy until the library is closed. Gives 0 and changes nothing when no
// library waits.
int RestoreSavedSymbolLibrary() {
  const bool emptyLibrary = gSavedSymbolLibrary.state == LIBRARY_STATE_USER && gSavedSymbolLibrary.filePath[0];
  if (!gSavedSymbolLibrary.entries && !emptyLibrary) return 0;
  gSymbolLibrary = gSavedSymbolLibrary;
  DeriveIndexPath();
  return 1;
}

void BringBackSymbolLibrary(int restoreSaved) {
  // When the current user library is itself the saved one, closing empties the saved slot and the
  // default library is opened.
  CloseSymbolLibrary();
  if (!restoreSaved || !RestoreSavedSymbolLibrary()) OpenDefaultSymbolLibrary();
}

void UseKeptSymbolLibrary(const SymbolLibrary* kept) {
  if (!kept) return;
  gSymbolLibrary = *kept;
  gSymbolLibrary.state = LIBRARY_STATE_KEPT;
  DeriveIndexPath();
}

// Compares without regard to case and gives the first match, or -1 for a null name, no index or no
// match. Once a symbol is loaded, the name in its record counts instead of the one in the index.
int FindSymbolInLibrary(const char* name) {
  if (!name || !gSymbolLibrary.entries) return -1;
  for (int i = 0; i < gSymbolLibrary.symbolCount; i++) {
    const SymbolLibraryIndexEntry& entry = gSymbolLibrary.entries[i];
    const char* entryName = entry.cachedSymbol ? entry.cachedSymbol->name : entry.name;
    if (strcasecmp(entryName, name) == 0) return i;
  }
  return -1;
}

int LoadSymbolAtIndex(int n, const char* name, SymbolRecord* record) {
  if (n < 0 || !record || !EntryInRange(n)) return 0;
  FILE* file = std::fopen(gSymbolLibrary.filePath, "rb");
  if (!file) {
    ShowErrorMessage(0, "Cannot open symbol library file:\n%s", gSymbolLibrary.filePath);
    return 0;
  }
  const SymbolLibraryIndexEntry& entry = gSymbolLibrary.entries[n];
  struct stat info;
  // fseek accepts offsets past the end of a file, so an index that no longer fits the library is
  // caught by comparing with the size.
  const bool inside = fstat(fileno(file), &info) == 0 && entry.position >= 0 && entry.position <= info.st_size;
  if (!inside || std::fseek(file, static_cast<long>(entry.position), SEEK_SET) != 0) {
    std::fclose(file);
    ShowInfoMessage("Error searching symbol library file:\ninvalid position pointer.");
    return 0;
  }
  const int result = ParseSymbolText(file, record, name && name[0] ? name : entry.name, entry.description);
  std::fclose(file);
  return result;
}

// A negative n means a lookup by name. The record stays owned by the index entry, so callers must
// not free it; a second call for the same symbol gives the same pointer.
SymbolRecord* LoadLibrarySymbol(int n, const char* name) {
  if (n < 0) n = FindSymbolInLibrary(name);
  if (!EntryInRange(n)) return nullptr;
  SymbolLibraryIndexEntry& entry = gSymbolLibrary.entries[n];
  if (entry.cachedSymbol) return entry.cachedSymbol;
  SymbolRecord* record = NewSymbolRecord();
  if (!record) return nullptr;
  if (!LoadSymbolAtIndex(n, name, record)) {
    FreeSymbolRecord(record);
    return nullptr;
  }
  // Symbols of the default library get no symbolFile. For others the prefixed display name is
  // preferred to the resolved path: "[Symbols]\a.sym" is stored as such.
  if (gSymbolLibrary.state != LIBRARY_STATE_DEFAULT && !record->symbolFile && gSymbolLibrary.displayName[0])
    record->symbolFile = DuplicateString(HasSymbolsPrefix(gSymbolLibrary.displayName) ? gSymbolLibrary.displayName
                                                                                      : gSymbolLibrary.filePath);
  FreeIfNotNull(record->linkFile);
  record->linkFile = DuplicateString(gSymbolLibrary.modelLibraryPath);
  entry.cachedSymbol = record;
  return record;
}

// Unlike LoadLibrarySymbol it refuses a negative n and leaves the cache as it is. A cached record
// is copied, so the file is read only for symbols not loaded yet.
int CopyLibrarySymbol(int n, const char* name, SymbolRecord* record) {
  if (n < 0 || !record || !EntryInRange(n)) return 0;
  if (gSymbolLibrary.entries[n].cachedSymbol) {
    ClearSymbolRecord(record);
    return CopySymbolRecord(gSymbolLibrary.entries[n].cachedSymbol, record);
  }
  return LoadSymbolAtIndex(n, name, record);
}

// The report flag governs only the messages here; a file that cannot be opened or positioned is
// reported by LoadSymbolAtIndex in any case.
SymbolRecord* FindLibrarySymbol(const char* name, int report) {
  const int n = FindSymbolInLibrary(name);
  if (n < 0) {
    if (report) ShowInfoMessage("%s symbol not in symbol library:\n%s", name ? name : "", gSymbolLibrary.filePath);
    return nullptr;
  }
  SymbolRecord* symbol = LoadLibrarySymbol(n, name);
  if (!symbol && report) ShowErrorMessage(0, "Cannot open/read symbol library file:\n%s", gSymbolLibrary.filePath);
  return symbol;
}

SymbolRecord* FindOrLoadSymbol(const char* name, int report) {
  SymbolRecord* inUse = FindSymbolInTable(name, -1);
  if (inUse) return inUse;
  SymbolRecord* symbol = FindLibrarySymbol(name, report);
  if (!symbol) return nullptr;
  int index = -1;
  return AddSymbolToTable(name, symbol, SYMBOL_USE_LIBRARY, &index);
}

// Leaves "app.sym" as the current library when it opens. It can be called again: slots already
// filled are kept and only empty ones are tried.
void LoadApplicationSymbols() {
  CloseSymbolLibrary();
  char path[600];
  std::snprintf(path, sizeof(path), "%sapp.sym", gProgramFolder);
  SetSymbolLibraryPath(path, nullptr);
  gSymbolLibrary.sortByName = 0;
  if (!OpenSymbolLibraryFile(0)) return;
  for (int i = 0; i < APPLICATION_SYMBOL_COUNT; i++) {
    if (gApplicationSymbols[i]) continue;
    const int n = FindSymbolInLibrary(kApplicationSymbolNames[i]);
    if (n < 0) continue;
    // A separate record instead of the one LoadLibrarySymbol caches, because closing the library
    // frees the cache.
    SymbolRecord* record = NewSymbolRecord();
    if (!record) continue;
    if (!LoadSymbolAtIndex(n, kApplicationSymbolNames[i], record)) {
      FreeSymbolRecord(record);
      continue;
    }
    gApplicationSymbols[i] = record;
  }
}

SymbolRecord* GetApplicationSymbol(int i) {
  if (i < 0 || i >= APPLICATION_SYMBOL_COUNT) {
    ShowErrorMessage(0, "Invalid application symbol index specified");
    return nullptr;
  }
  if (!gApplicationSymbols[i]) {
    ShowErrorMessage(0, "Application symbol %s not loaded", kApplicationSymbolNames[i]);
    return nullptr;
  }
  int index = -1;
  return AddSymbolToTable(kApplicationSymbolNames[i], gApplicationSymbols[i], SYMBOL_USE_APPLICATION, &index);
}

namespace {

constexpr char kSymbolFilter[] = "Symbol library files(*.sym)\0*.sym\0All files(*.*)\0*.*\0\0";

int RunLibraryFileDialog(HWND owner, const char* title, char* path, DWORD size, DWORD flags) {
  OPENFILENAME ofn;
  std::memset(&ofn, 0, sizeof(ofn));
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kSymbolFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = size;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "SYM";
  ofn.Flags = flags;
  if (GetOpenFileName(&ofn)) return 1;
  const DWORD error = CommDlgExtendedError();
  if (error != 0) ShowErrorMessage(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
  path[0] = 0;
  return 0;
}

// The text after "%s " quoted; a path holding a double quote cannot be passed safely.
int StartWithQuotedPath(const char* command, const char* path) {
  char line[1200];
  if (std::strchr(path, '"')) {
    ShowErrorMessage(0, "Command: %s failed.\nError code %d", command, 2);
    return 0;
  }
  std::snprintf(line, sizeof(line), "%s \"%s\"", command, path);
  const UINT result = WinExec(line, SW_SHOWNORMAL);
  if (result < 32) {
    ShowErrorMessage(0, "Command: %s failed.\nError code %d", line, static_cast<int>(result));
    return 0;
  }
  return 1;
}

}  // namespace

// path may be null; otherwise it must have room for 512 bytes, the size the last copy assumes.
// Nothing is opened.
int ChooseSymbolLibraryFile(HWND owner, char* path) {
  char buffer[512];
  CopyText(buffer, path ? path : "", sizeof(buffer));
  const int result = RunLibraryFileDialog(owner, "Symbol Library Files", buffer, sizeof(buffer),
                                          OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
  if (path) CopyText(path, result ? buffer : "", 512);
  return result;
}

namespace {

int ChooseLibrary(HWND owner, bool mayStart) {
  // Copies, because closing and setting a new path wipe the descriptor, and the old library may
  // have to be reopened from them.
  char remembered[256];
  CopyText(remembered, gSymbolLibrary.filePath, sizeof(remembered));
  const int rememberedSort = gSymbolLibrary.sortByName;
  char path[256];
  CopyText(path, gLastChosenSymbolLibrary[0] ? gLastChosenSymbolLibrary : gSymbolLibrary.filePath, sizeof(path));
  const DWORD mustExist = mayStart ? 0 : OFN_FILEMUSTEXIST;
  if (!RunLibraryFileDialog(owner, "Select Symbol Library", path, sizeof(path),
                            mustExist | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR))
    return 0;
  struct stat info;
  if (mayStart && ::stat(path, &info) != 0) {
    if (AskQuestion(0, "Symbol library file %s does not exist.\nDo you want to start a new library?", path) != 1)
      return 0;
    // A new empty file, never one made through a (dangling) link under the chosen name.
    if (!CreateEmptyFile(path)) {
      ShowErrorMessage(0, "Cannot create symbol library file:\n%s", path);
      return 0;
    }
  }
  // The questions are all answered here; an earlier return leaves the current library open.
  CloseSymbolLibrary();
  SetSymbolLibraryPath(path, nullptr);
  if (OpenSymbolLibrary()) {
    CopyText(gLastChosenSymbolLibrary, path, sizeof(gLastChosenSymbolLibrary));
  } else {
    gLastChosenSymbolLibrary[0] = 0;
    // The chosen file could not be read, so the earlier library is opened again; its sort order
    // follows, since setting the path resets it. The result is 1 here too, so it does not tell
    // which library is open.
    SetSymbolLibraryPath(remembered, nullptr);
    gSymbolLibrary.sortByName = rememberedSort;
    OpenSymbolLibrary();
  }
  return 1;
}

}  // namespace

int ChooseSymbolLibrary(HWND owner) { return ChooseLibrary(owner, false); }

int ChooseOrStartSymbolLibrary(HWND owner) { return ChooseLibrary(owner, true); }

int OpenSymbolLibraryInTextEditor(HWND owner) {
  char path[512];
  CopyText(path, gSymbolLibrary.filePath, sizeof(path));
  if (!ChooseSymbolLibraryFile(owner, path)) return 0;
  if (!StartWithQuotedPath(gEditFileCommand, path)) return 0;
  // Edits would move the positions held in the loaded index, so the library is not kept open. The
  // comparison comes before closing, which empties filePath.
  if (strcasecmp(path, gSymbolLibrary.filePath) == 0) CloseSymbolLibrary();
  return 1;
}

int ListSymbolLibraryIndex(HWND owner) {
  if (!ChooseSymbolLibrary(owner)) return 0;
  char listing[300];
  std::snprintf(listing, sizeof(listing), "%s.TXT", gSymbolLibrary.filePath);
  // Written beside the library as a new file and renamed into place, never through a link.
  char scratch[MAX_PATH];
  FILE* file = OpenReplacement(listing, nullptr, scratch, sizeof scratch);
  if (!file) {
    ShowErrorMessage(0, "Cannot open index write file:\n%s", listing);
    return 0;
  }
  std::fprintf(file, "INDEX FOR SYMBOL LIBRARY FILE: %s\n\n", gSymbolLibrary.displayName);
  for (int i = 0; i < gSymbolLibrary.symbolCount && gSymbolLibrary.entries; i++) {
    const SymbolLibraryIndexEntry& entry = gSymbolLibrary.entries[i];
    if (entry.description[0])
      std::fprintf(file, "%4d %-40s   ;%s\n", i, entry.name, entry.description);
    else
      std::fprintf(file, "%4d %s\n", i, entry.name);
  }
  std::fprintf(file, "\nNUMBER OF SYMBOLS IN LIBRARY=%d\n\n", gSymbolLibrary.symbolCount);
  if (!CommitReplacement(file, scratch, listing)) {
    ShowErrorMessage(0, "Cannot open index write file:\n%s", listing);
    return 0;
  }
  return StartWithQuotedPath(gBrowseFileCommand, listing);
}
