/*
 * Shows pictures as a scrolling grid of thumbnails, loaded in the background and kept within a
 * byte budget. One cell number indexes the pictures, authors, thumbnails and states alike. Ask
 * starts loads, Arrived stores each result and DropFar frees thumbnails beyond the budget;
 * ViewMoved asks again for dropped ones that come into view. Cell geometry is worked out from the
 * viewport's width at each call, so it follows every resize.
 */
#include "ui/main/ContactSheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/FetchRunner.h"
#include "ui/main/ThumbnailBudget.h"

namespace qfb {

namespace {
constexpr int kPad = 8;
}

// A starting cell outside the list is brought into it: 12 among 5 pictures becomes 4, and an empty
// list gives 0.
TContactSheet::TContactSheet(QWidget* parent, TPanelContent* panel,
                             std::vector<TPictureRef> pictures, std::vector<QString> authors,
                             const TPictureSetup& setup, int current)
    : QDialog(parent),
      Panel_(panel),
      Pictures_(std::move(pictures)),
      Authors_(std::move(authors)),
      Setup_([&setup] {
        // Decoded at the size of their cells, whatever the panel's.
        TPictureSetup s = setup;
        s.MaxLH = kBox;
        return s;
      }()),
      Thumbs_(Pictures_.size()),
      States_(Pictures_.size(), TState::Asked),
      Budget_(kThumbnailBudget),
      Current_(std::clamp(current, 0, std::max(0, Count() - 1))) {
  setObjectName(QStringLiteral("fmPlanche"));
  setWindowTitle(QStringLiteral("Planche contact - %1 image%2")
                     .arg(Count())
                     .arg(Count() > 1 ? QStringLiteral("s") : QString()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sbSheet = new QScrollArea(this);
  // The grid is sized by Layout, not by the scroll area.
  sbSheet->setWidgetResizable(false);
  sbSheet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pnGrid = new QWidget;
  pnGrid->setObjectName(QStringLiteral("pnPlanche"));
  pnGrid->installEventFilter(this);
  sbSheet->setWidget(pnGrid);
  // The columns follow the viewport's width, known only once laid out.
  sbSheet->viewport()->installEventFilter(this);
  layout->addWidget(sbSheet);
  connect(sbSheet->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ViewMoved(); });
  for (int n = 0; n < Count(); ++n) {
    const TPictureRef& p = Pictures_[static_cast<std::size_t>(n)];
    Index_[{p.I, p.K}] = n;
  }
  const int columns = 6;
  resize(columns * (kBox + 2 * kPad) + sbSheet->verticalScrollBar()->sizeHint().width() + 2,
         4 * (kBox + 2 * kPad + fontMetrics().height()) + 2);
  Layout();

  Loaders_ = std::make_unique<TImageLoaders>();
  // Connected before the first Ask, so that no result is missed.
  connect(Loaders_.get(), &TImageLoaders::PictureReady, this,
          [this](TPanelContent* p, int i, int k, TPictureOutcome outcome, const QImage& thumbnail,
                 const QString&) {
            if (p == Panel_) Arrived(i, k, outcome, thumbnail);
          });
  // The one selected first, then those after it, then those before.
  std::vector<int> cells;
  // Cell 3 of 6 gives the order 3, 4, 5, 0, 1, 2.
  for (int n = Current_; n < Count(); ++n) cells.push_back(n);
  for (int n = 0; n < Current_; ++n) cells.push_back(n);
  Ask(cells);
}

TContactSheet::~TContactSheet() {
  // The loaders must be at rest before the members that Arrived writes to are destroyed.
  if (Loaders_) Loaders_->StopAllAndWait();
}

void TContactSheet::Ask(const std::vector<int>& cells) {
  std::vector<TPictureJob> jobs;
  for (int n : cells) {
    const TPictureRef& p = Pictures_[static_cast<std::size_t>(n)];
    States_[static_cast<std::size_t>(n)] = TState::Asked;
    jobs.push_back({p.I, p.K, p.Url, true, TFetchRunner::RandomSample(4), true});
  }
  Loaders_->StartSome(Panel_, std::move(jobs), Setup_);
}

void TContactSheet::Arrived(int i, int k, TPictureOutcome outcome, const QImage& thumbnail) {
  const auto at = Index_.find({i, k});
  if (at == Index_.end()) return;
  const auto n = static_cast<std::size_t>(at->second);
  if (outcome != TPictureOutcome::Shown || thumbnail.isNull()) {
    // A failed cell is not tried again: ViewMoved looks only for dropped ones.
    States_[n] = TState::Failed;
  } else {
    // Counts the difference, so a second result for a cell is not added twice: 40000 bytes over
    // 30000 add 10000. An empty image counts 0.
    HeldBytes_ += thumbnail.sizeInBytes() - Thumbs_[n].sizeInBytes();
    Thumbs_[n] = thumbnail;
    States_[n] = TState::Held;
    DropFar();
  }
  pnGrid->update(CellRect(at->second));
}

void TContactSheet::SetBudget(std::int64_t bytes) {
  Budget_ = bytes;
  DropFar();
}

void TContactSheet::DropFar() {
  if (HeldBytes_ <= Budget_) return;
  std::vector<THeldThumbnail> held;
  for (int n = 0; n < Count(); ++n)
    if (!Thumbs_[static_cast<std::size_t>(n)].isNull())
      held.push_back({n, 0, Thumbs_[static_cast<std::size_t>(n)].sizeInBytes()});
  const auto [first, last] = Visible();
  // The results are positions in held, hence the step through held[d].I to reach the cell.
  for (std::size_t d : ThumbnailsToDrop(held, first, last, Budget_)) {
    const auto n = static_cast<std::size_t>(held[d].I);
    HeldBytes_ -= held[d].Bytes;
    Thumbs_[n] = QImage();
    States_[n] = TState::Dropped;
  }
}

void TContactSheet::ViewMoved() {
  const auto [first, last] = Visible();
  std::vector<int> again;
  for (int n = std::max(first, 0); n <= last && n < Count(); ++n)
    if (States_[static_cast<std::size_t>(n)] == TState::Dropped) again.push_back(n);
  if (!again.empty()) Ask(again);
}

// At least one column, even in a very narrow viewport: the other geometry functions divide by
// this.
int TContactSheet::Columns() const {
  return std::max(1, sbSheet->viewport()->width() / (kBox + 2 * kPad));
}

// With 6 columns, cell 8 is in column 2 of row 1.
QRect TContactSheet::CellRect(int n) const {
  const int w = kBox + 2 * kPad, h = kBox + 2 * kPad + fontMetrics().height();
  return {n % Columns() * w, n / Columns() * h, w, h};
}

int TContactSheet::CellAt(QPoint p) const {
  const int w = kBox + 2 * kPad, h = kBox + 2 * kPad + fontMetrics().height();
  // The strip right of the last column belongs to no cell; without this test a click there would
  // count as the first cell of the next row.
  if (p.x() < 0 || p.y() < 0 || p.x() >= Columns() * w) return -1;
  const int n = p.y() / h * Columns() + p.x() / w;
  return n < Count() ? n : -1;
}

// Rows partly in view count. With rows 100 high, 6 columns, a scroll of 250 and a viewport of 300,
// the cells are 12 to 35, or fewer if the list ends sooner. An empty list gives a last of -1.
std::pair<int, int> TContactSheet::Visible() const {
  const int h = kBox + 2 * kPad + fontMetrics().height();
  const int top = sbSheet->verticalScrollBar()->value();
  const int bottom = top + sbSheet->viewport()->height();
  const int first = top / h * Columns();
  const int last = std::min(Count() - 1, (bottom + h - 1) / h * Columns() - 1);
  return {first, last};
}

void TContactSheet::Layout() {
  // Rounded up: 7 pictures in 6 columns take 2 rows. The grid is at least as high as the viewport,
  // so its background fills it.
  const int rows = (Count() + Columns() - 1) / Columns();
  const int h = kBox + 2 * kPad + fontMetrics().height();
  pnGrid->resize(sbSheet->viewport()->width(), std::max(rows * h, sbSheet->viewport()->height()));
}

void TContactSheet::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Layout();
  // A new width can move the current cell to another row, so it is scrolled back into view after
  // Layout.
  sbSheet->ensureVisible(CellRect(Current_).center().x(), CellRect(Current_).center().y(), 0,
                         CellRect(Current_).height() / 2);
  ViewMoved();
}

void TContactSheet::SetCurrent(int n) {
  if (Count() == 0) return;
  n = std::clamp(n, 0, Count() - 1);
  // The old cell is repainted too, to remove its highlight. Clamping lets the keys pass -1 or a
  // number past the end.
  pnGrid->update(CellRect(Current_));
  Current_ = n;
  const QRect r = CellRect(n);
  sbSheet->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2);
  pnGrid->update(r);
}

void TContactSheet::Choose() {
  if (Count() == 0) return;
  emit Chosen(Current_);
  close();
}

void TContactSheet::keyPressEvent(QKeyEvent* e) {
  // A page is the number of whole rows in view times the columns, and never less than one row.
  const int page =
      std::max(1, sbSheet->viewport()->height() / (kBox + 2 * kPad + fontMetrics().height())) *
      Columns();
  switch (e->key()) {
    case Qt::Key_Left: SetCurrent(Current_ - 1); break;
    case Qt::Key_Right: SetCurrent(Current_ + 1); break;
    case Qt::Key_Up:
      // Tested here and not left to the clamp, which would send Up from cell 3 of the top row to
      // cell 0.
      if (Current_ >= Columns()) SetCurrent(Current_ - Columns());
      break;
    case Qt::Key_Down:
      if (Current_ + Columns() < Count()) SetCurrent(Current_ + Columns());
      break;
    case Qt::Key_PageUp: SetCurrent(Current_ - page); break;
    case Qt::Key_PageDown: SetCurrent(Current_ + page); break;
    case Qt::Key_Home: SetCurrent(0); break;
    case Qt::Key_End: SetCurrent(Count() - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); break;
    case Qt::Key_Escape:
    case Qt::Key_G: close(); break;
    default: QDialog::keyPressEvent(e); break;
  }
}

bool TContactSheet::eventFilter(QObject* watched, QEvent* e) {
  // The viewport can change size after the dialog's own resize event, so the grid is laid out here
  // as well.
  if (watched == sbSheet->viewport() && e->type() == QEvent::Resize) {
    Layout();
    ViewMoved();
  }
  if (watched != pnGrid) return QDialog::eventFilter(watched, e);
  switch (e->type()) {
    // Painting on pnGrid is allowed here because its paint event is under way; true stops the
    // widget's own handling.
    case QEvent::Paint: Paint(); return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* m = static_cast<QMouseEvent*>(e);
      const int n = CellAt(m->position().toPoint());
      if (n < 0 || m->button() != Qt::LeftButton) return true;
      SetCurrent(n);
      if (e->type() == QEvent::MouseButtonDblClick) Choose();
      return true;
    }
    default: return QDialog::eventFilter(watched, e);
  }
}

void TContactSheet::Paint() {
  QPainter p(pnGrid);
  p.fillRect(pnGrid->rect(), palette().color(QPalette::Base));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect dirty = p.clipBoundingRect().toAlignedRect();
  const auto [first, last] = Visible();
  const int lineHeight = fontMetrics().height();
  for (int n = std::max(first, 0); n <= last; ++n) {
    const QRect cell = CellRect(n);
    // An empty clip is taken as no information, and then all the visible cells are drawn.
    if (!dirty.isEmpty() && !dirty.intersects(cell)) continue;
    if (n == Current_)
      p.fillRect(cell.adjusted(2, 2, -2, -2), palette().color(QPalette::Highlight));
    const QRect box(cell.left() + kPad, cell.top() + kPad, kBox, kBox);
    const auto s = static_cast<std::size_t>(n);
    if (!Thumbs_[s].isNull()) {
      QSize size = Thumbs_[s].size();
      // Larger images are shrunk in proportion; smaller ones keep their size and are centred.
      if (size.width() > kBox || size.height() > kBox) size.scale(kBox, kBox, Qt::KeepAspectRatio);
      const QRect at(box.left() + (kBox - size.width()) / 2, box.top() + (kBox - size.height()) / 2,
                     size.width(), size.height());
      p.drawImage(at, Thumbs_[s]);
    } else {
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(box.adjusted(0, 0, -1, -1));
      p.setPen(palette().color(n == Current_ ? QPalette::HighlightedText : QPalette::Text));
      // Asked and dropped cells share the loading text.
      p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                 States_[s] == TState::Failed ? QStringLiteral("Image non trouvée")
                                              : QStringLiteral("Chargement..."));
    }
    p.setPen(palette().color(n == Current_ ? QPalette::HighlightedText : QPalette::Text));
    const QRect name(cell.left() + kPad / 2, box.bottom() + kPad / 2, cell.width() - kPad,
                     lineHeight);
    p.drawText(name, Qt::AlignCenter,
               fontMetrics().elidedText(Authors_[s], Qt::ElideRight, name.width()));
  }
}

}  // namespace qfb
