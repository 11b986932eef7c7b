/*
 * Lays a text label over its parent or over one area inside it. The parent's event filter lasts
 * for the notice's lifetime, while Show() moves a second filter to the current area, and each
 * resize or move of either widget sends a visible notice back through Place().
 */
#include "ui/common/Notice.h"

#include <QEvent>
#include <algorithm>

namespace qfb {

TNotice::TNotice(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("stNotice"));
  setWordWrap(true);
  setAlignment(Qt::AlignCenter);
  setMargin(24);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  QFont f = font();
  f.setPointSize(std::max(f.pointSize(), 10));
  setFont(f);
  if (parent) parent->installEventFilter(this);
  hide();
}

void TNotice::Show(const QString& text, QWidget* area) {
  if (Area_ != area) {
    // The parent is left out of both steps because its filter comes from the constructor; removing
    // it here would stop the notice following the parent.
    if (Area_ && Area_ != parentWidget()) Area_->removeEventFilter(this);
    Area_ = area;
    if (Area_ && Area_ != parentWidget()) Area_->installEventFilter(this);
  }
  setText(text);
  Place();
  show();
  raise();
}

void TNotice::Clear() {
  hide();
  setText(QString());
}

bool TNotice::eventFilter(QObject* watched, QEvent* event) {
  const bool followed = watched == Area_ || watched == parentWidget();
  if (followed && !isHidden() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    Place();
  return QLabel::eventFilter(watched, event);
}

void TNotice::Place() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  if (!Area_ || Area_ == parent) {
    setGeometry(parent->rect());
  } else {
    // geometry() is relative to the area's own parent, so the area must be a direct child of the
    // notice's parent.
    setGeometry(Area_->geometry());
  }
}

}  // namespace qfb
