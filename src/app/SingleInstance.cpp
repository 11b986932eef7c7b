#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <unistd.h>

namespace qfb {

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), Name_(name + QLatin1Char('-') + QString::number(getuid())) {}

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

void TSingleInstance::Raise() {
  if (!Window_) return;
  if (Window_->isMinimized()) Window_->showNormal();
  Window_->show();
  Window_->raise();
  Window_->activateWindow();
}

}  // namespace qfb
