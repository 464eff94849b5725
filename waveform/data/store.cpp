#include "data/store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "data/blockextremes.h"
#include "data/hooks.h"
#include "data/probe.h"
#include "data/storeview.h"
#include "platform/hugepages.h"
#include "viewer/messages.h"
#include "viewer/text.h"

using namespace wv;

DataClass gDataClasses[MAX_DATA_CLASSES];
int gDataClassCount = 0;
long long gDataVectorCount = 0;
unsigned long long gStoreGeneration = 0;
int gTempNameCounter = 0;
char gDataFolder[260];
char gViewerFolder[260];

// Vectors of one class by upper-cased name, each list in the order of the class list. Run
// numbering and lookups go through it, so registering n variables costs time in proportion to n.
struct DataClassIndex {
  std::unordered_map<std::string, std::vector<DataVector*>> byName;
};

namespace {

std::string NameKey(const char* name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool ValidClass(int dataClass) { return dataClass >= 0 && dataClass < gDataClassCount; }

void ResetCounters(DataClass& c) {
  c.typeSlots = ANALYSIS_SLOTS;
  c.typesPresent = 0;
  for (int t = 0; t < ANALYSIS_SLOTS; ++t) {
    c.typeCount[t] = 0;
    c.maxRun[t] = 1;
    c.maxPoints[t] = 0;
  }
}

void FreeVector(DataVector* v) {
  ++gStoreGeneration;
  FreeDataVectorText(v);
  delete v->extremes;
  std::free(v);
}

void FreeVectorList(DataClass& c) {
  for (DataVector* v = c.head; v;) {
    DataVector* next = v->next;
    FreeVector(v);
    v = next;
  }
  c.head = c.tail = nullptr;
  c.count = 0;
  if (c.index) c.index->byName.clear();
}

void FreeSourceNames(DataClass& c) {
  if (c.sourceNames) {
    for (int i = 0; i < c.sourceCapacity; ++i) std::free(c.sourceNames[i]);
    std::free(c.sourceNames);
  }
  c.sourceNames = nullptr;
  c.sourceCount = 0;
  c.sourceCapacity = 0;
  c.currentSource = 0;
}

void SetUpSourceTable(DataClass& c) {
  c.currentSource = 0;
  c.sourceCount = 1;
  c.sourceNames = static_cast<char**>(std::calloc(128, sizeof(char*)));
  c.sourceCapacity = c.sourceNames ? 128 : 0;
}

// Stretches of a class's positions whose bytes lie in files of their own, from each file's start
// (ReserveClassFileLanes). Used on the thread that owns the store only, as the class file is.
// A lane whose values were cleared is kept, free, for the next load to write over, as the class
// file's own space is: rewriting pages the system already holds costs far less than taking new
// ones (and giving the old back).
struct Lane {
  int fd;
  std::int64_t start;
  std::int64_t bytes;
  bool free;
};
std::vector<Lane> gLanes[MAX_DATA_CLASSES];

int ClassIndex(const DataClass& c) { return static_cast<int>(&c - gDataClasses); }

// (A lane someone still sees through a mapping stays with the mapping until it is let go.) The
// last close of a file gives back all its pages, which takes as long as writing them took; the
// lanes of a big load are closed side by side, as they were written.
void CloseLanes(DataClass& c) {
  std::vector<Lane>& lanes = gLanes[ClassIndex(c)];
  std::vector<std::thread> closers;
  for (std::size_t i = 1; i < lanes.size(); ++i) {
    try {
      closers.emplace_back([fd = lanes[i].fd] { close(fd); });
    } catch (const std::system_error&) {
      close(lanes[i].fd);
    }
  }
  if (!lanes.empty()) close(lanes[0].fd);
  for (std::thread& t : closers) t.join();
  lanes.clear();
}

// At a clear: the lanes no load took since the clear before are given back, and the others are
// freed for the next load; those a mapping still shows are let go (the mapping keeps its file).
void FreeLanes(DataClass& c) {
  std::vector<Lane>& lanes = gLanes[ClassIndex(c)];
  std::size_t kept = 0;
  for (Lane& l : lanes) {
    if (l.free || MappedValuesEnd(l.fd) > 0) {
      close(l.fd);
      continue;
    }
    l.free = true;
    l.start = l.bytes = 0;
    lanes[kept++] = l;
  }
  lanes.resize(kept);
}

const Lane* LaneAt(const DataClass& c, std::int64_t position) {
  for (const Lane& l : gLanes[ClassIndex(c)])
    if (!l.free && position >= l.start && position < l.start + l.bytes) return &l;
  return nullptr;
}

// The descriptor that holds the class's bytes [position, position + bytes) and where they start
// in it (*at): a lane's, or the class file's own; -1 when the stretch crosses a lane's edge or
// the class has no file.
int FileAt(const DataClass& c, std::int64_t position, std::int64_t bytes, std::int64_t* at) {
  if (position < 0 || bytes < 0) return -1;
  const std::int64_t end = position + std::max<std::int64_t>(bytes, 1);  // (an empty stretch by where it starts)
  for (const Lane& l : gLanes[ClassIndex(c)]) {
    if (l.free || end <= l.start || position >= l.start + l.bytes) continue;
    if (position < l.start || position + bytes > l.start + l.bytes) return -1;
    *at = position - l.start;
    return l.fd;
  }
  *at = position;
  return c.file;
}

void CloseClassFile(DataClass& c) {
  CloseLanes(c);
  if (c.file >= 0) close(c.file);
  c.file = -1;
}

void Unlink(DataClass& c, DataVector* v) {
  if (v->prev) v->prev->next = v->next;
  else c.head = v->next;
  if (v->next) v->next->prev = v->prev;
  else c.tail = v->prev;
  if (c.index) {
    auto it = c.index->byName.find(NameKey(v->name));
    if (it != c.index->byName.end()) {
      auto& list = it->second;
      list.erase(std::remove(list.begin(), list.end(), v), list.end());
      if (list.empty()) c.index->byName.erase(it);
    }
  }
  // No vector may keep pointing at a freed X vector.
  for (DataVector* o = c.head; o; o = o->next)
    if (o->xVector == v) o->xVector = nullptr;
}

// Where a vector's values (or the rows it is still among) end in the class file; 0 when none.
std::int64_t ValuesEnd(const DataVector* v) {
  if (v->rowBytes > 0) return v->rowsPos + static_cast<std::int64_t>(v->pointCount) * v->rowBytes;
  if (v->filePos < 0) return 0;
  return v->filePos + static_cast<std::int64_t>(v->pointCount) * (v->complex ? 16 : 8);
}

// The values of a vector taken out of the class (already unlinked) that are the last in its file
// give their room back, so that a vector made again and again (an expression edited and worked
// out anew) writes over the same place instead of growing the file. Not while any other vector's
// values, or a mapping someone holds, reach past where they start.
void GiveBackLastValues(DataClass& c, const DataVector* v) {
  if (v->rowBytes > 0 || v->filePos < 0 || ValuesEnd(v) != c.fileEnd) return;
  // (A lane keeps its stretch of positions until the class is cleared.)
  if (LaneAt(c, v->filePos)) return;
  for (const DataVector* o = c.head; o; o = o->next)
    if (ValuesEnd(o) > v->filePos) return;
  if (MappedValuesEnd(c.file) > v->filePos) return;
  c.fileEnd = v->filePos;
}

bool InList(const DataClass& c, const DataVector* v) {
  if (!c.index) return false;
  auto it = c.index->byName.find(NameKey(v->name));
  if (it == c.index->byName.end()) return false;
  return std::find(it->second.begin(), it->second.end(), v) != it->second.end();
}

bool ReadAll(int fd, void* data, std::int64_t bytes, std::int64_t position) {
  char* p = static_cast<char*>(data);
  while (bytes > 0) {
    ssize_t n = pread(fd, p, static_cast<std::size_t>(std::min<std::int64_t>(bytes, 1 << 30)), position);
    if (n <= 0) return false;
    p += n;
    bytes -= n;
    position += n;
  }
  return true;
}

enum class ValueSource { Append, None, Stored, Rows };

DataVector* AddVector(const double* values, std::int64_t storedPos, ValueSource mode, int pointCount,
                      const char* name, int dataClass, int analysisType, int subKind, int complex,
                      DataVector* xVector, std::int64_t sourceOffset) {
  if (!ValidClass(dataClass)) {
    ShowViewerError(0, "Invalid data class index %d", dataClass);
    return nullptr;
  }
  DataClass& c = gDataClasses[dataClass];
  if (analysisType < 0 || analysisType >= ANALYSIS_SLOTS || pointCount < 0 || !name) return nullptr;
  if (c.vectorLimit > 0 && c.count >= c.vectorLimit) {
    ShowViewerError(0, "Number of data vectors exceed limit of %d", c.vectorLimit);
    return nullptr;
  }
  auto* v = static_cast<DataVector*>(AllocateMemory(sizeof(DataVector), 0));
  if (!v) {
    ShowViewerWarning("Data variables read %lld - rest ignored", gDataVectorCount);
    return nullptr;
  }
  std::memset(v, 0, sizeof *v);
  CopyText(v->name, sizeof v->name, name);
  v->sourceOffset = sourceOffset;
  v->analysisType = analysisType;
  v->subKind = subKind;
  v->dataClass = dataClass;
  v->complex = complex;
  v->run = 1;
  v->sourceIndex = c.currentSource;
  v->pointCount = pointCount;
  v->xVector = xVector;
  v->prev = c.tail;
  v->filePos = -1;

  if (mode == ValueSource::Append) {
    int count = complex ? 2 * pointCount : pointCount;
    if (complex && pointCount > (1 << 30)) count = 0;
    if (count == 0 || AppendVectorData(values, count, dataClass, v) != count) {
      ShowViewerError(0, "Cannot save waveform data to temporary file");
      std::free(v);
      c.vectorLimit = c.count;
      return nullptr;
    }
  } else if (mode == ValueSource::Stored) {
    v->filePos = storedPos;
  } else if (mode == ValueSource::Rows) {
    v->filePos = -1;  // no column yet
  } else {
    v->filePos = -static_cast<std::int64_t>(std::max(gProbeSourceCount, 1));
  }

  if (c.tail) c.tail->next = v;
  else c.head = v;
  c.tail = v;
  v->next = nullptr;
  ++c.count;

  if (!c.index) c.index = new DataClassIndex;
  auto& list = c.index->byName[NameKey(v->name)];
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    DataVector* o = *it;
    if (o->analysisType == analysisType && o->subKind == subKind) {
      v->run = o->run + 1;
      if (xVector && c.maxRun[analysisType] < v->run) c.maxRun[analysisType] = v->run;
      break;
    }
  }
  list.push_back(v);

  if (c.typeCount[analysisType] == 0) ++c.typesPresent;
  ++c.typeCount[analysisType];
  if (c.maxPoints[analysisType] < pointCount) c.maxPoints[analysisType] = pointCount;
  ++gDataVectorCount;
  return v;
}

}  // namespace

const char* AnalysisTypeName(int type) {
  static const char* const names[] = {"OTHER", "DC SWEEP", "TRANSIENT", "AC", "NOISE", "DISTORTION", "PZ", "FOURIER", "DC OP"};
  return type >= 0 && type <= 8 ? names[type] : "";
}

int SetDataClassCount(int n) {
  DestroyAllDataClasses();
  if (n <= 0) return 1;
  if (n > MAX_DATA_CLASSES) {
    ShowViewerError(0, "Too many data classes specified: %d", n);
    n = MAX_DATA_CLASSES;
  }
  gDataClassCount = n;
  for (int i = 0; i < n; ++i) {
    DataClass& c = gDataClasses[i];
    c.head = c.tail = nullptr;
    c.count = 0;
    c.typesPresent = 0;
    c.file = -1;
    c.fileEnd = 0;
    c.tempFileName[0] = '\0';
    c.currentSource = 0;
    c.sourceCount = 0;
    c.sourceCapacity = 0;
    c.sourceNames = nullptr;
    c.index = nullptr;
  }
  return 1;
}

int InitDataClass(int dataClass, int vectorLimit) {
  if (!ValidClass(dataClass)) {
    ShowViewerError(0, "Invalid data class index");
    return 0;
  }
  DataClass& c = gDataClasses[dataClass];
  // A class set up again gives up its old vectors and file first.
  gDataVectorCount -= c.count;
  FreeVectorList(c);
  CloseClassFile(c);
  if (c.tempFileName[0]) unlink(c.tempFileName);
  c.tempFileName[0] = '\0';
  FreeSourceNames(c);
  c.vectorLimit = vectorLimit;
  c.count = 0;
  c.fileEnd = 0;
  ResetCounters(c);

  char path[260];
  char folder[260];
  bool made = false;
  auto tryFolder = [&](const char* dir) {
    if (made || !dir || !*dir) return;
    int fd = CreateTempFileHandleIn(dir, path, sizeof path);
    if (fd >= 0) {
      CopyText(c.tempFileName, sizeof c.tempFileName, path);
      c.file = fd;
      c.fileEnd = 0;
      made = true;
    }
  };
  tryFolder(gDataFolder);
  if (GetSystemTempFolder(folder, sizeof folder)) tryFolder(folder);
  tryFolder(gViewerFolder);
  if (GetUserConfigFolder(folder, sizeof folder)) tryFolder(folder);
  if (getcwd(folder, sizeof folder)) tryFolder(folder);
  if (!made) {
    if (!GetSystemTempFolder(folder, sizeof folder)) CopyText(folder, sizeof folder, "/tmp/");
    std::size_t n = std::strlen(folder);
    // The last resort's counted names are made new (O_EXCL) too: a name someone else made first,
    // or a link, is passed over.
    int fd = -1;
    std::string last;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
      char name[32];
      std::snprintf(name, sizeof name, "KVW$DATA#%4d.TMP", gTempNameCounter++ % 10000);
      last = std::string(folder) + (n && folder[n - 1] == '/' ? "" : "/") + name;
      fd = open(last.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) HoldScratchFile(fd);
    if (fd < 0) {
      ShowViewerError(0, "Cannot open temporary data file:\n%s", last.c_str());
      c.tempFileName[0] = '\0';
      return 0;
    }
    CopyText(c.tempFileName, sizeof c.tempFileName, last.c_str());
    c.file = fd;
    c.fileEnd = 0;
  }
  SetUpSourceTable(c);
  return 1;
}

int ClearDataClass(int dataClass) {
  if (!ValidClass(dataClass)) {
    ShowViewerError(0, "Invalid data class index");
    return 0;
  }
  DataClass& c = gDataClasses[dataClass];
  gDataVectorCount -= c.count;
  FreeVectorList(c);
  ResetCounters(c);
  FreeLanes(c);
  if (c.file < 0 && !OpenDataClassFile(dataClass, 1)) return 0;
  // The values of the old vectors are dead. Their space is written over by the next load (so
  // loading a file again and again never makes the file grow), and whatever lies beyond what the
  // data just cleared needed is given back now (so the file shrinks after a smaller load). Values
  // someone still sees through a mapping (a trace on screen) keep their place until it is let
  // go: the next values go after them.
  off_t size = lseek(c.file, 0, SEEK_END);
  if (size > c.fileEnd && ftruncate(c.file, c.fileEnd) != 0) {
    // The file keeps its length; its space is still reused from the start.
  }
  c.fileEnd = MappedValuesEnd(c.file);
  FreeSourceNames(c);
  SetUpSourceTable(c);
  return 1;
}

void DestroyAllDataClasses() {
  for (int i = 0; i < gDataClassCount; ++i) {
    DataClass& c = gDataClasses[i];
    FreeVectorList(c);
    CloseClassFile(c);
    if (c.tempFileName[0]) unlink(c.tempFileName);
    c.tempFileName[0] = '\0';
    FreeSourceNames(c);
    delete c.index;
    c.index = nullptr;
    c.count = 0;
    c.fileEnd = 0;
  }
  gDataClassCount = 0;
  gDataVectorCount = 0;
}

void DestroyAllWaveformData() {
  if (gClearTraceListHook) gClearTraceListHook();
  SetDataClassCount(-1);
  gRunTag[0] = '\0';
}

DataVector* AddDataVector(const double* values, int pointCount, const char* name, int dataClass, int analysisType,
                          int subKind, int complex, DataVector* xVector, std::int64_t sourceOffset) {
  return AddVector(values, 0, values ? ValueSource::Append : ValueSource::None, pointCount, name, dataClass,
                   analysisType, subKind, complex, xVector, sourceOffset);
}

DataVector* AddStoredDataVector(std::int64_t filePos, int pointCount, const char* name, int dataClass,
                                int analysisType, int subKind, int complex, DataVector* xVector) {
  return AddVector(nullptr, filePos, ValueSource::Stored, pointCount, name, dataClass, analysisType, subKind,
                   complex, xVector, -1);
}

DataVector* AddRowsDataVector(std::int64_t rowsPos, int rowBytes, int rowOffset, int pointCount, const char* name,
                              int dataClass, int analysisType, int subKind, int complex, DataVector* xVector) {
  const int width = complex ? 16 : 8;
  if (rowsPos < 0 || rowOffset < 0 || rowBytes < rowOffset + width) return nullptr;
  DataVector* v = AddVector(nullptr, -1, ValueSource::Rows, pointCount, name, dataClass, analysisType, subKind,
                            complex, xVector, -1);
  if (v) {
    v->rowsPos = rowsPos;
    v->rowBytes = rowBytes;
    v->rowOffset = rowOffset;
  }
  return v;
}

int SplitRunSuffix(const char* name, char* out) {
  CopyText(out, 64, name);
  char* at = std::strrchr(out, '@');
  if (!at) return 0;
  *at = '\0';
  const char* p = at + 1;
  long long n = 0;
  bool any = false;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p - '0');
    any = true;
    if (n > 10000) return 0;
    ++p;
  }
  if (!any) return 0;
  return static_cast<int>(n);
}

DataVector* FindDataVector(const char* name, int dataClass, int analysisType, int subKind, int complex, int run) {
  if (!name || !ValidClass(dataClass)) return nullptr;
  DataClass& c = gDataClasses[dataClass];
  if (!c.index) return nullptr;
  char base[64];
  if (run <= 0) {
    run = SplitRunSuffix(name, base);
  } else {
    CopyText(base, sizeof base, name);
  }
  auto it = c.index->byName.find(NameKey(base));
  // A name whose "@" starts no run number (ZOUT@V(1), V(@M1[ID])) is also a name as written.
  if (it == c.index->byName.end() && run == 0 && std::strchr(name, '@')) it = c.index->byName.find(NameKey(name));
  if (it == c.index->byName.end()) return nullptr;
  for (DataVector* v : it->second) {
    if (analysisType >= 0) {
      if (analysisType == ANALYSIS_AC) {
        if (v->analysisType != 3 && v->analysisType != 4 && v->analysisType != 5 && v->analysisType != 0) continue;
      } else if (v->analysisType != analysisType && v->analysisType != 0) {
        continue;
      }
    }
    if (complex >= 0 && v->complex != complex) continue;
    if (subKind >= 0 && v->subKind != subKind) continue;
    if (run != 0 && v->run != run) continue;
    return v;
  }
  return nullptr;
}

DataVector* const* VectorsNamed(const char* name, int dataClass, int* count) {
  *count = 0;
  if (!name || !ValidClass(dataClass) || !gDataClasses[dataClass].index) return nullptr;
  auto& byName = gDataClasses[dataClass].index->byName;
  auto it = byName.find(NameKey(name));
  if (it == byName.end() || it->second.empty()) return nullptr;
  *count = static_cast<int>(it->second.size());
  return it->second.data();
}

DataVector* FindVectorForRun(const DataVector* like, int run) {
  if (!like || !ValidClass(like->dataClass)) return nullptr;
  DataClass& c = gDataClasses[like->dataClass];
  if (!c.index) return nullptr;
  auto it = c.index->byName.find(NameKey(like->name));
  if (it == c.index->byName.end()) return nullptr;
  for (DataVector* v : it->second)
    if (v->analysisType == like->analysisType && v->complex == like->complex && v->subKind == like->subKind &&
        v->run == run)
      return v;
  return nullptr;
}

DataVector* FindNextSameNameVector(const DataVector* like, const DataVector* after) {
  if (!like || !ValidClass(like->dataClass)) return nullptr;
  DataClass& c = gDataClasses[like->dataClass];
  if (!c.index) return nullptr;
  auto it = c.index->byName.find(NameKey(like->name));
  if (it == c.index->byName.end()) return nullptr;
  bool passed = after == nullptr;
  for (DataVector* v : it->second) {
    if (v->analysisType != like->analysisType || v->complex != like->complex || v->subKind != like->subKind)
      continue;
    if (passed) return v;
    if (v == after) passed = true;
  }
  return nullptr;
}

int FindRunOfSourceFile(int dataClass, int analysisType, const char* sourceName) {
  if (!ValidClass(dataClass) || !sourceName) return 0;
  DataClass& c = gDataClasses[dataClass];
  int slot = 0;
  for (int i = 1; i < c.sourceCount && i < c.sourceCapacity; ++i)
    if (c.sourceNames[i] && EqualNoCase(c.sourceNames[i], sourceName)) { slot = i; break; }
  if (slot == 0) return 0;
  // The newest run of that name: a run loaded again, or under the name of an earlier file's run,
  // is the one just read.
  for (DataVector* v = c.tail; v; v = v->prev)
    if (v->analysisType == analysisType && v->xVector && v->sourceIndex == slot) return v->run;
  return 0;
}

int FindAnalysisDataClass(int analysisType) {
  if (analysisType < 0 || analysisType >= ANALYSIS_SLOTS) return 0;
  if (gDataClassCount > 0 && gDataClasses[0].typeCount[analysisType] > 0) return 1;
  if (gDataClassCount > 1 && gDataClasses[1].typeCount[analysisType] > 0) return 2;
  return 0;
}

const char* GetVectorSourceName(const DataVector* vector) {
  if (!vector || !ValidClass(vector->dataClass)) return nullptr;
  const DataClass& c = gDataClasses[vector->dataClass];
  if (vector->sourceIndex <= 0 || vector->sourceIndex >= c.sourceCount || vector->sourceIndex >= c.sourceCapacity ||
      !c.sourceNames)
    return nullptr;
  return c.sourceNames[vector->sourceIndex];
}

int ReadVectorData(DataVector* vector, double* out) {
  if (!vector || !ValidClass(vector->dataClass)) return 0;
  if (vector->rowBytes > 0 && !StoreVectorColumn(vector)) return 0;
  if (vector->filePos < 0) {
    if (vector->dataClass != 0 || !LoadProbeVector(vector, nullptr)) return 0;
  }
  DataClass& c = gDataClasses[vector->dataClass];
  if (c.file < 0 && !OpenDataClassFile(vector->dataClass, 1)) return 0;
  const std::int64_t bytes = static_cast<std::int64_t>(vector->pointCount) * 8;
  std::int64_t at = 0;
  const int fd = FileAt(c, vector->filePos, bytes, &at);
  if (vector->pointCount <= 0 || fd < 0 || !ReadAll(fd, out, bytes, at)) {
    ShowViewerError(0, "Cannot read data from scratch file");
    return 0;
  }
  return vector->pointCount;
}

int ReadComplexVectorData(const DataVector* vector, double* re, double* im) {
  if (!vector || !ValidClass(vector->dataClass)) return 0;
  // Making the column changes where the values are, not what they are.
  if (vector->rowBytes > 0 && !StoreVectorColumn(const_cast<DataVector*>(vector))) return 0;
  if (vector->filePos < 0) return 0;
  DataClass& c = gDataClasses[vector->dataClass];
  if (c.file < 0 && !OpenDataClassFile(vector->dataClass, 1)) return 0;
  std::int64_t at = 0;
  const int fd = FileAt(c, vector->filePos, static_cast<std::int64_t>(std::max(vector->pointCount, 0)) * 16, &at);
  if (fd < 0) return 0;
  constexpr int kChunk = 32768;
  std::vector<double> pairs(2 * static_cast<std::size_t>(std::min(kChunk, std::max(vector->pointCount, 1))));
  for (int done = 0; done < vector->pointCount;) {
    int n = std::min(kChunk, vector->pointCount - done);
    if (!ReadAll(fd, pairs.data(), static_cast<std::int64_t>(n) * 16, at + static_cast<std::int64_t>(done) * 16))
      return 0;
    for (int i = 0; i < n; ++i) {
      re[done + i] = pairs[2 * static_cast<std::size_t>(i)];
      im[done + i] = pairs[2 * static_cast<std::size_t>(i) + 1];
    }
    done += n;
  }
  return vector->pointCount;
}

int DeleteVectorsOfAnalysis(int dataClass, int analysisType) {
  if (!ValidClass(dataClass)) {
    ShowViewerError(0, "Invalid data class index");
    return 0;
  }
  if (analysisType < 0 || analysisType >= ANALYSIS_SLOTS) return 0;
  DataClass& c = gDataClasses[dataClass];
  int removed = 0;
  for (DataVector* v = c.head; v;) {
    DataVector* next = v->next;
    if (v->analysisType == analysisType) {
      Unlink(c, v);
      FreeVector(v);
      --c.count;
      ++removed;
    }
    v = next;
  }
  gDataVectorCount -= c.typeCount[analysisType];
  if (c.typeCount[analysisType] > 0) --c.typesPresent;
  c.typeCount[analysisType] = 0;
  c.maxRun[analysisType] = 1;
  c.maxPoints[analysisType] = 0;
  if (c.count == 0 && c.file < 0) OpenDataClassFile(dataClass, 0);
  return removed;
}

int DeleteDataVector(DataVector* vector) {
  if (!vector || !ValidClass(vector->dataClass)) return 0;
  DataClass& c = gDataClasses[vector->dataClass];
  if (!InList(c, vector)) return 0;
  if (c.typeCount[vector->analysisType] == 1) {
    DeleteVectorsOfAnalysis(vector->dataClass, vector->analysisType);
    return 0;
  }
  if (c.count <= 1) return 0;
  Unlink(c, vector);
  GiveBackLastValues(c, vector);
  --c.typeCount[vector->analysisType];
  FreeVector(vector);
  --c.count;
  --gDataVectorCount;
  return 1;
}

void FreeDataVectorText(DataVector* vector) {
  if (!vector) return;
  std::free(vector->expression);
  vector->expression = nullptr;
}

int AddSourceFileName(const char* name, int dataClass) {
  if (!ValidClass(dataClass)) return 0;
  DataClass& c = gDataClasses[dataClass];
  c.currentSource = 0;
  if (!name || !*name || !c.sourceNames || c.sourceCapacity == 0) return 0;
  for (int i = 1; i < c.sourceCount; ++i)
    if (c.sourceNames[i] && EqualNoCase(c.sourceNames[i], name)) {
      c.currentSource = i;
      return i;
    }
  if (c.sourceCount >= c.sourceCapacity) {
    auto** grown = static_cast<char**>(std::realloc(c.sourceNames, sizeof(char*) * (c.sourceCapacity + 128)));
    if (!grown) {
      FreeSourceNames(c);
      return 0;
    }
    for (int i = c.sourceCapacity; i < c.sourceCapacity + 128; ++i) grown[i] = nullptr;
    c.sourceNames = grown;
    c.sourceCapacity += 128;
  }
  char* copy = DuplicateString(name);
  if (!copy) return 0;
  c.sourceNames[c.sourceCount] = copy;
  c.currentSource = c.sourceCount++;
  return c.currentSource;
}

void SetCurrentSource(int dataClass, int index) {
  if (ValidClass(dataClass)) gDataClasses[dataClass].currentSource = index;
}

void ResetCurrentSource(int dataClass) { SetCurrentSource(dataClass, 0); }

int OpenDataClassFile(int dataClass, int report) {
  if (!ValidClass(dataClass)) return 0;
  DataClass& c = gDataClasses[dataClass];
  if (c.file >= 0) return 1;
  // The class file is used only through the descriptor it was made with: a file under its name
  // now may be anybody's (or a link), so it is never opened again by name.
  if (report) ShowViewerError(0, "Cannot open temporary data file:\n%s", c.tempFileName);
  return 0;
}

int AppendVectorData(const double* values, int count, int dataClass, DataVector* vector) {
  if (!ValidClass(dataClass) || count <= 0 || !values) return 0;
  DataClass& c = gDataClasses[dataClass];
  if (c.file < 0 && !OpenDataClassFile(dataClass, 0)) return 0;
  std::int64_t pos = c.fileEnd, at = 0;
  const int fd = FileAt(c, pos, static_cast<std::int64_t>(count) * 8, &at);
  if (fd < 0 || !WriteAllAt(fd, values, static_cast<std::int64_t>(count) * 8, at)) return 0;
  c.fileEnd = pos + static_cast<std::int64_t>(count) * 8;
  if (vector) vector->filePos = pos;
  return count;
}

std::int64_t ReserveClassFileSpace(int dataClass, std::int64_t bytes, std::int64_t align, std::int64_t* roomStart) {
  if (!ValidClass(dataClass) || bytes < 0 || align < 0) return -1;
  DataClass& c = gDataClasses[dataClass];
  if (c.file < 0 && !OpenDataClassFile(dataClass, 0)) return -1;
  if (roomStart) *roomStart = c.fileEnd;
  const std::int64_t pos = align > 0 ? RoundUp(c.fileEnd, align) : c.fileEnd;
  c.fileEnd = pos + bytes;
  return pos;
}

std::int64_t ReserveClassFileColumn(int dataClass, std::int64_t bytes, std::int64_t* roomStart) {
  constexpr auto kHugePage = static_cast<std::int64_t>(plat::memory::kHugePage);
  return ReserveClassFileSpace(dataClass, bytes, bytes >= kHugePage ? kHugePage : 0, roomStart);
}

int WriteClassFileAt(int dataClass, std::int64_t position, const void* data, std::int64_t bytes) {
  if (!ValidClass(dataClass) || position < 0) return 0;
  DataClass& c = gDataClasses[dataClass];
  if (c.file < 0 && !OpenDataClassFile(dataClass, 0)) return 0;
  ++gStoreGeneration;
  std::int64_t at = 0;
  const int fd = FileAt(c, position, bytes, &at);
  return fd >= 0 && WriteAllAt(fd, data, bytes, at) ? 1 : 0;
}

int ReadClassFileAt(int dataClass, std::int64_t position, void* data, std::int64_t bytes) {
  if (!ValidClass(dataClass) || position < 0) return 0;
  DataClass& c = gDataClasses[dataClass];
  if (c.file < 0 && !OpenDataClassFile(dataClass, 0)) return 0;
  std::int64_t at = 0;
  const int fd = FileAt(c, position, bytes, &at);
  return fd >= 0 && ReadAll(fd, data, bytes, at) ? 1 : 0;
}

bool WriteAllAt(int fd, const void* data, std::int64_t bytes, std::int64_t position) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    ssize_t n = pwrite(fd, p, static_cast<std::size_t>(std::min<std::int64_t>(bytes, 1 << 30)), position);
    if (n <= 0) return false;
    p += n;
    bytes -= n;
    position += n;
  }
  return true;
}

void NoteClassFileWrite() { ++gStoreGeneration; }

int DuplicateClassFile(int dataClass) {
  if (!ValidClass(dataClass)) return -1;
  const DataClass& c = gDataClasses[dataClass];
  return c.file >= 0 ? fcntl(c.file, F_DUPFD_CLOEXEC, 0) : -1;
}

int ClassFileAt(int dataClass, std::int64_t position, std::int64_t bytes, std::int64_t* at) {
  if (!ValidClass(dataClass) || !at) return -1;
  return FileAt(gDataClasses[dataClass], position, bytes, at);
}

int DuplicateClassFileAt(int dataClass, std::int64_t position, std::int64_t bytes, std::int64_t* at) {
  const int fd = ClassFileAt(dataClass, position, bytes, at);
  return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

bool ReserveClassFileLanes(int dataClass, const std::int64_t* bytes, int count, std::int64_t* starts) {
  if (!ValidClass(dataClass) || count <= 0 || !bytes || !starts) return false;
  DataClass& c = gDataClasses[dataClass];
  if (c.file < 0 || !c.tempFileName[0]) return false;
  for (int k = 0; k < count; ++k)
    if (bytes[k] < 0) return false;
  std::vector<Lane>& lanes = gLanes[dataClass];
  // Free lanes first (a lane longer than its new values is cut to them: what lies past them is
  // given back), then new files.
  std::vector<std::size_t> taken;
  for (std::size_t i = 0; i < lanes.size() && taken.size() < static_cast<std::size_t>(count); ++i)
    if (lanes[i].free) taken.push_back(i);
  std::vector<int> made;
#ifdef O_TMPFILE
  // Beside the class file, where the user keeps the viewer's data; nameless, so nothing else can
  // open them and they go with their last descriptor.
  std::string folder = c.tempFileName;
  const std::size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
  while (taken.size() + made.size() < static_cast<std::size_t>(count)) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) break;
    made.push_back(fd);
  }
#endif
  if (taken.size() + made.size() < static_cast<std::size_t>(count)) {
    for (int fd : made) close(fd);
    return false;
  }
  for (int fd : made) {
    taken.push_back(lanes.size());
    lanes.push_back(Lane{fd, 0, 0, true});
  }
  constexpr std::int64_t kLaneStep = 64 << 10;
  std::int64_t position = RoundUp(c.fileEnd, kLaneStep);
  for (int k = 0; k < count; ++k) {
    Lane& l = lanes[taken[static_cast<std::size_t>(k)]];
    struct stat st {};
    if (fstat(l.fd, &st) == 0 && st.st_size > bytes[k] && ftruncate(l.fd, bytes[k]) != 0) {
      // The lane keeps its length; its values are still written from its start.
    }
    l.free = false;
    l.start = position;
    l.bytes = bytes[k];
    starts[k] = position;
    position += RoundUp(std::max<std::int64_t>(bytes[k], 1), kLaneStep);
  }
  c.fileEnd = position;
  return true;
}

bool PreallocateClassFile(int dataClass, std::int64_t position, std::int64_t bytes) {
  if (!ValidClass(dataClass) || position < 0 || bytes <= 0) return false;
  std::int64_t at = 0;
  const int fd = FileAt(gDataClasses[dataClass], position, bytes, &at);
  if (fd < 0) return false;
#ifdef FALLOC_FL_KEEP_SIZE
  // (Interrupted by a signal it may have given part of the stretch; the rest comes with the writes.)
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(bytes)) == 0;
#else
  return false;
#endif
}

std::int64_t DataClassFileSize(int dataClass) {
  if (!ValidClass(dataClass)) return -1;
  DataClass& c = gDataClasses[dataClass];
  if (c.file < 0) return -1;
  std::int64_t size = lseek(c.file, 0, SEEK_END);
  for (const Lane& l : gLanes[dataClass]) {
    struct stat st {};
    if (fstat(l.fd, &st) == 0) size += st.st_size;
  }
  return size;
}


std::int64_t CopyIntoClassFile(int dataClass, int fd, std::int64_t offset, std::int64_t bytes,
                               bool (*progress)(std::int64_t done, void* context), void* context) {
  if (!ValidClass(dataClass) || fd < 0 || offset < 0 || bytes < 0) return -1;
  DataClass& c = gDataClasses[dataClass];
  const std::int64_t position = ReserveClassFileSpace(dataClass, bytes);
  if (position < 0) return -1;
  std::int64_t at = 0;
  const int into = FileAt(c, position, bytes, &at);
  if (into < 0) return -1;
  // A stretch at a time, so that progress is shown and the user may stop a long copy.
  constexpr std::int64_t kStretch = 64LL << 20;
  bool kernelCopy = true;
  std::vector<char> buffer;
  std::int64_t done = 0;
  while (done < bytes) {
    const std::int64_t want = std::min(kStretch, bytes - done);
    std::int64_t got = 0;
    while (got < want) {
      off_t from = static_cast<off_t>(offset + done + got);
      off_t to = static_cast<off_t>(at + done + got);
      ssize_t n = -1;
      if (kernelCopy) {
        n = copy_file_range(fd, &from, into, &to, static_cast<std::size_t>(want - got), 0);
        // Files on different file systems, or systems that cannot copy between these files, are
        // copied through a buffer.
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF || errno == EPERM)) {
          kernelCopy = false;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
      } else {
        if (buffer.empty()) buffer.resize(1 << 20);
        n = pread(fd, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(want - got, 1 << 20)), from);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && !WriteAllAt(into, buffer.data(), n, to)) return -1;
      }
      if (n <= 0) return -2;  // the file ends before its values do
      got += n;
    }
    done += want;
    if (progress && !progress(done, context)) return -3;
  }
  ++gStoreGeneration;
  return position;
}

namespace {

bool SameRows(const DataVector* a, const DataVector* b) {
  return b && b != a && b->rowBytes > 0 && b->dataClass == a->dataClass && b->rowsPos == a->rowsPos &&
         b->rowBytes == a->rowBytes && b->pointCount == a->pointCount;
}

}  // namespace

int StoreVectorColumn(DataVector* vector) {
  if (!vector || !ValidClass(vector->dataClass)) return 0;
  if (vector->rowBytes <= 0) return vector->filePos >= 0 ? 1 : 0;
  DataClass& c = gDataClasses[vector->dataClass];
  if (c.file < 0 && !OpenDataClassFile(vector->dataClass, 1)) return 0;
  // Every column made from the rows costs a pass over all of them, so the columns a plot needs
  // together are made in one: the vector's X vector's too.
  std::vector<DataVector*> made{vector};
  if (SameRows(vector, vector->xVector)) made.push_back(vector->xVector);
  const std::int64_t points = std::max(vector->pointCount, 0);
  const std::int64_t rowBytes = vector->rowBytes;
  // Each column is gathered a huge page of values at a time (all of it, when it is smaller) and
  // written so: few writes, and a big column kept in huge pages.
  struct Column {
    std::int64_t position, width, at = 0;
    int file = -1;
    std::unique_ptr<char, decltype(&std::free)> run{nullptr, &std::free};
    std::int64_t runBytes = 0, filled = 0, written = 0;
  };
  std::vector<Column> columns;
  for (DataVector* v : made) {
    Column k;
    k.width = v->complex ? 16 : 8;
    const std::int64_t bytes = points * k.width;
    k.position = ReserveClassFileColumn(v->dataClass, bytes);
    if (k.position < 0) return 0;
    k.runBytes = std::max<std::int64_t>(k.width, std::min<std::int64_t>(bytes, plat::memory::kHugePage));
    columns.push_back(std::move(k));
  }
  // The rows lie in the store's own file, which nothing else writes or cuts short. They are read
  // in order a few hundred kilobytes at a time and the values picked from them while they are in
  // the cache: picking them from a mapping of the rows instead costs a page-table walk for every
  // few values, many times the cost of reading the rows whole.
  std::int64_t rowsAt = 0;
  const int rowsFile = FileAt(c, vector->rowsPos, points * rowBytes, &rowsAt);
  bool ok = rowsFile >= 0;
  for (Column& k : columns) {
    k.file = FileAt(c, k.position, points * k.width, &k.at);
    k.run.reset(static_cast<char*>(plat::memory::AllocateHugeBlock(static_cast<std::size_t>(k.runBytes),
                                                                    plat::memory::kHugePage)));
    ok = ok && k.file >= 0 && k.run;
  }
  auto write = [](Column& k) {
    const bool written = WriteAllAt(k.file, k.run.get(), k.filled, k.at + k.written);
    k.written += k.filled;
    k.filled = 0;
    return written;
  };
  const std::int64_t perBlock = std::max<std::int64_t>(1, (256 << 10) / rowBytes);
  std::vector<char> rows(static_cast<std::size_t>(std::min(points, perBlock) * rowBytes));
  for (std::int64_t r = 0; r < points && ok; r += perBlock) {
    const std::int64_t n = std::min(perBlock, points - r);
    if (!ReadAll(rowsFile, rows.data(), n * rowBytes, rowsAt + r * rowBytes)) {
      ok = false;
      break;
    }
    for (std::size_t m = 0; m < columns.size() && ok; ++m) {
      Column& k = columns[m];
      const char* from = rows.data() + made[m]->rowOffset;
      for (std::int64_t i = 0; i < n && ok;) {
        const std::int64_t take = std::min(n - i, (k.runBytes - k.filled) / k.width);
        char* to = k.run.get() + k.filled;
        for (std::int64_t j = 0; j < take; ++j, from += rowBytes, to += k.width)
          std::memcpy(to, from, static_cast<std::size_t>(k.width));
        k.filled += take * k.width;
        i += take;
        if (k.filled == k.runBytes) ok = write(k);
      }
    }
  }
  for (Column& k : columns)
    if (ok && k.filled > 0) ok = write(k);
  if (!ok) {
    ShowViewerError(0, "Cannot save waveform data to temporary file");
    return 0;
  }
  for (std::size_t m = 0; m < made.size(); ++m) {
    made[m]->filePos = columns[m].position;
    made[m]->rowBytes = 0;
  }
  return 1;
}
