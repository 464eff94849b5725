// The circuit editor's check and count of a file's line ends while the file is read in pieces:
// whatever the pieces, they find what one look at the whole text finds (the first line end's
// style, which of CR LF, lone CR and lone LF occur, and how many line ends there are). The first
// two bytes choose where the text is cut.
#include <cstdint>
#include <vector>

#include "../platform/src/framework/lineends.h"

using plat::framework::LineEndCheck;
using plat::framework::LineEndCount;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t cutA = data[0], cutB = data[1];
  const char* text = reinterpret_cast<const char*>(data + 2);
  const size_t n = size - 2;

  // One look at the whole text.
  int first = CRLF_STYLE_AUTOMATIC;
  bool crlf = false, loneCR = false, loneLF = false;
  long ends = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\r' || text[i] == '\n') ++ends;
    if (text[i] == '\r') {
      const bool pair = i + 1 < n && text[i + 1] == '\n';
      if (first == CRLF_STYLE_AUTOMATIC) first = pair ? CRLF_STYLE_DOS : CRLF_STYLE_MAC;
      if (pair) {
        crlf = true;
        ++i;
      } else {
        loneCR = true;
      }
    } else if (text[i] == '\n') {
      if (first == CRLF_STYLE_AUTOMATIC) first = CRLF_STYLE_UNIX;
      loneLF = true;
    }
  }
  if (first == CRLF_STYLE_AUTOMATIC) first = CRLF_STYLE_DOS;

  // The same text in three pieces (any of them may be empty).
  const size_t a = n == 0 ? 0 : cutA % (n + 1), b = n == 0 ? 0 : a + cutB % (n - a + 1);
  LineEndCheck pieces;
  pieces.Feed(text, a);
  pieces.Feed(text + a, b - a);
  pieces.Feed(text + b, n - b);
  pieces.Finish();
  LineEndCount counted;
  counted.Feed(text, a);
  counted.Feed(text + a, b - a);
  counted.Feed(text + b, n - b);

  if (pieces.first != first || pieces.crlf != crlf || pieces.loneCR != loneCR || pieces.loneLF != loneLF)
    __builtin_trap();
  if (counted.ends != ends) __builtin_trap();
  for (int style : {CRLF_STYLE_DOS, CRLF_STYLE_UNIX, CRLF_STYLE_MAC}) {
    const bool mixed = style == CRLF_STYLE_UNIX ? crlf || loneCR : style == CRLF_STYLE_MAC ? crlf || loneLF : loneLF || loneCR;
    if (pieces.Mixed(style) != mixed) __builtin_trap();
  }
  return 0;
}
