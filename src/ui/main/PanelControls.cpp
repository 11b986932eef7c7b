#include "ui/main/PanelControls.h"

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

namespace qfb {

// ---- Decisions ----

std::vector<int> SegmentStarts(const std::vector<TEnrTexte>& texts) {
  std::vector<int> starts;
  starts.reserve(texts.size());
  int offset = 0;
  for (const TEnrTexte& t : texts) {
    starts.push_back(offset);
    offset += static_cast<int>(t.Text.size()) + 2;
  }
  return starts;
}

int DisplayLineAt(int y, int lineHeight, int lineCount) {
  if (lineHeight <= 0 || y < 0) return -1;
  const int d = y / lineHeight;
  return d < lineCount ? d : -1;
}

int SegmentOfLine(const std::vector<TEnrTexte>& texts, int d) {
  for (size_t s = 0; s < texts.size(); ++s)
    if (texts[s].FirstLine <= d && d <= texts[s].LastLine) return static_cast<int>(s);
  return -1;
}

int LinkAtIndex(const std::vector<TEnrLien>& links, int index) {
  for (size_t l = 0; l < links.size(); ++l)
    if (links[l].Start <= index && index <= links[l].Start + links[l].Length - 1)
      return static_cast<int>(l);
  return -1;
}

int EstimatedLines(int chars, double lineWidth, double averageWidth, double maxWidth) {
  if (chars <= 0 || lineWidth <= 0 || chars * maxWidth <= lineWidth) return 1;
  // Wrapping at word boundaries leaves the end of most lines empty.
  constexpr double kWrapLoss = 1.1;
  return std::max(1, static_cast<int>(std::ceil(chars * averageWidth * kWrapLoss / lineWidth)));
}

// ---- Controls ----

TPanelLabel::TPanelLabel(QWidget* parent, const QString& text, const QFont& font,
                         const QColor& textColour, const QColor& background)
    : QWidget(parent), Text_(text), Font_(font), TextColour_(textColour), Background_(background) {}

void TPanelLabel::AutoSize(const QFontMetrics& fm) {
  resize(fm.horizontalAdvance(Text_), fm.height());
}

void TPanelLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (Background_.isValid()) p.fillRect(rect(), Background_);
  p.setFont(Font_);
  p.setPen(TextColour_);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text_);
  if (NewMark_) {
    const int d = std::min(8, height() - 4);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x60, 0x10));
    p.drawEllipse(QRect(width() - d - 4, (height() - d) / 2, d, d));
  }
}

void TPanelLabel::SetNewMark(bool on) {
  if (on == NewMark_) return;
  NewMark_ = on;
  update();
}

TMessageTextBox::TMessageTextBox(QWidget* parent, int tag) : QWidget(parent), Tag_(tag) {
  setMouseTracking(true);
}

TMessageTextBox::~TMessageTextBox() = default;

void TMessageTextBox::Reset(const QFont& font, int lineHeight, const QColor& background) {
  Font_ = font;
  LineHeight_ = lineHeight;
  Background_ = background;
  Paras_.clear();
  Colours_.clear();
  Lines_ = 0;
  TextLength_ = 0;
  SelStart_ = SelLength_ = 0;
  update();
}

void TMessageTextBox::ColourRange(int start, int length, const QColor& colour) {
  if (length > 0) Colours_.push_back({start, length, colour});
}

int TMessageTextBox::AddParagraph(const QString& text, bool quotation) {
  TPara p;
  p.Layout = std::make_unique<QTextLayout>(text, Font_);
  p.Start = TextLength_;
  p.FirstLine = Lines_;
  p.Quotation = quotation;
  LayoutPara(p);
  TextLength_ += static_cast<int>(text.size()) + 2;
  Lines_ += p.Lines;
  Paras_.push_back(std::move(p));
  return Paras_.back().Lines;
}

void TMessageTextBox::LayoutPara(TPara& p) {
  QTextLayout& layout = *p.Layout;
  const int length = static_cast<int>(layout.text().size());
  // Colours of this paragraph, later ranges over earlier ones.
  QList<QTextLayout::FormatRange> formats;
  if (length > 0) {
    std::vector<int> colourOf;
    for (size_t c = 0; c < Colours_.size(); ++c) {
      const int a = std::max(Colours_[c].Start - p.Start, 0);
      const int b = std::min(Colours_[c].Start + Colours_[c].Length - p.Start, length);
      if (a >= b) continue;
      if (colourOf.empty()) colourOf.assign(static_cast<size_t>(length), -1);
      std::fill(colourOf.begin() + a, colourOf.begin() + b, static_cast<int>(c));
    }
    for (int i = 0; i < static_cast<int>(colourOf.size());) {
      int j = i + 1;
      while (j < length && colourOf[static_cast<size_t>(j)] == colourOf[static_cast<size_t>(i)])
        ++j;
      if (colourOf[static_cast<size_t>(i)] >= 0) {
        QTextLayout::FormatRange r;
        r.start = i;
        r.length = j - i;
        r.format.setForeground(
            Colours_[static_cast<size_t>(colourOf[static_cast<size_t>(i)])].Colour);
        formats.append(r);
      }
      i = j;
    }
  }
  if (!formats.isEmpty()) layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const double indent = p.Quotation ? kQuoteIndent : 0;
  const double lineWidth = std::max(1.0, width() - indent);
  int n = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(indent, double(n) * LineHeight_));
    ++n;
  }
  layout.endLayout();
  p.Lines = std::max(n, 1);
}

QString TMessageTextBox::Text() const {
  QString s;
  for (size_t i = 0; i < Paras_.size(); ++i) {
    if (i > 0) s += QStringLiteral("\r\n");
    s += Paras_[i].Layout->text();
  }
  return s;
}

const TMessageTextBox::TPara* TMessageTextBox::ParaOfLine(int d) const {
  if (d < 0 || d >= Lines_) return nullptr;
  auto it = std::upper_bound(Paras_.begin(), Paras_.end(), d,
                             [](int line, const TPara& p) { return line < p.FirstLine; });
  if (it == Paras_.begin()) return nullptr;
  const TPara& p = *(it - 1);
  return d < p.FirstLine + p.Lines ? &p : nullptr;
}

int TMessageTextBox::LineStart(int d) const {
  const TPara* p = ParaOfLine(d);
  if (!p) return -1;
  const QTextLine line = p->Layout->lineAt(d - p->FirstLine);
  return p->Start + (line.isValid() ? line.textStart() : 0);
}

int TMessageTextBox::CharsBefore(int d, double x) const {
  const TPara* p = ParaOfLine(d);
  if (!p || x < 0) return -1;
  const QTextLine line = p->Layout->lineAt(d - p->FirstLine);
  if (!line.isValid() || x >= line.naturalTextWidth()) return -1;
  const int pos = line.xToCursor(x + line.x(), QTextLine::CursorOnCharacter);
  return std::clamp(pos - line.textStart(), 0, std::max(line.textLength() - 1, 0));
}

QRectF TMessageTextBox::LineRect(int d) const {
  const TPara* p = ParaOfLine(d);
  if (!p) return {};
  const QTextLine line = p->Layout->lineAt(d - p->FirstLine);
  if (!line.isValid()) return {};
  return QRectF(line.x(), double(d) * LineHeight_, line.naturalTextWidth(), LineHeight_);
}

void TMessageTextBox::SetSelection(int start, int length) {
  start = std::max(start, 0);
  length = std::max(length, 0);
  if (start == SelStart_ && length == SelLength_) return;
  SelStart_ = start;
  SelLength_ = length;
  update();
}

void TMessageTextBox::SelectChars(int start, int length) {
  SetSelection(start, length);
  repaint();
}

void TMessageTextBox::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  const QRect area = e->rect();
  painter.fillRect(area, Background_);
  if (LineHeight_ <= 0) return;
  painter.setPen(palette().color(QPalette::Text));
  const int first = std::max(area.top() / LineHeight_, 0);
  const int last = area.bottom() / LineHeight_;
  for (const TPara& p : Paras_) {
    if (p.FirstLine + p.Lines <= first) continue;
    if (p.FirstLine > last) break;
    QList<QTextLayout::FormatRange> selection;
    const int length = static_cast<int>(p.Layout->text().size());
    const int a = std::max(SelStart_ - p.Start, 0);
    const int b = std::min(SelStart_ + SelLength_ - p.Start, length);
    if (SelLength_ > 0 && a < b) {
      QTextLayout::FormatRange r;
      r.start = a;
      r.length = b - a;
      r.format.setBackground(palette().brush(QPalette::Highlight));
      r.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(r);
    }
    p.Layout->draw(&painter, QPointF(0, double(p.FirstLine) * LineHeight_), selection);
  }
}

void TMessageTextBox::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) OnMouseMove(this, e);
}

void TMessageTextBox::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(this, e);
}

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {}

void TPictureView::SetPicture(QImage image) {
  Image_ = std::move(image);
  Placeholder_ = false;
  Label_.clear();
  resize(Image_.size());
  update();
}

void TPictureView::DropPicture() {
  Image_ = QImage();
  update();
}

void TPictureView::SetPlaceholder(const QString& label, int maxLH) {
  Image_ = QImage();
  Placeholder_ = true;
  Label_ = label;
  MaxLH_ = std::max(maxLH, 1);
  resize(MaxLH_, MaxLH_);
  update();
}

void TPictureView::PaintPlaceholder(QPainter& p) const {
  p.fillRect(QRect(0, 0, MaxLH_, MaxLH_), Qt::white);
  p.setFont(font());
  p.setPen(Qt::black);
  const QFontMetrics fm(font());
  const TPoint at = PlaceholderLabelPos(fm.horizontalAdvance(Label_), fm.height(), MaxLH_);
  p.drawText(at.X, at.Y + fm.ascent(), Label_);
}

QImage TPictureView::Picture() const {
  if (!Placeholder_) return Image_;
  QImage drawn(MaxLH_, MaxLH_, QImage::Format_RGB32);
  QPainter p(&drawn);
  PaintPlaceholder(p);
  return drawn;
}

void TPictureView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (Placeholder_)
    PaintPlaceholder(p);
  else
    p.drawImage(e->rect().topLeft(), Image_, e->rect());
}

TPictureControl::TPictureControl(QWidget* box, int messageIndex, int pictureIndex)
    : TPictureView(box), MessageIndex_(messageIndex), PictureIndex_(pictureIndex) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void TPictureControl::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnClick)
    OnClick(this, Qt::NoModifier);
  else if ((key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier))) &&
           OnMenu)
    OnMenu(this, mapToGlobal(rect().center()));
}

void TPictureControl::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Menu ||
      (key == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)))
    KeyDown(key, e->modifiers());
  else
    TPictureView::keyPressEvent(e);
}

void TPictureControl::focusInEvent(QFocusEvent* e) {
  TPictureView::focusInEvent(e);
  // Tab may land on a picture below the visible part of the panel; a click
  // leaves the panel where it is.
  const bool tabbed = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  for (QWidget* w = tabbed ? parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->ensureWidgetVisible(this, 8, 8);
      break;
    }
  update();
}

void TPictureControl::focusOutEvent(QFocusEvent* e) {
  TPictureView::focusOutEvent(e);
  update();
}

void TPictureControl::paintEvent(QPaintEvent* e) {
  TPictureView::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void TPictureControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && OnClick) OnClick(this, e->modifiers());
}

void TPictureControl::contextMenuEvent(QContextMenuEvent* e) {
  if (OnMenu) OnMenu(this, e->globalPos());
}

TPictureBox::TPictureBox(QWidget* parent, int messageIndex)
    : QWidget(parent), MessageIndex_(messageIndex) {}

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
  for (std::size_t n = 1; n < pictures.size(); ++n)
    QWidget::setTabOrder(pictures[n - 1], pictures[n]);
}

void TPictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), ToQColor(kPictureBoxColour));
}

TSeparatorLine::TSeparatorLine(QWidget* parent) : QWidget(parent) {}

void TSeparatorLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, 0, width() - 1, 0);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 1, width() - 1, 1);
}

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
  Tops_.assign(n + 1, kTopMargin);
}

void TPanelContent::SetHeights(std::vector<int> heights, int width) {
  heights.resize(Heights_.size());
  Heights_ = std::move(heights);
  TopsValid_ = 0;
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
  TopsValid_ = std::min(TopsValid_, i + 1);
  FirstMoved_ = std::min(FirstMoved_, i + 1);
}

void TPanelContent::Relayout() {
  const int n = MessageCount();
  if (FirstMoved_ > n) return;
  const int total = Top(n);
  if (height() != total) resize(width(), total);
  for (size_t c = static_cast<size_t>(FirstMoved_ / kChunkMessages); c < Chunks_.size(); ++c) {
    const int first = static_cast<int>(c) * kChunkMessages;
    const int last = std::min(first + kChunkMessages, n);
    const int top = ChunkTop(c);
    Chunks_[c]->setGeometry(0, top, width(), std::max(Top(last) + (last < n ? 8 : 0) - top, 1));
    for (int i = std::max(first, FirstMoved_); i < last; ++i)
      if (QWidget* block = Blocks_[static_cast<size_t>(i)]) block->move(0, Top(i) - top);
  }
  if (Disc)
    for (int i = std::max(FirstMoved_, 1); i < n && i < static_cast<int>(Disc->Messages.size());
         ++i)
      Disc->Messages[static_cast<size_t>(i)]->PanelTop = Top(i);
  if (Disc && FirstMoved_ == 0 && !Disc->Messages.empty()) Disc->Messages[0]->PanelTop = 0;
  FirstMoved_ = n + 1;
}

void TPanelContent::RevealVisible() {
  QWidget* view = parentWidget();
  if (!view || !isVisible()) return;
  // A page above and below as well, so that paging does not wait.
  const int h = view->height();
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
  Near_ = {first, last};
  emit NearChanged(first, last);
}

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
  emit ViewMoved();
  RevealVisible();
}

void TPanelContent::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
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
