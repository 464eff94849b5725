// The node table of the circuit block being numbered: one entry per node number (entry 0 is
// ground), the counters of the current numbering run and the open cross-reference stream.
#pragma once
#include <cstdio>

struct CircuitNode {
  int connections;  // wires and pins on the node; 0 = entry free
  int pins;         // part pins on the node
  int state;        // 1 in use and still needing a generated name; 0 named by a label (or free)
  int labelIndex;   // -1: no annotation label
  // Where the sheet's node-name and bias annotations go (filled by the probing code).
  int annotationState;  // 1 to be placed, -1 name placed and drawn, 0 not drawn
  int annotationMode;   // -1 none; 0, 1, 2 from a (labelled) wire; 1, 3, 4 from a pin
  int annotationAlign[2];
  int annotationPos[2];
  char name[32];
};

extern CircuitNode* gNodeTable;   // the node table of gCurrentBlock while it is numbered
extern int gNodeCount;            // used entries (highest node number + 1)
extern int gNodeTableCapacity;    // allocated entries
extern int gNodeNumbers[2];       // the block's first node number, the next generated number
extern int gBadNodeLabelCount;    // bad labels found by the current numbering
extern std::FILE* gMapFile;       // the open cross-reference file while a netlist is written, else null

// Clears one entry: no name, no connections, no annotation, label index -1, state 0.
void ClearNodeEntry(CircuitNode* node);
// Makes the table hold at least capacity entries, every entry cleared; count 0. 0 when memory is
// short (reported), 1 otherwise.
int ResetNodeTable(int capacity);
// For a block numbered again, with its table loaded: the table is cleared and used again when
// its memory holds capacity entries and is not far bigger, else freed and a new one made. The
// capacity is then capacity; 0 when memory is short (the table is gone), 1 otherwise.
int RenewNodeTable(int capacity);
// Frees the table and empties the globals.
void FreeNodeTable();
// The first free number from 1 (count untouched; the caller raises it once the entry is used);
// the entry is cleared with state 1. -1 when the table cannot grow: the numbering must stop
// rather than tie the pin to ground.
int NewNodeEntry();
// Tells the table that entry n lost its last connection, so that NewNodeEntry finds it again.
// Code that frees an entry below the count must call it: NewNodeEntry looks for free entries only
// from the lowest one it was told of.
void NoteNodeFreed(int n);
// A label's leading number from 1 to 9999 keeps the generated numbers above it.
void NoteNumericLabel(const char* text);
