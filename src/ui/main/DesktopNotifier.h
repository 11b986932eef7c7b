#pragma once
// The desktop's own notifications (org.freedesktop.Notifications on the
// session bus), as every Linux desktop shows them, with or without a tray:
// one notice per discussion, replaced by its next one, and "Ouvrir" on it.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>
#include <utility>

#include "ui/main/Notifier.h"

class QDBusPendingCallWatcher;

namespace qfb {

class TDesktopNotifier final : public QObject, public INotifier {
  Q_OBJECT
 public:
  // bus: where the notification service is asked (SessionBus()); fallback
  // says the news when the bus has no such service (the tray's balloon), or
  // is null.
  TDesktopNotifier(const QDBusConnection& bus, INotifier* fallback, QObject* parent);

  // The desktop's session bus; a closed connection when the desktop has
  // none. Never launches a bus of its own.
  static QDBusConnection SessionBus();

  void Notify(const QString& title, const QString& text, const TNoticeTopic& topic) override;
  // The service's id of the discussion's notice on show; 0 when none.
  quint32 IdOf(const TNoticeTopic& topic) const;

 signals:
  // "Ouvrir" on the discussion's notice (or a click on it).
  void OpenAsked(int forum, const QString& topicId);

 private slots:
  void ActionInvoked(quint32 id, const QString& action);
  void ActivationToken(quint32 id, const QString& token);
  void Closed(quint32 id, quint32 reason);

 private:
  using TKey = std::pair<int, std::string>;
  struct TText {
    QString Title, Text;
  };
  void Send(const TKey& key, const TText& text);
  void Sent(const TKey& key, const TText& text, QDBusPendingCallWatcher* call);

  QDBusConnection Bus_;
  INotifier* Fallback_;
  bool Markup_ = false;  // the service reads the body as markup
  std::map<TKey, quint32> Ids_;
  std::map<quint32, TKey> Keys_;
  // Asked while the discussion's last notice has no id yet: sent once it has.
  std::map<TKey, TText> Waiting_;
  std::map<TKey, bool> Sending_;
  std::map<quint32, QString> Tokens_;
};

}  // namespace qfb
