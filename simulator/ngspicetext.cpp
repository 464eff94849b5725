#include "simulator/ngspicetext.h"

namespace sim {

std::vector<std::string> NgspiceLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool cut = false;  // past a NUL byte of the line: ngspice's C string of the line ends there
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      cut = false;
    } else if (c == '\0') {
      cut = true;
    } else if (c != '\r' && !cut) {
      line += c;
    }
  }
  // The last line counts without a line feed; a text that ends with one has no empty line after it.
  if (!text.empty() && text.back() != '\n') lines.push_back(line);
  return lines;
}

std::string NgspiceText(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace sim
