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
// Walks from more states than this are not taken along: the walk reaches further back instead.
constexpr int kMostStarts = 48;

// Which point thin drawing drew last before a point, asked for points further and further on, from
// a point known to be drawn. Far from the last point asked for, walks start a little before the
// point from every state thin drawing can be in there; where they all reach it with the same last
// point drawn, that is the one, whatever was drawn before they start.
class LastDrawn {
 public:
  LastDrawn(const double* ys, int drawn, double pixelY)
      : ys_(ys), at_(drawn + 1), last_(drawn), pixelY_(pixelY), twoPixels_(2 * pixelY * (1 + 1e-12)) {}

  // The last point drawn before point `c` (never before one asked for already). Where walks from
  // further and further back do not meet, the walk from the last point asked for settles it.
  int Before(int c) {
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
  // other (a hair more, for the rounding of the test). A walk from each of those is taken along,
  // side by side, until they have drawn the same point last: from there on they are one.
  int Meet(int s, int c) const {
    int count = 1;
    double low = ys_[s], high = low;  // of the points from s up to the last start
    while (high - low <= twoPixels_) {
      if (s + count >= c) return -1;  // nothing from s up to c need have been drawn
      if (count == kMostStarts) return -1;
      low = std::min(low, ys_[s + count]);
      high = std::max(high, ys_[s + count]);
      ++count;
    }
    // (The last point taken lies more than two pixels from one before it: it is the last start.)
    int last[kMostStarts];
    double lastY[kMostStarts];
    for (int k = 0; k < count; ++k) {
      last[k] = s + k;
      lastY[k] = ys_[s + k];
    }
    for (int j = s + 1; j < c; ++j) {
      const double y = ys_[j];
      const int started = std::min(count, j - s);  // the walks that start before j
      for (int k = 0; k < started; ++k) {
        if (std::fabs(y - lastY[k]) > pixelY_) {
          last[k] = j;
          lastY[k] = y;
        }
      }
      if (started == count && std::all_of(last + 1, last + count, [&](int l) { return l == last[0]; }))
        return WalkFrom(last[0], j + 1, c);
    }
    return -1;
  }

  const double* ys_;
  int at_;    // the state before this point is known:
  int last_;  // the last point drawn before it
  double pixelY_, twoPixels_;
};

// The points of [from, to) of a trace, handed to `take` a run at a time, where whole blocks of the
// summary (of the trace's values, or null) for which `reaches` (of the block's index) is false are
// passed over. Stops when `take` returns false.
template <typename Reaches, typename Take>
void ForEachBlockReaching(const QuietSummary* summary, int from, int to, const Reaches& reaches, const Take& take) {
  int k = from;
  if (summary) {
    const int wholeFrom = (k + kQuietBlock - 1) / kQuietBlock * kQuietBlock, wholeTo = to / kQuietBlock * kQuietBlock;
    if (wholeFrom < wholeTo) {
      if (!take(k, wholeFrom)) return;
      for (int b = wholeFrom / kQuietBlock; b < wholeTo / kQuietBlock; ++b)
        if (reaches(b) && !take(b * kQuietBlock, (b + 1) * kQuietBlock)) return;
      k = wholeTo;
    }
  }
  take(k, to);
}

// The points of [from, to) whose Y may lie in an edge row of a column (above `above`, or below
// `below`), likewise. (Block extremes hold no NaN here: the column's span has none.)
template <typename Take>
void ForEachNearEdge(const QuietSummary* summary, int from, int to, double above, double below, const Take& take) {
  ForEachBlockReaching(
      summary, from, to, [&](int b) { return summary->yHigh[b] >= above || summary->yLow[b] <= below; }, take);
}

// The rows of the highest and lowest point drawn (or passed over just before one drawn) of the
// column [first, end) (`first` drawn, its extremes from there `high` and `low`), from the points
// within a pixel of the extremes: a point passed over is drawn when the point after it is, and a
// point within a pixel of the last one drawn is passed over, so the highest point drawn lies
// within a pixel of the column's highest point when that is not drawn itself. False when too many
// points lie there, or none of them is drawn (then the column is walked point by point).
bool DrawnExtremeRows(const double* ys, int first, int end, double pixelY, double high, double low,
                      const QuietSummary* summary, std::vector<int>* near, int* topRow, int* bottomRow) {
  const double topEdge = high - pixelY, bottomEdge = low + pixelY;
  near->clear();
  int nearTop = 0, nearBottom = 0;
  ForEachNearEdge(summary, first + 1, end, topEdge, bottomEdge, [&](int a, int b) {
    for (int k = a; k < b; ++k) {
      const double y = ys[k];
      if (y >= topEdge) {
        near->push_back(k);
        ++nearTop;
      } else if (y <= bottomEdge) {
        near->push_back(k);
        ++nearBottom;
      }
    }
    return nearTop <= kMostNearExtremes && nearBottom <= kMostNearExtremes;
  });
  if (nearTop > kMostNearExtremes || nearBottom > kMostNearExtremes) return false;
  // Drawn, or passed over with the point after it (in the column) drawn: from a state of its own,
  // so that the points can be taken from the highest down (and from the lowest up), and the first
  // that counts ends the search.
  auto counts = [&](int c) {
    LastDrawn probe(ys, first, pixelY);
    const double lastY = ys[probe.Before(c)];
    return std::fabs(ys[c] - lastY) > pixelY || (c + 1 < end && std::fabs(ys[c + 1] - lastY) > pixelY);
  };
  const auto topEnd = std::partition(near->begin(), near->end(), [&](int c) { return ys[c] >= topEdge; });
  std::sort(near->begin(), topEnd, [&](int a, int b) { return ys[a] > ys[b]; });
  std::sort(topEnd, near->end(), [&](int a, int b) { return ys[a] < ys[b]; });
  double topDrawn = ys[first], bottomDrawn = ys[first];
  for (auto c = near->begin(); c != topEnd && ys[*c] > topDrawn; ++c) {
    if (counts(*c)) {
      topDrawn = ys[*c];
      break;
    }
  }
  for (auto c = topEnd; c != near->end() && ys[*c] < bottomDrawn; ++c) {
    if (counts(*c)) {
      bottomDrawn = ys[*c];
      break;
    }
  }
  if (!(topDrawn >= topEdge) || !(bottomDrawn <= bottomEdge)) return false;
  *topRow = DeviceRow(topDrawn);
  *bottomRow = DeviceRow(bottomDrawn);
  return true;
}

}  // namespace

void DrawColumnSpan(int column, int first, int top, int bottom, int last) {
  LineToDevice(column, first);
  if (top != first) LineToDevice(column, top);  // a line to where the pen stands draws nothing
  if (bottom != top) LineToDevice(column, bottom);
  if (last != bottom) LineToDevice(column, last);
}

int WalkThinColumnSpans(const double* xs, const double* ys, int from, int to, double pixelY, ThinState* state,
                        int* retry) {
  const AxisMapping& m = gAxisMapping;
  const double xMax = m.xMax, twoPixels = 2 * pixelY * (1 + 1e-12);
  const QuietSummary* summary = gQuietSummary;
  if (summary && (summary->ys != ys || to > summary->n)) summary = nullptr;
  std::vector<int> near;  // the points of a column within a pixel of its extremes, in order
  near.reserve(2 * kMostNearExtremes + 2);
  int i = from, lastVertex = -1;
  *retry = to + 1;
  while (i < to) {
    if (!(xs[i] >= m.xMin && xs[i] <= xMax)) {
      *retry = i + 1;
      break;
    }
    const int column = DeviceColumn(xs[i]);
    // X rises, and so does its column: the column ends where the first X right of it or of the
    // view is.
    const int end = RunEnd(xs, i + 1, to + 1, static_cast<long long>(i) + std::max(state->columnPoints, 1),
                           [column, xMax](double x) { return x <= xMax && DeviceColumn(x) == column; });
    *retry = end;  // unless the column is drawn
    if (end > to || !(xs[end] <= xMax && ys[end] >= m.yMin && ys[end] <= m.yMax)) break;
    // The column's first point drawn, from the state it starts in (every point inside the view:
    // thin drawing passes over none outside it).
    int first = i;
    for (; first < end && first - i < kMostNearExtremes; ++first) {
      const double y = ys[first];
      if (!(y >= m.yMin && y <= m.yMax) || std::fabs(y - state->lastDrawnY) > pixelY) break;
    }
    double low = 0, high = 0;
    if (first == end || first - i == kMostNearExtremes || !SpanOfValues(summary, ys, first, end, &low, &high) ||
        !(low >= m.yMin && high <= m.yMax) || !(high - low > twoPixels))
      break;
    // Lines are drawn to the column's first point drawn, then to the points drawn after it and
    // the points passed over just before them: together they set every row from the highest of
    // them to the lowest. Those rows are found from the few points near the column's extremes;
    // where too many lie there (noise over few pixels), from pairs: a point of the highest row is
    // drawn or passed over just before one drawn where it lies more than two pixels from the point
    // after it in the column (no last value lies within a pixel of both), and then that is the
    // highest row, whatever the walk's state. Likewise the lowest.
    const int top = DeviceRow(high), bottom = DeviceRow(low), firstRow = DeviceRow(ys[first]);
    bool topFound = firstRow == top, bottomFound = firstRow == bottom;
    int topRow = top, bottomRow = bottom;
    if (!(topFound && bottomFound) &&
        !DrawnExtremeRows(ys, first, end, pixelY, high, low, summary, &near, &topRow, &bottomRow)) {
      // Only blocks whose extremes lie in the edge rows can hold such a point (rows never rise as
      // values fall): where noise brings most blocks within two pixels of the edges, they are few.
      const double rowBelowTop = high - 2 * pixelY, rowAboveBottom = low + 2 * pixelY;
      auto inEdgeRow = [&](int b) {
        return (!topFound && DeviceRow(summary->yHigh[b]) == top) ||
               (!bottomFound && DeviceRow(summary->yLow[b]) == bottom);
      };
      ForEachBlockReaching(summary, first + 1, end - 1, inEdgeRow, [&](int a, int b) {
        for (int k = a; k < b; ++k) {
          const double y = ys[k];
          if (!(y >= rowBelowTop || y <= rowAboveBottom) || !(std::fabs(y - ys[k + 1]) > twoPixels)) continue;
          const int row = DeviceRow(y);
          topFound = topFound || row == top;
          bottomFound = bottomFound || row == bottom;
        }
        return !(topFound && bottomFound);
      });
      if (!(topFound && bottomFound)) break;
    }
    LastDrawn walk(ys, first, pixelY);
    // Where the walk stands at the column's end: a point a little before it settles that.
    const int lastDrawn = walk.Before(end);
    // The point passed over before the first one drawn goes first: the one before it in this
    // column, or the one the column before left.
    const int before = first > i ? first - 1 : state->skipped;
    if (before >= 0) LineToDevice(DeviceColumn(xs[before]), DeviceRow(ys[before]));
    DrawColumnSpan(column, firstRow, topRow, bottomRow, DeviceRow(ys[lastDrawn]));
    state->lastDrawnY = ys[lastDrawn];
    state->skipped = lastDrawn < end - 1 ? end - 1 : -1;
    state->columnPoints = end - i;
    *retry = to + 1;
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
