// The transforms and special charts over waveform data as data files deliver it: the input's
// bytes are read as (X, Y) pairs of doubles (any values: unsorted, repeated, infinite, NaN) and
// the waveform goes through the FFT (whole and windowed), the histogram with its Gaussian and
// yield, the eye fold, the Nyquist and Smith conversions of the pairs taken as complex values,
// the I-V split of a turning sweep and the merge of same-name traces.
#include <cmath>
#include <cstring>
#include <vector>

#include "data/expressions.h"
#include "data/hooks.h"
#include "viewer/complexcharts.h"
#include "viewer/eye.h"
#include "viewer/fft.h"
#include "viewer/histogram.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/runformats.h"
#include "viewer/settings.h"
#include "viewer/traces.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  InitPlotRendering();
  gFftMaxSampleSizeN2 = 12;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const int n = static_cast<int>(std::min<std::size_t>(size / 16, 4096));
  std::vector<double> x(static_cast<std::size_t>(n)), y(x.size()), pairs(2 * x.size());
  for (int i = 0; i < n; ++i) {
    std::memcpy(&x[static_cast<std::size_t>(i)], data + 16 * i, 8);
    std::memcpy(&y[static_cast<std::size_t>(i)], data + 16 * i + 8, 8);
    pairs[2 * static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
    pairs[2 * static_cast<std::size_t>(i) + 1] = y[static_cast<std::size_t>(i)];
  }
  if (n > 0) {
    DataVector* time = AddDataVector(x.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
    DataVector* v = AddDataVector(y.data(), n, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, time, 0);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    gDataSourceClass[0] = 0;
    gDataSourceClass[1] = 0;
    FftOfVector(v, 2, 0, 0);
    FftOfVector(v, 2, x[0], x[static_cast<std::size_t>(n) / 2]);
    ComputeFftOfVariable("V(1)");
    AddTrace(v, nullptr, -1);
    AddTrace(v, nullptr, -1);
    gEyeSettings = {std::fabs(y[0]), x[0], -1e300, 1e300};
    BuildEyeDisplay(gEyeSettings.period, gEyeSettings.delay);
    UndoEyeDisplay();
    MergeAllSameNameTraces();
    if (BuildHistogram()) {
      FitGaussian(nullptr);
      ComputeHistogramYield();
    }
    ClearPlot();
    DataVector* f = AddDataVector(x.data(), n, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
    DataVector* z = AddDataVector(pairs.data(), n, "ZIN", 0, ANALYSIS_AC, 0, 1, f, 0);
    gAnalysisState[0] = ANALYSIS_AC;
    AddTrace(z, nullptr, -1);
    BuildSmithChart(0);
    ClearPlot();
    AddTrace(z, nullptr, -1);
    BuildNyquistChart(0);
    ClearPlot();
    DataVector* sweep = AddDataVector(x.data(), n, "VIN", 0, ANALYSIS_DC_SWEEP, 0, 0, nullptr, 0);
    DataVector* out = AddDataVector(y.data(), n, "V(OUT)", 0, ANALYSIS_DC_SWEEP, 1, 0, sweep, 0);
    gAnalysisState[0] = ANALYSIS_DC_SWEEP;
    AddTrace(out, nullptr, -1);
    ApplyIvCurveFormat();
    ResetPlotWindowState(nullptr);
    ClearPlot();
  }
  for (int c : {0, 1, 2}) ClearDataClass(c);
  fuzz::EndInput();
  return 0;
}
