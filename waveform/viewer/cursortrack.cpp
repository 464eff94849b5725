// Placing a cursor on a trace and on a point of it: the next or previous trace or plot, the
// visible range, the ten track modes and their searches (fixed X or Y, maximum, minimum, peak,
// trough, steepest segment, RMS and mean crossings), the position, fixed-value and shape dialogs,
// and the track buttons of the toolbar. Peaks, troughs and slopes are compared in double
// precision, so that a small swing on a large offset finds its true point; the maximum and
// minimum are compared in single precision (see FindExtremum).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "data/expressions.h"
#include "data/hooks.h"
#include "platform/commctrl.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/dialogutil.h"
#include "viewer/drawing.h"
#include "viewer/fields.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/quietrun.h"
#include "viewer/settings.h"
#include "viewer/traces.h"

int gCursorButtonsShown = 0;

namespace {

const TraceDataCache& Cache() { return gTraceDataCache; }

// The segment from point i to i + 1 against the cursor's fixed coordinate.
bool FindCursorOnSegment(CursorRecord* c, int i) {
  const TraceDataCache& d = Cache();
  if (i < 0 || i + 1 >= d.count) return false;
  if (c->trackMode == 1) {
    if (!IsBetween(c->x, d.x[i], d.x[i + 1])) return false;
    c->y = InterpolateLinear(d.x[i], d.y[i], d.x[i + 1], d.y[i + 1], c->x);
  } else {
    if (!IsBetween(c->y, d.y[i], d.y[i + 1])) return false;
    c->x = InterpolateLinear(d.y[i], d.x[i], d.y[i + 1], d.x[i + 1], c->y);
  }
  return true;
}

// The toolbar's cursor entries: a spacer, the nine track buttons, a separator, three readout buttons.
struct CursorButton {
  int image;
  int command;
  const char* text;
};
constexpr CursorButton kCursorButtons[14] = {
    {28, 0, nullptr},      {41, 4609, "Track"}, {37, 4610, "Fix X"},  {38, 4611, "Fix Y"},  {30, 4612, "Max"},
    {31, 4613, "Min"},     {32, 4614, "Peak"},  {33, 4615, "Trough"}, {39, 4617, "RMS"},    {40, 4618, "Mean"},
    {-1, 0, nullptr},      {35, 4247, "X2-X1"}, {36, 4248, "Y2-Y1"},  {34, 4249, "Slope"}};
TBBUTTON gPreparedButtons[14] = {};
int gPreparedCount = 0;

// ---- The value dialogs ------------------------------------------------------------------------

struct ValueDialogState {
  int mode;        // 1 fixed X, 2 fixed Y
  double low, high, value;  // linear units, as shown
  bool logAxis;
  bool rangeErrorIsBox;  // the fixed-value dialog reports with an error box, the position dialog with information
};
ValueDialogState gValueDialog;

bool AxisIsLog(int mode) {
  if (mode == 1) return gXAxis.logMode != 0;
  const CursorRecord* c = ActiveCursor();
  const AxisRecord* a = c ? CursorYAxis(*c) : nullptr;
  return a && a->logMode != 0;
}

void ShowCursorValueRange(HWND dialog, int mode) {
  const CursorRecord* c = ActiveCursor();
  ValueDialogState& v = gValueDialog;
  v.mode = mode;
  v.logAxis = AxisIsLog(mode);
  double low = mode == 1 ? gAxisMapping.xMin : gAxisMapping.yMin;
  double high = mode == 1 ? gAxisMapping.xMax : gAxisMapping.yMax;
  double value = c ? (mode == 1 ? c->x : c->y) : 0;
  if (v.logAxis) {
    low = std::pow(10.0, low);
    high = std::pow(10.0, high);
    value = std::pow(10.0, value);
  }
  v.low = std::fmin(low, high);
  v.high = std::fmax(low, high);
  v.value = value;
  wv::NumberField f{4111, 5, 0, 0, v.low};
  wv::ShowDialogNumber(dialog, &f);
  f = wv::NumberField{4112, 5, 0, 0, v.high};
  wv::ShowDialogNumber(dialog, &f);
  f = wv::NumberField{4113, 5, 0, 0, v.value};
  wv::ShowDialogNumber(dialog, &f);
  EnableWindow(GetDlgItem(dialog, 4113), TRUE);
  SetFocus(GetDlgItem(dialog, 4113));
}

// The dialog shows values as the plot labels them, where "M" is mega and "m" milli ("10M" is
// 10 MHz). A value typed back in that form means what it showed; the SPICE forms ("10MEG",
// "10m") keep their meaning.
void ReadShownNumber(HWND dialog, wv::NumberField* f) {
  char text[36] = "";
  GetDlgItemText(dialog, f->controlId, text, sizeof text);
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '+' || *p == '-') ++p;
  while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') ++p;
  if ((*p == 'e' || *p == 'E') && (std::isdigit(static_cast<unsigned char>(p[1])) ||
                                   ((p[1] == '+' || p[1] == '-') && std::isdigit(static_cast<unsigned char>(p[2]))))) {
    p += 2;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  if (*p == 'M' && !std::isalpha(static_cast<unsigned char>(p[1]))) {
    char mega[48];
    std::snprintf(mega, sizeof mega, "%.*sMEG%s", static_cast<int>(p - text), text, p + 1);
    SetDlgItemText(dialog, f->controlId, mega);
  }
  SendDlgItemMessage(dialog, f->controlId, EM_SETMODIFY, 1, 0);
  wv::GetDialogNumber(dialog, f);
}

// Reads field 4113 into the cursor's fixed coordinate; false (after the range message) when the
// value lies outside the range shown.
bool StoreFixedValue(HWND dialog) {
  ValueDialogState& v = gValueDialog;
  wv::NumberField f{4113, 5, 0, 0, v.value};
  ReadShownNumber(dialog, &f);
  double value = f.value;
  // The range is shown rounded to five digits: a value typed as shown counts as the end itself.
  if (value < v.low && value >= v.low - std::fabs(v.low) * 1e-4) value = v.low;
  if (value > v.high && value <= v.high + std::fabs(v.high) * 1e-4) value = v.high;
  if (!(value >= v.low && value <= v.high) || (v.logAxis && !(value > 0))) {
    if (v.rangeErrorIsBox) ShowViewerError(0, "Specified value out of range");
    else ShowViewerInfo("Specified value out of range");
    return false;
  }
  CursorRecord* c = ActiveCursor();
  if (!c) return true;
  const double stored = v.logAxis ? std::log10(value) : value;
  if (v.mode == 1) c->x = stored;
  else c->y = stored;
  return true;
}

INT_PTR FixedValueDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: ShowCursorValueRange(dialog, static_cast<int>(lParam)); return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (StoreFixedValue(dialog)) EndDialog(dialog, 1);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

int gPositionMode = 0;

INT_PTR CursorPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      const CursorRecord* c = ActiveCursor();
      const int mode = c && c->trackMode >= 0 && c->trackMode <= 9 ? c->trackMode : 0;
      CheckRadioButton(dialog, 4101, 4110, 4101 + mode);
      EnableWindow(GetDlgItem(dialog, 4113), mode == 1 || mode == 2);
      if (mode == 1 || mode == 2) ShowCursorValueRange(dialog, mode);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == 4102 || id == 4103) {
        ShowCursorValueRange(dialog, id - 4101);
        return TRUE;
      }
      if (id == IDOK) {
        int mode = 0;
        for (int k = 0; k <= 9; ++k)
          if (IsDlgButtonChecked(dialog, 4101 + k) == BST_CHECKED) mode = k;
        if (mode == 1 || mode == 2) {
          if (gValueDialog.mode != mode) ShowCursorValueRange(dialog, mode);
          if (!StoreFixedValue(dialog)) return TRUE;
        }
        gPositionMode = mode;
        EndDialog(dialog, 1);
        return TRUE;
      }
      return EndDialogOnCancel(dialog, id);
    }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

int gShapeChoice[2] = {0, 1};

INT_PTR CursorShapeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  auto read = [dialog]() {
    for (int n = 0; n < 2; ++n)
      for (int k = 0; k < 5; ++k)
        if (IsDlgButtonChecked(dialog, 4101 + 5 * n + k) == BST_CHECKED) gShapeChoice[n] = k;
  };
  switch (message) {
    case WM_INITDIALOG:
      for (int n = 0; n < 2; ++n) {
        gShapeChoice[n] = gCursors[n].shape;
        CheckRadioButton(dialog, 4101 + 5 * n, 4105 + 5 * n, 4101 + 5 * n + gCursors[n].shape);
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 4111:
          read();
          for (int n = 0; n < 2; ++n) gCursors[n].savedShape = gCursorStyles[n] = gShapeChoice[n];
          return TRUE;
        case IDOK: read(); EndDialog(dialog, 1); return TRUE;
        default: return EndDialogOnCancel(dialog, LOWORD(wParam));
      }
    case WM_SYSCOMMAND: return EndDialogOnCloseBox(dialog, wParam);
    default: return FALSE;
  }
}

}  // namespace

// ---- Traces and the visible range --------------------------------------------------------------

int FindNextTrace(int start, int direction, int plot) {
  const int n = gTraceCount;
  if (n <= 0) return -1;
  const int step = direction < 0 ? -1 : 1;
  int i = start;
  if (i < 0 || i >= n) i = step > 0 ? -1 : n;
  for (int k = 0; k < n; ++k) {
    i += step;
    if (i >= n) i = 0;
    if (i < 0) i = n - 1;
    const TraceItem* t = gTraceItems[i];
    if (t && t->display != -1 && (t->lineType || t->symbol) && (plot < 0 || t->plot == plot)) return i;
  }
  return -1;
}

int FindVisibleRange() {
  CursorRecord* c = ActiveCursor();
  if (!c) return -1;
  const TraceDataCache& d = Cache();
  const AxisMapping& m = gAxisMapping;
  const double tx = (m.xMax - m.xMin) * 1e-6, ty = (m.yMax - m.yMin) * 1e-6;
  const double xLo = std::fmin(m.xMin, m.xMax) - std::fabs(tx), xHi = std::fmax(m.xMin, m.xMax) + std::fabs(tx);
  const double yLo = std::fmin(m.yMin, m.yMax) - std::fabs(ty), yHi = std::fmax(m.yMin, m.yMax) + std::fabs(ty);
  c->tabStep = std::max(1, d.count / 10);
  int first = -1, last = -1;
  // With X never falling (and holding no NaN), the points left of the range and those right of
  // it are found by binary search: each of them fails the walk's test. A cursor shown on a big
  // trace zoomed in is placed again on every redraw, and would walk most of the trace twice.
  int from = 0, to = d.count;
  if (XRisingIn(static_cast<const QuietSummary*>(d.quiet), d.x, d.y, d.count)) {
    from = static_cast<int>(std::lower_bound(d.x, d.x + d.count, xLo) - d.x);
    to = static_cast<int>(std::upper_bound(d.x, d.x + d.count, xHi) - d.x);
  }
  for (int i = from; i < to && first < 0; ++i)
    if (d.x[i] >= xLo && d.x[i] <= xHi && d.y[i] >= yLo && d.y[i] <= yHi) first = i;
  for (int i = to - 1; i >= 0 && last < 0; --i)
    if (d.x[i] <= xHi) last = i;
  if (first < 0 || last < first) {
    c->firstPoint = 0;
    c->lastPoint = 0;
    return -1;
  }
  c->firstPoint = first;
  c->lastPoint = last;
  return first;
}

void MoveCursorToTrace(int cursor, int traceStep, int plotStep, int plot) {
  if (cursor < 0 || cursor > 1) return;
  gActiveCursor = cursor;
  CursorRecord* c = &gCursors[cursor];
  const int oldTrace = c->trace, oldPoint = c->point;
  if (c->trace < 0 || traceStep != 0 || plotStep != 0 || plot >= 0) {
    int found;
    const int plots = std::max(gPlotCount, 1);
    if (plotStep == 1) {
      found = FindNextTrace(-1, 1, (c->plot + 1) % plots);
    } else if (plotStep == -1) {
      found = FindNextTrace(-1, -1, (c->plot - 1 + plots) % plots);
    } else if (plot >= 0) {
      found = FindNextTrace(c->trace, plot > c->plot ? 1 : -1, plot);
    } else {
      found = FindNextTrace(c->trace, traceStep != 0 ? traceStep : 1, -1);
    }
    if (found < 0) return;
    const TraceItem* t = gTraceItems[found];
    c->trace = found;
    c->plot = t->plot;
    c->xName = t->xName ? t->xName : (t->xVector ? t->xVector->name : nullptr);
    c->yName = t->label;
    c->sweepName = t->paramVector ? (t->paramName ? t->paramName : t->paramVector->name) : nullptr;
  }
  if (!LoadCursorTraceData()) return;
  if (FindVisibleRange() < 0) c->point = -1;
  else if (c->point < c->firstPoint || c->point > c->lastPoint) c->point = c->firstPoint;
  if (c->trace != oldTrace || c->point != oldPoint || !c->shown || !gCursorMarks[cursor].shown) {
    c->shown = 1;
    if (!ApplyCursorTrackMode()) SetCursorToPoint();
  }
}

void RefreshCursors() {
  const int active = gActiveCursor;
  for (int pass = 0; pass < 2; ++pass) {
    const int i = pass == 0 ? (active == 0 ? 1 : 0) : (active == 0 ? 0 : 1);
    if (gCursors[i].shown) MoveCursorToTrace(i, 0, 0, -1);
  }
  if (active < 0) gActiveCursor = -1;
}

// ---- Points ---------------------------------------------------------------------------------------

void SetCursorToPoint() {
  CursorRecord* c = ActiveCursor();
  if (!c || c->point < 0 || c->point >= Cache().count) return;
  c->x = Cache().x[c->point];
  c->y = Cache().y[c->point];
  if (c->sweepName && Cache().param) c->sweepValue = Cache().param[c->point];
  UpdateCursorPosition();
}

void UpdateCursorFromIndex() { SetCursorToPoint(); }

void RedrawFreeCursor() { UpdateCursorPosition(); }

bool CursorMarkPagePoint(int index, int* px, int* py) {
  const CursorMarkState& m = gCursorMarks[index];
  if (m.plot < 0 || m.plot >= gPlotCount) return false;
  const CursorRecord& c = gCursors[index];
  const bool right = c.trace >= 0 && c.trace < gTraceCount && gTraceItems[c.trace]->axis;
  gCurrentPlot = m.plot;
  if (!SelectAxisTransform(0, right ? 1 : 0)) return false;
  DataToPage(m.x, m.y, px, py);
  const PlotRecord& p = gPlotTable[m.plot];
  // A cursor outside the X range shown (the plot zoomed in) is nowhere on the plot: its marks are
  // put a page's width beyond the frame's side, where they are drawn (and erased) out of sight,
  // never on the frame's edge as if the cursor stood there. Its level still marks the Y axis.
  const int frameLeft = std::min(p.left, p.right), frameRight = std::max(p.left, p.right);
  if (*px < frameLeft) *px = frameLeft - PAGE_WIDTH;
  else if (*px > frameRight) *px = frameRight + PAGE_WIDTH;
  *py = std::clamp(*py, std::min(p.top, p.bottom), std::max(p.top, p.bottom));
  return true;
}

void UpdateCursorPosition() {
  CursorRecord* c = ActiveCursor();
  if (!c) return;
  UpdateCursorReadout();
  CursorMarkState& m = gCursorMarks[gActiveCursor];
  double markY = c->y;
  const bool onTrace = c->trace >= 0 && c->trace < gTraceCount;
  if (onTrace && CursorOnDigitalPlot(*c))
    markY += gTraceItems[c->trace]->levelOffset;
  m.plot = c->plot;
  m.x = c->x;
  m.y = markY;
  int px, py;
  if (!CursorMarkPagePoint(gActiveCursor, &px, &py)) return;
  if (m.shown && px == m.px && py == m.py && m.shape == c->shape) return;
  const bool drawn = AcquirePlotWindowDC() != 0;
  if (drawn && m.shown) DrawCursorMarker(m.shape, m.colour, m.px, m.py);
  m.shape = c->shape;
  m.colour = gColorRoles.cursor;
  m.shown = 1;
  m.px = px;
  m.py = py;
  if (drawn) {
    DrawCursorMarker(m.shape, m.colour, px, py);
    ReleaseWindowDC();
  }
}

// ---- Track modes ----------------------------------------------------------------------------------

int ApplyCursorTrackMode() {
  CursorRecord* c = ActiveCursor();
  if (!c) return 0;
  switch (c->trackMode) {
    case 1:
    case 2:
      if (!SearchCursorValue(0)) {
        ShowViewerError(0, "Specified cursor value not found");
        c->trackMode = 0;
        CheckCursorTrackButton();
        return 0;
      }
      return 1;
    case 3: case 4: FindExtremum(c->trackMode == 3); return 1;
    case 5: case 6: FindPeakOrTrough(c->trackMode == 5, 0); return 1;
    case 7: FindMaxSlope(); return 1;
    case 8: case 9: FindMeanOrRmsCrossing(c->trackMode == 8); return 1;
    default: return 0;
  }
}

int SearchCursorValue(int direction) {
  CursorRecord* c = ActiveCursor();
  const TraceDataCache& d = Cache();
  if (!c || d.count < 2) return 0;
  const AxisMapping& m = gAxisMapping;
  if (c->trackMode == 1 ? !IsBetween(c->x, m.xMin, m.xMax) : !IsBetween(c->y, m.yMin, m.yMax)) return 0;
  int f = c->firstPoint, l = c->lastPoint;
  if (f == l) {
    if (f == 0) l = 1;
    else f -= 1;
  }
  if (l >= d.count) l = d.count - 1;
  if (f < 0 || l <= f) return 0;
  int i = direction != 0 ? c->point : f;
  if (i < f || i > l - 1) i = f;
  const double keepX = c->x, keepY = c->y;
  // A fixed X that misses the first or last visible sample by rounding only (a value typed from
  // the dialog, its decimal logarithm on a log axis) is that sample.
  if (c->trackMode == 1) {
    const double tolerance = std::fabs(m.xMax - m.xMin) * 1e-9;
    for (int end : {f, l})
      if (std::fabs(c->x - d.x[end]) <= tolerance) c->x = d.x[end];
  }
  for (int k = 0; k < l - f; ++k) {
    if (direction >= 0) {
      if (++i > l - 1) i = f;
    } else {
      if (--i < f) i = l - 1;
    }
    if (FindCursorOnSegment(c, i)) {
      c->point = i;
      UpdateCursorPosition();
      return 1;
    }
  }
  c->x = keepX;
  c->y = keepY;
  return 0;
}

namespace {

// A value in single precision; beyond float's range it saturates to an infinity.
float ToSingle(double v) {
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

}  // namespace

int FindExtremum(int maximum) {
  CursorRecord* c = ActiveCursor();
  const TraceDataCache& d = Cache();
  if (!c || c->firstPoint < 0 || c->firstPoint >= d.count) return 0;
  // The running extreme is held and compared in single precision, so of two extremes that
  // differ only beyond float resolution the cursor stays on the first.
  const int last = std::min(c->lastPoint, d.count - 1);
  int best = c->firstPoint;
  float extreme = ToSingle(d.y[best]);
  for (int i = best + 1; i <= last; ++i) {
    const float y = ToSingle(d.y[i]);
    if (maximum ? y > extreme : y < extreme) {
      extreme = y;
      best = i;
    }
  }
  c->point = best;
  SetCursorToPoint();
  return 1;
}

int FindPeakOrTrough(int peak, int direction) {
  CursorRecord* c = ActiveCursor();
  const TraceDataCache& d = Cache();
  if (!c || d.count < 2) return 0;
  const int f = c->firstPoint, l = std::min(c->lastPoint, d.count - 1);
  if (f >= l) return 0;
  const int step = direction < 0 ? -1 : 1;
  int i = direction != 0 ? c->point : f;
  if (i < f || i > l) i = f;
  int previousSign = 0;
  for (int k = 1; k <= l - f; ++k) {
    int j = i + step;
    if (j > l) j = f;
    if (j < f) j = l;
    const double dy = d.y[j] - d.y[i];
    const int sign = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    if (k >= 2) {
      const bool turn = peak ? (previousSign >= 0 && sign < 0) : (previousSign <= 0 && sign > 0);
      const int at = j - step;
      if (turn && at >= f && at <= l) {
        c->point = at;
        SetCursorToPoint();
        return 1;
      }
    }
    previousSign = sign;
    i = j;
  }
  return FindExtremum(peak);
}

// With fewer than two visible points there is no segment, and the cursor stays.
int FindMaxSlope() {
  CursorRecord* c = ActiveCursor();
  const TraceDataCache& d = Cache();
  if (!c) return 0;
  const int l = std::min(c->lastPoint, d.count - 1);
  if (c->firstPoint < 0 || c->firstPoint >= l) return 0;
  int best = c->firstPoint;
  double steepest = -1;
  for (int i = c->firstPoint; i < l; ++i) {
    const double dx = d.x[i + 1] - d.x[i];
    const double slope = std::fabs(dx) < 1e-30 ? 1e30 : std::fabs((d.y[i + 1] - d.y[i]) / dx);
    if (slope > steepest) {
      steepest = slope;
      best = i;
    }
  }
  c->point = best;
  SetCursorToPoint();
  return 1;
}

int FindMeanOrRmsCrossing(int rms) {
  CursorRecord* c = ActiveCursor();
  const TraceDataCache& d = Cache();
  if (!c) return 0;
  const int f = c->firstPoint, l = std::min(c->lastPoint, d.count - 1);
  if (f < 0 || f >= l) return 0;
  double sum = 0;
  for (int i = f; i < l; ++i) {
    const double a = rms ? d.y[i] * d.y[i] : d.y[i], b = rms ? d.y[i + 1] * d.y[i + 1] : d.y[i + 1];
    sum += (a + b) * 0.5 * (d.x[i + 1] - d.x[i]);
  }
  const double span = d.x[l] - d.x[f];
  if (span == 0) return 0;
  const double value = rms ? std::sqrt(sum / span) : sum / span;
  const double keep = c->y;
  c->y = value;
  int found = SearchCursorValue(0);
  if (!found) c->y = keep;
  return found;
}

int StepCursorToCrossing(int direction) {
  if (!LoadCursorTraceData()) return 0;
  return SearchCursorValue(direction);
}

int StepCursorToExtreme(int peak, int direction) {
  if (!LoadCursorTraceData()) return 0;
  return FindPeakOrTrough(peak, direction);
}

// ---- Commands and dialogs ---------------------------------------------------------------------------

int SetCursorTrackMode(HWND window, int commandId) {
  CursorRecord* c = ActiveCursor();
  if (!c || !LoadCursorTraceData() || commandId < 4609 || commandId > 4618) return 0;
  const int old = c->trackMode;
  c->trackMode = commandId - 4609;
  if (c->trackMode == 1 || c->trackMode == 2) {
    gValueDialog.rangeErrorIsBox = true;
    INT_PTR r = DialogBoxParam(gAppInstance, "KV_IDD_CURSOR_POS_FIXVAL", window ? window : gViewerWindow,
                               FixedValueDlgProc, c->trackMode);
    if (r == -1) {
      ShowDialogFailure();
      c->trackMode = old;
      return 0;
    }
    if (r != 1) {
      c->trackMode = 0;
      CheckCursorTrackButton();
      return 0;
    }
  }
  if (old != 1 && old != 2 && c->trackMode == old) return 0;
  ApplyCursorTrackMode();
  return 1;
}

int SetCursorPosition(HWND window) {
  CursorRecord* c = ActiveCursor();
  if (!c) {
    ShowViewerError(0, "No cursor active");
    return 0;
  }
  if (!LoadCursorTraceData()) return 0;
  const int old = c->trackMode;
  const double keepX = c->x, keepY = c->y;
  gValueDialog = ValueDialogState{};
  gValueDialog.rangeErrorIsBox = false;
  gPositionMode = old;
  INT_PTR r = RunViewerDialog(window ? window : gViewerWindow, "KV_IDD_CURSOR_POS", CursorPositionDlgProc);
  if (r == -1) return 0;
  if (r != 1) {
    c->x = keepX;
    c->y = keepY;
    return 0;
  }
  c->trackMode = gPositionMode;
  if (old != 1 && old != 2 && c->trackMode == old) return 0;
  ApplyCursorTrackMode();
  CheckCursorTrackButton();
  return 1;
}

int EditCursorShape(HWND window) {
  INT_PTR r = RunViewerDialog(window ? window : gViewerWindow, "KV_IDD_CURSOR_SHAPE", CursorShapeDlgProc);
  if (r != 1) return 0;
  for (int n = 0; n < 2; ++n) {
    gCursors[n].shape = gShapeChoice[n];
    if (gCursors[n].shown) gCursorMarks[n].shape = gShapeChoice[n];
  }
  return 1;
}

// ---- The toolbar's cursor buttons ---------------------------------------------------------------

int PrepareCursorToolbarButtons() {
  if (!gMainToolbar) return 0;
  TBADDBITMAP bitmap{gAppInstance, 4601};
  SendMessage(gMainToolbar, TB_ADDBITMAP, 13, reinterpret_cast<LPARAM>(&bitmap));
  for (int i = 0; i < 14; ++i) {
    const CursorButton& b = kCursorButtons[i];
    TBBUTTON& t = gPreparedButtons[i];
    t = TBBUTTON{};
    t.iBitmap = b.image < 0 ? 0 : b.image;
    t.idCommand = b.command;
    t.iString = b.text ? reinterpret_cast<std::intptr_t>(b.text) : -1;
    if (b.image < 0) {
      t.fsStyle = BTNS_SEP;
    } else if (b.command == 0) {
      t.fsStyle = BTNS_BUTTON;
      t.fsState = 0;  // the spacer: disabled
    } else {
      t.fsStyle = static_cast<BYTE>((b.command >= 4609 ? BTNS_CHECKGROUP : BTNS_BUTTON) | BTNS_SHOWTEXT);
      t.fsState = TBSTATE_ENABLED;
    }
  }
  gPreparedCount = 14;
  return 1;
}

int ShowCursorToolbarButtons() {
  if (!gMainToolbar) return 0;
  if (!gPreparedCount) PrepareCursorToolbarButtons();
  if (!gPreparedCount) return 0;
  if (!gCursorButtonsShown) {
    SendMessage(gMainToolbar, TB_ADDBUTTONS, 14, reinterpret_cast<LPARAM>(gPreparedButtons));
    gCursorButtonsShown = 1;
  }
  return 1;
}

void HideCursorToolbarButtons() {
  if (!gCursorButtonsShown || !gMainToolbar) return;
  for (int position = 29; position >= 16; --position) SendMessage(gMainToolbar, TB_DELETEBUTTON, position, 0);
  gCursorButtonsShown = 0;
}

int CheckCursorTrackButton() {
  const CursorRecord* c = ActiveCursor();
  if (!gCursorButtonsShown || !gMainToolbar || !c || c->trackMode < 0) return 0;
  for (int id = 4609; id <= 4618; ++id)
    SendMessage(gMainToolbar, TB_CHECKBUTTON, static_cast<WPARAM>(id), MAKELONG(id == 4609 + c->trackMode, 0));
  return 1;
}
