// The state the netlist and subcircuit commands share with the editor core.
#include "netlist/commands.h"

int gRenumberAllBlocks = 0;
int gSubcircuitOpen = 0;
int gIgnoreNextTaskDone = 0;
int gParallelRunCount = -1;
