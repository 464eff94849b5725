// orvbus: sends and hears the suite's registered messages from the shell.
//   orvbus listen NAME [--count N] [--timeout SECONDS]   one line "NAME WPARAM LPARAM" per message
//   orvbus post NAME WPARAM LPARAM                       prints how many programs were reached
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bus.h"

namespace {

// Posts one message on the bus or prints the ones heard, and tells the shell the outcome by exit
// code. The first argument picks Post or Listen, and anything else prints the usage and gives 2.
// Listen runs a Qt event loop that a count, a timeout or a signal ends through the same quit, so
// the listener is always stopped after the loop. Signals reach the loop through this pipe, which
// must be open before the handlers are installed.
int gSignalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions, so it writes a byte and leaves quitting to
// the event loop.
void OnSignal(int) {
  char byte = 1;
  (void)!::write(gSignalPipe[1], &byte, 1);
}

int Usage() {
  std::fprintf(stderr,
               "usage: orvbus listen NAME [--count N] [--timeout SECONDS]\n"
               "       orvbus post NAME WPARAM LPARAM\n");
  return 2;
}

bool ParseSigned(const char* text, long long* out) {
  // strtoll reports overflow through errno but never clears it, so an old error would look like a
  // bad number.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  *out = value;
  return true;
}

// Trying the signed form first lets -1 set all bits; the unsigned form then covers values above
// the signed maximum.
bool ParseWParam(const char* text, WPARAM* out) {
  long long value = 0;
  if (ParseSigned(text, &value)) {
    *out = static_cast<WPARAM>(value);
    return true;
  }
  errno = 0;
  char* end = nullptr;
  unsigned long long big = std::strtoull(text, &end, 10);
  // strtoull accepts a minus and wraps the value, so -9223372036854775809, too small for the
  // signed form, would pass without the last test.
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  *out = static_cast<WPARAM>(big);
  return true;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

int Post(int argc, char** argv) {
  if (argc != 5) return Usage();
  WPARAM wParam = 0;
  long long lParam = 0;
  if (!ParseWParam(argv[3], &wParam) || !ParseSigned(argv[4], &lParam)) return Usage();
  if (plat::bus::BusFolder().empty()) {
    std::fprintf(stderr, "orvbus: the bus folder cannot be used\n");
    return 1;
  }
  int reached = plat::bus::Broadcast(argv[2], wParam, static_cast<LPARAM>(lParam));
  std::printf("%d\n", reached);
  // Reaching nobody is still success; the printed 0 tells the caller.
  return 0;
}

int Listen(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string wanted = argv[2];
  // Zero means no limit for both values, and the options refuse it as input.
  long long count = 0;
  double timeout = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
      if (!ParseSigned(argv[++i], &count) || count < 1) return Usage();
    } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
      char* end = nullptr;
      timeout = std::strtod(argv[++i], &end);
      // Written as a negation so that NaN is refused too.
      if (*end != '\0' || !(timeout > 0) || !std::isfinite(timeout)) return Usage();
    } else {
      return Usage();
    }
  }
  QCoreApplication app(argc, argv);
  long long heard = 0;
  bool ok = plat::bus::StartListening([&](const std::string& name, WPARAM wParam, LPARAM lParam) {
    // Messages may still come in between quit and the end of the loop; this holds the output to N
    // lines.
    if (!SameName(name, wanted) || (count > 0 && heard >= count)) return;
    // wParam is shown as the programs read it: a signed number (-1 stays -1).
    std::printf("%s %lld %lld\n", name.c_str(), static_cast<long long>(static_cast<std::intptr_t>(wParam)),
                static_cast<long long>(lParam));
    // Output to a pipe is buffered in blocks, so without this a reader would see lines late.
    std::fflush(stdout);
    // The test itself counts the message, so the branch below counts only when there is no limit.
    if (count > 0 && ++heard >= count) {
      app.quit();
    } else if (count == 0) {
      ++heard;
    }
  });
  if (!ok) {
    std::fprintf(stderr, "orvbus: cannot listen in the bus folder\n");
    return 2;
  }
  // A stop by signal still removes the socket (through the normal end below).
  if (::pipe2(gSignalPipe, O_CLOEXEC) == 0) {
    auto* stop = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(stop, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
  }
  if (timeout > 0) {
    // Rounding up keeps a tiny timeout from becoming zero: 0.0004 seconds gives 1 ms.
    QTimer::singleShot(static_cast<int>(std::ceil(timeout * 1000)), &app, [&app] { app.quit(); });
  }
  // Printed once listening has begun, so a script can wait for it before posting; stderr keeps it
  // out of the message lines.
  std::fprintf(stderr, "ready\n");
  std::fflush(stderr);
  app.exec();
  plat::bus::StopListening();
  // One message is enough for 0, even if the timeout came before the count was reached.
  return heard > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "listen") == 0) return Listen(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "post") == 0) return Post(argc, argv);
  return Usage();
}
