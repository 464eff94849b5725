// Graphics objects: the array, the three drawing tools with their XOR outlines, the arrow head,
// the hit tests, delete and move.
#include "viewer/graphics.h"
#include <cmath>
#include <cstdlib>
#include "platform/winuser.h"
#include "viewer/commands.h"
#include "viewer/drawing.h"
#include "viewer/labels.h"
#include "viewer/messages.h"
#include "viewer/plotsetup.h"

// Keeps lines, arrows, rectangles and ellipses drawn on the plot in a fixed array, and handles the
// mouse input that adds, picks, moves and deletes them. A tool's clicks become page points in
// gTool, are shown as an XOR outline, and are stored in plot-relative units when the shape is
// finished. Drawing and hit tests convert the stored points back to page units each time, so both
// follow the current plot layout. An outline has to be erased before its points change, because
// erasing means drawing the same shape a second time.
GraphicsObject gGraphicsObjects[MAX_GRAPHICS_OBJECTS];
// Entries below this count are live; slots above it may hold stale data until AppendGraphicsObject
// resets them.
int gGraphicsObjectCount = 0;
int gGraphicsKind = 0;
// Index into gGraphicsObjects, or -1 when nothing is picked. DeleteGraphicsObject shifts indices,
// so it drops the pick first.
int gPickedGraphicsObject = -1;
// 0 is idle, 1 a move waiting for its pick, 2 a drag under way, and 3 is held briefly while a pick
// is painted. Any nonzero value stops DrawGraphicsObject from resetting colours.
int gGraphicsDragPhase = 0;

namespace {

constexpr int kOutlineColour = 12;

// The tool state, in page units. For a move the outline is the picked object's shape shifted.
struct ToolState {
  POINT start, end;
  int arrow;
  int headStyle;
  int startSet;
  int noOutline;  // nothing drawn yet
  int kind;       // the shape the outline has
  POINT last;     // pointer at the previous drag step (move)
};
ToolState gTool = {{0, 0}, {0, 0}, 0, 0, 0, 1, 0, {0, 0}};

// Mouse position in page units. The mapping is prepared first because DeviceToPage works from it.
POINT PagePoint(HWND window, LPARAM lParam) {
  PrepareWindowMapping(window);
  POINT p = PointOf(lParam);
  int x, y;
  DeviceToPage(p.x, p.y, &x, &y);
  return POINT{x, y};
}

// Draws the outline of the tool's shape once with XOR in colour 12: drawing it again erases it.
void DrawToolOutline() {
  if (!gPlotWindow) return;
  HDC dc = GetDC(gPlotWindow);
  if (!dc) return;
  {
    OutlinePen outline(dc, R2_XORPEN, PS_SOLID, PlotColorToRgb(kOutlineColour));
    int ax, ay, bx, by;
    PageToDevice(gTool.start.x, gTool.start.y, &ax, &ay);
    PageToDevice(gTool.end.x, gTool.end.y, &bx, &by);
    if (gTool.kind <= 1) {
      MoveToEx(dc, ax, ay, nullptr);
      LineTo(dc, bx, by);
    } else if (gTool.kind == 2) {
      Rectangle(dc, std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by));
    } else {
      Ellipse(dc, std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by));
    }
  }
  ReleaseDC(gPlotWindow, dc);
}

// Draws the outline again only if one is on screen; without the noOutline test the XOR would leave
// a new shape behind. Call it before changing gTool.start, gTool.end or gTool.kind.
void EraseToolOutline() {
  if (!gTool.noOutline) DrawToolOutline();
  gTool.noOutline = 1;
}

void EndTool() {
  gTool.startSet = 0;
  gTool.noOutline = 1;
  // Mode 7 alone is left here, so another mouse mode that has taken over keeps running.
  if (gMouseState == 7) gMouseState = 0;
  ClearStatusBar();
}

// Arrow head at (x1, y1) for a line to (x2, y2); L and D are the arm lengths 150 and 212 in the
// units drawn, threshold the distance below which no head is drawn.
void DrawArrowHead(int x1, int y1, int x2, int y2, double L, double D, double threshold, bool device) {
  int dx = x2 - x1, dy = y2 - y1;
  if (std::abs(dx) < threshold && std::abs(dy) < threshold) return;
  int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  double ax, ay, bx, by;
  // The vertical, horizontal and diagonal cases are exact without trigonometry, and taking x1 ==
  // x2 here keeps the division by dx below from meeting zero.
  if (x1 == x2) {
    ax = x1 + L, ay = y1 + sy * L, bx = x1 - L, by = y1 + sy * L;
  } else if (y1 == y2) {
    ax = x1 + sx * L, ay = y1 + L, bx = x1 + sx * L, by = y1 - L;
  } else if (std::abs(dx) == std::abs(dy)) {
    ax = x1 + sx * D, ay = y1, bx = x1, by = y1 + sy * D;
  } else {
    // The arms lie 45 degrees either side of the line, and sx and sy mirror them into its
    // quadrant. For dx = 400, dy = 300 and D = 212, v is about 36.9 degrees, giving arm ends at
    // about (+30, +210) and (+210, -30) from the tip.
    double v = std::atan(std::fabs(static_cast<double>(dy)) / std::fabs(static_cast<double>(dx)));
    ax = x1 + sx * D * std::cos(v + M_PI / 4), ay = y1 + sy * D * std::sin(v + M_PI / 4);
    bx = x1 + sx * D * std::cos(v - M_PI / 4), by = y1 + sy * D * std::sin(v - M_PI / 4);
  }
  auto r = [](double d) { return static_cast<int>(std::lround(d)); };
  if (device) {
    MoveToEx(gDrawDC, r(ax), r(ay), nullptr);
    LineTo(gDrawDC, x1, y1);
    LineTo(gDrawDC, r(bx), r(by));
  } else {
    MoveToPlot(r(ax), r(ay));
    LineToPlot(x1, y1);
    LineToPlot(r(bx), r(by));
  }
}

void DrawLineShape(POINT p1, POINT p2, int colour, bool head) {
  if (!gDrawDC) return;
  SetPlotPen(0, LineWidthForOutput(1), colour);
  MoveToPlot(p1.x, p1.y);
  LineToPlot(p2.x, p2.y);
  if (!head) return;
  // On screen the head is built in device units. Both arm lengths come from the horizontal scale,
  // so the head keeps its right angle even where the vertical scale differs; if 150 page units
  // span 30 pixels, L is 30 and the threshold 15.
  if (gOutputDevice == OUTPUT_SCREEN) {
    int ax, ay, bx, by, ox, oy, lx, ly, kx, ky;
    PageToDevice(p1.x, p1.y, &ax, &ay);
    PageToDevice(p2.x, p2.y, &bx, &by);
    PageToDevice(0, 0, &ox, &oy);
    PageToDevice(150, 150, &lx, &ly);
    PageToDevice(212, 212, &kx, &ky);
    double L = std::max(lx - ox, 1), D = std::max(kx - ox, 1);
    DrawArrowHead(ax, ay, bx, by, L, D, L / 2, true);
  } else {
    // The head sits at p1, the first point clicked, matching the arrow tool's prompt for the head
    // point.
    DrawArrowHead(p1.x, p1.y, p2.x, p2.y, 150, 212, 75, false);
  }
}

void DrawBoxShape(POINT p1, POINT p2, int colour, bool ellipse) {
  if (!gDrawDC) return;
  SetPlotPen(0, LineWidthForOutput(1), colour);
  // A null brush leaves the inside unfilled so the plot shows through; the earlier brush is put
  // back afterwards.
  HGDIOBJ previous = SelectObject(gDrawDC, GetStockObject(NULL_BRUSH));
  int ax, ay, bx, by;
  PageToDevice(p1.x, p1.y, &ax, &ay);
  PageToDevice(p2.x, p2.y, &bx, &by);
  if (ellipse) Ellipse(gDrawDC, ax, ay, bx, by);
  else Rectangle(gDrawDC, ax, ay, bx, by);
  SelectObject(gDrawDC, previous);
}

// Stores the tool's two page points as a new object; 0 when too small or the array is full.
int SaveToolObject(const char* what, int minimum) {
  // Rejected only when both extents are within the minimum: with 100, a box of 300 by 50 is kept
  // and one of 80 by 90 is dropped.
  if (std::abs(gTool.end.x - gTool.start.x) <= minimum && std::abs(gTool.end.y - gTool.start.y) <= minimum) return 0;
  if (gGraphicsObjectCount >= MAX_GRAPHICS_OBJECTS) {
    ShowViewerInfo("Too many graphics objects: cannot save graphics %s", what);
    return 0;
  }
  // AppendGraphicsObject returns the new count, so the new index is one less. The capacity test
  // above guarantees that the count is not 0 here.
  int i = AppendGraphicsObject() - 1;
  GraphicsObject& o = gGraphicsObjects[i];
  o.kind = gGraphicsKind;
  o.centreX = (gTool.start.x + gTool.end.x) / 2;
  o.centreY = (gTool.start.y + gTool.end.y) / 2;
  PageToPlotRelative(gTool.start.x, gTool.start.y, &o.x1, &o.y1);
  PageToPlotRelative(gTool.end.x, gTool.end.y, &o.x2, &o.y2);
  return 1;
}

// The line, arrow and ellipse tools: first click, tracking outline, second click.
int TwoClickToolMouseHandler(HWND window, UINT message, LPARAM lParam) {
  bool ellipse = gGraphicsKind == 3;
  // Until the first point is set, a left click sets it, a right click leaves the tool, and other
  // messages go back unhandled.
  if (!gTool.startSet) {
    if (message == WM_RBUTTONDOWN) {
      EndTool();
      return 1;
    }
    if (message != WM_LBUTTONDOWN) return 0;
    gTool.start = gTool.end = PagePoint(window, lParam);
    gTool.startSet = 1;
    gTool.noOutline = 1;
    gTool.kind = gGraphicsKind;
    SetStatusBarText(2,
                     ellipse ? " Add circle/ellipse: move and select lower right corner point"
                     : gTool.arrow ? " Add arrow: Move to and select end point"
                                   : " Add line: Move to and select end point",
                     -1);
    return 1;
  }
  POINT p = PagePoint(window, lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      // Repeated moves to the same point are skipped, which avoids needless erasing and redrawing.
      if (p.x != gTool.end.x || p.y != gTool.end.y) {
        EraseToolOutline();
        gTool.end = p;
        // With the pointer back on the start point nothing is drawn and noOutline stays 1, so a
        // click there ends the tool without storing anything.
        if (p.x != gTool.start.x || p.y != gTool.start.y) {
          DrawToolOutline();
          gTool.noOutline = 0;
        }
      }
      return 0;
    case WM_RBUTTONDOWN:
      EraseToolOutline();
      EndTool();
      return 1;
    case WM_LBUTTONDOWN: {
      if (gTool.noOutline) {
        EndTool();
        return 1;
      }
      // Erase with the old end point first; storing p beforehand would XOR a different shape and
      // leave the old one on the plot.
      EraseToolOutline();
      gTool.end = p;
      int stored = SaveToolObject(ellipse ? "circle" : "line", 10);
      if (stored) DrawOneGraphicsObject(gGraphicsObjectCount - 1);
      EndTool();
      return 1;
    }
    default: return 0;
  }
}

// The rectangle tool: press, drag a rubber band, release.
int RectangleToolMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT p = PagePoint(window, lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      gTool.start = gTool.end = p;
      gTool.startSet = 1;
      gTool.noOutline = 1;
      gTool.kind = 2;
      gMouseStep = 1;
      return 1;
    case WM_MOUSEMOVE:
      // Moves count only between press and release with the left button held.
      if (!gTool.startSet || !(wParam & MK_LBUTTON)) return 0;
      EraseToolOutline();
      gTool.end = p;
      DrawToolOutline();
      gTool.noOutline = 0;
      return 1;
    case WM_LBUTTONUP: {
      // A release whose press did not start a rectangle is ignored.
      if (!gTool.startSet) return 0;
      EraseToolOutline();
      gTool.end = p;
      gMouseStep = 2;
      // The first corner is the upper left whichever way the band was dragged.
      POINT a{std::min(gTool.start.x, gTool.end.x), std::min(gTool.start.y, gTool.end.y)};
      POINT b{std::max(gTool.start.x, gTool.end.x), std::max(gTool.start.y, gTool.end.y)};
      gTool.start = a;
      gTool.end = b;
      int stored = SaveToolObject("rectangle", 100);
      EndTool();
      if (stored) DrawOneGraphicsObject(gGraphicsObjectCount - 1);
      return 1;
    }
    case WM_RBUTTONDOWN:
      EraseToolOutline();
      EndTool();
      return -1;
    default: return 0;
  }
}

// Inverse of the conversion in SaveToolObject: plot-relative units back to page units for the
// current layout.
POINT ObjectPoint(int u, int v) {
  int x, y;
  PlotRelativeToPage(u, v, &x, &y);
  return POINT{x, y};
}

int HitTestLine(int x, int y, int x1, int y1, int x2, int y2) {
  if (x1 == x2) return x1 - 20 <= x && x <= x2 + 20 && std::min(y1, y2) <= y && y <= std::max(y1, y2);
  if (y1 == y2) return std::min(x1, x2) <= x && x <= std::max(x1, x2) && y1 - 20 <= y && y <= y2 + 20;
  // Takes the line's height 40 units either side of x and widens that span by 40. For (0, 0) to
  // (1000, 500) at x = 400 the heights are 180 and 220, so y from 140 to 260 hits.
  double slope = static_cast<double>(y2 - y1) / (x2 - x1);
  double ya = y1 + (x - 40 - x1) * slope, yb = y1 + (x + 40 - x1) * slope;
  return std::min(ya, yb) - 40 <= y && y <= std::max(ya, yb) + 40;
}

// Hits the border, not the inside: for (0, 0) to (500, 300), the point (250, 330) hits the lower
// edge while (250, 150) misses.
int HitTestRectangle(int x, int y, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return (x1 <= x && x <= x2 && (std::abs(y - y1) <= 40 || std::abs(y - y2) <= 40)) ||
         (y1 <= y && y <= y2 && (std::abs(x - x1) <= 40 || std::abs(x - x2) <= 40));
}

int HitTestEllipse(int x, int y, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x < x1 - 40 || x > x2 + 40 || y < y1 - 40 || y > y2 + 40) return 0;
  double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  // Near the ends of the two axes a pointer within 100 units counts at once; at the left and right
  // ends the curve is too steep for the vertical comparison below.
  if (std::fabs(y - cy) <= 100 && (x >= x2 - 100 || x <= x1 + 100)) return 1;
  if (std::fabs(x - cx) <= 100 && (y <= y1 + 100 || y >= y2 - 100)) return 1;
  double w = (x2 - x1) / 2.0, h = (y2 - y1) / 2.0;
  double a = std::max(w, h), b = std::min(w, h);
  // Keeps b / a from dividing by zero when the ellipse has collapsed to a point.
  if (a < 1) return 0;
  double q = a * a - (x - cx) * (x - cx);
  if (q < 0) return 0;
  // Height of the curve above the centre at this x. With half axes 500 and 300 and x 300 from the
  // centre, the root is 400 and t is 240, so offsets of 140 to 340 hit.
  double t = b / a * std::sqrt(q);
  if (y < cy) t = -t;
  return t - 100 <= y - cy && y - cy <= t + 100;
}

}  // namespace

int HitTestGraphicsObject(const GraphicsObject& o, int x, int y) {
  POINT a = ObjectPoint(o.x1, o.y1), b = ObjectPoint(o.x2, o.y2);
  switch (o.kind) {
    case 0:
    case 1: return HitTestLine(x, y, a.x, a.y, b.x, b.y);
    case 2: return HitTestRectangle(x, y, a.x, a.y, b.x, b.y);
    case 3: return HitTestEllipse(x, y, a.x, a.y, b.x, b.y);
    default: return 0;
  }
}

// ---- The array --------------------------------------------------------------------------

void InitGraphicsObject(int i) {
  // An index outside the array is ignored. A valid slot loses all its old contents and takes the
  // current text colour.
  if (i < 0 || i >= MAX_GRAPHICS_OBJECTS) return;
  gGraphicsObjects[i] = GraphicsObject{};
  gGraphicsObjects[i].colour = gGraphicsObjects[i].createdColour = gColorRoles.text;
}

// Returns the new count, which is the new index plus one, so 0 can mean that the array is full.
int AppendGraphicsObject() {
  if (gGraphicsObjectCount >= MAX_GRAPHICS_OBJECTS) return 0;
  InitGraphicsObject(gGraphicsObjectCount);
  return ++gGraphicsObjectCount;
}

void ClearGraphicsObjects() {
  gGraphicsObjectCount = 0;
  gPickedGraphicsObject = -1;
  gGraphicsDragPhase = 0;
}

// Forgets the outline without drawing it again, and unlike EndTool leaves gMouseState and the
// status bar untouched.
void CancelGraphicsTools() {
  gTool.startSet = 0;
  gTool.noOutline = 1;
  gPickedGraphicsObject = -1;
  gGraphicsDragPhase = 0;
}

void DrawGraphicsObject(int i) {
  if (i < 0 || i >= gGraphicsObjectCount) return;
  GraphicsObject& o = gGraphicsObjects[i];
  // When idle, the object takes the current text colour, so it follows a changed colour scheme and
  // loses a pick colour at the next drawing.
  if (gGraphicsDragPhase == 0) o.colour = gColorRoles.text;
  POINT a = ObjectPoint(o.x1, o.y1), b = ObjectPoint(o.x2, o.y2);
  switch (o.kind) {
    case 0: DrawLineShape(a, b, o.colour, false); break;
    case 1: DrawLineShape(a, b, o.colour, true); break;
    case 2: DrawBoxShape(a, b, o.colour, false); break;
    case 3: DrawBoxShape(a, b, o.colour, true); break;
    default: break;
  }
}

int DrawAllGraphicsObjects() {
  // Drawn in array order, so later objects lie over earlier ones.
  for (int i = 0; i < gGraphicsObjectCount; ++i) DrawGraphicsObject(i);
  return gGraphicsObjectCount;
}

void DrawOneGraphicsObject(int i) {
  if (!AcquirePlotWindowDC()) return;
  DrawGraphicsObject(i);
  // The pen goes before the window DC it was used with.
  ReleasePlotPen();
  ReleaseWindowDC();
}

// ---- Tools ------------------------------------------------------------------------------

void StartGraphicsCommand(HWND window, int commandId, int turnOn) {
  // Needed even when turning a tool off, since erasing its outline converts page points to device
  // points.
  PrepareWindowMapping(window);
  if (!turnOn) {
    EraseToolOutline();
    EndTool();
    return;
  }
  // A start point left from an earlier tool would make the next click count as the second one.
  gTool.startSet = 0;
  gTool.noOutline = 1;
  gMouseState = 7;
  gMouseStep = 0;
  switch (commandId) {
    case 4310:
      gGraphicsKind = 1, gTool.headStyle = 2, gTool.arrow = 1;
      SetStatusBarText(2, " Add arrow: Select arrow head point", -1);
      break;
    case 4311:
      gGraphicsKind = 0, gTool.headStyle = 0, gTool.arrow = 0;
      SetStatusBarText(2, " Add line: Select start point", -1);
      break;
    case 4312:
      gGraphicsKind = 2;
      SetStatusBarText(2, " Add rectangle: select upper left corner and drag to size", -1);
      break;
    default:
      gGraphicsKind = 3;
      SetStatusBarText(2, " Add circle/ellipse: select upper left corner point", -1);
      break;
  }
}

int GraphicsAddMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gGraphicsKind == 2) return RectangleToolMouseHandler(window, message, wParam, lParam);
  return TwoClickToolMouseHandler(window, message, lParam);
}

int PickGraphicsObject(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_LBUTTONDOWN || gGraphicsObjectCount <= 0) return -1;
  POINT p = PagePoint(window, lParam);
  // The first hit in array order wins, so where objects overlap the earliest stored one is picked.
  for (int i = 0; i < gGraphicsObjectCount; ++i) {
    if (!HitTestGraphicsObject(gGraphicsObjects[i], p.x, p.y)) continue;
    // Colour 3 marks an object picked for moving, 12 one picked while no move is under way.
    gGraphicsObjects[i].colour = gGraphicsDragPhase != 0 ? 3 : 12;
    int phase = gGraphicsDragPhase;
    if (!phase) gGraphicsDragPhase = 3;  // keep the pick colour for this one drawing
    DrawOneGraphicsObject(i);
    gGraphicsDragPhase = phase;
    gPickedGraphicsObject = i;
    return i;
  }
  return -1;
}

int DeleteGraphicsObject(int index) {
  ClearStatusBar();
  // Both the pick and the status bar are cleared even when the index turns out to be invalid.
  gPickedGraphicsObject = -1;
  if (index < 0 || index >= gGraphicsObjectCount) return 0;
  // Closing the gap keeps the drawing order, but every later object's index drops by one. Nothing
  // is redrawn here.
  for (int i = index; i + 1 < gGraphicsObjectCount; ++i) gGraphicsObjects[i] = gGraphicsObjects[i + 1];
  --gGraphicsObjectCount;
  return 1;
}

int MoveGraphicsMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gPickedGraphicsObject < 0) {
    // Set before picking so that the object is painted in the move colour.
    gGraphicsDragPhase = 1;
    int i = PickGraphicsObject(window, message, wParam, lParam);
    if (i < 0) return 0;
    const GraphicsObject& o = gGraphicsObjects[i];
    POINT a = ObjectPoint(o.x1, o.y1), b = ObjectPoint(o.x2, o.y2);
    POINT p = PagePoint(window, lParam);
    gTool.kind = o.kind;
    gTool.start = p;
    // The outline's first point sits at the pointer and the second keeps its distance from it. For
    // an object from (1000, 1000) to (1400, 1200) clicked at (1200, 1100), the outline runs from
    // there to (1600, 1300).
    gTool.end = POINT{p.x + b.x - a.x, p.y + b.y - a.y};
    gTool.last = p;
    gTool.noOutline = 1;
    gGraphicsDragPhase = 2;
    SetStatusBarText(2, " Move graphics: drag to new position", -1);
    return 1;
  }
  if (message == WM_MOUSEMOVE) {
    if (gGraphicsDragPhase != 2 || !(wParam & MK_LBUTTON)) return 0;
    POINT p = PagePoint(window, lParam);
    if (p.x == gTool.last.x && p.y == gTool.last.y) return 1;
    EraseToolOutline();
    // The same step is added to both points, so the shape keeps its size while it follows the
    // pointer.
    int dx = p.x - gTool.last.x, dy = p.y - gTool.last.y;
    gTool.start.x += dx, gTool.start.y += dy, gTool.end.x += dx, gTool.end.y += dy;
    gTool.last = p;
    DrawToolOutline();
    gTool.noOutline = 0;
    return 1;
  }
  if (message == WM_LBUTTONUP) {
    // noOutline has to be read before EraseToolOutline sets it to 1; step 2 records that a drag
    // took place.
    gMouseStep = gTool.noOutline ? 0 : 2;
    EraseToolOutline();
    GraphicsObject& o = gGraphicsObjects[gPickedGraphicsObject];
    // Both old points are read before o is overwritten, because their difference places the second
    // point.
    POINT a = ObjectPoint(o.x1, o.y1), b = ObjectPoint(o.x2, o.y2);
    POINT p = PagePoint(window, lParam);
    PageToPlotRelative(p.x, p.y, &o.x1, &o.y1);
    PageToPlotRelative(p.x + b.x - a.x, p.y + b.y - a.y, &o.x2, &o.y2);
    o.colour = gColorRoles.text;
    gPickedGraphicsObject = -1;
    gGraphicsDragPhase = 0;
    gMouseState = 0;
    ClearStatusBar();
    // A full redraw removes the object from its old place and paints it at the new one, with the
    // drag phase already back at 0.
    RedrawPlotWindow(window);
    return 1;
  }
  return 0;
}
