#pragma once
// The results of a search of the archive, a page at a time: the view asks
// for more when it is scrolled to the end, and the window fetches the next
// page.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <map>
#include <string>
#include <vector>

#include "settings/ArchiveStore.h"

namespace qfb {

class TArchiveHitsModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kDate, kForum, kDiscussion, kAuthor, kExtract, kColumnCount };
  // The extract with its words found in <b>, for the delegate.
  static constexpr int kMarkedRole = Qt::UserRole + 1;

  // forumNames: by forum code.
  TArchiveHitsModel(std::map<std::string, QString> forumNames, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  void Clear();
  // A page of results: full, there may be more.
  void Append(std::vector<TArchiveHit> hits, bool full);
  const TArchiveHit* Hit(int row) const;
  bool Complete() const { return Complete_; }

 signals:
  void MoreWanted(int offset);

 private:
  std::map<std::string, QString> ForumNames_;
  std::vector<TArchiveHit> Hits_;
  bool Complete_ = true;
  bool Asking_ = false;  // a page is on its way
};

// The extract column: plain text with the words found in bold.
class TMarkedTextDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// The extract as rich text: escaped, the words found in <b>.
QString MarkedExtract(const TArchiveHit& hit);

}  // namespace qfb
