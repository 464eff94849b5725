// A small cipher of the suite's encrypted model format for the fuzz targets: a key file of 200
// bytes whose key bytes are all 'A', so seeds can be written by hand.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "parts/modelcipher.h"

namespace fuzz {

inline std::string CipherMarker(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// Makes the cipher read the key file FUZZ.KEY, with the given tolerance of its size.
inline void UseSmallCipher(long sizeTolerance) {
  ModelCipherParams p;
  p.checkConstant = 0xC0DE1234u;
  p.keyBlockLength = 24;
  p.nominalSize = 200;
  p.sizeTolerance = sizeTolerance;
  std::snprintf(p.alphabet, sizeof p.alphabet, "%s", "GHIJKLMNOPQRSTUV");
  p.offsetMin = 4;
  p.offsetMax = 20;
  std::snprintf(p.keyFileName, sizeof p.keyFileName, "%s", "FUZZ.KEY");
  gCipherParams = p;
}

// The key file's bytes.
inline std::string SmallCipherKey() {
  const std::string m = CipherMarker(0xC0DE1234u);
  return m + std::string(24, 'A') + m + std::string(200 - 36, 'A') + m;
}

}  // namespace fuzz
