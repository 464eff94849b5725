// The grids of the two round charts, drawn through plot 1's transform: the polar chart's rings,
// axes, spokes and labels, and the Smith chart's constant-resistance circles, constant-reactance
// arcs, labels and scale bar.
#include "viewer/charts.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include "viewer/axes.h"
#include "viewer/legend.h"
#include "viewer/plotareas.h"
#include "viewer/render.h"
#include "viewer/ticklabels.h"

namespace {

int Ch() { return gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 1; }

void GridPen() { SetPlotPen(0, gOutputDevice == OUTPUT_SCREEN ? 1 : gPrintGridLineThick, gColorRoles.frame); }

// A circle of the data plane (centre cx, cy and radius r) through the transform.
void DataCircle(double cx, double cy, double r) {
  if (!gDrawDC) return;
  int l, t, rr, b;
  DataToDevice(cx - r, cy + r, &l, &t);
  DataToDevice(cx + r, cy - r, &rr, &b);
  HGDIOBJ old = SelectObject(gDrawDC, GetStockObject(NULL_BRUSH));
  Ellipse(gDrawDC, l, t, rr + 1, b + 1);
  SelectObject(gDrawDC, old);
}

void Label(double x, double y, const char* text, int h, int v, int dx = 0, int dy = 0) {
  int px, py;
  DataToPage(x, y, &px, &py);
  SetTextColorIndex(gColorRoles.text);
  SetTextAlignment(h, v);
  DrawTextAt(px + dx, py + dy, text);
  NoteTextOnPage(px + dx, py + dy, text, h, v);
}

// The arc of constant reactance x inside the unit circle, from (1, 0) to its end on the circle.
void ReactanceArc(double x) {
  double cx = 1, cy = 1 / x, r = 1 / std::fabs(x);
  double ex = (x * x - 1) / (x * x + 1), ey = 2 * x / (x * x + 1);
  double a0 = std::atan2(0 - cy, 1 - cx), a1 = std::atan2(ey - cy, ex - cx);
  // The part inside the unit circle is the shorter way round.
  double sweep = a1 - a0;
  while (sweep > M_PI) sweep -= 2 * M_PI;
  while (sweep < -M_PI) sweep += 2 * M_PI;
  constexpr int kSteps = 64;
  DataMoveTo(1, 0);
  for (int i = 1; i <= kSteps; ++i) {
    double a = a0 + sweep * i / kSteps;
    DataDrawTo(cx + r * std::cos(a), cy + r * std::sin(a));
  }
}

}  // namespace

void DrawPolarGrid() {
  const AxisMapping& m = gAxisMapping;
  int n = m.xTickCount;
  double step = m.xStep;
  if (n <= 0 || !(step > 0)) return;
  GridPen();
  for (int k = 1; k <= n; ++k) DataCircle(0, 0, k * step);
  double R = n * step;
  DataMoveTo(m.xMin, 0);
  DataDrawTo(m.xMax, 0);
  DataMoveTo(0, m.yMin);
  DataDrawTo(0, m.yMax);
  for (int degrees : {15, 30, 45, 60, 75}) {
    double a = degrees * M_PI / 180;
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        DataMoveTo(0, 0);
        DataLineTo(sx * R * std::cos(a), sy * R * std::sin(a));
      }
  }
  for (int degrees : {30, 60}) {
    double a = degrees * M_PI / 180, c = R * std::cos(a), s = R * std::sin(a);
    char text[16];
    std::snprintf(text, sizeof text, "%d", degrees);
    Label(c, s, text, 0, 0);
    std::snprintf(text, sizeof text, "%d", -degrees);
    Label(c, -s, text, 0, 2);
    std::snprintf(text, sizeof text, "%d", 180 - degrees);
    Label(-c, s, text, 2, 0);
    std::snprintf(text, sizeof text, "%d", degrees - 180);
    Label(-c, -s, text, 2, 2);
  }
  Label(0, m.yMax, "90", 1, 0);
  Label(0, m.yMin, "-90", 1, 2);
  TickLabelFormat f = ChooseTickLabelFormat(0, m.xMin, m.xMax, step);
  // The ring labels sit centred under the rings: where the rings lie closer than the widest label
  // and a character (a small chart, a large font), only every few rings counted from the outside
  // are labelled, so that no two labels run into each other.
  int widest = 0;
  for (int k = 1; k <= n; ++k) widest = std::max(widest, MeasureTickLabel(-k * step, f.kind, f.digits));
  const int spacing = DataXToPage(step) - DataXToPage(0);
  const int cw = gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 1;
  int every = 1;
  while (every < n && every * spacing < widest + cw) ++every;
  for (int k = 1; k <= n; ++k) {
    if ((n - k) % every != 0) continue;
    for (int sign : {1, -1}) {
      int px, py;
      DataToPage(sign * k * step, 0, &px, &py);
      SetTextColorIndex(gColorRoles.text);
      NoteBoxOnPage(px, py + Ch(), DrawTickLabel(px, py + Ch(), sign * k * step, f.kind, f.digits, 1, 1), 1, 1);
    }
  }
}

void DrawSmithGrid() {
  const AxisMapping& m = gAxisMapping;
  SetPlotPen(0, LineWidthForOutput(1), gColorRoles.frame);
  static const double resistances[] = {0, 0.2, 0.5, 1, 2, 5};
  for (double r : resistances) {
    DataCircle(r / (r + 1), 0, 1 / (r + 1));
    if (r == 0) GridPen();
  }
  DataMoveTo(-1, 0);
  DataDrawTo(1, 0);
  static const double reactances[] = {0.2, 0.5, 1, 2, 5, -0.2, -0.5, -1, -2, -5};
  for (double x : reactances) ReactanceArc(x);
  Label(-1, 0, "0", 2, 1);
  char text[16];
  for (double r : resistances) {
    if (r == 0) continue;
    std::snprintf(text, sizeof text, "%g", r);
    Label((r - 1) / (r + 1), 0, text, 0, 0);
  }
  for (double x : reactances) {
    double ex = (x * x - 1) / (x * x + 1), ey = 2 * x / (x * x + 1);
    std::snprintf(text, sizeof text, "%g", x);
    Label(ex, ey, text, std::fabs(x) < 1 ? 2 : 0, x > 0 ? 0 : 2);
  }
  // The scale bar under the chart.
  int n = m.xTickCount;
  int y = gPlotArea.top + gPlotArea.height + 2 * Ch();
  int left = gPlotArea.left, width = gPlotArea.width;
  SetPlotPen(0, LineWidthForOutput(1), gColorRoles.frame);
  MoveToPlot(left, y);
  LineToPlot(left + width, y);
  if (n < 2) return;
  TickLabelFormat f = ChooseTickLabelFormat(0, m.xMin, m.xMax, m.xStep);
  for (int k = 0; k < n; ++k) {
    int px = left + static_cast<int>(static_cast<double>(width) * k / (n - 1));
    MoveToPlot(px, y);
    LineToPlot(px, y - static_cast<int>(0.6 * Ch()));
    SetTextColorIndex(gColorRoles.text);
    DrawTickLabel(px, y + Ch(), m.xMin + k * m.xStep, f.kind, f.digits, 1, 1);
  }
}

void DrawPolarPlot() {
  gCurrentPlot = 0;
  if (!SelectAxisTransform(0, 0)) return;
  DrawPolarGrid();
  DrawPlotTraces(0);
}

void DrawSmithPlot() {
  gCurrentPlot = 0;
  if (!SelectAxisTransform(0, 0)) return;
  DrawSmithGrid();
  DrawPlotTraces(0);
}
