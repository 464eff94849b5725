// The start lock of a program: flock on "<program>.start" in the bus folder.
#include "platform/startlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/bus.h"

namespace plat::startlock {
namespace {
// Lets one process at a time hold a program's start lock: Take polls a file lock until it gets it
// or time runs out, and Release gives it up. The descriptor kept here is -1 while nothing is held.
int gLockFd = -1;
}

bool Take(const char* program, int timeoutMs) {
  if (gLockFd >= 0) return true;
  std::string folder = plat::bus::BusFolder();
  if (folder.empty() || program == nullptr || *program == '\0') return false;
  std::string path = folder + "/" + program + ".start";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The lock is tried before the clock is read, so a timeout of 0 still makes one attempt.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  gLockFd = fd;
  return true;
}

void Release() {
  if (gLockFd < 0) return;
  ::flock(gLockFd, LOCK_UN);
  ::close(gLockFd);
  gLockFd = -1;
}

}  // namespace plat::startlock
