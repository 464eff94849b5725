// Node numbering of the circuit blocks of the current page.
#include "netlist/nodes.h"

#include <cstring>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/connect.h"
#include "editing/objects.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "netlist/mapfile.h"
#include "parts/partlist.h"
#include "parts/partrecords.h"
#include "platform/winuser.h"


// NumberCircuitNodes sets this once it renumbers a block, and nothing here clears it. The two
// counts below start again at zero on each numbering and add up over the page's blocks.
int gNodesRenumbered = 0;
int gOpenPinCount = 0;
int gFloatingWireCount = 0;

namespace {

// Symbol pins of the block's enabled parts, rails and I/O pins: what the node table must hold.
int BlockPinSum(const CircuitBlock* block) {
  int sum = 0;
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    if (p->owner != block || p->disabled || !p->symbol) continue;
    const int kind = p->symbol->kind;
    // Wider than GenerateNames, which walks kind 2 only: the pins of kinds 4 and 5 take up table
    // entries too.
    if (kind == 2 || kind == 4 || kind == 5) sum += p->symbol->pinCount;
  }
  return sum;
}

// Hands over the pointer without copying, so block and globals then share one table. That is why
// NumberCircuitNodes resets the globals without freeing.
void StoreBlockNodeTable(CircuitBlock* block) {
  block->nodes = gNodeTable;
  block->nodeCount = gNodeCount;
  block->nodeCapacity = gNodeTableCapacity;
}

void NameNode(int node) {
  // gNodeNumbers[1] is the next free number: starting from 1, the first two unnamed nodes become
  // "1" and "2".
  snprintf(gNodeTable[node].name, sizeof gNodeTable[node].name, "%d", gNodeNumbers[1]);
  gNodeNumbers[1]++;
}

// Part pins come first, so numbers follow the order of the part list; a second pass names what is
// left, such as nodes with wires only. A node that already has a name keeps it and uses up no
// number.
void GenerateNames(CircuitBlock* block) {
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    if (p->owner != block || p->disabled || !p->symbol || p->symbol->kind != 2 || !p->pins) continue;
    for (int k = 0; k < p->symbol->pinCount; k++) {
      const int node = p->pins[k].node;
      if (node < 0 || node >= gNodeCount) continue;
      CircuitNode& n = gNodeTable[node];
      if (n.state == 0 || n.name[0]) continue;
      NameNode(node);
      // The pin is the only thing on its node. The count rises even when no map is open and the
      // warning goes nowhere.
      if (n.connections == 1 && n.pins == 1) {
        gOpenPinCount++;
        WriteMapText("WARNING: pin %s(%d) node name %s open\n\n", p->reference, k + 1, n.name);
      }
    }
  }
  // Starts at 1, so this pass leaves entry 0 alone.
  for (int i = 1; i < gNodeCount; i++) {
    CircuitNode& n = gNodeTable[i];
    if ((n.state == 0 && n.connections == 0) || n.name[0]) continue;
    NameNode(i);
    if (n.connections > 0 && n.pins == 0) {
      gFloatingWireCount++;
      WriteMapText("WARNING: wire node name %s is floating\n\n", n.name);
    }
  }
}

// A block without pin-bearing parts: its wires can only float.
void ReportFloatingWires(const CircuitBlock* block, int mode) {
  if (mode == 0) return;
  int count = 0;
  const WireSegment* only = nullptr;
  for (WireSegment* w = gWireList.head; w; w = w->next)
    if (w->owner == block && !w->disabled) {
      count++;
      // Ends up as the last wire found, which is the right one to report only when the count is 1.
      only = w;
    }
  const int page = gCurrentPage + 1;
  const bool top = block == gBlockList;
  if (count == 1) {
    if (top)
      ShowWarningMessage("Page %d top level circuit contains floating wire at (%d,%d) to (%d,%d)", page, only->x1,
                         only->y1, only->x2, only->y2);
    else
      ShowWarningMessage("Page %d subcircuit %s contains floating wire at (%d,%d) to (%d,%d)", page, block->name,
                         only->x1, only->y1, only->x2, only->y2);
  } else if (count > 1) {
    if (top)
      ShowWarningMessage("Page %d top level circuit contains %d floating wires", page, count);
    else
      ShowWarningMessage("Page %d subcircuit %s contains %d floating wires", page, block->name, count);
  }
}

// The buttons say what they do: go on with the netlist as it is, or stop so that the drawing can
// be mended (the cross-reference file names each open pin and floating wire).
int AskAboutCount(int count, const char* what) {
  // Nothing to ask about counts as consent; the caller stops only on -1.
  if (count <= 0) return 1;
  if (gCurrentPage == 0) return AskOkCancelQuestion(kGoOnAnyway, kStopHere, "%d %s - see MAP file", count, what);
  return AskOkCancelQuestion(kGoOnAnyway, kStopHere, "Page %d: %d %s - see MAP file", gCurrentPage + 1, count, what);
}

}  // namespace

// Points the globals at the current block's table without copying it. Names changed through them
// reach the block at once, but a new table or count only through StoreBlockNodeTable.
void LoadBlockNodeTable() {
  CircuitBlock* block = gCurrentBlock;
  if (!block) {
    gNodeTable = nullptr;
    gNodeCount = 0;
    gNodeTableCapacity = 0;
    return;
  }
  gNodeNumbers[0] = block->firstNode;
  gNodeTableCapacity = block->nodeCapacity;
  gNodeCount = block->nodeCount;
  gNodeTable = block->nodes;
}

const char* NodeName(int node) {
  // Looks in whichever table is loaded, so LoadBlockNodeTable must have run for the block that
  // owns the pin.
  if (!gNodeTable || node < 0 || node >= gNodeCount) return "?";
  return gNodeTable[node].name;
}

// Numbers the page's blocks in list order: wires get nodes, then pins, then the nodes get names.
// Mode 1 serves the netlist and mode 2 the part list; both renumber every block, while mode 0
// takes only marked ones and asks nothing. Gives 2 after numbering, 1 when all was up to date, -1
// when refused, and 0 when there was nothing to number or no table could be had.
int NumberCircuitNodes(int mode) {
  if (gPartList.count == 0 || !gBlockList) return 0;
  HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CircuitBlock* previousBlock = gCurrentBlock;
  // Only a netlist's numbering writes into its cross-reference file.
  FILE* const mapFile = gMapFile;
  // With no map file, WriteMapText and WriteNodeTable do nothing. Both later exits put the pointer
  // back, or the open map would never be committed.
  if (mode != 1) gMapFile = nullptr;
  RemoveZeroLengthWires();
  // The globals pointed at some block's own table: forget it without freeing.
  gNodeTable = nullptr;
  gNodeCount = 0;
  gNodeTableCapacity = 0;
  gBadNodeLabelCount = 0;
  gOpenPinCount = 0;
  gFloatingWireCount = 0;
  const int page = gCurrentPage >= 0 && gCurrentPage < MAX_PAGES ? gCurrentPage : 0;
  gBlockList->firstNode = gPageInfo[page].firstNode > 0 ? gPageInfo[page].firstNode : 1;
  int result = 1;
  for (CircuitBlock* block = gBlockList; block; block = block->next) {
    if (mode == 1 || mode == 2) block->renumber = 1;
    gCurrentBlock = block;
    LoadBlockNodeTable();
    if (!gRenumberAllBlocks && !block->renumber) continue;
    gNodesRenumbered = 1;
    result = 2;
    // The load above left the old table in the globals, which are now its only holder until it is
    // freed or renewed.
    block->nodes = nullptr;
    block->nodeCount = 0;
    const bool top = block == gBlockList;
    const int sum = BlockPinSum(block);
    if (sum == 0) {
      FreeNodeTable();
      // Zero capacity is what the netlist writer tests to pass over a block without pins.
      block->nodeCapacity = 0;
      ReportFloatingWires(block, mode);
      if (mode == 0) result = 0;
      block->renumber = 0;
      continue;
    }
    int capacity = sum + 1;
    // The minimum applies below 32 entries: 30 pins need 31, which becomes 128 at top level and 32
    // in a subcircuit, while 40 pins get 41 in either.
    if (capacity < 32) capacity = top ? 128 : 32;
    gNodeNumbers[0] = block->firstNode;
    if (!RenewNodeTable(capacity)) {
      block->nodeCapacity = capacity;
      gCurrentBlock = previousBlock;
      gMapFile = mapFile;
      SetCursor(previousCursor);
      return 0;
    }
    gNodeNumbers[1] = gNodeNumbers[0];
    block->nodeCapacity = gNodeTableCapacity;
    if (!top) WriteMapText("*** SUBCIRCUIT: %s\n\n", block->name);
    CheckLabelAssignments();
    // A table that cannot grow would tie pins to ground: the numbering stops instead.
    if (AssignWireNodes() < 0 || AssignPinNodes() < 0) {
      // The block must take the table even now, since the reload at the end overwrites the
      // globals. Its renumber mark stays set, so the next call tries again.
      StoreBlockNodeTable(block);
      result = -1;
      break;
    }
    GenerateNames(block);
    if (mode == 1) WriteNodeTable();
    if (mode == 2) WritePartListConnections();
    StoreBlockNodeTable(block);
    block->renumber = 0;
    // Holds the next free number, not the last one used: five names made from 1 leave 6.
    // Subcircuits do not count towards it.
    if (top) gPageInfo[page].lastNode = gNodeNumbers[1];
  }
  // Bad labels refuse outright, while open pins and floating wires leave the choice to the user.
  // Stopping at the first question skips the second.
  if ((mode == 1 || mode == 2) && result != -1) {
    if (gBadNodeLabelCount > 0) {
      ShowErrorMessage(0, "Page %d: %d bad pin/wire labels found - see MAP file", gCurrentPage + 1, gBadNodeLabelCount);
      result = -1;
    } else if (AskAboutCount(gOpenPinCount, "open pins") == -1 ||
               AskAboutCount(gFloatingWireCount, "floating wires") == -1) {
      result = -1;
    }
  }
  gRenumberAllBlocks = 0;
  gCurrentBlock = previousBlock;
  // Brings the globals back in line with the caller's block, whose table may have been replaced
  // above.
  LoadBlockNodeTable();
  gMapFile = mapFile;
  SetCursor(previousCursor);
  return result;
}
