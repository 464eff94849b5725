// The trace history file readers: the header reader of the history table, then the full reader
// into data class 3, whose vectors are read back.
#include "viewer/history.h"
#include "waveform_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupWaveformStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string path = fuzz::WriteInput("input.W00", data, size);
  char description[128], id[16];
  int run, entries, kept;
  ReadTraceHistoryHeader(path.c_str(), description, id, &run, &entries, &kept);
  if (ReadTraceHistoryFile(path.c_str()) > 0) {
    for (DataVector* v = gDataClasses[3].head; v; v = v->next) {
      std::vector<double> values(static_cast<std::size_t>(v->pointCount) * 2 + 1);
      if (v->complex) {
        std::vector<double> im(values.size());
        ReadComplexVectorData(v, values.data(), im.data());
      } else {
        ReadVectorData(v, values.data());
      }
    }
  }
  ClearDataClass(3);
  fuzz::EndInput();
  return 0;
}
