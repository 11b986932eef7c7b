/*
 * Builds the search group and runs its searches, through either the discussions of the current
 * forum or the messages of the open discussion. The mode buttons decide which authors fill the
 * combo box and which step RunSearch takes. A step collects the ticked fields, searches from the
 * current row, makes the hit the current row so that the page follows, and then flashes the place
 * found. The page and the discussion are asked for anew at each step and not remembered between
 * searches.
 */
#include "ui/main/SearchBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "forum/Search.h"
#include "settings/MainState.h"
#include "ui/common/Flash.h"
#include "ui/common/QtText.h"
#include "ui/main/CommandControls.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MessagePanel.h"

namespace qfb {

TSearchBox::TSearchBox(QWidget* parent, TMainState& state, std::function<TForumPage&()> page,
                       std::function<TEnrDisc*()> discussion)
    : QGroupBox(QStringLiteral("&Recherche"), parent),
      State_(state),
      Page_(std::move(page)),
      Discussion_(std::move(discussion)) {
  setObjectName(QStringLiteral("gbRech"));
  setGeometry(352, 0, 233, 129);
  MakeLabel(this, QStringLiteral("dans"), 8, 23);
  btRechDansDisc = MakeButton(this, "btRechDansDisc", QStringLiteral("Discussions"), 40, 16, 89, 25,
                              QIcon(), false);
  btRechDansMess = MakeButton(this, "btRechDansMess", QStringLiteral("Messages"), 136, 16, 89, 25,
                              QIcon(), false);
  // Exclusive among the buttons of this parent: choosing one releases the other, so testing either
  // tells the mode.
  for (QToolButton* b : {btRechDansDisc, btRechDansMess}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  btRechDansDisc->setChecked(true);
  cbRechTitre = MakeCheck(this, "cbRechTitre", QStringLiteral("Titre"), 8, 48, true, true);
  cbRechAuteur = MakeCheck(this, "cbRechAuteur", QStringLiteral("Auteur"), 88, 48, false, true);
  cbRechTexte = MakeCheck(this, "cbRechTexte", QStringLiteral("Texte"), 176, 48, false, false);
  MakeLabel(this, QStringLiteral("contenant"), 8, 75);
  cbRech = new QComboBox(this);
  cbRech->setAccessibleName(QStringLiteral("Texte recherché"));
  cbRech->setObjectName(QStringLiteral("cbRech"));
  cbRech->setEditable(true);
  cbRech->setInsertPolicy(QComboBox::NoInsert);
  cbRech->setGeometry(64, 72, 161, 21);
  btRechPrec =
      MakeButton(this, "btRechPrec", QStringLiteral("Précédant"), 64, 100, 81, 20, QIcon(), false);
  btRechSuiv =
      MakeButton(this, "btRechSuiv", QStringLiteral("Suivant"), 144, 100, 81, 20, QIcon(), false);
  btRechPrec->setEnabled(false);
  btRechSuiv->setEnabled(false);

  // setChecked doesn't emit clicked, so code that sets a button or a box itself has to refresh the
  // rest.
  connect(btRechDansDisc, &QToolButton::clicked, this, [this] { btRechDansClick(); });
  connect(btRechDansMess, &QToolButton::clicked, this, [this] { btRechDansClick(); });
  for (QCheckBox* c : {cbRechTitre, cbRechAuteur, cbRechTexte})
    connect(c, &QCheckBox::clicked, this, [this] { UpdateSearchButtons(); });
  connect(cbRech, &QComboBox::editTextChanged, this, [this] { UpdateSearchButtons(); });
  // Keys reach the combo box itself, which hands them to its edit directly.
  cbRech->installEventFilter(this);
  connect(btRechSuiv, &QToolButton::clicked, this, [this] { RunSearch(true); });
  connect(btRechPrec, &QToolButton::clicked, this, [this] { RunSearch(false); });
}

void TSearchBox::SetSearchChoices(const TStringList& authors) {
  // Clearing and refilling the combo box overwrites what was typed, so the text is saved here and
  // put back last. Changes to it also run UpdateSearchButtons, and the last one leaves the buttons
  // right.
  const QString text = cbRech->currentText();
  QStringList items;
  items.reserve(static_cast<qsizetype>(authors.size()));
  for (const std::string& a : authors) items << ToQ(a);
  items.sort(Qt::CaseInsensitive);
  cbRech->clear();
  cbRech->addItems(items);
  cbRech->setEditText(text);
}

void TSearchBox::DiscussionsRead() {
  // The two modes share the combo box: authors read for the other mode must not replace those on
  // show, and btRechDansClick puts them in when the mode changes.
  if (btRechDansDisc->isChecked()) SetSearchChoices(State_.DiscAuthors);
}

void TSearchBox::MessagesRead() {
  if (btRechDansMess->isChecked()) SetSearchChoices(State_.MessAuthors);
}

void TSearchBox::btRechDansClick() {
  const bool disc = btRechDansDisc->isChecked();
  SetSearchChoices(disc ? State_.DiscAuthors : State_.MessAuthors);
  cbRechTexte->setEnabled(!disc);
  UpdateSearchButtons();
}

void TSearchBox::UpdateSearchButtons() {
  // cbRechTexte may stay ticked while it is disabled, so it counts in message mode alone.
  const bool field = cbRechTitre->isChecked() || cbRechAuteur->isChecked() ||
                     (btRechDansMess->isChecked() && cbRechTexte->isChecked());
  const bool on = field && !cbRech->currentText().trimmed().isEmpty();
  btRechPrec->setEnabled(on);
  btRechSuiv->setEnabled(on);
}

void TSearchBox::RunSearch(bool forward) {
  if (btRechDansDisc->isChecked())
    SearchDiscussionsStep(forward);
  else
    SearchMessagesStep(forward);
}

void TSearchBox::SearchDiscussionsStep(bool forward) {
  TForumPage& fp = Page_();
  const TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  const TSearchFields fields{cbRechTitre->isChecked(), cbRechAuteur->isChecked(), false};
  // The page's row number is one above the index in the list, hence the - 1: row 3 searches from
  // index 2.
  const TSearchHit hit =
      SearchDiscussions(forum.Discs, fp.CurrentDiscRow() - 1, FromQ(cbRech->currentText()), fields,
                        forward, State_.DiscSearchMemory);
  if (!hit.Found) return;
  fp.DiscGrid()->setCurrentIndex(fp.DiscModel()->index(hit.Index, 0));  // opens the discussion
  // Painted at once, so that the new current row is on screen before the flash. The selection has
  // to come first too: it may scroll the grid, and visualRect gives the place after scrolling.
  fp.DiscGrid()->viewport()->repaint();
  const QModelIndex cell = fp.DiscModel()->index(hit.Index, hit.Field == -1 ? 1 : 0);
  FlashRect(fp.DiscGrid()->viewport(), fp.DiscGrid()->visualRect(cell));
}

void TSearchBox::SearchMessagesStep(bool forward) {
  TForumPage& fp = Page_();
  TEnrDisc* d = Discussion_();
  if (!d) return;
  const TSearchFields fields{cbRechTitre->isChecked(), cbRechAuteur->isChecked(),
                             cbRechTexte->isChecked()};
  const std::string text = FromQ(cbRech->currentText());
  const TSearchHit hit = SearchMessages(d->Messages, fp.CurrentMessRow() - 1, text, fields, forward,
                                        State_.MessSearchMemory);
  if (!hit.Found) return;
  fp.MessGrid()->setCurrentIndex(fp.MessModel()->index(hit.Index, 0));  // scrolls the panel
  // Handles the events already waiting after the row change before the panel is asked for its
  // widgets. Clicks and keys are held back, so they can't start another search in between.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The row may have been current already, its block never built.
  fp.MessPanel()->EnsureBuilt(hit.Index);
  const TPanelContent* panel = fp.MessPanel()->Content();
  if (!panel) return;
  TMessageTextBox* textBox = panel->TextBox(hit.Index);
  // A Field of 0 or more is a hit in the text, at TextPos. Below that, -2 means the title bar and
  // other values the author label.
  if (hit.Field >= 0) {
    ShowTextMatch(textBox, hit.TextPos, static_cast<int>(text.size()));
    return;
  }
  // Length 0 takes the path without flashing: the text box gets an empty selection at its start,
  // and the label flashes instead.
  if (textBox) ShowTextMatch(textBox, 0, 0);
  QWidget* label = hit.Field == -2 ? panel->TitleBar(hit.Index) : panel->AuthorLabel(hit.Index);
  if (label) FlashRect(label, label->rect());
}

void TSearchBox::ShowTextMatch(QWidget* textBox, int start, int length) {
  if (!textBox) return;
  // SelectChars is looked up by name, so the text box must offer it as a slot or invokable method.
  // The direct connection runs it before the wait begins.
  auto select = [textBox](int s, int n) {
    QMetaObject::invokeMethod(textBox, "SelectChars", Qt::DirectConnection, Q_ARG(int, s),
                              Q_ARG(int, n));
  };
  if (length <= 0) {
    select(start, 0);
    return;
  }
  // Three flashes of two waits each, ending with an empty selection at start; the text box must
  // live through all six waits.
  for (int i = 0; i < 3; ++i) {
    select(start, length);
    WaitMs(FlashStepMs());
    select(start, 0);
    WaitMs(FlashStepMs());
  }
}

bool TSearchBox::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == cbRech || watched == cbRech->lineEdit()) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter searches forward, Ctrl+Enter backward. While the buttons are disabled the key goes on
    // to the combo box as usual.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && btRechSuiv->isEnabled()) {
      RunSearch(!(key->modifiers() & Qt::ControlModifier));
      return true;
    }
  }
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace qfb
