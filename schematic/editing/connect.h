// Geometric connection tests on the grid: points on spans, how two wires meet, and the attachment
// of node labels to the wire or part pin under them, with its conflict reports.
#pragma once

struct WireSegment;
struct NodeLabel;
struct PartRecord;

// Point-on-span classes.
constexpr int ON_SPAN_NONE = 0;
constexpr int ON_SPAN_FIRST_END = 1;
constexpr int ON_SPAN_INTERIOR = 2;
constexpr int ON_SPAN_SECOND_END = 3;

// Relations of IntersectWires.
constexpr int WIRES_APART = 0;
constexpr int WIRES_COMMON_END = 1;
constexpr int WIRES_COLLINEAR_OVERLAP = 2;
constexpr int WIRES_CROSS_AT_DOT = 3;
constexpr int WIRES_A_END_INSIDE_B = 4;
constexpr int WIRES_A_END_ON_B_END = 5;
constexpr int WIRES_B_END_ON_A = 6;

int ClassifyPointOnHorizontalSpan(int px, int py, int y, int xa, int xb);
int ClassifyPointOnVerticalSpan(int px, int py, int x, int ya, int yb);
int ClassifyPointOnWire(int px, int py, const WireSegment* wire);
bool PointsEqual(int xa, int ya, int xb, int yb);
bool PointInRect(int px, int py, int x1, int y1, int x2, int y2);
bool SpansCross(int hy, int hx1, int hx2, int vx, int vy1, int vy2);
bool CollinearSpansOverlap(int line1, int a1, int a2, int line2, int b1, int b2);
// An enabled junction dot of gCurrentBlock exactly at (x, y).
bool JunctionAtPoint(int x, int y);
bool WireMeetsRect(const WireSegment* wire, int x1, int y1, int x2, int y2);
// A ground part of gCurrentBlock has its connection point on the wire.
bool WireTouchesGround(const WireSegment* wire);
// The relation of two wires and where they meet (0, 0 when apart).
int IntersectWires(const WireSegment* a, const WireSegment* b, int* x, int* y);

// Label attachment.
struct LabelCheckState {
  int quiet;          // no message boxes for conflicts
  int preferFree;     // prefer wires and pins without a label
  int wireConflicts;
  int pinConflicts;
  int summaryShown;
};
extern LabelCheckState gLabelCheckState;

WireSegment* FindNearestWireForLabel(int x, int y, int length, int* distance);
PartRecord* FindNearestPinForLabel(int x, int y, int length, int* distance, int* pinIndex);
int AssignLabelToWire(NodeLabel* label, WireSegment* wire);
int AssignLabelToPin(NodeLabel* label, PartRecord* part, int pin);
int AssignLabel(NodeLabel* label);
void CheckLabelAssignments();
