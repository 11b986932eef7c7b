#include "app/QuitOnSignal.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qfb {

namespace {

int gSignalPipe[2] = {-1, -1};

// Only what is safe inside a signal handler: one write.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = write(gSignalPipe[0], &c, 1);
}

}  // namespace

void QuitOnTerminationSignals(QObject* parent) {
  if (gSignalPipe[0] >= 0) return;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char c;
    [[maybe_unused]] ssize_t n = read(gSignalPipe[1], &c, 1);
    // A modal box or dialog first, then the main window: its close runs
    // the same clean-up as the Quit button.
    QApplication::closeAllWindows();
    QApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}

}  // namespace qfb
