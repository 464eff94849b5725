// The end of a session (a desktop logout, a terminal closed, Ctrl+C) as a quit of the message loop:
// the signal handler only writes the signal's number into a pipe, and the loop reads it and posts
// WM_QUIT, so that the program ends through its usual path and removes what it made.
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "gui/gui_internal.h"
#include "platform/process.h"
#include "platform/winuser.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  (void)!::write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void QuitOnTerminationSignals() {
  plat::gui::EnsureApplication();
  if (gSignalPipe[0] >= 0) return;
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gSignalPipe[0] = gSignalPipe[1] = -1;
    return;
  }
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    unsigned char bytes[16];
    ssize_t got = 0;
    int last = 0;
    while ((got = ::read(gSignalPipe[0], bytes, sizeof bytes)) > 0) last = bytes[got - 1];
    if (last == 0) return;
    // A Qt dialog open at that moment (a message box, a file dialog) is cancelled, as a modal
    // loop ends on WM_QUIT; the program's own modal loops end on WM_QUIT themselves.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    PostQuitMessage(128 + last);
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(number, &action, nullptr);
}
