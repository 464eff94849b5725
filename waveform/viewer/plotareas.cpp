// Plot areas, data mapping, clipping of trace segments to the axis limits, stems and bars,
// log compaction and the automatic styles of new traces.
#include "viewer/plotareas.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include "viewer/axes.h"
#include "viewer/render.h"

// Turns data values into page and device positions for the stacked plots and draws trace segments
// cut at the axis limits. The conversions read gAxisMapping, so it must describe the axis pair
// being drawn before they are called. A trace starts with DataMoveTo and goes on with DataLineTo,
// which classifies both ends with RegionOf, gets border crossings from ClipSegment and passes the
// visible part to DataDrawTo. gLastDataPoint carries the end of one segment to the next.
PlotRecord gPlotTable[MAX_PLOTS];
int gPlotCount = 0;
int gCurrentPlot = 0;
AxisRecord gXAxes[2];
// A reference, so gXAxis and gXAxes[0] are one record and a change through either name shows in
// both.
AxisRecord& gXAxis = gXAxes[0];
AxisRecord& gSecondXAxis = gXAxes[1];
PlotOptions gPlotOptions = {0, 2, 1, 0, 0, 1, 1};
PlotOptions gSavedPlotOptions = {0, 2, 1, 0, 0, 1, 1};
int gSavedDisplayMode = 0;
int gUnitLabelMode = 0;
int gSavedUnitLabelMode = 0;
AxisMapping gAxisMapping = {};
AxisDrawState gAxisDrawState = {};
int gAxisLimitsError = 0;
int gChartKind = 0;
DataPoint gLastDataPoint = {0, 0};
int gDashActive = 0;

void LayOutPlotAreas() {
  SetPlotAreaLayout();
  UpdateAxisGeometry(&gXAxes[0]);
  UpdateAxisGeometry(&gXAxes[1]);
  int n = gPlotCount < 1 ? 1 : gPlotCount;
  int H = gPlotArea.height;
  int gap = static_cast<int>(H * 0.025);
  // With a height of 1000 and three plots the gap is 25 and each plot gets (1000 - 50) / 3 = 316;
  // the remainder stays free at the bottom.
  int h = (H - (n - 1) * gap) / n;
  int top = gPlotArea.top;
  for (int i = 0; i < MAX_PLOTS; ++i) {
    PlotRecord& p = gPlotTable[i];
    // Comes before the stacking, so the tops and lengths assigned below are the ones that stand.
    UpdatePlotGeometry(&p);
    if (i < n) {
      p.yAxis.y = p.rightAxis.y = top;
      p.yAxis.length = p.rightAxis.length = h;
      p.top = top;
      p.bottom = top + h;
      top += h + gap;
    }
  }
}

void ResetPlotLayout() {
  gDisplayMode = gSavedDisplayMode;
  // Drawing changes only the working copy, so an option switched for one plot goes back to its
  // saved value here.
  gPlotOptions = gSavedPlotOptions;
  InitAxisRecord(&gXAxes[0]);
  InitAxisRecord(&gXAxes[1]);
  gXAxes[1].placement = -1;
  for (PlotRecord& p : gPlotTable) ResetPlotRecord(&p);
}

void AssignNextTraceStyle(int* lineStyle, int* colourSlot, int* width, int* marker) {
  PlotRecord& p = gPlotTable[gCurrentPlot];
  if (p.kind == PLOT_KIND_DIGITAL) {
    *lineStyle = 1;
    // Digital traces alternate between slots 16 and 17, starting at 16 when the counter is lower.
    int slot = p.lastColor < 16 ? 16 : p.lastColor;
    *colourSlot = slot;
    p.lastColor = slot == 16 ? 17 : 16;
  } else {
    int style = p.lastStyle < 1 ? 1 : p.lastStyle;
    *lineStyle = style;
    p.lastStyle = style >= 9 ? 1 : style + 1;
    // Slots advance to 27 and then restart at 16. A counter that begins below 16 passes through
    // the lower slots once before it joins that cycle.
    int slot = p.lastColor < 28 && p.lastColor >= 0 ? p.lastColor : 16;
    *colourSlot = slot;
    p.lastColor = slot + 1;
  }
  *width = 1;
  *marker = 0;
}

void InitTraceDrawState(LegendEntry* state) {
  *state = LegendEntry{nullptr, 1, 1, 16, 0, 11, 0, 0};
}

void DataToPage(double x, double y, int* px, int* py) {
  *px = DataXToPage(x);
  *py = DataYToPage(y);
}

void DataToDevice(double x, double y, int* dx, int* dy) {
  int px, py;
  // Going through page units gives the point the same rounding and page clamping as a drawn line.
  DataToPage(x, y, &px, &py);
  PageToDevice(px, py, dx, dy);
}

void PageToData(int px, int py, double* x, double* y) {
  *x = gAxisMapping.xScale != 0 ? (px - gAxisMapping.xOrigin) / gAxisMapping.xScale + gAxisMapping.xMin : 0;
  *y = gAxisMapping.yScale != 0 ? gAxisMapping.yMax - (py - gAxisMapping.yOrigin) / gAxisMapping.yScale : 0;
}

void DataMoveTo(double x, double y) {
  // Kept in data units, because DataLineTo needs the start point itself to classify and clip the
  // next segment.
  gLastDataPoint = {x, y};
  int px, py;
  DataToPage(x, y, &px, &py);
  if (gDashActive) DashedMoveTo(px, py);
  else MoveToPlot(px, py);
}

void DataDrawTo(double x, double y) {
  int px, py;
  DataToPage(x, y, &px, &py);
  if (gOutputDevice != OUTPUT_METAFILE) {
    if (gDashActive) DashedLineTo(px, py);
    else LineToPlot(px, py);
    return;
  }
  // A computed crossing can miss the limit by rounding, so a millionth of the range is allowed: on
  // an axis from 0 to 5, 5.000004 still counts as inside. A metafile line with an end beyond that
  // becomes a plain move.
  double tx = (gAxisMapping.xMax - gAxisMapping.xMin) * 1e-6, ty = (gAxisMapping.yMax - gAxisMapping.yMin) * 1e-6;
  auto inside = [&](double a, double b) {
    return a >= gAxisMapping.xMin - tx && a <= gAxisMapping.xMax + tx && b >= gAxisMapping.yMin - ty &&
           b <= gAxisMapping.yMax + ty;
  };
  if (inside(x, y) && inside(gLastDataPoint.x, gLastDataPoint.y)) {
    if (gDashActive) DashedLineTo(px, py);
    else LineToPlot(px, py);
  } else {
    MoveToPlot(px, py);
  }
}

// Gives 0 inside the limits, else the quadrant about the centre: 1 upper right, 2 upper left, 3
// lower left, 4 lower right. With both axes 0 to 10, (12, 4) is 4 and (12, 5) is 1.
int RegionOf(double x, double y) {
  const AxisMapping& m = gAxisMapping;
  if (x >= m.xMin && x <= m.xMax && y >= m.yMin && y <= m.yMax) return 0;
  double cx = (m.xMin + m.xMax) / 2, cy = (m.yMin + m.yMax) / 2;
  if (x >= cx && y >= cy) return 1;
  if (x < cx && y >= cy) return 2;
  if (x < cx) return 3;
  return 4;
}

// Takes an end's y when x is within a relative 1e-6 of it, else interpolates. It does not check
// that x lies between the ends, so (0, 0)-(10, 20) at x = 15 gives 30; Cross makes that check
// itself. A span too short to divide by gives 0 and false.
bool InterpolateOnSegment(double x1, double y1, double x2, double y2, double x, double* y) {
  double g = std::max(std::fabs(x1), std::fabs(x2)) * 1e-6;
  if (g < 1e-30) g = 1e-30;
  if (std::fabs(x - x1) <= g) {
    *y = y1;
    return true;
  }
  if (std::fabs(x - x2) <= g) {
    *y = y2;
    return true;
  }
  if (std::fabs(x2 - x1) > 1e-30) {
    *y = y1 + (y2 - y1) * (x - x1) / (x2 - x1);
    return true;
  }
  *y = 0;
  return std::fabs(x - x1) <= 1e-30;
}

namespace {

bool Within(double v, double lo, double hi, double tol) { return v >= lo - tol && v <= hi + tol; }

// Crossing of segment a-b with the line y = level (horizontal) or x = level (vertical); it must
// lie within the limits of the other axis and within the segment's span, with tolerance tol.
bool Cross(DataPoint a, DataPoint b, double level, bool vertical, double tol, DataPoint* out) {
  const AxisMapping& m = gAxisMapping;
  // Along the line, u is the free coordinate and w the one fixed at level.
  double au = vertical ? a.y : a.x, bu = vertical ? b.y : b.x;
  double aw = vertical ? a.x : a.y, bw = vertical ? b.x : b.y;
  double u;
  if (!InterpolateOnSegment(aw, au, bw, bu, level, &u)) return false;
  if (!Within(u, vertical ? m.yMin : m.xMin, vertical ? m.yMax : m.xMax, tol)) return false;
  if (!Within(u, std::min(au, bu), std::max(au, bu), tol)) return false;
  *out = vertical ? DataPoint{level, u} : DataPoint{u, level};
  return true;
}

bool CrossHorizontal(DataPoint a, DataPoint b, double level, double tx, DataPoint* out) {
  return Cross(a, b, level, false, tx, out);
}

bool CrossVertical(DataPoint a, DataPoint b, double level, double ty, DataPoint* out) {
  return Cross(a, b, level, true, ty, out);
}

// Whether the segment a-b passes through the plot's limits at all (Liang-Barsky). A segment that
// lies wholly beside the plot draws nothing: clipping it would extrapolate a crossing onto the
// border and leave a stray dot there.
bool MeetsLimits(DataPoint a, DataPoint b) {
  const AxisMapping& m = gAxisMapping;
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - m.xMin, m.xMax - a.x, a.y - m.yMin, m.yMax - a.y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this border is rejected when it lies outside and is not restricted
    // when it lies inside.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // t0 is the last entry and t1 the first exit. With limits 0 to 10, (-10, 5)-(20, 5) enters at
    // 1/3 and leaves at 2/3.
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

DataPoint Unchecked(DataPoint a, DataPoint b, double level, bool vertical) {
  double v = 0;
  if (vertical) {
    InterpolateOnSegment(a.x, a.y, b.x, b.y, level, &v);
    return {level, v};
  }
  InterpolateOnSegment(a.y, a.x, b.y, b.x, level, &v);
  return {v, level};
}

}  // namespace

// Finds where the segment meets the limits. The codes come from RegionOf, with 0 for the inside
// end, and the outside end's code picks the borders to try; if both are nonzero, code1 decides.
DataPoint ClipSegment(DataPoint p1, int code1, DataPoint p2, int code2) {
  const AxisMapping& m = gAxisMapping;
  int w = code1 != 0 ? code1 : code2;
  double mx = std::max(std::fabs(p1.x), std::fabs(p2.x));
  double my = std::max(std::fabs(p1.y), std::fabs(p2.y));
  double tx = mx <= 1e-30 ? 1e-30 : 1e-6 * mx;
  double ty = my <= 1e-30 ? 1e-30 : 1e-6 * my;
  for (const DataPoint* p : {&p1, &p2}) {
    int code = p == &p1 ? code1 : code2;
    if (code == 0) continue;
    bool onVertical = (std::fabs(p->x - m.xMin) <= tx || std::fabs(p->x - m.xMax) <= tx) && p->y >= m.yMin &&
                      p->y <= m.yMax;
    bool onHorizontal = (std::fabs(p->y - m.yMin) <= ty || std::fabs(p->y - m.yMax) <= ty) && p->x >= m.xMin &&
                        p->x <= m.xMax;
    // An outside end that is on the border but for rounding is already the answer.
    if (onVertical || onHorizontal) return *p;
  }
  DataPoint q;
  if (w == 1 || w == 2) {
    if (CrossHorizontal(p1, p2, m.yMax, tx, &q)) return q;
    if (w == 2 && CrossVertical(p1, p2, m.xMin, ty, &q)) return q;
  } else if (w == 3) {
    if (CrossVertical(p1, p2, m.xMin, ty, &q)) return q;
    if (CrossHorizontal(p1, p2, m.yMin, tx, &q)) return q;
  } else if (w == 4) {
    if (CrossHorizontal(p1, p2, m.yMin, tx, &q)) return q;
  }
  // Reached when no tried border was crossed within the limits. From (5, 5) to (15, 9) with limits
  // 0 to 10, the top would be met at x = 17.5, so the right border gives (10, 7).
  if (w == 1 || w == 4) return Unchecked(p1, p2, m.xMax, true);
  if (w == 2) return Unchecked(p1, p2, m.xMin, true);
  return Unchecked(p1, p2, m.yMin, false);
}

void DataLineTo(double x, double y) {
  DataPoint L = gLastDataPoint, N = {x, y};
  int e = RegionOf(L.x, L.y), f = RegionOf(N.x, N.y);
  if (e == 0 && f == 0) {
    DataDrawTo(x, y);
  } else if (e != 0 && f != 0) {
    bool eUpper = e <= 2, fUpper = f <= 2;
    if (eUpper != fUpper && MeetsLimits(L, N)) {
      double cy = (gAxisMapping.yMin + gAxisMapping.yMax) / 2, cx;
      if (InterpolateOnSegment(L.y, L.x, N.y, N.x, cy, &cx)) {
        // C splits the segment at mid-height, so each outside end is clipped on its own against a
        // point passed with code 0.
        DataPoint C = {cx, cy};
        DataPoint a = ClipSegment(L, e, C, 0);
        DataMoveTo(a.x, a.y);
        DataDrawTo(C.x, C.y);
        DataPoint b = ClipSegment(C, 0, N, f);
        DataDrawTo(b.x, b.y);
      }
    }
  } else if (e != 0) {
    DataPoint Q = ClipSegment(L, e, N, 0);
    DataMoveTo(Q.x, Q.y);
    if (Q.x != N.x || Q.y != N.y) DataDrawTo(N.x, N.y);
  } else {
    DataPoint Q = ClipSegment(L, 0, N, f);
    DataDrawTo(Q.x, Q.y);
  }
  // The unclipped end is kept, so the next segment is cut along its real slope.
  gLastDataPoint = N;
}

void DrawDataRectangle(double x1, double y1, double x2, double y2, int filled) {
  if (!gDrawDC) return;
  int l, t, r, b;
  DataToDevice(x1, y2, &l, &t);
  DataToDevice(x2, y1, &r, &b);
  HGDIOBJ old = SelectObject(gDrawDC, GetStockObject(filled ? BLACK_BRUSH : NULL_BRUSH));
  // GDI leaves out the right and bottom edges of a rectangle, hence the added 1.
  Rectangle(gDrawDC, l, t, r + 1, b + 1);
  SelectObject(gDrawDC, old);
}

int PlotIndexAtY(int py) {
  if (gPlotCount <= 1) return 0;
  for (int i = 0; i < gPlotCount; ++i) {
    // The gap below a plot belongs to that plot, since its range runs to the top of the next one.
    int next = i + 1 < gPlotCount ? gPlotTable[i + 1].top : gPlotTable[i].bottom;
    if (gPlotTable[i].top <= py && py <= next) return i;
  }
  return 0;
}

int PlotIndexAtPoint(int px, int py) {
  if (px < gPlotArea.left || px > gPlotArea.left + gPlotArea.width || py < gPlotArea.top ||
      py > gPlotArea.top + gPlotArea.height)
    return -1;
  return PlotIndexAtY(py);
}

void DrawTraceStem(double x, double y, double base, int colour, int clampBase) {
  SetPlotPen(0, gOutputDevice == OUTPUT_PICTURE ? 5 : LineWidthForOutput(3), colour);
  if (base < 0 && clampBase) base = 0;
  DataMoveTo(x, base);
  DataLineTo(x, y);
}

void DrawHatchedBar(double x, double y, double width, double base, int colour, int clampBase) {
  if (!gDrawDC) return;
  SetPlotPen(0, gOutputDevice == OUTPUT_PICTURE ? 1 : LineWidthForOutput(1), colour);
  HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, PlotColorToRgb(colour));
  HGDIOBJ old = SelectObject(gDrawDC, brush);
  bool clamped = base < 0 && clampBase;
  if (clamped) base = 0;
  int l, t, r, b;
  DataToDevice(x - width / 2, base, &l, &b);
  DataToDevice(x + width / 2, y, &r, &t);
  // A bar whose base was raised to zero ends just above the zero row; other bars include their
  // base row.
  if (clamped) b -= 1;
  else b += 1;
  // A value below the base puts its row under the base row, so the two are swapped.
  if (t > b) std::swap(t, b);
  Rectangle(gDrawDC, l, t, r + 1, b);
  // The brush must be out of the device context before it is deleted.
  SelectObject(gDrawDC, old);
  DeleteObject(brush);
}

// Compacts in place, which works because kept does not pass i. Zero, negative and NaN values go
// together with their partners: {100, 0, -5, 10} becomes {2, 1} and the result is 2.
int CompactLogValues(double* values, double* paired, int n) {
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (!(values[i] > 0)) continue;
    values[kept] = std::log10(values[i]);
    if (paired) paired[kept] = paired[i];
    ++kept;
  }
  return kept;
}

// The paired array comes first here, unlike in CompactLogValues, and the compiler cannot notice a
// swap. A negative logMode keeps negative values by magnitude: {-100, 0, 10} gives {2, 1} with -1
// but {1} with 1.
int CompactLogValuesSigned(double* paired, double* values, int n, int logMode) {
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    double v = values[i];
    if (v == 0 || std::isnan(v)) continue;
    if (v < 0) {
      if (logMode >= 0) continue;
      v = -v;
    }
    values[kept] = std::log10(v);
    if (paired) paired[kept] = paired[i];
    ++kept;
  }
  return kept;
}
