#include "ui/common/OpenUrl.h"

#include <QDesktopServices>
#include <QUrl>

#include "text/MailLink.h"

namespace qfb {

QStringList*& RecordedOpenedAddresses() {
  static QStringList* recorded = nullptr;
  return recorded;
}

bool IsOpenableAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool OpenAddress(const QString& address) {
  if (!IsOpenableAddress(address)) return false;
  QString safe = address.trimmed();
  if (safe.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
    safe = QString::fromStdString(SafeMailLink(safe.toStdString()));  // any UTF-8 passes as it is
  if (QStringList* r = RecordedOpenedAddresses()) {
    r->append(safe);
    return true;
  }
  return QDesktopServices::openUrl(QUrl(safe, QUrl::TolerantMode));
}

}  // namespace qfb
