// Expressions over waveforms: the input is one expression text, evaluated over a small transient
// data set into a new vector, which is deleted again.
#include <string>

#include "data/expressions.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  static const double x[] = {0, 1, 2, 3};
  static const double y[] = {1, -2, 3, 0};
  DataVector* time = AddDataVector(x, 4, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  AddDataVector(y, 4, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  AddDataVector(x, 4, "V(2)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  AddDataVector(y, 4, "I(R1)", 0, ANALYSIS_TRANSIENT, 2, 0, time, -1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  gDataSourceClass[1] = 0;
  if (DataVector* result = EvaluateExpressionToVector(text.c_str(), nullptr)) DeleteDataVector(result);
  ClearUserParameters();
  fuzz::EndInput();
  return 0;
}
