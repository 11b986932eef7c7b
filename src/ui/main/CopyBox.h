#pragma once
// "&Copier vers le presse-papiers": the list of discussions, the discussion
// or the message shown, with the parts and the separator chosen.
#include <QGroupBox>
#include <QString>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace qfb {

struct TEnrDisc;
class TForumPage;
class TMainState;

class TCopyBox final : public QGroupBox {
  Q_OBJECT
 public:
  // page: the forum page on show; discussion: its current discussion;
  // forumName: the name its node shows.
  TCopyBox(QWidget* parent, const TMainState& state, std::function<TForumPage&()> page,
           std::function<TEnrDisc*()> discussion, std::function<QString()> forumName);

  void UpdateCopyControls();
  void btCopierPPClick();
  // The separator chosen for copies, which the Bonus window copies with too.
  QString CopySeparator() const;
  // The text the copy button puts on the clipboard; empty when there is
  // nothing to copy.
  std::string BuildCopyText();

 private:
  const TMainState& State_;
  std::function<TForumPage&()> Page_;
  std::function<TEnrDisc*()> Discussion_;
  std::function<QString()> ForumName_;
  QComboBox* cbCopierPP = nullptr;
  QComboBox* cbCopierPPSeparateur = nullptr;
  QCheckBox* cbCopierPPTitre = nullptr;
  QCheckBox* cbCopierPPAuteurDate = nullptr;
  QCheckBox* cbCopierPPTexte = nullptr;
  QToolButton* btCopierPP = nullptr;
};

}  // namespace qfb
