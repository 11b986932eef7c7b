/*
 * Keeps a tray icon in step with a count, painted as a badge and spelled out in the tooltip.
 * Whether there is a tray is asked once, at construction; without one Icon_ stays null, the count
 * is still remembered and notices go nowhere.
 */
#include "ui/main/Tray.h"

#include <QFont>
#include <QPainter>
#include <QSystemTrayIcon>
#include <algorithm>

#include "ui/common/Pictures.h"

namespace qfb {

QPixmap TrayPicture(const QIcon& icon, int count, int size) {
  QPixmap out = icon.pixmap(size, size);
  // An icon with no picture gives a null pixmap, on which nothing can be painted.
  if (out.isNull()) {
    out = QPixmap(size, size);
    out.fill(Qt::transparent);
  }
  if (count <= 0) return out;
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
  QFont f;
  f.setBold(true);
  f.setPixelSize(size * 9 / 16);
  p.setFont(f);
  // At size 32 the badge is 18 high and at least 18 wide, so a single digit sits in a circle.
  // Longer text gets 4 pixels of room, and the width stops at the icon's own.
  const int w = std::max(size * 9 / 16, p.fontMetrics().horizontalAdvance(text) + size / 8);
  const QRect badge(size - std::min(w, size), size - size * 9 / 16, std::min(w, size),
                    size * 9 / 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD0, 0x20, 0x20));
  p.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, text);
  return out;
}

QString TrayText(int count) {
  if (count <= 0) return QStringLiteral("Aucun nouveau message");
  if (count == 1) return QStringLiteral("1 discussion avec de nouveaux messages");
  return QStringLiteral("%1 discussions avec de nouveaux messages").arg(count);
}

TTray::TTray(QObject* parent) : QObject(parent) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  Icon_ = new QSystemTrayIcon(this);
  connect(Icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) emit Activated();
  });
  // A click on the notification brings the window too.
  connect(Icon_, &QSystemTrayIcon::messageClicked, this, &TTray::Activated);
  // Count_ starts at -1, so this 0 passes for a change and sets the first picture and tooltip
  // before the icon is shown.
  SetCount(0);
  Icon_->show();
}

void TTray::SetCount(int discussions) {
  if (discussions == Count_) return;
  Count_ = discussions;
  if (!Icon_) return;
  Icon_->setIcon(QIcon(TrayPicture(ProgramIcon(), discussions)));
  Icon_->setToolTip(QStringLiteral("QFB — ") + TrayText(discussions));
}

void TTray::Notify(const QString& title, const QString& text, const TNoticeTopic&) {
  if (Icon_) Icon_->showMessage(title, text, ProgramIcon());
}

}  // namespace qfb
