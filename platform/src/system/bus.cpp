// Registered messages between the suite's programs: one datagram socket per process, named by its
// process id, in a folder only the user can enter. A datagram is "name\nwparam\nlparam" in decimal;
// a question is "?\nname\ntext", sent from a socket of the asker's own ("q" and its process id),
// and its answer "!\nnumber" goes back to that socket.
#include "platform/bus.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <set>
#include <mutex>
#include <vector>

#include "platform/profile.h"
#include "system/buswire.h"
#include "system/pathutil.h"

namespace plat::bus {
namespace wire {

// Carries short text datagrams between processes of one user over Unix sockets in a private
// folder, where the file names are the list of peers. Sending resolves and checks the folder,
// walks its all-digit entries and sends to each socket owned by the same user. Broadcast sends and
// moves on, while Ask also binds a reply socket and waits on one peer at a time until one says
// yes. The parsing helpers refuse malformed input by returning false, and names may hold no
// control characters because newlines separate the fields.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxName) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// The path must leave room for its terminating zero, which is copied too, so one that exactly
// fills sun_path is refused instead of being cut to another name.
bool MakeAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Tells the sockets of running programs from the askers' "q" sockets and from "." and "..", so
// neither broadcasts nor questions go to a reply socket.
bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

bool ParseNumber(const std::string& text, bool* negative, unsigned long long* magnitude) {
  size_t i = 0;
  *negative = false;
  if (i < text.size() && text[i] == '-') {
    *negative = true;
    ++i;
  }
  // Refuses an empty text or a lone "-". The largest 64-bit value has 20 digits, so longer input
  // is refused, leading zeros included.
  if (i >= text.size() || text.size() - i > 20) return false;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161, digit 5 passes and gives the largest 64-bit number, while digit 6
    // lowers the limit to 1844674407370955160 and is refused.
    if (value > (~0ULL - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *magnitude = value;
  return true;
}

// Needs exactly two newlines: "done\n-1\n5" gives name "done", wParam with all bits set and lParam
// 5. The outputs are filled as parsing goes on, so they may be partly written when it returns
// false.
bool ParseDatagram(const char* data, size_t size, std::string* name, WPARAM* wParam, LPARAM* lParam) {
  std::string text(data, size);
  size_t first = text.find('\n');
  if (first == std::string::npos) return false;
  size_t second = text.find('\n', first + 1);
  if (second == std::string::npos || text.find('\n', second + 1) != std::string::npos) return false;
  *name = text.substr(0, first);
  if (!ValidName(*name)) return false;
  bool negative = false;
  unsigned long long magnitude = 0;
  // wParam: unsigned, but a sender may give a negative int as the programs do (-1 for "no data").
  if (!ParseNumber(text.substr(first + 1, second - first - 1), &negative, &magnitude)) return false;
  if (negative && magnitude > 0x8000000000000000ULL) return false;
  *wParam = negative ? static_cast<WPARAM>(0ULL - magnitude) : static_cast<WPARAM>(magnitude);
  if (!ParseNumber(text.substr(second + 1), &negative, &magnitude)) return false;
  // The signed range is uneven: a negative value may reach a magnitude of 2^63, a positive one
  // only 2^63 - 1.
  if (negative ? magnitude > 0x8000000000000000ULL : magnitude > 0x7fffffffffffffffULL) return false;
  *lParam = negative ? static_cast<LPARAM>(0ULL - magnitude) : static_cast<LPARAM>(magnitude);
  return true;
}

// Only the first newline after the name separates, so the text may hold newlines itself:
// "?\nopen\na\nb" gives "open" and "a\nb".
bool ParseQuestion(const char* data, size_t size, std::string* name, std::string* text) {
  std::string all(data, size);
  if (all.compare(0, 2, "?\n") != 0) return false;
  size_t end = all.find('\n', 2);
  if (end == std::string::npos) return false;
  *name = all.substr(2, end - 2);
  *text = all.substr(end + 1);
  return ValidName(*name) && text->size() <= kMaxQuestionText;
}

// Takes one waiting datagram without blocking, with its sender's address and user. The kernel
// attaches credentials only if the receiving socket has SO_PASSCRED set, so the caller must set
// that first for sameUser to become true.
Received ReceiveOne(int fd, char* data, size_t capacity) {
  Received r;
  iovec io{data, capacity};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  msghdr header{};
  header.msg_name = &r.from;
  header.msg_namelen = sizeof r.from;
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(fd, &header, MSG_DONTWAIT);
  if (n < 0) {
    r.interrupted = errno == EINTR;
    return r;
  }
  r.fromLength = header.msg_namelen;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred cred;
      // Copied out because CMSG_DATA need not be aligned for a ucred.
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      r.sameUser = cred.uid == ::geteuid();
    }
  }
  // A datagram that did not fit is cut and its rest is lost, so it is reported as size 0 rather
  // than passed on as a shorter message.
  r.size = (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ? 0 : n;
  return r;
}

}  // namespace wire

using namespace wire;

namespace {
std::string gRefusal;
}

// Tells the outcome of the latest BusFolder call: empty after a success, or before any call.
std::string BusFolderRefusal() { return gRefusal; }

std::string BusFolder() {
  std::string folder;
  const char* own = std::getenv("ORVANTIS_BUS_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (own && *own) {
    folder = own;
  } else if (runtime && runtime[0] == '/') {
    folder = std::string(runtime) + "/orvantis-bus";
  } else {
    folder = "/tmp/orvantis-bus-" + std::to_string(::geteuid());
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Parent folders are made only when mkdir reports one missing. An existing folder also makes
  // mkdir fail, and the check below decides whether it may be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) plat::sys::MakeFolders(folder, 0700);
  // Anyone who could enter the folder could read or fake the messages: refuse a link, a folder of
  // another user, or one that others may enter.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    // Without the folder the programs work on but cannot tell each other anything (a finished
    // simulation, a probe): the user hears why once, and how to move the folder.
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    gRefusal = "The message folder " + folder +
               " is not a private folder of this user (another user's, a link, or open to others): the "
               "programs run without messages between them (no word of finished simulations or probes). "
               "Set ORVANTIS_BUS_DIR to a folder of your own to move it.";
    if (told.insert(folder).second) std::fprintf(stderr, "Orvantis: %s\n", gRefusal.c_str());
    return std::string();
  }
  // A folder put right while the program runs is accepted on the next call, and the old refusal
  // must not linger.
  gRefusal.clear();
  return folder;
}

// Returns how many programs had the datagram queued, not how many acted on it. An invalid name or
// refused folder gives 0, but the profile writes are flushed even then.
int Broadcast(const std::string& name, WPARAM wParam, LPARAM lParam) {
  // A program that hears this may read the settings this one changed.
  FlushProfileWrites();
  if (!ValidName(name)) return 0;
  std::string folder = BusFolder();
  if (folder.empty()) return 0;
  std::string datagram = name + "\n" + std::to_string(wParam) + "\n" + std::to_string(lParam);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    ::close(fd);
    return 0;
  }
  std::string own = std::to_string(::getpid());
  int reached = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    if (!AllDigits(entry->d_name) || own == entry->d_name) continue;
    std::string path = folder + "/" + entry->d_name;
    struct stat st;
    sockaddr_un address;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() ||
        !MakeAddress(path, &address)) {
      continue;
    }
    // Does not wait: a program whose queue is full misses this message and is not counted, so one
    // hung program cannot hold up the sender.
    ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                            reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (sent == static_cast<ssize_t>(datagram.size())) {
      ++reached;
    } else if (sent < 0 && errno == ECONNREFUSED) {
      ::unlink(path.c_str());  // left by a program that ended without removing it
    }
  }
  ::closedir(dir);
  ::close(fd);
  return reached;
}

// Asks the other programs in turn and returns true at the first nonzero answer. The timeout
// applies to each program, so three silent ones at 500 ms can take about 1500 ms.
bool Ask(const std::string& name, const std::string& text, int timeoutMs) {
  if (!ValidName(name) || text.size() > kMaxQuestionText) return false;
  std::string folder = BusFolder();
  if (folder.empty()) return false;
  std::string own = std::to_string(::getpid());
  std::string path = folder + "/q" + own;
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  ::unlink(path.c_str());
  // Credentials are switched on before bind gives the socket its name, so no datagram can arrive
  // without them. The unlink above is needed because bind fails on a path that already exists,
  // such as one left by an earlier process with the same id.
  if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  ::chmod(path.c_str(), 0600);
  std::string question = "?\n" + name + "\n" + text;
  bool yes = false;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      if (yes) break;
      if (!AllDigits(entry->d_name) || own == entry->d_name) continue;
      std::string peer = folder + "/" + entry->d_name;
      struct stat st;
      sockaddr_un to;
      if (::lstat(peer.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || !MakeAddress(peer, &to)) {
        continue;
      }
      if (::sendto(fd, question.data(), question.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                   sizeof to) != static_cast<ssize_t>(question.size())) {
        continue;
      }
      // Wait for this program's answer; a slow or hung one counts as "no".
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      for (;;) {
        // The time left is worked out anew on each pass from a fixed deadline, so stray datagrams
        // and interruptions cannot lengthen the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // Ample for a valid reply: the two-character mark, a sign and 20 digits make 23 bytes.
        char data[64];
        Received r = ReceiveOne(fd, data, sizeof data);
        // Covers a failed or interrupted receive and a cut datagram alike; each goes back to
        // waiting within the same deadline.
        if (r.size <= 0) continue;
        // Only the asked program's answer counts (a late answer of an earlier one is dropped).
        if (!r.sameUser || std::strncmp(r.from.sun_path, peer.c_str(), sizeof r.from.sun_path) != 0) continue;
        ssize_t n = r.size;
        std::string reply(data, static_cast<size_t>(n));
        if (reply.compare(0, 2, "!\n") != 0) continue;
        bool negative = false;
        unsigned long long magnitude = 0;
        // Any nonzero number means yes, a negative one included. Zero or an unreadable number
        // leaves the answer at no, and either way the wait for this program ends and the next is
        // asked.
        if (ParseNumber(reply.substr(2), &negative, &magnitude)) yes = magnitude != 0;
        break;
      }
    }
    ::closedir(dir);
  }
  ::close(fd);
  ::unlink(path.c_str());
  return yes;
}

}  // namespace plat::bus
