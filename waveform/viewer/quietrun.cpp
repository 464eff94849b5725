#include "viewer/quietrun.h"

#include "platform/hugepages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <exception>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int gSkipQuietRuns = 1;
const QuietSummary* gQuietSummary = nullptr;
long long gColumnSpansDrawn = 0;

bool XRisingIn(const QuietSummary* s, const double* xs, const double* ys, int n) {
  return gSkipQuietRuns && s && s->xs == xs && s->ys == ys && s->n == n && s->xRising;
}

bool XRisingSummary(const double* xs, const double* ys, int n) { return XRisingIn(gQuietSummary, xs, ys, n); }

namespace {

// The drawing loop's test, term by term (NaN fails each comparison as it does there).
inline bool Quiet(double x, double y, const QuietBounds& b, double lastDrawnY, double pixelY) {
  return x >= b.axisXMin && x <= b.axisXMax && y >= b.axisYMin && y <= b.axisYMax && x >= b.clipXMin &&
         x <= b.clipXMax && y >= b.clipYMin && y <= b.clipYMax && std::fabs(y - lastDrawnY) <= pixelY;
}

}  // namespace

namespace {

// The extremes of blocks [first, last) of the summary's arrays; whether X never falls from the
// value before block `first` (or from the first value) to the end of block last - 1.
bool SummariseBlocks(QuietSummary* s, std::size_t first, std::size_t last) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double* xs = s->xs;
  const double* ys = s->ys;
  // NaN fails each comparison, so a NaN anywhere in X makes it not rising.
  bool rising = first > 0 || !std::isnan(xs[0]);
  double lastX = first > 0 ? xs[first * kQuietBlock - 1] : xs[0];
  for (std::size_t k = first; k < last; ++k) {
    const double* x = xs + k * kQuietBlock;
    const double* y = ys + k * kQuietBlock;
    double xl = 0, xh = 0, yl = 0, yh = 0;
    const bool xNan = SummariseBlock(x, &xl, &xh);
    const bool nanSeen = SummariseBlock(y, &yl, &yh) || xNan;
    rising = rising && BlockRises(x, lastX);
    lastX = x[kQuietBlock - 1];
    s->xLow[k] = nanSeen ? nan : xl;
    s->xHigh[k] = nanSeen ? nan : xh;
    s->yLow[k] = nanSeen ? nan : yl;
    s->yHigh[k] = nanSeen ? nan : yh;
    s->yOrder[k] = nanSeen ? 0 : BlockOrder(y);
  }
  return rising;
}

// Summaries of at least this many blocks are made by a few threads at once, each over its own
// stretch of blocks (the values of a big trace are read from memory faster by several cores than
// by one; the extremes are the same whoever finds them).
constexpr std::size_t kThreadedBlocks = std::size_t{1} << 14;
constexpr unsigned kSummaryThreads = 4;

// Passed over by the block extremes, most of a big trace's values are never read while drawn:
// those of a block that is walked point by point are far from the cache, so all of its lines are
// asked for at once instead of missing one after the other as the walk reaches them (X only when
// the walk reads it).
inline void AskForPoints(const double* xs, const double* ys, int from, int to) {
  for (int j = from; j < to; j += 8) {
    if (xs) __builtin_prefetch(xs + j);
    __builtin_prefetch(ys + j);
  }
}

// The Y half of the drawing loop's test (NaN fails each comparison as it does there).
inline bool QuietY(double y, const QuietBounds& b, double lastDrawnY, double pixelY) {
  return y >= b.axisYMin && y <= b.axisYMax && y >= b.clipYMin && y <= b.clipYMax &&
         std::fabs(y - lastDrawnY) <= pixelY;
}

// The first point from `from` up to `to` whose Y fails the drawing loop's test; `to` when none
// does. Used inside a block whose X extremes pass, so X needs no look. A noisy trace, whose
// values stray about a pixel around the last one drawn, fails the block test in most blocks and
// is walked here: its points are tested two at a time, each comparison the one of the scalar
// test (ordered: NaN fails), so the stop is the same.
inline int FirstLoudY(const double* ys, int from, int to, const QuietBounds& b, double lastDrawnY, double pixelY) {
  int i = from;
#if defined(__SSE2__)
  const __m128d yMin = _mm_set1_pd(b.axisYMin), yMax = _mm_set1_pd(b.axisYMax);
  const __m128d clipMin = _mm_set1_pd(b.clipYMin), clipMax = _mm_set1_pd(b.clipYMax);
  const __m128d last = _mm_set1_pd(lastDrawnY), pixel = _mm_set1_pd(pixelY), sign = _mm_set1_pd(-0.0);
  auto quietPair = [&](const double* at) {
    const __m128d y = _mm_loadu_pd(at);
    __m128d ok = _mm_and_pd(_mm_cmpge_pd(y, yMin), _mm_cmple_pd(y, yMax));
    ok = _mm_and_pd(ok, _mm_and_pd(_mm_cmpge_pd(y, clipMin), _mm_cmple_pd(y, clipMax)));
    ok = _mm_and_pd(ok, _mm_cmple_pd(_mm_andnot_pd(sign, _mm_sub_pd(y, last)), pixel));
    return _mm_movemask_pd(ok);
  };
  for (; i + 4 <= to; i += 4) {
    const int quiet = quietPair(ys + i) | quietPair(ys + i + 2) << 2;
    if (quiet != 15) return i + __builtin_ctz(~quiet);
  }
#endif
  while (i < to && QuietY(ys[i], b, lastDrawnY, pixelY)) ++i;
  return i;
}

}  // namespace

namespace {

// A summary of these arrays with room for its blocks' extremes, not yet filled in.
QuietSummary* NewQuietSummary(const double* xs, const double* ys, int n) {
  if (!xs || !ys || n < kQuietBlock) return nullptr;
  auto* s = new (std::nothrow) QuietSummary;
  if (!s) return nullptr;
  const std::size_t blocks = static_cast<std::size_t>(n / kQuietBlock);
  s->extremes = static_cast<double*>(plat::memory::AllocateHugeBlock(4 * blocks * sizeof(double) + blocks));
  if (!s->extremes) {
    delete s;
    return nullptr;
  }
  s->xLow = s->extremes;
  s->xHigh = s->xLow + blocks;
  s->yLow = s->xHigh + blocks;
  s->yHigh = s->yLow + blocks;
  s->yOrder = reinterpret_cast<unsigned char*>(s->yHigh + blocks);
  s->xs = xs;
  s->ys = ys;
  s->n = n;
  return s;
}

}  // namespace

QuietSummary* QuietSummaryFromExtremes(const BlockExtremes* x, const BlockExtremes* y, const double* xs,
                                       const double* ys, int n) {
  if (!x || !y || x->points != n || y->points != n) return nullptr;
  QuietSummary* s = NewQuietSummary(xs, ys, n);
  if (!s) return nullptr;
  const std::size_t blocks = static_cast<std::size_t>(n / kQuietBlock);
  for (std::size_t k = 0; k < blocks; ++k) {
    // (The bounds of a block holding a NaN are NaN, the only value not equal to itself.)
    const bool numbers = x->low[k] == x->low[k] && y->low[k] == y->low[k];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s->xLow[k] = numbers ? x->low[k] : nan;
    s->xHigh[k] = numbers ? x->high[k] : nan;
    s->yLow[k] = numbers ? y->low[k] : nan;
    s->yHigh[k] = numbers ? y->high[k] : nan;
    s->yOrder[k] = numbers && y->order ? y->order[k] : 0;
  }
  s->xRising = x->rising;
  return s;
}

QuietSummary* BuildQuietSummary(const double* xs, const double* ys, int n) {
  QuietSummary* s = NewQuietSummary(xs, ys, n);
  if (!s) return nullptr;
  const std::size_t blocks = static_cast<std::size_t>(n / kQuietBlock);
  bool rising = true;
  unsigned parts = 1;
  if (blocks >= kThreadedBlocks) parts = std::max(1u, std::min(kSummaryThreads, std::thread::hardware_concurrency()));
  if (parts > 1) {
    // Stretches of whole blocks; the caller's thread takes the first, helpers the others (one that
    // cannot be started is done here after the first).
    const std::size_t per = (blocks + parts - 1) / parts;
    bool partRising[kSummaryThreads] = {};
    std::vector<std::thread> helpers;
    unsigned leftOver[kSummaryThreads];
    unsigned leftOverCount = 0;
    for (unsigned p = 1; p < parts; ++p) {
      const std::size_t first = std::min(blocks, p * per), last = std::min(blocks, first + per);
      try {
        helpers.emplace_back([s, first, last, &partRising, p] { partRising[p] = SummariseBlocks(s, first, last); });
      } catch (const std::exception&) {  // no thread (or no room for it)
        leftOver[leftOverCount++] = p;
      }
    }
    partRising[0] = SummariseBlocks(s, 0, std::min(blocks, per));
    for (unsigned k = 0; k < leftOverCount; ++k) {
      const unsigned p = leftOver[k];
      const std::size_t first = std::min(blocks, p * per);
      partRising[p] = SummariseBlocks(s, first, std::min(blocks, first + per));
    }
    for (std::thread& t : helpers) t.join();
    for (unsigned p = 0; p < parts; ++p) rising = rising && partRising[p];
  } else {
    rising = SummariseBlocks(s, 0, blocks);
  }
  double lastX = xs[blocks * kQuietBlock - 1];
  for (int i = static_cast<int>(blocks * kQuietBlock); i < n; ++i) {
    rising = rising && xs[i] >= lastX;
    lastX = xs[i];
  }
  s->xRising = rising;
  return s;
}

void FreeQuietSummary(void* summary) { delete static_cast<QuietSummary*>(summary); }

long long CountPointsInside(const double* xs, const double* ys, int from, int to, double xLow, double xHigh,
                            double yLow, double yHigh, long long limit, const QuietSummary* s) {
  if (s && (s->xs != xs || s->ys != ys || to > s->n)) s = nullptr;
  long long inside = 0;
  for (int i = from; i < to && inside <= limit;) {
    if (s && i % kQuietBlock == 0 && i + kQuietBlock <= to) {
      // (A block with a NaN has NaN extremes, which fail these.)
      const std::size_t k = static_cast<std::size_t>(i / kQuietBlock);
      if (s->xLow[k] >= xLow && s->xHigh[k] <= xHigh && s->yLow[k] >= yLow && s->yHigh[k] <= yHigh) {
        inside += kQuietBlock;
        i += kQuietBlock;
        continue;
      }
    }
    if (xs[i] >= xLow && xs[i] <= xHigh && ys[i] >= yLow && ys[i] <= yHigh) ++inside;
    ++i;
  }
  return inside;
}

bool SpanOfValues(const QuietSummary* s, const double* ys, int from, int to, double* low, double* high) {
  if (s && (s->ys != ys || to > s->n)) s = nullptr;
  double lo = ys[from], hi = lo;
  bool numbers = lo == lo;
  auto take = [&](double v) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
    numbers = numbers && v == v;  // (NaN is the only value not equal to itself)
  };
  int i = from + 1;
  const int wholeFrom = (i + kQuietBlock - 1) / kQuietBlock * kQuietBlock, wholeTo = to / kQuietBlock * kQuietBlock;
  if (s && wholeFrom < wholeTo) {
    for (; i < wholeFrom; ++i) take(ys[i]);
    // A block with a NaN has NaN extremes.
    const std::size_t first = static_cast<std::size_t>(wholeFrom / kQuietBlock);
    const std::size_t last = static_cast<std::size_t>(wholeTo / kQuietBlock);
    for (std::size_t k = first; k < last; ++k) {
      take(s->yLow[k]);
      take(s->yHigh[k]);
    }
    i = wholeTo;
  }
  for (; i < to; ++i) take(ys[i]);
  *low = lo;
  *high = hi;
  return numbers;
}

namespace {

// Where in block k of the summary (Y going one way) the first Y beyond a pixel from lastDrawnY
// probably lies (a guess from its extremes, inside the block).
int GuessCrossing(const QuietSummary* s, std::size_t k, double lastDrawnY, double pixelY) {
  const int start = static_cast<int>(k) * kQuietBlock;
  const double low = s->yLow[k], high = s->yHigh[k];
  // As if the values went straight from the first to the last: the edge of the pixel they meet
  // and how far along the block they meet it.
  const bool rises = (s->yOrder[k] & kBlockRises) != 0;
  const double edge = rises ? lastDrawnY + pixelY : lastDrawnY - pixelY;
  const double along = (rises ? edge - low : high - edge) / (high - low);
  if (!(along >= 0 && along <= 1)) return along > 1 ? start + kQuietBlock - 1 : start;  // (NaN: the start)
  return start + static_cast<int>(std::ceil(along * (kQuietBlock - 1)));
}

}  // namespace

int FirstAwayInOrderedBlock(const QuietSummary* s, std::size_t k, const double* ys, int from, int to,
                            double lastDrawnY, double pixelY) {
  if (from >= to) return to;
  auto away = [lastDrawnY, pixelY](double y) { return !(std::fabs(y - lastDrawnY) <= pixelY); };
  const int start = static_cast<int>(k) * kQuietBlock, end = start + kQuietBlock;
  // The first and the last value of a block whose values go one way are its extremes (up to the
  // sign of a zero, which the test does not see).
  const bool rises = (s->yOrder[k] & kBlockRises) != 0;
  if (away(from == start ? (rises ? s->yLow[k] : s->yHigh[k]) : ys[from])) return from;
  // From a value within the pixel the values go one way: those within it come first, then only
  // ones beyond it. Within at the block's end, all are.
  if (!away(rises ? s->yHigh[k] : s->yLow[k])) return to;
  int lo = from, hi = end - 1;  // within at lo, beyond at hi
  const int guess = std::clamp(GuessCrossing(s, k, lastDrawnY, pixelY), lo + 1, hi);
  // Outwards from the guess by steps that double, until the first one beyond lies between lo and
  // hi; then halving.
  if (away(ys[guess])) {
    hi = guess;
    for (int step = 1; hi - step > lo; step *= 2) {
      if (!away(ys[hi - step])) {
        lo = hi - step;
        break;
      }
      hi -= step;
    }
  } else {
    lo = guess;
    for (int step = 1; lo + step < hi; step *= 2) {
      if (away(ys[lo + step])) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  }
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (away(ys[mid])) hi = mid;
    else lo = mid;
  }
  return std::min(hi, to);
}

namespace {

// Whether every X of block k lies inside the view and the clip limits, and whether the whole
// block is quiet: every value of the block lies between its extremes, so the extremes passing
// the test mean every point does (the difference to the last value drawn rounds monotonically).
// A block with a NaN has NaN extremes, which fail both.
inline bool BlockXInside(const QuietSummary* s, std::size_t k, const QuietBounds& b) {
  return s->xLow[k] >= b.axisXMin && s->xHigh[k] <= b.axisXMax && s->xLow[k] >= b.clipXMin && s->xHigh[k] <= b.clipXMax;
}
inline bool BlockYInside(const QuietSummary* s, std::size_t k, const QuietBounds& b) {
  return s->yLow[k] >= b.axisYMin && s->yHigh[k] <= b.axisYMax && s->yLow[k] >= b.clipYMin && s->yHigh[k] <= b.clipYMax;
}
inline bool BlockYQuiet(const QuietSummary* s, std::size_t k, const QuietBounds& b, double lastDrawnY, double pixelY) {
  return BlockYInside(s, k, b) && s->yHigh[k] - lastDrawnY <= pixelY && lastDrawnY - s->yLow[k] <= pixelY;
}
// Whether only the distance to the last value drawn decides where in block k the walk stops, and
// the block's Y go one way (FirstAwayInOrderedBlock finds the stop).
inline bool BlockOrderedInside(const QuietSummary* s, std::size_t k, const QuietBounds& b) {
  return s->yOrder[k] != 0 && BlockYInside(s, k, b);
}

// A loud point is drawn, and the walk looks on from the point after it with it as the last point
// drawn. The block where that look will stop is found now by the extremes (from the next block
// on, a few hundred at most), and its values are asked for: they are on their way from memory
// while the point is drawn and the rest of its own block is walked, where the walk would
// otherwise wait for them (over a smooth trace, where a point is drawn each few blocks, that wait
// is most of the drawing). Only a guess: the walk reads what it reads whatever comes of it.
inline void AskForNextLoudBlock(const QuietSummary* s, const double* xs, const double* ys, int loud,
                                const QuietBounds& b, double pixelY) {
  constexpr std::size_t kAhead = 256;
  const double last = ys[loud];
  const std::size_t blocks = static_cast<std::size_t>(s->n / kQuietBlock);
  const std::size_t first = static_cast<std::size_t>(loud / kQuietBlock) + 1;
  for (std::size_t k = first; k < blocks && k < first + kAhead; ++k) {
    const bool xInside = BlockXInside(s, k, b);
    if (xInside && BlockYQuiet(s, k, b, last, pixelY)) continue;
    const int at = static_cast<int>(k) * kQuietBlock;
    // Of a block whose values go one way only the line where they leave the pixel is read.
    if (xInside && BlockOrderedInside(s, k, b)) {
      const int guess = GuessCrossing(s, k, last, pixelY);
      AskForPoints(nullptr, ys, guess, guess + 1);
    } else {
      AskForPoints(xInside ? nullptr : xs, ys, at, at + kQuietBlock);
    }
    return;
  }
}

}  // namespace

int SkipQuietPoints(const double* xs, const double* ys, int from, int to, const QuietBounds& b, double lastDrawnY,
                    double pixelY, const QuietSummary* s) {
  if (s && (s->xs != xs || s->ys != ys || to > s->n)) s = nullptr;
  int i = from;
  while (i < to) {
    // The block holding i, from i on: a walk that starts or goes on inside a block (as it does
    // after every point drawn) is passed over to the block's end too when the whole block is
    // quiet, since the points from i on are some of its points.
    const int blockEnd = i - i % kQuietBlock + kQuietBlock;
    if (s && blockEnd <= to) {
      const std::size_t k = static_cast<std::size_t>(i / kQuietBlock);
      const bool xQuiet = BlockXInside(s, k, b);
      if (xQuiet && BlockYQuiet(s, k, b, lastDrawnY, pixelY)) {
        i = blockEnd;
        continue;
      }
      const bool ordered = xQuiet && BlockOrderedInside(s, k, b);
      if (i % kQuietBlock == 0 && !ordered) AskForPoints(xQuiet ? nullptr : xs, ys, i, blockEnd);
      if (xQuiet) {
        // Every X of the block passes (a block with a NaN has NaN extremes and is not here): only
        // Y decides where the walk stops.
        const int stop = ordered ? FirstAwayInOrderedBlock(s, k, ys, i, blockEnd, lastDrawnY, pixelY)
                                 : FirstLoudY(ys, i, blockEnd, b, lastDrawnY, pixelY);
        if (stop < blockEnd) {
          AskForNextLoudBlock(s, xs, ys, stop, b, pixelY);
          return stop;
        }
        i = blockEnd;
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
