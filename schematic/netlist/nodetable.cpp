// The node table of the block being numbered and the counters of the numbering run.
#include "netlist/nodetable.h"

#include <algorithm>
#include <climits>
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

// The table this file allocated last and how many entries it really has. The capacity the rest of
// the editor sees (and saves with the sheet) still grows in steps of 32 as each new node needs it;
// the room behind it grows by doubling, so that numbering a big sheet does not copy and clear the
// whole table again every 32 nodes. Every node table comes from here, so a table that is this one
// by address is this one.
CircuitNode* gAllocatedTable = nullptr;
int gAllocatedEntries = 0;

int GrowNodeTable(int capacity) {
  if (capacity <= gNodeTableCapacity && gNodeTable != nullptr) return 1;
  constexpr int kMostEntries = static_cast<int>(std::min<long long>(100000000LL, INT_MAX / sizeof(CircuitNode)));
  if (capacity < 1 || capacity > kMostEntries) return 0;
  if (gNodeTable != nullptr && gNodeTable == gAllocatedTable && capacity <= gAllocatedEntries) {
    for (int i = gNodeTableCapacity; i < capacity; ++i) ClearNodeEntry(&gNodeTable[i]);
    gNodeTableCapacity = capacity;
    return 1;
  }
  int room = capacity;
  // Only a table that is growing gets room to spare; one made at a given size is made at that size.
  if (gNodeTable != nullptr && gNodeTableCapacity > 0)
    room = static_cast<int>(std::min<long long>(kMostEntries, std::max<long long>(capacity, 2LL * gNodeTableCapacity)));
  // The spare room is only asked for: without it the table is made as before, and only a failure
  // of that is reported.
  CircuitNode* table = nullptr;
  if (room > capacity) table = static_cast<CircuitNode*>(std::calloc(static_cast<size_t>(room), sizeof(CircuitNode)));
  if (table == nullptr) {
    room = capacity;
    table = static_cast<CircuitNode*>(AllocateMemory(static_cast<int>(sizeof(CircuitNode)) * room, 0));
  }
  if (table == nullptr) return 0;
  for (int i = 0; i < capacity; ++i) ClearNodeEntry(&table[i]);
  if (gNodeTable != nullptr) {
    std::memcpy(table, gNodeTable, sizeof(CircuitNode) * static_cast<size_t>(gNodeTableCapacity));
    FreeIfNotNull(gNodeTable);
  }
  gNodeTable = table;
  gNodeTableCapacity = capacity;
  gAllocatedTable = table;
  gAllocatedEntries = room;
  return 1;
}

}  // namespace

int ResetNodeTable(int capacity) {
  if (!GrowNodeTable(capacity)) return 0;
  for (int i = 0; i < gNodeTableCapacity; ++i) ClearNodeEntry(&gNodeTable[i]);
  gNodeCount = 0;
  gLowestFree = 1;
  return 1;
}

void FreeNodeTable() {
  if (gNodeTable == gAllocatedTable) gAllocatedTable = nullptr;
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
