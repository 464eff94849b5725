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
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Each line through the parser alone, as a listing hands it over.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string written = text.substr(start, std::min<std::size_t>(end - start, 500));
    start = end + 1;
    if (written.find('\0') != std::string::npos) continue;
    std::string upper = written;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ParseAutoplotDirective(upper.c_str(), written.c_str());
  }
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
