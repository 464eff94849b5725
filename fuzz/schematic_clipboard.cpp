// The schematic clipboard block: an input is read into the paste buffer as a block of the
// private clipboard format; a block that is taken is written again at the size it reports and
// read once more, and must come out the same size.
#include <cstring>
#include <vector>

#include "editing/commands.h"
#include "editing/pastebuffer.h"
#include "editing/schclipboard.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  ResetPasteBuffer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  // An own copy of exactly the input's size, so that the sanitizer sees any read past its end.
  std::vector<uint8_t> block(data, data + size);
  if (UnpackClipboardBlock(block.data(), block.size()) != 0) {
    const size_t needed = ClipboardBlockSize();
    if (needed != 0) {
      std::vector<uint8_t> again(needed);
      const size_t written = PackClipboardBlock(again.data(), again.size());
      if (written > needed) std::abort();
      if (written != 0 && UnpackClipboardBlock(again.data(), written) != written) std::abort();
    }
  }
  FreePasteBuffer();
  fuzz::EndInput();
  return 0;
}
