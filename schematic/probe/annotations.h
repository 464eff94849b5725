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

// The world box a text width wide takes when drawn at (x, y) with the alignment codes.
// Baseline texts: shift is how far below (x, y) the sheet puts the baseline (labels are drawn 4/10
// of the text height lower; a part's attribute texts are moved before they are drawn, shift 0);
// the letters rise 8/10 of the height above the baseline.
struct WorldBox {
  int x1, y1, x2, y2;
};
WorldBox TextBoxAt(int x, int y, int halign, int valign, int width, int textHeight, int shift);
bool BoxesOverlap(const WorldBox& a, const WorldBox& b);
// The box of a bias value drawn at (x, y) with its alignment: values are drawn as labels are.
WorldBox BiasValueBoxAt(const BiasAnnotation& a, int x, int y, int width, int textHeight);

// A bias value is an opaque box: where it would cover one of the texts given (the parts'
// references and values, their pins' names and numbers, labels, node names, values placed before
// it), it takes the nearest place that leaves every text readable, no further than its own width
// aside and four lines up or down, so that it stays by what it belongs to; steps towards its point
// (up for a value hanging from it, down for one standing on it) count four times their length.
// Where every place within that reach covers a text, it takes the one that covers least.
// width is the value's width; gap the room left between texts.
void MoveClearOfTexts(BiasAnnotation* a, int width, const WorldBox* texts, int count, int gap, int textHeight);
