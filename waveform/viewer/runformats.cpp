// The formats for traces of many runs and the merging of same-name traces. Traces of the same
// variable (the same data vector name, exact case) form a group: the formats give a group one
// colour from the twelve trace colours, the merge joins a group's points run after run into one
// trace over a new X vector.
#include "viewer/runformats.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "data/expressions.h"
#include "data/hooks.h"
#include "data/store.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/messages.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace {

constexpr int kFirstColour = 16, kLastColour = 27;

const char* NameOf(const TraceItem* t) { return t->yVector ? t->yVector->name : ""; }

int NextColour(int c) { return c >= kLastColour ? kFirstColour : c + 1; }

// The text after the first "@" of a label, or the label.
void KeepRunPart(char* label) {
  const char* at = std::strchr(label, '@');
  if (!at) return;
  std::string rest(at + 1);
  wv::CopyText(label, 64, rest.c_str());
}

// Default attributes again; first-run traces get their vector's name back as label.
void RestoreDefaultAttributes() {
  for (int i = 0; i < gTraceCount; ++i) {
    InitTraceAttributes(i, 0);
    TraceItem* t = gTraceItems[i];
    if (t->yVector && t->yVector->run < 2) wv::CopyText(t->label, sizeof t->label, t->yVector->name);
  }
}

// Where the inner sweeps start: at 0 and wherever X turns back (an inner sweep has at least two
// points).
std::vector<std::size_t> InnerSweepStarts(const std::vector<double>& xs) {
  double direction = 0;
  std::vector<std::size_t> starts = {0};
  for (std::size_t k = 1; k < xs.size(); ++k) {
    double step = xs[k] - xs[k - 1];
    if (direction == 0) direction = step;
    else if (step * direction < 0 && k - starts.back() >= 2) starts.push_back(k);
  }
  return starts;
}

// A trace that may hold a nested sweep: a real DC sweep with an X value for every point.
bool MayHoldNestedSweep(const TraceItem* t) {
  const DataVector* y = t->yVector;
  const DataVector* x = t->xVector;
  return y && x && !y->complex && y->analysisType == ANALYSIS_DC_SWEEP && x->pointCount == y->pointCount &&
         y->pointCount >= 4;
}

// A DC sweep whose X turns back holds the inner sweeps of a nested sweep one after the other
// (the simulator writes them as one block). Each inner sweep becomes a trace of its own, named
// like the variable and labelled as a further run of it, so that the family reads as one curve
// per stepped value.
void SplitNestedSweepTraces() {
  std::vector<TraceItem*> list;
  bool split = false;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* t = gTraceItems[i];
    list.push_back(t);
    DataVector* y = t->yVector;
    DataVector* x = t->xVector;
    if (!MayHoldNestedSweep(t)) continue;
    std::vector<double> xs(static_cast<std::size_t>(x->pointCount)), ys(xs.size());
    if (ReadVectorData(x, xs.data()) != x->pointCount || ReadVectorData(y, ys.data()) != y->pointCount) continue;
    std::vector<std::size_t> starts = InnerSweepStarts(xs);
    if (starts.size() < 2) continue;
    starts.push_back(xs.size());
    std::string label = t->label;
    for (std::size_t s = 0; s + 1 < starts.size(); ++s) {
      const int n = static_cast<int>(starts[s + 1] - starts[s]);
      DataVector* sx = AddDataVector(xs.data() + starts[s], n, x->name, 2, ANALYSIS_DC_SWEEP, x->subKind, 0, nullptr, 0);
      DataVector* sy = sx ? AddDataVector(ys.data() + starts[s], n, y->name, 2, ANALYSIS_DC_SWEEP, y->subKind, 0, sx, 0)
                          : nullptr;
      if (!sy) break;
      TraceItem* u = t;
      if (s > 0) {
        u = NewTraceItem();
        if (!u) break;
        CopyTraceItem(u, t);
        list.push_back(u);
      }
      u->yVector = sy;
      u->xVector = sx;
      std::string text = s == 0 ? label : label + "@" + std::to_string(s + 1);
      wv::CopyText(u->label, sizeof u->label, text.c_str());
      split = true;
    }
  }
  if (!split) return;
  const int n = static_cast<int>(list.size());
  if (!EnsureTraceCapacity(n)) {
    // The new traces cannot be listed: drop them, the originals stay split as far as listed.
    for (std::size_t k = static_cast<std::size_t>(gTraceCount); k < list.size(); ++k) {
      FreeTraceItem(list[k]);
      std::free(list[k]);
    }
    return;
  }
  for (int k = 0; k < n; ++k) gTraceItems[k] = list[static_cast<std::size_t>(k)];
  gTraceCount = n;
  FreeTraceDataCache();
}

// Ends the format mode (1 Monte Carlo, 2 I-V curves) when it is on: the traces get their default
// attributes back and the plot is drawn again.
void EndFormatMode(int mode) {
  if (gFormatMode != mode) return;
  gFormatMode = 0;
  RestoreDefaultAttributes();
  SetUpAndRedrawPlot();
}

// Ends the format mode when it is on; else starts it and draws the plot again.
void ToggleFormatMode(int mode, void (*start)()) {
  if (gFormatMode == mode) {
    EndFormatMode(mode);
    return;
  }
  start();
  SetUpAndRedrawPlot();
}

}  // namespace

void ApplyIvCurveFormat() {
  gFormatMode = 2;
  SplitNestedSweepTraces();
  if (gTraceCount == 0) return;
  const char* first = gTraceItems[0]->label;
  if (const char* at = std::strchr(first, '@')) {
    std::string caption(first, static_cast<std::size_t>(at - first));
    AxisRecord& y = gPlotTable[0].yAxis;
    wv::CopyText(y.caption, sizeof y.caption, caption.c_str());
  }
  for (int i = 0; i < gTraceCount; ++i) {
    gTraceItems[i]->lineType = 1;
    gTraceItems[i]->colour = -1;
  }
  int c = kFirstColour;
  for (int j = 0; j < gTraceCount; ++j) {
    TraceItem* t = gTraceItems[j];
    if (t->colour != -1) continue;
    t->colour = c;
    KeepRunPart(t->label);
    for (int k = j + 1; k < gTraceCount; ++k) {
      TraceItem* o = gTraceItems[k];
      if (std::strcmp(NameOf(o), NameOf(t)) != 0) continue;
      o->colour = c;
      KeepRunPart(o->label);
    }
    c = NextColour(c);
  }
  gTraceLabelsOn = 1;
  gPlotOptions.labelTraces = 1;
}

bool NestedSweepPlotted() {
  for (int i = 0; i < gTraceCount; ++i) {
    const TraceItem* t = gTraceItems[i];
    if (t->display == -1 || !MayHoldNestedSweep(t)) continue;
    std::vector<double> xs(static_cast<std::size_t>(t->xVector->pointCount));
    if (ReadVectorData(t->xVector, xs.data()) == t->xVector->pointCount && InnerSweepStarts(xs).size() >= 2)
      return true;
  }
  return false;
}

void EndIvCurveFormat() { EndFormatMode(2); }

void ToggleIvCurveFormat() { ToggleFormatMode(2, ApplyIvCurveFormat); }

void StartMonteCarloFormat() {
  gFormatMode = 1;
  for (int i = 0; i < gTraceCount; ++i) {
    gTraceItems[i]->lineType = 1;
    gTraceItems[i]->colour = -1;
  }
  int c = kFirstColour;
  for (int k = 0; k < gTraceCount; ++k) {
    TraceItem* t = gTraceItems[k];
    if (t->colour != -1) continue;
    t->colour = c;
    // The run count shown is the highest run of this variable's traces (not of every later
    // trace, which would give a group the run count of another variable).
    int runs = t->yVector ? t->yVector->run : 0;
    for (int j = k + 1; j < gTraceCount; ++j) {
      TraceItem* o = gTraceItems[j];
      if (std::strcmp(NameOf(o), NameOf(t)) != 0) continue;
      o->colour = c;
      if (o->yVector && o->yVector->run > runs) runs = o->yVector->run;
    }
    std::string label(t->label);
    std::size_t at = label.find('@');
    if (at != std::string::npos) label.resize(at);
    label += "x" + std::to_string(runs);
    wv::CopyText(t->label, sizeof t->label, label.c_str());
    c = NextColour(c);
  }
}

void EndMonteCarloFormat() { EndFormatMode(1); }

void ToggleMonteCarloFormat() { ToggleFormatMode(1, StartMonteCarloFormat); }

int MergeTraceGroup(int t) {
  TraceItem* head = gTraceItems[t];
  DataVector* y = head->yVector;
  if (!y || y->complex || !y->xVector) return 0;
  long long total = y->pointCount;
  int largest = y->pointCount;
  bool any = false;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* o = gTraceItems[i];
    if (i == t || o->display == -1) continue;
    o->display = 0;
    if (!o->yVector || std::strcmp(o->yVector->name, y->name) != 0 || o->yVector->complex || !o->yVector->xVector)
      continue;
    o->display = 1;
    total += o->yVector->pointCount;
    if (o->yVector->pointCount > largest) largest = o->yVector->pointCount;
    any = true;
  }
  if (!any) return 0;
  if (total > (1LL << 30)) {
    ReportOutOfMemory(0);
    return 0;
  }
  head->display = 1;
  std::vector<double> readY, readX, outX, outY;
  try {
    readY.resize(static_cast<std::size_t>(largest));
    readX.resize(static_cast<std::size_t>(largest));
    outX.reserve(static_cast<std::size_t>(total));
    outY.reserve(static_cast<std::size_t>(total));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(0);
    return 0;
  }
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* o = gTraceItems[i];
    if (o->display != 1) continue;
    DataVector* oy = o->yVector;
    if (oy->pointCount > largest || oy->xVector->pointCount > largest) continue;
    int ny = ReadVectorData(oy, readY.data());
    int nx = ReadVectorData(oy->xVector, readX.data());
    for (int k = 0; k < nx && k < ny && static_cast<long long>(outX.size()) < total; ++k) {
      outX.push_back(readX[static_cast<std::size_t>(k)]);
      outY.push_back(readY[static_cast<std::size_t>(k)]);
    }
  }
  const int pairs = static_cast<int>(outX.size());
  if (pairs == 0) return 0;
  DataVector* x = AddDataVector(outX.data(), pairs, y->xVector->name, y->dataClass, y->analysisType, y->subKind,
                                y->complex, nullptr, 0);
  std::string name = std::string(y->name) + "_ALL";
  char merged[64];
  wv::CopyText(merged, sizeof merged, name.c_str());
  DataVector* all =
      x ? AddDataVector(outY.data(), pairs, merged, y->dataClass, y->analysisType, y->subKind, y->complex, x, 0) : nullptr;
  if (!all) return 0;
  head->yVector = all;
  head->xVector = x;
  head->display = 0;
  for (int i = 0; i < gTraceCount; ++i) {
    TraceItem* o = gTraceItems[i];
    if (i == t || o->display != 1) continue;
    FreeTraceItem(o);
    std::free(o);
    gTraceItems[i] = nullptr;
  }
  CompactTraceList();
  FreeTraceDataCache();
  return pairs;
}

bool MergeAllSameNameTraces() {
  if (gTraceCount == 0) return false;
  const int remembered = gTraceCount;
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->display = 0;
  int taken = 0;
  bool mergedInScan = true;
  while (taken < remembered && mergedInScan) {
    mergedInScan = false;
    for (int i = 0; i < gTraceCount; ++i) {
      TraceItem* t = gTraceItems[i];
      if (t->display == -1) continue;
      t->display = -1;
      ++taken;
      if (MergeTraceGroup(i) > 0) {
        // The list is shorter now: the merged trace stays taken and the scan starts again.
        for (int k = 0; k < gTraceCount; ++k)
          if (gTraceItems[k] == t) gTraceItems[k]->display = -1;
        mergedInScan = true;
        break;
      }
    }
  }
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->display = 0;
  return gTraceCount < remembered;
}

void MergeSameNameTraces() {
  if (!MergeAllSameNameTraces()) return;
  ClearCursors();
  SetUpAndRedrawPlot();
}
