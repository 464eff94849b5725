// Files of the output browser's tests: whole reads and writes, the fixtures folder, and the
// groups a rich-text file keeps whole.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/richtext.h"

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

// The groups of a document's embedded objects and pictures, in order.
inline std::vector<std::string> ObjectGroups(const plat::rich::Document& doc) {
  std::vector<std::string> groups;
  for (const plat::rich::Paragraph& p : doc.paragraphs)
    for (const plat::rich::Run& r : p.runs)
      if (!r.object.empty()) groups.push_back(r.object);
  return groups;
}

}  // namespace browser_test
