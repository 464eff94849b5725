// The rich-text reader, and the writer on whatever the reader made of the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/richtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  plat::rich::Document doc;
  if (plat::rich::Read(bytes, &doc) == plat::rich::ReadStatus::kOk) {
    plat::rich::Document again;
    // What the writer makes of a document must read again.
    if (plat::rich::Read(plat::rich::Write(doc), &again) != plat::rich::ReadStatus::kOk) __builtin_trap();
  }
  return 0;
}
