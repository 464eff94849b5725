// Connectivity of one circuit block: where each part pin sits on the sheet, and the node numbers
// of wires and pins (with label names, label conflicts and shorted rails) in the node table of
// gCurrentBlock (netlist/nodetable.h).
#pragma once

struct PartRecord;

// One pin of one placed part in sheet coordinates.
struct PinEndpoints {
  PartRecord* part;
  char direction;  // 1..8 after the part's rotation and mirror steps; odd codes are vertical
  int x, y;        // connection point
  int farX, farY;  // the other end of the pin line
  int vertical;    // 1 when the symbol pin (before the transformation) is vertical
};

// Pin n of the part: its connection point and far end scaled by the sheet symbol scale, turned by
// the part's steps and moved to its position. Fills out with zeros (direction 0) for a pin the
// symbol does not have.
void GetPartPinEndpoints(const PartRecord* part, int pin, PinEndpoints* out);
// The first pin of the part whose connection point is (x, y) or whose pin line contains it;
// -1 when none (out then holds the last pin looked at).
int FindPartPinAtPoint(int x, int y, const PartRecord* part, PinEndpoints* out);
// The connection point of a ground part (its first pin, scaled, not turned) and the far end of
// its pin line (turned, as a vertical pin). 0 when the part has no pins.
int GetGroundPinEndpoints(const PartRecord* part, PinEndpoints* out);

// Wire nodes of gCurrentBlock: every enabled wire gets a node; ground is node 0 named "0"; wire
// nodes are numbered 1 .. gNodeCount - 1 without gaps and named after their labels. 1 when done,
// -1 when the node table could not grow.
int AssignWireNodes();
// Pin nodes of gCurrentBlock, after AssignWireNodes: pins on wires or ground take those nodes,
// the others new ones shared with pins at the same place; rail, I/O pin and label part names
// name their nodes and report shorts. 1 when done, -1 when the node table could not grow.
int AssignPinNodes();
