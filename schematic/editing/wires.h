// Wires: list operations, the clean-ups that keep the wire set canonical (merge, split, zero
// length, a wire between the pins of a two-pin part) and the Insert Wire tool.
#pragma once
#include <unordered_set>
#include "platform/wintypes.h"

struct WireSegment;
struct PartRecord;
struct JunctionDot;

void InitWire(WireSegment* wire);
int DeleteWire(WireSegment* wire);
// Deletes every wire of the set in one walk of the list; the number deleted.
int DeleteWireSet(const std::unordered_set<const WireSegment*>& wires);
void RemoveWire(WireSegment* wire);
void FreeWireList();
void FreeWireChain(WireSegment* chain, int* count);
WireSegment* FindWireAtCursor();
void DrawWire(const WireSegment* wire);
int SelectWire(WireSegment* wire);
void DeselectWire();
void CopyWireFields(WireSegment* destination, const WireSegment* source);
WireSegment* DuplicateWireChain(const WireSegment* chain, int count, int* copied);
WireSegment* SnapshotWires(int* count);
int RestoreWires(const WireSegment* array, int count);
void FreeWireSnapshot(WireSegment* array);
bool WireHasLength(const WireSegment* wire);
void UpdateWireLength(WireSegment* wire);
void SplitWire(WireSegment* wire, int x, int y);
void SplitWiresAtJunction(const JunctionDot* dot);
void SplitWiresAtJunctions();
int MergeCollinearWires();
void RemoveZeroLengthWires();
int RemoveWireBetweenPins(const PartRecord* part);

// Insert Wire tool (editing state 1)
void StartInsertWire(HWND window, int start);
int HandleWireToolClick(HWND window, UINT message, LPARAM point);
void TrackWireRubberBand();
int AddRubberBandWires(int x1, int y1, int x2, int y2, int orientation);
int SetTailWireHorizontal(int y, int xa, int xb);
int SetTailWireVertical(int x, int ya, int yb);
