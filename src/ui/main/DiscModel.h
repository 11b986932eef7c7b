#pragma once
// The discussion grid's model: it holds no text, every cell is read from the
// forum's records when shown.
#include <QAbstractTableModel>
#include <QFont>

#include "forum/Records.h"

namespace qfb {

// Columns of the discussion grid, from 0; TEnrForum::SortCol counts the same
// columns from 1 (TDiscSortCol).
enum TDiscColumn : int {
  kDiscColTitle = 0,
  kDiscColAuthor = 1,
  kDiscColNbMess = 2,
  kDiscColDate = 3,
  kDiscColCount = 4,
};

class TDiscModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TDiscModel(TEnrForum* forum, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  // The grid's row count is set by the program, not derived: after a failed
  // parse it keeps its rows while the page is hidden.
  void SetRowCount(int rows);
  void Reload();
  const TEnrDisc* Disc(int row) const;  // row from 0
  TEnrForum* Forum() const { return Forum_; }
  void SetDateFont(const QFont& f) { DateFont_ = f; }

 private:
  TEnrForum* Forum_;
  int Rows_ = 0;
  QFont DateFont_;
};

}  // namespace qfb
