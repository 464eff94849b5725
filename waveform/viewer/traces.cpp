// The trace list and the trace data cache.
#include "viewer/traces.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "data/hooks.h"
#include "data/expressions.h"
#include "data/storeview.h"
#include "platform/hugepages.h"
#include "viewer/messages.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/quietrun.h"
#include "viewer/text.h"

TraceItem** gTraceItems = nullptr;
int gTraceCapacity = 0;
DataVector* gXVectorOverride = nullptr;
TraceDataCache gTraceDataCache = {-1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};

namespace {

void InitTrace(TraceItem* t) {
  std::memset(t, 0, sizeof *t);
  t->plot = -1;
  t->width = 1;
}

// A buffer of many megabytes is taken in huge pages where the system gives them: for a trace of
// millions of points a fault per 4 KiB page costs more than reading its values.
void* AllocateValues(std::size_t bytes) {
  void* block = plat::memory::AllocateHugeBlock(bytes);
  if (!block) ReportOutOfMemory(0);
  return block;
}

// Lets a buffer go: a view of the store's values is given back, a buffer of the cache's own freed.
void FreeValues(double** buffer, int* capacity, bool* mapped) {
  if (*mapped) ReleaseMappedVector(*buffer);
  else std::free(*buffer);
  *buffer = nullptr;
  *capacity = 0;
  *mapped = false;
}

bool Grow(double** buffer, int* capacity, bool* mapped, int n) {
  if (*mapped) FreeValues(buffer, capacity, mapped);  // (never written through)
  if (n <= *capacity && *buffer) return true;
  std::free(*buffer);
  *buffer = static_cast<double*>(AllocateValues(static_cast<std::size_t>(n > 0 ? n : 1) * sizeof(double)));
  *capacity = *buffer ? n : 0;
  return *buffer != nullptr;
}

// Reads a vector into a buffer of at least its point count; complex vectors give their magnitude.
int ReadValues(DataVector* v, double** buffer, int* capacity, bool* mapped) {
  if (!v || v->pointCount <= 0) return 0;
  if (!Grow(buffer, capacity, mapped, v->pointCount)) return 0;
  if (!v->complex) return ReadVectorData(v, *buffer);
  double* im = static_cast<double*>(wv::AllocateMemory(static_cast<std::size_t>(v->pointCount) * sizeof(double), 0));
  if (!im) return 0;
  int n = ReadComplexVectorData(v, *buffer, im) ? v->pointCount : 0;
  for (int i = 0; i < n; ++i) (*buffer)[i] = std::hypot((*buffer)[i], im[i]);
  std::free(im);
  return n;
}

// Points the buffer at a big real vector's values where the store keeps them, so that nothing is
// copied nor zero-filled before they are used (the store keeps them in place while they are
// seen); the point count, or 0 when the vector is to be read as before. A big trace's ranges and
// its drawing pass over most of its values by the block extremes, so its pages are mapped as they
// are read, not all at once.
int MapValues(DataVector* v, double** buffer, int* capacity, bool* mapped) {
  if (!v || v->complex || v->pointCount <= 0) return 0;
  const double* values = MapVectorValues(v, false);
  if (!values) return 0;
  FreeValues(buffer, capacity, mapped);
  *buffer = const_cast<double*>(values);
  *capacity = v->pointCount;
  *mapped = true;
  return v->pointCount;
}

// Gives back the views of the store the cache holds (its own buffers stay for the next values).
void ReleaseViews(TraceDataCache& c) {
  if (c.xMapped) FreeValues(&c.x, &c.xCapacity, &c.xMapped);
  if (c.yMapped) FreeValues(&c.y, &c.yCapacity, &c.yMapped);
}

// The Y vector whose values the cache holds.
DataVector* gCachedY = nullptr;

void EmptyCache() {
  FreeQuietSummary(gTraceDataCache.quiet);
  gTraceDataCache.quiet = nullptr;
  ReleaseViews(gTraceDataCache);
  gTraceDataCache.index = -1;
  gTraceDataCache.count = 0;
  gTraceDataCache.xVector = nullptr;
  gTraceDataCache.paramVector = nullptr;
  gCachedY = nullptr;
}

// Traces drawn in turn each need the cache: the values of the last few are kept aside, so that
// a redraw of a plot of several big traces swaps them in instead of reading them all again.
struct SavedTrace {
  TraceDataCache cache;
  DataVector* y;
};
constexpr int kSavedTraces = 3;
constexpr long long kSavedValueLimit = 48LL << 20;  // values kept aside at most (384 MB)
SavedTrace gSaved[kSavedTraces];
int gSavedCount = 0;

// Values held in memory of the cache's own (views of the store take none).
long long CacheValues(const TraceDataCache& c) {
  return static_cast<long long>(c.xMapped ? 0 : c.xCapacity) + (c.yMapped ? 0 : c.yCapacity) + c.paramCapacity;
}

void FreeCacheBuffers(TraceDataCache& c) {
  FreeQuietSummary(c.quiet);
  FreeValues(&c.x, &c.xCapacity, &c.xMapped);
  FreeValues(&c.y, &c.yCapacity, &c.yMapped);
  std::free(c.param);
  c = {-1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
}

void DropSavedTraces() {
  for (int k = 0; k < gSavedCount; ++k) FreeCacheBuffers(gSaved[k].cache);
  gSavedCount = 0;
}

// Puts the cache's values aside (the cache is left empty, without buffers) when they are whole
// (not compacted for a log axis) and fit in the limit.
void SaveCurrentTrace() {
  TraceDataCache& c = gTraceDataCache;
  if (c.count <= 0 || !c.xVector || !gCachedY || c.paramVector) return;
  long long kept = CacheValues(c);
  if (kept > kSavedValueLimit) return;
  for (int k = 0; k < gSavedCount; ++k) kept += CacheValues(gSaved[k].cache);
  while (gSavedCount > 0 && (gSavedCount == kSavedTraces || kept > kSavedValueLimit)) {
    kept -= CacheValues(gSaved[0].cache);
    FreeCacheBuffers(gSaved[0].cache);
    for (int k = 1; k < gSavedCount; ++k) gSaved[k - 1] = gSaved[k];
    --gSavedCount;
  }
  gSaved[gSavedCount++] = {c, gCachedY};
  c = {-1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0};
  gCachedY = nullptr;
}

// Swaps in the saved values of the trace, if they are kept; true then.
bool TakeSavedTrace(int index, const TraceItem* t, int xLog) {
  for (int k = 0; k < gSavedCount; ++k) {
    SavedTrace& s = gSaved[k];
    if (s.cache.index != index || s.y != t->yVector || s.cache.xVector != t->xVector || s.cache.count <= 0 ||
        s.cache.xLog != xLog)
      continue;
    TraceDataCache taken = s.cache;
    DataVector* y = s.y;
    for (int j = k + 1; j < gSavedCount; ++j) gSaved[j - 1] = gSaved[j];
    --gSavedCount;
    SaveCurrentTrace();
    FreeCacheBuffers(gTraceDataCache);
    gTraceDataCache = taken;
    gCachedY = y;
    return true;
  }
  return false;
}

}  // namespace

int EnsureTraceCapacity(int n) {
  if (n < gTraceCapacity) return 1;
  if (n > TRACE_LIMIT) {
    ShowViewerInfo("Number of selected variables exceed limit of %d", TRACE_LIMIT);
    return 0;
  }
  int capacity = (n / 100 + 1) * 100;
  auto** items = static_cast<TraceItem**>(wv::AllocatePointerArray(capacity));
  if (!items) return 0;
  for (int i = 0; i < gTraceCount; ++i) items[i] = gTraceItems[i];
  std::free(gTraceItems);
  gTraceItems = items;
  gTraceCapacity = capacity;
  return 1;
}

TraceItem* NewTraceItem() {
  auto* t = static_cast<TraceItem*>(wv::AllocateMemory(sizeof(TraceItem), 0));
  if (t) InitTrace(t);
  return t;
}

void CopyTraceItem(TraceItem* to, const TraceItem* from) {
  *to = *from;
  to->xName = nullptr;
  to->paramName = nullptr;
  for (void*& p : to->reservedBuffers) p = nullptr;
}

void FreeTraceItem(TraceItem* trace) {
  if (!trace) return;
  std::free(trace->xName);
  std::free(trace->paramName);
  for (void* p : trace->reservedBuffers) std::free(p);
  InitTrace(trace);
}

void CompactTraceList() {
  int kept = 0;
  for (int i = 0; i < gTraceCount; ++i)
    if (gTraceItems[i]) gTraceItems[kept++] = gTraceItems[i];
  gTraceCount = kept;
}

void ClearTraceList() {
  for (int i = 0; i < gTraceCount; ++i) {
    FreeTraceItem(gTraceItems[i]);
    std::free(gTraceItems[i]);
  }
  std::free(gTraceItems);
  gTraceItems = nullptr;
  gTraceCount = 0;
  gTraceCapacity = 0;
  FreeTraceDataCache();
  gXVectorOverride = nullptr;
}

int FindFirstTraceOfPlot(int plot) {
  for (int i = 0; i < gTraceCount; ++i)
    if (gTraceItems[i]->plot == plot) return i;
  return 0;
}

void SetXVectorForAllTraces(DataVector* vector) {
  if (!vector) return;
  for (int i = 0; i < gTraceCount; ++i) {
    gTraceItems[i]->xVector = vector;
    std::free(gTraceItems[i]->xName);
    gTraceItems[i]->xName = nullptr;
  }
  wv::CopyText(gXAxis.caption, sizeof gXAxis.caption, vector->name);
  gXAxis.logMode = 0;
  gXAxis.fixedLimits = 0;
  gXAxis.unitMode = 0;
}

void SetTraceLabel(const DataVector* vector, TraceItem* trace) {
  char label[256];
  const char* source = vector && vector->sourceIndex > 0 ? GetVectorSourceName(vector) : nullptr;
  if (source && source[0]) {
    std::snprintf(label, sizeof label, "%s%s%s", trace->label, source[0] == '#' ? "" : "@", source);
  } else if (vector && vector->run >= 2) {
    std::snprintf(label, sizeof label, "%s@%d", trace->label, vector->run);
  } else {
    return;
  }
  wv::CopyText(trace->label, sizeof trace->label, label);
}

void InitTraceAttributes(int index, int keep) {
  if (index < 0 || index >= gTraceCount) return;
  TraceItem* t = gTraceItems[index];
  gCurrentPlot = t->plot >= 0 && t->plot < MAX_PLOTS ? t->plot : 0;
  int line, colour, width, marker;
  if (keep && (t->lineType != 0 || t->symbol != 0)) {
    gPlotTable[gCurrentPlot].lastStyle = t->lineType;
    gPlotTable[gCurrentPlot].lastColor = t->colour;
    AssignNextTraceStyle(&line, &colour, &width, &marker);
    return;
  }
  AssignNextTraceStyle(&line, &colour, &width, &marker);
  t->lineType = line;
  t->colour = colour;
  t->symbol = marker;
  t->width = width;
  if (gAnalysisState[0] == ANALYSIS_PZ) {
    t->lineType = 0;
    t->symbol = std::strncmp(t->label, "ZERO", 4) == 0 ? 1 : 4;
  }
}

int LoadTraceData(int index, int xLog, int yLogMode, int report) {
  if (index < 0 || index >= gTraceCount) return 0;
  TraceItem* t = gTraceItems[index];
  TraceDataCache& c = gTraceDataCache;
  if (c.index == index && c.xVector == t->xVector && c.count > 0 && c.xLog == xLog && yLogMode == 0) return 1;
  if (yLogMode == 0 && !t->paramVector && TakeSavedTrace(index, t, xLog)) return 1;
  if (yLogMode == 0 && !t->paramVector) SaveCurrentTrace();
  // The values change: their block extremes are made again (by the set-up or when drawn).
  FreeQuietSummary(c.quiet);
  c.quiet = nullptr;
  DataVector* xv = t->xVector;
  int yPoints = t->yVector ? t->yVector->pointCount : 0;
  int xPoints = xv ? xv->pointCount : 0;
  int needed = yPoints > xPoints ? yPoints : xPoints;
  // Values compacted for a log axis are written over, so they are read into the cache's own
  // buffers; otherwise big vectors are used where the store keeps them.
  const bool view = xLog == 0 && yLogMode == 0;
  int read = view && xv ? MapValues(t->yVector, &c.y, &c.yCapacity, &c.yMapped) : 0;
  if (read == 0) {
    if (!Grow(&c.y, &c.yCapacity, &c.yMapped, needed)) {
      EmptyCache();
      return 0;
    }
    read = ReadValues(t->yVector, &c.y, &c.yCapacity, &c.yMapped);
  }
  if (read <= 0 || !xv) {
    EmptyCache();
    return 0;
  }
  int usable = read < yPoints ? read : yPoints;
  if (usable > xPoints) usable = xPoints;
  // The X buffer already holds this X vector's values as read (no log compaction) when the
  // previous trace shared it: traces of one plot are drawn in turn, and X is read once for all.
  // (A view of the store is shared only with a trace that does not compact its values.)
  const bool sameX =
      c.xVector == xv && c.xLog == 0 && xLog == 0 && c.x && c.xCapacity >= xPoints && (view || !c.xMapped);
  int xRead = sameX ? xPoints : view ? MapValues(xv, &c.x, &c.xCapacity, &c.xMapped) : 0;
  if (xRead == 0) xRead = ReadValues(xv, &c.x, &c.xCapacity, &c.xMapped);
  if (xRead <= 0) {
    EmptyCache();
    return 0;
  }
  if (usable > xRead) usable = xRead;
  c.xLog = xLog;
  if (xLog) {
    usable = CompactLogValues(c.x, c.y, usable);
    if (usable == 0) {
      if (report) ShowViewerInfo("X data out of range, cannot display on log scale");
      EmptyCache();
      return 0;
    }
  }
  c.xVector = xv;
  if (t->paramVector) {
    bool own = false;  // (parameter values are always read)
    int p = ReadValues(t->paramVector, &c.param, &c.paramCapacity, &own);
    if (p < usable) usable = p;
    c.paramVector = t->paramVector;
  }
  if (yLogMode != 0) {
    usable = CompactLogValuesSigned(c.x, c.y, usable, yLogMode);
    if (usable == 0) {
      if (report) ShowViewerInfo("Data out of range, cannot display on log scale");
      EmptyCache();
      return 0;
    }
    // The X buffer was compacted along with Y, so it no longer matches its vector for reuse.
    c.xVector = nullptr;
  }
  c.index = index;
  c.count = usable;
  gCachedY = t->yVector;
  return 1;
}

void SummariseCachedTrace() {
  TraceDataCache& c = gTraceDataCache;
  if (c.quiet) return;
  // Values seen where the store keeps them, all of them, are those it made the extremes of.
  const DataVector* y = gCachedY;
  if (c.xMapped && c.yMapped && c.xVector && y && c.xVector->pointCount == c.count && y->pointCount == c.count)
    c.quiet = QuietSummaryFromExtremes(c.xVector->extremes, y->extremes, c.x, c.y, c.count);
  if (!c.quiet) c.quiet = BuildQuietSummary(c.x, c.y, c.count);
}

bool HeldTraceValues(int index, const double** xs, const double** ys, int* n, const void** quiet) {
  auto held = [&](const TraceDataCache& c) {
    if (c.index != index || c.count <= 0 || c.xLog != 0 || c.paramVector || !c.x || !c.y) return false;
    *xs = c.x;
    *ys = c.y;
    *n = c.count;
    *quiet = c.quiet;
    return true;
  };
  if (index < 0 || index >= gTraceCount) return false;
  if (held(gTraceDataCache)) return true;
  for (int k = 0; k < gSavedCount; ++k)
    if (held(gSaved[k].cache)) return true;
  return false;
}

unsigned gTraceDataGeneration = 0;

void FreeTraceDataCache() {
  ++gTraceDataGeneration;
  FreeCacheBuffers(gTraceDataCache);
  gCachedY = nullptr;
  DropSavedTraces();
}

TraceItem* AddTrace(DataVector* y, const char* label, int plot) {
  if (!y || !EnsureTraceCapacity(gTraceCount)) return nullptr;
  TraceItem* t = NewTraceItem();
  if (!t) return nullptr;
  t->yVector = y;
  t->xVector = gXVectorOverride ? gXVectorOverride : y->xVector;
  wv::CopyText(t->label, sizeof t->label, label ? label : y->name);
  SetTraceLabel(y, t);
  t->plot = plot;
  gTraceItems[gTraceCount++] = t;
  return t;
}

bool ReadWholeVector(DataVector* v, std::vector<double>* out) {
  if (!v || v->pointCount <= 0) return false;
  try {
    out->assign(static_cast<std::size_t>(v->pointCount), 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ReadVectorData(v, out->data()) == v->pointCount;
}
