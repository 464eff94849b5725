// Rows put into a ColumnSink in pieces of any size come out as whole columns at the positions it
// gives, for small loads (written as they fill) and for large ones (aligned columns written by
// the helper while the next buffer fills).
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/columns.h"
#include "data/store.h"
#include "data/storeview.h"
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
      // A big column seen through a mapping (as the viewer draws it) shows the same values.
      if (w == 1 && c.points >= kMapVectorPoints) {
        DataVector* v = AddStoredDataVector(sink.Position(static_cast<int>(k)), static_cast<int>(c.points), "V(COL)",
                                            0, ANALYSIS_TRANSIENT, 0, 0, nullptr);
        ASSERT_NE(v, nullptr);
        const double* mapped = MapVectorValues(v);
        ASSERT_NE(mapped, nullptr) << "column " << k;
        EXPECT_EQ(std::memcmp(mapped, column.data(), static_cast<std::size_t>(c.points) * 8), 0) << "column " << k;
        ReleaseMappedVector(mapped);
      }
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
    // Room for about half the values of a lane (a big load puts each column in a file of its own).
    low.rlim_cur = static_cast<rlim_t>(points * 16 / 4);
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

// Rows of a file read on several threads (a large load) have the blocks of the files that hold
// their columns given before they are written: a load stopped after its first piece holds them
// all, and the files' sizes still grow only as values are written. Rows put by the reader (a
// count of points a text file only claims) and a small load take blocks only as they are written.
TEST_F(ColumnSinkTest, RowsOfALargeFileHaveTheirBlocksGivenBeforeTheyAreWritten) {
  {
    // Not every file system gives blocks ahead (the writes then take them as they come).
    const int probe = open(Path("probe.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(probe, 0);
    const bool gives = fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    close(probe);
    if (!gives) GTEST_SKIP() << "the test folder's file system gives no blocks ahead";
  }
  const std::vector<ColumnSpec> specs = {{0, 1}, {1, 2}, {3, 1}};
  constexpr std::int64_t kRowBytes = 4 * 8;
  struct Case {
    const char* what;
    std::int64_t points;
    bool fromFile;  // PutFile; else one piece through Put
    bool given;
  };
  const Case cases[] = {
      {"large, rows of a file", 3'000'000, true, true},  // 96 MB of columns
      {"large, rows put", 3'000'000, false, false},
      {"small, rows of a file", 1'000'000, true, false},  // 32 MB: read on the caller alone
  };
  std::vector<double> rows(static_cast<std::size_t>(3'000'000 * 4), 0.25);
  {
    std::ofstream out(Path("rows.bin"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size() * 8));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ClearDataClass(0), 1);
    ColumnSink sink;
    ASSERT_TRUE(sink.Begin(0, specs, c.points));
    // The files that hold the columns (the class file, or lanes of their own), as they are now.
    std::vector<int> files;
    std::int64_t sizeBefore = 0, blocksBefore = 0;
    for (std::size_t k = 0; k < specs.size(); ++k) {
      std::int64_t at = 0;
      const int fd = ClassFileAt(0, sink.Position(static_cast<int>(k)), c.points * specs[k].width * 8, &at);
      ASSERT_GE(fd, 0);
      if (std::find(files.begin(), files.end(), fd) != files.end()) continue;
      files.push_back(fd);
      struct stat st {};
      ASSERT_EQ(fstat(fd, &st), 0);
      sizeBefore += st.st_size;
      blocksBefore += st.st_blocks;
    }
    if (c.fromFile) {
      const int fd = open(Path("rows.bin").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      auto stop = [](std::int64_t, void*) { return false; };
      EXPECT_EQ(sink.PutFile(fd, 0, kRowBytes, stop, nullptr), ColumnSink::FileRows::Stopped);
      close(fd);
    } else {
      ASSERT_TRUE(sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), kRowBytes, 1000));
    }
    std::int64_t sizeAfter = 0, blocksAfter = 0;
    for (int fd : files) {
      struct stat st {};
      ASSERT_EQ(fstat(fd, &st), 0);
      sizeAfter += st.st_size;
      blocksAfter += st.st_blocks;
    }
    // (What was written before the stop may have grown the sizes; nothing else did.)
    EXPECT_LE(sizeAfter, sizeBefore + c.points * 4 * 8);
    const std::int64_t blocks = (blocksAfter - blocksBefore) * 512;
    if (c.given) {
      EXPECT_GE(blocks, c.points * 4 * 8);
    } else {
      EXPECT_LT(blocks, c.points * 4 * 8 / 2);
    }
  }
}

// A big load puts its columns in files of their own. Cleared, their room is written over by the
// next load (the store does not grow load after load) except where a mapping still shows the old
// values, which stay as they were; room no later load takes is given back.
TEST_F(ColumnSinkTest, ABigLoadWritesOverTheRoomOfTheOneBeforeButNotWhatAMappingShows) {
  const std::vector<ColumnSpec> specs = {{0, 1}, {1, 1}};
  auto value = [](double base, std::int64_t p, int column) { return column == 0 ? base + p : -(base + p); };
  // A load of `points` rows whose values start at base; the columns' positions.
  auto load = [&](double base, std::int64_t points, std::vector<std::int64_t>* positions) {
    ColumnSink sink;
    ASSERT_TRUE(sink.Begin(0, specs, points));
    std::vector<double> rows(2 * 65536);
    for (std::int64_t r = 0; r < points; r += 65536) {
      const std::int64_t n = std::min<std::int64_t>(65536, points - r);
      for (std::int64_t i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) rows[static_cast<std::size_t>(2 * i + c)] = value(base, r + i, c);
      ASSERT_TRUE(sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), 16, n));
    }
    *positions = {sink.Position(0), sink.Position(1)};
  };
  // How many of the column's values are not those of the load from base.
  auto wrongIn = [&](const double* values, double base, std::int64_t points, int column) {
    std::int64_t wrong = 0;
    for (std::int64_t p = 0; p < points; ++p) wrong += values[p] != value(base, p, column);
    return wrong;
  };
  auto wrongStored = [&](const std::vector<std::int64_t>& positions, double base, std::int64_t points) {
    std::vector<double> column(static_cast<std::size_t>(points));
    std::int64_t wrong = 0;
    for (int c = 0; c < 2; ++c) {
      if (ReadClassFileAt(0, positions[static_cast<std::size_t>(c)], column.data(), points * 8) != 1) return points;
      wrong += wrongIn(column.data(), base, points, c);
    }
    return wrong;
  };
  constexpr std::int64_t kBig = 4'200'000;  // 67 MB of columns
  std::vector<std::int64_t> first, next;
  ASSERT_EQ(ClearDataClass(0), 1);
  load(0, kBig, &first);
  DataVector* shown =
      AddStoredDataVector(first[1], static_cast<int>(kBig), "V(SHOWN)", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr);
  ASSERT_NE(shown, nullptr);
  const double* mapped = MapVectorValues(shown);
  ASSERT_NE(mapped, nullptr);
  ASSERT_EQ(ClearDataClass(0), 1);
  load(1e7, kBig, &next);
  EXPECT_EQ(wrongIn(mapped, 0, kBig, 1), 0);
  EXPECT_EQ(wrongStored(next, 1e7, kBig), 0);
  ReleaseMappedVector(mapped);
  const std::int64_t size = DataClassFileSize(0);
  EXPECT_GE(size, 2 * kBig * 8);
  for (double base : {2e7, 3e7}) {
    SCOPED_TRACE(base);
    ASSERT_EQ(ClearDataClass(0), 1);
    load(base, kBig, &next);
    EXPECT_EQ(wrongStored(next, base, kBig), 0);
    EXPECT_EQ(DataClassFileSize(0), size);
  }
  // Small loads take no lanes: the big ones' room is given back at the second clear.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ClearDataClass(0), 1);
    load(5, 1000, &next);
    EXPECT_EQ(wrongStored(next, 5, 1000), 0);
  }
  EXPECT_LT(DataClassFileSize(0), 1 << 20);
}

// Where no lane can be made (here the class file's folder has moved away), a big load keeps all
// its columns in the class file, each whole and none over another.
TEST_F(ColumnSinkTest, ABigLoadWhereNoLaneCanBeMadeKeepsItsColumnsInTheClassFile) {
  const std::vector<ColumnSpec> specs = {{0, 1}, {1, 2}, {3, 1}};
  constexpr std::int64_t kPoints = 3'000'000;  // 96 MB of columns
  const std::string moved = dir.string() + ".moved";
  ASSERT_EQ(std::rename(dir.c_str(), moved.c_str()), 0);
  ASSERT_EQ(ClearDataClass(0), 1);
  ColumnSink sink;
  ASSERT_TRUE(sink.Begin(0, specs, kPoints));
  std::vector<double> rows(4 * 65536);
  bool put = true;
  for (std::int64_t r = 0; r < kPoints && put; r += 65536) {
    const std::int64_t n = std::min<std::int64_t>(65536, kPoints - r);
    for (std::int64_t i = 0; i < n; ++i)
      for (int d = 0; d < 4; ++d) rows[static_cast<std::size_t>(4 * i + d)] = Cell(r + i, d);
    put = sink.Put(reinterpret_cast<const unsigned char*>(rows.data()), 32, n);
  }
  ASSERT_EQ(std::rename(moved.c_str(), dir.c_str()), 0);
  ASSERT_TRUE(put);
  const int store = DuplicateClassFile(0);
  ASSERT_GE(store, 0);
  struct stat classFile {};
  ASSERT_EQ(fstat(store, &classFile), 0);
  close(store);
  std::vector<double> column;
  for (std::size_t k = 0; k < specs.size(); ++k) {
    SCOPED_TRACE(k);
    const int w = specs[k].width;
    std::int64_t at = 0;
    struct stat holder {};
    const int fd = ClassFileAt(0, sink.Position(static_cast<int>(k)), kPoints * w * 8, &at);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &holder), 0);
    EXPECT_EQ(holder.st_ino, classFile.st_ino);
    column.assign(static_cast<std::size_t>(kPoints * w), 0);
    ASSERT_EQ(ReadClassFileAt(0, sink.Position(static_cast<int>(k)), column.data(), kPoints * w * 8), 1);
    std::int64_t wrong = 0;
    for (std::int64_t p = 0; p < kPoints; ++p)
      for (int e = 0; e < w; ++e) wrong += column[static_cast<std::size_t>(p * w + e)] != Cell(p, specs[k].offset + e);
    EXPECT_EQ(wrong, 0);
  }
}

// Any bit pattern a double may hold, the odd ones among them: NaNs with payloads (quiet and
// signalling), both zeros, subnormals, infinities. They must come out of the file bit for bit.
std::uint64_t HostileBits(std::int64_t r, int d) {
  static const std::uint64_t kOdd[] = {0x7ff0000000000001ULL, 0xfff8000000000abcULL, 0x8000000000000000ULL,
                                       0x0000000000000001ULL, 0x7ff0000000000000ULL, 0x800fffffffffffffULL};
  std::uint64_t x = static_cast<std::uint64_t>(r) * 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(d) * 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 29;
  return (x & 7) == 0 ? kOdd[(x >> 3) % 6] : x;
}

// A row's bits: hostile ones, but d9, which rises in steps of equal values (so that whether a
// column rises is settled across the pieces it is read in), and d10, in no column.
std::uint64_t RowBits(std::int64_t r, int d) {
  if (d != 9) return HostileBits(r, d);
  const double v = static_cast<double>(r / 1000);
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The rows of a file read on several threads at once (the large cases) or on the caller's alone
// become the columns, bit for bit, whatever the plot's rows start after and however the last piece
// falls; a file that ends before its rows fails the read, and progress that says stop stops it.
// The big real columns get the block extremes of a walk over them in order.
TEST_F(ColumnSinkTest, RowsOfAFileBecomeWholeColumns) {
  // A row: d0 d1 (d2 d3) d4 d5 (d6 d7) d8 d9 d10; columns out of order, real and (re, im) pairs;
  // or only a few of them, as a plot of few values a row has (and pieces of more rows).
  const std::vector<ColumnSpec> many = {{4, 1}, {0, 1}, {2, 2}, {6, 2}, {1, 1}, {5, 1}, {8, 1}, {9, 1}};
  const std::vector<ColumnSpec> few = {{9, 1}, {0, 1}, {3, 1}};
  constexpr int kRowDoubles = 11;
  constexpr std::int64_t kRowBytes = kRowDoubles * 8;
  enum class Then { Nothing, CutFile, StopAtOnce };
  struct Case {
    const char* what;
    std::int64_t points;
    Then then;
    ColumnSink::FileRows result;
    const std::vector<ColumnSpec>* specs = nullptr;  // many when null
  };
  const Case cases[] = {
      {"small", 5, Then::Nothing, ColumnSink::FileRows::Done},
      {"small, of several pieces", 70'001, Then::Nothing, ColumnSink::FileRows::Done},
      {"large", 1'000'003, Then::Nothing, ColumnSink::FileRows::Done},
      {"large, few columns", 1'000'003, Then::Nothing, ColumnSink::FileRows::Done, &few},
      {"small, file cut short", 70'001, Then::CutFile, ColumnSink::FileRows::ReadFailed},
      {"large, file cut short", 1'000'003, Then::CutFile, ColumnSink::FileRows::ReadFailed},
      {"small, stopped", 70'001, Then::StopAtOnce, ColumnSink::FileRows::Stopped},
      {"large, stopped", 1'000'003, Then::StopAtOnce, ColumnSink::FileRows::Stopped},
  };
  constexpr std::int64_t kHeader = 13;  // the rows start at no boundary of any kind
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ColumnSpec>& specs = c.specs ? *c.specs : many;
    ASSERT_EQ(ClearDataClass(0), 1);
    {
      std::vector<std::uint64_t> rows(static_cast<std::size_t>(c.points) * kRowDoubles);
      for (std::int64_t p = 0; p < c.points; ++p)
        for (int d = 0; d < kRowDoubles; ++d) rows[static_cast<std::size_t>(p * kRowDoubles + d)] = RowBits(p, d);
      std::ofstream out(Path("rows.bin"), std::ios::binary | std::ios::trunc);
      out << std::string(kHeader, 'h');
      out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size() * 8));
    }
    if (c.then == Then::CutFile) {
      ASSERT_EQ(truncate(Path("rows.bin").c_str(), kHeader + c.points * kRowBytes / 2), 0);
    }
    const int fd = open(Path("rows.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ColumnSink sink;
    ASSERT_TRUE(sink.Begin(0, specs, c.points, true));  // with block extremes, as the raw reader asks
    struct Told {
      Then then;
      std::int64_t calls = 0, last = 0;
      bool rising = true;
    } told{c.then};
    auto progress = [](std::int64_t done, void* context) {
      auto* t = static_cast<Told*>(context);
      ++t->calls;
      t->rising = t->rising && done > t->last;
      t->last = done;
      return t->then != Then::StopAtOnce;
    };
    EXPECT_EQ(sink.PutFile(fd, kHeader, kRowBytes, progress, &told), c.result);
    close(fd);
    EXPECT_TRUE(told.rising);
    if (c.result == ColumnSink::FileRows::Stopped) {
      EXPECT_EQ(told.calls, 1);
    }
    if (c.result != ColumnSink::FileRows::Done) continue;
    EXPECT_EQ(told.last, c.points);
    std::vector<std::uint64_t> column;
    for (std::size_t k = 0; k < specs.size(); ++k) {
      const int w = specs[k].width;
      column.assign(static_cast<std::size_t>(c.points * w), 0);
      ASSERT_EQ(ReadClassFileAt(0, sink.Position(static_cast<int>(k)), column.data(), c.points * w * 8), 1);
      std::int64_t wrong = 0, first = -1;
      for (std::int64_t p = 0; p < c.points; ++p)
        for (int e = 0; e < w; ++e)
          if (column[static_cast<std::size_t>(p * w + e)] != RowBits(p, specs[k].offset + e) && wrong++ == 0)
            first = p;
      EXPECT_EQ(wrong, 0) << "column " << k << ", first wrong point " << first;
      // Big columns start on page runs the kernel can keep in large pages: on huge-page
      // boundaries of their file where each is written in runs of a huge page or more (a load of
      // few columns), else on 64 KiB ones.
      if (c.points >= 1'000'000) {
        std::int64_t at = -1;
        ASSERT_GE(ClassFileAt(0, sink.Position(static_cast<int>(k)), c.points * w * 8, &at), 0);
        EXPECT_EQ(at % (&specs == &few ? 2 << 20 : 64 << 10), 0) << "column " << k << " at " << at;
      }
      // The block extremes are those of a walk over the column in order (the pieces are written
      // on several threads in no order).
      std::unique_ptr<BlockExtremes> got(sink.TakeExtremes(static_cast<int>(k)));
      if (w != 1 || c.points < kBlockExtremesPoints) {
        EXPECT_EQ(got, nullptr) << "column " << k;
        continue;
      }
      ASSERT_NE(got, nullptr) << "column " << k;
      BlockExtremesMaker walk;
      walk.Begin(c.points);
      walk.Take(reinterpret_cast<const double*>(column.data()), c.points);
      std::unique_ptr<BlockExtremes> want(walk.Finish());
      ASSERT_NE(want, nullptr);
      EXPECT_EQ(got->rising, want->rising) << "column " << k;
      EXPECT_EQ(got->rising, specs[k].offset == 9) << "column " << k;
      const auto bytes = static_cast<std::size_t>(c.points / kValueBlock) * sizeof(double);
      EXPECT_EQ(std::memcmp(got->low, want->low, bytes), 0) << "column " << k;
      EXPECT_EQ(std::memcmp(got->high, want->high, bytes), 0) << "column " << k;
    }
  }
}

}  // namespace
