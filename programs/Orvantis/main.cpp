// Entry point of the launcher: the arguments are joined into one command line, quoted where they
// hold blanks, as the launcher's start-up reads it.
#include <string>

#include "launcher/launcher.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!commandLine.empty()) commandLine += ' ';
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) commandLine += '"' + argument + '"';
    else commandLine += argument;
  }
  // A logout, a closed terminal or Ctrl+C ends the program by its usual path: a save under way
  // completes or fails whole, and its scratch files go.
  QuitOnTerminationSignals();
  return orl::LauncherMain(commandLine.c_str());
}
