// An expression over two vectors of 10 million points each, evaluated into a new vector of the
// store, against the fastest simple way to compute the same values: a plain loop over the two
// vectors already in memory into a result array already in memory, and the same loop over the
// store's class file mapped into memory. Both ratios are printed (expression time over loop time,
// best of the runs); the last line, "expr_10M_vs_mapped_loop <ratio>", is the one against the
// loop over the mapped class file, which reads the operands from where the store keeps them as
// the expression must.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "data/expressions.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/text.h"

using namespace wv;

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 10000000;
const char kExpression[] = "E=SQRT(ABS(V(A)))*V(B)+V(A)/3";

fs::path gFolder;
double gBestExpression = std::numeric_limits<double>::max();
double gBestLoop = std::numeric_limits<double>::max();
double gBestMappedLoop = std::numeric_limits<double>::max();

// The expression's arithmetic, as a hand-written loop would do it.
void Loop(const double* a, const double* b, double* y) {
  for (int i = 0; i < kPoints; ++i) y[i] = std::sqrt(std::fabs(a[i])) * b[i] + a[i] / 3;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void SetUp() {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-expr-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  std::vector<double> x(kPoints), a(kPoints), b(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[static_cast<std::size_t>(i)] = i * 1e-9;
    a[static_cast<std::size_t>(i)] = 1 + (i % 1000) * 1e-3;
    b[static_cast<std::size_t>(i)] = 2 - (i % 777) * 1e-3;
  }
  DataVector* time = AddDataVector(x.data(), kPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  AddDataVector(a.data(), kPoints, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  AddDataVector(b.data(), kPoints, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  gDataSourceClass[1] = 0;
}

void BM_ExpressionToNewVector(benchmark::State& state) {
  std::vector<double> check(1);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    DataVector* y = EvaluateExpressionToVector(kExpression, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    if (!y || y->pointCount != kPoints) {
      state.SkipWithError("no result");
      break;
    }
    state.SetIterationTime(Seconds(t0, t1));
    gBestExpression = std::min(gBestExpression, Seconds(t0, t1));
    state.PauseTiming();
    DeleteDataVector(y);
    state.ResumeTiming();
  }
}

// Both operands read once, before the timing; the result array is made and touched before too.
void BM_PlainLoop(benchmark::State& state) {
  DataVector* va = FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  DataVector* vb = FindDataVector("V(B)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  std::vector<double> a(kPoints), b(kPoints), y(kPoints);
  if (ReadVectorData(va, a.data()) != kPoints || ReadVectorData(vb, b.data()) != kPoints) {
    state.SkipWithError("read failed");
    return;
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Loop(a.data(), b.data(), y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    gBestLoop = std::min(gBestLoop, Seconds(t0, t1));
  }
}

// The operands where the store keeps them: its class file, mapped (and unmapped) inside the timing.
void BM_MappedLoop(benchmark::State& state) {
  DataVector* va = FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  DataVector* vb = FindDataVector("V(B)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  std::vector<double> y(kPoints);
  int fd = open(gDataClasses[0].tempFileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("no class file");
    return;
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::size_t size = static_cast<std::size_t>(lseek(fd, 0, SEEK_END));
    void* file = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (file == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    const char* base = static_cast<const char*>(file);
    Loop(reinterpret_cast<const double*>(base + va->filePos), reinterpret_cast<const double*>(base + vb->filePos),
         y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
    munmap(file, size);
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    gBestMappedLoop = std::min(gBestMappedLoop, Seconds(t0, t1));
  }
  close(fd);
}

BENCHMARK(BM_PlainLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappedLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpressionToNewVector)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
  std::printf("expression %.1f ms, loop over arrays in memory %.1f ms, loop over the mapped class file %.1f ms\n",
              gBestExpression * 1e3, gBestLoop * 1e3, gBestMappedLoop * 1e3);
  std::printf("expr_10M_vs_plain_loop %.3f\n", gBestExpression / gBestLoop);
  std::printf("expr_10M_vs_mapped_loop %.3f\n", gBestExpression / gBestMappedLoop);
  return 0;
}
