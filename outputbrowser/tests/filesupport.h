// Files of the output browser's tests: whole reads and writes, and the fixtures folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace browser_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::filesystem::path Fixture(const char* name) { return std::filesystem::path(OUTPUTBROWSER_FIXTURES) / name; }

}  // namespace browser_test
