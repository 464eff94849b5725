// Entry point of the schematic editor: the arguments are joined into one command line, quoted
// where they hold blanks, as the editor's start-up reads it.
#include <string>
#include "core/startup.h"
#include "platform/winuser.h"
#include "platform/process.h"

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
  // A logout, a closed terminal or Ctrl+C ends the program by its usual path: a save under way
  // completes or fails whole, and its scratch files go.
  QuitOnTerminationSignals();
  std::string commandLine = JoinArguments(argc, argv);
  return WinMain(GetModuleHandle(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
