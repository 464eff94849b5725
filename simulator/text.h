// Small text helpers of the bridge: netlists, ngspice's names and its output are 8-bit text
// compared without regard to case.
#pragma once
#include <cctype>
#include <string>

namespace sim {

inline std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Without the blanks, tabs, carriage returns and form feeds at either end.
inline std::string Trim(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t\r\f");
  if (a == std::string::npos) return std::string();
  std::size_t b = text.find_last_not_of(" \t\r\f");
  return text.substr(a, b - a + 1);
}

}  // namespace sim
