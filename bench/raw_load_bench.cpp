// Loading a binary raw file of about 1 GB with 100 vectors and reading one vector back, against
// copying the same file with cp in the same run. The last line printed is
// "raw_load_vs_cp <ratio>" (load time over copy time, best of the runs).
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

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_CopyWithCp(benchmark::State& state) { CopyFileWithCp(state, gRawFile, &gBestCopy); }

void BM_LoadRawAndReadOneVector(benchmark::State& state) {
  std::vector<double> values(static_cast<std::size_t>(kPoints));
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ClearDataClass(0);
    int added = ReadSpice3RawFile(gRawFile.c_str(), 1);
    DataVector* v = FindDataVector("V(N50)", 0, -1, -1, -1, 0);
    int n = v ? ReadVectorData(v, values.data()) : 0;
    auto t1 = std::chrono::steady_clock::now();
    if (added != kVariables || n != kPoints || values[12345] != 50 + 12345 * 1e-6) state.SkipWithError("wrong data");
    state.SetIterationTime(Seconds(t0, t1));
    gBestLoad = std::min(gBestLoad, Seconds(t0, t1));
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
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("class_file_bytes_first %lld last %lld (five loads in a row)\n", gClassFileAfterFirst, gClassFileAfterLast);
  std::printf("raw_load_vs_cp %.3f\n", gBestLoad / gBestCopy);
  return 0;
}
