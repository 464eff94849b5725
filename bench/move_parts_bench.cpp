// Selecting by area and moving 1,000 parts with their 3,100 attached wires on a sheet of 10,000
// parts (a grid of 100 x 100 parts joined by about 20,000 wires, each part with a dangling stub).
// The area selection, the start of the move and the drop are timed; the last line printed is
// "move_1000_parts_ms <ms>", the best time of the drop.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <optional>
#include "core/messages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/editstate.h"
#include "editing/move.h"
#include "editing/objects.h"
#include "editing/rubberband.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "platform/testkit.h"
#include "platform/winuser.h"

namespace {

constexpr int kColumns = 100, kRows = 100, kStepX = 96, kStepY = 64, kFirstColumn = 45, kMovedColumns = 10;
SymbolRecord* gSymbol = nullptr;
double gBestDrop = -1;

WireSegment* Wire(int x1, int y1, int x2, int y2) {
  WireSegment* w = NewWire();
  w->direction = y1 == y2 ? 1 : 2;
  w->x1 = x1, w->y1 = y1, w->x2 = x2, w->y2 = y2;
  w->dx = x2 - x1, w->dy = y2 - y1;
  w->owner = gCurrentBlock;
  return w;
}

int X(int column) { return 64 + column * kStepX; }
int Y(int row) { return 64 + row * kStepY; }

// Parts with pins left, right, top, bottom and a stub pin; rows and columns joined by wires.
void BuildSheet() {
  ClearSelection();
  FreeLiveObjectLists();
  FreeAllParts();
  ResetCircuitBlocks();
  for (int row = 0; row < kRows; row++) {
    for (int column = 0; column < kColumns; column++) {
      const int x = X(column), y = Y(row);
      PartRecord* part = NewPart();
      part->symbol = gSymbol;
      part->position[0] = x, part->position[1] = y;
      for (int i = 0; i < 4; i++) part->region[i] = gSymbol->region[i];
      part->pins = NewPartPins(gSymbol);
      part->owner = gCurrentBlock;
      if (column + 1 < kColumns) Wire(x + 16, y, X(column + 1) - 16, y);
      if (row + 1 < kRows) Wire(x, y + 16, x, Y(row + 1) - 16);
      Wire(x - 40, y + 8, x - 16, y + 8);
    }
  }
}

double Milliseconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_AreaMoveOf1000Parts(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BuildSheet();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    // The area of ten columns: their parts, the wires between them and their stubs.
    gSelectionMode = SELECT_AREA;
    gRubberBox = RubberBox{2, 10, 0, 0, X(kFirstColumn) - 44, Y(0) - 40, X(kFirstColumn + kMovedColumns - 1) + 40, Y(kRows - 1) + 40, 3};
    FinishAreaSelect();
    auto t1 = std::chrono::steady_clock::now();
    StartMove();
    auto t2 = std::chrono::steady_clock::now();
    // Three steps of the frame, 48 right and 32 down in all.
    for (int step = 1; step <= 3; step++) {
      gRubberBox.x1 += 16, gRubberBox.x2 += 16, gRubberBox.y1 += 8 + 8 * (step % 2), gRubberBox.y2 += 8 + 8 * (step % 2);
      TrackGroupMove();
      TrackRubberBandWires();
    }
    auto t3 = std::chrono::steady_clock::now();
    HandleMoveGroupClick(nullptr, WM_LBUTTONDOWN);
    auto t4 = std::chrono::steady_clock::now();
    const double drop = Milliseconds(t3, t4);
    state.SetIterationTime(Milliseconds(t0, t4) / 1000);
    if (gBestDrop < 0 || drop < gBestDrop) gBestDrop = drop;
    state.counters["select_ms"] = Milliseconds(t0, t1);
    state.counters["start_ms"] = Milliseconds(t1, t2);
    state.counters["track_ms"] = Milliseconds(t2, t3);
    state.counters["drop_ms"] = drop;
    state.counters["wires_after"] = gWireList.count;
    std::printf("drop of 1000 parts: %.2f ms (%d wires after)\n", drop, gWireList.count);
  }
}

BENCHMARK(BM_AreaMoveOf1000Parts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gAutoJunctionMode = 1;
  gRubberBandMode = 1;
  gGridStep[0] = gGridStep[1] = 8;
  gSheetExtents = SheetExtents{0, 0, X(kColumns) + 64, Y(kRows) + 64};
  gSymbol = NewSymbolRecord();
  gSymbol->kind = SYMBOL_KIND_PART;
  gSymbol->region[0] = -16, gSymbol->region[1] = -16, gSymbol->region[2] = 16, gSymbol->region[3] = 16;
  gSymbol->pinCount = 5;
  gSymbol->pins = static_cast<SymbolPin*>(AllocateMemory(5 * sizeof(SymbolPin), 0));
  gSymbol->pins[0] = SymbolPin{2, -16, 0, -8, 1, 0, "L"};
  gSymbol->pins[1] = SymbolPin{4, 16, 0, 8, 2, 0, "R"};
  gSymbol->pins[2] = SymbolPin{1, 0, -16, -8, 3, 0, "T"};
  gSymbol->pins[3] = SymbolPin{3, 0, 16, 8, 4, 0, "B"};
  gSymbol->pins[4] = SymbolPin{2, -16, 8, -8, 5, 0, "S"};
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("move_1000_parts_ms %.2f\n", gBestDrop);
  return 0;
}
