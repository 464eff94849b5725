// The trace list: every trace is one Y vector over one X vector with a label and drawing
// attributes; the list's order is the trace order everywhere. One trace's values at a time are
// held in the trace data cache.
#pragma once
#include <cstdint>
#include <vector>
#include "data/store.h"

struct TraceItem {
  DataVector* yVector;
  DataVector* xVector;
  DataVector* paramVector;
  char label[64];
  char* xName;
  char* paramName;
  int display;  // -1 hidden, 0 normal, 1 highlighted
  int plot;
  int axis;
  int lineType;
  int colour;
  int symbol;
  int width;
  int padding0;
  std::int64_t reserved0;
  double levelOffset;
  int reserved1[3];
  int padding1;
  void* reservedBuffers[3];
};
static_assert(sizeof(TraceItem) == 192, "trace records are stored whole in format and history files");

struct TraceDataCache {
  int index;
  int count;
  // A big real vector's values are seen where the store keeps them (xMapped, yMapped: read-only,
  // never written through); others are read into buffers of the cache's own.
  double* x;
  double* y;
  double* param;
  DataVector* xVector;
  DataVector* paramVector;
  int xCapacity, yCapacity, paramCapacity;
  int xLog;  // the X buffer holds log10 values
  void* quiet = nullptr;  // the block extremes thin drawing skips by (viewer/quietrun.h), made by the plot set-up or when first drawn
  bool xMapped = false, yMapped = false;
};

constexpr int TRACE_LIMIT = 100000;

extern TraceItem** gTraceItems;
extern int gTraceCapacity;
extern DataVector* gXVectorOverride;
extern TraceDataCache gTraceDataCache;
// Gives the trace the cache holds its block extremes (quiet) when it has none yet: those the
// store made of its vectors when the cache sees their values as stored, else made from them.
void SummariseCachedTrace();
// The values the cache holds of trace `index` (whole: as LoadTraceData reads them for linear
// axes), or keeps aside, and their block extremes (may be null); false when it has neither.
bool HeldTraceValues(int index, const double** xs, const double** ys, int* n, const void** quiet);

int EnsureTraceCapacity(int n);
TraceItem* NewTraceItem();
void CopyTraceItem(TraceItem* to, const TraceItem* from);
void FreeTraceItem(TraceItem* trace);
void CompactTraceList();
void ClearTraceList();
int FindFirstTraceOfPlot(int plot);
void SetXVectorForAllTraces(DataVector* vector);
void SetTraceLabel(const DataVector* vector, TraceItem* trace);
void InitTraceAttributes(int index, int keep);
int LoadTraceData(int index, int xLog, int yLogMode, int report);
// Reads all of a vector's points into out; false when it has none, memory runs short or fewer
// were read.
bool ReadWholeVector(DataVector* v, std::vector<double>* out);
void FreeTraceDataCache();
// Counts the times the cached trace values were let go: values found before a change of it may be
// stale.
extern unsigned gTraceDataGeneration;
// Appends a new trace of vector y (X from the override or the vector's own); null when none fits.
TraceItem* AddTrace(DataVector* y, const char* label, int plot);
