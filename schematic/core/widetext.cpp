// Wide text conversions and the hexadecimal form of the schematic file.
#include "core/widetext.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"

namespace {

// Converts text between wide units, single bytes and groups of four hexadecimal digits. Sizes
// count elements including the terminator; a converter stores what fits and always ends it with a
// zero, treats a null source as empty and does nothing without a destination. Units D800 to D8FF
// are taken as the first half of a pair, which covers U+10000 to U+4FFFF, and the unit after them
// is passed over with them.
bool IsLowPlaneHighSurrogate(WideChar unit) { return unit >= 0xD800 && unit <= 0xD8FF; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void WideToNarrowText(const WideChar* source, char* destination, size_t size) {
  if (destination == nullptr || size == 0) return;
  size_t out = 0;
  if (source != nullptr) {
    for (size_t i = 0; source[i] != 0 && out + 1 < size; i++) {
      const WideChar unit = source[i];
      if (unit < 256) {
        destination[out++] = static_cast<char>(unit);
      } else {
        // A pair yields one question mark: D83D DE00 becomes "?".
        destination[out++] = '?';
        if (IsLowPlaneHighSurrogate(unit)) {
          // Without this stop the index would step over the terminator.
          if (source[i + 1] == 0) break;
          i++;
        }
      }
    }
  }
  destination[out] = '\0';
}

int NarrowToWideText(const char* source, WideChar* destination, size_t size) {
  if (destination == nullptr || size == 0) return 0;
  size_t out = 0;
  if (source != nullptr) {
    // The cast prevents sign extension: byte E9 becomes 00E9, not FFE9.
    for (; source[out] != '\0' && out + 1 < size; out++) destination[out] = static_cast<unsigned char>(source[out]);
  }
  destination[out] = 0;
  // Counts the terminator too: "abc" returns 4 and a null source 1.
  return static_cast<int>(out + 1);
}

size_t WideLength(const WideChar* text) {
  size_t n = 0;
  if (text != nullptr)
    while (text[n] != 0) n++;
  return n;
}

WideChar* DuplicateWideString(const WideChar* text) {
  if (text == nullptr) return nullptr;
  const size_t n = WideLength(text);
  // The extra unit holds the terminator, which memcpy copies along.
  auto* copy = static_cast<WideChar*>(AllocateMemory(static_cast<int>((n + 1) * sizeof(WideChar)), 0));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, (n + 1) * sizeof(WideChar));
  return copy;
}

int WideTextToHex(const WideChar* text, char* destination, size_t size) {
  if (destination == nullptr || size == 0) return 0;
  destination[0] = '\0';
  int units = 0;
  size_t out = 0;
  if (text != nullptr) {
    // Only whole groups are written: size 9 holds two units and the zero, size 8 just one.
    for (size_t i = 0; text[i] != 0 && out + 4 < size; i++) {
      std::snprintf(destination + out, size - out, "%04X", static_cast<unsigned>(text[i]));
      out += 4;
      units++;
    }
  }
  destination[out] = '\0';
  return units;
}

int HexToWideText(const char* text, WideChar* destination, size_t size) {
  if (destination == nullptr || size == 0) return 0;
  size_t out = 0;
  if (text != nullptr) {
    const size_t length = std::strlen(text);
    for (size_t offset = 0; offset < length && out + 1 < size; offset += 4) {
      unsigned value = 0;
      int digits = 0;
      for (size_t k = offset; k < offset + 4 && k < length; k++) {
        const int d = HexDigit(text[k]);
        // Digits before a bad character still count, so "41G2" gives 0041.
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
        digits++;
      }
      // A group that starts with a bad character stores nothing, and reading goes on four
      // characters later.
      if (digits == 0) continue;
      destination[out++] = static_cast<WideChar>(value);
    }
  }
  destination[out] = 0;
  // A decoded 0 unit ends the text there.
  return static_cast<int>(WideLength(destination));
}

bool NeedsWideStorage(const WideChar* text) {
  if (text == nullptr) return false;
  for (size_t i = 0; text[i] != 0; i++) {
    // Pairs do not count: D83D DE00 alone returns false, while a single 03A9 returns true.
    if (IsLowPlaneHighSurrogate(text[i])) {
      if (text[i + 1] == 0) break;
      i++;
      continue;
    }
    if (text[i] >= 256) return true;
  }
  return false;
}
