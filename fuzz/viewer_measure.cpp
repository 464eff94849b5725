// The viewer's #MEASURE lines: each line of the input, upper-cased, is parsed and run at once
// over a small transient data set of two runs (with a stored result vector for value
// variables); then the input's bytes as X/Y pairs of doubles through every measurement
// computation, so that NaN, infinities and unordered X meet them all.
#include <cstring>
#include <string>
#include <vector>

#include "data/expressions.h"
#include "viewer/measure.h"
#include "waveform_support.h"

namespace {

// Takes each input twice. First its text lines go to ParseAndRunMeasureDirective against a fixed
// data set, then the same bytes are reinterpreted as doubles and handed straight to the
// computation functions, with no store in between. The fixed data set is built anew for each
// input, because the clean-up at the end empties data classes 0 to 3; the measures and user
// parameters are reset there too, so that one input's definitions do not reach the next.
void AddData() {
  const double t[] = {0, 1e-3, 2e-3, 3e-3, 4e-3, 5e-3};
  const double a[] = {0, 1, 0, -1, 0, 1};
  const double b[] = {1, 0.5, 0, 0.5, 1, 0.5};
  for (int run = 0; run < 2; ++run) {
    DataVector* time = AddDataVector(t, 6, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    AddDataVector(a, 6, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    AddDataVector(b, 6, "V(2)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  }
  const double r[] = {1, 2};
  DataVector* runs = AddDataVector(r, 2, "RUN#", 1, ANALYSIS_OTHER, 0, 0, nullptr, -1);
  const double v[] = {1.5e-3, 2.5e-3};
  AddDataVector(v, 2, "TPK", 1, ANALYSIS_OTHER, 0, 0, runs, -1);
}

void Computations(const double* x, const double* y, int n) {
  const double u = wv::UNSET_VALUE;
  double out, at;
  // n may be 0, so each element read here is guarded by the count it needs and has a fallback; the
  // computations are called even then.
  const double lo = n > 0 ? x[0] : 0, hi = n > 1 ? x[n - 1] : u, level = n > 2 ? y[2] : 0;
  ComputeAmplitudeInRange(x, y, n, lo, hi, &out);
  ComputeAreaInRange(x, y, n, u, u, lo, hi, &out);
  ComputeFrequency(x, y, n, level, u, u, &out);
  ComputeDutyCycle(x, y, n, u, lo, u, &out);
  FindLevelFrequency(x, y, n, level, u, u, 1, &out);
  InterpolateAtAbscissa(x, y, n, level, &out);
  // The last count runs from 2 to 100: n = 98 gives 100 and n = 99 starts again at 2.
  AnalyzeHarmonics(x, y, n, u, u, n > 3 ? y[3] : 1e3, n % 99 + 2, &out);
  FindDelay(x, y, y, n, level, level, 1, -1, lo, u, 1, &out);
  ComputeDelta(x, y, n, lo, level, &out);
  FindExtremeInRange(x, y, n, lo, hi, n & 1, &out, &at);
  ComputeMeanInRange(x, y, n, lo, hi, &out);
  ComputeRmsInRange(x, y, n, u, hi, &out);
  ComputeValueAtX(x, y, n, level, u, u, &out);
  ComputePulseWidth(x, y, n, level, u, u, n % 3, &out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  ResetAllMeasures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  AddData();
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  // Skipped lines count towards the sixteen as well, which bounds the work for one input.
  for (int lines = 0; start < text.size() && lines < 16; ++lines) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, std::min<std::size_t>(end - start, 500));
    // Without a final newline end is the text's size, so start passes it and the loop ends.
    start = end + 1;
    // The parser gets a C string, which would stop at an embedded NUL.
    if (line.find('\0') != std::string::npos) continue;
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ParseAndRunMeasureDirective(line.c_str(), line.c_str());
  }
  const int n = static_cast<int>(std::min<size_t>(size / 16, 4096));
  std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Copied bytewise because the input has no alignment guarantee for doubles; a tail shorter
    // than 16 bytes is ignored, so 40 bytes give two pairs.
    std::memcpy(&x[static_cast<std::size_t>(i)], data + 16 * i, 8);
    std::memcpy(&y[static_cast<std::size_t>(i)], data + 16 * i + 8, 8);
  }
  Computations(x.data(), y.data(), n);
  FreeMeasureSpecs();
  ResetAllMeasures();
  ClearUserParameters();
  for (int c = 0; c < 4; ++c) ClearDataClass(c);
  fuzz::EndInput();
  return 0;
}
