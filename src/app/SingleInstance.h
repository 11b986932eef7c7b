#pragma once
// One reader per user and per desktop: a second start on the same display
// asks the first to come to the front; a start on another display (another
// X server, another Wayland session) runs a reader of its own.
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
#include <QWidget>

#include "settings/FolderLock.h"
#include "settings/ProgramFiles.h"

namespace qfb {

// The desktop a reader runs on, as a short name fit for a file name: "x-:0"
// for the X display ":0" (any screen of it), "wayland-wayland-0" for that
// Wayland display; empty for none (offscreen). platform is Qt's platform
// plug-in name ("xcb", "wayland", ...).
QString DesktopKey(const QString& platform, const QString& xDisplay, const QString& waylandDisplay);
// The same for the running application.
QString CurrentDesktopKey();

class TSingleInstance final : public QObject {
  Q_OBJECT
 public:
  // name: the window class the instances share; desktop: DesktopKey().
  // The meeting point is per user, in a folder only that user can enter.
  explicit TSingleInstance(const QString& name, const QString& desktop = CurrentDesktopKey(),
                           QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when another instance answered (and was asked to come forward);
  // otherwise this instance now listens for later starts.
  bool AnotherIsRunning();
  // The window to raise when a later start knocks.
  void SetWindow(QWidget* window) { Window_ = window; }
  int Knocks() const { return Knocks_; }
  // The socket's full path.
  const QString& ServerName() const { return Name_; }

 signals:
  void Knocked();

 private:
  void Raise();
  QString Name_;
  QLocalServer* Server_ = nullptr;
  QPointer<QWidget> Window_;
  int Knocks_ = 0;
};

// The program's files are one reader's too, whatever display another runs
// on: takes the lock on their folders, before anything is written there.
// False when another reader holds them, after saying so.
bool TakeProgramFolders(const TProgramFiles& files, TFolderLock& lock);

// The user's private folder for the meeting socket: $XDG_RUNTIME_DIR when it
// is ours and closed to others, else /tmp/qfb-UID made so. Empty when
// neither can be had.
QString PrivateSocketFolder();

}  // namespace qfb
