// Node numbering: every electrical node of every circuit block of the current page gets a number
// and a name (a label's text or a generated number), kept per block in its node table.
#pragma once
#include "netlist/nodetable.h"

#include "netlist/commands.h"  // gRenumberAllBlocks
extern int gNodesRenumbered;
extern int gOpenPinCount;
extern int gFloatingWireCount;

// 0 numbering only, 1 netlist (warnings and tables into the cross-reference file), 2 part list.
// 0 nothing numbered (no parts, or memory short), 1 nothing needed renumbering, 2 renumbered,
// -1 bad labels or a declined warning (modes 1 and 2), or a node table that could not grow.
int NumberCircuitNodes(int mode);

// The buttons of the netlist's OK/Cancel questions (open pins, floating wires, no analyses): OK
// goes on with the netlist as it is, Cancel stops the command.
inline constexpr const char* kGoOnAnyway = "&Continue anyway";
inline constexpr const char* kStopHere = "&Stop";
// The node table globals from gCurrentBlock.
void LoadBlockNodeTable();
// The name of a node of the loaded table ("?" for a number outside it).
const char* NodeName(int node);
