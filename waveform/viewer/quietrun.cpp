#include "viewer/quietrun.h"

#include <cmath>

int gSkipQuietRuns = 1;

int SkipQuietPoints(const double* xs, const double* ys, int from, int to, const QuietBounds& b, double lastDrawnY,
                    double pixelY) {
  int i = from;
  for (; i < to; ++i) {
    const double x = xs[i], y = ys[i];
    // The drawing loop's test, term by term (NaN fails each comparison as it does there).
    if (!(x >= b.axisXMin && x <= b.axisXMax && y >= b.axisYMin && y <= b.axisYMax && x >= b.clipXMin &&
          x <= b.clipXMax && y >= b.clipYMin && y <= b.clipYMax && std::fabs(y - lastDrawnY) <= pixelY))
      break;
  }
  return i;
}
