// The output browser's bar layouts as its settings keep them ("Layout2", "LayoutAux2"): a value read
// is either refused, leaving the layout as it was, or a layout of the frame's four bars that is
// written back as the same text (in upper case).
#include <cctype>

#include "fuzz_support.h"
#include "outputbrowser/browser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  BarLayout layout;
  layout.Set(kRulerId, false);
  if (!BarLayoutFromText(text, &layout)) {
    if (layout.entries.size() != 1 || layout.Shows(kRulerId)) __builtin_trap();
    return 0;
  }
  if (layout.entries.empty() || layout.entries.size() > 4) __builtin_trap();
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (BarLayoutToText(layout) != upper) __builtin_trap();
  return 0;
}
