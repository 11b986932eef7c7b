#include "ui/main/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include "ui/common/Pictures.h"

namespace qfb {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The "image-data" hint: the program's icon travels with the notice, so
// that it shows whether or not the icon is installed in the desktop's
// theme.
struct TImageData {
  QImage Image;
};

QDBusArgument& operator<<(QDBusArgument& a, const TImageData& d) {
  const QImage img = d.Image.convertToFormat(QImage::Format_RGBA8888);
  a.beginStructure();
  a << img.width() << img.height() << static_cast<int>(img.bytesPerLine()) << true << 8 << 4
    << QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, TImageData&) { return a; }

}  // namespace

}  // namespace qfb

Q_DECLARE_METATYPE(qfb::TImageData)

namespace qfb {

TDesktopNotifier::TDesktopNotifier(const QDBusConnection& bus, INotifier* fallback, QObject* parent)
    : QObject(parent), Bus_(bus), Fallback_(fallback) {
  if (!Bus_.isConnected()) return;
  qDBusRegisterMetaType<TImageData>();
  // The bus hands over only what the service's owner sends.
  Bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(ActionInvoked(quint32, QString)));
  Bus_.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
               SLOT(ActivationToken(quint32, QString)));
  Bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
               SLOT(Closed(quint32, quint32)));
  auto* call = new QDBusPendingCallWatcher(
      Bus_.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                    QStringLiteral("GetCapabilities"))),
      this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* c) {
    c->deleteLater();
    const QDBusPendingReply<QStringList> r = *c;
    if (!r.isError()) Markup_ = r.value().contains(QStringLiteral("body-markup"));
  });
}

QDBusConnection TDesktopNotifier::SessionBus() {
  // Asking Qt for the session bus without an address would start
  // dbus-launch, and a bus daemon that outlives the reader.
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty() || address.startsWith("disabled:"))
    return QDBusConnection(QStringLiteral("qfb-no-session-bus"));
  return QDBusConnection::sessionBus();
}

quint32 TDesktopNotifier::IdOf(const TNoticeTopic& topic) const {
  const auto it = Ids_.find({topic.Forum, topic.TopicId});
  return it == Ids_.end() ? 0 : it->second;
}

void TDesktopNotifier::Notify(const QString& title, const QString& text,
                              const TNoticeTopic& topic) {
  if (!Bus_.isConnected()) {
    if (Fallback_) Fallback_->Notify(title, text, topic);
    return;
  }
  const TKey key{topic.Forum, topic.TopicId};
  // The id to replace is not known before the service answers.
  if (Sending_[key]) {
    Waiting_[key] = {title, text};
    return;
  }
  Send(key, {title, text});
}

void TDesktopNotifier::Send(const TKey& key, const TText& text) {
  Sending_[key] = true;
  const auto id = Ids_.find(key);
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.qfb.QFB"));
  hints.insert(QStringLiteral("image-data"),
               QVariant::fromValue(TImageData{ProgramIcon().pixmap(64, 64).toImage()}));
  QDBusMessage m =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // "default" is a click on the notice itself.
  const QStringList actions = {QStringLiteral("default"), QStringLiteral("Ouvrir"),
                               QStringLiteral("open"), QStringLiteral("Ouvrir")};
  m << QStringLiteral("QFB") << (id == Ids_.end() ? quint32(0) : id->second) << QString()
    << text.Title << (Markup_ ? text.Text.toHtmlEscaped() : text.Text) << actions << hints
    << qint32(-1);
  auto* call = new QDBusPendingCallWatcher(Bus_.asyncCall(m), this);
  connect(call, &QDBusPendingCallWatcher::finished, this,
          [this, key, text](QDBusPendingCallWatcher* c) { Sent(key, text, c); });
}

void TDesktopNotifier::Sent(const TKey& key, const TText& text, QDBusPendingCallWatcher* call) {
  call->deleteLater();
  Sending_.erase(key);
  const QDBusPendingReply<quint32> r = *call;
  if (r.isError()) {
    // No notification service on this bus: the tray's balloon, if any.
    if (Fallback_) Fallback_->Notify(text.Title, text.Text, {key.first, key.second});
  } else {
    if (const auto old = Ids_.find(key); old != Ids_.end() && old->second != r.value())
      Keys_.erase(old->second);
    Ids_[key] = r.value();
    Keys_[r.value()] = key;
  }
  if (const auto next = Waiting_.find(key); next != Waiting_.end()) {
    const TText waiting = next->second;
    Waiting_.erase(next);
    Send(key, waiting);
  }
}

void TDesktopNotifier::ActivationToken(quint32 id, const QString& token) {
  if (Keys_.count(id)) Tokens_[id] = token;
}

void TDesktopNotifier::ActionInvoked(quint32 id, const QString& action) {
  const auto it = Keys_.find(id);
  if (it == Keys_.end()) return;
  if (action != QStringLiteral("default") && action != QStringLiteral("open")) return;
  // Wayland lets a window come forward only with the token the service
  // gave for this action; Qt takes it from there.
  if (const auto token = Tokens_.find(id); token != Tokens_.end()) {
    qputenv("XDG_ACTIVATION_TOKEN", token->second.toUtf8());
    Tokens_.erase(token);
  }
  emit OpenAsked(it->second.first, QString::fromStdString(it->second.second));
}

void TDesktopNotifier::Closed(quint32 id, quint32) {
  // The id stays the discussion's: the service gives it again to the notice
  // that replaces it, and some tell a replaced notice as closed.
  Tokens_.erase(id);
}

}  // namespace qfb
