// Rendering of the stacked plots into any output: device scaling and colour sets, the plot area
// layout, the order in which plots, traces, axes, header and legend are drawn, the trace
// drawers with thinning, direction filter, limit clamping, symbols and digital levels, and the
// plot screen bitmap.
#include "viewer/render.h"
#include "viewer/quietrun.h"
#include "viewer/splitwalk.h"
#include "viewer/thinspans.h"
#include "viewer/cursors.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>
#include <cstdlib>
#include "data/hooks.h"
#include "viewer/axes.h"
#include "viewer/charts.h"
#include "viewer/commands.h"
#include "viewer/fonts.h"
#include "viewer/objectcommands.h"
#include "viewer/legend.h"
#include "viewer/plotsetup.h"
#include "viewer/status.h"
#include "viewer/ticklabels.h"
#include "viewer/traces.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

int gRenderMode = 0;
int gRenderBusy = 0;
int gPaintMissedWhileBusy = 0;
int& gCancelPlotting = gPlotCancelRequested;
int& gPlotSetupCancelled = gPlotCancelPending;
int gPlotSetupPending = 0;
long long gExpectedPoints = 0;
long long gPointsDrawn = 0;
int gDrawPumpMs = 50;
int gScreenTraceColors[12] = {14, 13, 12, 11, 10, 9, 15, 6, 5, 4, 3, 1};
int gPrintTraceColors[12] = {9, 12, 10, 11, 13, 1, 4, 2, 3, 5, 6, 0};
int gPrintMonochrome = 0;
int gToolbarHeight = 0;
int gStatusBarHeight = 0;
int gCursorReadoutActive = 0;
int gRenderClearsClip = 0;
PlotScreen gPlotScreen = {nullptr, nullptr, nullptr, {0, 0, 0, 0}};

namespace {
bool gDrawingPlotScreen = false;  // the plot screen bitmap is being drawn: no cursor markers in it
}  // namespace

namespace {

long long gPointsSincePump = 0;
// When the drawing last let the window answer (or began).
std::chrono::steady_clock::time_point gLastPump;
long long gPointsSinceProgress = 0;
int gPercentShown = -1;

constexpr int kPaperColours[16] = {9, 12, 10, 0, 11, 13, 1, 4, 2, 3, 5, 6, 8, 9, 12, 0};
constexpr int kMetafileColours[16] = {9, 12, 10, 0, 11, 13, 1, 4, 2, 3, 5, 6, 14, 9, 12, 0};
constexpr int kMetafileTraceColours[12] = {9, 12, 10, 11, 13, 14, 0, 9, 12, 10, 11, 12};

void RecomputeScales() {
  DeviceMapping& d = gDeviceMapping;
  d.scaleX = static_cast<double>(d.right - d.originX) / PAGE_WIDTH;
  d.scaleY = static_cast<double>(d.bottom - d.originY) / PAGE_HEIGHT;
}

void TextColourToRecords() {
  for (PlotHeaderText* h : {&gPlotTitleText, &gPlotSubtitleText, &gPlotCommentText}) h->colour = gColorRoles.text;
  for (PlotTextRecord& r : gRunInfoLines) r.colour = gColorRoles.text;
}

void SetScreenColors() {
  DeviceMapping& d = gDeviceMapping;
  d.originY = 1 + gToolbarHeight;
  d.bottom = d.deviceHeight - gStatusBarHeight;
  RecomputeScales();
  ColorRoles& c = gColorRoles;
  if (gDisplayMode == 0) {
    c.frame = 2;
    c.grid = 8;
    c.text = 15;
    c.cursor = 15;
  } else {
    c.frame = c.grid = c.text = 0;
    c.cursor = 2;
  }
  bool paper = gDisplayMode == 1 || gDisplayMode == 3;
  for (int i = 0; i < 16; ++i) c.trace[i] = paper ? kPaperColours[i] : i;
  for (int i = 0; i < 12; ++i) c.trace[16 + i] = paper ? gPrintTraceColors[i] : gScreenTraceColors[i];
  TextColourToRecords();
}

void SetPrinterColors() {
  DeviceMapping& d = gDeviceMapping;
  d.originX = static_cast<int>(d.deviceWidth * gPageMargins[0]);
  d.originY = static_cast<int>(d.deviceHeight * gPageMargins[2]);
  d.right = static_cast<int>((1 - gPageMargins[1]) * d.deviceWidth);
  d.bottom = static_cast<int>((1 - gPageMargins[3]) * d.deviceHeight);
  RecomputeScales();
  ColorRoles& c = gColorRoles;
  c.frame = c.grid = c.text = c.cursor = 0;
  if (gDisplayMode == 2 || gDisplayMode == 4 || gPrintMonochrome) d.colourCount = 2;
  for (int i = 0; i < 16; ++i) c.trace[i] = d.colourCount > 2 ? kPaperColours[i] : 0;
  for (int i = 0; i < 12; ++i) c.trace[16 + i] = d.colourCount > 2 ? gPrintTraceColors[i] : 0;
  TextColourToRecords();
}

void SetMetafileColors() {
  DeviceMapping& d = gDeviceMapping;
  bool mono = gDisplayMode == 2 || gDisplayMode == 4;
  d.colourCount = mono ? 2 : 16;
  ColorRoles& c = gColorRoles;
  c.frame = c.text = c.cursor = 0;
  c.grid = mono ? 0 : 8;
  for (int i = 0; i < 16; ++i) c.trace[i] = mono ? 0 : kMetafileColours[i];
  for (int i = 0; i < 12; ++i) c.trace[16 + i] = mono ? 0 : kMetafileTraceColours[i];
  TextColourToRecords();
}

// A logic state code from a stored value; values that are no state code count as 0.
int StateOf(double value) { return std::fabs(value) < 1e6 ? static_cast<int>(value) : 0; }

int TraceColour(int slot) { return gColorRoles.trace[slot >= 0 && slot < 28 ? slot : 16]; }

double PenWidthOfTrace(int widthIndex) {
  static const double widths[6] = {0.5, 1, 2, 3, 5, 7};
  return widths[widthIndex >= 0 && widthIndex <= 5 ? widthIndex : 1];
}

// A long drawing on the window lets it answer now and then: a paint meanwhile shows what is drawn
// so far, and Escape asks to stop. Each such paint copies the whole window's picture, which costs
// more than drawing a million points on the walk's threads does, so a drawing that is over in a
// moment shows no half-drawn picture: the window answers every gDrawPumpMs at most.
void AnswerWhileDrawing() {
  gPointsSincePump = 0;
  if (gRenderMode != 0) return;
  if (std::chrono::steady_clock::now() - gLastPump < std::chrono::milliseconds(gDrawPumpMs)) return;
  FlushLineBatch();  // what a paint meanwhile shows is drawn
  PumpMessages(1);
  gLastPump = std::chrono::steady_clock::now();
}

void CountPoint() {
  ++gPointsDrawn;
  if (++gPointsSincePump > 1200000) AnswerWhileDrawing();
  if (gOutputDevice == OUTPUT_SCREEN && gRenderMode == 1 && gExpectedPoints > 0 &&
      ++gPointsSinceProgress > 100000) {
    gPercentShown = static_cast<int>(gPointsDrawn * 100 / gExpectedPoints);
    UpdateStatusText("Rendering plot screen...%d%%", gPercentShown);
    gPointsSinceProgress = 0;
  }
}


// CountPoint for a run of k points passed over at once.
void CountPoints(int k) {
  gPointsDrawn += k;
  gPointsSincePump += k;
  if (gPointsSincePump > 1200000) AnswerWhileDrawing();
  if (gOutputDevice == OUTPUT_SCREEN && gRenderMode == 1 && gExpectedPoints > 0 &&
      (gPointsSinceProgress += k) > 100000) {
    gPercentShown = static_cast<int>(gPointsDrawn * 100 / gExpectedPoints);
    UpdateStatusText("Rendering plot screen...%d%%", gPercentShown);
    gPointsSinceProgress = 0;
  }
}

// A dense trace has thousands of points in each device column. Where X never falls, the view
// has no clip limits and the pen stands on a point inside the view, the points from `from` that
// share its column are walked here with the drawing loop's very tests (all of their X lie in the
// view, so only Y decides), and the lines to the points it draws go to the device at once: their
// X is the column's. Stops at the first point with Y outside the view (or NaN), at the column's
// end or at `to`; returns the point it stopped at (`from` when it took none).
int WalkDenseColumn(const double* xs, const double* ys, int from, int to, const QuietBounds& quiet, double pixelY,
                    ThinState* w) {
  const AxisMapping& m = gAxisMapping;
  constexpr int kDense = 64;
  if (from + kDense >= to || !(xs[from] >= m.xMin)) return from;
  const int column = DeviceColumn(xs[from]);
  if (DeviceColumn(xs[from + kDense]) != column || RegionOf(gLastDataPoint.x, gLastDataPoint.y) != 0) return from;
  // X rises, and so does its column: the column ends where the first X right of it or of the
  // view is.
  if (!(xs[from + kDense] <= m.xMax)) return from;
  const double xMax = m.xMax;
  const int end = RunEnd(xs, from + kDense, to, static_cast<long long>(from) + std::max(w->columnPoints, kDense + 1),
                         [column, xMax](double x) { return x <= xMax && DeviceColumn(x) == column; });
  w->columnPoints = end - from;
  int last = -1;
  constexpr int kNoRow = std::numeric_limits<int>::min();
  int lastRow = kNoRow;  // the row of the column the last line of this walk went to
  auto draw = [&](int k) {
    const int row = DeviceRow(ys[k]);
    if (k < from) {
      LineToDevice(DeviceColumn(xs[k]), row);  // the point passed over last, in an earlier column
      lastRow = kNoRow;
    } else if (row != lastRow) {
      LineToDevice(column, row);  // a line to where the pen stands draws nothing: left out
      lastRow = row;
    }
    last = k;
  };
  auto isQuiet = [&](double y) {
    return y >= m.yMin && y <= m.yMax && std::fabs(y - w->lastDrawnY) <= pixelY;
  };
  int j = from;
  while (j < end) {
    const double y = ys[j];
    if (!(y >= m.yMin && y <= m.yMax)) break;
    if (std::fabs(y - w->lastDrawnY) <= pixelY) {
      // A quiet run: the short ones of noise here, long ones by the block extremes.
      int k = j + 1;
      while (k < end && k < j + 8 && isQuiet(ys[k])) ++k;
      if (k == j + 8 && k < end) k = SkipQuietPoints(xs, ys, k, end, quiet, w->lastDrawnY, pixelY, gQuietSummary);
      w->skipped = k - 1;
      j = k;
      continue;
    }
    if (w->skipped >= 0) draw(w->skipped);
    w->skipped = -1;
    draw(j);
    w->lastDrawnY = y;
    ++j;
  }
  if (last >= 0) {
    gLastDataPoint = {xs[last], ys[last]};
    gCurrentPoint = {DataXToPage(xs[last]), DataYToPage(ys[last])};
  }
  return j;
}

// Drawn with every point, a dense trace's lines between points of one pixel column are vertical:
// together they set every row from the column's highest point to its lowest (each line leaves its
// end pixel out, but the line after starts there, and the line into the next column starts on the
// last one). So a column whose points and the point after it all lie inside the view (no line of
// it is clipped) is drawn as lines from the pen to its first point, to its highest, to its lowest
// and to its last: the same pixels, its extremes found from the block extremes. From `from` (the
// pen stands on point from - 1, inside the view), up to `to` at most (a point after them remains),
// for a thin solid pen drawn without a raster operation. Returns the first point not drawn so
// (`from` when none is), and in *retry the first point worth trying again from (after a column
// that cannot be drawn so).
int WalkColumnSpans(const double* xs, const double* ys, int from, int to, int* columnPoints, int* retry) {
  const AxisMapping& m = gAxisMapping;
  const double xMax = m.xMax;
  auto inView = [](double x, double y) {
    const AxisMapping& view = gAxisMapping;
    return x >= view.xMin && x <= view.xMax && y >= view.yMin && y <= view.yMax;
  };
  int i = from;
  *retry = to + 1;
  while (i < to) {
    if (!inView(xs[i], ys[i])) {
      *retry = i + 1;
      break;
    }
    const int column = DeviceColumn(xs[i]);
    // X rises, and so does its column: the column ends where the first X right of it or of the
    // view is.
    const int end = RunEnd(xs, i + 1, to + 1, static_cast<long long>(i) + std::max(*columnPoints, 1),
                           [column, xMax](double x) { return x <= xMax && DeviceColumn(x) == column; });
    double low = 0, high = 0;
    if (end > to || !inView(xs[end], ys[end]) || !SpanOfValues(gQuietSummary, ys, i, end, &low, &high) ||
        !(low >= m.yMin && high <= m.yMax)) {
      *retry = end;  // (past `to` when the column reaches it)
      break;
    }
    *columnPoints = end - i;
    DrawColumnSpan(column, DeviceRow(ys[i]), DeviceRow(high), DeviceRow(low), DeviceRow(ys[end - 1]));
    ++gColumnSpansDrawn;
    i = end;
  }
  if (i > from) {
    gLastDataPoint = {xs[i - 1], ys[i - 1]};
    gCurrentPoint = {DataXToPage(xs[i - 1]), DataYToPage(ys[i - 1])};
  }
  return i;
}

void SelectTracePen(const LegendEntry* state) {
  SetPlotPen(0, LineWidthForOutput(PenWidthOfTrace(state->width)), TraceColour(state->colourSlot));
  bool dashed = state->lineStyle > 1 && (gDeviceMapping.colourCount < 3 || gDisplayMode == 2 || gDisplayMode == 4);
  gDashActive = dashed ? 1 : 0;
  if (dashed) SetDashStyle(state->lineStyle - 1);
}

}  // namespace

// ---- Device scaling and start-up defaults ------------------------------------------------

void SetUpDeviceScaling(int width, int height, int device) {
  DeviceMapping& d = gDeviceMapping;
  d.deviceWidth = width;
  d.deviceHeight = height;
  d.originX = d.originY = 0;
  d.right = width;
  d.bottom = height;
  gOutputDevice = device;
  if (device == OUTPUT_METAFILE) {
    d.colourCount = 16;
  } else {
    int colours = gDrawDC ? GetDeviceCaps(gDrawDC, NUMCOLORS) : -1;
    d.colourCount = colours > 0 ? colours : 16;
  }
  RecomputeScales();
  if (device == OUTPUT_PRINTER) SetPrinterColors();
  else if (device == OUTPUT_METAFILE) SetMetafileColors();
  else SetScreenColors();
  if (gDisplayMode == 2 || gDisplayMode == 4) d.colourCount = 2;
  ApplyFontForOutput();
  SizeFontForOutput();
  gBaseTextMetrics = gTextMetrics;
  SetDotPeriod();
  FreeSavedLegendList();
  gLegendCursor = LegendCursor{};
}

namespace {

int gLegendMarginShift = 0;  // page units the stacked plots start further right for the legend
int gRightMarginShift = 0;   // page units the plots end further left for the right axis texts

// In the square layout the legend column (or the run information lines), the rotated Y captions
// and the Y labels share the left margin. When they do not fit beside each other, the plots start
// further right (their width shrinks, see `kept` below); what still does not fit shortens the
// legend's names. Likewise the labels and caption of a right axis must fit between the plots and
// the page's right edge: otherwise the plots end further left.
bool FitPlotsBesideLegend() {
  const int old = gLegendMarginShift, oldRight = gRightMarginShift;
  LegendCursor& c = gLegendCursor;
  const int legendRight = gPlotOptions.traceInfo ? LegendColumnRight() : 0;
  const int columnRight = std::max(legendRight, RunInfoColumnRight());
  const bool nyquist = gChartKind == 3;
  if (gPlotOptions.areaShape != 0 || (gChartKind != 0 && !nyquist) || columnRight <= 0 || gPlotCount <= 0) {
    gLegendMarginShift = gRightMarginShift = 0;
    return old != 0 || oldRight != 0;
  }
  const int cw = gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 1;
  const int ch = gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 1;
  // The axis texts left of a plot: the labels end cw/2 left of the axis, the caption's glyphs
  // lie one character height left of its baseline, 3 cw left of the widest label. Right of it:
  // the labels start a character right of the axis, the caption's baseline 5 cw right of the
  // widest label.
  int texts = 0, rightTexts = 0;
  const int savedPlot = gCurrentPlot;
  for (int i = 0; i < gPlotCount; ++i) {
    PlotRecord& p = gPlotTable[i];
    if (p.kind == PLOT_KIND_DIGITAL) continue;
    gCurrentPlot = i;
    if (!SelectAxisTransform(0, 0)) continue;
    texts = std::max(texts, cw / 2 + MeasureLeftYTickLabels(&p.yAxis) + 3 * cw + ch + cw);
    if (RightAxisInUse(p) && SelectAxisTransform(0, 1))
      rightTexts = std::max(rightTexts, MeasureRightYTickLabels(&p.rightAxis) + 5 * cw + ch);
  }
  gCurrentPlot = savedPlot;
  if (nyquist) {
    // The Nyquist plot keeps its square: only the legend's names give way to its axis texts.
    gLegendMarginShift = gRightMarginShift = 0;
    c.rightLimit = gPlotArea.left - texts - cw;
    return old != 0 || oldRight != 0;
  }
  const int baseLeft = gPlotArea.left - gLegendMarginShift;
  const int baseWidth = gPlotArea.width + gLegendMarginShift + gRightMarginShift;
  // The plots keep half their width, or a fifth of the page when that is less (a narrow window
  // whose plots were widened to the left). The right axis texts come first: the legend's names
  // can be shortened, they cannot.
  const int kept = std::min(baseWidth / 2, PAGE_WIDTH / 5);
  const int rightWanted = std::max(0, baseLeft + baseWidth + rightTexts - PAGE_WIDTH);
  gRightMarginShift = std::min(rightWanted, baseWidth - kept);
  const int wanted = std::max(0, columnRight + cw + texts - baseLeft);
  gLegendMarginShift = std::max(0, std::min(wanted, baseWidth - kept - gRightMarginShift));
  c.rightLimit = baseLeft + gLegendMarginShift - texts - cw;
  return gLegendMarginShift != old || gRightMarginShift != oldRight;
}

// A Smith or polar chart keeps its place and stays round: the legend's names are shortened to end
// before the chart's texts instead (left of a polar chart its angle labels, up to "-150"; left of
// a Smith chart its "0").
void LimitLegendBesideChart() {
  if (gPlotOptions.areaShape != 0) return;
  gCurrentPlot = 0;
  if (!SelectAxisTransform(0, 0)) return;
  const int cw = gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 1;
  gLegendCursor.rightLimit = gAxisMapping.xOrigin - (gChartKind == 2 ? 5 : 2) * cw;
}

}  // namespace

void SetPlotAreaLayout() {
  PlotAreaRect& a = gPlotArea;
  bool screen = gOutputDevice == OUTPUT_SCREEN;
  double sx = gDeviceMapping.scaleX > 0 ? gDeviceMapping.scaleX : 1, sy = gDeviceMapping.scaleY > 0 ? gDeviceMapping.scaleY : 1;
  int t = screen ? static_cast<int>(gToolbarHeight / sy) : 0;
  const bool chart = gChartKind >= 1 && gChartKind <= 3;
  if (gChartKind == 1) {
    a = screen ? PlotAreaRect{8960, 2140, 11030, 12860 + t} : PlotAreaRect{7960, 2140, 12860, 12860};
  } else if (gPlotOptions.areaShape == 1) {
    if (screen) a = PlotAreaRect{4680, 1900, 17300, 12860 + t};
    else if (gCursorReadoutActive) a = PlotAreaRect{3680, 2400, 18300, 12360};
    else a = PlotAreaRect{3680, 1900, 18300, 12860};
  } else if (screen) {
    a = PlotAreaRect{9360, 2140, 11700, 13100 + t};
    if (!chart && 11700 * sx < a.height * sy) {
      a.width = static_cast<int>(a.height * sy / sx);
      a.left = 21060 - a.width;
    }
  } else {
    a = PlotAreaRect{8160, 2140, 13100, 13100};
  }
  if (screen && gChartKind == 0) {
    // Below the plots: two rows of tick labels and the X caption, whose baseline is three
    // characters below the plot; in a low window, whose characters take more of the page, the
    // plots give up height so that the caption stays above the status bar.
    const int ch = gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 0;
    const int lowest = PAGE_HEIGHT - 3 * ch - ch / 2;
    if (a.top + a.height > lowest && lowest - a.top > PAGE_HEIGHT / 4) a.height = lowest - a.top;
  }
  if (chart) {
    // The Smith, polar and Nyquist charts are drawn in a square of device pixels, as large as
    // their room allows in either direction: their circles stay round and whole, with the ring
    // and axis texts around them, in a window of any shape. The square keeps the room's top left.
    const double side = std::min(a.width * sx, a.height * sy);
    a.width = static_cast<int>(side / sx);
    a.height = static_cast<int>(side / sy);
  }
  if (gPlotOptions.areaShape != 1 && gChartKind == 0) {
    a.left += gLegendMarginShift;
    a.width -= gLegendMarginShift + gRightMarginShift;
  }
}

void ResetFormatOptions() {
  gSavedPlotOptions.gridMode = 2;
  gSavedPlotOptions.areaShape = 0;
  gSavedPlotOptions.plottingMode = 0;
  gSavedPlotOptions.direction = 0;
  gSavedPlotOptions.traceInfo = 1;
  gSavedPlotOptions.runInfo = 1;
  gSavedUnitLabelMode = 0;
}

int InitPlotRendering() {
  ResetFormatOptions();
  ColorRoles& c = gColorRoles;
  c.frame = 2;
  c.grid = 8;
  c.text = 15;
  c.cursor = 15;
  for (int i = 0; i < 16; ++i) c.trace[i] = i;
  for (int i = 0; i < 12; ++i) c.trace[16 + i] = gScreenTraceColors[i];
  gDisplayMode = gSavedDisplayMode = 0;
  gChartKind = 0;
  gCurrentPlot = 0;
  gPlotCount = 0;
  gSavedPlotOptions.labelTraces = 1;
  gPrinterFontRatio = 75;
  for (PlotHeaderText* h : {&gPlotTitleText, &gPlotSubtitleText, &gPlotCommentText}) InitPlotHeaderText(h);
  for (PlotTextRecord& r : gRunInfoLines) {
    r.text[0] = '\0';
    InitPlotTextRecord(&r);
  }
  ResetAxisRecord(&gXAxes[0]);
  gXAxes[0].placement = 0;
  ResetAxisRecord(&gXAxes[1]);
  gXAxes[1].placement = -1;
  for (PlotRecord& p : gPlotTable) InitPlotRecord(&p);
  SetDefaultPlotFont();
  gPlotOptions = gSavedPlotOptions;
  return 1;
}

void SetDisplayTextColors() {
  if (!gDrawDC) return;
  if (gDisplayMode == 0) {
    SetBkColor(gDrawDC, RGB(0, 0, 0));
    SetTextColor(gDrawDC, RGB(255, 255, 255));
  } else {
    SetBkColor(gDrawDC, RGB(255, 255, 255));
  }
  ApplyFontForOutput();
  SizeFontForOutput();
}

void FillPlotBackground(const RECT& rect) {
  if (!gDrawDC) return;
  bool black = gDisplayMode == 0;
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(black ? BLACK_BRUSH : WHITE_BRUSH));
  FillRect(gDrawDC, &rect, brush);
  SetBkColor(gDrawDC, black ? RGB(0, 0, 0) : RGB(255, 255, 255));
  SetTextColor(gDrawDC, black ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

void EndPlotDrawing() { ReleaseDrawFont(); }

// ---- Rendering -------------------------------------------------------------------------

void RenderPlotsToDevice(HDC dc, const RECT& rect, int device) {
  // A paint that arrives while a drawing pumps messages must not take the drawing's device
  // context: the drawing goes on into its own, and the window is painted again afterwards.
  if (gRenderBusy) {
    if (device == OUTPUT_SCREEN) gPaintMissedWhileBusy = 1;
    return;
  }
  gDrawDC = dc;
  if (gPlotSetupPending || gCancelPlotting) return;
  if (gRenderClearsClip) SelectClipRgn(dc, nullptr);
  if (device == OUTPUT_SCREEN || device == OUTPUT_PICTURE) FillPlotBackground(rect);
  if (gPlotCount <= 0) return;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  gRenderBusy = 1;
  gPointsDrawn = gPointsSincePump = gPointsSinceProgress = 0;
  gLastPump = std::chrono::steady_clock::now();
  gPercentShown = -1;
  SetUpDeviceScaling(rect.right, rect.bottom, device);
  LayOutPlotAreas();
  RenderAllPlots();
  FreeSavedLegendList();
  ReleasePlotPen();
  ReleaseDrawFont();
  if (device == OUTPUT_SCREEN && gRenderMode == 1 && gPercentShown >= 0)
    UpdateStatusText("Rendering plot screen...100%%");
  gRenderBusy = 0;
  SetCursor(previous);
  if (gPaintMissedWhileBusy) {
    gPaintMissedWhileBusy = 0;
    if (gPlotWindow) InvalidateRect(gPlotWindow, nullptr, FALSE);
  }
}

namespace {
void WalkTracesAhead(int rightAxis, bool meanwhile);
}  // namespace

void RenderAllPlots() {
  if (gDrawDC) SetBkMode(gDrawDC, TRANSPARENT);
  if (gChartKind == 1 || gChartKind == 2) {
    LayOutLegend();
    LimitLegendBesideChart();
    if (gChartKind == 1) DrawSmithPlot();
    else DrawPolarPlot();
    DrawPlotHeader();
    return;
  }
  DrawPlotHeader();
  LayOutLegend();
  if (gPlotCount > 4) ChangeLabelSize(-1);
  if (FitPlotsBesideLegend()) LayOutPlotAreas();
  for (int i = 0; i < gPlotCount && !gCancelPlotting; ++i) {
    gCurrentPlot = i;
    PlotRecord& p = gPlotTable[i];
    // A plot with unusable limits is skipped; the others are still drawn.
    if (!SelectAxisTransform(0, 0)) continue;
    bool right = RightAxisInUse(p);
    bool separateGrids = right && (gPlotOptions.gridMode == 0 || p.rightAxis.tickCount != p.yAxis.tickCount);
    // The long walks of the traces go on while the frame and grid are drawn beneath them.
    WalkTracesAhead(0, true);
    DrawPlotFrame(separateGrids ? -1 : 0);
    if (p.kind == PLOT_KIND_DIGITAL) p.yAxis.captionX = 0;
    DrawPlotTraces(0, true);
    if (right) {
      if (SelectAxisTransform(0, 1)) {
        WalkTracesAhead(1, true);
        if (separateGrids) DrawPlotFrame(1);
        DrawPlotTraces(1, true);
      }
    }
    DrawPlotYLabels();
  }
  if (gPlotCount > 0 && !gCancelPlotting) DrawXTickLabels(&gXAxis);
  if (gPlotCount > 4) ChangeLabelSize(1);
  if (gPlotCount > 0 && !gCancelPlotting && !gDrawingPlotScreen) DrawCursorMarkers();
  DrawPlotAnnotations();
}

namespace {

// The data height of one device row of the view: thin drawing passes over a point within it of
// the last one drawn.
double PixelHeight() {
  const AxisMapping& m = gAxisMapping;
  const int deviceHeight = gDeviceMapping.bottom - gDeviceMapping.originY;
  return (m.yMax - m.yMin) / (deviceHeight > 0 ? deviceHeight : 1);
}

// The big traces of the plot's axis, drawn thin on the screen, have the long stretch inside the
// view that their drawing starts with walked ahead, side by side (see WalkStretchesAhead). Each
// stretch is found as DrawXYTrace will find it; one it finds otherwise is walked in order. Only
// traces whose values and block extremes the cache already holds are walked ahead (the plot's
// set-up and every drawing leave them there): none is read for it. With meanwhile the walks go on
// after this returns, until DrawPlotTraces waits for them.
void WalkTracesAhead(int rightAxis, bool meanwhile) {
  ForgetStretchesAhead();
  const AxisDrawState& a = gAxisDrawState;
  const PlotRecord& plot = gPlotTable[gCurrentPlot];
  const AxisRecord& yAxis = rightAxis ? plot.rightAxis : plot.yAxis;
  // (As DrawXYTrace's own conditions for a split walk: thin solid lines of one pixel on the
  // screen, without clip limits, a direction rule or a raster operation.)
  if (!gSplitWalk || !gSkipQuietRuns || gOutputDevice != OUTPUT_SCREEN || gChartKind == 1 || gChartKind == 2 ||
      plot.kind == PLOT_KIND_DIGITAL || a.xClip || a.yClip || gPlotOptions.direction != 0 ||
      (gPlotOptions.plottingMode != 0 && gPlotOptions.plottingMode != 1) || gXAxis.logMode != 0 ||
      yAxis.logMode != 0 || !gDrawDC || GetROP2(gDrawDC) != R2_COPYPEN || GetMapMode(gDrawDC) != MM_TEXT)
    return;
  const bool dashes = gDeviceMapping.colourCount < 3 || gDisplayMode == 2 || gDisplayMode == 4;
  constexpr std::size_t kAtOnce = 4;  // the cache holds this many traces' values at once
  std::vector<int> traces;
  for (int i = 0; i < gTraceCount && traces.size() < kAtOnce; ++i) {
    const TraceItem* t = gTraceItems[i];
    if (t->plot != gCurrentPlot || t->display == -1 || t->lineType == 0 || (t->lineType > 1 && dashes) ||
        LineWidthForOutput(PenWidthOfTrace(t->display == 1 ? 2 : t->width)) > 1 || t->axis != rightAxis ||
        !t->yVector || t->yVector->pointCount < gSplitWalkMinPoints || t->paramVector)
      continue;
    traces.push_back(i);
  }
  if (traces.size() < 2) return;
  const AxisMapping& m = gAxisMapping;
  const double pixelY = PixelHeight();
  const double tx = (m.xMax - m.xMin) * 1e-6;
  const QuietBounds view{m.xMin, m.xMax, m.yMin, m.yMax, m.xMin, m.xMax, m.yMin, m.yMax};
  std::vector<StretchAhead> stretches;
  for (int i : traces) {
    const double *xs = nullptr, *ys = nullptr;
    const void* quiet = nullptr;
    int n = 0;
    if (!HeldTraceValues(i, &xs, &ys, &n, &quiet)) continue;
    const auto* summary = static_cast<const QuietSummary*>(quiet);
    if (!summary || !XRisingIn(summary, xs, ys, n)) continue;
    // The first point inside the view, as the drawing's own search finds it from the first X
    // not left of the view (a trace that stays above or below it for long is left to it).
    int start = static_cast<int>(std::lower_bound(xs, xs + n, m.xMin - tx) - xs);
    const int searchEnd = std::min(n, start + 4096);
    auto inView = [&](int k) { return xs[k] >= m.xMin && xs[k] <= m.xMax && ys[k] >= m.yMin && ys[k] <= m.yMax; };
    while (start < searchEnd && !inView(start)) ++start;
    if (start >= searchEnd || start + 1 >= n - 1) continue;
    SplitWalkState state;
    state.lastDrawnY = ys[start];
    state.pen = POINT{DeviceColumn(xs[start]), DeviceRow(ys[start])};
    stretches.push_back({xs, ys, summary, start + 1, n - 1, view, pixelY, state});
  }
  WalkStretchesAhead(stretches, meanwhile);
}

}  // namespace

void DrawPlotTraces(int rightAxis, bool walkedAhead) {
  gPlotSetupCancelled = 0;
  if (!walkedAhead) WalkTracesAhead(rightAxis, false);
  // Nothing a trace's drawing reads or frees is touched while the walks go on.
  FinishStretchesAhead();
  PlotRecord& plot = gPlotTable[gCurrentPlot];
  bool digital = plot.kind == PLOT_KIND_DIGITAL;
  int drawn = 0;
  // The labels are drawn once every trace is: from the highest first place (a trace's end) down,
  // so that labels crowded beside their ends stack in the order of the ends.
  struct PendingLabel {
    int trace, firstY;
    LegendEntry state;
  };
  std::vector<PendingLabel> labels;
  for (int i = 0; i < gTraceCount && !gCancelPlotting; ++i) {
    TraceItem* t = gTraceItems[i];
    if (t->plot != gCurrentPlot || t->display == -1 || (t->lineType == 0 && t->symbol == 0)) continue;
    if (t->axis != rightAxis) continue;
    const AxisRecord& y = rightAxis ? plot.rightAxis : plot.yAxis;
    if (!LoadTraceData(i, gXAxis.logMode != 0, digital ? 0 : y.logMode, 0)) {
      t->display = -1;
      continue;
    }
    LegendEntry state;
    InitTraceDrawState(&state);
    state.text = t->label;
    state.lineStyle = t->lineType;
    state.colourSlot = (gDisplayMode == 2 || gDisplayMode == 4) ? FindPaletteIndex(gColorRoles.frame) : t->colour;
    state.markerShape = t->symbol;
    state.width = t->display == 1 ? 2 : t->width;
    state.placement = rightAxis ? 2 : (RightAxisInUse(plot) ? 3 : 0);
    const double* xs = gTraceDataCache.x;
    const double* ys = gTraceDataCache.y;
    int n = gTraceDataCache.count;
    // The traces are clipped to the plot; their labels and legend entries are not.
    SetPlotClipRegion(LineWidthForOutput(PenWidthOfTrace(state.width)), PlotRect(plot));
    if (digital) {
      t->levelOffset = gAxisMapping.yMax - 8.0 * (drawn + 1);
      DrawDigitalTrace(xs, ys, n, &state, t->levelOffset);
    } else {
      // A big trace gets its block extremes once, kept with its values for every redraw.
      if (n >= kQuietSummaryPoints && gSkipQuietRuns) SummariseCachedTrace();
      gQuietSummary = static_cast<const QuietSummary*>(gTraceDataCache.quiet);
      DrawXYTrace(xs, ys, n, &state);
      RestoreClipRegion();
      if (plot.traceCount > 1 && TraceLabelDrawn(t)) {
        if (gFormatMode == 2) state.placement = 1;
        int py;
        if (TraceLabelFirstY(xs, ys, n, &state, &py)) labels.push_back({i, py, state});
      }
      gQuietSummary = nullptr;
    }
    ++drawn;
    if (!TraceHasLegendEntry(t)) continue;
    // Right-axis traces come after the left ones of the same plot in the legend.
    int before = 0;
    for (int j = 0; j < i; ++j) {
      const TraceItem* o = gTraceItems[j];
      if (o->plot == gCurrentPlot && o->display != -1 && (o->lineType || o->symbol) && TraceHasLegendEntry(o))
        ++before;
    }
    DrawLegendEntry(before > 0 ? 1 : 0, &state);
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const PendingLabel& a, const PendingLabel& b) { return a.firstY < b.firstY; });
  const AxisRecord& y = rightAxis ? plot.rightAxis : plot.yAxis;
  const int lastDrawn = gTraceDataCache.index;
  std::vector<int> firstYs;
  for (const PendingLabel& l : labels) firstYs.push_back(l.firstY);
  for (const auto& [index, stack] : TraceLabelStacking(firstYs)) {
    const PendingLabel& l = labels[static_cast<std::size_t>(index)];
    if (gCancelPlotting || !LoadTraceData(l.trace, gXAxis.logMode != 0, y.logMode, 0)) continue;
    if (gTraceDataCache.count >= kQuietSummaryPoints && gSkipQuietRuns) SummariseCachedTrace();
    gQuietSummary = static_cast<const QuietSummary*>(gTraceDataCache.quiet);
    DrawTraceLabel(gTraceDataCache.x, gTraceDataCache.y, gTraceDataCache.count, &l.state, 0, stack);
    gQuietSummary = nullptr;
  }
  // The cache holds the last trace drawn again, as after a drawing without labels.
  if (!labels.empty() && lastDrawn >= 0 && gTraceDataCache.index != lastDrawn)
    LoadTraceData(lastDrawn, gXAxis.logMode != 0, y.logMode, 0);
  ForgetStretchesAhead();
  gDashActive = 0;
}

void DrawXYTrace(const double* xs, const double* ys, int n, const LegendEntry* state) {
  if (n <= 0 || (state->lineStyle == 0 && state->markerShape == 0)) return;
  const AxisMapping& m = gAxisMapping;
  const AxisDrawState& a = gAxisDrawState;
  double tx = (m.xMax - m.xMin) * 1e-6, ty = (m.yMax - m.yMin) * 1e-6;
  const double pixelY = PixelHeight();
  SelectTracePen(state);
  double cxMin = a.xClip ? a.xDataMin : m.xMin, cxMax = a.xClip ? a.xDataMax : m.xMax;
  double cyMin = a.yClip ? a.yDataMin : m.yMin, cyMax = a.yClip ? a.yDataMax : m.yMax;
  auto insideClip = [&](int i) { return xs[i] >= cxMin && xs[i] <= cxMax && ys[i] >= cyMin && ys[i] <= cyMax; };
  int before = -1, firstInRange = -1, start = -1;
  // With X never falling, the points left of the view are found by a binary search: each of
  // them would only have become `before`.
  int first = 0;
  if (XRisingSummary(xs, ys, n)) {
    first = static_cast<int>(std::lower_bound(xs, xs + n, m.xMin - tx) - xs);
    before = first - 1;
  }
  for (int i = first; i < n; ++i) {
    if (xs[i] < m.xMin) before = i;
    bool xIn = xs[i] >= m.xMin - tx && xs[i] <= m.xMax + tx && !std::isnan(ys[i]);
    if (xIn && firstInRange < 0) firstInRange = i;
    if (xIn && ys[i] >= m.yMin - ty && ys[i] <= m.yMax + ty && insideClip(i)) {
      start = i;
      break;
    }
  }
  if (start < 0) start = firstInRange;
  if (start < 0) {
    if (before >= 0 && n > 1 && before < n - 1 && state->lineStyle > 0) {
      double y1, y2;
      int b = before;
      if (InterpolateOnSegment(xs[b], ys[b], xs[b + 1], ys[b + 1], m.xMin, &y1) &&
          InterpolateOnSegment(xs[b], ys[b], xs[b + 1], ys[b + 1], m.xMax, &y2)) {
        DataMoveTo(m.xMin, y1);
        DataLineTo(m.xMax, y2);
      }
    }
    gDashActive = 0;
    return;
  }
  bool thin = false;
  if (gPlotOptions.plottingMode == 1) {
    thin = true;
  } else if (gPlotOptions.plottingMode == 0 && n > 50000) {
    const long long limit = 50LL * (gDeviceMapping.right - gDeviceMapping.originX);
    // With X never falling, no point past the first one right of the range can count.
    const int end = XRisingSummary(xs, ys, n) ? static_cast<int>(std::upper_bound(xs, xs + n, m.xMax) - xs) : n;
    thin = CountPointsInside(xs, ys, start + 1, end, std::max(cxMin, m.xMin), std::min(cxMax, m.xMax), cyMin, cyMax,
                             limit, gQuietSummary) > limit;
  }
  thin = thin && gPlotOptions.direction == 0;
  if (state->lineStyle > 0) {
    // The segment into the first point inside the view is drawn whether its other end lies left
    // of the view or above or below it: a steep edge that enters through the bottom or top
    // border shows from that border on.
    const bool joinsBefore = start > 0 && !std::isnan(xs[start - 1]) && !std::isnan(ys[start - 1]) &&
                             !(gPlotOptions.direction == 1 && xs[start] < xs[start - 1]) &&
                             !(gPlotOptions.direction == 2 && xs[start] > xs[start - 1]) &&
                             !(a.xClip && (xs[start - 1] < cxMin || xs[start - 1] > cxMax));
    if (joinsBefore) {
      // Beyond the clip limits the trace runs along them, as it does further on.
      const double py = ys[start - 1];
      DataMoveTo(xs[start - 1], a.yClip && (py > cyMax || py < cyMin) ? (py > cyMax ? cyMax : cyMin) : py);
      DataLineTo(xs[start], ys[start]);
    } else {
      DataMoveTo(xs[start], ys[start]);
    }
    // The many short lines of a dense trace go to the device together.
    if (gSkipQuietRuns) BeginLineBatch();
    double lastDrawnY = ys[start];
    int skipped = -1;
    bool yOutside = false;
    bool broken = false;  // a sample that is not a number breaks the trace
    const QuietBounds quiet{m.xMin, m.xMax, m.yMin, m.yMax, cxMin, cxMax, cyMin, cyMax};
    const bool plainRight = gSkipQuietRuns && !a.xClip && !a.yClip && gPlotOptions.direction == 0 &&
                            gOutputDevice != OUTPUT_METAFILE;
    const double yMiddle = (m.yMin + m.yMax) / 2;  // as the clipping's region test computes it
    // The fast walks below hold for a trace whose X never falls, drawn with a plain pen.
    const bool rising = plainRight && !gDashActive && !gPlotPen.dotted && XRisingSummary(xs, ys, n);
    const bool columnWalk = thin && rising;
    // Lines gathered or drawn from a column's extremes set the same pixels only for a thin solid
    // pen drawn without a raster operation, in device units.
    const bool thinSolidPen = rising && gPlotPen.style == PS_SOLID && gPlotPen.width <= 1 && gDrawDC &&
                              GetROP2(gDrawDC) == R2_COPYPEN && GetMapMode(gDrawDC) == MM_TEXT;
    const bool onBitmap = gOutputDevice == OUTPUT_SCREEN || gOutputDevice == OUTPUT_PICTURE;
    // A long stretch inside the view is walked by several threads (on the screen).
    // (Every trace it walks is also one the loud-column walk below tries first.)
    const bool splitWalk = columnWalk && thinSolidPen && gOutputDevice == OUTPUT_SCREEN;
    // Drawn with every point, the columns of a dense trace inside the view are drawn from their
    // extremes, on a bitmap.
    const bool spanWalk = !thin && thinSolidPen && onBitmap;
    // Thin, the columns of a loud trace (noise over many pixels) are drawn from the points near
    // their extremes, under the same conditions. While most columns of the trace can be, one that
    // cannot is walked alone; where most cannot, the split walk takes the stretch (it pays where
    // most points are passed over). A few columns decide that: the first column of a noisy trace
    // may be quiet (its slope hides the noise there), and the stretch may be the whole trace. A
    // stretch walked ahead (mostly quiet by its block extremes) is taken at once.
    const bool thinSpanWalk = columnWalk && thinSolidPen && onBitmap;
    constexpr int kQuietColumnsToSplit = 4;
    long long loudColumns = 0, quietColumns = 0;  // of this trace, drawn from their extremes or not
    int thinSpanFrom = 0;  // no loud column starts before this point
    int spanFrom = 0;   // no column worth drawing from its extremes starts before this point
    int splitFrom = 0;  // no stretch long enough to split starts before this point
    int columnPoints = 0;  // points in the dense column walked last
    for (int i = start + 1; i < n; ++i) {
      if (thinSpanWalk && !broken && i >= thinSpanFrom && RegionOf(gLastDataPoint.x, gLastDataPoint.y) == 0) {
        ThinState s{lastDrawnY, skipped, columnPoints};
        const long long before = gThinColumnSpansDrawn;
        const int end = WalkThinColumnSpans(xs, ys, i, n - 1, pixelY, &s, &thinSpanFrom);
        columnPoints = s.columnPoints;
        loudColumns += gThinColumnSpansDrawn - before;
        if (thinSpanFrom < n) ++quietColumns;
        if (end > i) {
          CountPoints(end - i);
          lastDrawnY = s.lastDrawnY;
          skipped = s.skipped;
          if (gCancelPlotting) break;
          i = end - 1;
          continue;
        }
      }
      if (splitWalk && !broken && i >= splitFrom && RegionOf(gLastDataPoint.x, gLastDataPoint.y) == 0 &&
          ((quietColumns >= kQuietColumnsToSplit && loudColumns <= 8 * quietColumns) || WalkedAheadFrom(xs, ys, i))) {
        // (The last point is always drawn: the loop below takes it.)
        const int end = StretchEnd(xs, ys, i, n - 1, quiet, gQuietSummary);
        splitFrom = std::max(end, i + 1);
        SplitWalkState s;
        s.lastDrawnY = lastDrawnY;
        s.skipped = skipped;
        // (The lines gathered so far are drawn first: the pen stands where they end.)
        if (end - i >= gSplitWalkMinPoints && (FlushLineBatch(), GetCurrentPositionEx(gDrawDC, &s.pen)) &&
            SplitThinWalk(xs, ys, i, end, pixelY, gQuietSummary, &s, [](const POINT* points, int count, int walked) {
              for (int k = 0; k < count; ++k) LineToDevice(points[k].x, points[k].y);
              CountPoints(walked);
              return !gCancelPlotting;
            })) {
          lastDrawnY = s.lastDrawnY;
          skipped = s.skipped;
          if (s.drawn >= 0) {
            gLastDataPoint = {xs[s.drawn], ys[s.drawn]};
            gCurrentPoint = {DataXToPage(xs[s.drawn]), DataYToPage(ys[s.drawn])};
          }
          if (gCancelPlotting) break;
          i = end - 1;
          continue;
        }
      }
      if (columnWalk && !broken) {
        ThinState w{lastDrawnY, skipped, columnPoints};
        const int end = WalkDenseColumn(xs, ys, i, static_cast<int>(std::min<long long>(n - 1, i + 65536LL)), quiet,
                                        pixelY, &w);
        columnPoints = w.columnPoints;
        if (end > i) {
          CountPoints(end - i);
          lastDrawnY = w.lastDrawnY;
          skipped = w.skipped;
          if (gCancelPlotting) break;
          i = end - 1;
          continue;
        }
      }
      if (spanWalk && !broken && i >= spanFrom && RegionOf(gLastDataPoint.x, gLastDataPoint.y) == 0) {
        const int end = WalkColumnSpans(xs, ys, i, n - 1, &columnPoints, &spanFrom);
        if (end > i) {
          CountPoints(end - i);
          lastDrawnY = ys[end - 1];
          if (gCancelPlotting) break;
          i = end - 1;
          continue;
        }
      }
      // Runs of points thin drawing passes over are walked in one tight loop; the last point is
      // always drawn, and a run is cut every 65536 points to count them and let the user
      // cancel.
      if (thin && gSkipQuietRuns && i < n - 1 && !broken) {
        int end = SkipQuietPoints(xs, ys, i, static_cast<int>(std::min<long long>(n - 1, i + 65536LL)), quiet,
                                  lastDrawnY, pixelY, gQuietSummary);
        if (end > i) {
          CountPoints(end - i);
          if (gCancelPlotting) break;
          skipped = end - 1;
          i = end - 1;
          continue;
        }
      }
      // Right of the view most segments draw nothing; they are passed over in one tight loop
      // with the same outcome (the last data point moves on). A pending thin point, clip limits,
      // a direction rule or a metafile take the full walk.
      if (skipped < 0 && plainRight) {
        int end = SkipHiddenRightPoints(xs, ys, i, static_cast<int>(std::min<long long>(n, i + 65536LL)), m.xMax,
                                        yMiddle, gQuietSummary);
        if (end > i) {
          CountPoints(end - i);
          if (gCancelPlotting) break;
          gLastDataPoint = {xs[end - 1], ys[end - 1]};
          lastDrawnY = ys[end - 1];
          i = end - 1;
          continue;
        }
      }
      CountPoint();
      if (gCancelPlotting) break;
      double x = xs[i], y = ys[i];
      if (std::isnan(x) || std::isnan(y)) {
        if (skipped >= 0) DataLineTo(xs[skipped], ys[skipped]);
        skipped = -1;
        broken = true;
        continue;
      }
      if (broken) {
        // The trace goes on from here without a line across the gap.
        broken = false;
        yOutside = a.yClip && (y > cyMax || y < cyMin);
        const double shownY = yOutside ? (y > cyMax ? cyMax : cyMin) : y;
        DataMoveTo(x, shownY);
        lastDrawnY = shownY;
        continue;
      }
      double px = xs[i - 1];
      if ((gPlotOptions.direction == 1 && x < px) || (gPlotOptions.direction == 2 && x > px)) {
        DataMoveTo(x, y);
        continue;
      }
      if (thin && i != n - 1 && x >= m.xMin && x <= m.xMax && y >= m.yMin && y <= m.yMax && insideClip(i) &&
          std::fabs(y - lastDrawnY) <= pixelY) {
        skipped = i;
        continue;
      }
      if (skipped >= 0) {
        DataLineTo(xs[skipped], ys[skipped]);
        skipped = -1;
      }
      if (a.xClip && (x < cxMin || x > cxMax)) {
        DataMoveTo(x, y);
        continue;
      }
      if (a.yClip && (y > cyMax || y < cyMin)) {
        double limit = y > cyMax ? cyMax : cyMin;
        if (!yOutside) DataLineTo(x, limit);
        else DataMoveTo(x, limit);
        yOutside = true;
        lastDrawnY = limit;
        continue;
      }
      yOutside = false;
      if (gOutputDevice == OUTPUT_METAFILE && (px < m.xMin || px > m.xMax) && (x < m.xMin || x > m.xMax)) {
        DataMoveTo(x, y);
        continue;
      }
      DataLineTo(x, y);
      lastDrawnY = y;
    }
    EndLineBatch();
  }
  gDashActive = 0;
  int symbol = state->markerShape;
  if (!gCancelPlotting && gPlotTable[gCurrentPlot].markersOn && symbol != 0) {
    int colour = TraceColour(state->colourSlot);
    double barWidth = n > 1 ? std::fabs(xs[1] - xs[0]) : (m.xMax - m.xMin) / 50;
    // Stems and bars rise from 0 when the axis goes below it; on a logarithmic axis the values
    // are logarithms, and 0 (a value of 1) may lie anywhere: there they rise from the bottom.
    const int fromZero = a.yLogMode == 0 ? 1 : 0;
    // Point markers are drawn only for points inside the plot, and whole: one on the frame (a
    // pole at the axis limit) would otherwise lose its outer half to the plot's clip region.
    if (symbol < 8) RestoreClipRegion();
    for (int i = start; i < n && !gCancelPlotting; ++i) {
      CountPoint();
      double x = xs[i], y = ys[i];
      if (std::isnan(x) || std::isnan(y)) continue;
      if (x < m.xMin || x > m.xMax || y < m.yMin || x < cxMin || x > cxMax || y < cyMin) continue;
      bool stem = symbol == 9 || symbol == 11;
      if (y > m.yMax || y > cyMax) {
        if (!stem) continue;
        y = m.yMax < cyMax ? m.yMax : cyMax;
      }
      switch (symbol) {
        case 8: DrawHatchedBar(x, y, barWidth, m.yMin, colour, fromZero); break;
        case 10: DrawHatchedBar(x, y, barWidth, m.yMin, colour, 0); break;
        case 9: DrawTraceStem(x, y, m.yMin, colour, fromZero); break;
        case 11: DrawTraceStem(x, y, m.yMin, colour, 0); break;
        default: {
          int dx, dy;
          DataToDevice(x, y, &dx, &dy);
          DrawMarker(dx, dy, symbol, colour);
        }
      }
    }
  }
  SelectTracePen(state);
  gDashActive = 0;
}

double MapLogicState(int s, int p, double L, int pass, int* counts) {
  bool first = p == -1 || p == 0;
  if (s == 1) {
    if (first) return pass == 1 ? (*counts = 1, 1) : 4;
    if (p == 1) return pass == 1 ? (L >= 2.5 ? 4 : 1) : L;
    if (p == 5) return pass == 1 ? (*counts = 1, 4) : 1;
    if (p == 6) return pass == 1 ? (*counts = 1, L) : (L < 2.5 ? 4 : 1);
    return pass == 1 ? (*counts = 1, 4) : (L < 2.5 ? 4 : 1);
  }
  if (s == 6) {
    if (first) return pass == 1 ? (*counts = 1, 2) : 3;
    if (p == 1) return pass == 1 ? (*counts = 1, L >= 2.5 ? 3 : 2) : (L < 2.5 ? 3 : 2);
    if (p == 5) return pass == 1 ? (*counts = 1, 3) : 2;
    if (p == 6) return L;
    return pass == 1 ? (*counts = 1, 3) : (L < 2.5 ? 3 : 2);
  }
  return s;
}

void DrawDigitalTrace(const double* xs, const double* ys, int n, const LegendEntry* state, double offset) {
  if (n <= 0) return;
  const AxisMapping& m = gAxisMapping;
  const AxisDrawState& a = gAxisDrawState;
  SelectTracePen(state);
  double cxMin = a.xClip ? a.xDataMin : m.xMin, cxMax = a.xClip ? a.xDataMax : m.xMax;
  auto xInside = [&](double x) { return x >= m.xMin && x <= m.xMax && x >= cxMin && x <= cxMax; };
  int counts = 0;
  double yStart = offset;
  for (int pass = 1; pass <= 2; ++pass) {
    if (pass == 2 && !counts) break;
    int previous = -1;
    double level = 0, previousLevel = 0;
    int first = -1;
    for (int i = 0; i < n; ++i) {
      int s = StateOf(ys[i]);
      level = MapLogicState(s, previous, previousLevel, pass, &counts);
      if (xInside(xs[i])) {
        first = i;
        break;
      }
      previous = s;
      previousLevel = level;
    }
    if (first < 0) break;
    if (first == 0) {
      DataMoveTo(xs[0], offset + level);
    } else {
      DataMoveTo(m.xMin, offset + previousLevel);
      if (level != previousLevel) DataLineTo(xs[first], offset + previousLevel);
      DataLineTo(xs[first], offset + level);
    }
    if (pass == 1) yStart = offset + level;
    previous = StateOf(ys[first]);
    previousLevel = level;
    for (int i = first + 1; i < n && !gCancelPlotting; ++i) {
      CountPoint();
      int s = StateOf(ys[i]);
      bool last = i == n - 1;
      if (s == previous && !last) continue;
      double x = xs[i];
      bool clamped = false;
      double lvl;
      if (x < m.xMin || x > m.xMax) {
        x = x < m.xMin ? m.xMin : m.xMax;
        clamped = true;
        lvl = previousLevel;
      } else {
        lvl = MapLogicState(s, previous, previousLevel, pass, &counts);
      }
      double y = offset + lvl;
      if (y >= m.yMin && y <= m.yMax) {
        if (last) {
          DataLineTo(x, offset + previousLevel);
          DataLineTo(x, y);
        } else if (clamped || lvl != previousLevel) {
          DataLineTo(x, offset + previousLevel);
          if (!clamped) DataLineTo(x, y);
        }
      }
      previous = s;
      previousLevel = lvl;
    }
  }
  gDashActive = 0;
  RestoreClipRegion();
  DrawTraceLabel(xs, ys, n, state, yStart);
}

// ---- Painting and the plot screen -----------------------------------------------------

void BeginPlotPaint(HDC dc, const RECT& rect) {
  if (gRenderBusy) {
    gPaintMissedWhileBusy = 1;
    return;
  }
  gDrawDC = dc;
  if (gPlotSetupPending) return;
  FillPlotBackground(rect);
}

void DeletePlotScreenBitmap() {
  if (gPlotScreen.dc) {
    if (gPlotScreen.replaced) SelectObject(gPlotScreen.dc, gPlotScreen.replaced);
    DeleteDC(gPlotScreen.dc);
  }
  if (gPlotScreen.bitmap) DeleteObject(gPlotScreen.bitmap);
  gPlotScreen = {nullptr, nullptr, nullptr, {0, 0, 0, 0}};
}

int CreatePlotScreenBitmap(HWND window) {
  if (gRenderBusy) return 0;
  DeletePlotScreenBitmap();
  RECT client;
  GetClientRect(window, &client);
  HDC windowDC = GetDC(window);
  gPlotScreen.dc = CreateCompatibleDC(windowDC);
  gPlotScreen.bitmap = CreateCompatibleBitmap(windowDC, client.right > 0 ? client.right : 1,
                                              client.bottom > 0 ? client.bottom : 1);
  ReleaseDC(window, windowDC);
  if (!gPlotScreen.dc || !gPlotScreen.bitmap) {
    DeletePlotScreenBitmap();
    return 0;
  }
  gPlotScreen.replaced = SelectObject(gPlotScreen.dc, gPlotScreen.bitmap);
  gPlotScreen.client = client;
  ShowStatusText("Rendering plot screen...");
  gDrawingPlotScreen = true;
  RenderPlotsToDevice(gPlotScreen.dc, client, OUTPUT_SCREEN);
  gDrawingPlotScreen = false;
  CloseStatusWindow();
  gDrawDC = nullptr;
  return 1;
}

int ResizePlotScreenBitmap(HWND window) {
  if (!gPlotScreen.dc) return 0;
  RECT client;
  GetClientRect(window, &client);
  if (client.right == gPlotScreen.client.right && client.bottom == gPlotScreen.client.bottom) return 1;
  return CreatePlotScreenBitmap(window);
}

int BlitPlotScreenBitmap(HDC dc, const RECT& rect) {
  if (!gPlotScreen.dc) return 0;
  BitBlt(dc, 0, 0, rect.right, rect.bottom, gPlotScreen.dc, 0, 0, SRCCOPY);
  if (gPlotCount > 0 && !gCancelPlotting && gOutputDevice == OUTPUT_SCREEN) {
    gDrawDC = dc;
    DrawCursorMarkers();
  }
  return 1;
}
