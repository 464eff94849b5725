// Shared by the waveform data targets: the store is set up as the viewer sets it up, each input is
// read by the reader given, every vector kept is read back, and the store is emptied again as
// between two files.
#pragma once
#include <string>
#include <vector>

#include "data/directives.h"
#include "data/listing.h"
#include "data/probe.h"
#include "data/raw.h"
#include "data/store.h"
#include "fuzz_support.h"
#include "viewer/status.h"
#include "viewer/text.h"

namespace fuzz {


inline void SetupWaveformStore() {
  Setup();
  // The readers' progress notices are kept as text: a window made and painted for every input
  // would cost more than reading it.
  gStatusNoticeWindows = 0;
  wv::CopyText(gDataFolder, sizeof gDataFolder, (ScratchFolder() + "/").c_str());
  ResetProbeSources();
  ClearHandedDirectives();
  ResetListingInfo();
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
}

inline void ReadBackEveryVector() {
  for (int c = 0; c < 2; ++c) {
    for (DataVector* v = gDataClasses[c].head; v; v = v->next) {
      if (v->pointCount < 0) std::abort();
      std::vector<double> values(static_cast<std::size_t>(v->pointCount) * 2 + 1);
      if (v->complex && (v->filePos >= 0 || v->rowBytes > 0)) {
        std::vector<double> im(values.size());
        ReadComplexVectorData(v, values.data(), im.data());
      } else {
        ReadVectorData(v, values.data());
      }
    }
  }
}

template <class Reader>
void ReadWaveformInput(const char* fileName, const uint8_t* data, size_t size, Reader reader) {
  BeginInput(data, size);
  const std::string path = WriteInput(fileName, data, size);
  reader(path.c_str());
  ReadBackEveryVector();
  DeleteProbeTempCopies();
  for (int c = 0; c < 4; ++c) ClearDataClass(c);
  ClearHandedDirectives();
  ResetListingInfo();
  ResetProbeSources();
  EndInput();
}

}  // namespace fuzz
