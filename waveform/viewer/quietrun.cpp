#include "viewer/quietrun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

int gSkipQuietRuns = 1;
const QuietSummary* gQuietSummary = nullptr;

bool XRisingSummary(const double* xs, const double* ys, int n) {
  const QuietSummary* s = gQuietSummary;
  return gSkipQuietRuns && s && s->xs == xs && s->ys == ys && s->n == n && s->xRising;
}

namespace {

// The drawing loop's test, term by term (NaN fails each comparison as it does there).
inline bool Quiet(double x, double y, const QuietBounds& b, double lastDrawnY, double pixelY) {
  return x >= b.axisXMin && x <= b.axisXMax && y >= b.axisYMin && y <= b.axisYMax && x >= b.clipXMin &&
         x <= b.clipXMax && y >= b.clipYMin && y <= b.clipYMax && std::fabs(y - lastDrawnY) <= pixelY;
}

}  // namespace

QuietSummary* BuildQuietSummary(const double* xs, const double* ys, int n) {
  if (!xs || !ys || n < kQuietBlock) return nullptr;
  auto* s = new (std::nothrow) QuietSummary;
  if (!s) return nullptr;
  const std::size_t blocks = static_cast<std::size_t>(n / kQuietBlock);
  try {
    s->xLow.resize(blocks);
    s->xHigh.resize(blocks);
    s->yLow.resize(blocks);
    s->yHigh.resize(blocks);
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  s->xs = xs;
  s->ys = ys;
  s->n = n;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One pass over the values: the block extremes, and whether X never falls (NaN fails each
  // comparison, so a NaN anywhere in X makes it not rising).
  bool rising = !std::isnan(xs[0]);
  double lastX = xs[0];
  for (std::size_t k = 0; k < blocks; ++k) {
    const double* x = xs + k * kQuietBlock;
    const double* y = ys + k * kQuietBlock;
    double xl = x[0], xh = x[0], yl = y[0], yh = y[0];
    bool nanSeen = false;
    bool up = true;
    for (int j = 0; j < kQuietBlock; ++j) {
      nanSeen |= std::isnan(x[j]) || std::isnan(y[j]);
      up &= x[j] >= lastX;
      lastX = x[j];
      xl = std::min(xl, x[j]);
      xh = std::max(xh, x[j]);
      yl = std::min(yl, y[j]);
      yh = std::max(yh, y[j]);
    }
    rising = rising && up;
    s->xLow[k] = nanSeen ? nan : xl;
    s->xHigh[k] = nanSeen ? nan : xh;
    s->yLow[k] = nanSeen ? nan : yl;
    s->yHigh[k] = nanSeen ? nan : yh;
  }
  for (int i = static_cast<int>(blocks * kQuietBlock); i < n; ++i) {
    rising = rising && xs[i] >= lastX;
    lastX = xs[i];
  }
  s->xRising = rising;
  return s;
}

void FreeQuietSummary(void* summary) { delete static_cast<QuietSummary*>(summary); }

int SkipQuietPoints(const double* xs, const double* ys, int from, int to, const QuietBounds& b, double lastDrawnY,
                    double pixelY, const QuietSummary* s) {
  if (s && (s->xs != xs || s->ys != ys || to > s->n)) s = nullptr;
  int i = from;
  while (i < to) {
    if (s && i % kQuietBlock == 0 && i + kQuietBlock <= to) {
      const std::size_t k = static_cast<std::size_t>(i / kQuietBlock);
      // Every value of the block lies between its extremes, so the extremes passing the test
      // mean every point does (the difference to the last value drawn rounds monotonically).
      if (s->xLow[k] >= b.axisXMin && s->xHigh[k] <= b.axisXMax && s->xLow[k] >= b.clipXMin &&
          s->xHigh[k] <= b.clipXMax && s->yLow[k] >= b.axisYMin && s->yHigh[k] <= b.axisYMax &&
          s->yLow[k] >= b.clipYMin && s->yHigh[k] <= b.clipYMax && s->yHigh[k] - lastDrawnY <= pixelY &&
          lastDrawnY - s->yLow[k] <= pixelY) {
        i += kQuietBlock;
        continue;
      }
    }
    if (!Quiet(xs[i], ys[i], b, lastDrawnY, pixelY)) break;
    ++i;
  }
  return i;
}

int SkipHiddenRightPoints(const double* xs, const double* ys, int from, int to, double xMax, double yMiddle,
                          const QuietSummary* s) {
  if (s && (s->xs != xs || s->ys != ys || to > s->n)) s = nullptr;
  int i = from;
  // The region test of the clipping: right of the plot a point is "upper" when y >= the middle
  // (NaN is lower), and a segment between two upper or two lower points draws nothing.
  while (i < to && xs[i - 1] > xMax && xs[i] > xMax) {
    const bool upper = ys[i - 1] >= yMiddle;
    if (s && i % kQuietBlock == 0 && i + kQuietBlock <= to) {
      // A whole block right of the range and on the side of the point before it (a block with
      // a NaN has NaN bounds and is walked point by point).
      const std::size_t k = static_cast<std::size_t>(i / kQuietBlock);
      if (s->xLow[k] > xMax && (upper ? s->yLow[k] >= yMiddle : s->yHigh[k] < yMiddle)) {
        i += kQuietBlock;
        continue;
      }
    }
    if ((ys[i] >= yMiddle) != upper) break;
    ++i;
  }
  return i;
}
