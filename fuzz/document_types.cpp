// The output browser's detection of a file's document type by its name and first bytes, and its
// MS-DOS code page conversion. The last byte of the input picks the file's extension. The seeds
// include compound files (fuzz/make_compound_seeds.py and one a word processor wrote).
#include <algorithm>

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
  // The input as an MS-DOS file: read into UTF-8 and written back, it is the same bytes; and as the
  // program's text, every character the code page lacks is counted and written as '?'.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = OemToUtf8(bytes.data(), bytes.size());
  if (Utf8ToOem(text) != bytes || OemLacking(text).count != 0) __builtin_trap();
  const std::string oem = Utf8ToOem(bytes);
  const OemLoss loss = OemLacking(bytes);
  if (static_cast<size_t>(std::count(oem.begin(), oem.end(), '?')) !=
      static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '?')) + loss.count)
    __builtin_trap();
  return 0;
}
