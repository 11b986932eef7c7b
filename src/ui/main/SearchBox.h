#pragma once
// "&Recherche": in the discussions or the messages of the forum shown, by
// title, author or text, one match at a time, each flashed where it is.
#include <QGroupBox>
#include <functional>

#include "forum/Records.h"

class QCheckBox;
class QComboBox;
class QToolButton;

namespace qfb {

class TForumPage;
class TMainState;

class TSearchBox final : public QGroupBox {
  Q_OBJECT
 public:
  // page: the forum page on show; discussion: its current discussion.
  TSearchBox(QWidget* parent, TMainState& state, std::function<TForumPage&()> page,
             std::function<TEnrDisc*()> discussion);

  void btRechDansClick();
  void UpdateSearchButtons();
  void RunSearch(bool forward);
  // The authors of what was read anew, offered when searched in.
  void DiscussionsRead();
  void MessagesRead();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The box offers these authors, sorted.
  void SetSearchChoices(const TStringList& authors);
  void SearchDiscussionsStep(bool forward);
  void SearchMessagesStep(bool forward);
  static void ShowTextMatch(QWidget* textBox, int start, int length);

  TMainState& State_;
  std::function<TForumPage&()> Page_;
  std::function<TEnrDisc*()> Discussion_;
  QToolButton* btRechDansDisc = nullptr;
  QToolButton* btRechDansMess = nullptr;
  QCheckBox* cbRechTitre = nullptr;
  QCheckBox* cbRechAuteur = nullptr;
  QCheckBox* cbRechTexte = nullptr;
  QComboBox* cbRech = nullptr;
  QToolButton* btRechPrec = nullptr;
  QToolButton* btRechSuiv = nullptr;
};

}  // namespace qfb
