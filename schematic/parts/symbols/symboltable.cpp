// The symbols in use: the document's table of symbol records, their merging and purging, and the
// reload of every symbol in use from its library.
#include "parts/symbols/symboltable.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/folders.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbollibrary.h"

// Keeps the document's symbols in one growing array whose entries own their records, while parts
// and blocks point at those records directly. Symbols enter as copies through AddSymbolToTable or
// by handover through AppendSymbolToTable. MarkSymbolsInUse recomputes usage from the pages, and
// deletion and purging call it before they free a record. A removed symbol leaves a hole until
// CompactSymbolTable closes it, so indexes shift while sequence keys stay. Reloading appends fresh
// library symbols, moves the parts over to them and purges again.
SymbolTable gSymbolTable = {};

namespace {

constexpr int kInitialCapacity = 128;
constexpr int kGrowth = 16;

void ClearEntry(SymbolUseEntry* entry) { std::memset(entry, 0, sizeof(*entry)); }

// A name cut at ";", blank or "]" and to 31 characters.
void CutName(const char* name, char* out) {
  int n = 0;
  while (name[n] && name[n] != ';' && name[n] != ' ' && name[n] != ']' && n < 31) n++;
  std::memcpy(out, name, static_cast<size_t>(n));
  out[n] = 0;
}

// Each entry gets the number of earlier entries with its name, ignoring case: "R", "C", "r" give
// 0, 0, 1. The result depends on names and order, so it must be rerun after either changes.
void CountSameNames() {
  for (int i = 0; i < gSymbolTable.count; i++) {
    int same = 0;
    for (int j = 0; j < i; j++)
      if (strcasecmp(gSymbolTable.entries[j].name, gSymbolTable.entries[i].name) == 0) same++;
    gSymbolTable.entries[i].sameNameCount = same;
  }
}

// Walks the parts of every page as the page records hold them (the caller has stored the live
// lists with SavePageLists).
template <class F>
void ForEachPartOnAllPages(F f) {
  // A true result from f ends the walk over the remaining pages too, not just the current one.
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    int n = 0;
    for (PartRecord* part = gPageTable[page].parts.head; part && n < gPageTable[page].parts.count;
         part = part->next, n++)
      if (f(part)) return;
  }
}

}  // namespace

// Empties the table before checking the count, so a refused or failed call leaves it with no
// entries and capacity 0. lastKey is not reset, so keys go on rising.
int InitSymbolTable(int expectedCount) {
  for (int i = 0; i < gSymbolTable.count; i++) {
    // Every entry holds the table's own copy (application symbols too): release them all.
    FreeSymbolRecord(gSymbolTable.entries[i].symbol);
  }
  FreeIfNotNull(gSymbolTable.entries);
  gSymbolTable.entries = nullptr;
  gSymbolTable.count = 0;
  gSymbolTable.capacity = 0;
  if (expectedCount > MAX_SYMBOLS_IN_USE) {
    ShowErrorMessage(0, "Symbol count in use %d - exceeds limit", expectedCount);
    return 0;
  }
  // Up to 128 expected symbols get 128 slots; beyond that 16 are spare, so 200 gives 216.
  const int capacity = expectedCount <= kInitialCapacity ? kInitialCapacity : expectedCount + kGrowth;
  auto* entries = static_cast<SymbolUseEntry*>(AllocateMemory(capacity * static_cast<int>(sizeof(SymbolUseEntry)), 0));
  if (!entries) return 0;
  std::memset(entries, 0, sizeof(SymbolUseEntry) * capacity);
  gSymbolTable.entries = entries;
  gSymbolTable.capacity = capacity;
  return 1;
}

// On success the table takes over the symbol; on 0 it still belongs to the caller. Growth moves
// the array, so references to entries must not be kept across a call.
int AppendSymbolToTable(const char* name, SymbolRecord* symbol, int kind) {
  if (!symbol) return 0;
  if (gSymbolTable.count >= gSymbolTable.capacity) {
    const int capacity = gSymbolTable.capacity + kGrowth;
    auto* entries = static_cast<SymbolUseEntry*>(AllocateMemory(capacity * static_cast<int>(sizeof(SymbolUseEntry)), 0));
    if (!entries) {
      ShowErrorMessage(0, "Cannot allocate symbol table");
      return 0;
    }
    std::memset(entries, 0, sizeof(SymbolUseEntry) * capacity);
    if (gSymbolTable.count > 0) std::memcpy(entries, gSymbolTable.entries, sizeof(SymbolUseEntry) * gSymbolTable.count);
    FreeIfNotNull(gSymbolTable.entries);
    gSymbolTable.entries = entries;
    gSymbolTable.capacity = capacity;
  }
  SymbolUseEntry& entry = gSymbolTable.entries[gSymbolTable.count];
  ClearEntry(&entry);
  CopyText(entry.name, name ? name : symbol->name, sizeof(entry.name));
  entry.sequenceKey = ++gSymbolTable.lastKey;
  entry.symbol = symbol;
  entry.kind = kind;
  entry.inUse = kind == SYMBOL_USE_LIBRARY ? 1 : 0;
  gSymbolTable.count++;
  CountSameNames();
  return 1;
}

// The caller keeps its own symbol: the table stores a copy, or reuses an entry of the same kind
// and name that SymbolsEqual accepts. Parts must point to the returned record, which the table
// owns.
SymbolRecord* AddSymbolToTable(const char* name, SymbolRecord* symbol, int kind, int* indexOut) {
  if (indexOut) *indexOut = -1;
  if (!symbol) return nullptr;
  const char* key = name ? name : symbol->name;
  for (int i = 0; i < gSymbolTable.count; i++) {
    const SymbolUseEntry& entry = gSymbolTable.entries[i];
    if (entry.symbol && entry.kind == kind && strcasecmp(entry.name, key) == 0 && SymbolsEqual(entry.symbol, symbol)) {
      if (indexOut) *indexOut = i;
      return entry.symbol;
    }
  }
  SymbolRecord* copy = CloneSymbolRecord(symbol);
  if (!copy) return nullptr;
  if (!AppendSymbolToTable(key, copy, kind)) {
    FreeSymbolRecord(copy);
    return nullptr;
  }
  if (indexOut) *indexOut = gSymbolTable.count - 1;
  return copy;
}

// An index in range wins, and the name is then not checked. Otherwise stored names are cut before
// comparing, so "R" finds an entry named "R;2"; the name passed in is not cut.
SymbolRecord* FindSymbolInTable(const char* name, int index) {
  if (index >= 0 && index < gSymbolTable.count) return gSymbolTable.entries[index].symbol;
  if (!name) return nullptr;
  for (int i = 0; i < gSymbolTable.count; i++) {
    char cut[32];
    CutName(gSymbolTable.entries[i].name, cut);
    if (gSymbolTable.entries[i].symbol && strcasecmp(cut, name) == 0) return gSymbolTable.entries[i].symbol;
  }
  return nullptr;
}

SymbolRecord* FindEqualSymbolInTable(const SymbolRecord* symbol) {
  for (int i = 0; i < gSymbolTable.count; i++)
    if (SymbolsEqual(gSymbolTable.entries[i].symbol, symbol)) return gSymbolTable.entries[i].symbol;
  return nullptr;
}

// A key stays with its entry when compaction changes the index. With a null or empty name the key
// alone decides.
SymbolRecord* FindSymbolByKey(int key, const char* name) {
  for (int i = 0; i < gSymbolTable.count; i++) {
    const SymbolUseEntry& entry = gSymbolTable.entries[i];
    if (entry.sequenceKey != key) continue;
    if (name && name[0] && strcasecmp(entry.name, name) != 0) continue;
    return entry.symbol;
  }
  return nullptr;
}

int FindSymbolTableIndex(const SymbolRecord* symbol) {
  if (!symbol) return -1;
  for (int i = 0; i < gSymbolTable.count; i++)
    if (gSymbolTable.entries[i].symbol == symbol) return i;
  return -1;
}

// The entry has its own copy of the name, so a renamed record is found under its new name only
// after this call.
int UpdateTableEntryName(const SymbolRecord* symbol) {
  const int i = FindSymbolTableIndex(symbol);
  if (i < 0) return 0;
  CopyText(gSymbolTable.entries[i].name, symbol->name, sizeof(gSymbolTable.entries[i].name));
  CountSameNames();
  return 1;
}

int SetTableSymbolKind(const SymbolRecord* symbol, int kind) {
  const int i = FindSymbolTableIndex(symbol);
  if (i < 0) return 0;
  gSymbolTable.entries[i].kind = kind;
  return 1;
}

// Order is kept: A, hole, C becomes A, C with a count of 2. The leftover slots are cleared so that
// no second copy of an owning pointer remains.
void CompactSymbolTable() {
  int kept = 0;
  for (int i = 0; i < gSymbolTable.count; i++) {
    if (!gSymbolTable.entries[i].symbol) continue;
    if (kept != i) gSymbolTable.entries[kept] = gSymbolTable.entries[i];
    kept++;
  }
  for (int i = kept; i < gSymbolTable.count; i++) ClearEntry(&gSymbolTable.entries[i]);
  gSymbolTable.count = kept;
  CountSameNames();
}

int DeleteTableSymbol(int index) {
  if (index < 0 || index >= gSymbolTable.count) return 0;
  // The stored flags may be out of date, so they are recomputed before the decision.
  MarkSymbolsInUse();
  SymbolUseEntry& entry = gSymbolTable.entries[index];
  if (entry.inUse) {
    ShowInfoMessage("Symbol is in use - cannot be deleted");
    return 0;
  }
  FreeSymbolRecord(entry.symbol);
  entry.symbol = nullptr;
  CompactSymbolTable();
  return 1;
}

void MarkSymbolsInUse() {
  SavePageLists(gCurrentPage);
  for (int i = 0; i < gSymbolTable.count; i++) {
    SymbolUseEntry& entry = gSymbolTable.entries[i];
    entry.inUse = 0;
    if (!entry.symbol) continue;
    ForEachPartOnAllPages([&](PartRecord* part) {
      if (part->symbol != entry.symbol) return false;
      entry.inUse = 1;
      return true;
    });
  }
  // A block symbol that no part uses is looked for among the circuit blocks. If none refers to it,
  // it stays demoted to a library entry with inUse 0, which PurgeUnusedSymbols may free.
  for (int i = 0; i < gSymbolTable.count; i++) {
    SymbolUseEntry& entry = gSymbolTable.entries[i];
    if (entry.inUse || entry.kind != SYMBOL_USE_BLOCK) continue;
    entry.kind = SYMBOL_USE_LIBRARY;
    for (int page = 0; page < gPageCount && page < MAX_PAGES && !entry.inUse; page++) {
      int n = 0;
      for (CircuitBlock* block = gPageTable[page].blocks.head; block && n < gPageTable[page].blocks.count;
           block = block->next, n++) {
        if (entry.symbol && block->blockSymbol == entry.symbol) {
          entry.kind = SYMBOL_USE_BLOCK;
          entry.inUse = 1;
          break;
        }
      }
    }
  }
}

// Of the unused entries, just those of library kind are dropped here. Compaction at the end shifts
// the rest, so indexes taken earlier no longer hold.
void PurgeUnusedSymbols() {
  MarkSymbolsInUse();
  for (int i = 0; i < gSymbolTable.count; i++) {
    SymbolUseEntry& entry = gSymbolTable.entries[i];
    if (entry.symbol && entry.kind == SYMBOL_USE_LIBRARY && !entry.inUse) {
      FreeSymbolRecord(entry.symbol);
      entry.symbol = nullptr;
    }
  }
  // Equal symbols are merged in pairs. A library entry gives way, the later one if both are of
  // that kind; two entries of other kinds both stay.
  for (int i = 0; i < gSymbolTable.count; i++) {
    for (int j = i + 1; j < gSymbolTable.count; j++) {
      SymbolUseEntry& a = gSymbolTable.entries[i];
      SymbolUseEntry& b = gSymbolTable.entries[j];
      if (!a.symbol || !b.symbol || !SymbolsEqual(a.symbol, b.symbol)) continue;
      if (b.kind == SYMBOL_USE_LIBRARY) {
        // Parts must move before the record is freed, or they would keep a pointer to released
        // memory.
        RepointPartsToSymbol(b.symbol, a.symbol);
        FreeSymbolRecord(b.symbol);
        b.symbol = nullptr;
      } else if (a.kind == SYMBOL_USE_LIBRARY) {
        RepointPartsToSymbol(a.symbol, b.symbol);
        FreeSymbolRecord(a.symbol);
        // The survivor moves into the earlier slot, and b is cleared without freeing because a now
        // owns its record.
        a = b;
        ClearEntry(&b);
      }
    }
  }
  CompactSymbolTable();
}

namespace {

// Old symbol names and the names their libraries use now.
const char* RenamedSymbol(const char* name) {
  static const char* const kRenames[][2] = {
      {"R(VERT)", "RV"}, {"C(VERT)", "CV"}, {"L(VERT)", "LV"}, {"EBLOCK", "EB"}, {"GBLOCK", "GB"}};
  for (const auto& rename : kRenames)
    if (strcasecmp(name, rename[0]) == 0) return rename[1];
  return name;
}

// The symbol's own library file is tried first, with the default library as fallback when none is
// set or it does not open. Model database symbols go straight to the default.
bool OpenLibraryFor(const SymbolRecord* symbol, int kind) {
  if (kind != SYMBOL_USE_MODEL_DATABASE && symbol->symbolFile && symbol->symbolFile[0]) {
    CloseSymbolLibrary();
    SetSymbolLibraryPath(symbol->symbolFile, nullptr);
    if (OpenSymbolLibrary()) return true;
  }
  return OpenDefaultSymbolLibrary() != 0;
}

// Position and name differences are tracked apart so that the caller can word its question:
// namesOnly is set when the pins agree in everything compared but their names. Different pin
// counts leave it false.
bool SamePins(const SymbolRecord* a, const SymbolRecord* b, bool* namesOnly) {
  *namesOnly = false;
  if (a->pinCount != b->pinCount) return false;
  bool same = true;
  bool geometry = true;
  for (int i = 0; i < a->pinCount && a->pins && b->pins; i++) {
    const SymbolPin& p = a->pins[i];
    const SymbolPin& q = b->pins[i];
    if (p.kind != q.kind || p.x != q.x || p.y != q.y || p.end != q.end) geometry = false;
    if (std::strcmp(p.name, q.name) != 0) same = false;
  }
  *namesOnly = geometry && !same;
  return geometry && same;
}

}  // namespace

void ReloadSymbolsFromLibraries() {
  PurgeUnusedSymbols();
  // Fresh symbols are appended behind this count, so the loop does not reload what it has just
  // added.
  const int count = gSymbolTable.count;
  bool stop = false;
  for (int i = 0; i < count && !stop; i++) {
    SymbolRecord* old = gSymbolTable.entries[i].symbol;
    const int kind = gSymbolTable.entries[i].kind;
    if (!old) continue;
    char search[32];
    CopyText(search, kind <= SYMBOL_USE_APPLICATION ? RenamedSymbol(old->name) : old->name, sizeof(search));
    OpenLibraryFor(old, kind);
    int n = FindSymbolInLibrary(search);
    // The search is repeated once, in a library of the program folder or, for model database
    // symbols, in the default one, before the user is told that the symbol is not found.
    if (n < 0) {
      if (kind == SYMBOL_USE_MODEL_DATABASE) {
        OpenDefaultSymbolLibrary();
      } else {
        char path[600];
        std::snprintf(path, sizeof(path), "%squorvell.sym", gProgramFolder);
        CloseSymbolLibrary();
        SetSymbolLibraryPath(path, nullptr);
        OpenSymbolLibrary();
      }
      n = FindSymbolInLibrary(search);
    }
    if (n < 0) {
      const int answer = AskQuestion(2, "Symbol %s not found.\n\nDo you want to keep old symbol?", old->name);
      if (answer < 0) stop = true;
      continue;
    }
    SymbolRecord* fresh = NewSymbolRecord();
    if (!fresh) continue;
    if (!LoadSymbolAtIndex(n, search, fresh)) {
      FreeSymbolRecord(fresh);
      continue;
    }
    bool namesOnly = false;
    if (!SamePins(fresh, old, &namesOnly)) {
      const int answer =
          namesOnly ? AskQuestion(2, "Symbol %s:\n\nPin name mismatches or customized symbol.\n\nDo you want to replace symbol?", fresh->name)
                    : AskQuestion(2, "Symbol %s: possible pin mismatches.\n\nDo you want to replace symbol?", fresh->name);
      // Only an answer of 1 replaces the symbol. Other answers discard the fresh record, and a
      // negative one also ends the whole reload.
      if (answer != 1) {
        FreeSymbolRecord(fresh);
        if (answer < 0) stop = true;
        continue;
      }
    }
    char entryName[32];
    CopyText(entryName, gSymbolLibrary.entries[n].name, sizeof(entryName));
    if (!AppendSymbolToTable(entryName, fresh, SYMBOL_USE_APPLICATION)) {
      FreeSymbolRecord(fresh);
      continue;
    }
    // Comes after the append, so parts move only to a record the table already owns. The old
    // record then has no parts left, and the final purge can free it if it is a library entry.
    RepointPartsToSymbol(old, fresh);
  }
  PurgeUnusedSymbols();
  // Runs after an early stop too, as earlier symbols may already have been replaced.
  MarkDocumentModified();
  InvalidateSheetWindow();
}

// The address is looked up without reading the record, so a pointer to an already freed symbol can
// be tested. With report 0 the answer is given without a message.
int IsValidSymbolPointer(const SymbolRecord* symbol, int report) {
  if (symbol && FindSymbolTableIndex(symbol) >= 0) return 1;
  if (report) {
    if (!symbol)
      ShowErrorMessage(0, "NULL symbol pointer");
    else
      ShowErrorMessage(0, "Bad symbol pointer");
  }
  return 0;
}
