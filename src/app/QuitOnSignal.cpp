#include "app/QuitOnSignal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "ui/common/Dialogs.h"

namespace qfb {

namespace {

int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gEnding = 0;

// Only what is safe inside a signal handler: a write, an alarm, _exit.
void OnSignal(int) {
  if (!gEnding) {
    gEnding = 1;
    alarm(kEndLimitSeconds);
  }
  const char c = 1;
  [[maybe_unused]] ssize_t n = write(gSignalPipe[0], &c, 1);
}

void OnAlarm(int) {
  static const char text[] = "QFB : arrêt forcé, la fermeture n'a pas abouti à temps.\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text, sizeof text - 1);
  _exit(1);
}

void CloseEverything() {
  // Whoever sent the signal is not there to answer a box: what one would
  // say goes to standard error.
  TDialogs::SetNobodyToAnswer(true);
  const QWidgetList tops = QApplication::topLevelWidgets();
  for (QWidget* w : tops)
    if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible()) box->reject();
  // Each window asked once, from the event loop: a download under way holds
  // the close until it has stopped, and the window closes after it (asking
  // again and again, as closeAllWindows does, never lets it).
  for (QWidget* w : tops)
    if (w->isVisible() && !qobject_cast<QDialog*>(w))
      QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace

void QuitOnTerminationSignals(QObject* parent) {
  if (gSignalPipe[0] >= 0) return;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char c;
    [[maybe_unused]] ssize_t n = read(gSignalPipe[1], &c, 1);
    CloseEverything();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
  struct sigaction alarmAction {};
  alarmAction.sa_handler = OnAlarm;
  sigemptyset(&alarmAction.sa_mask);
  sigaction(SIGALRM, &alarmAction, nullptr);
}

}  // namespace qfb
