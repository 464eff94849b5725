// Placement of the sheet's node names and bias values. Divisions are integer divisions, so that
// texts land on the same world units whatever the zoom.
#include "probe/annotations.h"

void PlaceDeviceText(int x, int y, int direction, int kind, int currentsShown, int currentMonitor,
                     BiasAnnotation* out) {
  // Power texts sit 18 units further along the pin when the current is shown beside it.
  const int below = kind == 2 && currentsShown ? 18 : 0;
  switch (direction) {
    case 1: case 5:
      out->x = x - 4, out->y = y + below, out->halign = kAlignRight, out->valign = kAlignTop;
      break;
    case 2: case 6:
      out->x = x + 12, out->y = y + 4 + below, out->halign = kAlignRight, out->valign = kAlignTop;
      break;
    case 3: case 7:
      out->x = x - 4, out->y = y - below, out->halign = kAlignRight, out->valign = kAlignBottom;
      break;
    default:  // 4 or 8
      out->x = x - 12, out->y = y + 4 + below, out->halign = kAlignLeft, out->valign = kAlignTop;
      break;
  }
  if (kind != 1 || !currentMonitor) return;
  switch (direction) {
    case 1: case 5: out->x -= 16, out->y += 32, out->valign = kAlignBaseline; break;
    case 2: case 6: out->x += 8, out->y += 16, out->halign = kAlignLeft; break;
    case 3: case 7: out->x -= 16, out->y -= 32, out->valign = kAlignBaseline; break;
    default: out->x -= 8, out->y += 16, out->halign = kAlignRight; break;
  }
}

NamePlace PlacePinNodeName(int x, int y, int direction, int charWidth, int textHeight) {
  switch (direction) {
    case 2: case 6: return {3, kAlignRight, x, y};
    case 3: case 7: return {1, kAlignLeft, x + charWidth, y};
    case 4: case 8: return {3, kAlignLeft, x, y};
    default: return {4, kAlignLeft, x + charWidth, y - textHeight / 2};  // 1 or 5
  }
}

void OffsetNodeVoltage(int mode, int textHeight, BiasAnnotation* out) {
  switch (mode) {
    case 1: out->y += textHeight; break;
    case 2: out->y -= textHeight / 2, out->valign = kAlignBottom; break;
    case 3: out->y += textHeight, out->halign = kAlignCentre, out->valign = kAlignTop; break;
    case 4: out->valign = kAlignBottom; break;
    default: break;
  }
}
