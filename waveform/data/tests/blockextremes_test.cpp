// The block extremes a column's values get while they are stored are those of a walk over each
// block from its first value, bit for bit (the sign of a zero included), whatever the sizes of
// the pieces the values come in (in order, or whole blocks a piece in any order on several
// threads), with NaNs, infinities and zeros of both signs where blocks and pieces meet; and
// whether the values never fall, and which way each block goes, are the walk's too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "data/blockextremes.h"

namespace {

// The reference: each whole block walked from its first value, std::min and std::max keeping the
// first of equal values; rising while no value is below the one before it and the first is a
// number.
struct Walked {
  std::vector<double> low, high;
  std::vector<unsigned char> order;  // no step down: kBlockRises; no step up: kBlockFalls
  bool rising = true;
};

Walked Walk(const std::vector<double>& v) {
  Walked w;
  const std::size_t blocks = v.size() / kValueBlock;
  for (std::size_t k = 0; k < blocks; ++k) {
    const double* b = v.data() + k * kValueBlock;
    double lo = b[0], hi = b[0];
    bool nan = false;
    for (int j = 0; j < kValueBlock; ++j) {
      nan = nan || std::isnan(b[j]);
      lo = std::min(lo, b[j]);
      hi = std::max(hi, b[j]);
    }
    w.low.push_back(nan ? std::nan("") : lo);
    w.high.push_back(nan ? std::nan("") : hi);
    bool up = !nan, down = !nan;
    for (int j = 1; j < kValueBlock; ++j) {
      up = up && b[j] >= b[j - 1];
      down = down && b[j] <= b[j - 1];
    }
    w.order.push_back(static_cast<unsigned char>((up ? kBlockRises : 0) | (down ? kBlockFalls : 0)));
  }
  w.rising = !std::isnan(v[0]);
  for (std::size_t i = 1; i < v.size(); ++i) w.rising = w.rising && v[i] >= v[i - 1];
  return w;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void ExpectWalked(BlockExtremes* made, const Walked& w, std::int64_t n, const char* what) {
  std::unique_ptr<BlockExtremes> e(made);
  ASSERT_NE(e, nullptr) << what;
  EXPECT_EQ(e->points, n);
  EXPECT_EQ(e->rising, w.rising) << what;
  for (std::size_t k = 0; k < w.low.size(); ++k) {
    ASSERT_TRUE(SameBits(e->low[k], w.low[k])) << what << ": block " << k << " low " << e->low[k];
    ASSERT_TRUE(SameBits(e->high[k], w.high[k])) << what << ": block " << k << " high " << e->high[k];
    ASSERT_EQ(e->order[k], w.order[k]) << what << ": block " << k;
  }
}

TEST(BlockExtremes, AreThoseOfAWalkOverEachBlockWhateverThePieces) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  constexpr int n = 2 * static_cast<int>(kBlockExtremesPoints) + 37;  // a part block at the end
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> set;  // over a slow rise
  } cases[] = {
      {"plain rise", {}},
      {"NaN at block edges", {{63, nan}, {64, nan}, {128 * 64 - 1, nan}}},
      {"NaN first", {{0, nan}}},
      {"NaN in the part block only", {{n - 3, nan}}},
      {"zeros of both signs as extremes", {{64, 0.0}, {65, -0.0}, {128, -0.0}, {129, 0.0}, {192, -0.0}, {255, 0.0}}},
      {"a block of zeros", {}},
      {"infinities", {{300, inf}, {301, -inf}, {640, -inf}}},
      {"a fall at a block edge", {{64 * 70, 0.0}}},
      {"a fall in the part block", {{n - 1, -1.0}}},
      {"equal values", {}},
      {"falling blocks", {}},
      {"a NaN, a lowest and a highest value at each place of a block", {}},
  };
  for (const Case& c : cases) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = 1 + i * 1e-3;
    if (std::strcmp(c.what, "a block of zeros") == 0)
      for (int i = 512; i < 640; ++i) v[i] = (i % 3 == 0) ? -0.0 : 0.0;
    if (std::strcmp(c.what, "equal values") == 0) std::fill(v.begin(), v.end(), 2.5);
    if (std::strcmp(c.what, "falling blocks") == 0)  // blocks 3 and 4 fall, the one after them does not
      for (int i = 3 * 64; i < 5 * 64 + 10; ++i) v[i] = 9 - i * 1e-3;
    if (std::strcmp(c.what, "a NaN, a lowest and a highest value at each place of a block") == 0)
      for (int j = 0; j < kValueBlock; ++j) {
        v[(10 + j) * kValueBlock + j] = nan;                            // blocks 10 to 73
        v[(80 + j) * kValueBlock + j] = -5;                             // blocks 80 to 143
        v[(80 + j) * kValueBlock + (kValueBlock - 1 - j)] = 50 + j;
      }
    for (auto [at, value] : c.set) v[at] = value;
    const Walked w = Walk(v);
    // One piece; pieces of odd sizes that start and end inside blocks; single values, then blocks.
    for (const std::vector<int>& pieces : {std::vector<int>{n}, std::vector<int>{1, 63, 65, 127, 4097, 3},
                                           std::vector<int>{1}, std::vector<int>{64, 1, 64 * 9}}) {
      BlockExtremesMaker maker;
      maker.Begin(n);
      int at = 0;
      for (std::size_t k = 0; at < n; ++k) {
        const int size = std::min(pieces[std::min(k, pieces.size() - 1)], n - at);
        maker.Take(v.data() + at, size);
        at += size;
      }
      ExpectWalked(maker.Finish(), w, n, c.what);
    }
    // Whole blocks a piece, taken in no order on several threads: a block a piece, pieces that
    // end where the fall at a block edge is (64 * 70) and where a NaN is the last value (128 * 64),
    // and pieces of the part block's column end; each piece whole, or in parts of one block or of
    // three (the last part the rest).
    for (auto [pieceValues, partValues] : {std::pair<std::int64_t, std::int64_t>{64, 0}, {64 * 70, 0}, {128 * 64, 0},
                                           {65536, 0}, {64 * 70, 64}, {65536, 3 * 64}}) {
      SCOPED_TRACE(testing::Message() << pieceValues << " a piece, parts of " << partValues);
      BlockExtremesMaker maker;
      maker.Begin(n);
      ASSERT_TRUE(maker.SplitIntoPieces(pieceValues));
      const std::int64_t pieces = (n + pieceValues - 1) / pieceValues;
      // Plain copies for the lambda: not every compiler lets one capture a structured binding.
      auto take = [&, pieceValues = pieceValues, partValues = partValues](std::int64_t from, std::int64_t step) {
        for (std::int64_t p = pieces - 1 - from; p >= 0; p -= step) {
          const double* piece = v.data() + p * pieceValues;
          const std::int64_t size = std::min<std::int64_t>(pieceValues, n - p * pieceValues);
          if (partValues == 0) maker.TakePiece(p, piece, size);
          for (std::int64_t at = 0; partValues > 0 && at < size; at += partValues)
            maker.TakePiecePart(p, at, piece + at, std::min(partValues, size - at));
        }
      };
      std::vector<std::thread> threads;
      for (int t = 1; t < 3; ++t) threads.emplace_back(take, t, 3);
      take(0, 3);
      for (std::thread& t : threads) t.join();
      ExpectWalked(maker.Finish(), w, n, c.what);
    }
  }
}

// Taken in pieces, a column gets extremes only when the pieces are whole blocks, every piece is
// taken whole (its parts in order, each but the last of whole blocks), and nothing is taken in
// order besides.
TEST(BlockExtremes, NoneFromPiecesNotWholeNorAllTaken) {
  constexpr std::int64_t n = kBlockExtremesPoints + 100;
  std::vector<double> v(n, 1.0);
  BlockExtremesMaker odd;
  odd.Begin(n);
  EXPECT_FALSE(odd.SplitIntoPieces(100));
  EXPECT_EQ(odd.Finish(), nullptr);
  struct Case {
    const char* what;
    std::int64_t skip;       // the piece not taken, or -1
    std::int64_t shortBy;    // values the last piece is short of
    bool alsoInOrder;        // some values taken with Take too
    int parts = 0;           // piece 2 in parts: 1 with a block between two parts left out, 2 a first
                             // part not of whole blocks
  } cases[] = {{"a piece missing", 3, 0, false},
               {"the last piece cut short", -1, 1, false},
               {"taken in order too", -1, 0, true},
               {"a block between parts left out", -1, 0, false, 1},
               {"a part not of whole blocks", -1, 0, false, 2},
               {"all", -1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockExtremesMaker maker;
    maker.Begin(n);
    ASSERT_TRUE(maker.SplitIntoPieces(64 * 16));
    const std::int64_t pieces = (n + 64 * 16 - 1) / (64 * 16);
    for (std::int64_t p = 0; p < pieces; ++p) {
      if (p == c.skip) continue;
      std::int64_t count = std::min<std::int64_t>(64 * 16, n - p * 64 * 16);
      if (p == pieces - 1) count -= c.shortBy;
      const double* piece = v.data() + p * 64 * 16;
      if (p == 2 && c.parts == 1) {
        maker.TakePiecePart(p, 0, piece, 64 * 8);
        maker.TakePiecePart(p, 64 * 9, piece + 64 * 9, 64 * 7);
      } else if (p == 2 && c.parts == 2) {
        maker.TakePiecePart(p, 0, piece, 100);
        maker.TakePiecePart(p, 100, piece + 100, 64 * 16 - 100);
      } else {
        maker.TakePiece(p, piece, count);
      }
    }
    if (c.alsoInOrder) maker.Take(v.data(), 1);
    std::unique_ptr<BlockExtremes> e(maker.Finish());
    EXPECT_EQ(e != nullptr, std::strcmp(c.what, "all") == 0);
  }
}

TEST(BlockExtremes, NoneForASmallColumnNorForOneNotWhollyTaken) {
  std::vector<double> v(kBlockExtremesPoints + 1, 1.0);
  BlockExtremesMaker small;
  small.Begin(kBlockExtremesPoints - 1);
  small.Take(v.data(), kBlockExtremesPoints - 1);
  EXPECT_EQ(small.Finish(), nullptr);
  BlockExtremesMaker part;  // fewer values than begun
  part.Begin(kBlockExtremesPoints);
  part.Take(v.data(), kBlockExtremesPoints - 1);
  EXPECT_EQ(part.Finish(), nullptr);
  BlockExtremesMaker more;  // more values than begun
  more.Begin(kBlockExtremesPoints);
  more.Take(v.data(), kBlockExtremesPoints + 1);
  EXPECT_EQ(more.Finish(), nullptr);
  BlockExtremesMaker whole;
  whole.Begin(kBlockExtremesPoints);
  whole.Take(v.data(), kBlockExtremesPoints);
  std::unique_ptr<BlockExtremes> e(whole.Finish());
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->rising);
  EXPECT_EQ(e->low[0], 1.0);
}

}  // namespace
