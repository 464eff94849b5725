// The entry loop shared by every block and entry reader of the schematic file.
#pragma once
#include "core/tagfile.h"

namespace schreader {

template <class Handler>
int ReadEntry(const char* close, Handler handle) {
  SetLineErrorCode(0);
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) return r;
    if (r != 0 || gTagSlotCount == 0) continue;
    if (IsClosing(close)) return 0;
    const int taken = handle();
    if (taken < 0) return taken;
    if (taken == 0) CountUnknownTag();
  }
}

// The entry's report when codes were recorded since it began.
inline void ReportEntry(const char* message, int code) {
  if (gReaderState.invalidDataCount != 0) ReportReadError(message, code, 1);
}

}  // namespace schreader
