// Scrolling a zoomed plot by whole steps: the X axis when it is zoomed, the Y axis of one of the
// zoomed plots. A step never carries the view past the end of the data it shows.
#include "viewer/scroll.h"
#include <cmath>
#include "platform/winuser.h"
#include "viewer/cursors.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"

// Shifts the limits of a zoomed axis and rebuilds the plot screen, for a step number from 1 to 8
// or a key press with Ctrl. ScrollPlot checks that the step applies, ScrollPlotByKey gets its step
// from ScrollStepOfKey, and both end in ScrollPlotStep, which changes gXAxis or the Y axis of the
// plot at gScrollPlot. Both settle gScrollPlot with PickFirstScrollPlot beforehand, as the plots
// may have changed since the last scroll.
int gScrollPlot = -1;

namespace {

int gInScrollKey = 0;

// The range check comes first because gScrollPlot may be -1 or past the last plot.
bool Scrollable(int p) {
  return p >= 0 && p < gPlotCount && gPlotTable[p].kind != PLOT_KIND_DIGITAL && gPlotTable[p].yAxis.fixedLimits;
}

int CountScrollable() {
  int n = 0;
  for (int p = 0; p < gPlotCount; ++p) n += Scrollable(p) ? 1 : 0;
  return n;
}

// Keeps the current choice while it can still scroll; when no plot can, gScrollPlot ends as -1.
void PickFirstScrollPlot() {
  if (Scrollable(gScrollPlot)) return;
  gScrollPlot = -1;
  for (int p = 0; p < gPlotCount && gScrollPlot < 0; ++p)
    if (Scrollable(p)) gScrollPlot = p;
}

// On a log axis a step is a fifth of the visible span: limits 0 to 5 give 1.
double StepOf(const AxisRecord& a) { return a.logMode != 0 ? 0.2 * (a.max - a.min) : a.tick; }

// Moves the limits by k steps; k < 0 towards smaller values. A step that would start the view
// beyond the data (or end it before the data) is not taken.
int Shift(AxisRecord& a, double step, int k) {
  if (!(step > 0) || k == 0) return 0;
  // The tolerance absorbs rounding from repeated additions. The edge is compared before the move:
  // with limits 2 to 4, step 0.5 and dataMax 4.2, one step gives 2.5 to 4.5 and the next is
  // refused.
  const double tolerance = step * 1e-9;
  if (k < 0 && a.min <= a.dataMin + tolerance) return 0;
  if (k > 0 && a.max >= a.dataMax - tolerance) return 0;
  a.min += k * step;
  a.max += k * step;
  return 1;
}

}  // namespace

void ClearScrollPlotIndex() { gScrollPlot = -1; }

int ScrollPlotStep(int step) {
  AxisRecord& x = gXAxis;
  int changed = 0;
  switch (step) {
    case 1: changed = Shift(x, StepOf(x), -1); break;
    case 2: changed = Shift(x, StepOf(x), 1); break;
    case 3: {
      double s = StepOf(x);
      if (!(s > 0)) break;
      // Rounds to whole steps: min 2, dataMin 0 and step 0.5 give k = 4. Less than half a step
      // gives 0 and no redraw.
      long k = std::lround((x.min - x.dataMin) / s);
      if (k == 0) break;
      x.min -= k * s;
      x.max -= k * s;
      changed = 1;
      break;
    }
    case 4: {
      double s = x.tick;
      if (!(s > 0)) break;
      long k = std::lround((x.dataMax - x.max) / s);
      if (k == 0) break;
      x.min += k * s;
      x.max += k * s;
      changed = 1;
      break;
    }
    case 5:
    case 6: {
      if (!Scrollable(gScrollPlot)) break;
      AxisRecord& y = gPlotTable[gScrollPlot].yAxis;
      changed = Shift(y, StepOf(y), step == 5 ? -1 : 1);
      break;
    }
    // Steps 7 and 8 only move gScrollPlot and return 0, so nothing is redrawn.
    case 7:
      for (int p = gScrollPlot - 1; p >= 0; --p)
        if (Scrollable(p)) {
          gScrollPlot = p;
          break;
        }
      return 0;
    case 8:
      for (int p = gScrollPlot + 1; p < gPlotCount; ++p)
        if (Scrollable(p)) {
          gScrollPlot = p;
          break;
        }
      return 0;
    default: return 0;
  }
  if (changed) {
    ClearCursors();
    RebuildPlotScreen();
  }
  return changed;
}

int ScrollPlot(int step) {
  int scrollable = CountScrollable();
  if (scrollable > 0) PickFirstScrollPlot();
  if (step >= 1 && step <= 4 && !gXAxis.fixedLimits) return 0;
  if (step >= 5 && step <= 8 && scrollable == 0) return 0;
  return ScrollPlotStep(step);
}

int ScrollStepOfKey(int key) {
  int scrollable = CountScrollable();
  if (gXAxis.fixedLimits) {
    switch (key) {
      case VK_END: return 4;
      case VK_HOME: return 3;
      case VK_LEFT: return 1;
      case VK_RIGHT: return 2;
      default: break;
    }
  }
  if (scrollable > 0) {
    if (key == VK_UP) return 6;
    if (key == VK_DOWN) return 5;
    if (scrollable > 1 && key == VK_PRIOR) return 7;
    if (scrollable > 1 && key == VK_NEXT) return 8;
  }
  return 0;
}

int ScrollPlotByKey(HWND, UINT message, WPARAM key) {
  if (gRenderBusy || message != WM_KEYDOWN || gInScrollKey) return 0;
  if (!(GetKeyState(VK_CONTROL) & 0x8000)) return 0;
  if (CountScrollable() > 0) PickFirstScrollPlot();
  int step = ScrollStepOfKey(static_cast<int>(key));
  if (!step) return 0;
  // A drawing can let the window handle messages, so a key arriving meanwhile must not start a
  // second scroll.
  gInScrollKey = 1;
  int r = ScrollPlotStep(step);
  gInScrollKey = 0;
  return r;
}
