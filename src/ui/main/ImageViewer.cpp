/*
 * Shows one picture of a list at a time in a window sized around it, with mouse, wheel and
 * keyboard control. GoTo() clears the old picture, puts up the loading text and emits
 * PictureWanted; the answer comes back through SetPicture() and SetHistogram(), which drop results
 * for any index but Current_. ShowCurrent() then brings the widgets into line with the state, and
 * FitWindow() picks the widget, its scale and the window's size. FullSize_ and Zoom_ together hold
 * the mode: fitted, 100 % or another zoom. Input on the child widgets is caught by eventFilter()
 * and passed to the same methods the keys use.
 */
#include "ui/main/ImageViewer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "image/ImageGeometry.h"
#include "ui/common/Pictures.h"
#include "ui/common/QtText.h"
#include "ui/main/HistogramView.h"
#include "ui/main/PanelControls.h"
#include "ui/main/PictureView.h"
#include "ui/main/ZoomedPicture.h"

namespace qfb {

namespace {
constexpr int kWheelLines = 5;
// One number for the bar's real height and for the room FitBox() and FitWindow() reserve under the
// picture; the two must stay equal or the fit is off.
constexpr int kBarHeight = 26;
// The window manager's frame, as guessed before the window is shown.
const QMargins kFrameGuess(4, 32, 4, 4);
// Room beside the caption for the title bar's buttons.
constexpr int kCaptionButtons = 120;
constexpr int kKeyScroll = 40;

// The primary screen's area less what the desktop reserves, such as a task bar. With no screen at
// all a 1024x768 area stands in, so the sizes worked out from it stay positive.
QRect ScreenArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

TfmImage::TfmImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmImage"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  auto* layout = new QVBoxLayout(this);
  // No margins or spacing: FitWindow() sizes the window from the picture and the bar height alone,
  // so any gap added here would have to be counted there.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  sbImage = new QScrollArea(this);
  sbImage->setObjectName(QStringLiteral("sbImage"));
  sbImage->setFrameShape(QFrame::NoFrame);
  sbImage->setAlignment(Qt::AlignCenter);
  // Beside a picture narrower than its caption: a neutral grey, not a strip.
  sbImage->viewport()->setBackgroundRole(QPalette::Dark);
  // The keys are the viewer's: the scroll area would eat the arrows.
  sbImage->setFocusPolicy(Qt::NoFocus);
  imImage = new TPictureView(nullptr);
  imImage->setObjectName(QStringLiteral("imImage"));
  sbImage->setWidget(imImage);
  layout->addWidget(sbImage, 1);
  // Shares the stretched place with sbImage; ShowCurrent() makes exactly one of the two visible.
  lbMessage = new QLabel(this);
  lbMessage->setObjectName(QStringLiteral("lbMessage"));
  lbMessage->setAlignment(Qt::AlignCenter);
  lbMessage->hide();
  layout->addWidget(lbMessage, 1);

  pnBar = new QWidget(this);
  pnBar->setFixedHeight(kBarHeight);
  auto* bar = new QHBoxLayout(pnBar);
  bar->setContentsMargins(2, 1, 4, 1);
  bar->setSpacing(2);
  const auto button = [this, bar](const char* name, TButtonPicture picture, const QString& tip,
                                  int delta) {
    auto* b = new QToolButton(pnBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ButtonPicture(picture));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    // A clicked button must not take the focus, or the next keys would go to it instead of the
    // viewer.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, [this, delta] { Step(delta); });
    bar->addWidget(b);
    return b;
  };
  btPrecedente = button("btPrecedente", TButtonPicture::Previous,
                        QStringLiteral("Image précédente (Gauche)"), -1);
  btSuivante =
      button("btSuivante", TButtonPicture::Next, QStringLiteral("Image suivante (Droite)"), 1);
  lbExif = new QLabel(pnBar);
  lbExif->setObjectName(QStringLiteral("lbExif"));
  lbExif->setToolTip(QStringLiteral("Réglages de l'appareil (I pour les masquer)"));
  bar->addSpacing(6);
  bar->addWidget(lbExif, 1);
  layout->addWidget(pnBar);

  // Without a parent while it is outside the scroll area; FitWindow() swaps it with imImage, and
  // the destructor deletes whichever is outside at the end.
  imZoom = new TZoomedPicture(nullptr);
  imZoom->hide();
  // Not put in the layout: it floats over the picture, where PlaceHistogram() moves it.
  pnHistogram = new THistogramView(this);
  pnHistogram->hide();

  // The size while the first picture loads; FitWindow() fixes another once there is one.
  resize(620, 620);
  imImage->installEventFilter(this);
  imZoom->installEventFilter(this);
  sbImage->viewport()->installEventFilter(this);
  sbImage->verticalScrollBar()->installEventFilter(this);
  sbImage->horizontalScrollBar()->installEventFilter(this);
  lbMessage->installEventFilter(this);
}

TfmImage::~TfmImage() {
  // The cursor override is application-wide and stacked. If the viewer goes in the middle of a
  // drag, it must be popped here or the closed hand would stay.
  if (PointerSet_) QApplication::restoreOverrideCursor();
  // The one of the two picture widgets not in the scroll area is ours.
  if (sbImage->widget() == imImage)
    delete imZoom;
  else
    delete imImage;
}

// One hook shared by all viewers, returned by reference so that it can be both set and read.
std::function<void(TfmImage&)>& TfmImage::ShowHook() {
  static std::function<void(TfmImage&)> hook;
  return hook;
}

void TfmImage::Reveal() {
  if (Revealed_) return;
  // Set before the hook or show() runs, so that a call made from within them returns at once.
  Revealed_ = true;
  if (ShowHook()) {
    ShowHook()(*this);
    return;
  }
  // Qt applies a change of modality only when the window is next shown, so this comes before
  // show().
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TfmImage::SetGallery(std::vector<std::string> addresses, int current) {
  Addresses_ = std::move(addresses);
  // Makes GoTo() take any index as new, even the one shown in the previous gallery. With no
  // addresses, GoTo(0) is refused and Current_ stays -1.
  Current_ = -1;
  GoTo(std::clamp(current, 0, std::max(Count() - 1, 0)));
}

// Out of range or already shown does nothing, which lets callers pass Count() - 1 of an empty
// gallery. The signal goes last: a slot connected directly may call SetPicture() at once, and
// finds Current_ set and the old picture gone.
void TfmImage::GoTo(int n) {
  if (n < 0 || n >= Count() || n == Current_) return;
  Current_ = n;
  Full_ = Fitted_ = QImage();
  Histogram_ = {};
  pnHistogram->SetHistogram(Histogram_);
  Camera_.clear();
  Failed_ = false;
  ShowCurrent();
  emit PictureWanted(n);
}

// Stops at both ends rather than wrapping: on the last of 12, Step(1) clamps 12 to 11, which
// GoTo() ignores as already shown.
void TfmImage::Step(int delta) {
  if (Count() == 0) return;
  GoTo(std::clamp(Current_ + delta, 0, Count() - 1));
}

// An answer for a picture since left is dropped. A null full picture turns the loading text into
// the failure text.
void TfmImage::SetPicture(int n, const QImage& full, const QImage& fitted, const QString& camera) {
  if (n != Current_) return;
  Full_ = full;
  Fitted_ = fitted;
  Camera_ = full.isNull() ? QString() : camera;
  Failed_ = full.isNull();
  ShowCurrent();
}

void TfmImage::SetHistogram(int n, const THistogram& histogram) {
  if (n != Current_) return;
  Histogram_ = histogram;
  pnHistogram->SetHistogram(histogram);
}

void TfmImage::ToggleHistogram() {
  ShowHistogram_ = !ShowHistogram_;
  PlaceHistogram();
}

void TfmImage::PlaceHistogram() {
  pnHistogram->setVisible(ShowHistogram_ && HasPicture());
  if (!pnHistogram->isVisible()) return;
  // Over the picture's top right corner, clear of the scroll bar.
  const QPoint corner = sbImage->mapTo(this, QPoint(sbImage->viewport()->width(), 0));
  pnHistogram->move(std::max(0, corner.x() - pnHistogram->width() - 6), corner.y() + 6);
  pnHistogram->raise();
}

QSize TfmImage::ShownSize() const {
  return sbImage->widget() ? sbImage->widget()->size() : QSize();
}

// Fitted, the scale is read back from the widget: a picture 4000 wide shown 1000 wide gives 0.25.
// It is therefore right only after FitWindow() has given imImage its picture.
double TfmImage::Zoom() const {
  if (!HasPicture()) return FullSize_ ? Zoom_ : 0;
  if (FullSize_) return Zoom_;
  return Full_.width() > 0 ? static_cast<double>(imImage->width()) / Full_.width() : 1;
}

// Notes which picture point lies under around, changes the scale, then scrolls that point back
// there. From 100 % to 200 % with the bar at 100 and around at 300, the point is 400; at the new
// scale it lies at 800, so the bar goes to 500. Always leaves the fitted mode, even for z = 1.
void TfmImage::SetZoom(double z, QPoint around) {
  z = std::clamp(z, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
  QScrollBar* h = sbImage->horizontalScrollBar();
  QScrollBar* v = sbImage->verticalScrollBar();
  const QSize view = sbImage->viewport()->size();
  if (around.x() < 0) around = QPoint(view.width() / 2, view.height() / 2);
  // The picture's point under around, in the picture's own pixels.
  const double before = HasPicture() ? Zoom() : 1;
  const QSize shown = ShownSize();
  // A picture smaller than the view is centred in it.
  const double left = std::max(0, (view.width() - shown.width()) / 2);
  const double top = std::max(0, (view.height() - shown.height()) / 2);
  const double px = (h->value() + around.x() - left) / std::max(before, 1e-6);
  const double py = (v->value() + around.y() - top) / std::max(before, 1e-6);
  // The old zoom, size and scroll values must be read before this point, as FitWindow() changes
  // them.
  FullSize_ = true;
  Zoom_ = z;
  FitWindow();
  UpdateCaption();
  PlaceHistogram();
  // Only now do the bars have the range of the new size; set earlier, the value would be cut to
  // the old one. The bars clamp what falls outside.
  h->setValue(static_cast<int>(std::lround(px * z - around.x())));
  v->setValue(static_cast<int>(std::lround(py * z - around.y())));
}

// Works from any scale, not only a listed one: fitted at 0.4, up gives 0.5 and down 0.33. The
// margin of 0.001 keeps a scale that is nearly a step from counting as a move. At 8, a further
// step up changes nothing.
void TfmImage::ZoomStep(int direction, QPoint around) {
  const double now = Zoom();
  double next = now;
  if (direction > 0) {
    for (double s : kZoomSteps)
      if (s > now + 1e-3) {
        next = s;
        break;
      }
  } else {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
      if (*it < now - 1e-3) {
        next = *it;
        break;
      }
  }
  if (next != now || !FullSize_) SetZoom(next, around);
}

QString TfmImage::CameraText() const { return Camera_; }

// isHidden() tells only whether the label itself was hidden, so the answer holds even before the
// window is shown; isVisible() would then be false.
bool TfmImage::CameraLineVisible() const { return !lbExif->isHidden(); }

QString TfmImage::MessageText() const {
  return lbMessage->isHidden() ? QString() : lbMessage->text();
}

void TfmImage::ToggleFullSize() {
  FullSize_ = !FullSize_;
  // Both ways: leaving the fit gives 100 %, and no earlier zoom comes back later.
  Zoom_ = 1;
  ShowCurrent();
}

void TfmImage::ToggleCamera() {
  ShowCamera_ = !ShowCamera_;
  ShowCurrent();
}

void TfmImage::ShowCurrent() {
  Dragging = false;
  OffsetX = OffsetY = 0;
  const bool picture = HasPicture();
  lbMessage->setVisible(!picture);
  sbImage->setVisible(picture);
  lbMessage->setText(Failed_ ? QStringLiteral("Image non trouvée.")
                             : QStringLiteral("Chargement de l'image..."));
  lbExif->setText(Camera_);
  lbExif->setVisible(ShowCamera_ && !Camera_.isEmpty());
  btPrecedente->setEnabled(Current_ > 0);
  btSuivante->setEnabled(Current_ + 1 < Count());
  // Needed before FitWindow(), which measures the title for the least width, and again after it,
  // when Zoom() can read the new fitted width.
  UpdateCaption();
  if (!picture) return;  // the window keeps its size until the picture comes
  FitWindow();
  UpdateCaption();
  PlaceHistogram();
  sbImage->horizontalScrollBar()->setValue(0);
  sbImage->verticalScrollBar()->setValue(0);
}

void TfmImage::UpdateCaption() {
  if (Current_ < 0) return;
  // The address is appended, not used as a pattern, so a percent sign in it is kept as it is. A
  // full title reads: address (4000x3000) (3/12) 25 %.
  QString caption = ToQ(Addresses_[static_cast<size_t>(Current_)]);
  if (HasPicture()) caption += QStringLiteral(" (%1x%2)").arg(Full_.width()).arg(Full_.height());
  caption += QStringLiteral(" (%1/%2)").arg(Current_ + 1).arg(Count());
  // The zoom, unless the picture simply shows as it is.
  if (HasPicture() && (FullSize_ || std::lround(Zoom() * 100) != 100))
    caption += QStringLiteral(" %1 %").arg(static_cast<int>(std::lround(Zoom() * 100)));
  setWindowTitle(caption);
}

int TfmImage::BarHeight() const { return kBarHeight; }

// Until the window is shown, Qt knows no frame and both rectangles would be the same, hence the
// guess.
QMargins TfmImage::FrameMargins() const {
  if (!isVisible()) return kFrameGuess;
  const QRect f = frameGeometry(), g = geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// On an area of 1920x1040 with the guessed frame, 1912x1004 is left inside it, and 1912x978 above
// the bar.
QSize TfmImage::FitBox() const {
  const QRect screen = ScreenArea() - FrameMargins();
  return {std::max(screen.width(), 1), std::max(screen.height() - BarHeight(), 1)};
}

void TfmImage::FitWindow() {
  const QRect area = ScreenArea();
  const QMargins frame = FrameMargins();
  const QRect screen = area - frame;
  const QFontMetrics fm(QApplication::font());
  // Keeps a small picture's window wide enough to read its title.
  int minW = fm.horizontalAdvance(windowTitle()) + kCaptionButtons;
  if (lbExif->isVisibleTo(this))
    minW = std::max(minW, lbExif->fontMetrics().horizontalAdvance(Camera_) + 2 * kBarHeight + 20);
  // At exactly 100 % the plain imImage serves; imZoom is for the other zooms only.
  const bool zoomed = FullSize_ && Zoom_ != 1;
  QWidget* shown = zoomed ? static_cast<QWidget*>(imZoom) : imImage;
  if (sbImage->widget() != shown) {
    // setWidget() deletes the widget it replaces; taking it out first keeps it alive for the next
    // swap.
    sbImage->takeWidget()->hide();
    sbImage->setWidget(shown);
    shown->show();
  }
  if (zoomed) {
    // Comes before the layout, which is worked out from imZoom's own size.
    imZoom->SetPicture(Full_, Zoom_);
    const TViewerLayout l = ViewerLayout(imZoom->width(), imZoom->height(), screen.width(),
                                         screen.height(), BarHeight(), minW, true);
    setFixedSize(l.Window.Width, l.Window.Height);
    // The screen rectangle already lacks the frame, so the window is centred with its frame: 1000
    // wide in 1912 gives 456 on the left, and 1920 - 456 - 1008 leaves 456 on the right.
    move(area.left() + (screen.width() - l.Window.Width) / 2,
         area.top() + (screen.height() - l.Window.Height) / 2);
    return;
  }
  const TViewerLayout l = ViewerLayout(Full_.width(), Full_.height(), screen.width(),
                                       screen.height(), BarHeight(), minW, FullSize_);
  // The layout gave another size than the picture's own, so a scaled copy is needed; Fitted_
  // serves only if its size matches exactly.
  const bool fitted = l.Shown.Width != Full_.width() || l.Shown.Height != Full_.height();
  if (!fitted)
    imImage->SetPicture(Full_);
  else if (Fitted_.size() == QSize(l.Shown.Width, l.Shown.Height))
    imImage->SetPicture(Fitted_);
  else  // made for another screen: fitted here, once
    imImage->SetPicture(Full_.scaled(l.Shown.Width, l.Shown.Height, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation));
  setFixedSize(l.Window.Width, l.Window.Height);
  // move() places the frame.
  move(area.left() + (screen.width() - l.Window.Width) / 2,
       area.top() + (screen.height() - l.Window.Height) / 2);
}

void TfmImage::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  QScrollBar* h = sbImage->horizontalScrollBar();
  QScrollBar* v = sbImage->verticalScrollBar();
  // At full size the arrows move over a picture larger than the window, and
  // step to the next picture only where there is nothing to scroll.
  const bool across = HasPicture() && h->maximum() > 0;
  // The hidden scroll area may still have the range of the previous picture, so HasPicture() is
  // asked too: while one loads, the keys step on.
  const bool down = HasPicture() && v->maximum() > 0;
  switch (key) {
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Left:
      if (across)
        h->setValue(h->value() - kKeyScroll);
      else
        Step(-1);
      break;
    case Qt::Key_Right:
      if (across)
        h->setValue(h->value() + kKeyScroll);
      else
        Step(1);
      break;
    case Qt::Key_Up: v->setValue(v->value() - kKeyScroll); break;
    case Qt::Key_Down: v->setValue(v->value() + kKeyScroll); break;
    case Qt::Key_PageUp:
      if (down)
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
      else
        Step(-1);
      break;
    case Qt::Key_PageDown:
      if (down)
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
      else
        Step(1);
      break;
    case Qt::Key_Home: GoTo(0); break;
    case Qt::Key_End: GoTo(Count() - 1); break;
    case Qt::Key_Z: ToggleFullSize(); break;
    case Qt::Key_I: ToggleCamera(); break;
    case Qt::Key_H: ToggleHistogram(); break;
    case Qt::Key_G: emit ContactSheetWanted(); break;
    case Qt::Key_1: SetZoom(1); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomStep(1); break;
    case Qt::Key_Minus: ZoomStep(-1); break;
    default: break;
  }
  (void)modifiers;
}

void TfmImage::keyPressEvent(QKeyEvent* e) { FormKeyDown(e->key(), e->modifiers()); }

void TfmImage::imImageMouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  const QSize visible = sbImage->viewport()->size();
  const QSize shown = ShownSize();
  // A picture that fits both ways has nowhere to go: Dragging stays false and the moves are
  // ignored.
  if (shown.width() <= visible.width() && shown.height() <= visible.height()) return;
  Dragging = true;
  Moved = false;
  if (!PointerSet_) QApplication::setOverrideCursor(Qt::ClosedHandCursor);
  PointerSet_ = true;
  // The grabbed point, from which imImageMouseMove() measures the shift.
  GrabX = x - OffsetX;
  GrabY = y - OffsetY;
}

void TfmImage::imImageMouseMove(int x, int y) {
  if (!Dragging) return;
  Moved = true;
  QScrollBar* h = sbImage->horizontalScrollBar();
  QScrollBar* v = sbImage->verticalScrollBar();
  // x is relative to the picture, which itself moves as it scrolls; taking off the bar's value
  // gives a position that stays put. Grabbed at 500 with the bar at 100, a move 30 to the left
  // reports 470: 470 - 100 - 500 is -130, and the bar goes to 130.
  OffsetX = x - h->value() - GrabX;
  OffsetY = y - v->value() - GrabY;
  h->setValue(-OffsetX);
  v->setValue(-OffsetY);
}

// Any button but the left closes the viewer on release.
void TfmImage::imImageMouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) {
    close();
    return;
  }
  Dragging = false;
  // Turns the offset back into one relative to the bars: -130 + 130 is 0, ready for the next grab.
  // After a plain click the offset was not touched, and adding the bar's value would make the next
  // drag jump.
  if (Moved) {
    OffsetX += sbImage->horizontalScrollBar()->value();
    OffsetY += sbImage->verticalScrollBar()->value();
  }
  if (PointerSet_) QApplication::restoreOverrideCursor();
  PointerSet_ = false;
}

// Ctrl wins over the zoom, and the zoom over scrolling. Turning down goes to the next picture, out
// one zoom step, or down the picture.
void TfmImage::WheelScroll(int delta, Qt::KeyboardModifiers modifiers, QPoint at) {
  if (modifiers & Qt::ControlModifier) {
    Step(delta < 0 ? 1 : -1);
    return;
  }
  // Beyond fit, the wheel zooms around the pointer; with Shift it scrolls.
  if (FullSize_ && HasPicture() && !(modifiers & Qt::ShiftModifier)) {
    if (delta != 0) ZoomStep(delta > 0 ? 1 : -1, at);
    return;
  }
  QScrollBar* v = sbImage->verticalScrollBar();
  const auto action =
      delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
  for (int n = 0; n < kWheelLines; ++n) v->triggerAction(action);
}

bool TfmImage::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(e);
      const QPoint d = w->angleDelta();
      QPoint at(-1, -1);
      if (auto* source = qobject_cast<QWidget*>(watched))
        at = source->mapTo(sbImage->viewport(), w->position().toPoint());
      if (watched == sbImage->viewport()) at = w->position().toPoint();
      // A sideways turn counts when there is no vertical one.
      WheelScroll(d.y() != 0 ? d.y() : d.x(), w->modifiers(), at);
      // Taken here, or the scroll area would scroll as well.
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if ((watched == imImage || watched == imZoom) &&
          static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        ToggleFullSize();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      if (watched == imImage || watched == imZoom) {
        auto* m = static_cast<QMouseEvent*>(e);
        imImageMouseDown(m->button(), int(m->position().x()), int(m->position().y()));
        return true;
      }
      break;
    case QEvent::MouseMove:
      if (watched == imImage || watched == imZoom) {
        auto* m = static_cast<QMouseEvent*>(e);
        imImageMouseMove(int(m->position().x()), int(m->position().y()));
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // More widgets than for the press, so that a right click also closes the viewer beside the
      // picture or on the message text.
      if (watched == imImage || watched == imZoom || watched == sbImage->viewport() ||
          watched == lbMessage) {
        imImageMouseUp(static_cast<QMouseEvent*>(e)->button());
        return true;
      }
      break;
    default: break;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace qfb
