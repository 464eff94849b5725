// Turns rows of doubles (one row per point, as simulators write them) into the per-vector
// columns of a data class file in one pass: each block of rows is transposed in memory and each
// column's share is written at its place, so no value is sought or read on its own and the file
// is never passed over once per variable.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct ColumnSpec {
  int offset;  // index of the column's first double within a row
  int width;   // 1 real value, 2 a (re, im) pair kept together
};

class ColumnSink {
 public:
  // Reserves room in the class file for every column of `points` points.
  bool Begin(int dataClass, std::vector<ColumnSpec> specs, std::int64_t points);
  // Takes the next nRows rows; rowBytes apart, each row at least as long as the widest spec.
  bool Put(const unsigned char* rows, std::size_t rowBytes, std::int64_t nRows);
  std::int64_t Position(int column) const { return positions_[static_cast<std::size_t>(column)]; }
  std::int64_t RowsDone() const { return done_; }
  // Rows per block that keep a block of rowBytes-long rows near the given byte budget.
  static std::int64_t RowsPerBlock(std::size_t rowBytes, std::size_t budget = 16u << 20);

 private:
  int dataClass_ = -1;
  std::vector<ColumnSpec> specs_;
  std::vector<std::int64_t> positions_;
  std::int64_t points_ = 0;
  std::int64_t done_ = 0;
  std::vector<double> buffer_;
};

// Moves rows of rowWidth doubles, gathered from the start of a reader scratch file, into the
// class file as the columns of specs; false when the scratch file cannot be read back or the
// class file written.
bool StoreScratchRows(std::FILE* scratch, int rowWidth, std::int64_t rows, int dataClass,
                      std::vector<ColumnSpec> specs, ColumnSink* sink);
