// The symbol draw-command interpreter: symbol coordinates are scaled by the sheet's symbol scale,
// turned by the part's rotation and mirror steps, moved to the part and converted to device units.
#include "editing/interpreter.h"
#include <cmath>
#include <cstdlib>
#include "editing/drawing.h"
#include "editing/sheetwindow.h"
#include "parts/symbols/transforms.h"

// Draws one symbol command at a time on gSheetDC, in the colour gPartDrawColor, which the caller
// sets beforehand. DrawSymbolCommand selects the action by letter; points pass through Placed,
// while radii are scaled and turned but not moved. Two things last from one command to the next:
// the device context's current position, from which lines and texts go on, and gCommandBrushState,
// which carries a fill request to the next closed shape. A symbol's commands must therefore run in
// their written order.
int gPartDrawColor = 0;
int gCommandBrushState = 0;

namespace {

// Null while the stock null brush is selected, so that RestoreCommandBrush deletes only a brush
// created here.
HBRUSH gCommandBrush = nullptr;
HGDIOBJ gReplacedBrush = nullptr;

// Scaling and turning act about the symbol's own origin, so the part's position is added last;
// added earlier, it would be scaled and turned too.
POINT Placed(const PartRecord* part, int x, int y) {
  ScaleSymbolPoint(&x, &y);
  TransformPointByPart(part, &x, &y);
  return WorldToDevice(x + part->position[0], y + part->position[1]);
}

// Uses up a pending fill request: with it the shape gets a solid brush, without it a null brush
// that leaves the inside unpainted. Each call needs RestoreCommandBrush afterwards, or the
// replaced brush is lost.
void SelectCommandBrush(int color) {
  if (gCommandBrushState == 1) {
    gCommandBrush = CreateSolidBrush(ColorIndexToRgb(color));
    gReplacedBrush = SelectObject(gSheetDC, gCommandBrush);
    gCommandBrushState = -2;
  } else {
    gCommandBrush = nullptr;
    gReplacedBrush = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
    gCommandBrushState = -1;
  }
}

void RestoreCommandBrush() {
  // A state of 1 is left alone, so a fill request outlasts moves, lines, arcs and texts until a
  // closed shape takes it.
  if (gCommandBrushState != -1 && gCommandBrushState != -2) return;
  // The former brush goes back first, because a brush still selected cannot be deleted.
  if (gReplacedBrush != nullptr) SelectObject(gSheetDC, gReplacedBrush);
  if (gCommandBrush != nullptr) DeleteObject(gCommandBrush);
  gCommandBrush = nullptr;
  gReplacedBrush = nullptr;
  gCommandBrushState = 0;
}

// Where the output device has no polygon support, only the closed outline is drawn and the brush
// has no effect.
void DrawPolygonPoints(const POINT* points, int count) {
  if (count < 1) return;
  if (gOutputRect.polygonCapable) {
    Polygon(gSheetDC, points, count);
    return;
  }
  MoveToEx(gSheetDC, points[0].x, points[0].y, nullptr);
  for (int i = 1; i < count; ++i) LineTo(gSheetDC, points[i].x, points[i].y);
  LineTo(gSheetDC, points[0].x, points[0].y);
}

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, where a plain cast would cut towards
// zero.
int RoundAway(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// The attribute texts of a part: reference, value or one of its parameter texts.
const char* AttributeText(const PartRecord* part, int which) {
  if (which == 0) return part->reference;
  if (which == 1) return part->value;
  // The first parameter text that exists decides, even when it is hidden: with text 1 hidden and
  // text 2 shown the result is null, not text 2.
  if (which == 2) {
    for (int i = 0; i < 4; ++i) {
      if (part->parameterText[i] == nullptr) continue;
      return part->parameterShown[i] != 0 ? part->parameterText[i] : nullptr;
    }
    return nullptr;
  }
  // The numbers 11 to 14 name the parameter texts 0 to 3 directly.
  if (which >= 11 && which <= 14) {
    int i = which - 11;
    if (part->parameterText[i] != nullptr && part->parameterShown[i] != 0) return part->parameterText[i];
  }
  return nullptr;
}

void DrawAttribute(const DrawCommand& c, const PartRecord* part) {
  int x = c.p[2], y = c.p[3];
  ScaleSymbolPoint(&x, &y);
  TransformPointByPart(part, &x, &y);
  int vertical = c.p[1], h = c.p[4], v = c.p[5];
  TransformTextAlignmentByPart(part, &vertical, &h, &v);
  // Three tenths of the text height in whole units, so a height of 25 gives 7. It is added after
  // turning, because it depends on how the text finally lies.
  int shift = (3 * static_cast<int>(gDrawFont.worldTextHeight)) / 10;
  if (!vertical && v == 1) y += shift;
  if (vertical && h == 1) x += shift;
  // The position moves to the text's place whether or not the part has that text, so a line
  // drawn after it starts from the same point in every part of the symbol.
  MoveToWorld(part->position[0] + x, part->position[1] + y);
  SetTextVertical(vertical);
  SetSheetTextAlignment(h, v);
  const char* text = AttributeText(part, c.p[0]);
  if (text != nullptr) DrawSheetTextAtCurrentPos(text);
}

// T(text,vertical,size,h,v): the third and fourth numbers are the horizontal and the vertical
// alignment, in the order the command is written.
void DrawText(const DrawCommand& c, const PartRecord* part) {
  int vertical = c.p[0], h = c.p[2], v = c.p[3];
  TransformTextAlignmentByPart(part, &vertical, &h, &v);
  // The size is a percentage: 150 of a current size of 12 gives 18. SetSymbolTextFontSize at the
  // end sets the size for what follows.
  SetFontSize((c.p[1] * gDrawFont.currentSize) / 100);
  SetTextVertical(vertical);
  SetSheetTextAlignment(h, v);
  // The command's text may fill its array without a final zero, so the copy has one place more.
  char text[sizeof c.text + 1];
  for (size_t i = 0; i < sizeof c.text; ++i) text[i] = c.text[i];
  text[sizeof c.text] = '\0';
  DrawSheetTextAtCurrentPos(text);
  SetSymbolTextFontSize();
}

void DrawArc(const DrawCommand& c, const PartRecord* part) {
  POINT k = Placed(part, c.p[0], c.p[1]);
  int rx = c.p[2], ry = c.p[3];
  ScaleSymbolPoint(&rx, &ry);
  // The radii are turned like a point, so a quarter turn swaps them: 10 and 4 become 4 and 10.
  // Signs from turning or mirroring are dropped below.
  TransformPointByPart(part, &rx, &ry);
  rx = std::abs(WorldLengthToDevice(std::abs(rx)));
  ry = std::abs(WorldLengthToDeviceY(std::abs(ry)));
  int a1 = c.p[4], a2 = c.p[5];
  TransformArcAnglesByPart(part, &a1, &a2);
  // Arc uses only the direction from the centre to its two end points, so they are put as far out
  // as the drawable height to keep the angle exact. At 90 degrees the point lies straight above
  // the centre; s turns it round when the output height is negative.
  double d = gDrawableSize.y, s = gOutputRect.height < 0 ? -1 : 1;
  double r1 = a1 * M_PI / 180.0, r2 = a2 * M_PI / 180.0;
  int sx = static_cast<int>(std::cos(r1) * d + k.x + 0.5), sy = static_cast<int>(k.y - std::sin(r1) * d * s + 0.5);
  int ex = static_cast<int>(std::cos(r2) * d + k.x + 0.5), ey = static_cast<int>(k.y - std::sin(r2) * d * s + 0.5);
  Arc(gSheetDC, k.x - rx, k.y - ry, k.x + rx + 1, k.y + ry + 1, sx, sy, ex, ey);
}

// The head sits at the start point, p[2] and p[3], and the shaft runs from there to p[4] and p[5].
void DrawArrow(const DrawCommand& c, const PartRecord* part) {
  POINT start = Placed(part, c.p[2], c.p[3]), end = Placed(part, c.p[4], c.p[5]);
  MoveToEx(gSheetDC, start.x, start.y, nullptr);
  LineTo(gSheetDC, end.x, end.y);
  double dx = c.p[4] - c.p[2], dy = c.p[5] - c.p[3];
  double length = std::sqrt(dx * dx + dy * dy);
  // Without a length there is no direction, and the division below would fail.
  if (length == 0) return;
  double ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
  double l = c.p[1] == 2 ? 6 : 4;
  // Worked out in symbol units, so the head scales and turns with the part. From 0, 0 to 10, 0
  // with kind 2, the corners are 6, 4 and 6, -4; other kinds give 4, 4 and 4, -4.
  POINT b1 = Placed(part, RoundAway(c.p[2] + l * ux + 4 * nx), RoundAway(c.p[3] + l * uy + 4 * ny));
  POINT b2 = Placed(part, RoundAway(c.p[2] + l * ux - 4 * nx), RoundAway(c.p[3] + l * uy - 4 * ny));
  if (c.p[1] == 2) {
    MoveToEx(gSheetDC, b1.x, b1.y, nullptr);
    LineTo(gSheetDC, start.x, start.y);
    LineTo(gSheetDC, b2.x, b2.y);
    return;
  }
  // A solid head is filled whether or not the symbol asked for it; the restore at the end of
  // DrawSymbolCommand clears the state again.
  gCommandBrushState = 1;
  SelectCommandBrush(gPartDrawColor);
  POINT tri[3] = {start, b1, b2};
  DrawPolygonPoints(tri, 3);
}

}  // namespace

int DrawSymbolCommand(const DrawCommand* command, int mode, const PartRecord* part) {
  if (command == nullptr) {
    gCommandBrushState = 0;
    return -1;
  }
  if (gSheetDC == nullptr || part == nullptr) return 0;
  const DrawCommand& c = *command;
  int result = 0;
  switch (c.letter) {
    case 'M': {
      POINT p = Placed(part, c.p[0], c.p[1]);
      MoveToEx(gSheetDC, p.x, p.y, nullptr);
      break;
    }
    case 'V': {
      POINT p = Placed(part, c.p[0], c.p[1]);
      LineTo(gSheetDC, p.x, p.y);
      break;
    }
    case 'Z':
    case 'P': {
      // At most the eight points the parameters hold, whatever count a file gives.
      int n = (c.count + 1) / 2;
      // An odd count is rounded up, so 5 numbers give 3 points; the limit is the size of pts.
      if (n > DRAW_COMMAND_PARAMS / 2) n = DRAW_COMMAND_PARAMS / 2;
      if (n < 0) n = 0;
      POINT pts[DRAW_COMMAND_PARAMS / 2];
      for (int i = 0; i < n; ++i) pts[i] = Placed(part, c.p[2 * i], c.p[2 * i + 1]);
      if (c.letter == 'Z') {
        // An open line that goes on from the current position, unlike P, which is closed and
        // starts at its own first point.
        for (int i = 0; i < n; ++i) LineTo(gSheetDC, pts[i].x, pts[i].y);
      } else {
        SelectCommandBrush(gPartDrawColor);
        DrawPolygonPoints(pts, n);
      }
      break;
    }
    case 'D': {
      POINT pts[3] = {Placed(part, c.p[0], c.p[1]), Placed(part, c.p[2], c.p[3]), Placed(part, c.p[4], c.p[5])};
      SelectCommandBrush(gPartDrawColor);
      DrawPolygonPoints(pts, 3);
      break;
    }
    case 'R': {
      POINT a = Placed(part, c.p[0], c.p[1]), b = Placed(part, c.p[2], c.p[3]);
      SelectCommandBrush(gPartDrawColor);
      Rectangle(gSheetDC, a.x, a.y, b.x + 1, b.y + 1);
      break;
    }
    case 'C': {
      POINT k = Placed(part, c.p[0], c.p[1]);
      // A circle looks the same however it is turned, so its radius is only scaled.
      int r = WorldLengthToDevice(c.p[2] * (gSheetScale > 0 ? gSheetScale : 1));
      SelectCommandBrush(gPartDrawColor);
      // An ellipse of radius 0 would be empty, so a single pixel marks the place, and radius 1
      // becomes a small square.
      if (r == 0) SetPixel(gSheetDC, k.x, k.y, ColorIndexToRgb(gPartDrawColor));
      else if (r == 1) Rectangle(gSheetDC, k.x - 1, k.y - 1, k.x + 1, k.y + 1);
      else Ellipse(gSheetDC, k.x - r, k.y - r, k.x + r, k.y + r);
      break;
    }
    case 'E': {
      POINT k = Placed(part, c.p[0], c.p[1]);
      int rx = c.p[2], ry = c.p[3];
      ScaleSymbolPoint(&rx, &ry);
      TransformPointByPart(part, &rx, &ry);
      rx = std::abs(WorldLengthToDevice(std::abs(rx)));
      ry = std::abs(WorldLengthToDeviceY(std::abs(ry)));
      SelectCommandBrush(gPartDrawColor);
      Ellipse(gSheetDC, k.x - rx, k.y - ry, k.x + rx + 1, k.y + ry + 1);
      break;
    }
    case 'A': DrawArc(c, part); break;
    case 'S':
      // Reported like an unknown command, and a pending fill request is dropped with it.
      if (c.p[0] != 0) {
        gCommandBrushState = 0;
        return -2;
      }
      DrawArrow(c, part);
      break;
    case 'F': gCommandBrushState = 1; return 0;
    case 'L':
      if (mode != 1) DrawAttribute(c, part);
      break;
    case 'T':
      if (mode != 1) DrawText(c, part);
      break;
    default:
      gCommandBrushState = 0;
      result = -2;
      break;
  }
  RestoreCommandBrush();
  return result;
}
