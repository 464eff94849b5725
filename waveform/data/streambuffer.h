// The buffer of a stdio stream, of a size chosen by the caller. glibc's setvbuf without a buffer of
// the caller's keeps the file system's block size (4 KiB) whatever size is asked, so a big file
// read or written a record at a time makes a system call every few records.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>

namespace wv {

class StreamBuffer {
 public:
  // Must be called before the stream is first read or written; the stream must be closed before
  // this object goes away.
  void Give(std::FILE* stream, std::size_t size) {
    bytes_.reset(new char[size]);
    if (std::setvbuf(stream, bytes_.get(), _IOFBF, size) != 0) bytes_.reset();
  }

 private:
  std::unique_ptr<char[]> bytes_;
};

}  // namespace wv
