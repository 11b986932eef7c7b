/*
 * Hands an address to the desktop only when it is a web address with a host or a mailto with a
 * non-empty path.
 */
#include "ui/OpenUrl.h"

#include <QDesktopServices>
#include <QUrl>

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
  // The check above comes first, so a refused address is not recorded either; a non-null list
  // takes the place of the desktop.
  if (QStringList* r = RecordedOpenedAddresses()) {
    r->append(address.trimmed());
    return true;
  }
  return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::TolerantMode));
}

}  // namespace qfb
