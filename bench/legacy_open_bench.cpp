// Opening an older binary schematic: a generated format 85 file of 20,000 parts over 20 pages
// (1,000 parts, 1,000 wires and 100 labels a page), opened as File Open does. Each open is
// printed; the last line printed is "legacy_20k_parts_ms <ms>", the best time of an open.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/documents.h"
#include "core/filecommands.h"
#include "core/pages.h"
#include "parts/partrecords.h"
#include "legacy/tests/legacy85_bytes.h"
#include "netlist/setup.h"
#include "parts/symbols/symboltable.h"
#include "platform/testkit.h"

namespace {

using namespace legacybytes;

constexpr int kPages = 20, kColumns = 25, kRows = 40;
double gBest = -1;
std::string gPath;

// One page: a grid of resistors, each joined to its right neighbour by a wire, and a label on
// every tenth wire.
Sheet85 Page(int page) {
  std::vector<Part85> parts;
  Sink wires, labels;
  int wireCount = 0, labelCount = 0;
  for (int row = 0; row < kRows; row++) {
    for (int column = 0; column < kColumns; column++) {
      Part85 part;
      char reference[16];
      std::snprintf(reference, sizeof reference, "R%d", page * kRows * kColumns + row * kColumns + column + 1);
      part.reference = std::string(reference);
      part.x = 48 + column * 40;
      part.y = 24 + row * 20;
      parts.push_back(part);
      const int x = part.x + 16, y = part.y;
      wires.Raw(Wire60(x, y, x + 8, y)).I32(wireCount % 10 == 0 ? wireCount : -1).I32(0);
      if (wireCount % 10 == 0) {
        std::string name = "N";
        name += std::to_string(wireCount);
        labels.Raw(Label72(wireCount, name, x + 8, y)).I32(0);
        labelCount++;
      }
      wireCount++;
    }
  }
  std::string title = "Page ";
  title += std::to_string(page + 1);
  Sheet85 sheet = MakeSheet85(parts, false, title, 1);
  sheet.labels = Sink().Marker(">LABEL BLOCK<").I32(labelCount).Raw(labels.data).data;
  sheet.wires = Sink().Marker(">WIRE BLOCK<").I32(wireCount).Raw(wires.data).data;
  return sheet;
}

void WriteBenchFile() {
  Doc85 doc = SmallCircuit85();
  doc.sheets.clear();
  for (int page = 0; page < kPages; page++) doc.sheets.push_back(Page(page));
  doc.descriptions.clear();
  doc.currentPage = 0;
  std::ofstream(gPath, std::ios::binary) << File85(doc);
}

void BM_OpenFormat85With20000Parts(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int opened = OpenSchematicFile(gPath.c_str(), 0);
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.SetIterationTime(ms / 1000);
    if (opened != 1 || gPageCount != kPages || gPartList.count != kRows * kColumns) {
      state.SkipWithError("the file did not open");
      return;
    }
    if (gBest < 0 || ms < gBest) gBest = ms;
    std::printf("open of %d pages: %.2f ms\n", gPageCount, ms);
  }
}

BENCHMARK(BM_OpenFormat85With20000Parts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // A benchmark measures the work, not a screen: it draws offscreen unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  char folder[] = "/tmp/orv-legacy-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
  gPath = std::string(folder) + "/big.sch";
  InitPageTables();
  InitSymbolTable(0);
  InitSimulationSetup();
  WriteBenchFile();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::printf("legacy_20k_parts_ms %.2f\n", gBest);
  return 0;
}
