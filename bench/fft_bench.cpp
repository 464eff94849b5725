// The FFT display of a 1,000,000 point transient: the waveform is resampled onto 2^20 points,
// transformed, its magnitude made and the spectrum set up and drawn into a 1920 x 1080 plot
// bitmap. The last line printed is "fft_1m_points_ms <ms>" (best of the runs); it should stay
// under a second.
#include "bench_support.h"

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
#include "data/store.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "viewer/fft.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 1000000;
// The size of both the bitmap and the rectangle drawn into it.
constexpr int kWidth = 1920, kHeight = 1080;

fs::path gFolder;
double gBest = std::numeric_limits<double>::max();
HDC gDc = nullptr;
HBITMAP gBitmap = nullptr;
DataVector* gSignal = nullptr;

// Builds the waveform and the drawing surface once; the iterations share them through gSignal and
// gDc.
void SetUp() {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-fft-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  wv::CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  InitPlotRendering();
  // Uneven time steps, as a simulator writes them: two tones and some noise.
  std::vector<double> t(kPoints), y(kPoints);
  double now = 0;
  // A fixed seed gives the same steps and noise on each run with the same C library.
  std::srand(7);
  for (int i = 0; i < kPoints; ++i) {
    t[static_cast<std::size_t>(i)] = now;
    y[static_cast<std::size_t>(i)] = std::sin(2 * M_PI * 1e3 * now) + 0.1 * std::sin(2 * M_PI * 37e3 * now) +
                                     1e-3 * (std::rand() / static_cast<double>(RAND_MAX) - 0.5);
    // Each step lies between 0.5e-7 and 1.5e-7 s, so time always rises. A million of them cover
    // about 0.1 s, some 100 periods of the 1 kHz tone.
    now += 1e-7 * (0.5 + std::rand() / static_cast<double>(RAND_MAX));
  }
  // The time vector is added first because the signal is given a pointer to it.
  DataVector* x = AddDataVector(t.data(), kPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  gSignal = AddDataVector(y.data(), kPoints, "V(OUT)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  if (!gSignal) std::abort();
  gDc = CreateCompatibleDC(nullptr);
  gBitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  // Drawing through a memory device context lands in the bitmap selected into it, so this must
  // come before any rendering.
  SelectObject(gDc, gBitmap);
}

void BM_FftOfOneMillionPoints(benchmark::State& state) {
  for (auto _ : state) {
    // The last iteration left a spectrum on the plot in place of the signal. Plot, trace and form
    // flags are therefore set up afresh each time, before the clock starts.
    ClearPlot();
    ResetPlotWindowState(nullptr);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    gDataSourceClass[0] = 0;
    if (!AddTrace(gSignal, nullptr, 0)) std::abort();
    gTraceItems[0]->lineType = 1;
    for (int& f : gFftFormFlags) f = 0;
    gFftFormFlags[2] = 1;
    auto t0 = std::chrono::steady_clock::now();
    // The measured span covers both the making of the spectrum and its drawing.
    int shown = ShowFftTraces(0, 0);
    RECT rect{0, 0, kWidth, kHeight};
    RenderPlotsToDevice(gDc, rect, OUTPUT_SCREEN);
    auto t1 = std::chrono::steady_clock::now();
    // Resampling gives 2^20 points and the spectrum half as many, 524,288. Any other count, or a
    // second trace, stops the benchmark before its time is recorded.
    if (!shown || gTraceCount != 1 || gTraceItems[0]->yVector->pointCount != (1 << 19)) {
      state.SkipWithError("FFT display failed");
      break;
    }
    bench::RecordIteration(state, bench::Seconds(t0, t1), &gBest);
  }
}

BENCHMARK(BM_FftOfOneMillionPoints)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RunBenchmarks(argc, argv, SetUp);
  // The plot is emptied before the data is destroyed, since its traces point to vectors of the
  // store.
  ResetPlotWindowState(nullptr);
  ClearPlot();
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("fft_1m_points_ms %.1f\n", gBest * 1000);
  return 0;
}
