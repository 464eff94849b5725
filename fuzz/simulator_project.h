// A project of the simulator's fuzz targets, given as one input: the netlist, then files, each
// after a line "%%FILE <name>". A name is plain letters, digits, dots, underscores and slashes,
// without ".."; "home/<name>" puts the file in the home folder, any other name in the project folder.
#pragma once
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// Writes the files of text and returns its netlist.
inline std::string WriteProject(const std::string& text, const std::filesystem::path& project,
                                const std::filesystem::path& home) {
  std::string netlist, name;
  std::size_t at = 0;
  bool first = true;
  while (at <= text.size()) {
    std::size_t mark = text.find("%%FILE ", at);
    std::string part = text.substr(at, mark == std::string::npos ? std::string::npos : mark - at);
    if (first) {
      netlist = part;
    } else {
      bool plain = !name.empty() && name.size() < 64 && name.find("..") == std::string::npos && name[0] != '/';
      for (char c : name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/' || c == '_');
      if (plain) {
        std::filesystem::path file = name.compare(0, 5, "home/") == 0 ? home / name.substr(5) : project / name;
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream(file, std::ios::binary) << part;
      }
    }
    if (mark == std::string::npos) break;
    std::size_t eol = text.find('\n', mark);
    name = text.substr(mark + 7, eol == std::string::npos ? std::string::npos : eol - mark - 7);
    at = eol == std::string::npos ? text.size() + 1 : eol + 1;
    first = false;
  }
  return netlist;
}

}  // namespace fuzz
