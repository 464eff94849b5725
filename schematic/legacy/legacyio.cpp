// Checked reads over the bytes of an older binary file.
#include "legacy/legacyio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/schreader.h"

namespace legacy {

// Holds a whole older file in memory and gives it out through checked reads, so that a cut or
// damaged file shows up as a failed read and not as an access past the buffer. Every read moves
// the one position of the stream. The field functions further down check no bounds: they take a
// record that was first fetched in full through Read. The readers share one stream, so a file must
// be finished with before the next Load replaces its bytes.
Stream gLegacyFile;

bool Stream::Load(const char* path) {
  Close();
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(file) : -1;
  // ftell reports failure as -1, so the sign is tested before the cast to unsigned. The size limit
  // comes before the buffer is allocated.
  ok = ok && length >= 0 && static_cast<unsigned long>(length) <= MAX_LEGACY_FILE_BYTES && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    data_.resize(static_cast<size_t>(length));
    // An empty file loads successfully; the first read of a byte then fails.
    ok = length == 0 || std::fread(data_.data(), 1, data_.size(), file) == data_.size();
  }
  std::fclose(file);
  if (!ok) {
    data_.clear();
    return false;
  }
  pos_ = 0;
  open_ = true;
  return true;
}

void Stream::Assign(const uint8_t* data, size_t size) {
  data_.assign(data, data + size);
  pos_ = 0;
  open_ = true;
}

void Stream::Close() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(data_);
  pos_ = 0;
  open_ = false;
}

bool Stream::Read(void* out, size_t n) {
  // Comparing n with what is left cannot wrap, as pos_ + n could for a huge n. Moving to the end
  // makes later reads fail too, so a caller cannot go on from the middle of a record.
  if (n > Remaining()) {
    pos_ = data_.size();
    return false;
  }
  if (n > 0) std::memcpy(out, data_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool Stream::Skip(size_t n) {
  if (n > Remaining()) {
    pos_ = data_.size();
    return false;
  }
  pos_ += n;
  return true;
}

bool Stream::ReadInt32(int* value) {
  uint8_t bytes[4];
  if (!Read(bytes, 4)) return false;
  *value = Int32At(bytes, 0);
  return true;
}

bool Stream::ReadInt16(int* value) {
  uint8_t bytes[2];
  if (!Read(bytes, 2)) return false;
  *value = Int16At(bytes, 0);
  return true;
}

bool Stream::ReadUInt16(int* value) {
  uint8_t bytes[2];
  // Built without sign: bytes FF FF give 65535 here and -1 in ReadInt16.
  if (!Read(bytes, 2)) return false;
  *value = bytes[0] | (bytes[1] << 8);
  return true;
}

bool Stream::ReadDouble(double* value) {
  uint8_t bytes[8];
  if (!Read(bytes, 8)) return false;
  *value = DoubleAt(bytes, 0);
  return true;
}

int Stream::ReadCountedText(char* out) {
  out[0] = '\0';
  int length = 0;
  if (!ReadInt16(&length)) return 0;
  if (length < 0 || length > 255) return -1;
  if (length == 0) return 1;
  // The extra byte is the stored terminator; at length 255 the read fills all 256 bytes of out.
  if (!Read(out, static_cast<size_t>(length) + 1)) {
    out[0] = '\0';
    return 0;
  }
  out[length] = '\0';
  return 1;
}

bool Stream::ReadMarker(char* out) {
  if (!Read(out, 16)) {
    out[0] = '\0';
    return false;
  }
  out[16] = '\0';
  return true;
}

bool Stream::Seek(size_t position) {
  if (position > data_.size()) return false;
  pos_ = position;
  return true;
}

bool Stream::Holds(long long count, long long size) const {
  if (count < 0 || size < 0) return false;
  if (count == 0 || size == 0) return true;
  // Division avoids the overflow that count * size could have. With 10 bytes left and a size of 4,
  // two records fit and three do not.
  return count <= static_cast<long long>(Remaining()) / size;
}

int Int32At(const uint8_t* record, size_t offset) {
  const uint8_t* p = record + offset;
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int>(u);
}

int Int16At(const uint8_t* record, size_t offset) {
  const uint8_t* p = record + offset;
  // The cast to int16_t extends the sign: bytes FE FF give -2.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

float FloatAt(const uint8_t* record, size_t offset) {
  const uint32_t u = static_cast<uint32_t>(Int32At(record, offset));
  float value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}

double DoubleAt(const uint8_t* record, size_t offset) {
  uint64_t u = 0;
  // Working down from the highest byte leaves the byte at offset lowest, whatever the byte order
  // of the machine.
  for (int i = 7; i >= 0; i--) u = (u << 8) | record[offset + static_cast<size_t>(i)];
  double value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}

void TextAt(const uint8_t* record, size_t offset, size_t size, char* out, size_t outSize, size_t keep) {
  if (outSize == 0) return;
  const size_t limit = std::min({size, outSize - 1, keep});
  size_t n = 0;
  while (n < limit && record[offset + n] != 0) {
    out[n] = static_cast<char>(record[offset + n]);
    n++;
  }
  out[n] = '\0';
}

int Coordinate(int value) {
  return std::clamp(value, -schreader::MAX_FILE_COORDINATE, schreader::MAX_FILE_COORDINATE);
}

float SaneFloat(float value) { return std::isfinite(value) && std::fabs(value) < 1e30f ? value : 0.0f; }

double SaneDouble(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace legacy

int ResyncToBlockMarker(const char* marker) {
  using legacy::gLegacyFile;
  // The marker's first character is its '>'; the text after it is compared byte by byte.
  const size_t length = std::strlen(marker);
  if (length == 0 || marker[0] != '>') return -1;
  for (;;) {
    uint8_t byte = 0;
    if (!gLegacyFile.Read(&byte, 1)) return -1;
    if (byte != '>') continue;
    // Read has already passed the '>', so its own place is one byte back.
    const size_t start = gLegacyFile.Position() - 1;
    size_t matched = 1;
    while (matched < length) {
      if (!gLegacyFile.Read(&byte, 1)) return -1;
      if (byte != static_cast<uint8_t>(marker[matched])) break;
      matched++;
    }
    if (matched == length) {
      gLegacyFile.Seek(start);
      return 1;
    }
    // Restart just after the '>' so that a '>' inside the partial match is seen again.
    gLegacyFile.Seek(start + 1);
  }
}
