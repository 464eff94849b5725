// Thin drawing of a dense trace decides point by point whether a point is drawn, and that
// depends on the last point drawn: one long chain. Over a stretch whose points all lie inside the
// view the chain is cut into pieces walked by several threads at once. Each piece but the first
// starts from a guess (a point a little before it taken as drawn) and walks up to its start
// without drawing; where the state it reaches there is the state the piece before ends in, the
// two chains are one from there on. A piece whose guess did not meet is walked again from the
// state the piece before really ends in. The lines are then drawn in the trace's order.
#pragma once
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/wintypes.h"
#include "viewer/quietrun.h"

// Where thin drawing stands between two points of a stretch inside the view.
struct SplitWalkState {
  double lastDrawnY = 0;  // the value of the last point drawn
  int skipped = -1;       // the point passed over last, drawn before the next line (-1 none)
  int drawn = -1;         // the last point of the stretch drawn (-1 none yet)
  POINT pen{0, 0};        // where the pen stands, in device units
};

// The first X of xs[lo, to) for which inRun is false, where inRun is true for the X of a first
// stretch of them and false for every X after it (a run of points in one pixel column: X never
// falls). Columns of a trace take about as many points each, so the search starts at `guess`,
// where the run would end if it took as many as the one before, and widens from there: a few
// reads next to the points a walk reads anyway, where a search of the whole stretch would read a
// page far away at each step (the first read of each of which costs the most).
template <typename InRun>
int RunEnd(const double* xs, int lo, int to, long long guess, const InRun& inRun) {
  int hi = to;  // the end lies in [lo, hi]
  if (guess >= lo && guess < to) {
    const int p = static_cast<int>(guess);
    if (inRun(xs[p])) {
      lo = p + 1;
      for (long long step = 1; lo + step < to; step *= 2) {
        const int q = static_cast<int>(lo + step);
        if (!inRun(xs[q])) {
          hi = q;
          break;
        }
        lo = q + 1;
      }
    } else {
      hi = p;
      for (long long step = 1; hi - step >= lo; step *= 2) {
        const int q = static_cast<int>(hi - step);
        if (inRun(xs[q])) {
          lo = q + 1;
          break;
        }
        hi = q;
      }
    }
  }
  return static_cast<int>(std::partition_point(xs + lo, xs + hi, inRun) - xs);
}

// The first point from `from` (up to `limit`) that does not lie inside the view and the clip
// limits (NaN does not). X must never fall (the summary, if any, must be of these arrays).
int InViewStretchEnd(const double* xs, const double* ys, int from, int limit, const QuietBounds& view,
                     const QuietSummary* summary);

// Walks points [from, to) of a stretch inside the view (InViewStretchEnd) as thin drawing does,
// from `state`, with the lines of each piece gathered: the rows a run of lines along one pixel
// column passes are kept as its lowest, highest and last (the same pixels for a thin solid pen of
// one colour drawn without a raster operation, and only then). Then hands the pieces in order to
// `draw` (the lines, and how many points the piece had) until it returns false. False, with
// nothing handed over and `state` as it was, when the stretch is not split: too short, mostly
// quiet by the summary (most of its blocks span less than a pixel: the walk in order passes over
// them whole), no helper threads, no room.
bool SplitThinWalk(const double* xs, const double* ys, int from, int to, double pixelY,
                   const QuietSummary* summary, SplitWalkState* state,
                   const std::function<bool(const POINT* points, int count, int walked)>& draw);

// A stretch of a trace inside the view that thin drawing will walk from `start`, and the block
// extremes of its arrays: from `from` to InViewStretchEnd(xs, ys, from, limit, view, summary),
// found with the walk (`to`, as the walk found it).
struct StretchAhead {
  const double* xs;
  const double* ys;
  const QuietSummary* summary;
  int from, limit;
  QuietBounds view;
  double pixelY;
  SplitWalkState start;
  int to = -1;
};
// A mostly quiet stretch cannot be cut into pieces (walks from two states stay out of step), but
// the stretches of two traces can be walked at once. Walks those of these that SplitThinWalk
// would walk in order (long, mostly quiet by the summary), side by side on the helper threads,
// and keeps their lines until the next call: SplitThinWalk of one of them, from its very state,
// then hands those over instead of walking it. The arrays must stay as they are until this
// returns (it returns when all are walked). With `meanwhile`, it returns at once where the helper
// threads can take them all, and the caller may draw what does not depend on them; the arrays
// must then stay as they are until FinishStretchesAhead (or anything else here) returns.
void WalkStretchesAhead(const std::vector<StretchAhead>& stretches, bool meanwhile = false);
// Returns when the stretches walked meanwhile are walked.
void FinishStretchesAhead();
// InViewStretchEnd(xs, ys, from, limit, view, summary), taken from the walk of a stretch walked
// ahead from there where there is one (the same arrays, view and summary): the drawing is saved a
// pass over the block extremes.
int StretchEnd(const double* xs, const double* ys, int from, int limit, const QuietBounds& view,
               const QuietSummary* summary);
// True when a stretch of these arrays was walked ahead from `from`, being mostly quiet
// (SplitThinWalk from there, from its state, hands its lines over).
bool WalkedAheadFrom(const double* xs, const double* ys, int from);
// Drops the lines kept: they hold for the view they were walked in only.
void ForgetStretchesAhead();
// How many stretches walked ahead were handed over (counted on, for tests).
extern long long gStretchesAheadTaken;

// Stretches shorter than this are walked in order. Tests make pieces small, and the guesses
// short (0: a piece's guess is the point just before it), to split small traces at many places.
extern int gSplitWalkMinPoints;
extern int gSplitWalkPiece;   // points a piece has; 0: by the number of threads
extern int gSplitWalkWarmUp;  // points walked before a piece to find its state
extern int gSplitWalk;        // 0: never split (tests compare with the walk in order)
// A stretch fewer of whose blocks than this (percent) span a pixel or more is walked in order
// (tests: 0, split whatever the values).
extern int gSplitWalkLoudPercent;
// How many pieces the split walks had, how many of them were walked again, and how many of those
// in parts of their own (counted on).
extern long long gSplitWalkPieces, gSplitWalkRewalked, gSplitWalkRewalkedInParts;
