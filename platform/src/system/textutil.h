// Small text helpers shared by the system side of the layer (8-bit text, C locale).
#pragma once
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintext.h"

namespace plat::sys {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string Trim(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

inline bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Splits at runs of blanks. With maxParts > 0 the last part keeps the rest of the text (trimmed).
inline std::vector<std::string> SplitBlanks(const std::string& text, size_t maxParts) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    if (maxParts > 0 && parts.size() + 1 == maxParts) {
      parts.push_back(Trim(text.substr(i)));
      break;
    }
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    parts.push_back(text.substr(start, i - start));
  }
  return parts;
}

// The whole text as a decimal int with an optional sign; nullopt otherwise or when out of range.
inline std::optional<int> ParseInt(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
  return static_cast<int>(value);
}

// Copies text into a buffer of size bytes, cut between characters and terminated; returns the
// count copied.
inline size_t CopyOut(const std::string& text, char* buffer, size_t size) { return plat::text::CopyBounded(buffer, size, text); }

}  // namespace plat::sys
