#pragma once
// The tray icon: how many discussions have new messages, its balloon, and a
// click that brings the window back. Where the desktop
// has no tray, nothing is shown and every call does nothing.
#include <QObject>
#include <QPixmap>
#include <QString>

#include "ui/main/Notifier.h"

class QIcon;
class QSystemTrayIcon;

namespace qfb {

// The icon with the count painted over its corner; the icon alone at 0.
QPixmap TrayPicture(const QIcon& icon, int count, int size = 32);
// "1 discussion avec de nouveaux messages", "Aucun nouveau message".
QString TrayText(int count);

class TTray final : public QObject, public INotifier {
  Q_OBJECT
 public:
  explicit TTray(QObject* parent);

  // False where the desktop has no tray.
  bool Shown() const { return Icon_ != nullptr; }
  void SetCount(int discussions);
  int Count() const { return Count_; }
  // The tray's own balloon, where the desktop has no notification service.
  void Notify(const QString& title, const QString& text, const TNoticeTopic& topic) override;

 signals:
  // Clicked: the window is wanted.
  void Activated();

 private:
  QSystemTrayIcon* Icon_ = nullptr;
  int Count_ = -1;
};

}  // namespace qfb
