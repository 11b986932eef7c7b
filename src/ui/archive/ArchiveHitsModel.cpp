/*
 * Holds the hits of an archive search as table rows and draws their extracts with the found words
 * in bold. When the view calls fetchMore, MoreWanted carries the count of rows held as the next
 * offset, and the owner replies with Append. Complete_ and Asking_ gate that loop, and both Append
 * and Clear end the waiting. For the extract, MarkedExtract builds escaped rich text, data returns
 * it under kMarkedRole, and the delegate paints it.
 */
#include "ui/archive/ArchiveHitsModel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

#include "text/DateTime.h"
#include "ui/common/QtText.h"

namespace qfb {

namespace {

// Day first and zero-padded, as in 05/03/2004 09:07; the seconds are dropped.
QString ShortDate(TDateTime t) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(t, y, mo, d);
  DecodeTime(t, h, mi, s, ms);
  return QStringLiteral("%1/%2/%3 %4:%5")
      .arg(d, 2, 10, QLatin1Char('0'))
      .arg(mo, 2, 10, QLatin1Char('0'))
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(mi, 2, 10, QLatin1Char('0'));
}

// One line in the grid: the message's line breaks read as spaces.
QString OneLine(QString s) {
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

}  // namespace

// Marks are byte positions in the extract, so it is cut before the conversion to QString, and each
// piece is escaped on its own so that only the bold tags stay markup. In "un chat noir" the mark
// 3, 4 puts "chat" between the tags.
QString MarkedExtract(const TArchiveHit& hit) {
  QString out;
  int pos = 0;
  const int size = static_cast<int>(hit.Extract.size());
  auto plain = [&](int from, int to) {
    if (to > from) out += OneLine(ToQ(hit.Extract.substr(from, to - from))).toHtmlEscaped();
  };
  for (const auto& [start, length] : hit.Bold) {
    // Marks out of order or past the end are shown as plain text.
    if (start < pos || length <= 0 || start + length > size) continue;
    plain(pos, start);
    out += QStringLiteral("<b>");
    plain(start, start + length);
    out += QStringLiteral("</b>");
    pos = start + length;
  }
  plain(pos, size);
  return out;
}

TArchiveHitsModel::TArchiveHitsModel(std::map<std::string, QString> forumNames, QObject* parent)
    : QAbstractTableModel(parent), ForumNames_(std::move(forumNames)) {}

int TArchiveHitsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Hits_.size());
}

int TArchiveHitsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TArchiveHitsModel::data(const QModelIndex& index, int role) const {
  const TArchiveHit* h = Hit(index.row());
  if (!h) return {};
  if (role == kMarkedRole) return MarkedExtract(*h);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kDate: return ShortDate(h->Date);
    case kForum: {
      const auto it = ForumNames_.find(h->Forum);
      return it != ForumNames_.end() ? it->second : ToQ(h->Forum);
    }
    case kDiscussion: return ToQ(h->Title);
    case kAuthor: return ToQ(h->Author);
    case kExtract: return OneLine(ToQ(h->Extract));
    default: return {};
  }
}

QVariant TArchiveHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kDate: return QStringLiteral("Date");
    case kForum: return QStringLiteral("Forum");
    case kDiscussion: return QStringLiteral("Discussion");
    case kAuthor: return QStringLiteral("Auteur");
    case kExtract: return QStringLiteral("Extrait");
    default: return {};
  }
}

bool TArchiveHitsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !Complete_ && !Asking_;
}

void TArchiveHitsModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // Set before the signal, so that further calls from the view while the page is on its way ask
  // for nothing.
  Asking_ = true;
  emit MoreWanted(static_cast<int>(Hits_.size()));
}

void TArchiveHitsModel::Clear() {
  beginResetModel();
  Hits_.clear();
  // An empty model counts as complete, so the view asks for nothing until a first page has
  // arrived.
  Complete_ = true;
  Asking_ = false;
  endResetModel();
}

void TArchiveHitsModel::Append(std::vector<TArchiveHit> hits, bool full) {
  // Both flags are settled before the rows go in, since the view may ask again as soon as it
  // learns of them.
  Asking_ = false;
  Complete_ = !full;
  // The last row given below is inclusive: 2 hits after 3 held are rows 3 to 4. An empty page
  // would put the last row before the first, so it leaves early.
  if (hits.empty()) return;
  const int first = static_cast<int>(Hits_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(hits.size()) - 1);
  for (TArchiveHit& h : hits) Hits_.push_back(std::move(h));
  endInsertRows();
}

// The pointer is into Hits_ and holds only until the next Append or Clear.
const TArchiveHit* TArchiveHitsModel::Hit(int row) const {
  return row >= 0 && row < static_cast<int>(Hits_.size()) ? &Hits_[row] : nullptr;
}

void TMarkedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  initStyleOption(&o, index);
  const QString marked = index.data(TArchiveHitsModel::kMarkedRole).toString();
  // The cell without its text, then the text with its bold words.
  o.text.clear();
  QStyle* style = o.widget ? o.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
  QTextDocument doc;
  doc.setDefaultFont(o.font);
  doc.setDocumentMargin(0);
  doc.setHtml(marked);
  const QRect area =
      style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget).adjusted(2, 0, -2, 0);
  painter->save();
  painter->setClipRect(area);
  painter->translate(area.left(), area.top() + (area.height() - doc.size().height()) / 2);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = o.palette;
  const bool selected = o.state & QStyle::State_Selected;
  // The layout takes its text colour from this palette, so a selected row needs the highlighted
  // colour put in as plain Text.
  context.palette.setColor(QPalette::Text,
                           o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  doc.documentLayout()->draw(painter, context);
  painter->restore();
}

}  // namespace qfb
