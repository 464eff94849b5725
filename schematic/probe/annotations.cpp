// Placement of the sheet's node names and bias values. Divisions are integer divisions, so that
// texts land on the same world units whatever the zoom.
#include "probe/annotations.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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
  const int line = textHeight + textHeight / 5;
  const int reachX = width, reachY = 4 * line;
  // Away from its point is down for a value hanging from it, up for one standing on it.
  const int away = a->valign == kAlignBottom ? -1 : 1;
  const WorldBox home = BiasValueBoxAt(*a, a->x, a->y, width, textHeight);
  // Only the texts within reach can be in the way; the box keeps a gap to each.
  std::vector<WorldBox> near;
  const WorldBox reach{home.x1 - reachX - gap, home.y1 - reachY - gap, home.x2 + reachX + gap, home.y2 + reachY + gap};
  for (int i = 0; i < count; ++i)
    if (BoxesOverlap(reach, texts[i])) near.push_back(texts[i]);
  auto covered = [&](int dx, int dy) {
    long area = 0;
    for (const WorldBox& t : near) {
      const int w = std::min(home.x2 + dx + gap, t.x2) - std::max(home.x1 + dx - gap, t.x1);
      const int h = std::min(home.y2 + dy + gap, t.y2) - std::max(home.y1 + dy - gap, t.y1);
      if (w > 0 && h > 0) area += static_cast<long>(w) * h;
    }
    return area;
  };
  if (covered(0, 0) == 0) return;
  // The places just clear of a text's edge, on its line and on the lines around it.
  std::vector<int> xs{0}, ys{0};
  for (const WorldBox& t : near) {
    for (int dx : {t.x2 + gap - home.x1, t.x1 - gap - home.x2})
      if (std::abs(dx) <= reachX) xs.push_back(dx);
    for (int dy : {t.y2 + gap - home.y1, t.y1 - gap - home.y2})
      if (std::abs(dy) <= reachY) ys.push_back(dy);
  }
  // The least covered place wins, then the nearest; a step towards the point counts four times,
  // so that a value keeps to its own side of what it belongs to.
  long bestArea = -1, bestCost = 0;
  int bestX = 0, bestY = 0;
  for (int dy : ys)
    for (int dx : xs) {
      const long area = covered(dx, dy);
      const long cost = std::abs(dx) + (dy * away >= 0 ? 1 : 4) * std::abs(dy);
      const bool better = bestArea < 0 || area < bestArea || (area == bestArea && cost < bestCost) ||
                          (area == bestArea && cost == bestCost && std::abs(dy) < std::abs(bestY));
      if (better) bestArea = area, bestCost = cost, bestX = dx, bestY = dy;
    }
  a->x += bestX;
  a->y += bestY;
}
