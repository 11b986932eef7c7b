#pragma once
// The message grid's model: it holds no text, every cell is read from the
// discussion's records when shown.
#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <array>

#include "forum/Records.h"

namespace qfb {

// Columns of the message grid, from 0.
enum TMessColumn : int {
  kMessColTitle = 0,
  kMessColAuthor = 1,
  kMessColLinks = 2,  // the picture of the message's link kinds
  kMessColDate = 3,
  kMessColCount = 4,
};

class TMessModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  // pictures[k] is the picture for link kind k (1..3); [0] unused.
  explicit TMessModel(const std::array<QPixmap, 4>* pictures, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  void SetDiscussion(TEnrDisc* disc, int rows);
  void SetTitleHeading(const QString& text);
  void Reload();
  TEnrDisc* Discussion() const { return Disc_; }
  const TEnrContDisc* Message(int row) const;
  void SetDateFont(const QFont& f) { DateFont_ = f; }

 private:
  const std::array<QPixmap, 4>* Pictures_;
  TEnrDisc* Disc_ = nullptr;
  int Rows_ = 0;
  QString TitleHeading_;
  QFont DateFont_;
};

}  // namespace qfb
