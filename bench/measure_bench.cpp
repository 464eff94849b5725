// Every measurement over a trace of 10 million points (10 ms of a distorted 1 kHz sine and a
// pulse train), through its measuring routine: the vectors are read from the store, the
// measurement runs and its result is saved, as from the menu or a #MEASURE line. Each time (the
// best of three) is printed. RMS and the rise time of a slow ramp (10 % to 90 %) are also timed
// against a plain loop that computes the same value over arrays already in memory, and those
// ratios are printed; the last line is "measure_10M_max_ms <ms>", the slowest measurement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/expressions.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/measure.h"
#include "viewer/text.h"

using namespace wv;

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 10000000;
fs::path gFolder;

void SetUp() {
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-measure-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  std::vector<double> x(kPoints), a(kPoints), p(kPoints), r(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    x[k] = i * 1e-9;
    const double w = 2 * M_PI * 1000 * x[k];
    a[k] = std::sin(w) + 0.1 * std::sin(3 * w);
    p[k] = std::fmod(x[k], 1e-3) < 0.3e-3 ? 1 : 0;
    r[k] = x[k] / 10e-3;
  }
  DataVector* time = AddDataVector(x.data(), kPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  AddDataVector(a.data(), kPoints, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  AddDataVector(p.data(), kPoints, "V(P)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  AddDataVector(r.data(), kPoints, "V(R)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
}

void Name(MeasureSetup* s, const char* y) {
  s->specName[0] = '\0';
  CopyText(s->yVariable, sizeof s->yVariable, y);
}

struct Case {
  const char* name;
  int (*measure)();
  void (*prepare)();
};

const Case kCases[] = {
    {"VALUE", MeasureValue, [] { ResetValueMeasure(); Name(&gValueSetup, "V(A)"); gValueSetup.value1 = 7.3e-3; }},
    {"MAX", MeasureExtreme, [] { ResetExtremeMeasure(); Name(&gExtremeSetup, "V(A)"); gExtremeSetup.wantMaximum = 1; }},
    {"XMIN", MeasureExtreme,
     [] { ResetExtremeMeasure(); Name(&gExtremeSetup, "V(A)"); gExtremeSetup.wantMaximum = 0; gExtremeSetup.wantX = 1; }},
    {"MEAN", MeasureMean, [] { ResetMeanMeasure(); Name(&gMeanSetup, "V(A)"); }},
    {"RMS", MeasureRms, [] { ResetRmsMeasure(); Name(&gRmsSetup, "V(A)"); }},
    {"WIDTH", MeasureWidth, [] { ResetWidthMeasure(); Name(&gWidthSetup, "V(P)"); gWidthSetup.value1 = 0.5; gWidthSetup.xFrom = 5e-3; }},
    {"AMPLITUDE", MeasureAmplitude, [] { ResetAmplitudeMeasure(); Name(&gAmplitudeSetup, "V(A)"); }},
    {"AREA", MeasureArea, [] { ResetAreaMeasure(); Name(&gAreaSetup, "V(A)"); }},
    {"FREQ", MeasureFrequency, [] { ResetFrequencyMeasure(); Name(&gFrequencySetup, "V(A)"); }},
    {"DUTYCYCLE%", MeasureDutyCycle, [] { ResetDutyCycleMeasure(); Name(&gDutyCycleSetup, "V(P)"); }},
    {"THD", MeasureThd, [] { ResetThdMeasure(); Name(&gThdSetup, "V(A)"); }},
    {"DELAY", MeasureDelay,
     [] {
       ResetDelayMeasure();
       Name(&gDelaySetup, "V(A)");
       CopyText(gDelaySetup.secondVariable, sizeof gDelaySetup.secondVariable, "V(P)");
       gDelaySetup.value1 = 0.5;
       gDelaySetup.xFrom = 9e-3;  // the crossings lie at the end: the whole trace is walked
     }},
    {"DELTA", MeasureDelta,
     [] { ResetDeltaMeasure(); Name(&gDeltaSetup, "V(A)"); gDeltaSetup.value1 = 1e-3; gDeltaSetup.value2 = 9.99e-3; }},
    {"GPMARGINS", MeasureMargins,
     [] {
       ResetMarginsMeasure();
       Name(&gMarginsSetup, "V(A)");
       CopyText(gMarginsSetup.secondVariable, sizeof gMarginsSetup.secondVariable, "V(P)");
     }},
    {"RISE", MeasureDelay,
     [] {
       ResetDelayMeasure();
       Name(&gDelaySetup, "V(R)");
       CopyText(gDelaySetup.secondVariable, sizeof gDelaySetup.secondVariable, "V(R)");
       gDelaySetup.value1 = 0.1;
       gDelaySetup.value2 = 0.9;
       gDelaySetup.edge1 = gDelaySetup.edge2 = 1;
     }},
    {"PROPERTIES", ComputeWaveformProperties,
     [] { CopyText(gWaveformPropertiesSetup.yVariable, sizeof gWaveformPropertiesSetup.yVariable, "V(A)"); }},
};

// The plain loops: the same arithmetic over the X and Y values already in memory.
double PlainRms(const std::vector<double>& x, const std::vector<double>& y) {
  double sum = 0;
  for (std::size_t i = 1; i < y.size(); ++i) sum += (y[i] * y[i] + y[i - 1] * y[i - 1]) * 0.5 * (x[i] - x[i - 1]);
  return std::sqrt(sum / (x.back() - x.front()));
}

double PlainRiseTime(const std::vector<double>& x, const std::vector<double>& y, double low, double high) {
  double t[2];
  const double level[2] = {low, high};
  int found = 0;
  for (std::size_t i = 1; i < y.size() && found < 2; ++i) {
    if (y[i - 1] <= level[found] && level[found] <= y[i]) {
      t[found] = x[i - 1] + (level[found] - y[i - 1]) * (x[i] - x[i - 1]) / (y[i] - y[i - 1]);
      ++found;
    }
  }
  return found == 2 ? t[1] - t[0] : 0;
}

double BestMs(int times, const std::function<void()>& work) {
  double best = 1e300;
  for (int k = 0; k < times; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  SetUp();
  double slowest = 0;
  std::map<std::string, double> times;
  for (const Case& c : kCases) {
    double best = 1e300;
    int result = 0;
    for (int k = 0; k < 3; ++k) {
      c.prepare();
      auto t0 = std::chrono::steady_clock::now();
      result = c.measure();
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
      // The results of each repetition are saved as new vectors: drop them, so the store stays small.
      ClearDataClass(1);
    }
    std::printf("%-12s %8.1f ms (result %d)\n", c.name, best, result);
    times[c.name] = best;
    slowest = std::max(slowest, best);
  }
  double worstRatio = 0;
  {
    std::vector<double> x(kPoints), a(kPoints), r(kPoints);
    ReadVectorData(FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, 0, 0), x.data());
    ReadVectorData(FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0), a.data());
    ReadVectorData(FindDataVector("V(R)", 0, ANALYSIS_TRANSIENT, -1, 0, 0), r.data());
    double value = 0;
    const double rmsLoop = BestMs(5, [&] { value += PlainRms(x, a); });
    const double riseLoop = BestMs(5, [&] { value += PlainRiseTime(x, r, 0.1, 0.9); });
    benchmark::DoNotOptimize(value);
    std::printf("plain loops: RMS %.1f ms, rise time %.1f ms\n", rmsLoop, riseLoop);
    std::printf("measure_rms_10M_vs_plain_loop %.3f\n", times["RMS"] / rmsLoop);
    std::printf("measure_rise_10M_vs_plain_loop %.3f\n", times["RISE"] / riseLoop);
    worstRatio = std::max(times["RMS"] / rmsLoop, times["RISE"] / riseLoop);
  }
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("measure_10M_max_ms %.1f\n", slowest);
  // The headline: the measurement furthest from its plain loop.
  std::printf("measure_10M_vs_plain_loop %.3f\n", worstRatio);
  return 0;
}
