#include "data/blockextremes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/hugepages.h"

namespace {

// The extremes of one whole block as a walk from its first value keeps them (std::min and
// std::max keep the first of equal values); whether it holds a NaN.
bool WalkBlock(const double* v, double* low, double* high) {
  double lo = v[0], hi = v[0];
  bool nan = false;
  for (int j = 0; j < kValueBlock; ++j) {
    nan |= std::isnan(v[j]);
    lo = std::min(lo, v[j]);
    hi = std::max(hi, v[j]);
  }
  *low = lo;
  *high = hi;
  return nan;
}

}  // namespace

// Two values at a time, in four lanes of their own (each min or max waits for the one before it
// in its lane only). Without a NaN the lowest and highest values are the walk's (WalkBlock's);
// only a zero may differ, in its sign (the walk keeps the first zero, the lanes may not), so a
// block whose extreme is a zero is walked.
bool SummariseBlock(const double* v, double* low, double* high) {
#if defined(__SSE2__)
  static_assert(kValueBlock % 8 == 0);
  __m128d lo0 = _mm_loadu_pd(v), lo1 = _mm_loadu_pd(v + 2), lo2 = _mm_loadu_pd(v + 4), lo3 = _mm_loadu_pd(v + 6);
  __m128d hi0 = lo0, hi1 = lo1, hi2 = lo2, hi3 = lo3;
  // (Unordered pairs: a NaN in either makes it true.)
  __m128d nan0 = _mm_cmpunord_pd(lo0, lo1), nan1 = _mm_cmpunord_pd(lo2, lo3);
  for (int j = 8; j < kValueBlock; j += 8) {
    const __m128d x0 = _mm_loadu_pd(v + j), x1 = _mm_loadu_pd(v + j + 2);
    const __m128d x2 = _mm_loadu_pd(v + j + 4), x3 = _mm_loadu_pd(v + j + 6);
    lo0 = _mm_min_pd(lo0, x0);
    lo1 = _mm_min_pd(lo1, x1);
    lo2 = _mm_min_pd(lo2, x2);
    lo3 = _mm_min_pd(lo3, x3);
    hi0 = _mm_max_pd(hi0, x0);
    hi1 = _mm_max_pd(hi1, x1);
    hi2 = _mm_max_pd(hi2, x2);
    hi3 = _mm_max_pd(hi3, x3);
    nan0 = _mm_or_pd(nan0, _mm_cmpunord_pd(x0, x1));
    nan1 = _mm_or_pd(nan1, _mm_cmpunord_pd(x2, x3));
  }
  if (_mm_movemask_pd(_mm_or_pd(nan0, nan1)) != 0) return true;
  __m128d lo = _mm_min_pd(_mm_min_pd(lo0, lo1), _mm_min_pd(lo2, lo3));
  __m128d hi = _mm_max_pd(_mm_max_pd(hi0, hi1), _mm_max_pd(hi2, hi3));
  lo = _mm_min_pd(lo, _mm_unpackhi_pd(lo, lo));
  hi = _mm_max_pd(hi, _mm_unpackhi_pd(hi, hi));
  *low = _mm_cvtsd_f64(lo);
  *high = _mm_cvtsd_f64(hi);
  if (*low != 0 && *high != 0) return false;
#endif
  return WalkBlock(v, low, high);
}

unsigned char BlockOrder(const double* v) {
#if defined(__SSE2__)
  // Each value against the one before it (ordered comparisons: NaN fails both), two steps at a
  // time in two lanes: each pair of values against the pair one value on, made by a shuffle of
  // two loads rather than loaded again.
  const __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
  __m128d ge0 = all, le0 = all, ge1 = all, le1 = all;
  __m128d a = _mm_loadu_pd(v);
  for (int j = 0; j < kValueBlock - 4; j += 4) {
    const __m128d c = _mm_loadu_pd(v + j + 2), d = _mm_loadu_pd(v + j + 4);
    const __m128d b = _mm_shuffle_pd(a, c, 1), e = _mm_shuffle_pd(c, d, 1);  // (v[j+1], v[j+2]), (v[j+3], v[j+4])
    ge0 = _mm_and_pd(ge0, _mm_cmpge_pd(b, a));
    le0 = _mm_and_pd(le0, _mm_cmple_pd(b, a));
    ge1 = _mm_and_pd(ge1, _mm_cmpge_pd(e, c));
    le1 = _mm_and_pd(le1, _mm_cmple_pd(e, c));
    a = d;
  }
  // The last three steps: from v[60] to v[63].
  const __m128d c = _mm_loadu_pd(v + kValueBlock - 2), b = _mm_shuffle_pd(a, c, 1);
  ge0 = _mm_and_pd(ge0, _mm_cmpge_pd(b, a));
  le0 = _mm_and_pd(le0, _mm_cmple_pd(b, a));
  const double last = v[kValueBlock - 1], before = v[kValueBlock - 2];
  const bool up = _mm_movemask_pd(_mm_and_pd(ge0, ge1)) == 3 && last >= before;
  const bool down = _mm_movemask_pd(_mm_and_pd(le0, le1)) == 3 && last <= before;
#else
  bool up = true, down = true;
  for (int j = 1; j < kValueBlock; ++j) {
    up = up && v[j] >= v[j - 1];
    down = down && v[j] <= v[j - 1];
  }
#endif
  return static_cast<unsigned char>((up ? kBlockRises : 0) | (down ? kBlockFalls : 0));
}

// Whether no value of the block falls below the one before it (`before` for the first).
bool BlockRises(const double* v, double before) { return v[0] >= before && (BlockOrder(v) & kBlockRises) != 0; }

BlockExtremes::~BlockExtremes() { std::free(low); }

void BlockExtremesMaker::Begin(std::int64_t points) {
  made_.reset();
  pieceValues_ = 0;
  pieces_.clear();
  taken_ = 0;
  inBlock_ = 0;
  nan_ = false;
  if (points < kBlockExtremesPoints) return;
  const std::int64_t blocks = points / kValueBlock;
  auto* e = new (std::nothrow) BlockExtremes;
  if (!e) return;
  made_.reset(e);
  const auto count = static_cast<std::size_t>(blocks);
  e->low = static_cast<double*>(
      plat::memory::AllocateHugeBlock(2 * count * sizeof(double) + count, plat::memory::kHugePage));
  if (!e->low) {
    made_.reset();
    return;
  }
  e->high = e->low + blocks;
  e->order = reinterpret_cast<unsigned char*>(e->high + blocks);
  e->points = points;
  e->rising = true;
}

void BlockExtremesMaker::TakeOne(double v) {
  BlockExtremes& e = *made_;
  e.rising = e.rising && (taken_ == 0 ? !std::isnan(v) : v >= last_);
  if (inBlock_ == 0) {
    low_ = high_ = v;
    nan_ = false;
    order_ = std::isnan(v) ? 0 : kBlockRises | kBlockFalls;
  } else {
    if (!(v >= last_)) order_ &= static_cast<unsigned char>(~kBlockRises);
    if (!(v <= last_)) order_ &= static_cast<unsigned char>(~kBlockFalls);
  }
  last_ = v;
  nan_ |= std::isnan(v);
  low_ = std::min(low_, v);
  high_ = std::max(high_, v);
  ++taken_;
  if (++inBlock_ == kValueBlock) {
    const std::int64_t k = taken_ / kValueBlock - 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    e.low[k] = nan_ ? nan : low_;
    e.high[k] = nan_ ? nan : high_;
    e.order[k] = order_;
    inBlock_ = 0;
  }
}

void BlockExtremesMaker::Take(const double* values, std::int64_t n) {
  if (!made_) return;
  if (pieceValues_ > 0) {  // taken in pieces: none
    made_.reset();
    return;
  }
  BlockExtremes& e = *made_;
  if (n > e.points - taken_) {  // more than were begun: none
    made_.reset();
    return;
  }
  std::int64_t i = 0;
  // Up to a block's start one value at a time, then whole blocks, then the rest.
  while (i < n && (inBlock_ != 0 || taken_ == 0)) TakeOne(values[i++]);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (; i + kValueBlock <= n; i += kValueBlock) {
    const double* v = values + i;
    const std::int64_t k = taken_ / kValueBlock;
    if (SummariseBlock(v, &e.low[k], &e.high[k])) e.low[k] = e.high[k] = nan;
    e.order[k] = BlockOrder(v);
    e.rising = e.rising && v[0] >= last_ && (e.order[k] & kBlockRises) != 0;
    last_ = v[kValueBlock - 1];
    taken_ += kValueBlock;
  }
  while (i < n) TakeOne(values[i++]);
}

bool BlockExtremesMaker::SplitIntoPieces(std::int64_t pieceValues) {
  if (!made_) return false;
  if (taken_ != 0 || pieceValues <= 0 || pieceValues % kValueBlock != 0) {
    made_.reset();
    return false;
  }
  try {
    pieces_.assign(static_cast<std::size_t>((made_->points + pieceValues - 1) / pieceValues), PieceEnds());
  } catch (const std::bad_alloc&) {
    made_.reset();
    return false;
  }
  pieceValues_ = pieceValues;
  return true;
}

void BlockExtremesMaker::TakePiecePart(std::int64_t piece, std::int64_t at, const double* values, std::int64_t n) {
  if (!made_ || pieceValues_ == 0 || piece < 0 || piece >= static_cast<std::int64_t>(pieces_.size())) return;
  BlockExtremes& e = *made_;
  PieceEnds& ends = pieces_[static_cast<std::size_t>(piece)];
  const std::int64_t first = piece * pieceValues_;
  const std::int64_t size = PieceSize(piece);
  // Only the whole piece is taken, its parts in order; one cut short leaves its note untaken, and
  // Finish makes none.
  if (ends.took < 0) return;
  if (n <= 0 || at != ends.took || at + n > size || (at + n < size && n % kValueBlock != 0)) {
    ends.took = -1;
    return;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first block's rise is checked from its own first value (false for a NaN); the rise from
  // the piece before is checked by Finish.
  bool rising = at == 0 ? true : ends.rising;
  double last = at == 0 ? values[0] : ends.last;
  std::int64_t i = 0;
  for (; i + kValueBlock <= n; i += kValueBlock) {
    const double* v = values + i;
    const std::int64_t k = (first + at + i) / kValueBlock;
    if (SummariseBlock(v, &e.low[k], &e.high[k])) e.low[k] = e.high[k] = nan;
    e.order[k] = BlockOrder(v);
    rising = rising && (e.order[k] & kBlockRises) != 0 && v[0] >= last;
    last = v[kValueBlock - 1];
  }
  // A part block at the column's end has no extremes; its values still count for the rise.
  for (; i < n; ++i) {
    rising = rising && values[i] >= last;
    last = values[i];
  }
  if (at == 0) ends.first = values[0];
  ends.last = last;
  ends.rising = rising;
  ends.took = at + n;
}

std::int64_t BlockExtremesMaker::PieceSize(std::int64_t piece) const {
  return std::min(pieceValues_, made_->points - piece * pieceValues_);
}

BlockExtremes* BlockExtremesMaker::Finish() {
  if (made_ && pieceValues_ > 0) {
    // The pieces' notes in order: the walk's rise is each piece's own and every step from one
    // piece's last value to the next one's first (NaN fails each comparison).
    bool rising = true;
    for (std::size_t p = 0; p < pieces_.size() && made_; ++p) {
      const PieceEnds& ends = pieces_[p];
      if (ends.took != PieceSize(static_cast<std::int64_t>(p))) made_.reset();
      else rising = rising && ends.rising && (p == 0 || ends.first >= pieces_[p - 1].last);
    }
    if (made_) {
      made_->rising = rising;
      taken_ = made_->points;
    }
  }
  if (!made_ || taken_ != made_->points) {
    made_.reset();
    return nullptr;
  }
  return made_.release();
}
