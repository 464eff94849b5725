// CompileNetlist on generated schematics of 2,500, 10,000 and 40,000 resistors, on one page and
// spread over 20 pages: rows of resistors joined pin to pin, a wire stub on every tenth part,
// grounds at both ends of each row. Then a peer: whole processes that make the same netlist file
// without a schematic, from the netlist's bytes (`cp` of the written netlist, and a plain program
// writing the same bytes to a new file). Prints "netlist_40k_over_10k <ratio>" (the one-page
// times, best of the runs) and, last, "netlist_40k_20_pages_vs_peer <ratio>": the 40,000 parts on
// 20 pages over the faster peer, best over best.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>

#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/pages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/netlist.h"
#include "netlist/setup.h"
#include "parts/partrecords.h"
#include "parts/symbols/symboltable.h"
#include "platform/testkit.h"

namespace fs = std::filesystem;

namespace {

fs::path gFolder;
SymbolRecord* gResistor = nullptr;
SymbolRecord* gGround = nullptr;
std::map<std::pair<int, int>, double> gBest;  // (parts, pages) -> seconds

SymbolRecord* MakeSymbol(const char* name, int kind, int pins) {
  SymbolRecord* s = NewSymbolRecord();
  CopyText(s->name, name, sizeof s->name);
  s->kind = kind;
  s->pinCount = pins;
  s->pins = static_cast<SymbolPin*>(std::calloc(static_cast<size_t>(pins), sizeof(SymbolPin)));
  if (pins == 2) {
    s->pins[0] = SymbolPin{2, -16, 0, -10, 1, 0, "A"};
    s->pins[1] = SymbolPin{4, 16, 0, 10, 2, 0, "B"};
    s->netlistTemplate = DuplicateString("%r %1 %2 %v");
  } else {
    s->pins[0] = SymbolPin{1, 0, -8, 0, 1, 0, ""};
  }
  s->region[0] = -16, s->region[1] = -8, s->region[2] = 16, s->region[3] = 8;
  AppendSymbolToTable(name, s, SYMBOL_USE_LIBRARY);
  return s;
}

void AddPart(SymbolRecord* symbol, const std::string& reference, int x, int y) {
  PartRecord* p = NewPart();
  p->symbol = symbol;
  CopyText(p->symbolName, symbol->name, sizeof p->symbolName);
  CopyText(p->reference, reference.c_str(), sizeof p->reference);
  CopyText(p->value, "1k", sizeof p->value);
  std::memcpy(p->region, symbol->region, sizeof p->region);
  p->position[0] = x, p->position[1] = y;
  p->pins = NewPartPins(symbol);
  if (symbol->netlistTemplate) p->syntax = DuplicateString(symbol->netlistTemplate);
  p->owner = gBlockList;
}

// One page's share: rows of 100 resistors joined pin to pin.
void FillPage(int parts, int& serial) {
  constexpr int kRow = 100;
  for (int i = 0; i < parts; i++) {
    const int row = i / kRow, column = i % kRow;
    const int x = 104 + 32 * column, y = 104 + 64 * row;
    if (column == 0) AddPart(gGround, "GND", x - 16, y + 8);
    AddPart(gResistor, "R" + std::to_string(++serial), x, y);
    if (column == kRow - 1 || i == parts - 1) AddPart(gGround, "GND", x + 16, y + 8);
    if (column % 10 == 0) {
      WireSegment* w = NewWire();
      w->direction = 2;
      w->x1 = w->x2 = x + 16;
      w->y1 = y;
      w->y2 = y - 16;
      w->dy = -16;
      w->owner = gBlockList;
    }
  }
}

void BuildDocument(int parts, int pages) {
  ClearDocument();
  ResetDocumentContext();
  ClearTitleBlock();
  gResistor = MakeSymbol("RES", SYMBOL_KIND_PART, 2);
  gGround = MakeSymbol("GND", SYMBOL_KIND_GROUND, 1);
  int serial = 0;
  for (int page = 0; page < pages; page++) {
    if (page > 0) {
      SavePageLists(page - 1);
      StartNewPageState(page);
      gPageInfo[page].firstNode = 1;
    }
    gPageCount = page + 1;
    FillPage(parts / pages, serial);
  }
  SavePageLists(pages - 1);
  ResetLivePageState(0);
  LoadPageLists(0);
  SetDocumentName((gFolder / "bench.qvc").c_str());
}

void BM_CompileNetlist(benchmark::State& state) {
  const int parts = static_cast<int>(state.range(0));
  const int pages = static_cast<int>(state.range(1));
  BuildDocument(parts, pages);
  double& best = gBest.try_emplace({parts, pages}, std::numeric_limits<double>::max()).first->second;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int result = CompileNetlist(0);
    const auto t1 = std::chrono::steady_clock::now();
    if (result <= 0) state.SkipWithError("the netlist was not written");
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
  }
  state.counters["parts"] = parts;
  state.counters["pages"] = pages;
}

// The newest file the netlist compiler wrote in the bench folder: the netlist of the last case.
fs::path WrittenNetlist() {
  fs::path newest;
  for (const auto& entry : fs::directory_iterator(gFolder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".qvc") continue;
    if (newest.empty() || entry.last_write_time() > fs::last_write_time(newest)) newest = entry.path();
  }
  return newest;
}

// One whole process of the peer, timed from its start to its end: `cp` of the netlist when bytes is
// null, else a plain program writing those bytes to a new file.
double RunPeer(const fs::path& netlist, const std::string* bytes) {
  const fs::path copy = gFolder / "peer.cir";
  fs::remove(copy);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (bytes == nullptr) {
      ::execlp("cp", "cp", netlist.c_str(), copy.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    std::FILE* f = std::fopen(copy.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
    if (f != nullptr) ok = std::fclose(f) == 0 && ok;
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(copy) != fs::file_size(netlist)) {
    std::printf("the peer did not make the netlist\n");
    std::exit(1);
  }
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

BENCHMARK(BM_CompileNetlist)
    ->Args({2500, 1})
    ->Args({10000, 1})
    ->Args({40000, 1})
    ->Args({2500, 20})
    ->Args({10000, 20})
    ->Args({40000, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
  // A benchmark measures the work, not a screen: it draws offscreen unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-netlist-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  InitPageTables();
  InitSymbolTable(0);
  InitSimulationSetup();
  ResetSimulationSetup();
  gAnalysisStatus = 1;
  gOpSetup.STATUS = 1;
  gOpSetup.OP = 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [key, seconds] : gBest)
    std::printf("netlist_%d_parts_%d_pages %.3f s\n", key.first, key.second, seconds);
  const double ratio = gBest[{40000, 1}] / gBest[{10000, 1}];
  std::printf("netlist_40k_over_10k %.2f\n", ratio);
  // The cases ran in the order listed: the netlist on disk is that of 40,000 parts on 20 pages.
  const fs::path netlist = WrittenNetlist();
  std::ifstream in(netlist, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double bestCp = std::numeric_limits<double>::max(), bestWrite = std::numeric_limits<double>::max();
  for (int round = 0; round < 5; ++round) {
    bestCp = std::min(bestCp, RunPeer(netlist, nullptr));
    bestWrite = std::min(bestWrite, RunPeer(netlist, &bytes));
  }
  std::printf("peer on the %zu-byte netlist of 40000 parts on 20 pages: cp %.3f s, plain write %.3f s\n", bytes.size(),
              bestCp, bestWrite);
  std::printf("netlist_40k_20_pages_vs_peer %.2f\n", gBest[{40000, 20}] / std::min(bestCp, bestWrite));
  std::error_code ignored;
  fs::remove_all(gFolder, ignored);
  return 0;
}
