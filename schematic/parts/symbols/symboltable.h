// The symbols a document uses: one table whose entries own their symbol records; parts point
// into it. Purged of unused entries and merged before every save and netlist.
#pragma once
#include "parts/symbols/symbolrecord.h"

constexpr int MAX_SYMBOLS_IN_USE = 1000;

// Kinds of table entries.
constexpr int SYMBOL_USE_LIBRARY = 0;
constexpr int SYMBOL_USE_APPLICATION = 1;
constexpr int SYMBOL_USE_MODEL_DATABASE = 2;
constexpr int SYMBOL_USE_BLOCK = 3;
constexpr int SYMBOL_USE_GENERATED = 4;

struct SymbolUseEntry {
  char name[64];
  int sequenceKey;
  int kind;
  int inUse;
  int sameNameCount;  // earlier entries of the same name (case ignored)
  SymbolRecord* symbol;
};

struct SymbolTable {
  SymbolUseEntry* entries;
  int count;
  int capacity;
  int lastKey;
};

extern SymbolTable gSymbolTable;

int InitSymbolTable(int expectedCount);
int AppendSymbolToTable(const char* name, SymbolRecord* symbol, int kind);
SymbolRecord* AddSymbolToTable(const char* name, SymbolRecord* symbol, int kind, int* indexOut);
SymbolRecord* FindSymbolInTable(const char* name, int index);
SymbolRecord* FindEqualSymbolInTable(const SymbolRecord* symbol);
SymbolRecord* FindSymbolByKey(int key, const char* name);
int FindSymbolTableIndex(const SymbolRecord* symbol);
int UpdateTableEntryName(const SymbolRecord* symbol);
int SetTableSymbolKind(const SymbolRecord* symbol, int kind);
int DeleteTableSymbol(int index);
void MarkSymbolsInUse();
void CompactSymbolTable();
void PurgeUnusedSymbols();
void ReloadSymbolsFromLibraries();
int IsValidSymbolPointer(const SymbolRecord* symbol, int report);
