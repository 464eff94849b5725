// Subcircuit commands and the state the netlist commands share with the editor core. The
// subcircuit editing comes later: until then its entry points are
// reached from the menus and do nothing. Closing a subcircuit block already returns to the top-level
// circuit, since the status panes and the pending auto-save depend on it.
#include "netlist/commands.h"
#include "core/autosave.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"

int gRenumberAllBlocks = 0;
int gSubcircuitOpen = 0;
int gIgnoreNextTaskDone = 0;
int gParallelRunCount = -1;

void NewSubcircuit(HWND /*window*/) {}

void CloseSubcircuitBlock(HWND /*window*/) {
  if (gCurrentBlock && gCurrentBlock != gBlockList) gCurrentBlock = gBlockList;
  gSubcircuitOpen = 0;
  RefreshStatusPanes();
  RunPendingAutoSave();
}

void EditSubcircuitOptions(HWND /*window*/) {}
