// The binary index (".IDX") beside each symbol library: entries with name, value, description,
// pin count and file position, so that a library opens without parsing its symbols.
#pragma once
#include <cstdint>
#include "parts/symbols/symbolrecord.h"

struct SymbolLibrary;

constexpr int MAX_LIBRARY_SYMBOLS = 2000;
constexpr int SYMBOL_INDEX_RESERVED = 280;
constexpr int SYMBOL_FILE_STATUS_SIZE = 296;
constexpr int SYMBOL_INDEX_ENTRY_SIZE = 172;
constexpr int SYMBOL_INDEX_MIN_VERSION = 1000;

// The status of a library file when it was indexed (296 bytes on disk).
struct SymbolFileStatus {
  std::uint32_t attributes;
  std::int64_t creationTime;   // seconds since 1970-01-01 UTC
  std::int64_t accessTime;
  std::int64_t writeTime;
  std::uint32_t size;
  char fileName[260];
};

struct SymbolLibraryIndexEntry {
  char name[32];
  char value[64];
  char description[64];
  std::int64_t position;
  int pinCount;
  SymbolRecord* cachedSymbol;
};

int BuildSymbolLibraryIndex(SymbolLibrary* library);
int ReadSymbolLibraryIndex(SymbolLibrary* library);

// Fills status from the file at path; 0 when the file cannot be examined.
int GetSymbolFileStatus(const char* path, SymbolFileStatus* status);
