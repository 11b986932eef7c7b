#include "ui/common/OpenUrl.h"

#include <QDesktopServices>
#include <QUrl>
#include <string>

#include "text/MailLink.h"
#include "ui/common/QtText.h"

namespace qfb {

std::function<void(const QString&)>& AddressOpener() {
  static std::function<void(const QString&)> opener;
  return opener;
}

bool OpenAddress(const QString& address) {
  // The rule reads only ASCII, so UTF-8 serves as well as the page's bytes.
  const std::string bytes = address.toStdString();
  if (!IsOpenableAddress(bytes)) return false;
  const QString safe = QString::fromStdString(SafeMailLink(bytes));
  if (!QUrl(safe, QUrl::TolerantMode).isValid()) return false;
  if (AddressOpener()) {
    AddressOpener()(safe);
    return true;
  }
  return QDesktopServices::openUrl(QUrl(safe, QUrl::TolerantMode));
}

bool OpenAddress(std::string_view address) { return OpenAddress(ToQ(address)); }

}  // namespace qfb
