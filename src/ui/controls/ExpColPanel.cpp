/*
 * Implements a panel that folds along one direction, with a bevel strip and a toggle button as its
 * own child widgets. A click and SetPanelState() both end in TogglePanel(), the one place where
 * the state flips; it sets the size, shows or hides the children, then emits the signal. Changes
 * of size or alignment pass through LayoutParts(), which places the strip and redraws the arrow
 * from the current alignment and state.
 */
#include "ui/controls/ExpColPanel.h"

#include <QPainter>
#include <QResizeEvent>

namespace qfb {

namespace {

// The mark is a dynamic property on the child itself, so the panel keeps no list that could
// outlive a child. A child without the property reads as false and folds normally.
const char* const kKeepProperty = "qfbKeepOutOfFolding";

}  // namespace

// A raised bevel: a box, or a two-pixel line along one of its edges.
class TExpColBevel final : public QWidget {
 public:
  enum TShape { Box, TopLine, BottomLine, LeftLine, RightLine };

  explicit TExpColBevel(QWidget* parent) : QWidget(parent) {
    // Clicks on the strip beside the button pass through to the panel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void SetShape(TShape shape) {
    if (shape == Shape_) return;
    Shape_ = shape;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const int w = width();
    const int h = height();
    auto hline = [&](const QColor& c, int y) { p.fillRect(0, y, w, 1, c); };
    auto vline = [&](const QColor& c, int x) { p.fillRect(x, 0, 1, h, c); };
    switch (Shape_) {
      case Box:
        p.fillRect(0, 0, w, 1, light);
        p.fillRect(0, 0, 1, h, light);
        p.fillRect(0, h - 1, w, 1, dark);
        p.fillRect(w - 1, 0, 1, h, dark);
        break;
      case TopLine:
        hline(light, 0);
        hline(dark, 1);
        break;
      case BottomLine:
        hline(light, h - 2);
        hline(dark, h - 1);
        break;
      case LeftLine:
        vline(light, 0);
        vline(dark, 1);
        break;
      case RightLine:
        vline(light, w - 2);
        vline(dark, w - 1);
        break;
    }
  }

 private:
  TShape Shape_ = Box;
};

// The 9 x 9 toggle button: a raised face with the 5 x 5 glyph in its middle.
class TExpColButton final : public QAbstractButton {
 public:
  explicit TExpColButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(TExpColPanel::kStrip, TExpColPanel::kStrip);
    setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
  }
  void SetGlyph(const QImage& glyph) {
    Glyph_ = glyph;
    update();
  }
  QSize sizeHint() const override { return {TExpColPanel::kStrip, TExpColPanel::kStrip}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), palette().color(QPalette::Button));
    const bool down = isDown();
    const QColor topLeft = palette().color(down ? QPalette::Dark : QPalette::Light);
    const QColor bottomRight = palette().color(down ? QPalette::Light : QPalette::Dark);
    p.fillRect(0, 0, w, 1, topLeft);
    p.fillRect(0, 0, 1, h, topLeft);
    p.fillRect(0, h - 1, w, 1, bottomRight);
    p.fillRect(w - 1, 0, 1, h, bottomRight);
    // When pressed, the bevel colours swap and the glyph moves one pixel down and right, so the
    // face looks sunk. A 5-pixel glyph in the 9-pixel button sits at (9 - 5) / 2 = 2, or at 3 when
    // pressed.
    const int shift = down ? 1 : 0;
    p.drawImage(QPoint((w - Glyph_.width()) / 2 + shift, (h - Glyph_.height()) / 2 + shift),
                Glyph_);
  }

 private:
  QImage Glyph_;
};

// The bevel is created before the button, so the button stacks above it and stays visible and
// clickable.
TExpColPanel::TExpColPanel(QWidget* parent)
    : QFrame(parent), Bevel_(new TExpColBevel(this)), Button_(new TExpColButton(this)) {
  setFrameShape(QFrame::NoFrame);
  // For alNone and alClient, LayoutParts() sets only the bevel's thickness, so its other dimension
  // comes from here: a new panel with alNone gets a 9 x 50 box.
  Bevel_->setGeometry(0, 0, 50, 50);
  connect(Button_, &QAbstractButton::clicked, this, &TExpColPanel::TogglePanel);
  LayoutParts();
}

TExpColPanel::~TExpColPanel() = default;

QWidget* TExpColPanel::Bevel() const { return Bevel_; }
QAbstractButton* TExpColPanel::Button() const { return Button_; }

void TExpColPanel::SetArrowsColor(const QColor& color) {
  if (color == ArrowsColor_) return;
  ArrowsColor_ = color;
  DrawArrows();
}

// While folded, the new size is only remembered; the next unfolding applies it.
void TExpColPanel::SetLargHautRef(int size) {
  if (size == LargHautRef_) return;
  LargHautRef_ = size;
  if (PanelState_ == psExpanded) SetSizeAlong(size);
}

// With just two states, a differing state is reached by one toggle. Setting the current state does
// nothing and emits no signal.
void TExpColPanel::SetPanelState(TPanelState state) {
  if (state != PanelState_) TogglePanel();
}

// Set the alignment before sizing the panel: SetSizeAlong() picks height or width by the alignment
// of that moment, and no size is applied again here.
void TExpColPanel::SetAlign(TAlign align) {
  if (align == Align_) return;
  Align_ = align;
  LayoutParts();
}

int TExpColPanel::SizeAlong() const { return FoldsHeight() ? height() : width(); }

void TExpColPanel::SetSizeAlong(int size) {
  size = std::max(0, size);
  if (FoldsHeight())
    setFixedHeight(size);
  else
    setFixedWidth(size);
  // A hidden widget gets its resize event only when shown.
  LayoutParts();
}

void TExpColPanel::TogglePanel() {
  if (PanelState_ == psCollapsed) {
    // The state must change before the size, because SetSizeAlong() ends by drawing the arrow from
    // PanelState_. The signal comes last, so a handler finds the children already shown and can
    // hide some again.
    PanelState_ = psExpanded;
    SetSizeAlong(LargHautRef_);
    ShowPanelChildren(true);
    emit OnExpanded(this);
  } else {
    PanelState_ = psCollapsed;
    SetSizeAlong(kStrip);
    ShowPanelChildren(false);
    emit OnCollapsed(this);
  }
}

void TExpColPanel::ShowPanelChildren(bool visible) {
  // Direct children are enough, since deeper widgets disappear and return with their parent.
  // Dialogs and other windows parented to the panel are skipped below.
  const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    if (child == Bevel_ || child == Button_ || child->isWindow()) continue;
    if (child->property(kKeepProperty).toBool()) continue;
    child->setVisible(visible);
  }
}

void TExpColPanel::KeepOutOfFolding(QWidget* child, bool keep) {
  if (child) child->setProperty(kKeepProperty, keep);
}

QImage TExpColPanel::ArrowGlyph(TAlign align, TPanelState state, const QColor& arrows,
                                const QColor& face) {
  QImage img(kGlyphSize, kGlyphSize, QImage::Format_RGB32);
  img.fill(face);
  const QRgb pen = arrows.rgb();
  // The cross fills column 2 and row 2. A bar of three pixels next to one tip turns it into an
  // arrow head: for an expanded alTop panel, row 1 under the tip at (2, 0) points up, and row 3
  // points down once folded.
  for (int i = 0; i < kGlyphSize; ++i) {
    img.setPixel(2, i, pen);
    img.setPixel(i, 2, pen);
  }
  const bool expanded = state == psExpanded;
  int row = -1;
  int column = -1;
  switch (align) {
    case alTop: row = expanded ? 1 : 3; break;
    case alBottom: row = expanded ? 3 : 1; break;
    case alLeft: column = expanded ? 1 : 3; break;
    case alRight: column = expanded ? 3 : 1; break;
    case alNone:
    case alClient: break;
  }
  for (int i = 1; i <= 3; ++i) {
    if (row >= 0) img.setPixel(i, row, pen);
    if (column >= 0) img.setPixel(column, i, pen);
  }
  return img;
}

void TExpColPanel::DrawArrows() {
  // The glyph is opaque, with the button's face colour painted in, so it has to be made again when
  // the palette changes.
  Glyph_ = ArrowGlyph(Align_, PanelState_, ArrowsColor_, palette().color(QPalette::Button));
  Button_->SetGlyph(Glyph_);
}

void TExpColPanel::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) DrawArrows();  // the face colour
}

void TExpColPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayoutParts();
}

void TExpColPanel::LayoutParts() {
  const int w = width();
  const int h = height();
  // This thickness lasts only for alNone and alClient; the other alignments set the whole geometry
  // below.
  if (FoldsHeight())
    Bevel_->resize(Bevel_->width(), kStrip);
  else
    Bevel_->resize(kStrip, Bevel_->height());
  switch (Align_) {
    case alTop:
      Bevel_->SetShape(TExpColBevel::BottomLine);
      // The strip follows the moving edge: at height 200 it starts at y 191, and folded to 9 it
      // starts at 0 and fills the panel.
      Bevel_->setGeometry(0, h - kStrip, w, kStrip);
      Button_->move(0, h - kStrip);
      setContentsMargins(0, 0, 0, kStrip);
      break;
    case alBottom:
      Bevel_->SetShape(TExpColBevel::TopLine);
      Bevel_->setGeometry(0, 0, w, kStrip);
      Button_->move(0, 0);
      setContentsMargins(0, kStrip, 0, 0);
      break;
    case alLeft:
      Bevel_->SetShape(TExpColBevel::RightLine);
      Bevel_->setGeometry(w - kStrip, 0, kStrip, h);
      Button_->move(w - kStrip, 0);
      setContentsMargins(0, 0, kStrip, 0);
      break;
    case alRight:
      Bevel_->SetShape(TExpColBevel::LeftLine);
      Bevel_->setGeometry(0, 0, kStrip, h);
      Button_->move(0, 0);
      setContentsMargins(kStrip, 0, 0, 0);
      break;
    case alNone:
    case alClient: setContentsMargins(0, 0, 0, 0); break;
  }
  DrawArrows();
}

}  // namespace qfb
