// Entry point of the waveform viewer: the arguments are joined into one command line, quoted
// where they hold blanks, as the viewer's start-up reads it.
#include <string>
#include "platform/winuser.h"
#include "viewer/app.h"

namespace {

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!line.empty()) line += ' ';
    if (argument.empty() || argument.find(' ') != std::string::npos)
      line += '"' + argument + '"';
    else
      line += argument;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine = JoinArguments(argc, argv);
  return ViewerMain(GetModuleHandle(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
}
