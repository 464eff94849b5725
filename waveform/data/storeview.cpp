#include "data/storeview.h"

#include <cstdlib>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Mapping {
  void* base = nullptr;
  std::size_t bytes = 0;
  double* values = nullptr;
  // The file and the end of the mapped stretch in it: its class keeps this much of the file
  // while the mapping lives.
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t fileEnd = 0;
};

// Maps the vector's pointCount values when it is big, already in its class file and wholly
// inside it (a mapping past the file's end would fault on use, not fail here). With readAll its
// pages are put in place at once.
Mapping MapVector(const DataVector* v, bool writable, bool readAll) {
  Mapping m;
  // A vector still among its rows gets its column first (its values stay as they are).
  if (v && v->rowBytes > 0 && v->pointCount >= kMapVectorPoints && !StoreVectorColumn(const_cast<DataVector*>(v)))
    return m;
  if (!v || v->dataClass < 0 || v->dataClass >= gDataClassCount || v->pointCount < kMapVectorPoints ||
      v->filePos < 0 || v->filePos % static_cast<std::int64_t>(sizeof(double)) != 0)
    return m;
  struct stat st {};
  const std::int64_t bytes = static_cast<std::int64_t>(v->pointCount) * 8;
  std::int64_t at = 0;
  const int fd = ClassFileAt(v->dataClass, v->filePos, bytes, &at);
  if (!gMapStoredValues || fd < 0 || fstat(fd, &st) != 0 || at + bytes > st.st_size) return m;
  static const std::int64_t page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
  const std::int64_t start = at / page * page;
  const std::size_t length = static_cast<std::size_t>(at + bytes - start);
  void* base = mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_PRIVATE, fd,
                    static_cast<off_t>(start));
  if (base == MAP_FAILED) return m;
  madvise(base, length, MADV_SEQUENTIAL);
#ifdef MADV_POPULATE_READ
  // Values read through from start to end have their pages put in place in one call rather than
  // one fault at a time (each of which costs the most where the system runs in a virtual
  // machine). Kernels without it fault them in as they are read.
  if (readAll) madvise(base, length, MADV_POPULATE_READ);
#endif
  m.base = base;
  m.bytes = length;
  m.values = reinterpret_cast<double*>(static_cast<char*>(base) + (at - start));
  m.device = st.st_dev;
  m.inode = st.st_ino;
  m.fileEnd = at + bytes;
  return m;
}

std::mutex gMappingsLock;
std::vector<Mapping> gMappings;  // every mapping alive, whoever holds it

void Register(const Mapping& m) {
  std::lock_guard<std::mutex> lock(gMappingsLock);
  gMappings.push_back(m);
}

// Unmaps the mapping of these values, if it is one; true then.
bool Unregister(const void* values) {
  std::lock_guard<std::mutex> lock(gMappingsLock);
  for (std::size_t i = 0; i < gMappings.size(); ++i) {
    if (gMappings[i].values != values) continue;
    munmap(gMappings[i].base, gMappings[i].bytes);
    gMappings[i] = gMappings.back();
    gMappings.pop_back();
    return true;
  }
  return false;
}

}  // namespace

int gMapStoredValues = 1;

std::int64_t MappedValuesEnd(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return 0;
  std::lock_guard<std::mutex> lock(gMappingsLock);
  std::int64_t end = 0;
  for (const Mapping& m : gMappings)
    if (m.device == st.st_dev && m.inode == st.st_ino && m.fileEnd > end) end = m.fileEnd;
  return end;
}

StoredValues::StoredValues(StoredValues&& other) noexcept { *this = std::move(other); }

StoredValues& StoredValues::operator=(StoredValues&& other) noexcept {
  if (this != &other) {
    Release();
    std::swap(values_, other.values_);
    std::swap(count_, other.count_);
    std::swap(mapping_, other.mapping_);
    std::swap(mappingBytes_, other.mappingBytes_);
  }
  return *this;
}

void StoredValues::Release() {
  if (mapping_) Unregister(values_);
  else std::free(values_);
  values_ = nullptr;
  count_ = 0;
  mapping_ = nullptr;
  mappingBytes_ = 0;
}

int StoredValues::Load(DataVector* vector) {
  Release();
  if (!vector || vector->pointCount < 1) return 0;
  Mapping m = MapVector(vector, true, true);
  if (m.base) {
    Register(m);
    mapping_ = m.base;
    mappingBytes_ = m.bytes;
    values_ = m.values;
    count_ = static_cast<std::size_t>(vector->pointCount);
    return vector->pointCount;
  }
  // Not zero-filled: ReadVectorData writes every value or fails.
  values_ = static_cast<double*>(std::malloc(static_cast<std::size_t>(vector->pointCount) * sizeof(double)));
  if (!values_) return 0;
  int read = ReadVectorData(vector, values_);
  if (read < 1) {
    Release();
    return 0;
  }
  count_ = static_cast<std::size_t>(read);
  return read;
}

const double* MapVectorValues(const DataVector* vector, bool readAll) {
  Mapping m = MapVector(vector, false, readAll);
  if (!m.base) return nullptr;
  Register(m);
  return m.values;
}

int ReleaseMappedVector(const void* values) { return values && Unregister(values) ? 1 : 0; }
