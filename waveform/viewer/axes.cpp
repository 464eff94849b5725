// Axis and plot records, the mapping of the axis pair being drawn, the grid, frame and tick marks
// of a plot, and the checks and storing of axis limits typed by the user.
#include "viewer/axes.h"
#include <cmath>
#include <initializer_list>
#include <cstring>
#include "viewer/app.h"
#include "viewer/axislimits.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"

// Keeps the axis and plot records in step with the plot area and draws the frame, grid and ticks
// from them. SelectAxisTransform loads one X and Y pair into gAxisMapping and gAxisDrawState, from
// which DrawPlotFrame and its helpers work, so it must succeed before anything is drawn. On
// logarithmic axes the mapped limits are decimal logarithms. Limits typed by the user pass through
// CheckAxisLimitsRow, which also works out the tick count, and are then stored by
// ApplyAxisLimitsRow.
int gPrintGridLineStyle = 0;
// Used for output other than the screen, where the grid is drawn with width 1.
int gPrintGridLineThick = 1;

// ---- Records ---------------------------------------------------------------------------

void InitAxisRecord(AxisRecord* axis) {
  // Sets only modes, units and caption text; position, limits and data range keep their values,
  // unlike in ResetAxisRecord.
  axis->placement = 0;
  axis->logMode = 0;
  axis->gridOn = 1;
  axis->fixedLimits = 0;
  axis->userDataRange = 0;
  axis->unitMode = 0;
  axis->unitScale = 1.0;
  axis->unitPrefix[0] = axis->unitName[0] = axis->caption[0] = '\0';
}

void ResetAxisRecord(AxisRecord* axis) {
  // Clears limits and texts in one go, which requires AxisRecord to stay plain data.
  std::memset(axis, 0, sizeof *axis);
  axis->placement = -1;
  axis->gridOn = 1;
  axis->x = gPlotArea.left;
  axis->y = gPlotArea.top;
  axis->length = gPlotArea.width;
  axis->unitScale = 1.0;
  axis->reserved3 = 1;
  axis->captionColour = gColorRoles.text;
  axis->captionMetrics = gBaseTextMetrics;
}

// Places the axis on one side of the plot area: 0 and -1 bottom, 2 top, 3 right, anything else
// left. With left 100, top 50, width 800 and height 400, placement 3 gives x 900, y 50, length
// 400, and placement 0 gives x 100, y 450, length 800.
void UpdateAxisGeometry(AxisRecord* axis) {
  const PlotAreaRect& a = gPlotArea;
  switch (axis->placement) {
    case -1:
    case 0: axis->x = a.left; axis->y = a.top + a.height; axis->length = a.width; break;
    case 2: axis->x = a.left; axis->y = a.top; axis->length = a.width; break;
    case 3: axis->x = a.left + a.width; axis->y = a.top; axis->length = a.height; break;
    default: axis->x = a.left; axis->y = a.top; axis->length = a.height; break;
  }
}

// Copies limits, modes, units, length and caption text, but the target keeps its own position and
// the place, colour and metrics of its caption. These are saved before the whole-record assignment
// and put back after it.
void CopyAxisRecord(AxisRecord* to, const AxisRecord* from) {
  int x = to->x, y = to->y;
  char caption[64];
  std::memcpy(caption, from->caption, sizeof caption);
  int captionX = to->captionX, captionY = to->captionY, colour = to->captionColour;
  TextMetrics metrics = to->captionMetrics;
  *to = *from;
  to->x = x;
  to->y = y;
  std::memcpy(to->caption, caption, sizeof caption);
  to->captionX = captionX;
  to->captionY = captionY;
  to->captionColour = colour;
  to->captionMetrics = metrics;
}

void InitPlotRecord(PlotRecord* plot) {
  plot->kind = 0;
  plot->gridMode = 2;
  plot->lastStyle = plot->lastColor = plot->lastThird = 0;
  plot->markersOn = 1;
  plot->traceCount = plot->rightTraceCount = 0;
  plot->firstRightTrace = -1;
  plot->left = gPlotArea.left;
  plot->top = gPlotArea.top;
  plot->right = gPlotArea.left + gPlotArea.width;
  plot->bottom = gPlotArea.top + gPlotArea.height;
  ResetAxisRecord(&plot->yAxis);
  plot->yAxis.placement = 1;
  ResetAxisRecord(&plot->rightAxis);
  plot->rightAxis.placement = -1;
}

// Restores settings and axis modes only; kind, trace counts and rectangle stay, unlike in
// InitPlotRecord.
void ResetPlotRecord(PlotRecord* plot) {
  plot->gridMode = gPlotOptions.gridMode;
  plot->lastStyle = 0;
  plot->lastColor = 16;
  plot->lastThird = 0;
  plot->markersOn = 1;
  InitAxisRecord(&plot->yAxis);
  plot->yAxis.placement = 1;
  InitAxisRecord(&plot->rightAxis);
  plot->rightAxis.placement = -1;
}

// gXAxis must be up to date before this call, because left and right come from it. Top and bottom
// come from the Y axis, which is therefore updated first.
void UpdatePlotGeometry(PlotRecord* plot) {
  plot->gridMode = gPlotOptions.gridMode;
  UpdateAxisGeometry(&plot->yAxis);
  UpdateAxisGeometry(&plot->rightAxis);
  plot->left = gXAxis.x;
  plot->right = gXAxis.x + gXAxis.length;
  plot->top = plot->yAxis.y;
  plot->bottom = plot->yAxis.y + plot->yAxis.length;
}

// The target keeps its rectangle, rightTraceCount and firstRightTrace; the axes follow the rules
// of CopyAxisRecord.
void CopyPlotRecord(PlotRecord* to, const PlotRecord* from) {
  to->kind = from->kind;
  to->gridMode = from->gridMode;
  to->lastStyle = from->lastStyle;
  to->lastColor = from->lastColor;
  to->lastThird = from->lastThird;
  to->markersOn = from->markersOn;
  to->traceCount = from->traceCount;
  CopyAxisRecord(&to->yAxis, &from->yAxis);
  CopyAxisRecord(&to->rightAxis, &from->rightAxis);
}

// ---- Mapping ---------------------------------------------------------------------------

int SelectAxisTransform(int xAxis, int yAxis) {
  // Any nonzero xAxis selects the second X axis, and a nonzero yAxis the right axis of the current
  // plot.
  const AxisRecord& X = gXAxes[xAxis ? 1 : 0];
  const PlotRecord& P = gPlotTable[gCurrentPlot];
  const AxisRecord& Y = yAxis ? P.rightAxis : P.yAxis;
  AxisMapping& m = gAxisMapping;
  m.xMin = X.min;
  m.xMax = X.max;
  m.xStep = X.tick;
  m.xTickCount = X.tickCount;
  m.yMin = Y.min;
  m.yMax = Y.max;
  m.yStep = Y.tick;
  m.xOrigin = P.left;
  m.yOrigin = P.top;
  m.plotWidth = P.right - P.left;
  m.plotHeight = P.bottom - P.top;
  // The values are assigned by position, so their order must match the fields of the draw state.
  gAxisDrawState = {X.dataMin, X.dataMax, Y.dataMin, Y.dataMax, Y.tickCount, X.logStartStep, Y.logStartStep,
                    X.logMode, Y.logMode, X.gridOn, Y.gridOn, X.userDataRange, Y.userDataRange};
  // Equal limits would divide by zero in the scales below, and an infinite or NaN range would make
  // them useless. The failure is flagged in gAxisLimitsError; by then the mapping already holds
  // the bad limits with the old scales, so a caller must not draw after a 0.
  if (m.xMin == m.xMax || m.yMin == m.yMax || !std::isfinite(m.xMax - m.xMin) || !std::isfinite(m.yMax - m.yMin)) {
    ShowViewerInfo("Invalid plot %d axis limits", gCurrentPlot + 1);
    gAxisLimitsError = 1;
    ShowViewerDebugMessage("AXIS IY=%d YL,YU=%g,%g", yAxis, m.yMin, m.yMax);
    return 0;
  }
  // Page units per data unit: a width of 800 over 0 to 10 gives 80.
  m.xScale = m.plotWidth / (m.xMax - m.xMin);
  m.yScale = m.plotHeight / (m.yMax - m.yMin);
  DataMoveTo(m.xMin, m.yMin);
  return 1;
}

// ---- Frame, grid and ticks -------------------------------------------------------------

namespace {

// Beyond this many decades the minor lines are left out.
bool LogMinorAllowed(int tickCount) { return tickCount <= (gPlotOptions.areaShape == 1 ? 20 : 10); }

double StartValue(double min, int logMode, int logStartStep) {
  // A log axis with a start step above 1 counts from the whole decade below its minimum, so -2.3
  // starts at -3. Other axes start at the minimum itself.
  return (logMode != 0 && logStartStep > 1) ? std::floor(min) : min;
}

void GridLineX(double x) {
  DataMoveTo(x, gAxisMapping.yMin);
  DataDrawTo(x, gAxisMapping.yMax);
}

void GridLineY(double y) {
  DataMoveTo(gAxisMapping.xMin, y);
  DataDrawTo(gAxisMapping.xMax, y);
}

// Grid lines across one axis: decades with minor lines on a log axis, or the ticks subdivided.
void DrawGridLines(bool vertical, double min, double max, double step, int tickCount, int logMode, int startStep,
                   int subdivisions, bool minorAllowed) {
  // Written as a negation so that a NaN step is refused as well.
  if (!(step > 0) || tickCount <= 0) return;
  double start = StartValue(min, logMode, startStep);
  auto line = [&](double v) { vertical ? GridLineX(v) : GridLineY(v); };
  if (logMode != 0) {
    static const int single[] = {2, 4, 6, 8};
    static const int doubled[] = {2, 3, 4, 5, 6, 7, 8, 9};
    double d = start;
    for (int k = 0; k < tickCount; ++k) {
      if (minorAllowed) {
        const int* m = subdivisions > 1 ? doubled : single;
        int count = subdivisions > 1 ? 8 : 4;
        for (int i = 0; i < count; ++i) {
          // Minor lines lie at the logarithms of the multiples: in the decade starting at 0 they
          // fall at 0.301, 0.602, 0.778 and 0.903. Those at or outside the limits are dropped.
          double v = d + std::log10(static_cast<double>(m[i]));
          if (v > min && v < max) line(v);
        }
      }
      // Computed from the start each time, so rounding errors do not add up. For 0 to 3 with step
      // 1 this draws 1 and 2 and stops at 3, where the frame runs.
      d = start + (k + 1) * step;
      if (d >= max) break;
      if (d > min) line(d);
    }
    return;
  }
  // From 0 to 10 with step 2 and two subdivisions, s is 1 and lines fall at 1 to 9. The small
  // margin below stops the last line even if rounding puts it just under the maximum.
  double s = step / subdivisions;
  int count = subdivisions * tickCount;
  for (int k = 1; k <= count; ++k) {
    double v = start + k * s;
    if (v >= max - s * 1e-9) break;
    line(v);
  }
}

// Draws the tick on the bottom and top edges, both pointing into the plot.
void TickX(double x, int length) {
  int px = DataXToPage(x);
  int bottom = gAxisMapping.yOrigin + gAxisMapping.plotHeight, top = gAxisMapping.yOrigin;
  MoveToPlot(px, bottom);
  LineToPlot(px, bottom - length);
  MoveToPlot(px, top);
  LineToPlot(px, top + length);
}

// Negative sides means the left edge only, positive the right edge only, and 0 both.
void TickY(double y, int length, int sides) {
  int py = DataYToPage(y);
  int left = gAxisMapping.xOrigin, right = gAxisMapping.xOrigin + gAxisMapping.plotWidth;
  if (sides <= 0) {
    MoveToPlot(left, py);
    LineToPlot(left + length, py);
  }
  if (sides >= 0) {
    MoveToPlot(right, py);
    LineToPlot(right - length, py);
  }
}

void DrawTicks(bool xAxis, double min, double max, double step, int tickCount, int logMode, int startStep,
               int sides) {
  if (!(step > 0) || tickCount <= 0) return;
  // Tick lengths follow the page height: 2 percent for major ticks and half of that for minor
  // ones.
  int major = static_cast<int>(PAGE_HEIGHT * 0.02), minor = static_cast<int>(major * 0.5);
  double start = StartValue(min, logMode, startStep);
  bool minorAllowed = xAxis ? LogMinorAllowed(tickCount) : tickCount <= 10;
  double tolerance = step * 1e-9;
  auto tick = [&](double v, int length, bool minorTick) {
    if (xAxis) TickX(v, length);
    else TickY(v, length, minorTick ? -1 : sides);
  };
  // Skipped when StartValue moved the start below the minimum, where a tick would lie outside the
  // plot.
  if (start >= min - tolerance) tick(start, major, false);
  for (int k = 0; k < tickCount; ++k) {
    double d = start + k * step;
    if (logMode != 0 && minorAllowed) {
      for (int m : {2, 4, 6, 8}) {
        double v = d + std::log10(static_cast<double>(m));
        if (v > min && v <= max) tick(v, minor, true);
      }
    }
    double next = start + (k + 1) * step;
    // The tolerance keeps the tick at the maximum when rounding puts it slightly above.
    if (next > max + tolerance) break;
    tick(next, major, false);
  }
}

}  // namespace

// Sides has the meaning it has in TickY; 1 stands for a pass for the right axis alone, which
// leaves out the vertical grid lines and the X ticks.
void DrawPlotFrame(int sides) {
  const PlotRecord& P = gPlotTable[gCurrentPlot];
  const AxisRecord& X = gXAxis;
  const AxisMapping& m = gAxisMapping;
  int gridMode = P.gridMode;
  // Mode 2 subdivides the grid; these display modes reduce it to lines at the ticks.
  if ((gDisplayMode == 3 || gDisplayMode == 4) && gridMode == 2) gridMode = 1;
  if (sides != 1 && gridMode != 0) {
    int style = 10, width = 1;
    if (gOutputDevice != OUTPUT_SCREEN) {
      width = gPrintGridLineThick;
      if (gPrintGridLineStyle == 2) style = 0;
      else if (gPrintGridLineStyle == 1) style = 10;
      else style = gOutputDevice == OUTPUT_METAFILE ? 0 : 10;
    }
    // Style 10 is kept for width 1. Wider lines use style 0 with dashing switched on, which has to
    // be cleared after the grid or the frame and ticks would be dashed too.
    if (style == 10 && width > 1) {
      style = 0;
      SetDashStyle(3);
      gDashActive = 1;
    }
    SetPlotPen(style, width, gColorRoles.grid);
    int sub = gridMode == 2 ? 2 : 1;
    if (gAxisDrawState.xGridOn)
      DrawGridLines(true, m.xMin, m.xMax, m.xStep, m.xTickCount, gAxisDrawState.xLogMode,
                    gAxisDrawState.xLogStartStep, sub, LogMinorAllowed(m.xTickCount));
    if (gAxisDrawState.yGridOn)
      DrawGridLines(false, m.yMin, m.yMax, m.yStep, gAxisDrawState.yTickCount, gAxisDrawState.yLogMode,
                    gAxisDrawState.yLogStartStep, P.kind == PLOT_KIND_DIGITAL ? 1 : sub,
                    gAxisDrawState.yTickCount <= 10);
    gDashActive = 0;
  } else if (sides == 1 && gridMode != 0 && gAxisDrawState.yGridOn) {
    // The right axis' own horizontal lines, when its divisions differ from the left axis'.
    SetPlotPen(gOutputDevice == OUTPUT_SCREEN ? 10 : 0, 1, gColorRoles.grid);
    DrawGridLines(false, m.yMin, m.yMax, m.yStep, gAxisDrawState.yTickCount, gAxisDrawState.yLogMode,
                  gAxisDrawState.yLogStartStep, 1, gAxisDrawState.yTickCount <= 10);
  }
  // Frame and ticks come after the grid, so they lie on top of its lines.
  SetPlotPen(0, LineWidthForOutput(1), gColorRoles.frame);
  DrawDataRectangle(m.xMin, m.yMin, m.xMax, m.yMax, 0);
  if (sides != 1)
    DrawTicks(true, m.xMin, m.xMax, m.xStep, m.xTickCount, X.logMode, X.logStartStep, 0);
  DrawTicks(false, m.yMin, m.yMax, m.yStep, gAxisDrawState.yTickCount, gAxisDrawState.yLogMode,
            gAxisDrawState.yLogStartStep, sides);
  if (gChartKind == 3) {
    if (m.xMin < 0 && m.xMax > 0) GridLineX(0);
    if (m.yMin < 0 && m.yMax > 0) GridLineY(0);
    // The circle of radius 1 is drawn only if all four limits have a magnitude from 1 to 10: -1.2
    // to 1.2 on both axes passes, -0.5 to 0.5 does not.
    auto inUnitRange = [](double v) { return std::fabs(v) >= 1 && std::fabs(v) <= 10; };
    if (inUnitRange(m.xMin) && inUnitRange(m.xMax) && inUnitRange(m.yMin) && inUnitRange(m.yMax) && gDrawDC) {
      SetPlotPen(0, 1, gColorRoles.frame);
      int l, t, r, b;
      DataToDevice(-1, 1, &l, &t);
      DataToDevice(1, -1, &r, &b);
      // The hollow brush keeps the ellipse from painting over the grid; the previous brush is put
      // back afterwards.
      HGDIOBJ old = SelectObject(gDrawDC, GetStockObject(NULL_BRUSH));
      // GDI leaves out the right and bottom edges of the bounding box, hence the added 1.
      Ellipse(gDrawDC, l, t, r + 1, b + 1);
      SelectObject(gDrawDC, old);
    }
  }
}

// ---- Limits typed by the user ----------------------------------------------------------

int CountAxisTicks(double low, double high, double tick, int logMode) {
  // Low and high are plain values here, not logarithms. A linear axis rounds to the nearest count;
  // a log axis counts decades, so 20 to 10000 gives 4 - 1 = 3. Ranges that cannot be counted
  // return 1000000000, which CheckAxisLimitsRow refuses as too many, and which avoids converting
  // an oversized number to int.
  if (logMode == 0) {
    double n = (high - low) / tick + 0.5;
    if (!std::isfinite(n) || std::fabs(n) > 1e9) return 1000000000;
    return static_cast<int>(n);
  }
  if (!(low > 0) || !(high > 0)) return 1000000000;
  return static_cast<int>(std::log10(high) + 0.5) - static_cast<int>(std::floor(std::log10(low)));
}

// Confines the result to -30 to 30; zero and negative values give -30 instead of an infinity or
// NaN.
double ClampedLog10(double value) {
  if (value <= 0 || value < 1e-30) return -30;
  if (value > 1e30) return 30;
  return std::log10(value);
}

// Returns 0 when the row is usable, 1 for a reversed data range, 3 when low is not below high, 5
// for a linear tick that is not positive, and 6 for a count outside 1 to 100. Run it before
// ApplyAxisLimitsRow, which stores the tickCount computed here.
int CheckAxisLimitsRow(AxisLimitsRow* row, int logMode) {
  if (row->dataMin > row->dataMax) return 1;
  if (!(row->low < row->high)) return 3;
  if (!(row->tick > 0) && logMode == 0) return 5;
  row->tickCount = CountAxisTicks(row->low, row->high, logMode == 0 ? row->tick : 1, logMode);
  if (row->tickCount < 1 || row->tickCount > 100) return 6;
  return 0;
}

void ApplyAxisLimitsRow(const AxisLimitsRow* row, AxisRecord* axis) {
  bool log = axis->logMode == 1;
  auto value = [&](double v) { return log ? ClampedLog10(v) : v; };
  // Changing either end stores both, since the user range replaces the data range as a pair. The
  // typed values are plain numbers and become logarithms on a log axis.
  if (row->changed[0] || row->changed[1]) {
    axis->dataMin = value(row->dataMin);
    axis->dataMax = value(row->dataMax);
    axis->userDataRange = 1;
  }
  if (row->changed[2]) axis->min = value(row->low);
  if (row->changed[3]) axis->max = value(row->high);
  if (!log && row->changed[4]) axis->tick = row->tick;
  if (row->changed[2] || row->changed[3] || row->changed[4]) {
    axis->tickCount = row->tickCount;
    axis->fixedLimits = 1;
    // Runs last because it needs the new minimum and maximum; it may adjust what was just stored.
    if (log && (row->changed[2] || row->changed[3])) ChooseLogAxisLimits(axis);
  }
}
