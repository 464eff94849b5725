// Opening the model database and finding a model by name in a generated database of 100,000
// models (40 libraries of 2,500): the main index and the index of all models are loaded, the name
// is looked up there (the last model of the last library, the worst case), its library is opened
// and the model found in it by letter and name. The last line printed is
// "modeldb_find_100k_ms <ms>" (the best of the runs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "../data/modeldb/tools/modeldbwriter.h"
#include "parts/modeldb/modeldb.h"
#include "platform/testkit.h"

namespace fs = std::filesystem;

namespace {

fs::path gFolder;
double gBest = std::numeric_limits<double>::max();
constexpr int kLibraries = 40;
constexpr int kModelsPerLibrary = 2500;

std::string ModelName(int library, int model) {
  char name[32];
  std::snprintf(name, sizeof name, "GQ%02d%04d", library, model);
  return name;
}

void MakeDatabase() {
  std::vector<BuiltItem> items;
  std::vector<BuiltLibrary> libraries;
  for (int l = 0; l < kLibraries; ++l) {
    char file[16];
    std::snprintf(file, sizeof file, "GEN%02d", l);
    items.push_back({1, std::string("Generated library ") + file, file});
    BuiltLibrary library{file, {}};
    for (int m = 0; m < kModelsPerLibrary; ++m) {
      BuiltModel model;
      model.name = model.partNumber = ModelName(l, m);
      model.symbol = "QNPN";
      model.deviceClass = "Transistor";
      model.description = {"Generated NPN transistor"};
      model.type = 2;
      model.keyword = model.subtype = "NPN";
      model.parameters = {{"IS", 1e-14f}, {"BF", 100.f + m % 50}, {"VAF", 80.f}};
      library.models.push_back(std::move(model));
    }
    libraries.push_back(std::move(library));
  }
  std::string error;
  if (!WriteModelDatabase(gFolder.string(), items, libraries, "bench", "QUORVELL.SYM", &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
}

void BM_OpenAndFind(benchmark::State& state) {
  const std::string folder = gFolder.string() + "/";
  const std::string wanted = ModelName(kLibraries - 1, kModelsPerLibrary - 1);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    CloseModelDatabase();
    ResetModelDatabaseReader();
    if (LoadMainIndex(folder.c_str()) != 1 || LoadIndexAll(folder.c_str()) != kLibraries * kModelsPerLibrary) {
      state.SkipWithError("cannot load the indexes");
      return;
    }
    int found = -1;
    for (int i = 0; i < gIndexAll.count; ++i)
      if (std::strcmp(gIndexAll.entries[i].modelName, wanted.c_str()) == 0) {
        found = i;
        break;
      }
    int position = -1;
    if (found < 0 || OpenLibrary(gIndexAll.entries[found].library) != 1 || !FindModelInLibrary('Q', wanted.c_str(), &position) ||
        ReadModelAt(position) != 0) {
      state.SkipWithError("model not found");
      return;
    }
    benchmark::DoNotOptimize(position);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gBest = std::min(gBest, seconds);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_OpenAndFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  char pattern[] = "/tmp/orv-modeldb-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  gFolder = pattern;
  MakeDatabase();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(gFolder);
  std::printf("modeldb_find_100k_ms %.2f\n", gBest * 1000);
  return 0;
}
