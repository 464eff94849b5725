// Loading a binary raw file of about 1 GB with 100 vectors and reading one vector back, against
// copying the same (cached) file with cp and reading it with cat in the same run. After the
// benchmark's own runs, loads, copies and reads are timed in interleaved rounds (the order turns
// from round to round), so that all see the same load of the machine, each after the dirty pages
// of the runs before it were written out. The best load over the best cat is printed, and the
// last line is "raw_load_vs_cp <ratio>", the best load over the best copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/raw.h"
#include "bench_support.h"
#include "raw_bench_file.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/text.h"

using namespace wv;

namespace fs = std::filesystem;

namespace {

constexpr int kVariables = 100;
constexpr long long kPoints = (1LL << 30) / (kVariables * 8);  // 1 GiB of values

fs::path gFolder;
fs::path gRawFile;
double gBestLoad = std::numeric_limits<double>::max();
double gBestCopy = std::numeric_limits<double>::max();
long long gClassFileAfterFirst = -1;
long long gClassFileAfterLast = -1;

void WriteRawFile() {
  WriteBenchRawFile(gRawFile, kVariables, kPoints,
                    [](long long point, int j) { return j == 0 ? point * 1e-9 : j + point * 1e-6; });
}

void SetUp() {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-raw-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  gRawFile = gFolder / "big.raw";
  CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  WriteRawFile();
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
}

using bench::Seconds;

void BM_CopyWithCp(benchmark::State& state) { CopyFileWithCp(state, gRawFile, &gBestCopy); }

// One load of the file and one read of a vector; the seconds, or -1 when the data is wrong.
double LoadOnce(std::vector<double>& values) {
  FlushDirtyPages(gFolder);
  auto t0 = std::chrono::steady_clock::now();
  ClearDataClass(0);
  int added = ReadSpice3RawFile(gRawFile.c_str(), 1);
  DataVector* v = FindDataVector("V(N50)", 0, -1, -1, -1, 0);
  int n = v ? ReadVectorData(v, values.data()) : 0;
  auto t1 = std::chrono::steady_clock::now();
  if (added != kVariables || n != kPoints || values[12345] != 50 + 12345 * 1e-6) return -1;
  return Seconds(t0, t1);
}

// Interleaved rounds of a load, a cp and a cat, the order turning each round; the best of each
// is lowered. False when a run failed.
bool BestOfRounds(int rounds, double* load, double* copy, double* cat) {
  std::vector<double> values(static_cast<std::size_t>(kPoints));
  for (int k = 0; k < rounds; ++k) {
    double t[3];
    for (int i = 0; i < 3; ++i) {
      const int which = (i + k) % 3;
      t[which] = which == 0 ? LoadOnce(values) : which == 1 ? CopyOnceWithCp(gRawFile) : ReadOnceWithCat(gRawFile);
    }
    if (t[0] < 0 || t[1] <= 0 || t[2] <= 0) return false;
    std::printf("round %d: load %.3f s, cp %.3f s, cat %.3f s\n", k + 1, t[0], t[1], t[2]);
    *load = std::min(*load, t[0]);
    *copy = std::min(*copy, t[1]);
    *cat = std::min(*cat, t[2]);
  }
  return true;
}

void BM_LoadRawAndReadOneVector(benchmark::State& state) {
  std::vector<double> values(static_cast<std::size_t>(kPoints));
  for (auto _ : state) {
    double seconds = LoadOnce(values);
    if (seconds < 0) {
      state.SkipWithError("wrong data");
      break;
    }
    state.SetIterationTime(seconds);
    gBestLoad = std::min(gBestLoad, seconds);
    long long size = DataClassFileSize(0);
    if (gClassFileAfterFirst < 0) gClassFileAfterFirst = size;
    gClassFileAfterLast = size;
  }
  state.counters["class_file_bytes"] = static_cast<double>(gClassFileAfterLast);
}

BENCHMARK(BM_CopyWithCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRawAndReadOneVector)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  SetUp();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double bestCat = std::numeric_limits<double>::max();
  const bool ok = BestOfRounds(6, &gBestLoad, &gBestCopy, &bestCat);
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  if (!ok) {
    std::printf("a load, cp or cat failed\n");
    return 1;
  }
  std::printf("class_file_bytes_first %lld last %lld (five loads in a row)\n", gClassFileAfterFirst, gClassFileAfterLast);
  std::printf("best load %.3f s, best cp %.3f s, best cat %.3f s (goals: 1.25x cp, 2x cat)\n", gBestLoad, gBestCopy,
              bestCat);
  std::printf("raw_load_vs_cat %.3f\n", gBestLoad / bestCat);
  std::printf("raw_load_vs_cp %.3f\n", gBestLoad / gBestCopy);
  return 0;
}
