// The first plot of a big simulation: loading the 1 GB binary raw file of the raw benchmark and
// drawing its first trace into a 1920 x 1080 plot bitmap, against copying the file with cp in the
// same run; and redrawing a trace of 10 million points. The last line printed is
// "first_plot_vs_cp <ratio>" ((load + draw) over copy, best of the runs).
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
#include <unistd.h>

#include "data/hooks.h"
#include "data/raw.h"
#include "raw_bench_file.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "viewer/plotareas.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace fs = std::filesystem;

namespace {

constexpr int kVariables = 100;
// 2^30 / 800 rounds down to 1,342,177 points, so the values take 224 bytes less than 1 GiB.
constexpr long long kPoints = (1LL << 30) / (kVariables * 8);
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBigTrace = 10000000;

fs::path gFolder, gRawFile;
double gBestLoad = std::numeric_limits<double>::max();
double gBestDraw = std::numeric_limits<double>::max();
// The lowest sum of one run, not the sum of the two bests above: loads of 1.0 and 1.2 s with draws
// of 0.5 and 0.2 s give 1.4 here, not 1.2.
double gBestFirstPlot = std::numeric_limits<double>::max();
double gBestCopy = std::numeric_limits<double>::max();
double gBestRedraw = std::numeric_limits<double>::max();
HDC gDc = nullptr;
HBITMAP gBitmap = nullptr;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void WriteRawFile() {
  // Column 0 is time in steps of 1 ns. Column 1 advances 0.0002 rad a point, about 43 periods over
  // the file, and higher columns swing proportionally faster.
  WriteBenchRawFile(gRawFile, kVariables, kPoints,
                    [](long long point, int j) { return j == 0 ? point * 1e-9 : std::sin(point * 1e-9 * 2e5 * j) + 0.01 * j; });
}

// Draws every plot into the 1920 x 1080 plot screen bitmap, as the window's bitmap mode does.
void Draw() {
  // The rectangle has the size of the bitmap that SetUp selected into gDc, so both must change
  // together.
  RECT rect{0, 0, kWidth, kHeight};
  RenderPlotsToDevice(gDc, rect, OUTPUT_SCREEN);
}

void PlotFirstTrace(DataVector* y) {
  // With the old traces and layout gone, the vector becomes trace 0 of plot 0, which the fixed
  // indexes below rely on. Nothing reaches the benchmark's bitmap until Draw is called.
  ClearTraceList();
  ResetPlotLayout();
  AddTrace(y, y->name, 0);
  gPlotTable[0].lastColor = 16;
  InitTraceAttributes(0, 0);
  SetUpAndRedrawPlot();
}

void SetUp() {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  // The process id keeps runs that go on at the same time out of each other's files.
  gFolder = fs::temp_directory_path() / ("orvantis-viewer-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  gRawFile = gFolder / "big.raw";
  // The data folder is set before the data classes are initialised, and its name ends in a slash.
  wv::CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  WriteRawFile();
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  InitPlotRendering();
  gDc = CreateCompatibleDC(nullptr);
  gBitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  SelectObject(gDc, gBitmap);
}

void BM_CopyWithCp(benchmark::State& state) { CopyFileWithCp(state, gRawFile, &gBestCopy); }

void BM_LoadAndDrawFirstTrace(benchmark::State& state) {
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // Dropping the previous run's trace and data is part of the measured time. The trace goes
    // first, as it was made from a vector of the class cleared next.
    ClearTraceList();
    ClearDataClass(0);
    int added = ReadSpice3RawFile(gRawFile.c_str(), 1);
    DataVector* first = FindDataVector("V(N1)", 0, -1, -1, -1, 0);
    auto t1 = std::chrono::steady_clock::now();
    // Checked before plotting, because PlotFirstTrace reads the vector's name.
    if (added != kVariables || !first) {
      state.SkipWithError("load failed");
      break;
    }
    PlotFirstTrace(first);
    Draw();
    auto t2 = std::chrono::steady_clock::now();
    // Guards against a quick but empty picture: at least 671,088 points, half the trace, must have
    // been counted.
    if (gPointsDrawn < kPoints / 2) state.SkipWithError("trace not drawn");
    state.SetIterationTime(Seconds(t0, t2));
    gBestLoad = std::min(gBestLoad, Seconds(t0, t1));
    gBestDraw = std::min(gBestDraw, Seconds(t1, t2));
    gBestFirstPlot = std::min(gBestFirstPlot, Seconds(t0, t2));
  }
}

void BM_RedrawTenMillionPoints(benchmark::State& state) {
  ClearTraceList();
  std::vector<double> x(kBigTrace), y(kBigTrace);
  for (int i = 0; i < kBigTrace; ++i) {
    x[static_cast<std::size_t>(i)] = i * 1e-9;
    // A smooth waveform of 20 periods with a little ripple, as long simulations give.
    y[static_cast<std::size_t>(i)] = std::sin(i * 2e-6 * M_PI * 6.25) + 0.01 * std::sin(i * 1e-3);
  }
  // These vectors go into class 2, apart from the class 0 that the load benchmark clears and
  // fills. The X vector comes first because the Y vector refers to it; if it fails, yv is null too
  // and one test covers both.
  DataVector* xv = AddDataVector(x.data(), kBigTrace, "TIME", 2, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* yv = xv ? AddDataVector(y.data(), kBigTrace, "V(BIG)", 2, ANALYSIS_TRANSIENT, 1, 0, xv, 0) : nullptr;
  if (!yv) {
    state.SkipWithError("no vector");
    return;
  }
  PlotFirstTrace(yv);
  // Outside the timed loop, so that the runs measure redrawing alone and not the first reading of
  // the values.
  Draw();  // the trace's values are now in the cache
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Draw();
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    gBestRedraw = std::min(gBestRedraw, Seconds(t0, t1));
  }
}

// Manual time makes the report use the seconds passed to SetIterationTime, and the fixed count
// keeps the library from repeating gigabyte runs until it is satisfied.
BENCHMARK(BM_CopyWithCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDrawFirstTrace)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawTenMillionPoints)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already chosen in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  SetUp();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Traces go before the waveform data they were made from, and both before the folder is removed.
  ClearTraceList();
  DestroyAllWaveformData();
  std::error_code ec;
  // With the error code, a failed removal does not throw and the results are still printed.
  fs::remove_all(gFolder, ec);
  std::printf("load %.3f s\n", gBestLoad);
  std::printf("draw %.3f s\n", gBestDraw);
  std::printf("redraw_10M_points %.3f s\n", gBestRedraw);
  // A best first plot of 1.4 s against a best copy of 0.7 s prints 2.000.
  std::printf("first_plot_vs_cp %.3f\n", gBestFirstPlot / gBestCopy);
  return 0;
}
