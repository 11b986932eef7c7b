/*
 * Implements a tab widget that draws the inside of its own tabs, with an optional picture beside
 * each caption. The tab bar sizes the tabs and paints their native shape, then calls back
 * DrawTab(), which takes positions and colours from TabDrawing() and paints them. SetImageList()
 * only stores the pictures; PrepareTabImages() must follow it to rebuild the masked bitmaps, which
 * DrawTab() prefers over the stored images.
 */
#include "ui/controls/ImagesPageControl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>

namespace qfb {

namespace {

constexpr int kTabPadding = 6;  // on each side of a caption, as the native tabs leave

// Sizes each tab by its caption (plus the widening) and hands the drawing
// of each tab's inside to the page control.
class TImagesTabBar final : public QTabBar {
 public:
  explicit TImagesTabBar(TImagesPageControl* owner) : QTabBar(owner), Owner_(owner) {
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setDrawBase(false);
  }

  // A change of what sizes the tabs: have them laid out again.
  void Relayout() {
    // The texts stay the same; setting them makes QTabBar ask for the tab sizes again.
    for (int i = 0; i < count(); ++i) setTabText(i, tabText(i));
  }

 protected:
  QSize tabSizeHint(int index) const override {
    const bool vertical = Owner_->Vertical();
    // The font measured here must be the one DrawTab() paints with, or captions would be cut off
    // or leave gaps.
    const QFontMetrics fm(vertical ? Owner_->VerticalFont() : font());
    int length = fm.horizontalAdvance(tabText(index)) + 2 * kTabPadding;
    if (Owner_->TabWidened(index))
      length += fm.horizontalAdvance(QLatin1String(TImagesPageControl::kWidening));
    // The caption of a vertical tab runs along its height, so length and thickness change places.
    // A caption 40 pixels wide gives a length of 40 + 12 = 52 before any widening.
    if (vertical) return {std::max(TImagesPageControl::kTabHeight, fm.height() + 8), length};
    return {length, TImagesPageControl::kTabHeight};
  }
  // With the minimum equal to the wanted size, tabs do not shrink when room is short; the scroll
  // buttons take over.
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    const int selected = currentIndex();
    for (int i = 0; i < count(); ++i)
      if (i != selected) PaintTab(p, i);
    if (selected >= 0) PaintTab(p, selected);  // last: it overlaps its neighbours
  }

 private:
  void PaintTab(QStylePainter& p, int index) {
    QStyleOptionTab opt;
    initStyleOption(&opt, index);
    // DrawTab() supplies the caption and picture, so the style gets neither.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_TabBarTabShape, opt);
    // DrawTab() moves and rotates the painter for vertical tabs; without the restore, the next tab
    // would be drawn in the turned coordinates.
    p.save();
    // The two-pixel inset keeps DrawTab()'s background fill off the border the style has just
    // drawn.
    Owner_->DrawTab(p, index, opt.rect.adjusted(2, 2, -2, -2));
    p.restore();
  }

  TImagesPageControl* Owner_;
};

}  // namespace

TImagesPageControl::TImagesPageControl(QWidget* parent) : QTabWidget(parent) {
  auto* bar = new TImagesTabBar(this);
  // SetVertical() and PrepareTabImages() cast tabBar() to TImagesTabBar without a check, so this
  // bar must stay in place.
  setTabBar(bar);
  CouleurOngletSelect_ = palette().color(QPalette::Highlight);
  VerticalFont_ = font();
  // Reached by a click, not by the Tab key.
  setFocusPolicy(Qt::ClickFocus);
  bar->setFocusPolicy(Qt::ClickFocus);
  // The caption colours follow the selection.
  connect(this, &QTabWidget::currentChanged, this, [this] {
    tabBar()->update();
    update();
  });
}

TImagesPageControl::~TImagesPageControl() = default;

void TImagesPageControl::SetColorerSiOngletSelect(bool on) {
  ColorerSiOngletSelect_ = on;
  tabBar()->update();
}

void TImagesPageControl::SetCouleurOngletSelect(const QColor& colour) {
  CouleurOngletSelect_ = colour;
  tabBar()->update();
}

void TImagesPageControl::SetImageList(std::optional<TImageList> list) {
  ImageList_ = std::move(list);
  tabBar()->update();
}

void TImagesPageControl::SetVertical(bool on) {
  if (on == Vertical_) return;
  // The flag changes before the position, since the tab sizes are computed from it.
  Vertical_ = on;
  setTabPosition(on ? QTabWidget::West : QTabWidget::North);
  static_cast<TImagesTabBar*>(tabBar())->Relayout();
}

void TImagesPageControl::SetOnGetImageIndex(TGetImageIndexEvent handler) {
  OnGetImageIndex_ = std::move(handler);
  tabBar()->update();
}

void TImagesPageControl::PrepareTabImages(bool widen) {
  TabBitmaps_.clear();
  if (ImageList_) {
    const QColor window = palette().color(QPalette::Base);
    for (const QPixmap& image : ImageList_->Images) {
      QPixmap bitmap(ImageList_->ImageSize);
      // Where an image is transparent or smaller than ImageSize, this fill shows. If that includes
      // the bottom-left pixel, the fill colour becomes the transparent one.
      bitmap.fill(window);
      {
        QPainter g(&bitmap);
        g.drawPixmap(0, 0, image);
      }
      // The bottom-left pixel gives the colour that lets the tab show through.
      const QColor key = bitmap.toImage().pixelColor(0, bitmap.height() - 1);
      bitmap.setMask(bitmap.createMaskFromColor(key, Qt::MaskInColor));
      TabBitmaps_.append(bitmap);
    }
    if (widen)
      for (int i = 0; i < count(); ++i) WidenTabText(i);
  }
  if (Vertical_) {
    VerticalFont_ = QApplication::font();
    static_cast<TImagesTabBar*>(tabBar())->Relayout();
  }
}

void TImagesPageControl::WidenTabText(int page) {
  if (page < 0 || page >= count()) return;
  // The widening is a flag on the tab, not extra characters in its text, so repeating the call
  // does not widen it further. It is set first because the new layout reads it.
  tabBar()->setTabData(page, true);
  tabBar()->setTabText(page, tabText(page));  // lays the tabs out again
}

bool TImagesPageControl::TabWidened(int page) const { return tabBar()->tabData(page).toBool(); }

TTabDrawing TImagesPageControl::TabDrawing(int index, const QRect& rect) {
  TTabDrawing d;
  const bool selected = currentIndex() == index;
  if (ImageList_) {
    const int image = OnGetImageIndex_ ? OnGetImageIndex_(this, index, selected) : -1;
    // An index that is negative, past the end of the list or above 255 leaves the tab without a
    // picture.
    if (image >= 0 && image < ImageList_->Images.size() && image <= 255) d.Image = image;
  }
  const int bottom = rect.top() + rect.height();  // one past the last row
  if (d.Image >= 0) {
    // Vertical tabs are filled from the foot upwards. For a rectangle with top 2 and height 80,
    // bottom is 82: the picture starts at y 60 and the caption's foot is at 56, or at 78 without a
    // picture.
    const int y = Vertical_ ? bottom - 22 : rect.top() + 4;
    d.ImageRect = QRect(rect.left() + 4, y, kImageSide, kImageSide);
  }
  if (Vertical_)
    d.CaptionAt = QPoint(rect.left() + 4, d.Image >= 0 ? bottom - 26 : bottom - 4);
  else
    d.CaptionAt = QPoint(rect.left() + 4 + (d.Image >= 0 ? 20 : 0), rect.top() + 4);
  d.CaptionColour = ColorerSiOngletSelect_ && selected ? CouleurOngletSelect_
                                                       : palette().color(QPalette::WindowText);
  return d;
}

void TImagesPageControl::DrawTab(QPainter& painter, int index, const QRect& rect) {
  if (currentIndex() < 0) return;
  const TTabDrawing d = TabDrawing(index, rect);
  const QColor back = palette().color(QPalette::Window);
  painter.fillRect(rect, back);
  if (d.Image >= 0) {
    painter.fillRect(d.ImageRect, back);
    // Until PrepareTabImages() has run, the unmasked image is drawn instead. A picture index is
    // set only when ImageList_ holds a list, so reading it here is valid.
    const QPixmap& picture =
        d.Image < TabBitmaps_.size() ? TabBitmaps_[d.Image] : ImageList_->Images[d.Image];
    painter.drawPixmap(d.ImageRect.topLeft(), picture);
  }
  painter.setPen(d.CaptionColour);
  const QString caption = tabText(index);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
  if (!Vertical_) {
    painter.setFont(tabBar()->font());
    painter.drawText(QRect(d.CaptionAt, QSize(4096, rect.height())), flags, caption);
  } else {
    painter.setFont(VerticalFont_);
    painter.translate(d.CaptionAt);
    painter.rotate(-90);  // the caption runs upwards from its foot
    // In the turned coordinates the rectangle's width runs up the tab and its height lies across
    // it, hence rect.width() as the height. The length of 4096 keeps the rectangle from clipping
    // the caption.
    painter.drawText(QRect(0, 0, 4096, rect.width()), flags, caption);
  }
}

}  // namespace qfb
