// Executes a symbol's draw commands for one placed part.
#pragma once
#include "parts/partrecords.h"

extern int gPartDrawColor;      // colour index of the part being drawn
extern int gCommandBrushState;  // 0 none, 1 fill requested, -1 null brush selected, -2 own brush selected

// Mode 0 normal, 1 XOR preview (no texts), 2 preview in a dialog. A null command resets the fill
// state (result -1); 0 for a command drawn or skipped, -2 for an unknown one.
int DrawSymbolCommand(const DrawCommand* command, int mode, const PartRecord* part);
