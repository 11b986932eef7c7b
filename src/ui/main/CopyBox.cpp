/*
 * Builds the group box that copies forum content to the clipboard and keeps its controls
 * consistent with the choices made. The page, the discussion and the forum name come through
 * callbacks run at copy time, so the box holds no pointer to a discussion that could go stale. A
 * click on the button goes through BuildCopyText, which either lists the discussions under the
 * grid's own headings or gathers messages and the ticked parts. An empty result means there is
 * nothing to copy.
 */
#include "ui/main/CopyBox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>
#include <vector>

#include "forum/CopyText.h"
#include "settings/MainState.h"
#include "ui/common/Pictures.h"
#include "ui/common/QtText.h"
#include "ui/main/CommandControls.h"
#include "ui/main/ForumPage.h"

namespace qfb {

TCopyBox::TCopyBox(QWidget* parent, const TMainState& state, std::function<TForumPage&()> page,
                   std::function<TEnrDisc*()> discussion, std::function<QString()> forumName)
    : QGroupBox(QStringLiteral("&Copier vers le presse-papiers"), parent),
      State_(state),
      Page_(std::move(page)),
      Discussion_(std::move(discussion)),
      ForumName_(std::move(forumName)) {
  setObjectName(QStringLiteral("gbCopierPP"));
  setGeometry(592, 0, 161, 129);
  cbCopierPP = new QComboBox(this);
  cbCopierPP->setAccessibleName(QStringLiteral("Format de la copie"));
  cbCopierPP->setObjectName(QStringLiteral("cbCopierPP"));
  cbCopierPP->addItems({QStringLiteral("la liste des discussions"),
                        QStringLiteral("la discussion courante"),
                        QStringLiteral("le message courant")});
  cbCopierPP->setGeometry(8, 16, 145, 21);
  MakeLabel(this, QStringLiteral("séparateur"), 8, 43);
  cbCopierPPSeparateur = new QComboBox(this);
  cbCopierPPSeparateur->setAccessibleName(QStringLiteral("Séparateur de la copie"));
  cbCopierPPSeparateur->setObjectName(QStringLiteral("cbCopierPPSeparateur"));
  // An editable box returns the typed text as its current text, so a separator outside the list
  // works too. NoInsert keeps what is typed from being added to the list.
  cbCopierPPSeparateur->setEditable(true);
  cbCopierPPSeparateur->setInsertPolicy(QComboBox::NoInsert);
  cbCopierPPSeparateur->addItems({QStringLiteral("|"), QStringLiteral("-"), QStringLiteral("_"),
                                  QStringLiteral(","), QStringLiteral(";")});
  cbCopierPPSeparateur->lineEdit()->setMaxLength(1);
  cbCopierPPSeparateur->setGeometry(64, 40, 41, 21);
  cbCopierPPTitre = MakeCheck(this, "cbCopierPPTitre", QStringLiteral("Titre"), 8, 72, true, false);
  cbCopierPPAuteurDate =
      MakeCheck(this, "cbCopierPPAuteurDate", QStringLiteral("Auteur, date"), 8, 88, false, false);
  cbCopierPPTexte =
      MakeCheck(this, "cbCopierPPTexte", QStringLiteral("Texte"), 8, 104, false, false);
  btCopierPP = MakeButton(this, "btCopierPP", QStringLiteral("Copier"), 96, 72, 57, 49,
                          ButtonPicture(TButtonPicture::Copy), true);

  connect(cbCopierPP, &QComboBox::currentIndexChanged, this, [this] { UpdateCopyControls(); });
  // clicked fires for the user's clicks but not for setChecked(), so code that ticks these boxes
  // itself must call UpdateCopyControls() afterwards.
  for (QCheckBox* c : {cbCopierPPTitre, cbCopierPPAuteurDate, cbCopierPPTexte})
    connect(c, &QCheckBox::clicked, this, [this] { UpdateCopyControls(); });
  connect(btCopierPP, &QToolButton::clicked, this, [this] { btCopierPPClick(); });
  cbCopierPP->setCurrentIndex(0);
  cbCopierPPSeparateur->setCurrentIndex(0);
}

// At most one character because of the line edit's limit, and empty if the user clears the field.
QString TCopyBox::CopySeparator() const { return cbCopierPPSeparateur->currentText(); }

void TCopyBox::UpdateCopyControls() {
  const int choice = cbCopierPP->currentIndex();
  for (QCheckBox* c : {cbCopierPPTitre, cbCopierPPAuteurDate, cbCopierPPTexte})
    c->setEnabled(choice != 0);
  // The list of discussions has no optional parts, so its copy stays possible. For a discussion or
  // a message at least one part must be ticked: with choice 1 and all three boxes clear, the
  // button is disabled.
  btCopierPP->setEnabled(choice == 0 || cbCopierPPTitre->isChecked() ||
                         cbCopierPPAuteurDate->isChecked() || cbCopierPPTexte->isChecked());
}

std::string TCopyBox::BuildCopyText() {
  TForumPage& fp = Page_();
  // CurrentForum must index an existing forum here, as nothing checks it before the dereference.
  const TEnrForum& forum = *State_.Forums[State_.CurrentForum];
  const std::string forumName = FromQ(ForumName_());
  const int choice = cbCopierPP->currentIndex();
  if (choice == 0) {
    // The headings are read from the grid's model, so the copied list carries the titles shown on
    // screen.
    std::vector<std::string> heads;
    for (int c = 0; c < fp.DiscModel()->columnCount(); ++c)
      heads.push_back(
          FromQ(fp.DiscModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    return DiscussionListText(forumName, heads, FromQ(cbCopierPPSeparateur->currentText()), forum);
  }
  const TEnrDisc* d = Discussion_();
  if (!d) return {};
  // Borrowed pointers into the discussion's records, used only until the text is built.
  std::vector<const TEnrContDisc*> messages;
  if (choice == 1) {
    for (const auto& m : d->Messages) messages.push_back(m.get());
  } else {
    // The grid's row is one more than the message's index, so row 1 gives message 0. A row without
    // a message gives a null pointer and an empty text.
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

void TCopyBox::btCopierPPClick() {
  const std::string text = BuildCopyText();
  // With nothing to copy, the clipboard keeps its former content.
  if (!text.empty()) QGuiApplication::clipboard()->setText(ToQ(text));
}

}  // namespace qfb
