// Expression functions that remember earlier points (DIFF and the running S, AVG, RMS, MEAN),
// and linear interpolation and resampling of sampled waveforms.
#include <cmath>
#include <limits>

#include "data/expressions.h"
#include "viewer/messages.h"

namespace {

// State of one S, AVG, RMS or MEAN call between points. For the first three, sum is the integral
// so far; for MEAN it is the plain total, and only MEAN uses count.
struct StatisticsSlot {
  double sum;
  double previousY;
  double previousX;
  double firstX;
  double count;
};

StatisticsSlot gSlots[MAX_STATISTICS_SLOTS];
int gSlotsTaken = 0;
double gDiffPreviousY = 0;
double gDiffPreviousX = 0;
// Kept between InterpolateAt calls, so rising x values resume the scan instead of starting over.
int gInterpolationIndex = 0;

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_STATISTICS_SLOTS; }

// The trapezoid step shared by S, AVG and RMS; at point 0 it starts the slot.
double Accumulate(double y, int slot, double* x) {
  // The slot is not checked here; callers test ValidSlot first.
  StatisticsSlot& s = gSlots[slot];
  *x = ReadXValueAtPoint();
  if (gExpressionContext.pointIndex == 0) {
    s.firstX = *x;
    s.sum = 0;
  } else {
    // Needs points visited in order: x going 1 to 3 while y goes 2 to 4 adds 2 * 6 / 2 = 6.
    s.sum += (*x - s.previousX) * (y + s.previousY) / 2;
  }
  s.previousY = y;
  s.previousX = *x;
  return s.sum;
}

double AverageOf(double sum, int slot, double x) {
  double span = x - gSlots[slot].firstX;
  return span == 0 ? 0 : sum / span;
}

}  // namespace

// Old contents may stay, since a slot is zeroed when it is handed out.
void ResetStatisticsSlots() { gSlotsTaken = 0; }

// Returns -1 when the slots run out; the Running functions answer 0 for such a slot.
int AllocateStatisticsSlot() {
  if (gSlotsTaken >= MAX_STATISTICS_SLOTS) {
    ShowViewerInfo("Error parsing expression:\n%s\nNumber of S, AVG, RMS and MEAN function calls exceed limit",
                   gExpressionContext.text ? gExpressionContext.text : "");
    return -1;
  }
  gSlots[gSlotsTaken] = StatisticsSlot{};
  return gSlotsTaken++;
}

double RunningIntegral(double y, int slot) {
  if (!ValidSlot(slot)) return 0;
  double x;
  return Accumulate(y, slot, &x);
}

double RunningAverage(double y, int slot) {
  if (!ValidSlot(slot)) return 0;
  double x;
  double sum = Accumulate(y, slot, &x);
  // The span is still zero at point 0, where AverageOf would give 0, so the value itself is
  // returned.
  return gExpressionContext.pointIndex == 0 ? y : AverageOf(sum, slot, x);
}

double RunningRms(double y, int slot) {
  if (!ValidSlot(slot)) return 0;
  double x;
  double square = y * y;
  double sum = Accumulate(square, slot, &x);
  return gExpressionContext.pointIndex == 0 ? std::sqrt(square) : std::sqrt(AverageOf(sum, slot, x));
}

// Each point weighs the same whatever its x spacing: 2, 4, 9 gives 2, 3, 5.
double RunningMean(double y, int slot) {
  if (!ValidSlot(slot)) return 0;
  StatisticsSlot& s = gSlots[slot];
  if (gExpressionContext.pointIndex == 0) {
    s.sum = y;
    s.count = 1;
  } else {
    s.sum += y;
    s.count += 1;
  }
  s.previousY = y;
  return s.sum / s.count;
}

// Slope back to the remembered point; the first point has none and yields 0.
double DifferentiateAtPoint(double y) {
  double x = ReadXValueAtPoint();
  if (gExpressionContext.pointIndex == 0) {
    gExpressionContext.diffUsed = 1;
    gDiffPreviousY = y;
    gDiffPreviousX = x;
    return 0;
  }
  double dx = x - gDiffPreviousX;
  if (dx == 0) return std::numeric_limits<double>::infinity();
  double result = (y - gDiffPreviousY) / dx;
  gDiffPreviousY = y;
  gDiffPreviousX = x;
  return result;
}

void ResetInterpolationCursor() { gInterpolationIndex = 0; }

double InterpolateLinear(double x1, double y1, double x2, double y2, double x) {
  if (std::fabs(x - x1) < 1e-50) return y1;
  if (std::fabs(x2 - x) < 1e-50 || std::fabs(x2 - x1) < 1e-50) return y2;
  return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

double InterpolateAt(double x, const double* xs, const double* ys, int n) {
  if (n <= 0) return 0;
  int& i = gInterpolationIndex;
  // The cursor may come from a longer array.
  if (i < 0 || i >= n) i = 0;
  if (xs[i] == x) return ys[i];
  if (n == 1) return ys[0];
  if (xs[i] > x) {
    // One step back suffices when x lies in the interval just before; otherwise the scan restarts.
    if (i > 0 && x >= xs[i - 1]) --i;
    else i = 0;
  }
  for (;; ++i) {
    if (xs[i] == x) return ys[i];
    if (xs[i] > x || i == n - 1) break;
  }
  // With x before the first sample or past the last, the nearest two samples are extended in a
  // straight line. Here n is at least 2, so index 1 exists.
  int end = i == 0 ? 1 : i;
  return InterpolateLinear(xs[end - 1], ys[end - 1], xs[end], ys[end], x);
}

int ResampleUniform(int n, const double* xs, const double* ys, double start, double stop, double step, int count,
                    double* outX, double* outY) {
  if (count <= 0 || n <= 0) return 0;
  if (count == 1) {
    outX[0] = xs[0];
    outY[0] = ys[0];
    return 1;
  }
  double lo = std::fmin(xs[0], xs[n - 1]);
  double hi = std::fmax(xs[0], xs[n - 1]);
  if (lo == hi) {
    // Only the samples there are: past the input the last one repeats.
    for (int k = 0; k < count; ++k) {
      outX[k] = xs[0];
      outY[k] = ys[k < n ? k : n - 1];
    }
    return 1;
  }
  // The cursor may still point into another waveform.
  ResetInterpolationCursor();
  double first = start < stop ? start : lo;
  double end = start < stop ? stop : hi;
  // Without a positive step the count spreads over the range: 0 to 10 in 5 points gives 10 / 4 =
  // 2.5.
  double delta = step > 0 ? step : std::fabs(end - first) / (count - 1);
  // Each grid value from its index, so that rounding does not pile up over many points.
  for (int k = 0; k < count; ++k) {
    outX[k] = first + delta * k;
    outY[k] = InterpolateAt(outX[k], xs, ys, n);
  }
  return 1;
}
