#include "data/columns.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "data/store.h"
#include "platform/hugepages.h"
#include "viewer/text.h"

namespace {

// Columns of at least kAlignFrom bytes start on kAlign boundaries of their file and are
// written in power-of-two runs of rows, so that every write covers whole, aligned pages: the
// kernel then takes large pages for them and never reads a page back to fill it.
constexpr std::int64_t kAlign = 64 << 10;
constexpr std::int64_t kAlignFrom = 1 << 20;
// Where every write of a column is a run of at least a huge page (a load of few columns), its
// columns of a huge page or more start on huge-page boundaries instead: the kernel then keeps
// them in huge pages, which a mapping of the column takes whole (one TLB entry for 2 MiB where
// small pages take 512). Drawing a long trace reads a little of every page of its X and Y
// columns; on small pages a redraw after a pause, with the TLB cold, took three to five times as
// long, and the first drawing twice as long. (Where a virtual machine hands free memory back to
// its host, a load after a pause takes longer for it: the huge pages come from blocks the host
// has to give again. A load is waited for once, the drawing at every redraw.)
constexpr auto kHugePage = static_cast<std::int64_t>(plat::memory::kHugePage);
// About this much transposed data is gathered before it is written out: enough for each column's
// share to be a run of whole pages (kColumnWrite at least, so a file of many columns is not
// written in small pieces), and no more, since every page of the buffer costs a fault the first
// time it is filled and a small buffer stays in the cache; a huge page of each column where that
// is no more than the most.
constexpr std::size_t kFlushBudgetLeast = 2u << 20;
constexpr std::size_t kFlushBudgetMost = 16u << 20;
constexpr std::size_t kColumnWrite = 64u << 10;

std::size_t FlushBudget(std::size_t columns, std::size_t totalWidth) {
  const std::size_t huge = totalWidth * static_cast<std::size_t>(kHugePage);
  if (huge <= kFlushBudgetMost) return std::max(huge, kFlushBudgetLeast);
  return std::clamp(columns * kColumnWrite, kFlushBudgetLeast, kFlushBudgetMost);
}

// Loads of at least this many bytes write through the helper thread.
constexpr std::int64_t kWriterFrom = 64LL << 20;

// Threads that turn a file's rows into columns besides the caller's. The writing is about half the
// work and each lane takes one write at a time, so more would only crowd the memory bus (and the
// other programs of the machine).
constexpr unsigned kMostFileHelpers = 3;
// Big loads of several columns spread them over up to this many lanes (files of their own), so
// that the threads writing them do not wait for one another.
constexpr std::size_t kMostLanes = 4;
// Rows are read from the file in pieces of about this many bytes, small enough to stay in the
// cache while they are turned.
constexpr std::size_t kFileReadBytes = 256u << 10;

// Reads all the bytes at that place of the file; false when it ends before them.
bool ReadAllAt(int fd, unsigned char* data, std::size_t bytes, std::int64_t position) {
  while (bytes > 0) {
    ssize_t n = pread(fd, data, bytes, position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<std::size_t>(n);
    position += n;
  }
  return true;
}

}  // namespace

// Writes one full buffer at a time while the caller fills the other. It writes through the sink's
// own descriptors (at places no one else uses until the load is done) and touches nothing else
// shared; it never shows anything, and the sink waits for it before the last Put returns.
struct ColumnSink::Writer {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  const double* data = nullptr;
  std::int64_t firstRow = 0;
  std::int64_t rows = 0;
  bool busy = false;
  bool failed = false;
  bool quit = false;
  Buffer spare;
  std::thread thread;

  void Run(ColumnSink* sink) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return busy || quit; });
      if (!busy) return;
      const double* d = data;
      std::int64_t first = firstRow, n = rows;
      lock.unlock();
      sink->MakeExtremes(d, n);
      bool ok = sink->WriteColumns(d, first, n, true, -1);
      lock.lock();
      if (!ok) failed = true;
      busy = false;
      idle.notify_all();
    }
  }
  // Waits until the last buffer handed over is written; false when any write failed.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [&] { return !busy; });
    return !failed;
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

void ColumnSink::FreeBlock::operator()(double* p) const { std::free(p); }

ColumnSink::ColumnSink() = default;

ColumnSink::~ColumnSink() {
  if (writer_) writer_->Stop();
  CloseFiles();
}

void ColumnSink::CloseFiles() {
  for (int fd : files_) close(fd);
  files_.clear();
  columnFile_.clear();
  columnAt_.clear();
}

bool ColumnSink::Begin(int dataClass, std::vector<ColumnSpec> specs, std::int64_t points, bool extremes,
                       bool countNonFinite) {
  if (writer_) {
    writer_->Stop();
    writer_.reset();
  }
  CloseFiles();
  dataClass_ = dataClass;
  specs_ = std::move(specs);
  points_ = points;
  done_ = 0;
  filled_ = 0;
  countNonFinite_ = countNonFinite;
  nonFinite_ = 0;
  {
    std::lock_guard<std::mutex> lock(firstMutex_);
    firstRow_ = -1;
    firstOffset_ = -1;
  }
  positions_.assign(specs_.size(), -1);
  extremes_.clear();
  extremes_.resize(specs_.size());
  for (std::size_t k = 0; k < specs_.size(); ++k)
    if (extremes && specs_[k].width == 1) extremes_[k].Begin(points);
  std::int64_t total = 0;
  totalWidth_ = 0;
  for (const ColumnSpec& spec : specs_) {
    total += points * spec.width * 8;
    totalWidth_ += static_cast<std::size_t>(spec.width);
  }
  // Each column's share of the buffer is a run of whole pages written at its own place, one
  // flushRows_ run after another. Each column's stretch of the buffer is padded by a cache line,
  // so that the columns of a power-of-two run do not all fall on the same cache sets while they
  // are filled.
  flushRows_ = std::max<std::int64_t>(
      1, std::min(points, RowsPerBlock(totalWidth_ * 8, FlushBudget(specs_.size(), totalWidth_))));
  bufferAt_.assign(specs_.size(), 0);
  std::size_t at = 0;
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    bufferAt_[k] = at;
    at += static_cast<std::size_t>(flushRows_) * static_cast<std::size_t>(specs_[k].width) + 8;
  }
  bufferSize_ = at;
  buffer_.reset();
  // Lanes of their own for big loads of several columns (column k in lane k % lanes), else one
  // stretch of the class file; columns are laid out in each from its start.
  const std::size_t lanes = total >= kWriterFrom ? std::min(specs_.size(), kMostLanes) : 1;
  std::vector<std::int64_t> relative(specs_.size());
  laneBytes_.assign(lanes, 0);
  std::vector<std::int64_t> laneAlign(lanes, 0);  // the widest alignment a lane's columns need
  const bool hugeRuns = flushRows_ * 8 >= kHugePage;  // every write of a column a huge page or more
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    const std::size_t lane = k % lanes;
    const std::int64_t bytes = points * specs_[k].width * 8;
    const std::int64_t align = hugeRuns && bytes >= kHugePage ? kHugePage : bytes >= kAlignFrom ? kAlign : 0;
    if (align > 0) {
      laneBytes_[lane] = RoundUp(laneBytes_[lane], align);
      laneAlign[lane] = std::max(laneAlign[lane], align);
    }
    relative[k] = laneBytes_[lane];
    laneBytes_[lane] += bytes;
  }
  laneStarts_.assign(lanes, -1);
  if (lanes < 2 || !ReserveClassFileLanes(dataClass, laneBytes_.data(), static_cast<int>(lanes), laneStarts_.data())) {
    // All in one stretch: the lanes' layouts one after another.
    std::int64_t end = 0;
    std::vector<std::int64_t> laneAt(lanes);
    const std::int64_t align = *std::max_element(laneAlign.begin(), laneAlign.end());
    for (std::size_t l = 0; l < lanes; ++l) {
      if (laneAlign[l] > 0) end = RoundUp(end, laneAlign[l]);
      laneAt[l] = end;
      end += laneBytes_[l];
    }
    const std::int64_t base = ReserveClassFileSpace(dataClass, end, align);
    if (base < 0) return false;
    for (std::size_t k = 0; k < specs_.size(); ++k) relative[k] += laneAt[k % lanes];
    laneStarts_.assign(1, base);
    laneBytes_.assign(1, end);
  }
  for (std::size_t k = 0; k < specs_.size(); ++k)
    positions_[k] = laneStarts_[laneStarts_.size() > 1 ? k % lanes : 0] + relative[k];
  if (total >= kWriterFrom && OpenFiles()) {
    // Without a thread the buffers are simply written in turn.
    auto writer = std::make_unique<Writer>();
    try {
      writer->thread = std::thread([w = writer.get(), this] { w->Run(this); });
      writer_ = std::move(writer);
    } catch (const std::system_error&) {
      writer->Stop();
    }
  }
  return true;
}

bool ColumnSink::OpenFiles() {
  if (!files_.empty()) return true;
  std::vector<std::int64_t> laneAt(laneStarts_.size());
  for (std::size_t l = 0; l < laneStarts_.size(); ++l) {
    const int fd = DuplicateClassFileAt(dataClass_, laneStarts_[l], laneBytes_[l], &laneAt[l]);
    if (fd < 0) {
      CloseFiles();
      return false;
    }
    files_.push_back(fd);
  }
  const std::size_t lanes = files_.size();
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    const std::size_t lane = k % lanes;
    columnFile_.push_back(files_[lane]);
    columnAt_.push_back(positions_[k] - laneStarts_[lane] + laneAt[lane]);
  }
  return true;
}

std::int64_t ColumnSink::RowsPerBlock(std::size_t rowBytes, std::size_t budget) {
  if (rowBytes == 0) return 1;
  std::int64_t rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(budget / rowBytes));
  // Whole 4 KiB pages of every column when the budget allows (512 doubles); a power of two keeps
  // the writes of later blocks aligned too.
  if (rows < 512) return rows;
  std::int64_t power = 512;
  while (power * 2 <= rows) power *= 2;
  return power;
}

void ColumnSink::MakeExtremes(const double* data, std::int64_t rows, std::int64_t piece, std::int64_t at) {
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    if (specs_[k].width != 1) continue;
    const double* from = data + bufferAt_[k] + at;
    if (piece < 0) extremes_[k].Take(from, rows);
    else extremes_[k].TakePiecePart(piece, at, from, rows);
  }
}

bool ColumnSink::WriteColumns(const double* data, std::int64_t firstRow, std::int64_t rows, bool ownFiles,
                              std::int64_t piece) {
  // Pieces written side by side start at different columns, so that they write different lanes.
  const std::size_t n = specs_.size();
  const std::size_t first = piece > 0 ? static_cast<std::size_t>(piece) % n : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = (first + i) % n;
    std::int64_t width = specs_[k].width;
    const double* from = data + bufferAt_[k];
    const std::int64_t bytes = rows * width * 8, into = firstRow * width * 8;
    bool ok = ownFiles ? WriteAllAt(columnFile_[k], from, bytes, columnAt_[k] + into)
                       : WriteClassFileAt(dataClass_, positions_[k] + into, from, bytes) != 0;
    if (!ok) return false;
  }
  return true;
}

bool ColumnSink::Flush() {
  if (filled_ == 0) return true;
  if (!writer_) {
    MakeExtremes(buffer_.get(), filled_);
    if (!WriteColumns(buffer_.get(), done_, filled_, false, -1)) return false;
    done_ += filled_;
    filled_ = 0;
    return true;
  }
  // The helper takes this buffer once it is done with the previous one, and the buffer it wrote
  // is filled next.
  if (!writer_->Wait()) return false;
  NoteClassFileWrite();
  {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    writer_->spare.swap(buffer_);
    writer_->data = writer_->spare.get();
    writer_->firstRow = done_;
    writer_->rows = filled_;
    writer_->busy = true;
  }
  writer_->wake.notify_all();
  done_ += filled_;
  filled_ = 0;
  if (done_ == points_) return writer_->Wait();
  return true;
}

std::int64_t CountNonFiniteValues(const void* p, std::int64_t n, std::int64_t* first) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
  const unsigned char* bytes = static_cast<const unsigned char*>(p);
  std::int64_t bad = 0;
  *first = -1;
  for (std::int64_t i = 0; i < n; ++i) {
    std::uint64_t bits;
    std::memcpy(&bits, bytes + i * 8, 8);
    if ((bits & kExponent) != kExponent) continue;
    if (bad++ == 0) *first = i;
  }
  return bad;
}

void ColumnSink::CountNonFinite(const double* values, std::int64_t nRows, const ColumnSpec& spec,
                                std::int64_t firstRow) {
  std::int64_t first = -1;
  const std::int64_t bad = CountNonFiniteValues(values, nRows * spec.width, &first);
  if (bad == 0) return;
  nonFinite_ += bad;
  const std::int64_t row = firstRow + first / spec.width;
  const int offset = spec.offset + static_cast<int>(first % spec.width);
  std::lock_guard<std::mutex> lock(firstMutex_);
  if (firstRow_ < 0 || row < firstRow_ || (row == firstRow_ && offset < firstOffset_)) {
    firstRow_ = row;
    firstOffset_ = offset;
  }
}

bool ColumnSink::FirstNonFinite(std::int64_t* row, int* offset) const {
  std::lock_guard<std::mutex> lock(firstMutex_);
  if (firstRow_ < 0) return false;
  *row = firstRow_;
  *offset = firstOffset_;
  return true;
}

void ColumnSink::Turn(const unsigned char* rows, std::size_t rowBytes, std::int64_t nRows, double* buffer,
                      std::int64_t at, std::int64_t firstRow) {
  // One pass over the rows fills every column's stretch of the buffer. The rows are taken in
  // tiles small enough to stay in the cache while each column's share of the tile is copied,
  // so reads stay near and every column is written in order.
  constexpr std::int64_t kTile = 64;
  for (std::int64_t r0 = 0; r0 < nRows; r0 += kTile) {
    std::int64_t r1 = std::min(nRows, r0 + kTile);
    for (std::size_t k = 0; k < specs_.size(); ++k) {
      const ColumnSpec& s = specs_[k];
      const unsigned char* from = rows + static_cast<std::size_t>(r0) * rowBytes + static_cast<std::size_t>(s.offset) * 8;
      double* to = buffer + bufferAt_[k] + (at + r0) * s.width;
      if (s.width == 1) {
        for (std::int64_t i = r0; i < r1; ++i, from += rowBytes) std::memcpy(to++, from, 8);
      } else {
        for (std::int64_t i = r0; i < r1; ++i, from += rowBytes, to += 2) std::memcpy(to, from, 16);
      }
      // Counted while the tile's values are still in the cache.
      if (countNonFinite_) CountNonFinite(buffer + bufferAt_[k] + (at + r0) * s.width, r1 - r0, s, firstRow + r0);
    }
  }
}

bool ColumnSink::Put(const unsigned char* rows, std::size_t rowBytes, std::int64_t nRows) {
  if (nRows <= 0) return true;
  if (done_ + filled_ + nRows > points_) return false;
  while (nRows > 0) {
    // (The buffer handed to the helper is replaced by the one it wrote before, none at first.)
    if (!buffer_) {
      buffer_.reset(static_cast<double*>(plat::memory::AllocateHugeBlock(bufferSize_ * sizeof(double), 1u << 20)));
      if (!buffer_) return false;
    }
    std::int64_t take = std::min(nRows, flushRows_ - filled_);
    Turn(rows, rowBytes, take, buffer_.get(), filled_, done_ + filled_);
    rows += static_cast<std::size_t>(take) * rowBytes;
    nRows -= take;
    filled_ += take;
    // A full buffer is written out, and so are the last rows: every caller puts all the points
    // it began with, so nothing is left waiting once Put has taken the last of them.
    if ((filled_ == flushRows_ || done_ + filled_ == points_) && !Flush()) return false;
  }
  return true;
}

ColumnSink::FileRows ColumnSink::PutFile(int fd, std::int64_t offset, std::size_t rowBytes,
                                         bool (*progress)(std::int64_t rowsDone, void* context), void* context) {
  if (done_ != 0 || filled_ != 0 || rowBytes == 0) return FileRows::WriteFailed;
  if (points_ == 0) return FileRows::Done;
  if (writer_) {  // each thread here writes its own pieces
    writer_->Stop();
    writer_.reset();
  }
  // The rows are taken a buffer's worth (flushRows_) at a time, each piece by whichever thread is
  // free; every piece of a column is then a run of whole pages written at its own place. The
  // pieces are written on several threads in no order, so each piece makes the block extremes of
  // its own blocks (a buffer's worth is a whole number of them) and the makers join the pieces'
  // ends in order once all are in.
  for (BlockExtremesMaker& e : extremes_) e.SplitIntoPieces(flushRows_);
  const std::int64_t pieces = (points_ + flushRows_ - 1) / flushRows_;
  const std::int64_t readRows = std::min(flushRows_, RowsPerBlock(rowBytes, kFileReadBytes));
  // The block extremes of each part read are made while its columns are still in the cache, where
  // the parts are whole blocks; else of the whole piece, once it is turned.
  const bool extremesByPart = readRows % kValueBlock == 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> stop{false};
  std::int64_t rowsDone = 0;
  int running = 0;
  FileRows failure = FileRows::Done;
  // The helpers write through descriptors of the sink's own (the store's writes note themselves in
  // shared state); without them the caller does all the work.
  const bool ownFiles = OpenFiles();
  auto fail = [&](FileRows why) {
    std::lock_guard<std::mutex> lock(mutex);
    if (failure == FileRows::Done) failure = why;
    stop = true;
  };
  // Progress is told on the caller's thread only, each new count of rows done; the last count,
  // all the rows, is always told (and may still stop the load, as with a piece at a time).
  std::int64_t told = 0;
  auto tell = [&](std::int64_t done) {
    if (done == told || stop) return;
    told = done;
    if (progress && !progress(done, context)) stop = true;
  };
  // Turns pieces until none is left; on the caller's thread, progress is told after each.
  auto work = [&](bool onCaller) {
    // (In huge pages, as the buffer of Put: it is filled whole for each piece.)
    Buffer columns(static_cast<double*>(plat::memory::AllocateHugeBlock(bufferSize_ * sizeof(double), 1u << 20)));
    std::unique_ptr<unsigned char[]> rows(new (std::nothrow) unsigned char[static_cast<std::size_t>(readRows) * rowBytes]);
    if (!columns || !rows) {
      fail(FileRows::WriteFailed);
      return;
    }
    while (!stop) {
      const std::int64_t piece = next.fetch_add(1);
      if (piece >= pieces) break;
      const std::int64_t first = piece * flushRows_;
      const std::int64_t n = std::min(flushRows_, points_ - first);
      for (std::int64_t r = 0; r < n; r += readRows) {
        const std::int64_t m = std::min(readRows, n - r);
        if (!ReadAllAt(fd, rows.get(), static_cast<std::size_t>(m) * rowBytes,
                       offset + (first + r) * static_cast<std::int64_t>(rowBytes))) {
          fail(FileRows::ReadFailed);
          return;
        }
        Turn(rows.get(), rowBytes, m, columns.get(), r, first + r);
        if (extremesByPart) MakeExtremes(columns.get(), m, piece, r);
      }
      if (!extremesByPart) MakeExtremes(columns.get(), n, piece, 0);
      if (!WriteColumns(columns.get(), first, n, ownFiles, piece)) {
        fail(FileRows::WriteFailed);
        return;
      }
      std::int64_t done;
      {
        std::lock_guard<std::mutex> lock(mutex);
        done = rowsDone += n;
      }
      if (onCaller) tell(done);
      else changed.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  const unsigned cores = std::thread::hardware_concurrency();
  const std::int64_t wanted = !ownFiles || points_ * static_cast<std::int64_t>(rowBytes) < kWriterFrom
                                  ? 0
                                  : std::min<std::int64_t>({kMostFileHelpers, cores > 1 ? cores - 1 : 0, pieces - 1});
  // Threads writing at once would wait on each other's reservations of the blocks they add: the
  // columns' blocks are given first. (Only here, where the rows are the file's own bytes, so the
  // stretch is never more than the file holds; a count of points a damaged file only claims
  // takes no room before its values come.)
  if (wanted > 0)
    for (std::size_t l = 0; l < laneStarts_.size(); ++l)
      PreallocateClassFile(dataClass_, laneStarts_[l], laneBytes_[l]);
  for (std::int64_t h = 0; h < wanted; ++h) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++running;
    }
    try {
      helpers.emplace_back([&] {
        work(false);
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        changed.notify_all();
      });
    } catch (const std::system_error&) {  // the caller and the helpers it has do it all
      std::lock_guard<std::mutex> lock(mutex);
      --running;
      break;
    }
  }
  work(true);
  // The caller keeps telling progress while the helpers finish their last pieces.
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      const std::int64_t done = rowsDone;
      if (done != told && !stop) {
        lock.unlock();
        tell(done);
        lock.lock();
        continue;
      }
      if (running == 0) break;
      changed.wait(lock);
    }
  }
  for (std::thread& t : helpers) t.join();
  CloseFiles();
  NoteClassFileWrite();
  if (failure != FileRows::Done) return failure;
  if (stop) return FileRows::Stopped;
  done_ = points_;
  return FileRows::Done;
}

bool StoreScratchRows(std::FILE* scratch, int rowWidth, std::int64_t rows, int dataClass,
                      std::vector<ColumnSpec> specs, ColumnSink* sink) {
  if (!scratch || rowWidth <= 0 || rows <= 0 || std::fflush(scratch) != 0 || std::fseek(scratch, 0, SEEK_SET) != 0)
    return false;
  if (!sink->Begin(dataClass, std::move(specs), rows)) return false;
  std::size_t rowBytes = static_cast<std::size_t>(rowWidth) * 8;
  std::int64_t perBlock = ColumnSink::RowsPerBlock(rowBytes);
  std::vector<double> block;
  for (std::int64_t done = 0; done < rows;) {
    std::int64_t n = std::min(perBlock, rows - done);
    block.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(rowWidth));
    if (wv::ReadDoubles(block.data(), block.size(), scratch) != block.size()) return false;
    if (!sink->Put(reinterpret_cast<const unsigned char*>(block.data()), rowBytes, n)) return false;
    done += n;
  }
  return true;
}
