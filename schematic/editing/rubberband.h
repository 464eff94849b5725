// Wire rubber-banding: while parts, wires, groups or areas move, the wires that join what moves to
// what stays become orthogonal routes drawn with XOR, rebuilt as real wires at the drop.
#pragma once

struct WireSegment;
struct NodeLabel;
struct PartRecord;

struct RubberBandItem {
  int skip;
  int shape;
  int type;
  WireSegment* wireA;
  WireSegment* wireB;
  int direction;  // 1 horizontal, 2 vertical
  int anchor[2];
  int origEnd[2];
  int extent[2];
  int corner[2];
  int end[2];
  int bend;
  int drawnBend;
  int offset[2];
  NodeLabel* label;
  int labelOffset[2];
  int onScreen;  // the route drawn in drawnBend is on the screen
};

struct RubberBandSet {
  RubberBandItem* items;
  int capacity;
  int count;
  int drawn;
  int group;
  int reference[2];
};

extern RubberBandSet gRubberBandItems;

void SetUpRubberBandWires();
void TrackRubberBandWires();
void DrawRubberBandWires();
void FinishRubberBandWires();
void CancelRubberBandWires();
int CollectPartPinWires(PartRecord* part);
int CollectWireEnds(WireSegment* wire);
int CollectGroupWireEnds(WireSegment* wire);
void UpdateRubberBandItem(int index);
void RoutePinToPinWire(int index);
void PlaceLabelOnNewWire(int index);
int GrowRubberBandItems();
// The shape a type is recomputed with.
int RubberBandShapeOfType(int type);
