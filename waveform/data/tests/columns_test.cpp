// Rows put into a ColumnSink in pieces of any size come out as whole columns at the positions it
// gives, for small loads (written as they fill) and for large ones (aligned columns written by
// the helper while the next buffer fills).
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

#include "data/columns.h"
#include "test_support.h"

using namespace wv;

namespace {

class ColumnSinkTest : public StoreTest {};

// The value of row r at double d of the row.
double Cell(std::int64_t r, int d) { return static_cast<double>(r) * 16 + d + 0.5; }

struct SinkCase {
  const char* what;
  std::int64_t points;
  std::vector<std::int64_t> pieces;  // row counts put in turn, the last repeated until all are put
};

TEST_F(ColumnSinkTest, PiecesOfAnySizeBecomeWholeColumns) {
  // A row: d0 d1 (d2 d3) d4 d5 (d6 d7); columns taken out of order, real and (re, im) pairs.
  const std::vector<ColumnSpec> specs = {{4, 1}, {0, 1}, {2, 2}, {6, 2}, {1, 1}};
  constexpr int kRowDoubles = 8;
  const SinkCase cases[] = {
      {"small, one piece", 5, {5}},
      {"small, single rows", 37, {1}},
      {"large, pieces across every buffer's end", 2'500'001, {7, 1000, 600'000, 99'999}},
      {"large, pieces of one buffer and a half", 1'500'000, {393'216}},
  };
  std::vector<double> rows;
  for (const SinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ClearDataClass(0), 1);
    ColumnSink sink;
    ASSERT_TRUE(sink.Begin(0, specs, c.points, true));
    std::int64_t r = 0;
    for (std::size_t k = 0; r < c.points; ++k) {
      std::int64_t n = std::min(c.pieces[std::min(k, c.pieces.size() - 1)], c.points - r);
      rows.resize(static_cast<std::size_t>(n) * kRowDoubles);
      for (std::int64_t i = 0; i < n; ++i)
        for (int d = 0; d < kRowDoubles; ++d) rows[static_cast<std::size_t>(i * kRowDoubles + d)] = Cell(r + i, d);
      ASSERT_TRUE(sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), kRowDoubles * 8, n));
      r += n;
    }
    // No more rows than were begun.
    EXPECT_FALSE(sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), kRowDoubles * 8, 1));
    std::vector<double> column;
    for (std::size_t k = 0; k < specs.size(); ++k) {
      int w = specs[k].width;
      column.assign(static_cast<std::size_t>(c.points * w), -1);
      ASSERT_EQ(ReadClassFileAt(0, sink.Position(static_cast<int>(k)), column.data(), c.points * w * 8), 1);
      std::int64_t wrong = 0, first = -1;
      for (std::int64_t p = 0; p < c.points; ++p)
        for (int e = 0; e < w; ++e)
          if (column[static_cast<std::size_t>(p * w + e)] != Cell(p, specs[k].offset + e) && wrong++ == 0) first = p;
      EXPECT_EQ(wrong, 0) << "column " << k << ", first wrong point " << first;
      // A big real column's block extremes are those of its values as written (by the helper on
      // large loads), each block rising here from its first value to its last.
      std::unique_ptr<BlockExtremes> e(sink.TakeExtremes(static_cast<int>(k)));
      if (w != 1 || c.points < kBlockExtremesPoints) {
        EXPECT_EQ(e, nullptr) << "column " << k;
        continue;
      }
      ASSERT_NE(e, nullptr) << "column " << k;
      EXPECT_TRUE(e->rising);
      for (std::int64_t b = 0; b < c.points / kValueBlock; ++b)
        ASSERT_TRUE(e->low[b] == column[static_cast<std::size_t>(b * kValueBlock)] &&
                    e->high[b] == column[static_cast<std::size_t>(b * kValueBlock + kValueBlock - 1)])
            << "column " << k << ", block " << b;
    }
  }
}

// A write that fails, on the helper's side of a large load as in a small one, fails the Put that
// hands over (or waits for) the buffer: the load is never reported as done.
TEST_F(ColumnSinkTest, AFailedWriteFailsThePut) {
  const std::vector<ColumnSpec> specs = {{0, 1}, {1, 1}};
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
  for (std::int64_t points : {std::int64_t{100'000}, std::int64_t{6'000'000}}) {
    SCOPED_TRACE(points);
    ASSERT_EQ(ClearDataClass(0), 1);
    struct rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(points * 16 / 2);  // room for about half the values
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    ColumnSink sink;
    ASSERT_TRUE(sink.Begin(0, specs, points));
    std::vector<double> rows(2 * 65536, 1.0);
    bool all = true;
    for (std::int64_t r = 0; r < points && all; r += 65536)
      all = sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), 16, std::min<std::int64_t>(65536, points - r));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(all);
  }
  std::signal(SIGXFSZ, oldSignal);
}

}  // namespace
