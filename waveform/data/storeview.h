// Reading a stored vector's values where they lie. A big vector is mapped from its class file
// (privately: writes through the pointer change this copy only, never the store), so nothing is
// copied or zero-filled before it is used; a small one, or one the mapping cannot reach, is read
// into a buffer of its own. Either way the caller sees one array of the vector's values.
#pragma once
#include <cstddef>

#include "data/store.h"

// The fewest points mapped rather than copied: below this a read costs less than a mapping.
constexpr int kMapVectorPoints = 1 << 16;

class StoredValues {
 public:
  StoredValues() = default;
  StoredValues(const StoredValues&) = delete;
  StoredValues& operator=(const StoredValues&) = delete;
  StoredValues(StoredValues&& other) noexcept;
  StoredValues& operator=(StoredValues&& other) noexcept;
  ~StoredValues() { Release(); }

  // The vector's first pointCount values (read as ReadVectorData reads them); the count, 0 when
  // it has none or they cannot be read (the store has shown why).
  int Load(DataVector* vector);
  void Release();

  double* data() { return values_; }
  const double* data() const { return values_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  double& operator[](std::size_t i) { return values_[i]; }
  double operator[](std::size_t i) const { return values_[i]; }
  bool mapped() const { return mapping_ != nullptr; }

 private:
  double* values_ = nullptr;
  std::size_t count_ = 0;
  void* mapping_ = nullptr;  // the mapping's start, or null when values_ is a heap buffer
  std::size_t mappingBytes_ = 0;
};

// For callers that keep a bare pointer: the vector's values mapped read-only, or null when the
// vector is small, not yet stored, or out of the file's reach (read it as before then). The
// pointer is given back with ReleaseMappedVector; any other pointer is left alone there (0).
// readAll says that the caller reads every value: the pages are then put in place at once. A
// caller that reads only some (a drawing that passes over quiet blocks by their extremes) lets
// them come as they are read, and the pages never read cost nothing.
const double* MapVectorValues(const DataVector* vector, bool readAll = true);
int ReleaseMappedVector(const void* values);

// A mapping shows the file as it is now, and faults when the file is cut short under it: so the
// store never writes over nor cuts off the stretch of a class file a live mapping shows. This is
// the end of the farthest stretch any mapping of that open file shows (0 when none does); a
// class cleared keeps its file up to there and writes its next values after it.
std::int64_t MappedValuesEnd(int fd);

// Tests turn mapping off (0) to see the copying path every caller falls back to.
extern int gMapStoredValues;
