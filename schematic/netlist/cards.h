// The netlist's text besides the circuit: the simulation setup's command cards with the autoplot
// directives, the .SAVE lines of autoplot variables, and a block's .SUBCKT header and .ENDS line.
#pragma once
#include <cstdio>

// 0 nothing written, 1 written, -1 written but a DC, transient or AC analysis has no output
// request (.SAVE or .PRINT).
int WriteSetupCommands(FILE* stream, const char* title);
// Number of names written.
int WriteAutoplotSaveNames(FILE* stream);
// 0 already present, 1 added.
int AddSaveName(const char* name);
// For gCurrentBlock, into gNetlistStream.
void WriteSubcktHeader(int withSourceComment);
void WriteEndsLine();
