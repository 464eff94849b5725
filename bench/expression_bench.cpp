// An expression of five operations over two vectors of 10 million points each, evaluated into a
// new vector of the store, against a plain loop that reads the same two vectors from the store
// and computes the same values. The last line printed is "expr_10M_vs_plain_loop <ratio>"
// (expression time over loop time, best of the runs).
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

#include "data/expressions.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/text.h"

using namespace wv;

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 10000000;
const char kExpression[] = "Y=(V(A)+V(B))*V(A)-V(B)/3+2";

fs::path gFolder;
double gBestExpression = std::numeric_limits<double>::max();
double gBestLoop = std::numeric_limits<double>::max();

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

void BM_PlainLoop(benchmark::State& state) {
  DataVector* va = FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  DataVector* vb = FindDataVector("V(B)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<double> a(kPoints), b(kPoints), y(kPoints);
    if (ReadVectorData(va, a.data()) != kPoints || ReadVectorData(vb, b.data()) != kPoints) {
      state.SkipWithError("read failed");
      break;
    }
    for (int i = 0; i < kPoints; ++i) {
      std::size_t k = static_cast<std::size_t>(i);
      y[k] = (a[k] + b[k]) * a[k] - b[k] / 3 + 2;
    }
    benchmark::DoNotOptimize(y.data());
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    gBestLoop = std::min(gBestLoop, Seconds(t0, t1));
  }
}

BENCHMARK(BM_PlainLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpressionToNewVector)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
  std::printf("expression %.1f ms, plain loop %.1f ms\n", gBestExpression * 1e3, gBestLoop * 1e3);
  std::printf("expr_10M_vs_plain_loop %.3f\n", gBestExpression / gBestLoop);
  return 0;
}
