// Tabs of plain text set out as blanks to every eighth column, as the views show and print them.
#pragma once
#include <cstddef>
#include <string>

namespace plat::framework {

// The characters of text from `from` to `to` with each tab widened to the next eighth column.
inline std::string ExpandTabs(const std::string& text, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\t') out.append(8 - out.size() % 8, ' ');
    else out += text[i];
  }
  return out;
}

}  // namespace plat::framework
