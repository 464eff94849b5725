// Shared by the tests that ask outside programs (ImageMagick, xclip, Python, ...) about what the
// suite wrote: a shell command's output, and whether a tool is installed.
#pragma once
#include <cstdio>
#include <string>

namespace shellrun {

// What the command printed on its standard output (empty when it could not be started).
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// True when the tool is on the path.
inline bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool + " 2>/dev/null").empty(); }

}  // namespace shellrun
