// The output browser's bar layouts as its settings keep them ("Layout2", "LayoutAux2"), after the
// profile's hexadecimal digits are turned into bytes, in the form without places (five bytes a bar)
// and with them (edges and floating points): a value read is either refused, leaving the layout as
// it was, or a layout of the frame's four bars, the status bar without a place and every edge one
// the frame knows, that is stored again as the same bytes.
#include "fuzz_support.h"
#include "outputbrowser/browser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  BarLayout layout;
  layout.Set(kRulerId, false);
  ByteArchive loading(bytes);
  layout.Serialize(loading);
  if (loading.Failed()) {
    if (layout.entries.size() != 1 || layout.Shows(kRulerId)) __builtin_trap();
    return 0;
  }
  if (layout.entries.empty() || layout.entries.size() > 4) __builtin_trap();
  for (const BarLayout::Entry& e : layout.entries)
    if (e.placed && (e.bar == kStatusBarId || e.edge < BarLayout::kTop || e.edge > BarLayout::kFloating)) __builtin_trap();
  ByteArchive storing;
  layout.Serialize(storing);
  if (storing.Bytes() != bytes) __builtin_trap();
  return 0;
}
