// The scan of a SPICE model file for its .MODEL and .SUBCKT statements (model types looked up in a
// small model definitions file), then the default symbol name of every statement found.
#include "core/folders.h"
#include "core/modeldefinitions.h"
#include "core/strings.h"
#include "fuzz_support.h"
#include "parts/imports/spiceimport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  const char definitions[] = "[MODEL]\nD 1 DIODE 1 1 2 0 0 D\nNPN 1 BJT 2 1 4 0 0 Q\nNMOS 1 MOSFET 4 1 4 0 0 M\n";
  fuzz::WriteInput("QVPMODEL.DEF", reinterpret_cast<const uint8_t*>(definitions), sizeof definitions - 1);
  CopyText(gProgramFolder, (fuzz::ScratchFolder() + "/").c_str(), sizeof gProgramFolder);
  LoadModelDefinitions();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string path = fuzz::WriteInput("input.lib", data, size);
  gImportModelTable.file = std::fopen(path.c_str(), "r");
  if (gImportModelTable.file) {
    ScanModelFile();
    std::fclose(gImportModelTable.file);
    gImportModelTable.file = nullptr;
  }
  FreeImportedModels();
  fuzz::EndInput();
  return 0;
}
