// Redo Connections and the wire clean-ups on generated sheets of 2,500, 10,000 and 40,000 wires
// with parts and junction dots, and the block's wire and pin nodes. Each time is printed; the last
// line printed is "redo_connections_40k_over_10k <ratio>" (best Redo Connections time of the
// 40,000-wire sheet over that of the 10,000-wire sheet).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include "core/messages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/junctions.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "netlist/connectivity.h"
#include "netlist/nodetable.h"
#include "parts/partrecords.h"
#include "platform/testkit.h"

namespace {

// BuildSheet draws seven wires a cell, and the division drops the remainder: 2,500 gives 357 cells
// and 2,499 wires, 10,000 gives 1,428 and 9,996, 40,000 gives 5,714 and 39,998. Change it together
// with the Wire calls there.
constexpr int kWiresPerCell = 7;
SymbolRecord* gResistor = nullptr;
// Keyed by the wire count asked for, not the count built, and kept outside the benchmark because
// main prints it after all runs.
std::map<int, double> gBestRedo;

WireSegment* Wire(int x1, int y1, int x2, int y2) {
  WireSegment* w = NewWire();
  // 1 stands for a horizontal wire and 2 for any other, so callers pass only level or upright
  // ones.
  w->direction = y1 == y2 ? 1 : 2;
  w->x1 = x1, w->y1 = y1, w->x2 = x2, w->y2 = y2;
  w->dx = x2 - x1, w->dy = y2 - y1;
  w->owner = gCurrentBlock;
  return w;
}

// One cell: a resistor between two wires, a T joint with its dot, a crossing without one, a
// corner, two collinear pieces to merge with a needless dot between them, and a label.
void BuildSheet(int wires) {
  FreeLiveObjectLists();
  FreeAllParts();
  ResetCircuitBlocks();
  const int cells = wires / kWiresPerCell;
  // A nearly square grid: 1,428 cells give ceil(37.8) = 38 columns. Cells are 200 apart but reach
  // only 160 across and 104 down, so neighbours never touch and the work grows with the number of
  // cells alone.
  const int columns = static_cast<int>(std::ceil(std::sqrt(cells)));
  for (int k = 0; k < cells; ++k) {
    const int cx = 200 * (k % columns) + 16, cy = 200 * (k / columns) + 16;
    Wire(cx, cy, cx + 64, cy);
    Wire(cx + 96, cy, cx + 160, cy);
    // Starts inside the first wire, which makes the T joint, and crosses the next one at (cx + 32,
    // cy + 48), where neither ends.
    Wire(cx + 32, cy, cx + 32, cy + 64);
    Wire(cx, cy + 48, cx + 64, cy + 48);
    Wire(cx + 160, cy, cx + 160, cy + 80);
    Wire(cx, cy + 104, cx + 40, cy + 104);
    Wire(cx + 40, cy + 104, cx + 104, cy + 104);
    PartRecord* part = NewPart();
    part->symbol = gResistor;
    part->position[0] = cx + 80;
    part->position[1] = cy;
    part->pins = NewPartPins(gResistor);
    part->owner = gCurrentBlock;
    JunctionDot* dot = NewJunction();
    // The dot lies exactly where the two collinear pieces meet, with no third wire there, so it
    // joins nothing that needs it.
    dot->x = cx + 40, dot->y = cy + 104, dot->owner = gCurrentBlock;
    NodeLabel* label = NewNodeLabel();
    std::snprintf(label->name, sizeof label->name, "N%d", k);
    label->x = cx + 120, label->y = cy, label->length = 24, label->owner = gCurrentBlock;
  }
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

template <class F>
double Time(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return Seconds(t0, std::chrono::steady_clock::now());
}

void BM_RedoConnections(benchmark::State& state) {
  const int wires = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Rebuilt for every run, since RedoConnections changes the sheet and a second pass over it
    // would find the work already done.
    BuildSheet(wires);
    state.ResumeTiming();
    double t = Time(RedoConnections);
    state.SetIterationTime(t);
    // The count test comes first because operator[] would insert 0 for a new size, and no time
    // could beat that.
    if (gBestRedo.count(wires) == 0 || t < gBestRedo[wires]) gBestRedo[wires] = t;
    state.counters["wires_after"] = gWireList.count;
    state.counters["dots_after"] = gJunctionList.count;
  }
}

void BM_CleanUps(benchmark::State& state) {
  const int wires = static_cast<int>(state.range(0));
  std::map<std::string, double> best;
  for (auto _ : state) {
    state.PauseTiming();
    BuildSheet(wires);
    state.ResumeTiming();
    double total = 0;
    // Each step works on the sheet the steps before it left, so moving one changes what the others
    // measure. The sum of the steps is the iteration's time.
    auto step = [&](const char* name, auto f) {
      double t = Time(f);
      total += t;
      if (best.count(name) == 0 || t < best[name]) best[name] = t;
    };
    step("merge", [] { MergeCollinearWires(); });
    step("split", [] { SplitWiresAtJunctions(); });
    step("prune", [] { RemoveUnneededJunctions(); });
    step("zero_length", [] { RemoveZeroLengthWires(); });
    step("labels", [] { CheckLabelAssignments(); });
    step("nodes", [] {
      ResetNodeTable(128);
      AssignWireNodes();
      AssignPinNodes();
    });
    state.SetIterationTime(total);
  }
  for (const auto& [name, t] : best) state.counters[name + "_ms"] = t * 1000;
}

BENCHMARK(BM_RedoConnections)->Arg(2500)->Arg(10000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CleanUps)->Arg(2500)->Arg(10000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gAutoJunctionMode = 1;
  // One symbol serves the parts of every sheet, so it is made before the benchmarks run and
  // BuildSheet never remakes it.
  gResistor = NewSymbolRecord();
  gResistor->kind = SYMBOL_KIND_PART;
  gResistor->pinCount = 2;
  gResistor->pins = static_cast<SymbolPin*>(AllocateMemory(2 * sizeof(SymbolPin), 0));
  // The -16 and 16 match the gaps in BuildSheet: the part stands at cx + 80, between wires that
  // end at cx + 64 and start at cx + 96.
  gResistor->pins[0] = SymbolPin{2, -16, 0, -8, 1, 0, "A"};
  gResistor->pins[1] = SymbolPin{4, 16, 0, 8, 2, 0, "B"};
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [wires, t] : gBestRedo) std::printf("redo_connections_%d %.6f s\n", wires, t);
  // A benchmark filter can leave a size out, so both are looked up with count before operator[]
  // could add an empty entry. Time that grows in step with the wires gives a ratio near 4.
  if (gBestRedo.count(10000) && gBestRedo.count(40000) && gBestRedo[10000] > 0)
    std::printf("redo_connections_40k_over_10k %.3f\n", gBestRedo[40000] / gBestRedo[10000]);
  return 0;
}
