#include "simulator/runner.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sim {
namespace {

void Pause(long milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);  // a signal ends it early, which is what a cancel wants
}

bool Runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Waits for the child; true when it ended (status set).
bool Reap(pid_t child, int* status, bool block) {
  for (;;) {
    pid_t r = ::waitpid(child, status, block ? 0 : WNOHANG);
    if (r == child) return true;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

// Asks the whole group to end, and forces it after two seconds.
void StopGroup(pid_t child, int* status) {
  ::kill(-child, SIGTERM);
  double until = Now() + 2.0;
  while (Now() < until) {
    if (Reap(child, status, false)) {
      ::kill(-child, SIGKILL);  // whatever the child left behind in its group
      return;
    }
    Pause(20);
  }
  ::kill(-child, SIGKILL);
  Reap(child, status, true);
}

}  // namespace

double Now() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string FindProgramOnPath(const std::string& program) {
  if (program.empty()) return std::string();
  if (program.find('/') != std::string::npos) return Runnable(program) ? program : std::string();
  const char* variable = std::getenv("PATH");
  std::string list = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = end > start ? list.substr(start, end - start) : std::string(".");  // "" is the current folder
    start = end + 1;
    std::string candidate = folder + "/" + program;
    if (Runnable(candidate)) return candidate;
  }
  return std::string();
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const std::string& logPath, double limitSeconds, volatile std::sig_atomic_t* cancel) {
  std::string path = FindProgramOnPath(program);
  if (path.empty()) {
    // A path that names a file which cannot be run says so, rather than "not found".
    if (program.find('/') != std::string::npos && ::access(program.c_str(), F_OK) == 0)
      return {RunResult::kCannotStart, EACCES};
    return {RunResult::kNotFound, ENOENT};
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {RunResult::kCannotStart, errno};
  pid_t parent = ::getpid();
  pid_t child = ::fork();
  if (child < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return {RunResult::kCannotStart, e};
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::setpgid(0, 0);
    // The program must not outlive its caller: killed outright, the caller can stop nothing, so
    // the kernel ends the program with it. A caller that ended before this line ran is seen here.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) ::sigaction(s, &standard, nullptr);
    int e = 0;
    int in = ::open("/dev/null", O_RDONLY);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0 || ::chdir(folder.c_str()) != 0) {
      e = errno;
    } else {
      ::execv(path.c_str(), argv.data());
      e = errno;
    }
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::setpgid(child, child);  // also here, so that a stop before the child ran still finds the group
  ::close(report[1]);
  int e = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  if (n == static_cast<ssize_t>(sizeof e)) {
    Reap(child, &status, true);
    return {e == ENOENT ? RunResult::kNotFound : RunResult::kCannotStart, e};
  }
  double until = Now() + limitSeconds;
  for (;;) {
    if (Reap(child, &status, false)) break;
    if (cancel && *cancel) {
      StopGroup(child, &status);
      return {RunResult::kCancelled, 0};
    }
    if (Now() >= until) {
      StopGroup(child, &status);
      return {RunResult::kTimedOut, 0};
    }
    Pause(20);
  }
  if (WIFSIGNALED(status)) return {RunResult::kSignalled, WTERMSIG(status)};
  return {RunResult::kExited, WEXITSTATUS(status)};
}

}  // namespace sim
