/*
 * Presents a forum's discussions to a Qt table view, computing text, colours, fonts and tooltips
 * on each request. The row count is stored apart from the records, so the two can differ, and each
 * cell goes through Disc(), which checks the bounds. After the records change, SetRowCount() makes
 * views start afresh, while Reload() refreshes cells under an unchanged count.
 */
#include "ui/main/DiscModel.h"

#include "forum/Unread.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"
#include "ui/main/GridLook.h"

namespace qfb {

namespace {

// An ignored discussion's row: all its text in grey.
const QColor kIgnoredText(0x98, 0x98, 0x98);

}  // namespace

TDiscModel::TDiscModel(TEnrForum* forum, QObject* parent)
    : QAbstractTableModel(parent), Forum_(forum) {}

// A table's cells have no children, so a valid parent gets zero here and in columnCount.
int TDiscModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows_; }
int TDiscModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

// Null without a forum or beyond its records. If Rows_ is 10 and 8 discussions remain, rows 8 and
// 9 show as empty cells.
const TEnrDisc* TDiscModel::Disc(int row) const {
  if (!Forum_ || row < 0 || row >= static_cast<int>(Forum_->Discs.size())) return nullptr;
  return Forum_->Discs[row].get();
}

QVariant TDiscModel::data(const QModelIndex& index, int role) const {
  const TEnrDisc* d = Disc(index.row());
  if (!d) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return ToQ(d->Title);
        case 1: return ToQ(d->Author);
        case 2: return QString::number(d->NbMess);
        case 3: return QString::fromStdString(DateTimeText(d->LastDate));
      }
      break;
    case Qt::ForegroundRole:
      // Tested before the column, so grey also replaces the author's own colour.
      if (d->Follow == TFollow::kIgnored) return kIgnoredText;
      if (index.column() == 1) return ToQColor(d->TextColour);
      break;
    case Qt::BackgroundRole: return ToQColor(DayColour(d->LastDate));
    case Qt::FontRole:
      if (index.column() == 3) return DateFont_;
      if (index.column() == 0 && HasUnread(*d)) return BoldTitle();
      break;
    case Qt::DecorationRole:
      if (index.column() == 0 && d->Follow == TFollow::kFollowed) return FollowedMark();
      break;
    case Qt::TextAlignmentRole:
      if (index.column() == 2) return int(Qt::AlignRight | Qt::AlignVCenter);
      break;
    case Qt::ToolTipRole:
      // Both values go to one arg() call, so a "%2" inside a title is not taken for a placeholder.
      if (index.column() == 0)
        return QStringLiteral("<SG>%1</SG/>\r\n%2").arg(ToQ(d->Title), ToQ(d->Preview));
      if (index.column() == 1) return ToQ(d->Author);  // a long one is cut
      break;
  }
  return {};
}

QVariant TDiscModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeads[4] = {"Titre", "Auteur", "Nb", "Date"};
  return section >= 0 && section < 4 ? QString::fromLatin1(kHeads[section]) : QVariant();
}

// A model reset makes attached views drop their selection and current cell.
void TDiscModel::SetRowCount(int rows) {
  beginResetModel();
  Rows_ = rows;
  endResetModel();
}

void TDiscModel::Reload() {
  // Without the test, an empty grid would ask for row -1 and announce an invalid range.
  if (Rows_ > 0) emit dataChanged(index(0, 0), index(Rows_ - 1, 3));
}

}  // namespace qfb
