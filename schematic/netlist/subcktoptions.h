// The working copy of a circuit block that the subcircuit options dialog and the block symbol
// commands edit, the copies between it and a block, and the options commands: New Subcircuit,
// Subcircuit Options and the options of a hierarchical schematic's block (declared with the other
// menu commands in netlist/commands.h).
#pragma once
#include <cstddef>

#include "netlist/blocks.h"
#include "platform/wintypes.h"

extern CircuitBlock gBlockEditCopy;
extern int gBlockSymbolChanged;    // the options dialog gave the copy a new symbol
extern int gHierarchyOptionsMode;  // the copy is the block of a hierarchical schematic

// A block name: source upper-cased into target (size bytes with the terminating zero).
void CopyUpperCaseName(char* target, size_t size, const char* source);
// Name (upper-cased), the description pointer (shared, not copied), border, auto-symbol flag, a new
// copy of the parameters (descriptions duplicated), the block symbol and, for a target that holds
// no I/O pin array of its own, the I/O pin count.
void CopySubcircuitOptions(CircuitBlock* target, const CircuitBlock* source);
// Frees the working copy's parameters, its description unless a block of the page holds it, and
// its symbol when nothing else holds it (not in the symbols in use, no block's, no part's).
void FreeBlockEditCopy();
// A fresh working copy: no name, no description, no parameters, border and auto symbol off.
void ResetBlockEditCopy();

// The options dialog's symbol controls: "Get Symbol" (106) and "Source:" (108) enabled only while
// "Auto symbol" (103) is not ticked, and 108 showing the symbol file of the copy's symbol.
void ShowBlockEditSymbolControls(HWND dialog);
