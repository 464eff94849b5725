#include "simulator/runfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sim {
namespace {

const char kPrefix[] = "vezeZu-run-";

}  // namespace

std::vector<std::string> NamesInFolder(int dirFd, const char* prefix) {
  std::vector<std::string> names;
  int copy = ::dup(dirFd);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!dir) {
    if (copy >= 0) ::close(copy);
    return names;
  }
  std::size_t length = std::strlen(prefix);
  while (struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
        std::strncmp(e->d_name, prefix, length) == 0)
      names.push_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

namespace {

// Removes every entry of an open folder: files, and the folders the run's ngspice processes run
// in (a few levels at most, entered through no link).
void EmptyFolder(int dirFd, int depth = 0) {
  for (const std::string& n : NamesInFolder(dirFd, "")) {
    if (::unlinkat(dirFd, n.c_str(), 0) == 0 || depth >= 4) continue;
    int fd = ::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    EmptyFolder(fd, depth + 1);
    ::close(fd);
    ::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

bool PlainCommandWord(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
              c == '_' || c == '-' || c == '+' || c == ',';
    if (!ok) return false;
  }
  return true;
}

std::string RunFolder::DefaultParent() {
  const char* tmp = std::getenv("TMPDIR");
  std::string parent = tmp && tmp[0] == '/' ? tmp : "/tmp";
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  struct stat st;
  if (!PlainCommandWord(parent) || ::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) parent = "/tmp";
  return parent;
}

int RunFolder::SweepStale(const std::string& parent) {
  int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return 0;
  int swept = 0;
  for (const std::string& n : NamesInFolder(parentFd, kPrefix)) {
    // Only a real folder of this user's, opened without following a link.
    int fd = ::openat(parentFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      EmptyFolder(fd);
      if (::unlinkat(parentFd, n.c_str(), AT_REMOVEDIR) == 0) ++swept;
    }
    ::close(fd);
  }
  ::close(parentFd);
  return swept;
}

bool RunFolder::Create(const std::string& parent, std::string* error) {
  Remove();
  std::string where = parent.empty() ? DefaultParent() : parent;
  SweepStale(where);
  std::string pattern = where + "/" + kPrefix + "XXXXXX";
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
      if (error) *error = std::strerror(errno);
      return false;
    }
    // Another run sweeping at the same moment may take the folder between its making and its lock
    // (it is gone, or the sweeper holds it): then a new one is made.
    int fd = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int saved = errno;
      if (fd >= 0) ::close(fd);
      if (saved != ENOENT && saved != EWOULDBLOCK) {
        ::rmdir(name.data());
        if (error) *error = std::strerror(saved);
        return false;
      }
      continue;
    }
    // Or it took the folder away and another took its name before the lock.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::lstat(name.data(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      path_ = name.data();
      return true;
    }
    ::close(fd);
  }
  if (error) *error = "the folder was taken away as it was made";
  return false;
}

void RunFolder::Remove() {
  if (fd_ < 0) return;
  EmptyFolder(fd_);
  ::rmdir(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace sim
