// Scratch entries of dead instances: an entry is its maker's while the maker holds it open and
// locked; one that nobody holds is left over and goes.
#include "platform/scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace plat::scratch {

namespace {

// An entry changed this recently may be one whose maker has made it and not yet locked it.
constexpr time_t kSettleSeconds = 5;

bool Matches(const char* name, const char* prefix, const char* suffix) {
  const size_t n = std::strlen(name), p = std::strlen(prefix), s = std::strlen(suffix);
  return n >= p + s && strncasecmp(name, prefix, p) == 0 && strcasecmp(name + n - s, suffix) == 0;
}

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the regular files directly in the open folder fd (nothing below it, no links followed);
// true when none is left.
bool EmptyFolder(int folder) {
  int copy = ::dup(folder);
  if (copy < 0) return false;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  ::closedir(dir);
  bool empty = true;
  for (const std::string& name : names) {
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        ::unlinkat(folder, name.c_str(), 0) != 0)
      empty = false;
  }
  return empty;
}

// Removes the entry name of the open folder parent when it is a regular file (or, where folders are
// allowed, a folder with its files) of this user, not just made, and held by no process.
bool RemoveDeadEntry(int parent, const char* name, bool folders) {
  struct stat before;
  if (::fstatat(parent, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const bool isFolder = folders && S_ISDIR(before.st_mode);
  if ((!S_ISREG(before.st_mode) && !isFolder) || before.st_uid != ::getuid()) return false;
  if (before.st_mtime > std::time(nullptr) - kSettleSeconds) return false;
  const int fd = ::openat(parent, name,
                          (isFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK | O_NOCTTY) | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened;
  bool removed = false;
  // Held: its maker is alive. Checked on the entry opened, which must still be the one looked at.
  struct stat now;
  if (::fstat(fd, &opened) == 0 && SameEntry(opened, before) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(now, before)) {
    if (isFolder) removed = EmptyFolder(fd) && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
    else removed = ::unlinkat(parent, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

bool Hold(int fd) { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

int SweepDead(const char* folder, const char* prefix, const char* suffix) {
  if (!folder || !*folder || !prefix || !suffix) return 0;
  const int parent = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return 0;
  int listing = ::dup(parent);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    ::close(parent);
    return 0;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir))
    if (Matches(entry->d_name, prefix, suffix)) names.emplace_back(entry->d_name);
  ::closedir(dir);

  int removed = 0;
  for (const std::string& name : names)
    if (RemoveDeadEntry(parent, name.c_str(), true)) removed++;
  ::close(parent);
  return removed;
}

bool RemoveIfDead(const char* path) {
  if (!path || !*path) return false;
  const std::string whole = path;
  const size_t slash = whole.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : whole.substr(0, slash));
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return false;
  const bool removed = !name.empty() && RemoveDeadEntry(parent, name.c_str(), false);
  ::close(parent);
  return removed;
}

}  // namespace plat::scratch
