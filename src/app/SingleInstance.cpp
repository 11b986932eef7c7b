#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QWidget>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/common/Dialogs.h"

namespace qfb {

namespace {

// A folder owned by us that nobody else can enter or list (not a link).
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

QString Safe(const QString& s) {
  QString out = s;
  out.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.:-]")), QStringLiteral("_"));
  // Socket paths are short (108 bytes): a long name becomes its digest.
  if (out.size() > 40)
    out = QString::fromLatin1(
        QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  return out;
}

}  // namespace

QString DesktopKey(const QString& platform, const QString& xDisplay,
                   const QString& waylandDisplay) {
  if (platform == QLatin1String("wayland")) {
    // A relative name lives in the user's runtime folder; "wayland-0" is
    // the default when the variable is unset.
    const QString d = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
    return QStringLiteral("wayland-") + Safe(d);
  }
  if (platform == QLatin1String("xcb")) {
    // host:display.screen: every screen of a display is one desktop, and
    // "unix:0" is ":0".
    QString d = xDisplay;
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    if (auto m = screen.match(d); m.hasMatch()) d = m.captured(1);
    if (d.startsWith(QLatin1String("unix:"))) d = d.mid(4);
    return QStringLiteral("x-") + Safe(d);
  }
  return {};
}

QString CurrentDesktopKey() {
  return DesktopKey(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                    qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString PrivateSocketFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && runtime.startsWith('/') && IsPrivateFolder(runtime))
    return QFile::decodeName(runtime);
  const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/qfb-" +
                         QByteArray::number(static_cast<qulonglong>(getuid()));
  if (mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
  // Someone else's folder (or a link) of that name is never used.
  return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

TSingleInstance::TSingleInstance(const QString& name, const QString& desktop, QObject* parent)
    : QObject(parent) {
  QString base = name;
  if (!desktop.isEmpty()) base += QLatin1Char('-') + desktop;
  const QString folder = PrivateSocketFolder();
  // Without a private folder, Qt's temporary folder with a socket that only
  // this user may open; the user id keeps users apart.
  Name_ = folder.isEmpty() ? base + QLatin1Char('-') + QString::number(getuid())
                           : folder + QLatin1Char('/') + base;
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::AnotherIsRunning() {
  {
    QLocalSocket probe;
    probe.connectToServer(Name_);
    if (probe.waitForConnected(500)) {
      probe.write("raise\n");
      probe.waitForBytesWritten(500);
      probe.disconnectFromServer();
      return true;
    }
  }
  Server_ = new QLocalServer(this);
  Server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!Server_->listen(Name_)) {
    // A socket left by a reader that died: nobody answered it above.
    QLocalServer::removeServer(Name_);
    Server_->listen(Name_);
  }
  connect(Server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = Server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      ++Knocks_;
      Raise();
      emit Knocked();
    }
  });
  return false;
}

bool TakeProgramFolders(const TProgramFiles& files, TFolderLock& lock) {
  if (lock.Take(FoldersToLock(files))) return true;
  TDialogs::ShowError(nullptr, QStringLiteral("QFB"),
                      QStringLiteral("QFB est déjà ouvert sur ce dossier (« %1 »), "
                                     "peut-être sur un autre écran : fermez-le avant "
                                     "d'en ouvrir un autre.")
                          .arg(QFile::decodeName(QByteArray::fromStdString(lock.Busy()))));
  return false;
}

void TSingleInstance::Raise() {
  if (!Window_) return;
  if (Window_->isMinimized()) Window_->showNormal();
  Window_->show();
  Window_->raise();
  Window_->activateWindow();
}

}  // namespace qfb
