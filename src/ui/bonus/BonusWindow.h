#pragma once
// The Bonus window: the catalogue tree on the left, on the right a search
// bar and the results scraped from the chosen page.
#include <QDialog>
#include <functional>
#include <memory>

#include "bonus/Scrape.h"
#include "net/FetchPage.h"
#include "text/TextTools.h"

class QLineEdit;
class QProgressBar;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qfb {

class TExpColPanel;
class TFetchRunner;
class TMainState;
class TNotice;

class TfmBonus final : public QDialog {
  Q_OBJECT
 public:
  // separator: the main window's copy separator, used when copying the list.
  TfmBonus(QWidget* parent, TMainState& state, const QString& separator);
  ~TfmBonus() override;

  QTreeWidget* Tree() const { return tvBonus; }
  QTreeWidget* Results() const { return lvResultat; }
  QWidget* ResultSide() const { return pnResultat; }
  QLineEdit* SearchEdit() const { return edRecherche; }
  const TStringList& ResultUrls() const { return ResultUrls_; }
  int SearchPos() const { return SearchPos_; }
  // What the result side says in place of a page that gave nothing; empty
  // when it shows a list.
  QString NoticeText() const;
  TFetchRunner& Fetcher() { return *Runner_; }

  void tvBonusChange();
  void OpenResult(int row);
  // True when a row matched (it is flashed, not selected).
  bool FindInResults(bool forward);
  QString ListText() const;  // what the copy button puts on the clipboard
  void btCopierPPClick();
  void ShowWeatherDetails(const std::string& address, int row);
  void SetColumns(int layout);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListChildren(QTreeWidgetItem* node);
  void AddRow(const TBonusRow& row);
  // The downloaded or local file of a kind-3 fetch, or empty.
  void BuildSearchBar();
  void ConnectControls();
  // done gets the downloaded or local file, or empty, when the fetch has
  // ended.
  void Fetch(const std::string& address, const std::string& localFile, TColour colour,
             std::function<void(const std::string&)> done);
  void ShowPage(int entry, const std::string& nodeText, const std::string& file);
  void ShowResults(const QString& notice);
  void ShowWeatherDays(const std::string& file, int row);
  void UpdateSearchButtons();
  void spVertMoved();

  TMainState& State_;
  QString Separator_;
  TStringList ResultUrls_;
  int CurrentEntry_ = -1;
  int SearchPos_ = -1;
  std::unique_ptr<TFetchRunner> Runner_;
  TFetchResult LastFetch_;
  bool PressedOnCurrent_ = false;  // the tree's last press fell on its current node

  QTreeWidget* tvBonus = nullptr;
  QSplitter* spVert = nullptr;
  QWidget* pnCommandes = nullptr;
  QToolButton* btSuggestions = nullptr;
  QProgressBar* ggBonus = nullptr;
  QToolButton* btQuitter = nullptr;
  QWidget* pnResultat = nullptr;
  TExpColPanel* pnRecherche = nullptr;
  QLineEdit* edRecherche = nullptr;
  QToolButton* btRechPrec = nullptr;
  QToolButton* btRechSuiv = nullptr;
  QToolButton* btCopierPP = nullptr;
  QTreeWidget* lvResultat = nullptr;
  TNotice* stEchec = nullptr;
};

}  // namespace qfb
