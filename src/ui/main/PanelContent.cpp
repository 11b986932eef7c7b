/*
 * Keeps the geometry and the lookup tables of a long column of message blocks. SetHeights comes
 * first, as it makes the chunk widgets that NewBlock puts blocks in; SetControls then files a
 * block's controls by index. SetBuiltHeight only notes a changed height, and Relayout later moves
 * what lies below it. Block tops are running sums worked out on demand. When the content moves, is
 * shown or its viewport changes size, ViewMoved goes out and nearby chunks are shown.
 */
#include "ui/main/PanelContent.h"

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

TPanelContent::TPanelContent(int messageCount) {
  const auto n = static_cast<size_t>(std::max(messageCount, 0));
  Blocks_.assign(n, nullptr);
  Authors_.assign(n, nullptr);
  Dates_.assign(n, nullptr);
  Titles_.assign(n, nullptr);
  TextBoxes_.assign(n, nullptr);
  Boxes_.assign(n, nullptr);
  Separators_.assign(n, nullptr);
  Heights_.assign(n, 0);
  // One entry more than there are blocks, the last being the content's height. UpdateTops never
  // writes entry 0, so the top margin stays the base of every sum.
  Tops_.assign(n + 1, kTopMargin);
}

void TPanelContent::SetHeights(std::vector<int> heights, int width) {
  heights.resize(Heights_.size());
  Heights_ = std::move(heights);
  TopsValid_ = 0;
  // Rounds up: 70 messages give (70 + 31) / 32 = 3 chunks, the last holding 6.
  const size_t chunks = (Heights_.size() + kChunkMessages - 1) / kChunkMessages;
  while (Chunks_.size() < chunks) {
    auto* chunk = new QWidget(this);
    chunk->hide();  // until it comes into view
    Chunks_.push_back(chunk);
  }
  resize(width, Top(MessageCount()));
  FirstMoved_ = 0;
  Relayout();
}

// Sums on from the last valid top: heights 100 and 50 give tops 8, 108 and 158.
void TPanelContent::UpdateTops(int from) const {
  const int n = static_cast<int>(Heights_.size());
  for (int i = std::max(from, 0); i < n; ++i)
    Tops_[static_cast<size_t>(i) + 1] =
        Tops_[static_cast<size_t>(i)] + Heights_[static_cast<size_t>(i)];
  TopsValid_ = n + 1;
}

int TPanelContent::Top(int i) const {
  i = std::clamp(i, 0, MessageCount());
  if (i >= TopsValid_) UpdateTops(TopsValid_ - 1);
  return Tops_[static_cast<size_t>(i)];
}

int TPanelContent::BlockAt(int y) const {
  const int n = MessageCount();
  if (n == 0) return -1;
  // Brings every top up to date before the binary search, which reads Tops_ directly. With tops 8,
  // 108 and 158, y = 120 gives block 1, and y = 3 gives -1, clamped to block 0.
  Top(n);
  auto it = std::upper_bound(Tops_.begin(), Tops_.begin() + n, y);
  return std::clamp(static_cast<int>(it - Tops_.begin()) - 1, 0, n - 1);
}

std::pair<int, int> TPanelContent::BlocksIn(int top, int bottom) const {
  const int n = MessageCount();
  if (n == 0 || bottom < Top(0) || top >= Top(n)) return {0, -1};
  return {BlockAt(top), BlockAt(bottom)};
}

QWidget* TPanelContent::NewBlock(int i) {
  if (i < 0 || i >= MessageCount()) return nullptr;
  const size_t c = static_cast<size_t>(i / kChunkMessages);
  auto* block = new QWidget(Chunks_[c]);
  // Tops count from the content, but a child's position counts from its chunk. Nothing here shows
  // the block: in a chunk already visible, Qt leaves a new child hidden until it is shown.
  block->move(0, Top(i) - ChunkTop(c));
  block->resize(width(), Heights_[static_cast<size_t>(i)] + 4);
  Blocks_[static_cast<size_t>(i)] = block;
  return block;
}

void TPanelContent::SetBuiltHeight(int i, int height) {
  if (i < 0 || i >= MessageCount()) return;
  QWidget* block = Blocks_[static_cast<size_t>(i)];
  // Its separator's frame reaches 4 pixels into the next block.
  if (block) block->resize(width(), height + 4);
  if (Heights_[static_cast<size_t>(i)] == height) return;
  Heights_[static_cast<size_t>(i)] = height;
  // Block i keeps its own top; those after it are stale. Nothing moves until Relayout, so several
  // heights can be set for one pass.
  TopsValid_ = std::min(TopsValid_, i + 1);
  FirstMoved_ = std::min(FirstMoved_, i + 1);
}

void TPanelContent::Relayout() {
  const int n = MessageCount();
  // The last line sets FirstMoved_ to n + 1, which means that nothing is waiting to be moved.
  if (FirstMoved_ > n) return;
  const int total = Top(n);
  if (height() != total) resize(width(), total);
  for (size_t c = static_cast<size_t>(FirstMoved_ / kChunkMessages); c < Chunks_.size(); ++c) {
    const int first = static_cast<int>(c) * kChunkMessages;
    const int last = std::min(first + kChunkMessages, n);
    const int top = ChunkTop(c);
    // A widget clips its children, so a chunk with others after it reaches 8 pixels past its last
    // block, which is itself 4 pixels taller than its height.
    Chunks_[c]->setGeometry(0, top, width(), std::max(Top(last) + (last < n ? 8 : 0) - top, 1));
    for (int i = std::max(first, FirstMoved_); i < last; ++i)
      if (QWidget* block = Blocks_[static_cast<size_t>(i)]) block->move(0, Top(i) - top);
  }
  if (Disc)
    for (int i = std::max(FirstMoved_, 1); i < n && i < static_cast<int>(Disc->Messages.size());
         ++i)
      Disc->Messages[static_cast<size_t>(i)]->PanelTop = Top(i);
  // Message 0 is recorded at 0, not at its block's top, so that its position takes in the top
  // margin.
  if (Disc && FirstMoved_ == 0 && !Disc->Messages.empty()) Disc->Messages[0]->PanelTop = 0;
  FirstMoved_ = n + 1;
}

void TPanelContent::RevealVisible() {
  QWidget* view = parentWidget();
  if (!view || !isVisible()) return;
  // A page above and below as well, so that paging does not wait.
  const int h = view->height();
  // The scrolled content has a negative y: at y = -1000 in a view 600 high, chunks that meet 400
  // to 2200 are shown. Chunks shown once are not hidden again here.
  const int top = -y() - h, bottom = -y() + 2 * h;
  for (size_t c = 0; c < Chunks_.size(); ++c) {
    const int first = static_cast<int>(c) * kChunkMessages;
    if (ChunkTop(c) > bottom) break;
    if (Top(std::min(first + kChunkMessages, MessageCount())) + 8 < top) continue;
    if (Chunks_[c]->isHidden()) Chunks_[c]->show();
  }
}

void TPanelContent::AnnounceNear(int first, int last) {
  if (Near_ == std::make_pair(first, last)) return;
  // Stored before the signal, so that a slot calling Near() reads the new range.
  Near_ = {first, last};
  emit NearChanged(first, last);
}

// Links the box's first picture behind the last one above it, then lets the box order its own.
// With no picture above, it looks for the first one below and walks back along the focus chain,
// past this box's own controls, to the widget to follow. If there is none, only the box's own
// order is set.
void TPanelContent::OrderTab(TPictureControl* c) const {
  auto* box = qobject_cast<TPictureBox*>(c->parentWidget());
  if (!box) return;
  const int i = box->MessageIndex();
  // The last picture of the nearest box above that has one.
  TPictureControl* before = nullptr;
  for (int j = i - 1; j >= 0 && !before; --j)
    if (const TPictureBox* b = PictureBox(j)) before = b->LastPicture();
  TPictureControl* first = box->FirstPicture();
  if (!before) {
    TPictureControl* after = nullptr;
    for (int j = i + 1; j < MessageCount() && !after; ++j)
      if (const TPictureBox* b = PictureBox(j)) after = b->FirstPicture();
    if (!after) {
      box->OrderTabs();
      return;
    }
    QWidget* w = after->previousInFocusChain();
    while (w && w != after && w->parentWidget() == box) w = w->previousInFocusChain();
    if (!w || w == after) {
      box->OrderTabs();
      return;
    }
    QWidget::setTabOrder(w, first);
  } else {
    QWidget::setTabOrder(before, first);
  }
  box->OrderTabs();
}

void TPanelContent::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Sent before the reveal, so that directly connected slots can build blocks before their chunk
  // is shown.
  emit ViewMoved();
  RevealVisible();
}

void TPanelContent::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The viewport's resizes reach this widget only through an event filter, which must follow it to
  // a new parent.
  if (parentWidget() != Watched_) {
    if (Watched_) Watched_->removeEventFilter(this);
    Watched_ = parentWidget();
    if (Watched_) Watched_->installEventFilter(this);
  }
  emit ViewMoved();
  RevealVisible();
}

bool TPanelContent::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Watched_ && e->type() == QEvent::Resize) {
    emit ViewMoved();
    RevealVisible();
  }
  // The base returns false, so the viewport still handles its own resize.
  return QWidget::eventFilter(watched, e);
}

void TPanelContent::SetControls(int i, TPanelLabel* author, TPanelLabel* date, TPanelLabel* title,
                                TMessageTextBox* text, TPictureBox* box,
                                TSeparatorLine* separator) {
  if (i < 0 || i >= MessageCount()) return;
  const auto k = static_cast<size_t>(i);
  Authors_[k] = author;
  Dates_[k] = date;
  Titles_[k] = title;
  TextBoxes_[k] = text;
  Boxes_[k] = box;
  Separators_[k] = separator;
}

TPanelContent* TPanelContent::Of(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* content = qobject_cast<TPanelContent*>(w)) return content;
  return nullptr;
}

QWidget* TPanelContent::FindControl(const QString& name) const {
  static const struct {
    const char* Prefix;
    int Kind;
  } kinds[] = {{"stAuteur", 0}, {"stTitre", 1}, {"mmTexte", 2}, {"sbImage", 3}};
  for (const auto& k : kinds) {
    const QLatin1String prefix(k.Prefix);
    if (!name.startsWith(prefix)) continue;
    bool ok = false;
    const int i = name.mid(prefix.size()).toInt(&ok);
    // The number must read back exactly: "mmTexte12" gives text box 12, while "mmTexte012" is
    // refused. An index outside the messages passes here but gives null from the lookup.
    if (!ok || name.mid(prefix.size()) != QString::number(i)) return nullptr;
    switch (k.Kind) {
      case 0: return AuthorLabel(i);
      case 1: return TitleBar(i);
      case 2: return TextBox(i);
      default: return PictureBox(i);
    }
  }
  return nullptr;
}

}  // namespace qfb
