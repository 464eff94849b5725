// The two plot cursors: turning them on and off, mouse mode 1 (mouse and keys), the readout text
// and its "Cursors" popup window, copying the active cursor's values, the Cursors menu; and their
// markers, drawn by XOR on the screen and plainly elsewhere, with the readout box that printed and
// exported pages carry in place of the window.
#include "viewer/cursors.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/complexeval.h"
#include "data/hooks.h"
#include "platform/winexport.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/commands.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/settings.h"
#include "viewer/text.h"
#include "viewer/traces.h"

using wv::CopyText;

// Turns mouse and key input into positions on a trace's data points, and those positions into text
// and markers. Two parallel records carry each cursor: gCursors holds the logical position in axis
// units, gCursorMarks what is drawn and its text lines, and the shown flags are copied from the
// first to the second. A tracking move first loads the cursor's trace into gTraceDataCache, which
// also selects the plot and axis transform, and then picks a point index and updates from it.
// Updating the readout rebuilds the text before the page box and the popup window are sized from
// it. On the screen a marker is erased by drawing it again at its old point, so the stored point
// must match the pixels.
CursorRecord gCursors[2] = {};
int gActiveCursor = -1;
CursorReadoutState gCursorReadoutState = {};
CursorMarkState gCursorMarks[2] = {};
CursorReadoutBox gCursorReadout = {};

namespace {

// Indexed by the Y value of a digital trace: 0 gives '0', 1 gives 'X', 5 gives '1' and 6 gives
// 'Z'.
const char kDigitalStates[] = "0XFRU1Z";
// Set from the result of RegisterClass, so a failed registration is tried again the next time a
// window is needed.
bool gReadoutClassRegistered = false;

bool LogX() { return gXAxis.logMode != 0; }

// A cursor's x is a log10 value on a logarithmic axis: a stored 3 reads as 1000. On a linear axis
// it passes through unchanged.
double LinearX(double x) { return LogX() ? std::pow(10.0, x) : x; }

// A log mode of -1 marks an axis of negative values held as the log10 of their size, so a stored 2
// reads as -100 there and as 100 in the other logarithmic modes. On a digital plot y is a state
// code and is returned untouched, as it is when the cursor has no axis.
double LinearY(const CursorRecord& c) {
  const AxisRecord* a = CursorYAxis(c);
  if (a && !CursorOnDigitalPlot(c)) {
    if (a->logMode == -1) return -std::pow(10.0, c.y);
    if (a->logMode != 0) return std::pow(10.0, c.y);
  }
  return c.y;
}

// The value is truncated, not rounded, so 5.9 still reads as state 5, '1'. Codes outside 0 to 6
// read as 'X', which also keeps the index inside the table.
char DigitalLetter(double y) {
  int k = static_cast<int>(y);
  return k >= 0 && k <= 6 ? kDigitalStates[k] : 'X';
}

std::string Number(double v) {
  char text[40];
  wv::FormatEngineeringLabel(v, 8, text, sizeof text);
  return text;
}

// " NAME=value " lines of a cursor, kept in its marker record and in the readout text.
struct ReadoutBuilder {
  std::string text;
  // The marker record has room for five lines and the header takes the first, so four more fit.
  // Lines past that go into the joined text alone, which is what the popup window shows.
  void Line(CursorMarkState& m, int* used, const std::string& line) {
    if (*used < 5) CopyText(m.lines[(*used)++], CURSOR_LINE, line.c_str());
    text += "\n" + line;
  }
  // The difference lines belong to no single cursor, so they are stored in the readout box and not
  // in a marker record.
  void Extra(const std::string& line) {
    if (gCursorReadout.extraCount < CURSOR_EXTRA_LINES)
      CopyText(gCursorReadout.extra[gCursorReadout.extraCount++], CURSOR_LINE, line.c_str());
    text += "\n" + line;
  }
};

// Brings the drawing flags in line with the logical ones and asks for a redraw only if one of them
// differed, so a call that changes nothing causes no repaint.
void CopyMarkShownFlags() {
  bool changed = false;
  for (int i = 0; i < 2; ++i) {
    if (gCursorMarks[i].shown != gCursors[i].shown) {
      gCursorMarks[i].shown = gCursors[i].shown;
      changed = true;
    }
  }
  if (changed) RedrawPlotWindow(gPlotWindow);
}

void RegisterReadoutClass() {
  if (gReadoutClassRegistered) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = CursorReadoutWindowProc;
  wc.hInstance = gAppInstance;
  wc.lpszClassName = "KV_CURSOR_CHILD";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  gReadoutClassRegistered = RegisterClass(&wc) != 0;
}

}  // namespace

// The test for the two valid indices makes this both the "is a cursor active" check and the bounds
// check for callers.
CursorRecord* ActiveCursor() {
  return gActiveCursor == 0 || gActiveCursor == 1 ? &gCursors[gActiveCursor] : nullptr;
}

const AxisRecord* CursorYAxis(const CursorRecord& c) {
  if (c.plot < 0 || c.plot >= MAX_PLOTS) return nullptr;
  const PlotRecord& p = gPlotTable[c.plot];
  // A trace index outside the present table counts as a left-axis trace, so gTraceItems is not
  // read with it.
  bool right = c.trace >= 0 && c.trace < gTraceCount && gTraceItems[c.trace]->axis;
  return right ? &p.rightAxis : &p.yAxis;
}

bool CursorOnDigitalPlot(const CursorRecord& c) {
  return c.plot >= 0 && c.plot < MAX_PLOTS && gPlotTable[c.plot].kind == PLOT_KIND_DIGITAL;
}

// ---- Turning the cursors on and off ---------------------------------------------------------

void ActivateCursor(int index, int show) {
  if (index < 0 || index > 1) return;
  // With no cursor on show yet, cached trace data is dropped first, so the first placement works
  // on freshly loaded points.
  if (!gCursors[0].shown && !gCursors[1].shown) FreeTraceDataCache();
  if (show) {
    gActiveCursor = index;
    gCursorReadout.shown = 1;
    gCursors[index].shown = 1;
    MoveCursorToTrace(index, 0, 0, -1);
    // Tested again after the move, so mouse mode 1 starts only if a cursor is still active once it
    // has been placed.
    if (gActiveCursor >= 0) gMouseState = 1;
  } else {
    gActiveCursor = -1;
    gMouseState = 0;
  }
  CopyMarkShownFlags();
}

// Each activation makes its cursor the active one. With cursor 0 on show and cursor 1 off, cursor
// 1 ends up active; with both on show nothing changes.
void ActivateFreeCursors() {
  for (int i = 0; i < 2; ++i)
    if (!gCursors[i].shown) ActivateCursor(i, 1);
}

// Clears flags, names, trace and point, but leaves the coordinates and the shapes as they were.
// The marker records are not touched here, so callers have to bring them in line themselves.
void ResetBothCursors() {
  for (CursorRecord& c : gCursors) {
    c.shown = 0;
    c.trackMode = 0;
    c.plot = 0;
    c.xName = c.yName = c.sweepName = nullptr;
    c.trace = -1;
    c.point = -1;
  }
  gActiveCursor = -1;
  if (HWND w = gCursorReadoutState.window) {
    // The handle is cleared before the window is destroyed, so nothing that runs during the
    // destruction can use it.
    gCursorReadoutState.window = nullptr;
    DestroyWindow(w);
  }
  // Also switches off the difference options and forgets the longest line, which otherwise only
  // grows.
  gCursorReadoutState = CursorReadoutState{};
}

void ResetCursorState() {
  for (int i = 0; i < 2; ++i) {
    gCursors[i].savedShape = gCursorStyles[i];
    gCursors[i].shape = gCursors[i].savedShape;
  }
  ResetBothCursors();
}

// The markers have to be erased first, while the flags and stored points still describe what is on
// the screen. Only then are the records reset and the flags compared.
void ClearCursors() {
  // Only the cursors' own mouse mode is ended; any other mode stays in force.
  if (gMouseState == 1) gMouseState = 0;
  if (AcquirePlotWindowDC()) {
    // Moving a shown marker to the point it already has draws it a second time by XOR, which
    // removes it, and clears its flag. CopyMarkShownFlags then finds no difference for it; if no
    // device context was had, it finds one and redraws the window.
    for (int i = 0; i < 2; ++i)
      if (gCursors[i].shown && gCursorMarks[i].shown) MoveCursorMarker(i, gCursorMarks[i].px, gCursorMarks[i].py);
    ReleaseWindowDC();
  }
  if (gCursorReadoutState.window) {
    HWND w = gCursorReadoutState.window;
    gCursorReadoutState.window = nullptr;
    SendMessage(w, WM_CLOSE, 0, 0);
  }
  ResetBothCursors();
  gCursorReadout.shown = 0;
  CopyMarkShownFlags();
  HideCursorToolbarButtons();
}

// ---- Mouse mode 1 -------------------------------------------------------------------------------

int LoadTraceForCursor(int trace) {
  if (trace < 0 || trace >= gTraceCount) return 0;
  const TraceItem* t = gTraceItems[trace];
  if (t->plot < 0 || t->plot >= MAX_PLOTS) return 0;
  const PlotRecord& p = gPlotTable[t->plot];
  // The log flags must match the axes the trace is drawn against, so that the cached points and
  // the mouse position are in the same units. Digital plots load their state codes without a Y
  // logarithm.
  int yLog = p.kind == PLOT_KIND_DIGITAL ? 0 : (t->axis ? p.rightAxis.logMode : p.yAxis.logMode);
  if (!LoadTraceData(trace, LogX() ? 1 : 0, yLog, 0)) return 0;
  gCurrentPlot = t->plot;
  return SelectAxisTransform(0, t->axis ? 1 : 0) ? 1 : 0;
}

int LoadCursorTraceData() {
  CursorRecord* c = ActiveCursor();
  if (!c || c->trace < 0) return 0;
  // A cache hit skips the loading but still selects the plot and transform, which may have been
  // changed for another trace since. An empty cache entry counts as a miss.
  if (gTraceDataCache.index == c->trace && gTraceDataCache.count > 0) {
    gCurrentPlot = gTraceItems[c->trace]->plot;
    SelectAxisTransform(0, gTraceItems[c->trace]->axis ? 1 : 0);
    return 1;
  }
  if (LoadTraceForCursor(c->trace)) return 1;
  // After a failed load the cursor has no trace, so later calls give up at once until it is placed
  // on one again.
  c->trace = -1;
  return 0;
}

// A free cursor takes the pointer's coordinates as they are. Otherwise the cursor jumps to the
// point in its visible range whose x is nearest the pointer; the pointer's y serves only to find
// the plot.
int MoveActiveCursorToMouse(LPARAM lParam) {
  CursorRecord* c = ActiveCursor();
  if (!c) return 0;
  int px, py;
  ClientToPage(gPlotWindow, PointOf(lParam), &px, &py);
  int plot = PlotIndexAtPoint(px, py);
  if (plot < 0) return 0;
  if (plot != c->plot) MoveCursorToTrace(gActiveCursor, 0, 0, plot);
  if (c->trackMode == -1) {
    gCurrentPlot = c->plot;
    SelectAxisTransform(0, c->trace >= 0 && gTraceItems[c->trace]->axis ? 1 : 0);
    PageToData(px, py, &c->x, &c->y);
    RedrawFreeCursor();
    return 1;
  }
  // Has to come before PageToData, since loading also selects the transform that the conversion
  // relies on.
  if (!LoadCursorTraceData()) return 0;
  double mx, my;
  PageToData(px, py, &mx, &my);
  double best = 1e99;
  int found = -1;
  for (int i = c->firstPoint; i <= c->lastPoint && i < gTraceDataCache.count; ++i) {
    double d = std::fabs(gTraceDataCache.x[i] - mx);
    // The strict comparison lets the earlier point win a tie: with points at 1, 2 and 3 and the
    // pointer at 2.5, the point at 2 is taken.
    if (d < best) {
      best = d;
      found = i;
    }
  }
  // While dragging, many mouse positions share one nearest point, and these cause no update.
  if (found >= 0 && found != c->point) {
    c->point = found;
    UpdateCursorFromIndex();
  }
  return 1;
}

// Mouse messages are answered in the first switch. Only key presses go on past it, because
// stepping needs the trace's points loaded.
int CursorMouseHandler(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RBUTTONDOWN:
      // Switches to the other cursor; when none is active, cursor 0 is turned on.
      ActivateCursor(gActiveCursor == 0 ? 1 : 0, 1);
      return 0;
    case WM_LBUTTONDOWN:
      // Ctrl with the click frees the cursor from the trace. A plain click returns to tracking
      // data points, which also ends modes such as peak or fixed X.
      if (CursorRecord* c = ActiveCursor()) c->trackMode = (wParam & MK_CONTROL) ? -1 : 0;
      MoveActiveCursorToMouse(lParam);
      return 1;
    case WM_MOUSEMOVE:
      if (!(wParam & MK_LBUTTON)) return 0;
      MoveActiveCursorToMouse(lParam);
      return 1;
    case WM_KEYDOWN: break;
    default: return 0;
  }
  if (!LoadCursorTraceData()) return 0;
  // A successful load implies an active cursor, so the index is 0 or 1 here.
  CursorRecord& c = gCursors[gActiveCursor];
  // The last point is held at or above the first, so a reversed range shrinks to a single point
  // and the wrapping below still ends inside it.
  const int first = c.firstPoint, last = std::max(c.firstPoint, c.lastPoint);
  // A reference into the record: the key cases change the cursor's point directly, and
  // UpdateCursorFromIndex then works from it.
  int& p = c.point;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (wParam) {
    case VK_TAB:
      if (shift) {
        p -= c.tabStep;
        if (p < first) p = last;
      } else {
        p += c.tabStep;
        // Passing the end goes to the first point and drops the remainder: with points 0 to 99, a
        // step of 10 from 95 gives 105 and so lands on 0.
        if (p > last) p = first;
      }
      UpdateCursorFromIndex();
      return 1;
    case VK_HOME: p = first; UpdateCursorFromIndex(); return 1;
    case VK_END: p = last; UpdateCursorFromIndex(); return 1;
    case VK_RIGHT:
    case VK_LEFT: {
      const int direction = wParam == VK_RIGHT ? 1 : -1;
      switch (c.trackMode) {
        // The modes that look for a value (fixed X or Y, RMS, mean) step from crossing to
        // crossing, and peak and trough step from one extreme to the next. The remaining modes
        // move by one point and wrap at the ends.
        case 1: case 2: case 8: case 9: StepCursorToCrossing(direction); return 1;
        case 5: StepCursorToExtreme(1, direction); return 1;
        case 6: StepCursorToExtreme(0, direction); return 1;
        default:
          p += direction;
          if (p > last) p = first;
          if (p < first) p = last;
          UpdateCursorFromIndex();
          return 1;
      }
    }
    case VK_DOWN: MoveCursorToTrace(gActiveCursor, 1, 0, -1); return 1;
    case VK_UP: MoveCursorToTrace(gActiveCursor, -1, 0, -1); return 1;
    case VK_NEXT: MoveCursorToTrace(gActiveCursor, 1, 1, -1); return 1;
    case VK_PRIOR: MoveCursorToTrace(gActiveCursor, -1, -1, -1); return 1;
    default: return 0;
  }
}

// ---- The readout ----------------------------------------------------------------------------------

void BuildCursorReadoutText() {
  ClearCursorReadoutTexts();
  const bool both = gCursors[0].shown && gCursors[1].shown;
  ReadoutBuilder b;
  int lineCount = 1;
  for (int n = 0; n < 2; ++n) {
    const CursorRecord& c = gCursors[n];
    if (!c.shown) continue;
    if (n == 1) b.text += "\n\n";
    CursorMarkState& m = gCursorMarks[n];
    int used = 0;
    char header[32];
    // With two cursors on show the header also gives the marker's sign, such as " Cursor 2 (x):"
    // for shape 1. Shapes 3 and 4 have no character in the string, hence the range test.
    if (both && c.shape >= 0 && c.shape <= 2)
      std::snprintf(header, sizeof header, " Cursor %d (%c):", n + 1, "+x|"[c.shape]);
    else
      std::snprintf(header, sizeof header, " Cursor %d:", n + 1);
    CopyText(m.lines[used++], CURSOR_LINE, header);
    b.text += header;
    lineCount += 2;
    // The names may be null, and a std::string must not be built from a null pointer.
    std::string xLabel = c.xName ? c.xName : "", yLabel = c.yName ? c.yName : "";
    double x = c.x, y = c.y, vswr = 0;
    if (gChartKind == 1) {
      // A point of the Smith chart is a reflection coefficient; its impedance (normalised) is read.
      std::complex<double> g(c.x, c.y), z = (1.0 + g) / (1.0 - g);
      double r = std::abs(g);
      x = z.real();
      y = z.imag();
      // Example: a coefficient of 0.5 gives z = 1.5 / 0.5 = 3 and a ratio of 1.5 / 0.5 = 3. At a
      // magnitude of 1 or more the formula would divide by zero or turn negative, so 1e30 stands
      // for infinity.
      vswr = r < 1 ? (1 + r) / (1 - r) : 1e30;
      // Both labels are made from the Y name, so this one must be built before yLabel is
      // overwritten: "S11" gives "ZR[S11]" and then "ZI[S11]".
      xLabel = "ZR[" + yLabel + "]";
      yLabel = "ZI[" + yLabel + "]";
    } else if (gChartKind == 2 || gChartKind == 3) {
      yLabel = "I[" + yLabel + "]";
    }
    if (c.sweepName) {
      b.Line(m, &used, std::string(" ") + c.sweepName + "=" + Number(c.sweepValue) + " ");
      ++lineCount;
    }
    // A Smith chart prints this line even without an X name, since its label comes from the Y
    // name. Powers of ten are taken back only for chart kind 0.
    if (c.xName || gChartKind == 1) b.Line(m, &used, " " + xLabel + "=" + Number(gChartKind ? x : LinearX(x)) + " ");
    if (c.yName) {
      std::string value;
      if (CursorOnDigitalPlot(c)) value = std::string(1, DigitalLetter(c.y));
      else value = Number(gChartKind ? y : LinearY(c));
      b.Line(m, &used, " " + yLabel + "=" + value + " ");
    }
    if (gChartKind == 1) {
      b.Line(m, &used, " VWSR=" + Number(vswr) + " ");
      ++lineCount;
    } else if (gChartKind == 2 || gChartKind == 3) {
      ComplexPair z{c.x, c.y};
      std::string name = c.yName ? c.yName : "";
      b.Line(m, &used, "M[" + name + "]=" + Number(ComplexMagnitude(z)));
      b.Line(m, &used, "A[" + name + "]=" + Number(ComplexPhaseDegrees(z)));
      lineCount += 2;
    }
  }
  // The delta lines, from both cursors whether shown or not.
  const int* o = gCursorReadoutState.options;
  // Differences are taken between linear values: cursors stored at 2 and 3 on a logarithmic axis
  // are 900 apart, not 1.
  const double x1 = LinearX(gCursors[0].x), x2 = LinearX(gCursors[1].x);
  const double y1 = LinearY(gCursors[0]), y2 = LinearY(gCursors[1]);
  bool anyDelta = false;
  for (int k = 1; k <= 6; ++k) {
    if (!o[k]) continue;
    ++lineCount;
    if (k <= 5) anyDelta = true;
  }
  if (anyDelta) ++lineCount;
  if (o[1]) b.Extra(" X2-X1=" + Number(x2 - x1) + " ");
  if (o[2]) b.Extra(" Y2-Y1=" + Number(y2 - y1) + " ");
  // The zero test on X1 is for linear axes; on a logarithmic one x1 is a power of ten. A zero
  // divisor here or in the Y ratio puts an error text in place of the number.
  if (o[3]) b.Extra(x1 == 0 && !LogX() ? std::string("Error:X1=0") : " X2/X1=" + Number(x2 / x1) + " ");
  if (o[4]) b.Extra(y1 == 0 ? std::string("Error:Y1=0") : " Y2/Y1=" + Number(y2 / y1) + " ");
  if (o[5]) b.Extra(std::fabs(x2 - x1) < 1e-30 ? std::string(" SLOPE=inf. ") : " SLOPE=" + Number((y2 - y1) / (x2 - x1)) + " ");
  if (o[6]) {
    const CursorRecord* a = ActiveCursor();
    const char* xName = a && a->xName ? a->xName : gCursors[0].xName;
    // The reciprocal is called a frequency when the X quantity is TIME in any letter case: cursors
    // at 1 ms and 3 ms give 1 / 0.002 = 500. The active cursor's name is preferred, then cursor
    // 0's.
    const char* label = xName && wv::EqualNoCase(xName, "TIME") ? " FREQ=" : " 1/DX=";
    b.Extra(std::string(label) + (std::fabs(x2 - x1) < 1e-300 ? std::string("INF") : Number(1 / (x2 - x1))) + " ");
  }
  CopyText(gCursorReadout.text, sizeof gCursorReadout.text, b.text.c_str());
  gCursorReadoutState.lineCount = lineCount;
  int longest = 19;
  std::size_t start = 0;
  while (start <= b.text.size()) {
    std::size_t end = b.text.find('\n', start);
    if (end == std::string::npos) end = b.text.size();
    longest = std::max(longest, static_cast<int>(end - start));
    start = end + 1;
  }
  // Only grows between resets, so the page box does not shrink and widen again as the values
  // change length.
  gCursorReadoutState.longestLine = std::max(gCursorReadoutState.longestLine, longest);
}

// Works in two stages: the page box is computed from character metrics and line counts, then the
// popup window from the text as measured in its own font.
void UpdateCursorReadout() {
  BuildCursorReadoutText();
  CursorReadoutState& st = gCursorReadoutState;
  // Until the text metrics have been filled in, fixed character sizes in page units are used, so
  // the box does not collapse to nothing.
  const double cw = gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 180;
  const double ch = gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 300;
  gCursorReadout.left = static_cast<int>(cw / 2);
  gCursorReadout.right = gCursorReadout.left + static_cast<int>(cw * st.longestLine);
  gCursorReadout.bottom = static_cast<int>(PAGE_HEIGHT - ch);
  gCursorReadout.top = static_cast<int>(gCursorReadout.bottom - ch * st.lineCount - ch / 2);
  // The page box is already set by now, so it is valid even without a plot window.
  if (!gPlotWindow) return;
  // The window follows its text: every update measures it, so a value that grows (a unit
  // prefix, more digits) widens the window instead of being cut.
  RECT measured{0, 0, 0, 0};
  if (HDC dc = GetDC(gPlotWindow)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawText(dc, gCursorReadout.text, -1, &measured, DT_CALCRECT | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(gPlotWindow, dc);
  }
  const int charWidth = gBaseTextMetrics.v[5] > 0 ? gBaseTextMetrics.v[5] : 7;
  // Short texts still get a width of 19 characters. With a 7 pixel character, a text of 100 pixels
  // is raised to 133, and the three spare characters make 154.
  const int textWidth = std::max(static_cast<int>(measured.right - measured.left), 19 * charWidth);
  const int wantedWidth = textWidth + 3 * charWidth;
  const int wantedHeight = measured.bottom - measured.top;
  RECT main{0, 0, 0, 0};
  if (gViewerWindow) GetWindowRect(gViewerWindow, &main);
  int dx, dy;
  PageToDevice(gCursorReadout.left, gCursorReadout.top, &dx, &dy);
  POINT top{0, dy};
  ClientToScreen(gPlotWindow, &top);
  const int left = main.left + charWidth / 2;
  if (!st.window) {
    RegisterReadoutClass();
    // Owned by the main window: it stays above it and goes with it.
    st.window = CreateWindowEx(0, "KV_CURSOR_CHILD", "Cursors", WS_POPUP | WS_CAPTION | WS_THICKFRAME, left, top.y,
                               wantedWidth, wantedHeight, gViewerWindow, nullptr, gAppInstance, nullptr);
    if (!st.window) return;
    // Shown without being activated, so the keyboard focus stays where it was and the arrow keys
    // go on moving the cursor.
    ShowWindow(st.window, SW_SHOWNOACTIVATE);
    gCursorReadout.windowPos = POINT{left, top.y};
  } else {
    RECT client;
    GetClientRect(st.window, &client);
    // A window that already fits, with up to 8 pixels of spare height, is only repainted. One that
    // the user has dragged therefore stays put until its text needs another size.
    if (client.right == wantedWidth && client.bottom >= wantedHeight && client.bottom <= wantedHeight + 8) {
      InvalidateRect(st.window, nullptr, TRUE);
      return;
    }
  }
  // The frame and caption take their share of the window: the client area gets the text's size.
  RECT client, outer;
  GetClientRect(st.window, &client);
  GetWindowRect(st.window, &outer);
  int frameWidth = std::max(0, static_cast<int>((outer.right - outer.left) - client.right));
  int frameHeight = std::max(0, static_cast<int>((outer.bottom - outer.top) - client.bottom));
  MoveWindow(st.window, left, top.y, wantedWidth + frameWidth, wantedHeight + frameHeight, TRUE);
  GetClientRect(st.window, &client);
  // The client area can still come out too small after the first move. The missing pixels are
  // added to the frame's share and the window is sized once more.
  if (client.right < wantedWidth || client.bottom < wantedHeight) {
    frameWidth += std::max(0, wantedWidth - static_cast<int>(client.right));
    frameHeight += std::max(0, wantedHeight - static_cast<int>(client.bottom));
    MoveWindow(st.window, left, top.y, wantedWidth + frameWidth, wantedHeight + frameHeight, TRUE);
  }
  InvalidateRect(st.window, nullptr, TRUE);
}

LRESULT CursorReadoutWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOVE: {
      RECT r;
      GetWindowRect(window, &r);
      gCursorReadout.windowPos = POINT{r.left, r.top};
      POINT p{r.left, r.top};
      if (gViewerWindow) ScreenToClient(gViewerWindow, &p);
      // Carries the window's new position back into the page box and keeps the box's size.
      // Positions left of or above the main window's client area are not carried over.
      if (p.x >= 0 && p.y >= 0) {
        int px, py;
        DeviceToPage(p.x, p.y, &px, &py);
        const int w = gCursorReadout.right - gCursorReadout.left, h = gCursorReadout.bottom - gCursorReadout.top;
        gCursorReadout.left = px;
        gCursorReadout.top = py;
        gCursorReadout.right = px + w;
        gCursorReadout.bottom = py + h;
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the window; without it Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, gCursorReadout.text, -1, &client, DT_LEFT);
      SelectObject(dc, old);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      // Forgets the handle however the window came to be destroyed, but leaves it alone if it
      // already refers to another window.
      if (gCursorReadoutState.window == window) gCursorReadoutState.window = nullptr;
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

// ---- Copy, menu and commands ------------------------------------------------------------------------

void FormatCursorValues(char* out, int size) {
  out[0] = '\0';
  const CursorRecord* c = ActiveCursor();
  if (!c) return;
  if (CursorOnDigitalPlot(*c))
    std::snprintf(out, static_cast<std::size_t>(size), "%G,%c", LinearX(c->x), DigitalLetter(c->y));
  else
    std::snprintf(out, static_cast<std::size_t>(size), "%G,%G", LinearX(c->x), LinearY(*c));
}

// Without an active cursor there is nothing to copy, and the clipboard is left as it was.
int CopyCursorValues() {
  // Ample for two %G numbers, which take at most 13 characters each, as in -1.23457E-308.
  char text[96];
  FormatCursorValues(text, sizeof text);
  if (!text[0]) return 0;
  return PutTextOnClipboard(gViewerWindow, text) ? 1 : 0;
}

void UpdateCursorMenuItems(HMENU menu) {
  if (!menu) return;
  const bool on = gPlotLoaded && (gCursors[0].shown || gCursors[1].shown);
  for (int id : {4242, 4243, 4244, 4246, 4254})
    EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  auto check = [menu](int id, bool c) {
    CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (c ? MF_CHECKED : MF_UNCHECKED));
  };
  check(4240, gActiveCursor == 0);
  check(4241, gActiveCursor == 1);
  const CursorRecord* a = ActiveCursor();
  check(4246, a && a->trackMode != 0);
  // Menu ids by readout option, with entry 0 unused. They do not run in order (option 5 is 4249,
  // option 3 is 4251) and must agree with the mapping in OnCursorCommand.
  const int ids[7] = {0, 4247, 4248, 4251, 4252, 4249, 4253};
  for (int k = 1; k <= 6; ++k) check(ids[k], gCursorReadoutState.options[k] != 0);
  // The track modes, as the cursor toolbar offers them (a narrow window cuts that bar short).
  for (int id = 4609; id <= 4618; ++id) {
    EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on && a ? MF_ENABLED : MF_GRAYED));
    // The ids run parallel to the track modes: 4609 is mode 0 and 4618 is mode 9. A free cursor,
    // mode -1, leaves them all unchecked.
    check(id, a && a->trackMode == id - 4609);
  }
}

int OnCursorCommand(HWND window, int id) {
  switch (id) {
    case 4240:
    case 4241: {
      const int index = id - 4240;
      // Choosing the active cursor's item turns the cursor mode off; any other turns that cursor on.
      ActivateCursor(index, gActiveCursor == index ? 0 : 1);
      // The toolbar is brought up only if a cursor is active after the switch, so turning the
      // active one off skips it.
      if (gActiveCursor >= 0 && ShowCursorToolbarButtons()) CheckCursorTrackButton();
      return 1;
    }
    case 4250:
      ActivateCursor(gActiveCursor == 0 ? 1 : 0, 1);
      if (ShowCursorToolbarButtons()) CheckCursorTrackButton();
      return 1;
    case 4244: ClearCursors(); return 1;
    case 4242: if (gActiveCursor >= 0) MoveCursorToTrace(gActiveCursor, 1, 0, -1); return 1;
    case 4243: if (gActiveCursor >= 0) MoveCursorToTrace(gActiveCursor, -1, 0, -1); return 1;
    case 4245:
      if (EditCursorShape(window)) RedrawPlotWindow(gPlotWindow);
      return 1;
    case 4246:
      if (SetCursorPosition(window)) RedrawPlotWindow(gPlotWindow);
      return 1;
    case 4254: CopyCursorValues(); return 1;
    case 4247: case 4248: case 4251: case 4252: case 4249: case 4253: {
      const int option = id == 4247 ? 1 : id == 4248 ? 2 : id == 4251 ? 3 : id == 4252 ? 4 : id == 4249 ? 5 : 6;
      // Switching an option off leaves both cursors on. The readout is rebuilt after any
      // activation, so its differences use the newly placed cursor.
      gCursorReadoutState.options[option] = !gCursorReadoutState.options[option];
      // A readout of differences needs both cursors.
      if (gCursorReadoutState.options[option]) ActivateFreeCursors();
      UpdateCursorReadout();
      return 1;
    }
    default:
      if (id >= 4609 && id <= 4618) {
        // From the toolbar or the Cursors menu: the toolbar's check follows either way.
        SetCursorTrackMode(window, id);
        CheckCursorTrackButton();
        return 1;
      }
      return 0;
  }
}

// ---- Markers --------------------------------------------------------------------------------------

void DrawCursorMarker(int shape, int colour, int px, int py) {
  if (!gDrawDC) return;
  const bool screen = gOutputDevice == OUTPUT_SCREEN;
  SetPlotPen(0, LineWidthForOutput(1) + (screen ? 0 : 2), colour);
  SetROP2(gDrawDC, screen ? R2_XORPEN : R2_COPYPEN);
  int dx, dy;
  PageToDevice(px, py, &dx, &dy);
  // The arm is 2 percent of the page height, scaled to device units and rounded. The vertical
  // scale serves both directions, so the arms have equal length in device units.
  const int a = static_cast<int>(static_cast<int>(PAGE_HEIGHT * 0.02) * gDeviceMapping.scaleY + 0.5);
  auto line = [](int x1, int y1, int x2, int y2) {
    MoveToEx(gDrawDC, x1, y1, nullptr);
    LineTo(gDrawDC, x2, y2);
  };
  int left, top, right, bottom;
  PageToDevice(gPlotArea.left, gPlotArea.top, &left, &top);
  PageToDevice(gPlotArea.left + gPlotArea.width, gPlotArea.top + gPlotArea.height, &right, &bottom);
  switch (shape) {
    case 1:
      line(dx - a, dy - a, dx + a, dy + a);
      line(dx + a, dy - a, dx - a, dy + a);
      break;
    case 2: line(dx, top, dx, bottom); break;
    case 3: line(left, dy, right, dy); break;
    case 4:
      line(dx, top, dx, bottom);
      line(left, dy, right, dy);
      break;
    // Shape 0, and any value without a case of its own, is drawn as the small cross.
    default:
      line(dx - a, dy, dx + a, dy);
      line(dx, dy - a, dx, dy + a);
      break;
  }
  MoveToEx(gDrawDC, dx, dy, nullptr);
  // Puts plain drawing back, so that whatever is drawn next is not combined with the screen by
  // XOR.
  SetROP2(gDrawDC, R2_COPYPEN);
}

// The last call draws in all three cases. A shown marker at the same point is erased by it and
// becomes hidden, a hidden one appears, and one moving from (100,200) to (150,200) is first erased
// at the old point. Calling twice with the same point therefore toggles the marker.
void MoveCursorMarker(int index, int px, int py) {
  if (index < 0 || index > 1) return;
  CursorMarkState& m = gCursorMarks[index];
  if (m.shown && px == m.px && py == m.py) {
    m.shown = 0;
  } else if (m.shown) {
    DrawCursorMarker(m.shape, m.colour, m.px, m.py);
  } else {
    m.shown = 1;
  }
  m.px = px;
  m.py = py;
  DrawCursorMarker(m.shape, m.colour, px, py);
}

void DrawCursorMarkers() {
  for (int i = 0; i < 2; ++i) {
    CursorMarkState& m = gCursorMarks[i];
    if (!m.shown) continue;
    // A marker that belongs to no plot has no data point to map, so its stored page point is used.
    if (m.plot < 0) {
      DrawCursorMarker(m.shape, gColorRoles.cursor, m.px, m.py);
      continue;
    }
    int px, py;
    if (!CursorMarkPagePoint(i, &px, &py)) continue;
    DrawCursorMarker(m.shape, gColorRoles.cursor, px, py);
    // The plots may have been laid out anew since the marker was last drawn: the next move
    // erases (XOR) the marker where this paint put it.
    if (gOutputDevice == OUTPUT_SCREEN) {
      m.px = px;
      m.py = py;
    }
  }
  if (gCursorReadout.shown && gOutputDevice != OUTPUT_SCREEN) DrawCursorReadoutBox();
}

// An empty first character is what marks a line as unused when the rows and the printed box are
// put together.
void ClearCursorReadoutTexts() {
  for (CursorMarkState& m : gCursorMarks)
    for (auto& line : m.lines) line[0] = '\0';
  gCursorReadout.text[0] = '\0';
  gCursorReadout.extraCount = 0;
  for (auto& line : gCursorReadout.extra) line[0] = '\0';
}

void ResetCursorMarks() {
  for (int i = 0; i < 2; ++i) {
    CursorMarkState& m = gCursorMarks[i];
    m.shown = 0;
    // The cursors start with different shapes, 0 and 1, so they can be told apart.
    m.shape = i;
    m.colour = gColorRoles.cursor;
    m.reserved = 1;
    m.plot = -1;
  }
  gCursorReadout.shown = 0;
  gCursorReadout.reserved = 0;
  ClearCursorReadoutTexts();
}

void ResetCursorReadout() {
  ResetCursorMarks();
  gCursorReadout.left = gCursorReadout.top = gCursorReadout.right = gCursorReadout.bottom = 0;
}

void FormatCursorReadoutRows(std::string* first, std::string* second) {
  std::string rows[2];
  const int shownCount = (gCursorMarks[0].shown ? 1 : 0) + (gCursorMarks[1].shown ? 1 : 0);
  for (int i = 0; i < 2; ++i) {
    if (!gCursorMarks[i].shown) continue;
    for (const auto& line : gCursorMarks[i].lines)
      if (line[0]) rows[i] += std::string(line) + "  ";
  }
  for (int k = 0; k < gCursorReadout.extraCount; ++k) {
    const std::string line = gCursorReadout.extra[k];
    // With fewer than two cursors on show, the differences join the row of the one shown. With
    // both, a single difference goes to the second row and several alternate: 0 to the first, 1 to
    // the second, 2 to the first.
    if (shownCount < 2) rows[gCursorMarks[0].shown ? 0 : 1] += line + "  ";
    else if (gCursorReadout.extraCount == 1) rows[1] += line;
    else rows[k % 2] += line + "  ";
  }
  for (std::string& r : rows)
    if (r.size() > 256) r.resize(256);
  *first = rows[0];
  *second = rows[1];
}

// Has three layouts: rows of text above a rectangular plot area, a box written line by line for a
// metafile, and a box filled by one DrawText call for other outputs.
void DrawCursorReadoutBox() {
  if (!gDrawDC) return;
  const double cw = gBaseTextMetrics.v[3] > 0 ? gBaseTextMetrics.v[3] : 180;
  const double ch = gBaseTextMetrics.v[4] > 0 ? gBaseTextMetrics.v[4] : 300;
  const bool screen = gOutputDevice == OUTPUT_SCREEN;
  SetPlotPen(0, LineWidthForOutput(1), gColorRoles.text);
  SelectObject(gDrawDC, GetStockObject(screen ? BLACK_BRUSH : WHITE_BRUSH));
  // Paired with the opposite call at the end of the function; a return in between would leave the
  // label size changed for later drawing.
  if (!screen) ChangeLabelSize(-1);
  SetTextAlignment(0, 0);
  const int shownCount = (gCursorMarks[0].shown ? 1 : 0) + (gCursorMarks[1].shown ? 1 : 0);
  if (gPlotOptions.areaShape == 1) {
    std::string rows[2];
    FormatCursorReadoutRows(&rows[0], &rows[1]);
    const int x = gPlotArea.left + static_cast<int>(cw * 0.25);
    // With a character height of 300 this row lies 360 page units above the plot area. When both
    // cursors are shown, the first cursor's row goes another 330 higher.
    const int y = static_cast<int>(gPlotArea.top - 1.2 * ch);
    if (shownCount == 2) {
      DrawTextAt(x, y, rows[1].c_str());
      DrawTextAt(x, static_cast<int>(y - 1.1 * ch), rows[0].c_str());
    } else {
      DrawTextAt(x, y, (gCursorMarks[0].shown ? rows[0] : rows[1]).c_str());
    }
  } else {
    int left, top, right, bottom;
    PageToDevice(static_cast<int>(cw / 2), gCursorReadout.top, &left, &top);
    PageToDevice(static_cast<int>(cw / 2) + gCursorReadout.right - gCursorReadout.left, 0, &right, &bottom);
    int lines = 0;
    for (int i = 0; i < 2; ++i) {
      if (!gCursorMarks[i].shown) continue;
      for (const auto& line : gCursorMarks[i].lines) lines += line[0] ? 1 : 0;
      // One blank line follows each cursor's block, matching the extra step taken when the
      // metafile text is written. A header, X, Y and two difference lines count 3 + 1 + 2 + 1 = 7.
      ++lines;
    }
    if (gCursorReadout.extraCount > 0) lines += gCursorReadout.extraCount + 1;
    int dummy, bottomDevice;
    PageToDevice(0, gPlotArea.top + gPlotArea.height + static_cast<int>(ch), &dummy, &bottomDevice);
    const int chDevice = static_cast<int>(ch * gDeviceMapping.scaleY);
    if (gOutputDevice == OUTPUT_METAFILE) {
      // The metafile text is placed line by line at 1.1 character heights, so the box height comes
      // from the same spacing and line count.
      bottom = top + static_cast<int>(1.1 * chDevice * lines);
      right += static_cast<int>(cw * gDeviceMapping.scaleX);
    } else {
      RECT measure{left, top, right, top};
      DrawText(gDrawDC, gCursorReadout.text, -1, &measure, DT_CALCRECT | DT_LEFT);
      // The box is anchored at its bottom, one character height below the plot area, and grows
      // upwards by the measured text height.
      bottom = bottomDevice;
      top = bottom - (measure.bottom - measure.top);
    }
    // Drawn before the text, because the rectangle is filled and would cover it.
    Rectangle(gDrawDC, left, top, right, bottom);
    RECT box{left, top, right, bottom};
    if (gOutputDevice == OUTPUT_METAFILE) {
      int y = top;
      const int step = static_cast<int>(1.1 * chDevice);
      for (int i = 0; i < 2; ++i) {
        if (!gCursorMarks[i].shown) continue;
        for (const auto& line : gCursorMarks[i].lines) {
          if (!line[0]) continue;
          TextOut(gDrawDC, left, y, line, static_cast<int>(std::strlen(line)));
          y += step;
        }
        y += step;
      }
      for (int k = 0; k < gCursorReadout.extraCount; ++k) {
        TextOut(gDrawDC, left, y, gCursorReadout.extra[k], static_cast<int>(std::strlen(gCursorReadout.extra[k])));
        y += step;
      }
    } else {
      DrawText(gDrawDC, gCursorReadout.text, -1, &box, DT_LEFT);
    }
  }
  if (!screen) ChangeLabelSize(1);
}
