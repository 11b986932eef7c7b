#pragma once
// SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C in a terminal) close the
// windows as the Quit button does: the cache is emptied and the settings
// are written, instead of the process dying on the spot.
class QObject;

namespace qfb {

// Call once, after the application object exists.
void QuitOnTerminationSignals(QObject* parent);

}  // namespace qfb
