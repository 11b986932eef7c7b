/*
 * Feeds the message grid from a discussion it borrows and does not own. SetDiscussion changes the
 * pointer and the row count together inside a model reset; from then on each cell request goes
 * through Message() to the record. Reload makes the view read the same rows again when records
 * have changed but their number has not; a new number needs SetDiscussion. The discussion must
 * stay alive until another one, or null, is set.
 */
#include "ui/main/MessModel.h"

#include "forum/Unread.h"
#include "ui/common/QtText.h"
#include "ui/common/UiColours.h"
#include "ui/main/GridLook.h"

namespace qfb {

// The pictures are kept by pointer: they must outlive the model, and null simply means that none
// are drawn.
TMessModel::TMessModel(const std::array<QPixmap, 4>* pictures, QObject* parent)
    : QAbstractTableModel(parent), Pictures_(pictures), TitleHeading_(QStringLiteral("Titre")) {}

// Cells have no children in a table, so a valid parent has no rows and no columns.
int TMessModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows_; }
int TMessModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

// The row is checked against the messages really there, not against Rows_. With Rows_ at 5 and 3
// messages, rows 3 and 4 give null and show blank.
const TEnrContDisc* TMessModel::Message(int row) const {
  if (!Disc_ || row < 0 || row >= static_cast<int>(Disc_->Messages.size())) return nullptr;
  return Disc_->Messages[row].get();
}

QVariant TMessModel::data(const QModelIndex& index, int role) const {
  const TEnrContDisc* m = Message(index.row());
  if (!m) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case 0: return ToQ(m->Title);
        case 1: return ToQ(m->Author);
        case 3: return QString::fromStdString(DateTimeText(m->PostDate));
      }
      break;
    case Qt::DecorationRole:
      // Only kinds 1 to 3 have a picture; any other value leaves the cell empty and never indexes
      // the array.
      if (index.column() == 2 && m->LinkKinds >= 1 && m->LinkKinds <= 3 && Pictures_)
        return (*Pictures_)[m->LinkKinds];
      break;
    case Qt::ForegroundRole:
      if (index.column() == 1) return ToQColor(m->TextColour);
      break;
    case Qt::BackgroundRole: return ToQColor(DayColour(m->PostDate));
    case Qt::FontRole:
      if (index.column() == 3) return DateFont_;
      // Worked out at each paint from the discussion's read mark, so after a mark changes a Reload
      // is enough to update the bold.
      if (index.column() == 0 && Disc_ && IsNewMessage(*Disc_, *m)) return BoldTitle();
      break;
    case Qt::ToolTipRole:
      if (index.column() == 0) return QStringLiteral("<SG>%1</SG/>").arg(ToQ(m->Title));
      if (index.column() == 1) return ToQ(m->Author);  // a long one is cut
      break;
  }
  return {};
}

QVariant TMessModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case 0: return TitleHeading_;
      case 1: return QStringLiteral("Auteur");
      case 3: return QStringLiteral("Date");
    }
  } else if (role == Qt::DecorationRole && section == 2 && Pictures_) {
    // The links column is headed by picture 3 in place of a text.
    return (*Pictures_)[3];
  }
  return {};
}

void TMessModel::SetDiscussion(TEnrDisc* disc, int rows) {
  beginResetModel();
  Disc_ = disc;
  Rows_ = rows;
  endResetModel();
}

void TMessModel::Reload() {
  // Without rows there is no valid last cell to name in the signal, so nothing is sent.
  if (Rows_ > 0) emit dataChanged(index(0, 0), index(Rows_ - 1, 3));
}

void TMessModel::SetTitleHeading(const QString& text) {
  TitleHeading_ = text;
  emit headerDataChanged(Qt::Horizontal, 0, 0);
}

}  // namespace qfb
