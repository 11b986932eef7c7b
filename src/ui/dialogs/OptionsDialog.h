#pragma once
// "Options": the forum settings and codes on one page, the Bonus addresses
// on the other. The dialog edits copies; ApplyOptions takes them over on OK.
// Bonus addresses are the exception: they change in the catalogue as typed.
#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "forum/Catalogue.h"
#include "forum/Records.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qfb {

class TArchive;
class TBigIniFile;
class TImagesPageControl;
class TKeyPreview;
class TMainState;
class TSpinEdit;

class TfmOptions final : public QDialog {
  Q_OBJECT
 public:
  explicit TfmOptions(QWidget* parent = nullptr);
  ~TfmOptions() override;

  // forumTree: the main window's tree, copied with the names given for its
  // forum nodes; ini: where the Bonus tree reads the stored addresses.
  void PrepareOptions(const std::array<std::string, kForumCount>& forumNames,
                      const std::vector<std::unique_ptr<TEnrForum>>& forums,
                      const QTreeWidget& forumTree, TBigIniFile& ini);
  // Fills the fields from the current settings.
  void LoadSettings(const TEnrParam& params);
  // The archive's size and limit; "Vider l'archive" empties it at once.
  void LoadArchive(TArchive* archive, int limitMb);
  void ShowArchiveSize();
  void btViderArchiveClick();

  // Handlers.
  void tvForumChange();
  void edForumCodeChange();
  void tvForumMouseMove(const QPoint& viewportPos);
  void cbCDAffImgClick();
  void tvBonusChange();
  void edBonusURLChange();
  void edBonusURLMouseMove();
  int pcOptions_OnGetImageIndex(int index) const;
  // OK: refused, with a message, while a forum code is not a plain name.
  void accept() override;

  // The codes being edited, by forum index.
  std::array<std::string, kForumCount> ForumCodes;

  // The form's controls, as its handlers and ApplyOptions see them.
  QWidget* pnCommandes = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btAnnuler = nullptr;
  TImagesPageControl* pcOptions = nullptr;
  QWidget* tsGeneral = nullptr;
  QLabel* stPrefURL = nullptr;
  QLineEdit* edPrefURL = nullptr;
  QGroupBox* gbForum = nullptr;
  QTreeWidget* tvForum = nullptr;
  QLabel* stForumCode = nullptr;
  QLineEdit* edForumCode = nullptr;
  QLabel* stNbDiscPForum = nullptr;
  TSpinEdit* edNbDiscPForum = nullptr;
  QLabel* stNbMessPDisc = nullptr;
  TSpinEdit* edNbMessPDisc = nullptr;
  QLabel* stVerifMinutes = nullptr;
  TSpinEdit* edVerifMinutes = nullptr;
  QLabel* stDelaiLu = nullptr;
  TSpinEdit* edDelaiLu = nullptr;
  QGroupBox* gbContDisc = nullptr;
  QCheckBox* cbCDAffImg = nullptr;
  QLabel* stCDMaxLHImg = nullptr;
  TSpinEdit* edCDMaxLHImg = nullptr;
  QLabel* stCDTaillePolice = nullptr;
  QComboBox* cbCDTaillePolice = nullptr;
  QGroupBox* gbArchive = nullptr;
  QLabel* stArchiveTaille = nullptr;
  QLabel* stArchiveMax = nullptr;
  TSpinEdit* edArchiveMax = nullptr;
  QPushButton* btViderArchive = nullptr;
  QWidget* tsBonus = nullptr;
  QGroupBox* gbBonus = nullptr;
  QTreeWidget* tvBonus = nullptr;
  QLabel* stBonusURL = nullptr;
  QLineEdit* edBonusURL = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGeneralPage();
  void BuildBonusPage();
  void FormKeyDown(int key);
  // The forum of the tree's current node, or -1.
  int SelectedForum() const;

  std::unique_ptr<TKeyPreview> KeyPreview_;
  TArchive* Archive_ = nullptr;
  bool Filling_ = false;  // the program, not the user, is setting a field
};

// The hint over a forum node of the dialog's tree.
QString ForumCodeHint(const QString& name, const std::string& code);
// The hint over the Bonus address field.
QString BonusUrlHint(const QString& address);

// What OK changes, in this order: the settings and forum codes, the 55
// stored Bonus addresses, the line height from the font size, then the
// archive's limit.
void ApplyOptions(const TfmOptions& dialog, TMainState& state);

}  // namespace qfb
