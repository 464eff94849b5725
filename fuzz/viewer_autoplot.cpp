// The viewer's #AUTOPLOT and .WATCH line parser on each line of the input, then the whole input as
// a script file run by #RUNSCRIPT (the directive dispatcher and the script runner).
#include <cstring>
#include <string>

#include "data/directives.h"
#include "viewer/autoplot.h"
#include "viewer/scripts.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  // Each line through the parser alone, as a listing hands it over.
  fuzz::ForEachListingLine(data, size, [](const std::string& written, const std::string& upper) {
    ParseAutoplotDirective(upper.c_str(), written.c_str());
  });
  ApplyAutoplotSettings();
  FreeChartSetupList();
  FreeAutoplotList();
  // The whole input as a script named by a #RUNSCRIPT line.
  const std::string path = fuzz::WriteInput("input.kvs", data, size);
  std::string line = "#RUNSCRIPT " + path;
  std::string upper = line;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  DispatchDirective(upper.data(), line.data(), static_cast<int>(line.size()));
  RunScriptFile();
  ApplyAutoplotSettings();
  FreeChartSetupList();
  FreeAutoplotList();
  ClearPostprocessorState();
  for (int c = 0; c < 4; ++c) ClearDataClass(c);
  ClearHandedDirectives();
  ResetListingInfo();
  fuzz::EndInput();
  return 0;
}
