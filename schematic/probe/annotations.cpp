// Placement of the sheet's node names and bias values. Divisions are integer divisions, so that
// texts land on the same world units whatever the zoom.
#include "probe/annotations.h"

#include <cstdlib>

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

WorldBox TextBoxAt(int x, int y, int halign, int valign, int width, int textHeight, int shift) {
  WorldBox b{};
  b.x1 = halign == kAlignRight ? x - width : halign == kAlignCentre ? x - width / 2 : x;
  b.x2 = b.x1 + width;
  if (valign == kAlignTop) b.y1 = y;
  else if (valign == kAlignBottom) b.y1 = y - textHeight;
  else b.y1 = y + shift - (8 * textHeight) / 10;
  b.y2 = b.y1 + textHeight;
  return b;
}

bool BoxesOverlap(const WorldBox& a, const WorldBox& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

WorldBox BiasValueBoxAt(const BiasAnnotation& a, int x, int y, int width, int textHeight) {
  return TextBoxAt(x, y, a.halign, a.valign, width, textHeight, (4 * textHeight) / 10);
}

void MoveClearOfTexts(BiasAnnotation* a, int width, const WorldBox* texts, int count, int gap, int textHeight) {
  auto hit = [&](int x, int y) -> const WorldBox* {
    const WorldBox box = BiasValueBoxAt(*a, x, y, width, textHeight);
    for (int i = 0; i < count; ++i)
      if (BoxesOverlap(box, texts[i])) return &texts[i];
    return nullptr;
  };
  // Sideways on its own line, away from the side it is aligned to, past the texts in its way
  // (each step leaves one behind for good); the place reached, or none.
  auto sideways = [&](int* x) {
    *x = a->x;
    for (int round = 0; round <= count; ++round) {
      const WorldBox* in = hit(*x, a->y);
      if (in == nullptr) return true;
      const WorldBox box = BiasValueBoxAt(*a, *x, a->y, width, textHeight);
      if (a->halign == kAlignLeft) *x += in->x2 + gap - box.x1;
      else *x -= box.x2 - (in->x1 - gap);
    }
    return hit(*x, a->y) == nullptr;
  };
  if (hit(a->x, a->y) == nullptr) return;
  // A short step aside keeps it on its line; else it goes a line at a time further from its
  // point (down, or up for a text standing on it), so that it stays by its part; else aside.
  int x = a->x;
  const bool aside = sideways(&x);
  if (aside && std::abs(x - a->x) <= width / 2) {
    a->x = x;
    return;
  }
  const int step = textHeight + textHeight / 5;
  const int away = a->valign == kAlignBottom ? -1 : 1;
  for (int line = 1; line <= 6; ++line)
    if (hit(a->x, a->y + away * line * step) == nullptr) {
      a->y += away * line * step;
      return;
    }
  if (aside) a->x = x;
}
