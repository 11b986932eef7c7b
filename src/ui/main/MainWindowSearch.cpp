// The search and copy groups of the command panel.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "ui/main/MainWindow.h"

#include "ui/main/ForumPage.h"
#include "ui/main/MessagePanel.h"
#include "forum/CopyText.h"
#include "forum/Search.h"
#include "ui/common/QtText.h"
#include "ui/common/Flash.h"

namespace qfb {

// Clearing and refilling an editable combo box overwrites what its edit field holds, so the typed
// text is taken first and put back last. The authors are sorted without regard to case in a local
// list; the caller's list keeps its order.
void TfmMainQFB::SetSearchChoices(const TStringList& authors) {
  const QString text = cbRech->currentText();
  QStringList items;
  items.reserve(static_cast<qsizetype>(authors.size()));
  for (const std::string& a : authors) items << ToQ(a);
  items.sort(Qt::CaseInsensitive);
  cbRech->clear();
  cbRech->addItems(items);
  cbRech->setEditText(text);
}

// The choice between discussions and messages decides which authors are offered and whether the
// text box can be ticked, since a search of discussions never looks at message text. The buttons
// are updated last because their state depends on the same choice.
void TfmMainQFB::btRechDansClick() {
  const bool disc = btRechDansDisc->isChecked();
  SetSearchChoices(disc ? State_->DiscAuthors : State_->MessAuthors);
  cbRechTexte->setEnabled(!disc);
  UpdateSearchButtons();
}

void TfmMainQFB::UpdateSearchButtons() {
  // The text tick counts only when messages are searched. With Texte alone ticked and discussions
  // chosen, field is false and both buttons go grey, although the disabled box keeps its tick.
  const bool field = cbRechTitre->isChecked() || cbRechAuteur->isChecked() ||
                     (btRechDansMess->isChecked() && cbRechTexte->isChecked());
  // Spaces alone count as nothing to look for. The trim is only for this test: the search itself
  // gets the text as typed.
  const bool on = field && !cbRech->currentText().trimmed().isEmpty();
  btRechPrec->setEnabled(on);
  btRechSuiv->setEnabled(on);
}

void TfmMainQFB::RunSearch(bool forward) {
  if (btRechDansDisc->isChecked())
    SearchDiscussionsStep(forward);
  else
    SearchMessagesStep(forward);
}

void TfmMainQFB::SearchDiscussionsStep(bool forward) {
  TForumPage& fp = CurrentPage();
  const TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  const TSearchFields fields{cbRechTitre->isChecked(), cbRechAuteur->isChecked(), false};
  // The page counts rows from 1 and the search from 0, hence the - 1. Discussions and messages
  // each have their own memory in State_, so stepping through one does not disturb the other.
  const TSearchHit hit =
      SearchDiscussions(forum.Discs, fp.CurrentDiscRow() - 1, FromQ(cbRech->currentText()), fields,
                        forward, State_->DiscSearchMemory);
  if (!hit.Found) return;
  fp.DiscGrid()->setCurrentIndex(fp.DiscModel()->index(hit.Index, 0));  // opens the discussion
  // Draws the new selection at once, so that the flash starts from an up-to-date grid.
  fp.DiscGrid()->viewport()->repaint();
  // A hit in field -1 flashes the cell in column 1, any other the one in column 0.
  const QModelIndex cell = fp.DiscModel()->index(hit.Index, hit.Field == -1 ? 1 : 0);
  FlashRect(fp.DiscGrid()->viewport(), fp.DiscGrid()->visualRect(cell));
}

void TfmMainQFB::SearchMessagesStep(bool forward) {
  TForumPage& fp = CurrentPage();
  TEnrDisc* d = CurrentDiscussion();
  if (!d) return;
  const TSearchFields fields{cbRechTitre->isChecked(), cbRechAuteur->isChecked(),
                             cbRechTexte->isChecked()};
  const std::string text = FromQ(cbRech->currentText());
  const TSearchHit hit = SearchMessages(d->Messages, fp.CurrentMessRow() - 1, text, fields, forward,
                                        State_->MessSearchMemory);
  if (!hit.Found) return;
  fp.MessGrid()->setCurrentIndex(fp.MessModel()->index(hit.Index, 0));  // scrolls the panel
  // Lets the work queued by the change of row finish before the panel is used. User input is held
  // back, so no key or click can start another search halfway through this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The row may have been current already, its block never built.
  fp.MessPanel()->EnsureBuilt(hit.Index);
  // Read only now, because the events just handled may have given the panel other content.
  const TPanelContent* panel = fp.MessPanel()->Content();
  if (!panel) return;
  TMessageTextBox* textBox = panel->TextBox(hit.Index);
  // A field of 0 or more is a match inside the text, at TextPos. Below 0 the match is in a label:
  // -2 is the title bar, otherwise the author.
  if (hit.Field >= 0) {
    ShowTextMatch(textBox, hit.TextPos, static_cast<int>(text.size()));
    return;
  }
  // Drops the selection left by an earlier match. A message without text has no text box, hence
  // the test.
  if (textBox) ShowTextMatch(textBox, 0, 0);
  QWidget* label = hit.Field == -2 ? panel->TitleBar(hit.Index) : panel->AuthorLabel(hit.Index);
  if (label) FlashRect(label, label->rect());
}

// Blinks the match three times and leaves the cursor at its start with nothing selected. A length
// of 0 or less only places the cursor, without waiting. SelectChars is called by name through the
// meta-object, so a plain QWidget pointer is enough, but renaming that method would break this
// only at run time.
void TfmMainQFB::ShowTextMatch(QWidget* textBox, int start, int length) {
  if (!textBox) return;
  auto select = [textBox](int s, int n) {
    QMetaObject::invokeMethod(textBox, "SelectChars", Qt::DirectConnection, Q_ARG(int, s),
                              Q_ARG(int, n));
  };
  if (length <= 0) {
    select(start, 0);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    select(start, length);
    WaitMs(FlashStepMs());
    select(start, 0);
    WaitMs(FlashStepMs());
  }
}

// Choice 0 copies the list of discussions, where the three parts have no meaning: they are
// disabled and the button stays on. For the other choices at least one part must be ticked.
void TfmMainQFB::UpdateCopyControls() {
  const int choice = cbCopierPP->currentIndex();
  for (QCheckBox* c : {cbCopierPPTitre, cbCopierPPAuteurDate, cbCopierPPTexte})
    c->setEnabled(choice != 0);
  btCopierPP->setEnabled(choice == 0 || cbCopierPPTitre->isChecked() ||
                         cbCopierPPAuteurDate->isChecked() || cbCopierPPTexte->isChecked());
}

// Choice 0 gives the list of discussions under the grid's own headings, 1 every message of the
// current discussion, any other choice the current message alone. The result is empty when there
// is no discussion or message to copy.
std::string TfmMainQFB::BuildCopyText() {
  TForumPage& fp = CurrentPage();
  const TEnrForum& forum = *State_->Forums[State_->CurrentForum];
  const std::string forumName = tvQFB->currentItem() ? FromQ(tvQFB->currentItem()->text(0)) : "";
  const int choice = cbCopierPP->currentIndex();
  if (choice == 0) {
    std::vector<std::string> heads;
    for (int c = 0; c < fp.DiscModel()->columnCount(); ++c)
      heads.push_back(
          FromQ(fp.DiscModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    return DiscussionListText(forumName, heads, FromQ(cbCopierPPSeparateur->currentText()), forum);
  }
  const TEnrDisc* d = CurrentDiscussion();
  if (!d) return {};
  std::vector<const TEnrContDisc*> messages;
  if (choice == 1) {
    for (const auto& m : d->Messages) messages.push_back(m.get());
  } else {
    // With no current row the index falls outside the list, and Message() answers null instead of
    // reading past it.
    const TEnrContDisc* m = fp.MessModel()->Message(fp.CurrentMessRow() - 1);
    if (!m) return {};
    messages.push_back(m);
  }
  const QString label = fp.MessModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString() +
                        QLatin1Char(' ') +
                        fp.MessModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString();
  const TCopyParts parts{cbCopierPPTitre->isChecked(), cbCopierPPAuteurDate->isChecked(),
                         cbCopierPPTexte->isChecked()};
  return MessagesText(forumName, *d, messages, parts, FromQ(label));
}

// Empty text means there was nothing to copy, and the clipboard then keeps what it had.
void TfmMainQFB::btCopierPPClick() {
  const std::string text = BuildCopyText();
  if (!text.empty()) QGuiApplication::clipboard()->setText(ToQ(text));
}

bool TfmMainQFB::eventFilter(QObject* watched, QEvent* event) {
  // A click on the forum already chosen: whether it asks for its board
  // again is known from where the press fell.
  if (watched == tvQFB->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The filter runs before the tree handles the press, so currentItem() is still the forum
    // chosen before this click. The event is then passed on, so that the tree can select as usual.
    PressedOnCurrent_ = tvQFB->itemAt(pos) == tvQFB->currentItem();
  }
  if ((watched == cbRech || watched == cbRech->lineEdit()) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter searches forward and Ctrl+Enter backward, under the same conditions as the buttons.
    // Returning true keeps the key from the combo box, which would otherwise act on it too.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && btRechSuiv->isEnabled()) {
      RunSearch(!(key->modifiers() & Qt::ControlModifier));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace qfb
