#pragma once
// "Rechercher dans l'archive": words, a forum, an author and two days
// searched in every discussion read; the results newest first, a page at a
// time. The search runs on the archive's reading worker; a result chosen
// is reported for the main window to open.
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "settings/ArchiveStore.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qfb {

class TArchive;
class TArchiveHitsModel;

class TfmArchive final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPageRows = 200;

  // forums: code and name of each forum, in the tree's order.
  TfmArchive(QWidget* parent, TArchive& archive,
             const std::vector<std::pair<std::string, QString>>& forums);

  // The query as the fields say it (the first page).
  TArchiveQuery Query() const;
  // Searches anew from the first page.
  void btChercherClick();
  // Opens the result of the grid's current row.
  void OpenCurrent();
  bool Searching() const { return Asked_ != Answered_; }
  // Centred over main (the screen when null), within the screen.
  void PlaceOver(const QWidget* main);

  QLineEdit* edRecherche = nullptr;
  QPushButton* btChercher = nullptr;
  QComboBox* cbForum = nullptr;
  QLineEdit* edAuteur = nullptr;
  QDateEdit* edDu = nullptr;
  QDateEdit* edAu = nullptr;
  QLabel* stEtat = nullptr;
  QTableView* grResultats = nullptr;
  TArchiveHitsModel* Model = nullptr;

 signals:
  // Open that discussion at that message (from 0, in the archived order);
  // author and date name the message should the discussion have changed.
  void OpenAsked(const QString& forum, const QString& topic, int message, const QString& author,
                 double date);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Ask(int offset);
  void TakeResult(int ticket, int offset, TArchiveResult result);
  void ShowCount();

  TArchive& Archive_;
  TArchiveQuery Last_;  // the fields when the search was started
  int Asked_ = 0;       // tickets: an older answer is dropped
  int Answered_ = 0;
  QString NothingFound_;  // why the first page found nothing
  QString Note_;          // what the search left out of the query
  bool Placed_ = false;
};

}  // namespace qfb
