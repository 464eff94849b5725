// Listening for the registered messages of the other programs: the socket of this process in the
// bus folder, watched by the Qt event loop. Apart from sending (bus.cpp), so that a program that only
// sends (the simulator bridge) does not load Qt.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "system/buswire.h"

namespace plat::bus {
namespace {

using namespace wire;

struct Listener {
  int fd = -1;
  std::string path;
  QSocketNotifier* notifier = nullptr;
  Receiver receiver;
  Answerer answerer;
  unsigned generation = 0;
  int callbackDepth = 0;
};

Listener& L() {
  static Listener* listener = new Listener;  // kept until exit, like the socket file it names
  return *listener;
}

// What the exit handler removes; plain storage, since it runs after other objects are gone.
char gExitPath[sizeof(sockaddr_un::sun_path)];
pid_t gExitPid = 0;

void RemoveSocketAtExit() {
  if (gExitPath[0] && ::getpid() == gExitPid) ::unlink(gExitPath);
}

struct Message {
  std::string name;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool question = false;
  std::string text;  // of a question
  sockaddr_un from{};
  socklen_t fromLength = 0;
};

// Reads every waiting datagram; only well-formed ones from this user are kept.
std::vector<Message> ReadWaiting(int fd) {
  std::vector<Message> messages;
  for (;;) {
    char data[kMaxDatagram];
    Received r = ReceiveOne(fd, data, sizeof data);
    if (r.size < 0) {
      if (r.interrupted) continue;
      break;
    }
    if (r.size == 0) continue;
    bool sameUser = r.sameUser;
    size_t n = static_cast<size_t>(r.size);
    Message m;
    if (sameUser && r.fromLength > sizeof(sa_family_t) && ParseQuestion(data, n, &m.name, &m.text)) {
      m.question = true;
      m.from = r.from;
      m.fromLength = r.fromLength;
      messages.push_back(std::move(m));
    } else if (sameUser && ParseDatagram(data, n, &m.name, &m.wParam, &m.lParam)) {
      messages.push_back(std::move(m));
    }
  }
  return messages;
}

void Deliver() {
  Listener& l = L();
  if (l.fd < 0) return;
  std::vector<Message> messages = ReadWaiting(l.fd);
  unsigned generation = l.generation;
  ++l.callbackDepth;
  for (const Message& m : messages) {
    // The receiver may stop listening (or start again) from inside; then the rest is dropped.
    if (l.generation != generation) break;
    if (m.question) {
      Answerer answerer = l.answerer;
      long answer = answerer ? answerer(m.name, m.text) : 0;
      if (l.fd < 0 || l.generation != generation) break;
      std::string reply = "!\n" + std::to_string(answer);
      ::sendto(l.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&m.from),
               m.fromLength);
      continue;
    }
    if (!l.receiver) break;
    Receiver receiver = l.receiver;
    receiver(m.name, m.wParam, m.lParam);
  }
  --l.callbackDepth;
}

}  // namespace

bool StartListening(Receiver onMessage) {
  Listener& l = L();
  if (l.fd >= 0) {
    l.receiver = std::move(onMessage);
    return true;
  }
  if (!QCoreApplication::instance()) return false;
  std::string folder = BusFolder();
  if (folder.empty()) return false;
  std::string path = folder + "/" + std::to_string(::getpid());
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  struct stat st;
  // A socket under this process id can only be left over from an ended process.
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  ::chmod(path.c_str(), 0600);
  l.fd = fd;
  l.path = path;
  l.receiver = std::move(onMessage);
  ++l.generation;
  std::snprintf(gExitPath, sizeof gExitPath, "%s", path.c_str());
  gExitPid = ::getpid();
  static bool exitHandler = (std::atexit(RemoveSocketAtExit) == 0);
  (void)exitHandler;
  l.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
  QObject::connect(l.notifier, &QSocketNotifier::activated, [] { Deliver(); });
  return true;
}

void StopListening() {
  Listener& l = L();
  if (l.fd < 0) return;
  ++l.generation;
  if (l.notifier) {
    l.notifier->setEnabled(false);
    if (l.callbackDepth > 0) {
      l.notifier->deleteLater();
    } else {
      delete l.notifier;
    }
    l.notifier = nullptr;
  }
  ::close(l.fd);
  ::unlink(l.path.c_str());
  l.fd = -1;
  l.path.clear();
  l.receiver = nullptr;
  gExitPath[0] = '\0';
}

void SetAnswerer(Answerer answerer) { L().answerer = std::move(answerer); }

}  // namespace plat::bus
