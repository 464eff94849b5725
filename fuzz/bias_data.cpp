// The DC bias file reader: the input is read as a circuit's bias file, and every table entry it
// gave is looked up again by name.
#include "fuzz_support.h"
#include "probe/biasdata.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  InitBiasData();
  const std::string name = fuzz::WriteInput("input.OPB", data, size);
  if (LoadBiasFileFrom(name.c_str()) == 1) {
    for (int i = 0; i < gBiasData.nodes.count; i++)
      if (FindBiasNode(gBiasData.nodes.entries[i].name) == nullptr) std::abort();
    for (int i = 0; i < gBiasData.powers.count; i++)
      if (FindBiasPower(gBiasData.powers.entries[i].name) == nullptr) std::abort();
  }
  FreeBiasData();
  fuzz::EndInput();
  return 0;
}
