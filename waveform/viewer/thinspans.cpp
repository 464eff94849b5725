// Pixel columns of a loud dense trace, drawn thin from the points near their extremes.
#include "viewer/thinspans.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "viewer/drawing.h"
#include "viewer/plotareas.h"
#include "viewer/quietrun.h"
#include "viewer/splitwalk.h"

long long gThinColumnSpansDrawn = 0;

namespace {

// A column with more points than this within a pixel of one of its extremes (or whose first point
// drawn comes after as many passed over) is quiet enough for the walk over its points.
constexpr int kMostNearExtremes = 64;
// Points walked back from a point to find its state, at first (then four times as many each time
// the walks do not meet).
constexpr int kFirstReach = 16;

// Which point thin drawing drew last before a point, asked for points further and further on, from
// a point known to be drawn. Far from the last point asked for, walks start a little before the
// point from every state thin drawing can be in there; where they all reach it with the same last
// point drawn, that is the one, whatever was drawn before they start.
class LastDrawn {
 public:
  LastDrawn(const double* ys, int drawn, double pixelY)
      : ys_(ys), at_(drawn + 1), last_(drawn), pixelY_(pixelY), twoPixels_(2 * pixelY * (1 + 1e-12)) {}

  // The last point drawn before point `c` (never before one asked for already), or -1 when the
  // walks did not meet (nothing is known from then on).
  int Before(int c) {
    if (last_ < 0) return -1;
    for (long long reach = kFirstReach;; reach *= 4) {
      const long long s = c - reach;
      if (s <= at_ + kFirstReach) {
        last_ = WalkFrom(last_, at_, c);
        at_ = c;
        return last_;
      }
      const int met = Meet(static_cast<int>(s), c);
      if (met >= 0) {
        last_ = met;
        at_ = c;
        return met;
      }
    }
  }

 private:
  // The last point drawn before `to`, with point `last` drawn and the points from `from` to walk.
  int WalkFrom(int last, int from, int to) const {
    double lastY = ys_[last];
    for (int k = from; k < to; ++k) {
      if (std::fabs(ys_[k] - lastY) > pixelY_) {
        last = k;
        lastY = ys_[k];
      }
    }
    return last;
  }
  // The last point drawn before `c` where every walk from `s` reaches the same one, else -1.
  // Whatever was drawn before s, the first point drawn from s on is s or a point after it all of
  // whose points from s lie within a pixel of the last value drawn: within two pixels of each
  // other (a hair more, for the rounding of the test). Each of those is walked on from.
  int Meet(int s, int c) const {
    const int met = WalkFrom(s, s + 1, c);
    double low = ys_[s], high = low;  // of the points from s up to k
    for (int k = s + 1;; ++k) {
      if (high - low > twoPixels_) return met;
      if (k >= c) return -1;  // nothing from s up to c need have been drawn
      if (WalkFrom(k, k + 1, c) != met) return -1;
      low = std::min(low, ys_[k]);
      high = std::max(high, ys_[k]);
    }
  }

  const double* ys_;
  int at_;    // the state before this point is known:
  int last_;  // the last point drawn before it (-1: nothing is known)
  double pixelY_, twoPixels_;
};

}  // namespace

int WalkThinColumnSpans(const double* xs, const double* ys, int from, int to, double pixelY, ThinSpanState* state,
                        int* columnPoints, int* retry) {
  const AxisMapping& m = gAxisMapping;
  const double xMax = m.xMax;
  auto inView = [](double x, double y) {
    const AxisMapping& view = gAxisMapping;
    return x >= view.xMin && x <= view.xMax && y >= view.yMin && y <= view.yMax;
  };
  const QuietSummary* summary = gQuietSummary;
  if (summary && (summary->ys != ys || to > summary->n)) summary = nullptr;
  std::vector<int> near;  // the points of a column within a pixel of its extremes, in order
  near.reserve(2 * kMostNearExtremes + 2);
  int i = from, lastVertex = -1;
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
        !(low >= m.yMin && high <= m.yMax) || !(high - low > 4 * pixelY)) {
      *retry = end;
      break;
    }
    // The column's first point drawn, from the state it starts in.
    int first = i;
    while (first < end && first - i < kMostNearExtremes && std::fabs(ys[first] - state->lastDrawnY) <= pixelY) ++first;
    // The points that may be its highest and lowest drawn: a point passed over is drawn when the
    // point after it is, and a point within a pixel of the last one drawn is passed over, so the
    // highest point drawn lies within a pixel of the column's highest point when that is not
    // drawn itself (unless the last point drawn before it lies in an earlier column: then none of
    // these may be drawn, and the column is walked point by point).
    const double topEdge = high - pixelY, bottomEdge = low + pixelY;
    near.clear();
    int nearTop = 0, nearBottom = 0;
    auto take = [&](int a, int b) {
      for (int k = a; k < b; ++k) {
        const double y = ys[k];
        if (y >= topEdge) {
          near.push_back(k);
          ++nearTop;
        } else if (y <= bottomEdge) {
          near.push_back(k);
          ++nearBottom;
        }
      }
    };
    auto tooMany = [&] { return nearTop > kMostNearExtremes || nearBottom > kMostNearExtremes; };
    if (first < end && first - i < kMostNearExtremes) {
      int k = first + 1;
      if (summary) {
        const int wholeFrom = (k + kQuietBlock - 1) / kQuietBlock * kQuietBlock;
        const int wholeTo = end / kQuietBlock * kQuietBlock;
        if (wholeFrom < wholeTo) {
          take(k, wholeFrom);
          for (int b = wholeFrom / kQuietBlock; b < wholeTo / kQuietBlock && !tooMany(); ++b) {
            // (Block extremes hold no NaN here: the column's span has none.)
            if (summary->yHigh[b] >= topEdge || summary->yLow[b] <= bottomEdge)
              take(b * kQuietBlock, (b + 1) * kQuietBlock);
          }
          k = wholeTo;
        }
      }
      if (!tooMany()) take(k, end);
    }
    int lastDrawn = -1;
    double topDrawn = 0, bottomDrawn = 0;
    if (first < end && first - i < kMostNearExtremes && !tooMany()) {
      LastDrawn walk(ys, first, pixelY);
      topDrawn = bottomDrawn = ys[first];
      bool known = true;
      for (int c : near) {
        const int d = walk.Before(c);
        if (d < 0) {
          known = false;
          break;
        }
        // Drawn, or passed over with the point after it (in the column) drawn.
        const double lastY = ys[d];
        if (std::fabs(ys[c] - lastY) > pixelY || (c + 1 < end && std::fabs(ys[c + 1] - lastY) > pixelY)) {
          topDrawn = std::max(topDrawn, ys[c]);
          bottomDrawn = std::min(bottomDrawn, ys[c]);
        }
      }
      if (known) lastDrawn = walk.Before(end);
    }
    if (lastDrawn < 0 || !(topDrawn >= topEdge) || !(bottomDrawn <= bottomEdge)) {
      *retry = end;
      break;
    }
    // The point passed over before the first one drawn goes first: the one before it in this
    // column, or the one the column before left.
    const int before = first > i ? first - 1 : state->skipped;
    if (before >= 0) LineToDevice(DeviceColumn(xs[before]), DeviceRow(ys[before]));
    const int firstRow = DeviceRow(ys[first]), top = DeviceRow(topDrawn), bottom = DeviceRow(bottomDrawn);
    const int lastRow = DeviceRow(ys[lastDrawn]);
    LineToDevice(column, firstRow);
    if (top != firstRow) LineToDevice(column, top);
    if (bottom != top) LineToDevice(column, bottom);
    if (lastRow != bottom) LineToDevice(column, lastRow);
    state->lastDrawnY = ys[lastDrawn];
    state->skipped = lastDrawn < end - 1 ? end - 1 : -1;
    *columnPoints = end - i;
    lastVertex = lastDrawn;
    ++gThinColumnSpansDrawn;
    i = end;
  }
  if (lastVertex >= 0) {
    gLastDataPoint = {xs[lastVertex], ys[lastVertex]};
    gCurrentPoint = {DataXToPage(xs[lastVertex]), DataYToPage(ys[lastVertex])};
  }
  return i;
}
