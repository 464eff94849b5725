// The node table of the block being numbered and the counters of the numbering run.
#include "netlist/nodetable.h"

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

int GrowNodeTable(int capacity) {
  if (capacity <= gNodeTableCapacity && gNodeTable != nullptr) return 1;
  if (capacity < 1 || capacity > 100000000) return 0;
  auto* table = static_cast<CircuitNode*>(AllocateMemory(static_cast<int>(sizeof(CircuitNode)) * capacity, 0));
  if (table == nullptr) return 0;
  for (int i = 0; i < capacity; ++i) ClearNodeEntry(&table[i]);
  if (gNodeTable != nullptr) {
    std::memcpy(table, gNodeTable, sizeof(CircuitNode) * static_cast<size_t>(gNodeTableCapacity));
    FreeIfNotNull(gNodeTable);
  }
  gNodeTable = table;
  gNodeTableCapacity = capacity;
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
