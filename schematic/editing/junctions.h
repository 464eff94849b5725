// Junction dots: list operations, the Insert Junction tool and the automatic rules that add,
// count, prune and rebuild dots.
#pragma once
#include "platform/wintypes.h"

struct JunctionDot;
struct PartRecord;
struct WireSegment;
struct PinEndpoints;

int DeleteJunction(JunctionDot* dot);
void RemoveJunction(JunctionDot* dot);
void FreeJunctionList();
void FreeJunctionChain(JunctionDot* chain, int* count);
void CopyJunctionFields(JunctionDot* destination, const JunctionDot* source);
JunctionDot* DuplicateJunctionChain(const JunctionDot* chain, int count, int* copied);
JunctionDot* SnapshotJunctions(int* count);
int RestoreJunctions(const JunctionDot* array, int count);
void FreeJunctionSnapshot(JunctionDot* array);
void DrawJunction(const JunctionDot* dot);
JunctionDot* FindJunctionAtCursor();
int SelectJunction(JunctionDot* dot);
void DeselectJunction();
JunctionDot* AddJunctionAt(int x, int y);
int AddWireJunctions(WireSegment* wire);
int AddPartPinJunctions(const PartRecord* part);
int AddPartPinJunctionsAndSplit(const PartRecord* part);
int CountPinConnections(const PinEndpoints& pin);
int RemoveUnneededJunctions();
int UpdateJunctionsForSelection();
// The first step of UpdateJunctionsForSelection: AddWireJunctions for every selected wire of the
// edited block, found through the indexes; the number of wires that attempted a dot.
int AddJunctionsForSelectedWires();

// Insert Junction tool (editing state 2)
void StartInsertJunction(HWND window, int start);
int HandleJunctionToolClick(HWND window, UINT message, LPARAM point);
