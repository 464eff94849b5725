// The node table of the block being numbered and the counters of the numbering run.
#include "netlist/nodetable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"

CircuitNode* gNodeTable = nullptr;
int gNodeCount = 0;
int gNodeTableCapacity = 0;
int gNodeNumbers[2] = {1, 1};
int gBadNodeLabelCount = 0;
std::FILE* gMapFile = nullptr;

void ClearNodeEntry(CircuitNode* node) {
  std::memset(node, 0, sizeof *node);
  node->labelIndex = -1;
}

namespace {

int gLowestFree = 1;  // no entry between 1 and this one is free

// The capacity is what the block records; the memory of the table made last may hold more
// entries: a table that grows a few entries at a time is then not copied whole each time, and a
// block numbered again clears its own table instead of having fresh pages touched for a new one.
const CircuitNode* gSizedTable = nullptr;
int gSizedEntries = 0;

// Up to 100 million entries, and no more than the allocator's int byte count holds.
constexpr long kMaxEntries = 100000000;
constexpr long kMaxAllocatedEntries = 0x7fffffff / static_cast<long>(sizeof(CircuitNode));

int AllocatedEntries() { return gNodeTable != nullptr && gNodeTable == gSizedTable ? gSizedEntries : 0; }

void ClearEntries(int from, int to) {
  for (int i = from; i < to; ++i) ClearNodeEntry(&gNodeTable[i]);
}

// Makes the table hold at least capacity entries, those past the old capacity cleared. A table
// that has to move gets room for twice its entries.
int GrowNodeTable(int capacity) {
  if (capacity <= gNodeTableCapacity && gNodeTable != nullptr) return 1;
  if (capacity < 1 || capacity > kMaxEntries) return 0;
  // A byte count the allocator's int cannot hold is refused like memory that is short.
  if (capacity > kMaxAllocatedEntries) return AllocateMemory(-1, 0) != nullptr;
  const int old = gNodeTable != nullptr ? gNodeTableCapacity : 0;
  if (capacity <= AllocatedEntries()) {
    ClearEntries(old, capacity);
    gNodeTableCapacity = capacity;
    return 1;
  }
  const long entries = std::min(std::max<long>(capacity, 2L * old), kMaxAllocatedEntries);
  auto* table =
      static_cast<CircuitNode*>(AllocateMemory(static_cast<int>(static_cast<long>(sizeof(CircuitNode)) * entries), 0));
  if (table == nullptr) return 0;
  if (gNodeTable != nullptr) {
    std::memcpy(table, gNodeTable, sizeof(CircuitNode) * static_cast<size_t>(old));
    FreeIfNotNull(gNodeTable);
  }
  gNodeTable = table;
  gNodeTableCapacity = capacity;
  gSizedTable = table;
  gSizedEntries = static_cast<int>(entries);
  ClearEntries(old, capacity);
  return 1;
}

}  // namespace

int ResetNodeTable(int capacity) {
  const int allocated = AllocatedEntries();
  if (capacity >= 1 && capacity <= allocated && 4L * capacity >= allocated) {
    // The memory of the table made last, used again (not when it is far too big).
    gNodeTableCapacity = capacity;
    ClearEntries(0, capacity);
  } else if (capacity >= 1 && capacity <= gNodeTableCapacity && gNodeTable != nullptr) {
    // A table loaded from its block is kept whole: the block still holds it.
    ClearEntries(0, gNodeTableCapacity);
  } else {
    // The old entries are not kept: a new table is made rather than the old one copied.
    FreeNodeTable();
    if (!GrowNodeTable(capacity)) return 0;
  }
  gNodeCount = 0;
  gLowestFree = 1;
  return 1;
}

int RenewNodeTable(int capacity) {
  const int allocated = AllocatedEntries();
  if (capacity < 1 || capacity > allocated || 4L * capacity < allocated) FreeNodeTable();
  return ResetNodeTable(capacity);
}

void FreeNodeTable() {
  if (gNodeTable != nullptr && gNodeTable == gSizedTable) {
    gSizedTable = nullptr;
    gSizedEntries = 0;
  }
  FreeIfNotNull(gNodeTable);
  gNodeTable = nullptr;
  gNodeCount = 0;
  gNodeTableCapacity = 0;
  gLowestFree = 1;
}

void NoteNodeFreed(int n) {
  if (n >= 1 && n < gLowestFree) gLowestFree = n;
}

int NewNodeEntry() {
  int number = gNodeCount;
  if (gNodeCount == 0) {
    number = 1;
  } else {
    int i = gLowestFree < 1 ? 1 : gLowestFree;
    while (i < gNodeCount && i < gNodeTableCapacity && gNodeTable[i].connections != 0) ++i;
    gLowestFree = i;
    if (i < gNodeCount && i < gNodeTableCapacity) number = i;
  }
  if (number >= gNodeTableCapacity && !GrowNodeTable(number + 32)) return -1;
  ClearNodeEntry(&gNodeTable[number]);
  gNodeTable[number].state = 1;
  return number;
}

void NoteNumericLabel(const char* text) {
  if (text == nullptr) return;
  long value = std::strtol(text, nullptr, 10);
  if (value >= 1 && value <= 9999 && value >= gNodeNumbers[1]) gNodeNumbers[1] = static_cast<int>(value) + 1;
}
