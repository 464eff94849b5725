// The output browser's detection of a file's document type by its name and first bytes, and its
// MS-DOS code page conversion. The last byte of the input picks the file's extension. The seeds
// include compound files (fuzz/make_compound_seeds.py and one a word processor wrote).
#include "fuzz_support.h"
#include "outputbrowser/browser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  // The Word type, and with it the walk of a compound file's directory, exists only where the
  // office converter does: a program that is never run here stands for it on every machine.
  setenv("ORVANTIS_OFFICE_COMMAND", "/bin/true", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* kNames[] = {"input.out", "input.rtf", "input.doc", "input.wri", "input", "in.DOC"};
  const char* name = kNames[size > 0 ? data[size - 1] % 6 : 0];
  std::string path = fuzz::WriteInput(name, data, size);
  FileError error;
  int type = DetectDocumentType(path.c_str(), &error);
  if (type < -1 || type > DOCTYPE_EMBEDDED) __builtin_trap();
  std::string text(reinterpret_cast<const char*>(data), size);
  OemToAnsi(text.data(), text.size());
  AnsiToOem(text.data(), text.size());
  return 0;
}
