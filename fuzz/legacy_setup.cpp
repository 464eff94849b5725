// The older simulation setup file (.SIM) reader: record layouts of every version range, tagged
// lists and autoplot entries converted into the simulation setup.
#include "fuzz_support.h"
#include "legacy/legacyfile.h"
#include "netlist/setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  InitSimulationSetup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string name = fuzz::WriteInput("input.SIM", data, size);
  ReadLegacySetupFile(name.c_str());
  ResetSimulationSetup();
  fuzz::EndInput();
  return 0;
}
