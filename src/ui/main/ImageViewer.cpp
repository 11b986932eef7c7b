#include "ui/main/ImageViewer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "image/ImageGeometry.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/main/PanelControls.h"

namespace qfb {

namespace {
constexpr int kWheelLines = 5;
}

// ---- The viewer ----

TfmImage::TfmImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmImage"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sbImage = new QScrollArea(this);
  sbImage->setObjectName(QStringLiteral("sbImage"));
  sbImage->setFrameShape(QFrame::NoFrame);
  imImage = new TPictureView(nullptr);
  imImage->setObjectName(QStringLiteral("imImage"));
  sbImage->setWidget(imImage);
  layout->addWidget(sbImage);
  resize(620, 620);
  imImage->installEventFilter(this);
  sbImage->viewport()->installEventFilter(this);
  sbImage->verticalScrollBar()->installEventFilter(this);
  sbImage->horizontalScrollBar()->installEventFilter(this);
}

TfmImage::~TfmImage() {
  if (PointerSet_) QApplication::restoreOverrideCursor();
}

std::function<void(TfmImage&)>& TfmImage::ShowHook() {
  static std::function<void(TfmImage&)> hook;
  return hook;
}

bool TfmImage::LoadPicture(const std::string& address, const TPictureLoad& load) {
  Dragging = false;
  OffsetX = OffsetY = 0;
  const QPointer<TfmImage> alive(this);
  QImage picture = load ? load() : QImage();
  // The fetch may have let events through: the viewer may be gone.
  if (!alive) return false;
  const bool ok = !picture.isNull();
  if (ok) imImage->SetPicture(std::move(picture));
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 1024, 768);
  if (ok) {
    const QSize p = imImage->Picture().size();
    setWindowTitle(QStringLiteral("%1 (%2x%3)").arg(ToQ(address)).arg(p.width()).arg(p.height()));
    const TSize s = ViewerWindowSize(p.width(), p.height(), screen.width(), screen.height());
    setFixedSize(s.Width, s.Height);
  } else {
    TDialogs::ShowCritical(this, QStringLiteral("Erreur"), QStringLiteral("Image non trouvée."));
  }
  move(screen.topLeft());
  return ok;
}

void TfmImage::FormKeyDown(int key) {
  if (key == Qt::Key_Escape) close();
}

void TfmImage::keyPressEvent(QKeyEvent* e) { FormKeyDown(e->key()); }

void TfmImage::imImageMouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  const QSize visible = sbImage->viewport()->size();
  if (imImage->width() <= visible.width() && imImage->height() <= visible.height()) return;
  Dragging = true;
  Moved = false;
  if (!PointerSet_) QApplication::setOverrideCursor(Qt::ClosedHandCursor);
  PointerSet_ = true;
  GrabX = x - OffsetX;
  GrabY = y - OffsetY;
}

void TfmImage::imImageMouseMove(int x, int y) {
  if (!Dragging) return;
  Moved = true;
  QScrollBar* h = sbImage->horizontalScrollBar();
  QScrollBar* v = sbImage->verticalScrollBar();
  OffsetX = x - h->value() - GrabX;
  OffsetY = y - v->value() - GrabY;
  h->setValue(-OffsetX);
  v->setValue(-OffsetY);
}

void TfmImage::imImageMouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) {
    close();
    return;
  }
  Dragging = false;
  if (Moved) {
    OffsetX += sbImage->horizontalScrollBar()->value();
    OffsetY += sbImage->verticalScrollBar()->value();
  }
  if (PointerSet_) QApplication::restoreOverrideCursor();
  PointerSet_ = false;
}

void TfmImage::WheelScroll(int delta) {
  QScrollBar* v = sbImage->verticalScrollBar();
  const auto action =
      delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
  for (int n = 0; n < kWheelLines; ++n) v->triggerAction(action);
}

bool TfmImage::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Wheel: {
      const QPoint d = static_cast<QWheelEvent*>(e)->angleDelta();
      WheelScroll(d.y() != 0 ? d.y() : d.x());
      return true;
    }
    case QEvent::MouseButtonPress:
      if (watched == imImage) {
        auto* m = static_cast<QMouseEvent*>(e);
        imImageMouseDown(m->button(), int(m->position().x()), int(m->position().y()));
        return true;
      }
      break;
    case QEvent::MouseMove:
      if (watched == imImage) {
        auto* m = static_cast<QMouseEvent*>(e);
        imImageMouseMove(int(m->position().x()), int(m->position().y()));
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == imImage || watched == sbImage->viewport()) {
        imImageMouseUp(static_cast<QMouseEvent*>(e)->button());
        return true;
      }
      break;
    default: break;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace qfb
