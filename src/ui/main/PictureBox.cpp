/*
 * Finds and orders the picture controls of a message by searching the widget's own children, so no
 * separate list has to follow their creation or deletion. What counts is the picture index, not
 * the order of the children.
 */
#include "ui/main/PictureBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "image/ImageGeometry.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"
#include "ui/main/PanelControls.h"

namespace qfb {

TPictureBox::TPictureBox(QWidget* parent, int messageIndex)
    : QWidget(parent), MessageIndex_(messageIndex) {}

// One comparison serves both ends: with last true a greater index replaces best, with last false
// an index that is not greater does. Indexes 2, 0 and 5 give 5 or 0.
TPictureControl* TPictureBox::EndPicture(bool last) const {
  TPictureControl* best = nullptr;
  for (QObject* o : children())
    if (auto* c = qobject_cast<TPictureControl*>(o))
      if (!best || (c->PictureIndex() > best->PictureIndex()) == last) best = c;
  return best;
}

TPictureControl* TPictureBox::Picture(int k) const {
  for (QObject* o : children())
    if (auto* c = qobject_cast<TPictureControl*>(o); c && c->PictureIndex() == k) return c;
  return nullptr;
}

void TPictureBox::OrderTabs() {
  std::vector<TPictureControl*> pictures;
  for (QObject* o : children())
    if (auto* c = qobject_cast<TPictureControl*>(o)) pictures.push_back(c);
  std::sort(pictures.begin(), pictures.end(),
            [](const TPictureControl* a, const TPictureControl* b) {
              return a->PictureIndex() < b->PictureIndex();
            });
  // Tab order is chained pair by pair, so the pictures must be sorted first; with fewer than two
  // nothing changes.
  for (std::size_t n = 1; n < pictures.size(); ++n)
    QWidget::setTabOrder(pictures[n - 1], pictures[n]);
}

void TPictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), ToQColor(kPictureBoxColour));
}

}  // namespace qfb
