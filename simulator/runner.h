// Running the simulator as a child process: no shell, in a given folder, its output into a log
// file, stopped cleanly at a time limit or when asked to cancel.
#pragma once
#include <csignal>
#include <string>
#include <vector>

namespace sim {

struct RunResult {
  enum Kind { kExited, kSignalled, kNotFound, kCannotStart, kTimedOut, kCancelled } kind;
  int code;  // exit status, signal number, or the errno of a failed start
};

// Seconds on a clock that only goes forward.
double Now();

// The program's path: a name with a "/" as it is, any other name from PATH. Empty when missing.
std::string FindProgramOnPath(const std::string& program);

// Runs program (args[0] is its name for the child) in folder with standard input from /dev/null
// and standard output and error into logPath, in a process group of its own. The group is stopped
// (SIGTERM, then SIGKILL) when limitSeconds pass or when *cancel becomes non-zero; the program is
// killed when the calling process dies.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const std::string& logPath, double limitSeconds, volatile std::sig_atomic_t* cancel);

}  // namespace sim
