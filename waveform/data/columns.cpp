#include "data/columns.h"

#include <algorithm>
#include <cstring>

#include "data/store.h"
#include "viewer/text.h"

bool ColumnSink::Begin(int dataClass, std::vector<ColumnSpec> specs, std::int64_t points) {
  dataClass_ = dataClass;
  specs_ = std::move(specs);
  points_ = points;
  done_ = 0;
  positions_.assign(specs_.size(), -1);
  std::int64_t total = 0;
  for (const ColumnSpec& s : specs_) total += points * s.width * 8;
  std::int64_t base = ReserveClassFileSpace(dataClass, total);
  if (base < 0) return false;
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    positions_[k] = base;
    base += points * specs_[k].width * 8;
  }
  return true;
}

std::int64_t ColumnSink::RowsPerBlock(std::size_t rowBytes, std::size_t budget) {
  if (rowBytes == 0) return 1;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(budget / rowBytes));
}

bool ColumnSink::Put(const unsigned char* rows, std::size_t rowBytes, std::int64_t nRows) {
  if (nRows <= 0) return true;
  if (done_ + nRows > points_) return false;
  std::size_t totalWidth = 0;
  for (const ColumnSpec& s : specs_) totalWidth += static_cast<std::size_t>(s.width);
  buffer_.resize(totalWidth * static_cast<std::size_t>(nRows));
  // One pass over the rows fills every column's stretch of the buffer. The rows are taken in
  // tiles small enough to stay in the cache while each column's share of the tile is copied,
  // so reads stay near and every column is written in order.
  std::vector<double*> outs(specs_.size());
  double* p = buffer_.data();
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    outs[k] = p;
    p += static_cast<std::size_t>(specs_[k].width) * static_cast<std::size_t>(nRows);
  }
  constexpr std::int64_t kTile = 64;
  for (std::int64_t r0 = 0; r0 < nRows; r0 += kTile) {
    std::int64_t r1 = std::min(nRows, r0 + kTile);
    for (std::size_t k = 0; k < specs_.size(); ++k) {
      const ColumnSpec& s = specs_[k];
      const unsigned char* from = rows + static_cast<std::size_t>(r0) * rowBytes + static_cast<std::size_t>(s.offset) * 8;
      double* to = outs[k] + r0 * s.width;
      if (s.width == 1) {
        for (std::int64_t i = r0; i < r1; ++i, from += rowBytes) std::memcpy(to++, from, 8);
      } else {
        for (std::int64_t i = r0; i < r1; ++i, from += rowBytes, to += 2) std::memcpy(to, from, 16);
      }
    }
  }
  p = buffer_.data();
  for (std::size_t k = 0; k < specs_.size(); ++k) {
    std::int64_t bytes = nRows * specs_[k].width * 8;
    if (!WriteClassFileAt(dataClass_, positions_[k] + done_ * specs_[k].width * 8, p, bytes)) return false;
    p += static_cast<std::size_t>(specs_[k].width) * static_cast<std::size_t>(nRows);
  }
  done_ += nRows;
  return true;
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
