#include "simulator/userfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

std::string TooLarge(std::uint64_t maxBytes) {
  std::string amount = maxBytes % (std::uint64_t{1} << 20) == 0 ? std::to_string(maxBytes >> 20) + " MB"
                                                                 : std::to_string(maxBytes) + " bytes";
  return "is larger than " + amount + ", the most the bridge reads";
}

bool CheckUserFile(int fd, std::uint64_t maxBytes, std::string* error, struct stat* info) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "is no regular file";
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    *error = TooLarge(maxBytes);
    return false;
  }
  if (info != nullptr) *info = st;
  return true;
}

int OpenUserFile(const std::string& path, std::uint64_t maxBytes, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  if (!CheckUserFile(fd, maxBytes, error)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadUserFile(int fd, std::uint64_t maxBytes, std::string* text, std::string* error) {
  text->clear();
  struct stat st;
  // The size is a hint only (a file of the system's /proc says 0 and holds more).
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= maxBytes)
    text->reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (text->size() + static_cast<std::size_t>(n) > maxBytes) {
      std::string().swap(*text);
      *error = TooLarge(maxBytes);
      return false;
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
}

bool ReadUserFile(const std::string& path, std::uint64_t maxBytes, std::string* text, std::string* error) {
  int fd = OpenUserFile(path, maxBytes, error);
  if (fd < 0) return false;
  bool read = ReadUserFile(fd, maxBytes, text, error);
  ::close(fd);
  return read;
}

}  // namespace sim
