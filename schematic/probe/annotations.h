// Where node names and bias values go on the sheet, from the pin or wire they belong to.
#pragma once
#include "probe/biasdata.h"

// Horizontal and vertical alignment codes of the sheet's text drawing.
constexpr int kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2;
constexpr int kAlignBottom = 0, kAlignBaseline = 1, kAlignTop = 2;

// A device value beside the first pin of its part: (x, y) the pin's connection point, direction
// its code 1..8 after the part's transformation. kind 1 current, 2 power; currentsShown moves power
// texts below the current; currentMonitor is the "VA" symbol, whose current sits further out.
void PlaceDeviceText(int x, int y, int direction, int kind, int currentsShown, int currentMonitor, BiasAnnotation* out);

// A node name at a part pin: the placement mode (1, 3 or 4), the horizontal alignment and the
// position from the pin's connection point and direction code.
struct NamePlace {
  int mode;
  int halign;
  int x, y;
};
NamePlace PlacePinNodeName(int x, int y, int direction, int charWidth, int textHeight);

// The node voltage text moved off its node name by the node's placement mode.
void OffsetNodeVoltage(int mode, int textHeight, BiasAnnotation* out);
