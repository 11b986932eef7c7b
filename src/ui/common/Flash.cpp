/*
 * Flashes a rectangle by showing and hiding a child widget that inverts what lies beneath it,
 * running the event loop between the steps so that the changes get painted.
 */
#include "ui/common/Flash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace qfb {

namespace {
class TInverter final : public QWidget {
 public:
  explicit TInverter(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Difference with white turns each colour channel c into 255 - c: 200 becomes 55.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.fillRect(rect(), Qt::white);
  }
};
}  // namespace

int& FlashStepMs() {
  static int ms = 100;
  return ms;
}

void WaitMs(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  } while (t.elapsed() < ms);
}

void FlashRect(QWidget* surface, const QRect& rect) {
  if (!surface) return;
  QPointer<TInverter> inv = new TInverter(surface);
  inv->setGeometry(rect);
  // Events run during a wait may destroy the surface and its child; the QPointer then turns null
  // and the loop ends.
  for (int i = 0; i < 3 && inv; ++i) {
    inv->show();
    inv->raise();
    WaitMs(FlashStepMs());
    if (!inv) break;
    inv->hide();
    WaitMs(FlashStepMs());
  }
  delete inv.data();
}

}  // namespace qfb
