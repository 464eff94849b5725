// Running the simulator as a child process: no shell, in a given folder, its output into a log
// file, stopped cleanly at a time limit or when asked to cancel.
#pragma once
#include <csignal>
#include <string>
#include <vector>

namespace sim {

struct RunResult {
  enum Kind { kExited, kSignalled, kNotFound, kCannotStart, kTimedOut, kCancelled, kNotConfined } kind;
  int code;  // exit status, signal number, or the errno of a failed start or confinement
  // The limit of the confinement the program ran into, when it ended for want of more.
  enum Limit { kNoLimit, kMemoryLimit, kFileSizeLimit, kCpuLimit } limit = kNoLimit;
  unsigned long long peakMemory = 0;  // the most memory (bytes of address space) seen in use, confined
};

// What a program started on a user's file may do. ngspice reads a command language that can start
// programs and write files, and native code can run inside it (a code model it loads, a fault in
// its parser), so the confinement holds against any code. Confined, it can start no other program
// (seccomp: no execve or execveat after its own start; Landlock: only the program itself may be
// executed), make no socket of any family, reach no other process (ptrace, its memory, System V or
// POSIX IPC), use no io_uring, file handles, mounts, namespaces, keys, BPF or performance counters,
// change no file's mode, owner, times or extended attributes, open no existing file for writing
// without truncating it, and write nowhere but in `writable` (Landlock); in /tmp it may only keep
// unnamed temporary files. Where the system allows user namespaces it gets a /tmp of its own, empty
// but for the folders of /tmp it is told of. It reads the system's folders (/usr, /etc, /lib...),
// the folder its program lies in and `readable`. It can start no other process either (only
// threads of its own), so nothing it does outlives it. What it may use is bounded so that the
// desktop stays usable: its memory (address space), the size of any file it writes, and its CPU
// time (the time limit of the run); the bound of 0 is none.
struct Confinement {
  bool confine = true;                // false: the program runs with the caller's rights
  std::string writable;               // the only folder it may write in
  std::vector<std::string> readable;  // further folders it may read
  bool privateTmp = true;             // false: it sees the system's /tmp even where it could have its own
  unsigned long long memoryBytes = 0;  // the most address space it may have
  unsigned long long fileBytes = 0;    // the largest file it may write
  double cpuSeconds = 0;               // the CPU time it may take; 0: as long as its time limit
};

// The Landlock ABI version the kernel offers; 0 when it offers none.
int LandlockAbi();

// Seconds on a clock that only goes forward.
double Now();

// The program's path: a name with a "/" as it is, any other name from PATH. Empty when missing.
std::string FindProgramOnPath(const std::string& program);

// Runs program (args[0] is its name for the child) in folder with standard input from /dev/null
// and standard output and error into logPath, in a process group of its own. The group is stopped
// (SIGTERM, then SIGKILL) when limitSeconds pass or when *cancel becomes non-zero; the program is
// killed when the calling process dies. However it ends, whatever is left in its group is killed
// before this returns (confined, it can start nothing that leaves the group; unconfined, what it
// started in a session of its own is beyond reach). Confined, its CPU time is limitSeconds too. A confinement that cannot be set up ends in kNotConfined
// before the program ran. environment holds "NAME=value" entries that the program gets in place of
// the caller's variables of those names.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const std::string& logPath, double limitSeconds, volatile std::sig_atomic_t* cancel,
                     const Confinement& confinement, const std::vector<std::string>& environment = {});

}  // namespace sim
