// Plain text as the views show and print it: tabs set out as blanks to every eighth column, and
// lines broken at word boundaries to fit a width.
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

// Where the line that starts at `start` of a paragraph (tabs already set out) ends when lines are
// at most `width` wide, each character as wide as advance[its byte] gives: after the last blank
// that fits, or, for a word longer than a line, after the last character that fits (at least
// one). Blanks at a break stay on the line they follow, past its end, so that the next line starts
// with a word. The paragraph's size when the rest fits.
inline std::size_t WrappedLineEnd(const std::string& paragraph, std::size_t start, const double (&advance)[256], double width) {
  double x = 0;
  std::size_t afterBlank = std::string::npos;
  for (std::size_t i = start; i < paragraph.size();) {
    if (paragraph[i] == ' ') {
      for (; i < paragraph.size() && paragraph[i] == ' '; ++i) x += advance[static_cast<unsigned char>(' ')];
      afterBlank = i;
      continue;
    }
    const double next = x + advance[static_cast<unsigned char>(paragraph[i])];
    if (next > width && i > start) return afterBlank != std::string::npos ? afterBlank : i;
    x = next;
    ++i;
  }
  return paragraph.size();
}

}  // namespace plat::framework
