// Thin drawing passes over every point that lies inside the plot and the clip limits and within
// a pixel of the last point drawn. A long run of such points is found here in one tight loop,
// with the very tests the drawing loop makes, so the lines drawn are the same as walking the
// points one by one.
#pragma once
#include <cstdlib>
#include <vector>

#include "data/blockextremes.h"

struct QuietBounds {
  double axisXMin, axisXMax, axisYMin, axisYMax;
  double clipXMin, clipXMax, clipYMin, clipYMax;
  bool operator==(const QuietBounds&) const = default;
};

// The lowest and highest X and Y of each block of kQuietBlock points of a trace's arrays, made
// once when the values are loaded; a block holding a NaN has NaN bounds, so it is never passed
// over whole. Whole blocks are tested against the bounds at once: rounding is monotonic, so when
// the block's extremes are within a pixel of the last value drawn, every value between them is.
constexpr int kQuietBlock = kValueBlock;
struct QuietSummary {
  const double* xs = nullptr;
  const double* ys = nullptr;
  int n = 0;
  // Each `blocks` long, in one block of memory (megabytes for a big trace, all of it written at
  // once: taken in huge pages, not cleared first).
  double* xLow = nullptr;
  double* xHigh = nullptr;
  double* yLow = nullptr;
  double* yHigh = nullptr;
  // Which way each block's Y go (kBlockRises, kBlockFalls, both or neither; neither where the
  // bounds are NaN).
  unsigned char* yOrder = nullptr;
  bool xRising = false;  // X never falls (and holds no NaN)

  QuietSummary() = default;
  QuietSummary(const QuietSummary&) = delete;
  QuietSummary& operator=(const QuietSummary&) = delete;
  ~QuietSummary() { std::free(extremes); }
  double* extremes = nullptr;  // the block the four arrays lie in
};
// Null when there is no room for it (the drawing then walks every point).
QuietSummary* BuildQuietSummary(const double* xs, const double* ys, int n);
// The same from the block extremes the store made of the vectors whose values xs and ys are (as
// they are stored, all n of them): X's bounds and Y's side by side, all four NaN where either
// block holds a NaN. Null when either has none of n points, or there is no room.
QuietSummary* QuietSummaryFromExtremes(const BlockExtremes* x, const BlockExtremes* y, const double* xs,
                                       const double* ys, int n);
// The first point of [from, to) whose Y is not within a pixel of lastDrawnY (NaN is not), or
// `to`: the thin drawing's test, in block k of the summary, whose Y go one way (yOrder), and from
// a point of it that is within. Where the Y only rise (or only fall) the points within a pixel
// are one run from `from`, so the first one beyond it is searched for, from where the block's
// extremes say the trace crosses the pixel's edge: one or two of the block's eight lines of
// memory are read where the test of each point reads them all.
int FirstAwayInOrderedBlock(const QuietSummary* s, std::size_t k, const double* ys, int from, int to,
                            double lastDrawnY, double pixelY);

// How many of the points [from, to) have X in [xLow, xHigh] and Y in [yLow, yHigh] (NaN has
// not), counted until more than `limit` are: then some count above `limit`. A whole block of the
// summary (of these arrays, or null) whose extremes lie inside counts all its points at once.
long long CountPointsInside(const double* xs, const double* ys, int from, int to, double xLow, double xHigh,
                            double yLow, double yHigh, long long limit, const QuietSummary* summary);

// The lowest and highest Y of the points [from, to) (at least one), whole blocks of the summary
// (of these values, or null) taken by their extremes: a pixel column of a dense trace drawn with
// every point is read a few values at its ends and its blocks' extremes between. False (and the
// extremes not to be used) when one of the values is not a number.
bool SpanOfValues(const QuietSummary* summary, const double* ys, int from, int to, double* low, double* high);
// How many pixel columns the drawing drew from their extremes (counted on, for tests).
extern long long gColumnSpansDrawn;

// Traces of at least this many points get a summary (the plot set-up makes it, and takes the
// trace's extents from it; the drawing uses it after).
constexpr int kQuietSummaryPoints = 1 << 16;
void FreeQuietSummary(void* summary);

// The first point from `from` up to (not including) `to` that thin drawing would not pass over
// with lastDrawnY as the last value drawn; `to` when it passes over all of them. The summary, if
// any, must be of these arrays.
int SkipQuietPoints(const double* xs, const double* ys, int from, int to, const QuietBounds& b, double lastDrawnY,
                    double pixelY, const QuietSummary* summary = nullptr);

// Right of the view, a segment whose two ends lie on one side of the middle height draws
// nothing (the drawing only moves its last point on). The first point from `from` (at least 1)
// up to `to` whose segment from the point before is not such a one; `to` when all are.
// The summary, if any, must be of these arrays.
int SkipHiddenRightPoints(const double* xs, const double* ys, int from, int to, double xMax, double yMiddle,
                          const QuietSummary* summary = nullptr);

// The summary of the trace being drawn (set around its drawing), and whether it is of these
// arrays with X never falling.
extern const QuietSummary* gQuietSummary;
bool XRisingSummary(const double* xs, const double* ys, int n);
// Whether the summary (may be null) is of these arrays with X never falling.
bool XRisingIn(const QuietSummary* summary, const double* xs, const double* ys, int n);

// Tests turn the fast walk off to compare the pictures with the point-by-point walk.
extern int gSkipQuietRuns;
