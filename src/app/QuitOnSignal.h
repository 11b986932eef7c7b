#pragma once
// SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C in a terminal) close the
// windows as the Quit button does: the cache is emptied and the settings
// are written, instead of the process dying on the spot. Open boxes are
// dismissed and no new one is shown. Should the clean end not come within
// kEndLimitSeconds, the process ends anyway.
class QObject;

namespace qfb {

inline constexpr int kEndLimitSeconds = 4;

// Call once, after the application object exists.
void QuitOnTerminationSignals(QObject* parent);

}  // namespace qfb
