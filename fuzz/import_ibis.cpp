// The IBIS reader, then for every model read and each corner the subcircuit generator (which reads
// the V-I tables from the file again), and the pin model choices of every pin.
#include "core/strings.h"
#include "fuzz_support.h"
#include "parts/imports/ibisimport.h"
#include "parts/imports/ibisreader.h"
#include "parts/imports/importparts.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string path = fuzz::WriteInput("input.ibs", data, size);
  CopyText(gIbisFile.path, path.c_str(), sizeof gIbisFile.path);
  if (LoadIbisFile() == 1) {
    IbisFile& f = gIbisFile;
    for (int pin = 0; pin < f.currentPinCount; pin++) ListPinModels(pin);
    for (int m = 0; m < f.modelCount; m++) {
      f.chosenModel = m;
      f.chosenPin = m < f.currentPinCount ? m : -1;
      f.logicOutput = m & 1;
      f.userModelName[0] = '\0';
      char name[64];
      MakeIbisSpiceModelName(name);
      for (int corner = 0; corner < 3; corner++) {
        f.chosenCorner = corner;
        int result = 0;
        WrittenText(WriteIbisSubcircuit, name, &result);
      }
    }
  }
  fuzz::EndInput();
  return 0;
}
