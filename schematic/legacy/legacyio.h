// The bytes of an older binary schematic or setup file and the checked reads over them: every
// count, size and text length is measured against what the file still holds before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace legacy {

// Files larger than this are refused as a whole (no schematic of the older formats comes near).
constexpr size_t MAX_LEGACY_FILE_BYTES = size_t{256} << 20;

class Stream {
 public:
  // The whole file into memory; false when it cannot be opened or is too large.
  bool Load(const char* path);
  void Assign(const uint8_t* data, size_t size);
  void Close();
  bool IsOpen() const { return open_; }

  // A short read consumes what is left and returns false.
  bool Read(void* out, size_t n);
  bool Skip(size_t n);
  bool ReadInt32(int* value);
  bool ReadInt16(int* value);
  bool ReadUInt16(int* value);
  bool ReadDouble(double* value);
  // A counted text: int16 length L and L + 1 bytes (none for L = 0) into out (256 bytes).
  // 1 read, 0 the file ended, -1 the length does not fit in 255 characters.
  int ReadCountedText(char* out);
  // A 16-byte block marker, terminated in out (17 bytes).
  bool ReadMarker(char* out);

  size_t Position() const { return pos_; }
  size_t Remaining() const { return data_.size() - pos_; }
  bool Seek(size_t position);
  // True when count records of size bytes can still be in the file.
  bool Holds(long long count, long long size) const;

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  bool open_ = false;
};

// The legacy file being read.
extern Stream gLegacyFile;

// Little-endian fields of a record held in memory.
int Int32At(const uint8_t* record, size_t offset);
int Int16At(const uint8_t* record, size_t offset);
float FloatAt(const uint8_t* record, size_t offset);
double DoubleAt(const uint8_t* record, size_t offset);
// A character array of size bytes: copied up to its zero, at most keep characters and at most
// outSize - 1, always terminated.
void TextAt(const uint8_t* record, size_t offset, size_t size, char* out, size_t outSize, size_t keep = SIZE_MAX);
// Coordinates from old files are kept inside the range the editor's arithmetic is safe in.
int Coordinate(int value);
// A float that is no finite number of sane size becomes 0 (old records may hold anything).
float SaneFloat(float value);
double SaneDouble(double value);

}  // namespace legacy

// Searches gLegacyFile from its position for the marker text; 1 with the position at its '>',
// -1 when the file ends first.
int ResyncToBlockMarker(const char* marker);
