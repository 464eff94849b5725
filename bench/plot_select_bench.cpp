// Choosing what to plot in a big run: 1,000 variables of a 20,000-variable raw file are selected
// by name (as a plot format or autoplot list does), the variable list of the pickers is built,
// and the traces are arranged, set up and drawn into a 1920 x 1080 plot bitmap. The last line
// printed is "plot_1000_of_20000_ms <ms>" (best of the runs).
#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/hooks.h"
#include "data/raw.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "raw_bench_file.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"
#include "viewer/varselect.h"

namespace fs = std::filesystem;

namespace {

constexpr int kVariables = 20000;
constexpr int kPicked = 1000;
constexpr long long kPoints = 200;
constexpr int kWidth = 1920, kHeight = 1080;

fs::path gFolder;
double gBest = std::numeric_limits<double>::max();
HDC gDc = nullptr;
HBITMAP gBitmap = nullptr;

void SetUp() {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-select-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  fs::path raw = gFolder / "wide.raw";
  wv::CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  WriteBenchRawFile(raw, kVariables, kPoints, [](long long p, int j) { return j == 0 ? p * 1e-6 : (p % 50) * 0.01 + j * 1e-4; });
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  InitPlotRendering();
  if (ReadSpice3RawFile(raw.c_str(), 1) != kVariables) std::abort();
  gDc = CreateCompatibleDC(nullptr);
  gBitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  SelectObject(gDc, gBitmap);
}

void BM_SelectAndPlot1000Of20000(benchmark::State& state) {
  std::vector<VariableSelection> selections(kPicked);
  for (auto _ : state) {
    ClearTraceList();
    ResetPlotLayout();
    for (int i = 0; i < kPicked; ++i) {
      ResetVariableSelection(&selections[static_cast<std::size_t>(i)]);
      char name[64];
      std::snprintf(name, sizeof name, "V(N%d)", 1 + i * (kVariables - 1) / kPicked);
      wv::CopyText(selections[static_cast<std::size_t>(i)].name, sizeof name, name);
    }
    auto t0 = std::chrono::steady_clock::now();
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    gDataSourceClass[0] = 0;
    // The pickers' list of every selectable variable.
    int rows = BuildVariableList(CountSelectableVariables());
    int made = LoadPlotVariables(selections.data(), kPicked, 0);
    ArrangePlotLayout();
    SetUpAndRedrawPlot();
    RECT rect{0, 0, kWidth, kHeight};
    RenderPlotsToDevice(gDc, rect, OUTPUT_SCREEN);
    auto t1 = std::chrono::steady_clock::now();
    FreeVariableList();
    if (made != kPicked || rows != kVariables) {
      state.SkipWithError("selection failed");
      break;
    }
    bench::RecordIteration(state, bench::Seconds(t0, t1), &gBest);
  }
}

BENCHMARK(BM_SelectAndPlot1000Of20000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RunBenchmarks(argc, argv, SetUp);
  ClearTraceList();
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("plot_1000_of_20000_ms %.1f\n", gBest * 1000);
  return 0;
}
