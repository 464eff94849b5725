// The netlist writer: the whole document as the SPICE netlist the simulator reads, with the
// node cross-reference file beside it, or one circuit block as a subcircuit model.
#pragma once
#include <cstdio>

struct PartRecord;

extern FILE* gNetlistStream;
extern int gNetlistStatementCount;
extern int gNetlistCommandsFlag;

struct PowerRailEntry {
  int kind;
  char name[32];
  char voltage[32];
  char node[32];
  int reserved;
  PowerRailEntry* next;
};
extern PowerRailEntry* gPowerRailList;

// mode 0 normal, 1 from the exit path, 2 the schematic as a .SUBCKT into a new file, 3 the same
// appended: > 0 written, 0 nothing to write, -1 refused.
int CompileNetlist(int mode);
int WriteNetlistPages(int mode, int userCommandsExist);
int WritePageBlockStatements();
int RegisterPowerRail(const PartRecord* part);
int WritePowerRailSources(FILE* stream);
void FreePowerRails();
int CheckPowerRailVoltages();
int CompileSubcircuitNetlist(int openMode, int includeModelLinks);
int WriteSubcircuitBody(int includeModelLinks);
int OpenNetlistFile(int mode);
// Puts the netlist written since OpenNetlistFile in its place; 0 when it could not be written.
int CloseNetlistFile();


