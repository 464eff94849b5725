// Entry point of the launcher: the arguments are joined into one command line, quoted where they
// hold blanks, as the launcher's start-up reads it.
#include <string>

#include "launcher/launcher.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!commandLine.empty()) commandLine += ' ';
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) commandLine += '"' + argument + '"';
    else commandLine += argument;
  }
  return orl::LauncherMain(commandLine.c_str());
}
