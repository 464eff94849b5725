// The current symbol library with its index and cache of loaded symbols, the default library
// "default.sym", a library set aside by a dialog, and the application symbols of "app.sym".
#pragma once
#include "parts/symbols/symbolindex.h"
#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

constexpr int APPLICATION_SYMBOL_COUNT = 15;
constexpr int LIBRARY_STATE_NONE = 0;
constexpr int LIBRARY_STATE_USER = 1;
constexpr int LIBRARY_STATE_DEFAULT = 2;
constexpr int LIBRARY_STATE_KEPT = 3;

struct SymbolLibrary {
  char displayName[256];
  char filePath[256];
  int state;
  SymbolFileStatus fileStatus;
  int symbolCount;
  int sortByName;
  char* modelLibraryPath;
  SymbolLibraryIndexEntry* entries;  // the loaded index of this descriptor
};

extern SymbolLibrary gSymbolLibrary;
extern char gSymbolIndexPath[260];
extern SymbolLibraryIndexEntry*& gSymbolLibraryIndex;  // the current library's entries
extern SymbolLibrary gSavedSymbolLibrary;
extern SymbolLibrary gDefaultSymbolLibrary;
extern char gLastChosenSymbolLibrary[256];
extern SymbolRecord* gApplicationSymbols[APPLICATION_SYMBOL_COUNT];
extern const char* const kApplicationSymbolNames[APPLICATION_SYMBOL_COUNT];

void ResetSymbolLibraryState();
void SetSymbolLibraryPath(const char* path, const char* name);
int OpenSymbolLibrary();
void CloseSymbolLibrary();
int OpenSymbolsFolderLibrary(const char* fileName);
int OpenDefaultSymbolLibrary();
void SaveCurrentSymbolLibrary();
// Sets the current library aside (kept as the saved one when it is a user library) and leaves
// none current; gives 1 when a user library was set aside.
int SetAsideSymbolLibrary();
int RestoreSavedSymbolLibrary();
// Closes the current library and makes the set-aside one current again as it was loaded (its
// index is not read anew) when restoreSaved asks for it and one waits, else the default library.
void BringBackSymbolLibrary(int restoreSaved);
// Makes current a library whose index another owner keeps (state 3): closing it frees nothing.
void UseKeptSymbolLibrary(const SymbolLibrary* kept);
int ChooseSymbolLibrary(HWND owner);
// The same, where a name of a file that does not exist yet may be given: after a Yes to the
// question, an empty library file of that name is made and opened (a new library).
int ChooseOrStartSymbolLibrary(HWND owner);
int ChooseSymbolLibraryFile(HWND owner, char* path);
int OpenSymbolLibraryInTextEditor(HWND owner);
int ListSymbolLibraryIndex(HWND owner);

int FindSymbolInLibrary(const char* name);
int LoadSymbolAtIndex(int n, const char* name, SymbolRecord* record);
SymbolRecord* LoadLibrarySymbol(int n, const char* name);
int CopyLibrarySymbol(int n, const char* name, SymbolRecord* record);
SymbolRecord* FindLibrarySymbol(const char* name, int report);
SymbolRecord* FindOrLoadSymbol(const char* name, int report);
void FreeCachedLibrarySymbols();

void LoadApplicationSymbols();
SymbolRecord* GetApplicationSymbol(int i);
