#pragma once
// "À propos de QFB": name and version, the program's icon, a mail link to
// the author and a link to the project's page.
#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QToolButton;

namespace qfb {

class TKeyPreview;

// "mailto:" + the author's address + "?subject=QFB v 1.00", nothing escaped.
QString AuthorMailLink();

class TfmAPropos final : public QDialog {
  Q_OBJECT
 public:
  explicit TfmAPropos(QWidget* parent = nullptr);
  ~TfmAPropos() override;

  void stAuteurClick();
  void stVSiteWEBClick();
  void btQuitterClick();

  QFrame* pnAPropos = nullptr;
  QLabel* stNomVersion = nullptr;
  QLabel* stVersion = nullptr;
  QLabel* stAuteur = nullptr;
  QLabel* stSiteWEB = nullptr;
  QLabel* stVSiteWEB = nullptr;
  QFrame* bvAPropos = nullptr;
  QLabel* imIcone = nullptr;
  QToolButton* btQuitter = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();

  std::unique_ptr<TKeyPreview> KeyPreview_;
};

}  // namespace qfb
