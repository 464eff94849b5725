// Blocks of memory taken in huge pages where the system gives them. A page of memory is first
// touched at the cost of a fault, and on machines that run in a virtual machine that fault costs
// far more than filling the page: a buffer of megabytes that is filled at once (a bitmap, a
// transposing buffer, a trace's values) then takes a fault per 2 MiB instead of one per 4 KiB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace plat::memory {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A block of at least `bytes` bytes (not cleared), freed with std::free; null when there is no
// room. Blocks below `hugeFrom` bytes are plain ones: a huge page of them would be mostly waste.
inline void* AllocateHugeBlock(std::size_t bytes, std::size_t hugeFrom = 2 * kHugePage) {
  if (bytes == 0) bytes = 1;
  if (bytes >= hugeFrom && bytes <= SIZE_MAX - kHugePage) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (void* block = std::aligned_alloc(kHugePage, rounded)) {
      // Only a hint: without it the pages are small. The first touch of a huge page clears all of
      // it, so a last huge page that the block would use less than half of is left in small
      // pages (a block of 2.1 MiB clears 2.1 MiB, not 4).
      const std::size_t huge = (bytes + kHugePage / 2) / kHugePage * kHugePage;  // (never past `rounded`)
      if (huge > 0) ::madvise(block, huge, MADV_HUGEPAGE);
      return block;
    }
  }
  return std::malloc(bytes);
}

}  // namespace plat::memory
