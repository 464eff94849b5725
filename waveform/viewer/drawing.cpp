// The drawing layer in page units: coordinate conversion, pens and colours, dotted and dashed
// lines, text output with alignment, markers and the text item lists of labels and legends.
#include "viewer/drawing.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include "viewer/messages.h"
#include "viewer/text.h"

HDC gDrawDC = nullptr;
int gOutputDevice = OUTPUT_SCREEN;
// Until a device is set up, both scales come to about 0.0263: one device unit is 38 page units on
// either axis.
DeviceMapping gDeviceMapping = {0, 0, 640, 480, 640, 480, 640.0 / PAGE_WIDTH, 480.0 / PAGE_HEIGHT, 16};
PlotAreaRect gPlotArea = {4680, 1900, 17300, 12860};
POINT gCurrentPoint = {0, 0};
int gDisplayMode = 0;
PlotPen gPlotPen = {0, 1, 0, nullptr, nullptr, 0};
const int gPlotColorTable[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
// The first four are indexes into gPlotColorTable: dark green frame, grey grid, white text and
// cursor.
ColorRoles gColorRoles = {2, 8, 15, 15, {}};
int gTextAlignH = 0, gTextAlignV = 1;
TextMetrics gTextMetrics = {};
TextMetrics gBaseTextMetrics = {};
TextList gLegendItems = {nullptr, nullptr, 0};
int gOpaqueLabels = 0;
int gDoublePrintPen = 0;

// One row per dash style, twelve steps to a cycle: 1 draws the step, 0 moves over it.
const int DASH_PATTERNS[9][12] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0},
    {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0},
    {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}};

namespace {

// In page units, so a full cycle of twelve steps is 504 page units long on every device.
constexpr int DASH_STEP = 42;

// Carries the pattern from one DashedLineTo to the next, so that a curve of many short segments
// shows even dashes; distance adds up segments too short for a step.
struct DashState {
  int row;
  int lastX, lastY;
  int phase;
  double distance;
} gDashState = {0, 0, 0, 0, 0.0};

// The device points of the lines gathered since the last hand-over.
struct LineBatch {
  bool active = false;
  int count = 0;
  POINT points[4096];
} gLineBatch;

// state 0 is a gap, 1 a run about to start, 2 a run whose start has been moved to.
struct DotPattern {
  int period;
  unsigned short counter;
  unsigned short state;
} gDotPattern = {1, 0, 0};

void DevicePoint(int x, int y, int* dx, int* dy) { PageToDevice(x, y, dx, dy); }

void AdvancePhase() { gDashState.phase = gDashState.phase >= 11 ? 0 : gDashState.phase + 1; }

void DashStep(int x, int y) {
  if (DASH_PATTERNS[gDashState.row][gDashState.phase]) LineToPlot(x, y);
  else MoveToPlot(x, y);
}

// One point of a dotted line: runs of `period` points off and on.
void DottedLineStep(int x, int y) {
  // With period 1 every second point is set. With period 4, points 1 to 3 are skipped, point 4
  // starts a run, 5 to 7 are set as pixels and point 8 closes the run with LineTo.
  int p = gDotPattern.period;
  gDotPattern.counter = static_cast<unsigned short>(gDotPattern.counter + 1);
  if (gDotPattern.counter >= p) {
    gDotPattern.counter = 0;
    if (gDotPattern.state != 0) {
      if (p > 1) LineTo(gDrawDC, x, y);
      gDotPattern.state = 0;
      return;
    }
    gDotPattern.state = 1;
  } else if (gDotPattern.state == 0) {
    return;
  }
  if (p > 1 && gDotPattern.state == 1) {
    MoveToEx(gDrawDC, x, y, nullptr);
    gDotPattern.state = 2;
  } else {
    SetPixel(gDrawDC, x, y, gPlotPen.colour);
  }
}

}  // namespace

// ---- Coordinates ------------------------------------------------------------------------

void PageToDevice(int x, int y, int* dx, int* dy) {
  *dx = PageToDeviceX(x);
  *dy = PageToDeviceY(y);
}

void DeviceToPage(int dx, int dy, int* x, int* y) {
  // A scale that is zero or negative counts as 1, which keeps the divisions below defined.
  double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1.0;
  double sy = gDeviceMapping.scaleY > 0 ? gDeviceMapping.scaleY : 1.0;
  *x = static_cast<int>((dx - gDeviceMapping.originX) / sx + 0.5);
  *y = static_cast<int>((dy - gDeviceMapping.originY) / sy + 0.5);
}

// u and v are ten-thousandths of the plot area; negative values are measured in the left or top
// margin instead. With left 4680 and width 17300, u = 5000 gives 13330 and u = -5000 gives 2340,
// so -10000 is the page edge.
void PlotRelativeToPage(int u, int v, int* x, int* y) {
  double w = u >= 0 ? gPlotArea.width : gPlotArea.left;
  double h = v >= 0 ? gPlotArea.height : gPlotArea.top;
  int px = static_cast<int>(w * u / 10000.0 + gPlotArea.left + 0.5);
  int py = static_cast<int>(h * v / 10000.0 + gPlotArea.top + 0.5);
  *x = px < 0 ? 0 : px;
  *y = py < 0 ? 0 : py;
}

// Inverse of PlotRelativeToPage, with the same switch to the margins for negative offsets. It
// truncates, so a round trip can be off by a unit; an extent of zero gives 0.
void PageToPlotRelative(int x, int y, int* u, int* v) {
  int ox = x - gPlotArea.left, oy = y - gPlotArea.top;
  double dx = ox >= 0 ? gPlotArea.width : gPlotArea.left;
  double dy = oy >= 0 ? gPlotArea.height : gPlotArea.top;
  *u = dx != 0 ? static_cast<int>(ox / dx * 10000.0) : 0;
  *v = dy != 0 ? static_cast<int>(oy / dy * 10000.0) : 0;
}

// ---- Lines -----------------------------------------------------------------------------

void BeginLineBatch() {
  FlushLineBatch();
  gLineBatch.active = true;
}

void FlushLineBatch() {
  // PolylineTo starts at the context's current position and leaves it at the last point, so a
  // batch handed over in parts still draws one connected line.
  if (gLineBatch.count > 0) PolylineTo(gDrawDC, gLineBatch.points, static_cast<DWORD>(gLineBatch.count));
  gLineBatch.count = 0;
}

void EndLineBatch() {
  FlushLineBatch();
  gLineBatch.active = false;
}

void MoveToPlot(int x, int y) {
  // The gathered lines start from the old position and must be drawn before it changes.
  FlushLineBatch();
  int dx, dy;
  DevicePoint(x, y, &dx, &dy);
  MoveToEx(gDrawDC, dx, dy, nullptr);
  // Kept in page units, so relative moves do not add up the rounding to device units.
  gCurrentPoint = {x, y};
}

// Neither looks at the dotted flag nor updates gCurrentPoint; a dotted line has to go through
// LineToPlot.
void LineToDevice(int dx, int dy) {
  if (!gLineBatch.active) {
    LineTo(gDrawDC, dx, dy);
    return;
  }
  gLineBatch.points[gLineBatch.count] = POINT{dx, dy};
  // A full buffer is handed over at once, so the index above stays in range.
  if (++gLineBatch.count == static_cast<int>(std::size(gLineBatch.points))) FlushLineBatch();
}

void LineToPlot(int x, int y) {
  if (gPlotPen.dotted) {
    FlushLineBatch();
    DrawLineDda(gCurrentPoint.x, gCurrentPoint.y, x, y);
  } else {
    int dx, dy;
    DevicePoint(x, y, &dx, &dy);
    LineToDevice(dx, dy);  // gathered while a batch is open, else drawn at once
  }
  gCurrentPoint = {x, y};
}

void MoveByPlot(int dx, int dy) { MoveToPlot(gCurrentPoint.x + dx, gCurrentPoint.y + dy); }

// Draws directly, past both the batch and the dotted stepping, so gathered lines have to go out
// first.
void LineByPlot(int dx, int dy) {
  FlushLineBatch();
  int x = gCurrentPoint.x + dx, y = gCurrentPoint.y + dy;
  int ex, ey;
  DevicePoint(x, y, &ex, &ey);
  LineTo(gDrawDC, ex, ey);
  gCurrentPoint = {x, y};
}

// Asks the context rather than gCurrentPoint, so it also sees the position moved by
// DrawTextAtCurrentPos; the answer is only as fine as a device unit.
void GetCurrentPlotPoint(int* x, int* y) {
  FlushLineBatch();
  POINT p{0, 0};
  if (!gDrawDC || !GetCurrentPositionEx(gDrawDC, &p)) {
    *x = *y = 0;
    return;
  }
  DeviceToPage(p.x, p.y, x, y);
}

void DrawLineDda(int x1, int y1, int x2, int y2) {
  int ax, ay, bx, by;
  DevicePoint(x1, y1, &ax, &ay);
  DevicePoint(x2, y2, &bx, &by);
  // The system's line stepper: every point of the line but the last, along the major axis.
  int dx = bx - ax, dy = by - ay;
  // A line of zero length has no steps, so the loop never divides by zero. From (0,0) to (4,2)
  // there are 4 steps: (0,0), (1,1), (2,1), (3,2).
  int steps = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
  for (int i = 0; i < steps; ++i) {
    int px = ax + static_cast<int>(std::lround(static_cast<double>(dx) * i / steps));
    int py = ay + static_cast<int>(std::lround(static_cast<double>(dy) * i / steps));
    DottedLineStep(px, py);
  }
  // SetPixel does not move the context's position. A run still open here is closed in the next
  // segment by a LineTo that starts from this corner.
  MoveToEx(gDrawDC, bx, by, nullptr);
}

// Coarser devices units need longer dots: a printer page 6600 units high gets period 8, the screen
// 1. The counter and state restart too.
void SetDotPeriod() {
  int h = std::abs(gDeviceMapping.deviceHeight);
  int p = 1;
  if (gOutputDevice != OUTPUT_SCREEN) {
    if (h > 12000) p = 32;
    else if (h > 7000) p = 16;
    else if (h > 3000) p = 8;
    else if (h > 1600) p = 4;
  }
  gDotPattern = {p, 0, 0};
}

// Also clears the last point, so DashedMoveTo must come before the next DashedLineTo.
void SetDashStyle(int row) { gDashState = {row, 0, 0, 0, 0.0}; }
int DashRow() { return gDashState.row; }

void DashedMoveTo(int x, int y) {
  MoveToPlot(x, y);
  gDashState.lastX = x;
  gDashState.lastY = y;
  gDashState.distance = 0;
  gDashState.phase = 0;
}

void DashedLineTo(int x, int y) {
  int lx = gDashState.lastX, ly = gDashState.lastY;
  // Without this, a zero-length line would divide zero by zero when the steps are counted.
  if (x == lx && y == ly) return;
  // Row 0 and numbers outside the table give a plain line.
  if (gDashState.row < 1 || gDashState.row > 8) {
    LineToPlot(x, y);
    return;
  }
  double dx = x - lx, dy = y - ly;
  double sx, sy, length, t = 0, q = 0;
  bool slanted = false;
  if (dy == 0) {
    sx = DASH_STEP;
    sy = 0;
    length = std::fabs(dx);
  } else if (dx == 0) {
    sx = 0;
    sy = DASH_STEP;
    length = std::fabs(dy);
  } else {
    slanted = true;
    // The line as y = t * x + q, and one dash step split into its X and Y parts. For dx = 300, dy
    // = 400 the parts are 25.2 and 33.6, and n becomes 12.
    t = dy / dx;
    q = ly - t * lx;
    double a = std::atan(dy / dx);
    length = std::sqrt(dx * dx + dy * dy);
    sx = std::fabs(std::cos(a) * DASH_STEP);
    sy = std::fabs(std::sin(a) * DASH_STEP);
  }
  sx = dx < 0 ? -std::fabs(sx) : std::fabs(sx);
  sy = dy < 0 ? -std::fabs(sy) : std::fabs(sy);
  if (gDashState.phase > 11) gDashState.phase = 0;
  bool xMajor = std::fabs(dx) > std::fabs(dy);
  long n = xMajor ? static_cast<long>(std::fabs(dx / sx) + 1) : static_cast<long>(std::fabs(dy / sy) + 1);
  // Segments shorter than a step add up until they reach one. Three of length 20 give 20, 40, 60:
  // the third advances the phase, and the sum restarts at 0.
  if (n <= 1) {
    gDashState.distance += length;
    if (gDashState.distance >= DASH_STEP) {
      AdvancePhase();
      gDashState.distance = 0;
    }
  } else {
    double cx = lx, cy = ly;
    for (long i = 0; i < n - 1; ++i) {
      cx += static_cast<int>(sx);
      cy += static_cast<int>(sy);
      // Steps are cut to whole units, so the minor coordinate is taken from the line equation to
      // keep the dashes from drifting off the line.
      if (slanted) {
        if (xMajor) cy = static_cast<int>(cx * t + q);
        else cx = static_cast<int>((cy - q) / t);
      }
      bool passed = xMajor ? (dx > 0 ? cx > x : cx < x) : (dy > 0 ? cy > y : cy < y);
      if (passed) break;
      DashStep(static_cast<int>(cx), static_cast<int>(cy));
      AdvancePhase();
    }
  }
  // The rest up to the end point uses the current phase without advancing it, so the next segment
  // continues the same dash or gap.
  DashStep(x, y);
  gDashState.lastX = x;
  gDashState.lastY = y;
}

// ---- Pens and colours ------------------------------------------------------------------

void ReleasePlotPen() {
  FlushLineBatch();  // the gathered lines are of the pen
  // The earlier pen goes back into the context first, since a selected pen must not be deleted.
  // Call this while gDrawDC is still the context the pen was selected into.
  if (gPlotPen.created) {
    if (gDrawDC && gPlotPen.replaced) SelectObject(gDrawDC, gPlotPen.replaced);
    DeleteObject(gPlotPen.created);
  }
  gPlotPen.created = nullptr;
  gPlotPen.replaced = nullptr;
}

void SelectCurrentPen() {
  FlushLineBatch();
  // Holds the pen the context had before any of the viewer's, so that ReleasePlotPen can put that
  // one back.
  HGDIOBJ replaced = gPlotPen.replaced;
  ReleasePlotPen();
  HPEN pen = CreatePen(gPlotPen.style, gPlotPen.width, gPlotPen.colour);
  // The settings stay in gPlotPen, so a later call with a context can still create the pen.
  if (!pen || !gDrawDC) {
    if (pen) DeleteObject(pen);
    return;
  }
  HGDIOBJ old = SelectObject(gDrawDC, pen);
  gPlotPen.created = pen;
  gPlotPen.replaced = replaced ? replaced : old;
}

// Style 10 is a solid pen with dots stepped by DrawLineDda; any other style, even -1, turns
// dotting off. Values out of range are ignored, not clamped: a width of 60 or a colour of -1 keeps
// the earlier one.
void SetPlotPen(int style, int width, int colour) {
  if (style == 10) {
    gPlotPen.dotted = 1;
    style = 0;
  } else {
    gPlotPen.dotted = 0;
  }
  if (style >= 0 && style <= 5) gPlotPen.style = style;
  if (width >= 1 && width <= 50) gPlotPen.width = width;
  if (colour >= 0 && colour <= 15) gPlotPen.colour = PlotColorToRgb(colour);
  SelectCurrentPen();
}

// On a printer page 6600 units high, width 2 gives 11 * 2 = 22, and 0.5 gives 11 * 0.5 + 0.6, cut
// to 6. The 0.6 keeps a halved width of 1 from becoming 0.
int LineWidthForOutput(double w) {
  int n = w < 1 ? 1 : static_cast<int>(w);
  if (gDisplayMode == 3 || gDisplayMode == 4) n += 1;
  int h = std::abs(gDeviceMapping.deviceHeight);
  int result = n;
  switch (gOutputDevice) {
    case OUTPUT_SCREEN: return n;
    case OUTPUT_PRINTER: {
      int f = h > 7000 ? 23 : h > 3000 ? 11 : h > 2000 ? 5 : 3;
      result = f * n;
      if (gDoublePrintPen) result *= 2;
      break;
    }
    case OUTPUT_METAFILE: result = (h > 6000 ? 16 : h > 2000 ? 9 : 3) * n; break;
    default: result = h > 6000 ? n * 16 : h > 2000 ? n * 9 : h > 480 ? n * 3 : n; break;
  }
  if (w < 1) result = static_cast<int>(result * 0.5 + 0.6);
  return result;
}

COLORREF PlotColorToRgb(int index) {
  if (index < 0 || index > 15) index = 7;
  // The devices here are true colour, so the nearest colour is the colour itself.
  return RGB(gPlotColorTable[index][0], gPlotColorTable[index][1], gPlotColorTable[index][2]);
}

void SetTextColorIndex(int index) {
  if (gDrawDC) SetTextColor(gDrawDC, PlotColorToRgb(index));
}

// Searches downwards, so the highest slot wins when several share a colour; 16 is returned when
// none has it.
int FindPaletteIndex(int colour) {
  for (int slot = 27; slot >= 0; --slot)
    if (gColorRoles.trace[slot] == colour) return slot;
  return 16;
}

// A negative value leaves that direction as it was.
void SetTextAlignment(int horizontal, int vertical) {
  if (horizontal >= 0) gTextAlignH = horizontal;
  if (vertical >= 0) gTextAlignV = vertical;
}

namespace {
UINT DeviceAlignment() {
  // Horizontal 0, 1, 2 is left, centre, right; vertical 0, 1, 2 is bottom, baseline, top.
  UINT h = gTextAlignH == 1 ? TA_CENTER : gTextAlignH == 2 ? TA_RIGHT : TA_LEFT;
  UINT v = gTextAlignV == 0 ? TA_BOTTOM : gTextAlignV == 2 ? TA_TOP : TA_BASELINE;
  return h | v;
}
}  // namespace

// ---- Text ------------------------------------------------------------------------------

void DrawTextAt(int x, int y, const char* text) {
  if (!gDrawDC || !text) return;
  int dx, dy;
  PageToDevice(x, y, &dx, &dy);
  SetTextAlign(gDrawDC, DeviceAlignment());
  TextOut(gDrawDC, dx, dy, text, static_cast<int>(std::strlen(text)));
}

void DrawTextAtCurrentPos(const char* text) {
  if (!gDrawDC || !text) return;
  // With TA_UPDATECP, TextOut ignores its coordinates, writes at the context's position and moves
  // it along. The flag is cleared afterwards so later text uses coordinates again.
  SetTextAlign(gDrawDC, DeviceAlignment() | TA_UPDATECP);
  TextOut(gDrawDC, 0, 0, text, static_cast<int>(std::strlen(text)));
  SetTextAlign(gDrawDC, DeviceAlignment());
}

void MeasureText(const char* text, int* w, int* h) {
  int length = text ? static_cast<int>(std::strlen(text)) : 0;
  SIZE size{0, 0};
  bool ok = gDrawDC && text && GetTextExtentPoint32(gDrawDC, text, length, &size);
  // A metafile context may give no usable size, so it is estimated from the base font's device
  // character size: 8 characters of width 7 make 56.
  if (gOutputDevice == OUTPUT_METAFILE && (!ok || size.cx <= 0 || size.cy <= 0)) {
    size.cx = length * gBaseTextMetrics.v[5];
    size.cy = gBaseTextMetrics.v[6];
  }
  *w = size.cx;
  *h = size.cy;
}

// ---- Clipping and markers --------------------------------------------------------------

void SetPlotClipRegion(int penWidth, const RECT& plotRect) {
  if (gOutputDevice == OUTPUT_METAFILE || !gDrawDC) return;
  int l, t, r, b;
  PageToDevice(plotRect.left, plotRect.top, &l, &t);
  PageToDevice(plotRect.right, plotRect.bottom, &r, &b);
  int half = penWidth / 2;
  // Widened by half the pen so lines along the edge keep their full thickness; the extra 1 is
  // there because a region excludes its right and bottom edges.
  HRGN region = CreateRectRgn(l - half, t - half, r + half + 1, b + half + 1);
  SelectClipRgn(gDrawDC, region);
  // SelectClipRgn works on a copy, so the region can be deleted here.
  if (region) DeleteObject(region);
}

void RestoreClipRegion() {
  if (gOutputDevice == OUTPUT_METAFILE || !gDrawDC) return;
  SelectClipRgn(gDrawDC, nullptr);
}

// Takes device units. Shapes 1 to 3 are an outlined circle, square and triangle, 4 to 6 the same
// filled, 7 a filled dot of half size. The plot pen stays changed afterwards.
void DrawMarker(int dx, int dy, int shape, int colour) {
  if (shape < 1 || shape > 7 || !gDrawDC) return;
  int h = std::abs(gDeviceMapping.deviceHeight);
  // Half the marker's size: 3 at a height of 480, 39 at 6600.
  int s = h >= 1000 ? static_cast<int>(h * 0.006) : static_cast<int>(h * 0.008);
  SetPlotPen(0, LineWidthForOutput(1), colour);
  HBRUSH brush = shape >= 4 ? CreateSolidBrush(PlotColorToRgb(colour)) : nullptr;
  HGDIOBJ old = SelectObject(gDrawDC, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  switch (shape) {
    case 1:
    case 4: Ellipse(gDrawDC, dx - s, dy - s, dx + s, dy + s); break;
    case 2:
    case 5: Rectangle(gDrawDC, dx - s, dy - s, dx + s, dy + s); break;
    case 3:
    case 6: {
      POINT points[3] = {{dx, dy - s}, {dx - s, dy + s}, {dx + s, dy + s}};
      Polygon(gDrawDC, points, 3);
      break;
    }
    case 7: {
      int half = static_cast<int>(s * 0.5);
      Ellipse(gDrawDC, dx - half, dy - half, dx + half, dy + half);
      break;
    }
  }
  // The brush must be out of the context before it is deleted.
  SelectObject(gDrawDC, old);
  if (brush) DeleteObject(brush);
}

// ---- Text items ------------------------------------------------------------------------

void InitTextItem(TextItem* item) {
  item->reserved0 = 0;
  item->plotRelative = 0;
  item->x = item->y = 0;
  item->reserved1 = 0;
  item->hAlign = 0;
  item->vAlign = 1;
  item->length = 64;
  item->colour = gColorRoles.text;
  item->metrics = gBaseTextMetrics;
}

// Drops the pointers without freeing anything, so it suits only an item that owns no text and is
// not linked.
void ResetTextItem(TextItem* item) {
  item->text = nullptr;
  item->next = nullptr;
  InitTextItem(item);
}

TextItem* NewTextItem() {
  auto* item = static_cast<TextItem*>(wv::AllocateMemory(sizeof(TextItem), 0));
  if (!item) return nullptr;
  ResetTextItem(item);
  if (gLegendItems.tail) gLegendItems.tail->next = item;
  else gLegendItems.head = item;
  gLegendItems.tail = item;
  ++gLegendItems.count;
  return item;
}

// Frees the item and its text, which must be null or come from the malloc family. An item not in
// the list is left untouched.
void RemoveTextItem(TextItem* item) {
  TextItem* previous = nullptr;
  for (TextItem* p = gLegendItems.head; p; previous = p, p = p->next) {
    if (p != item) continue;
    if (previous) previous->next = p->next;
    else gLegendItems.head = p->next;
    // Removing the last item moves the tail back, to null when the list becomes empty.
    if (gLegendItems.tail == p) gLegendItems.tail = previous;
    --gLegendItems.count;
    std::free(p->text);
    std::free(p);
    return;
  }
}

void FreeLegendTextList() {
  for (TextItem* p = gLegendItems.head; p;) {
    // Read before the item is freed.
    TextItem* next = p->next;
    std::free(p->text);
    std::free(p);
    p = next;
  }
  gLegendItems = {nullptr, nullptr, 0};
}

void InitPlotTextRecord(PlotTextRecord* record) {
  record->reserved0 = 0;
  record->plotRelative = 0;
  record->x = record->y = 0;
  record->reserved1 = 0;
  record->hAlign = 0;
  record->vAlign = 1;
  record->colour = gColorRoles.text;
  record->metrics = gBaseTextMetrics;
}

namespace {
void DrawPlacedText(const char* text, int plotRelative, int x, int y, int colour, int h, int v) {
  if (plotRelative) PlotRelativeToPage(x, y, &x, &y);
  // Empty text still moves the plot position to its place, so such an item acts as a plain move.
  if (!text || !text[0]) {
    MoveToPlot(x, y);
    return;
  }
  SetTextColorIndex(colour);
  SetTextAlignment(h, v);
  // Opaque mode fills the text's background, hiding what lies under the label; it is switched back
  // so later text is transparent.
  if (gOpaqueLabels && gDrawDC) SetBkMode(gDrawDC, OPAQUE);
  DrawTextAt(x, y, text);
  if (gOpaqueLabels && gDrawDC) SetBkMode(gDrawDC, TRANSPARENT);
}
}  // namespace

void DrawTextItem(const TextItem* item) {
  DrawPlacedText(item->text, item->plotRelative, item->x, item->y, item->colour, item->hAlign, item->vAlign);
}

void DrawPlotTextRecord(const PlotTextRecord* record) {
  DrawPlacedText(record->text, record->plotRelative, record->x, record->y, record->colour, record->hAlign,
                 record->vAlign);
}
