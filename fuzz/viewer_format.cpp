// The plot format file readers (current and older layouts): the input read over a plot of two
// traces with every recall option on, once as a user's recall and once as the start-up recall.
#include <vector>

#include "data/expressions.h"
#include "data/hooks.h"
#include "viewer/formatfile.h"
#include "viewer/labels.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/traces.h"
#include "waveform_support.h"

namespace {

void PlotTwoTraces() {
  const int n = 11;
  std::vector<double> t(n), up(n), down(n);
  for (int i = 0; i < n; ++i) t[i] = i, up[i] = i, down[i] = n - i;
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* a = AddDataVector(up.data(), n, "V(UP)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  DataVector* b = AddDataVector(down.data(), n, "V(DOWN)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  AddTrace(a, a->name, -1);
  AddTrace(b, b->name, -1);
  ArrangePlotLayout();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  InitPlotRendering();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  for (int mode = 0; mode < 2; ++mode) {
    PlotTwoTraces();
    for (int k = 0; k < 12; ++k) gRecallOptions[k] = 1;
    if (ReadPlotFormatBytes(data, size, mode)) SetUpAndRedrawPlot();
    ClearPlot();
    InitPlotRendering();
    for (int c = 0; c < 4; ++c) ClearDataClass(c);
  }
  fuzz::EndInput();
  return 0;
}
