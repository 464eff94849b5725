// Turns rows of doubles (one row per point, as simulators write them) into the per-vector
// columns of a data class's store in one pass: rows are transposed in memory as they come, and once
// a few megabytes are gathered each column's share is written at its place, so no value is sought
// or read on its own and no file is passed over once per variable.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "data/blockextremes.h"

struct ColumnSpec {
  int offset;  // index of the column's first double within a row
  int width;   // 1 real value, 2 a (re, im) pair kept together
};

class ColumnSink {
 public:
  ColumnSink();
  ~ColumnSink();
  ColumnSink(const ColumnSink&) = delete;
  ColumnSink& operator=(const ColumnSink&) = delete;
  // Reserves room in the store for every column of `points` points (in lanes of their own for a
  // big load of several columns, else in the class file); with extremes, the block extremes of
  // the big real columns are made as they are written (TakeExtremes); with countNonFinite, the
  // values that are not finite numbers are counted (NonFinite).
  bool Begin(int dataClass, std::vector<ColumnSpec> specs, std::int64_t points, bool extremes = false,
             bool countNonFinite = false);
  // Takes the next nRows rows; rowBytes apart, each row at least as long as the widest spec. The
  // rows may come in pieces of any size; all of them are in the store once the last of the points
  // is put.
  bool Put(const unsigned char* rows, std::size_t rowBytes, std::int64_t nRows);
  std::int64_t Position(int column) const { return positions_[static_cast<std::size_t>(column)]; }
  // Takes every row, straight after Begin: `points` rows of rowBytes bytes each, read from fd at
  // offset on a few threads at once, each reading, turning and writing pieces of its own (the
  // turning costs more than the reading, and the writing is all that cannot go on side by side),
  // and making the block extremes of its pieces when Begin asked for them. progress is told the
  // rows done on the caller's own thread, and stops the rest when it says false.
  enum class FileRows { Done, ReadFailed, WriteFailed, Stopped };
  FileRows PutFile(int fd, std::int64_t offset, std::size_t rowBytes,
                   bool (*progress)(std::int64_t rowsDone, void* context), void* context);
  // The block extremes of a big real column, made as its values were written, once all the
  // points are put (the caller owns them); null for any other column.
  BlockExtremes* TakeExtremes(int column) { return extremes_[static_cast<std::size_t>(column)].Finish(); }
  // The values put that are not finite numbers (NaN, infinities), counted as they pass through
  // the cache on their way into the columns when Begin asked for it; and the first of them: its row
  // and the index of its double within the row (false when there is none).
  std::int64_t NonFinite() const { return nonFinite_.load(); }
  bool FirstNonFinite(std::int64_t* row, int* offset) const;
  // Rows per block that keep a block of rowBytes-long rows near the given byte budget.
  static std::int64_t RowsPerBlock(std::size_t rowBytes, std::size_t budget = 16u << 20);

 private:
  int dataClass_ = -1;
  std::vector<ColumnSpec> specs_;
  std::vector<std::int64_t> positions_;
  // (Made by whoever writes the columns: in order, or a piece each as PutFile's threads write.)
  std::vector<BlockExtremesMaker> extremes_;
  std::int64_t points_ = 0;
  bool countNonFinite_ = false;
  std::atomic<std::int64_t> nonFinite_{0};
  mutable std::mutex firstMutex_;  // (PutFile's threads note their firsts)
  std::int64_t firstRow_ = -1;
  int firstOffset_ = -1;
  // The stretches Begin reserved for the columns: one per lane, or one of the class file.
  std::vector<std::int64_t> laneStarts_, laneBytes_;
  // Descriptors of the sink's own to those stretches' files, for writes from helper threads, and
  // each column's file and place in it; made by OpenFiles when needed.
  std::vector<int> files_;
  std::vector<int> columnFile_;
  std::vector<std::int64_t> columnAt_;
  std::int64_t done_ = 0;    // rows in the store
  std::int64_t filled_ = 0;  // rows waiting in the buffer
  std::int64_t flushRows_ = 1;
  std::size_t totalWidth_ = 0;
  std::vector<std::size_t> bufferAt_;  // where each column's stretch of the buffer starts
  std::size_t bufferSize_ = 0;
  // Made on first use at the size Begin worked out, and never cleared: every value written out
  // was put there first, so a zero fill would only touch megabytes that are overwritten anyway.
  // In huge pages where the system gives them: megabytes filled at once.
  struct FreeBlock {
    void operator()(double* p) const;
  };
  using Buffer = std::unique_ptr<double[], FreeBlock>;
  Buffer buffer_;
  // Large loads hand each full buffer to a helper that writes it while the next one is filled.
  struct Writer;
  std::unique_ptr<Writer> writer_;

  bool OpenFiles();
  void CloseFiles();
  bool Flush();
  // Copies nRows rows into every column's stretch of buffer (laid out as bufferAt_ says), from
  // row `at` of the stretches on.
  // firstRow is the row of the load that rows begins with; the values not finite are counted.
  void Turn(const unsigned char* rows, std::size_t rowBytes, std::int64_t nRows, double* buffer, std::int64_t at,
            std::int64_t firstRow);
  // Notes nRows values of a column of that width just turned, from the load's row firstRow.
  void CountNonFinite(const double* values, std::int64_t nRows, const ColumnSpec& spec, std::int64_t firstRow);
  // The block extremes of the rows of data's columns (laid out as bufferAt_ says): the next rows
  // in order, or those `at` rows into that piece of PutFile's when piece is one (0 on).
  void MakeExtremes(const double* data, std::int64_t rows, std::int64_t piece = -1, std::int64_t at = 0);
  // Through the sink's own descriptors (from a helper), else through the store; piece (when one)
  // says which column to write first.
  bool WriteColumns(const double* data, std::int64_t firstRow, std::int64_t rows, bool ownFiles, std::int64_t piece);
};

// How many of the n doubles at p (as a file holds them: any alignment) are not finite numbers
// (NaN, infinities), and in *first the index of the first of them (-1 when there is none).
std::int64_t CountNonFiniteValues(const void* p, std::int64_t n, std::int64_t* first);

// Moves rows of rowWidth doubles, gathered from the start of a reader scratch file, into the
// class file as the columns of specs; false when the scratch file cannot be read back or the
// class file written.
bool StoreScratchRows(std::FILE* scratch, int rowWidth, std::int64_t rows, int dataClass,
                      std::vector<ColumnSpec> specs, ColumnSink* sink);
