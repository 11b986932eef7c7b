/*
 * Catches Qt's tooltip events for the whole application and answers them with one shared window
 * that draws marked-up text. A ToolTip event goes through ShowFor, which picks the text and the
 * area it holds for, then ShowHint, which sizes, places and times the window. Later events passing
 * the same filter take it down through CancelHint, such as leaving that area, a click or a key.
 * gInstance lets SetHintIfChanged reach the filter without being handed it.
 */
#include "ui/controls/MarkupHint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>

#include "ui/controls/MarkupRender.h"

namespace qfb {

namespace {

TMarkupHints* gInstance = nullptr;

// Room for the frame: the drawing rectangle is exactly the markup width;
// two more pixels above and below keep the text off the frame.
constexpr int kPadX = 3;
constexpr int kPadY = 3;
// 2 * (3 - 1) = 4. With the 2 pixels the free CalcHintRect already adds, the window is 6 higher
// than its lines, which is what kPadY takes off again at top and bottom in paintEvent.
constexpr int kExtraY = 2 * (kPadY - 1);

// Like Qt's own tooltips: 10 s, longer for long texts.
int HideDelay(const QString& text) {
  // In milliseconds: up to 100 characters give 10000, and 150 give 10000 + 40 * 50 = 12000.
  return 10000 + 40 * std::max<int>(0, static_cast<int>(text.size()) - 100);
}

}  // namespace

TMarkupHint::TMarkupHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
  // If the hint took activation, the window that lost it would get WindowDeactivate, and
  // eventFilter cancels the hint on that.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(QToolTip::font());
  setPalette(QToolTip::palette());
  setObjectName(QStringLiteral("qfb_markuphint"));
}

QRect TMarkupHint::CalcHintRect(const QString& text) const {
  return qfb::CalcHintRect(text, font()).adjusted(0, 0, 0, kExtraY);
}

void TMarkupHint::SetHintText(const QString& text) {
  Text_ = text;
  resize(CalcHintRect(text).size());
  update();
}

void TMarkupHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelTipLabel, &opt, &p, this);
  p.setPen(palette().color(QPalette::ToolTipText));
  // A copy, because RenderMarkup takes a non-const reference; Text_ keeps its tags for the next
  // paint and for the comparison in ShowHint.
  QString text = Text_;
  RenderMarkup(TMarkupMode::Draw, text, rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), font(), &p);
}

TMarkupHints::TMarkupHints(QApplication& app)
    : QObject(nullptr), Hint_(std::make_unique<TMarkupHint>()) {
  gInstance = this;
  // Only now, with Hint_ built: eventFilter uses it without a null check.
  app.installEventFilter(this);
}

TMarkupHints::~TMarkupHints() {
  // qApp is null when the application object has gone first.
  if (qApp) qApp->removeEventFilter(this);
  if (gInstance == this) gInstance = nullptr;
}

TMarkupHints* TMarkupHints::Instance() { return gInstance; }

void TMarkupHints::ShowHint(QWidget* owner, const QString& text, const QPoint& globalPos,
                            const QRect& keepRect) {
  // Stored before the early return, so the same text over a neighbouring item moves the area that
  // keeps the hint up, while window and timer stay as they are.
  KeepRect_ = keepRect;
  if (IsShown() && Owner_ == owner && Hint_->HintText() == text) return;
  if (Owner_ != owner) {
    disconnect(OwnerGone_);
    // Owner_ turns null by itself when the owner dies, and then no event matches it; this
    // connection takes the window down at once.
    if (owner) OwnerGone_ = connect(owner, &QObject::destroyed, this, &TMarkupHints::CancelHint);
  }
  Owner_ = owner;
  Hint_->SetHintText(text);

  QRect r(globalPos + QPoint(2, 16), Hint_->size());
  QScreen* screen = QGuiApplication::screenAt(globalPos);
  if (!screen && owner) screen = owner->screen();
  if (screen) {
    const QRect avail = screen->availableGeometry();
    if (r.right() > avail.right()) r.moveRight(avail.right());
    // A hint that would run off the bottom goes above the pointer: with the pointer at y = 1070
    // and the screen ending at 1079, its last row becomes 1066. Left and top are checked last, so
    // a hint larger than the screen still shows its beginning.
    if (r.bottom() > avail.bottom()) r.moveBottom(globalPos.y() - 4);
    if (r.left() < avail.left()) r.moveLeft(avail.left());
    if (r.top() < avail.top()) r.moveTop(avail.top());
  }
  Hint_->move(r.topLeft());
  Hint_->show();

  // The timer is made at the first hint and found again as the window's child; start() on a
  // running timer begins the delay anew.
  auto* timer = Hint_->findChild<QTimer*>();
  if (!timer) {
    timer = new QTimer(Hint_.get());  // owned by the hint window
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &TMarkupHints::CancelHint);
  }
  timer->start(HideDelay(text));
}

void TMarkupHints::CancelHint() {
  Hint_->hide();
  disconnect(OwnerGone_);
  Owner_ = nullptr;
  OwnText_ = false;
}

bool TMarkupHints::ShowFor(QWidget* w, const QPoint& pos, const QPoint& globalPos) {
  QString text;
  QRect keep;
  auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget());
  // Item views get mouse and help events on their viewport, so w is the viewport and the view is
  // its parent.
  if (view && view->viewport() == w && view->model()) {
    if (auto* header = qobject_cast<QHeaderView*>(view)) {
      const int section = header->logicalIndexAt(pos);
      if (section >= 0) {
        text =
            header->model()->headerData(section, header->orientation(), Qt::ToolTipRole).toString();
        const int at = header->sectionViewportPosition(section);
        const int size = header->sectionSize(section);
        keep = header->orientation() == Qt::Horizontal ? QRect(at, 0, size, w->height())
                                                       : QRect(0, at, w->width(), size);
      }
    } else {
      const QModelIndex index = view->indexAt(pos);
      if (index.isValid()) {
        text = index.data(Qt::ToolTipRole).toString();
        keep = view->visualRect(index);
      }
    }
  } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
    const int tab = bar->tabAt(pos);
    if (tab >= 0) {
      text = bar->tabToolTip(tab);
      keep = bar->tabRect(tab);
    }
  }
  // An item, section or tab without a text of its own falls back to the tooltip of the whole
  // widget, which then holds anywhere inside it.
  const bool own = text.isEmpty();
  if (own) {
    text = w->toolTip();
    keep = w->rect();
  }
  if (text.isEmpty()) return false;  // Qt passes the event on to the parent
  ShowHint(w, text, globalPos, keep);
  OwnText_ = own;
  return true;
}

bool TMarkupHints::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      if (auto* w = qobject_cast<QWidget*>(watched)) {
        auto* help = static_cast<QHelpEvent*>(event);
        // True ends the event here, so Qt's own tooltip does not appear as well.
        return ShowFor(w, help->pos(), help->globalPos());
      }
      break;
    case QEvent::ToolTipChange:
      // Only a hint taken from the widget's own tooltip depends on it; an item's or tab's text
      // stays up when that property changes.
      if (IsShown() && OwnText_ && watched == Owner_ && Owner_->toolTip() != Hint_->HintText())
        CancelHint();
      break;
    case QEvent::Leave:
    case QEvent::Hide:
      if (IsShown() && watched == Owner_) CancelHint();
      break;
    case QEvent::MouseMove:
      // The event's position is relative to the widget that receives it, here the owner, as
      // KeepRect_ is.
      if (IsShown() && watched == Owner_ &&
          !KeepRect_.contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
        CancelHint();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
      if (IsShown()) CancelHint();
      break;
    default: break;
  }
  // The events that cancel a hint are not consumed: a click that hides it still reaches its
  // target.
  return false;
}

std::unique_ptr<TMarkupHints> InstallMarkupHints(QApplication& app) {
  return std::make_unique<TMarkupHints>(app);
}

void SetHintIfChanged(QWidget* widget, const QString& text) {
  if (!widget || widget->toolTip() == text) return;
  // Without the filter, hints are shown by Qt itself, so its tooltip is the one to hide.
  if (auto* hints = TMarkupHints::Instance())
    hints->CancelHint();
  else
    QToolTip::hideText();
  widget->setToolTip(text);
}

}  // namespace qfb
