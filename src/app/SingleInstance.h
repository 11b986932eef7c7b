#pragma once
// One reader per user: a second start asks the first to come to the front.
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

namespace qfb {

class TSingleInstance final : public QObject {
  Q_OBJECT
 public:
  // name: the window class the instances share; made per user.
  explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when another instance answered (and was asked to come forward);
  // otherwise this instance now listens for later starts.
  bool AnotherIsRunning();
  // The window to raise when a later start knocks.
  void SetWindow(QWidget* window) { Window_ = window; }
  int Knocks() const { return Knocks_; }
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

}  // namespace qfb
