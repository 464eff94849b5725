// The model definitions file QVPMODEL.DEF: its MODEL section read into the table, look-ups of a
// few type words and of the sections the entries name.
#include "core/folders.h"
#include "core/modeldefinitions.h"
#include "core/strings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  CopyText(gProgramFolder, (fuzz::ScratchFolder() + "/").c_str(), sizeof gProgramFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  FreeModelDefinitions();
  fuzz::WriteInput("QVPMODEL.DEF", data, size);
  if (LoadModelDefinitions()) {
    char text[16];
    for (const char* name : {"D", "NPN", "nmos", "", "X"}) FindModelDefinition(name, text);
    for (int i = 0; i < gModelDefinitions.count; i++) FindModelDefinitionsSection(gModelDefinitions.entries[i].typeText);
    FindModelDefinitionsSection("MODEL");
  }
  FreeModelDefinitions();
  fuzz::EndInput();
  return 0;
}
