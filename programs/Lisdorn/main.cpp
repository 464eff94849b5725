// Entry point of the output browser: the arguments are joined into one command line, quoted where
// they hold blanks, as the browser's start-up reads it.
#include <string>

#include "outputbrowser/browser.h"
#include "platform/startlock.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!commandLine.empty()) commandLine += ' ';
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) commandLine += '"' + argument + '"';
    else commandLine += argument;
  }
  // Taken before this instance listens on the bus: whoever hears it listening knows that a later
  // start will wait until it answers for its file. The browser lets go once its document is open.
  plat::startlock::Take("Lisdorn", 10000);
  // A logout, a closed terminal or Ctrl+C ends the program by its usual path: a save under way
  // completes or fails whole, and its scratch files go.
  QuitOnTerminationSignals();
  CBrowserApp app;
  return app.WinMainRun(commandLine.c_str(), SW_SHOWNORMAL);
}
