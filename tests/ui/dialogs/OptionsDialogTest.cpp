// The Options dialog over a main window's state, in local mode.
#include "ui/dialogs/OptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QMessageBox>
#include <gtest/gtest.h>

#include "ui/common/Dialogs.h"

#include "bonus/BonusCatalogue.h"
#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/QtText.h"
#include "ui/common/BonusTree.h"
#include "ui/controls/ImagesPageControl.h"
#include "ui/controls/SpinEdit.h"

namespace qfb {
namespace {

using test::TempDir;

// The main window's forum tree: catalogue nodes, forum index in UserRole,
// and counts after the names as the reader shows them.
void BuildMainTree(QTreeWidget& tree) {
  // Holds the item made for each catalogue node at the node's own index, so that Parent can be
  // used to look it up. This needs parents to come before their children in ForumNodes().
  std::vector<QTreeWidgetItem*> items;
  for (const TForumNode& node : ForumNodes()) {
    auto* item =
        node.Parent < 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(items[node.Parent]);
    item->setText(0, ToQ(node.Text) + (node.ForumIndex >= 0 ? QStringLiteral(" (12)") : QString()));
    // Headings store their negative index too, which keeps them apart from forum 0.
    item->setData(0, Qt::UserRole, node.ForumIndex);
    items.push_back(item);
  }
}

QTreeWidgetItem* NodeWith(QTreeWidget* tree, int role, int value) {
  // isValid() matters when looking for 0: an item without data for the role also gives 0 from
  // toInt() and would be taken for a match.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(0, role).isValid() && (*it)->data(0, role).toInt() == value) return *it;
  return nullptr;
}

QTreeWidgetItem* BonusNode(QTreeWidget* tree, int entry) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (BonusEntryOf(*it) == entry) return *it;
  return nullptr;
}

// insert() replaces the selection and has the result validated, as typing would; with an empty
// text it just clears the field.
void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  edit->insert(text);
}

void PressKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

class OptionsDialogTest : public ::testing::Test {
 protected:
  // The order counts: the folder gets its local.txt before TMainState is built on it, and Open()
  // needs both the state and the main tree.
  void SetUp() override {
    test::WriteAll(dir_.file("local.txt"), "x");
    State = std::make_unique<TMainState>(dir_.path());
    BuildMainTree(MainTree);
    Open();
  }
  // The bonus catalogue is shared by the whole program and changes while an address is typed, even
  // if the dialog is then cancelled. Without this, one test's addresses would reach the next.
  void TearDown() override {
    for (int n = 0; n < kBonusCount; ++n) BonusCatalogue()[n].Url = BonusDefaultUrl(n);
  }
  // Replaces the dialog with a new one filled from State as it is now. Tests call it again after
  // changing State, or to see what a cancelled dialog left behind.
  void Open() {
    Dialog = std::make_unique<TfmOptions>();
    std::array<std::string, kForumCount> names;
    for (int i = 0; i < kForumCount; ++i) names[i] = ForumName(i);
    Dialog->PrepareOptions(names, State->Forums, MainTree, *State->IniFile);
    Dialog->LoadSettings(State->Params);
  }
  // Asks whether the field would show if the dialog did, so the tests need not open a window.
  bool CodeFieldShown() const { return Dialog->edForumCode->isVisibleTo(Dialog.get()); }
  void SelectForum(int i) {
    Dialog->tvForum->setCurrentItem(NodeWith(Dialog->tvForum, Qt::UserRole, i));
  }

  TempDir dir_;
  std::unique_ptr<TMainState> State;
  QTreeWidget MainTree;
  // Declared last and so destroyed first, since it was prepared from State and MainTree.
  std::unique_ptr<TfmOptions> Dialog;
};

TEST_F(OptionsDialogTest, OpensOnTheSettingsAndACopyOfTheForumTree) {
  EXPECT_EQ(Dialog->pcOptions->currentWidget(), Dialog->tsGeneral);
  EXPECT_EQ(Dialog->edPrefURL->text(), QString::fromLatin1(kDefaultPrefURL));
  EXPECT_EQ(Dialog->edNbDiscPForum->value(), 50);
  EXPECT_EQ(Dialog->stNbDiscPForum->text(), QStringLiteral("Discussions par forum"));
  EXPECT_EQ(Dialog->edNbMessPDisc->value(), 40);
  EXPECT_TRUE(Dialog->cbCDAffImg->isChecked());
  EXPECT_TRUE(Dialog->edCDMaxLHImg->isEnabled());
  EXPECT_EQ(Dialog->edCDMaxLHImg->value(), 200);
  EXPECT_EQ(Dialog->cbCDTaillePolice->currentText(), QStringLiteral("8"));

  int nodes = 0;
  // The iterator visits a parent before its children, and the catalogue is expected in the same
  // order: nodes serves as the index of the entry that belongs to the current item.
  for (QTreeWidgetItemIterator it(Dialog->tvForum); *it; ++it, ++nodes) {
    const int forum = (*it)->data(0, Qt::UserRole).toInt();
    // The copy shows the bare forum name, while the main tree keeps its " (12)", as checked
    // further down.
    EXPECT_EQ((*it)->text(0), ToQ(forum >= 0 ? ForumName(forum) : ForumNodes()[nodes].Text));
    EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded());
  }
  EXPECT_EQ(nodes, kForumNodeCount);
  EXPECT_EQ(MainTree.topLevelItem(0)->child(0)->text(0).right(5), QStringLiteral(" (12)"));
  EXPECT_EQ(Dialog->tvForum->currentItem(), Dialog->tvForum->topLevelItem(0));
  EXPECT_EQ(Dialog->tvBonus->topLevelItem(0)->text(0), QStringLiteral("Bonus"));
}

TEST_F(OptionsDialogTest, HeadingsHideTheCodeAndForumsEditTheirOwnCopy) {
  EXPECT_FALSE(CodeFieldShown());  // the first node is a heading
  SelectForum(3);
  ASSERT_TRUE(CodeFieldShown());
  EXPECT_TRUE(Dialog->stForumCode->isVisibleTo(Dialog.get()));
  EXPECT_EQ(Dialog->edForumCode->text(), ToQ(DefaultForumCode(3)));
  Type(Dialog->edForumCode, QStringLiteral("autre-code"));
  // Typing changes the dialog's own list of codes; the forum in State keeps its code until
  // ApplyOptions.
  EXPECT_EQ(Dialog->ForumCodes[3], "autre-code");
  EXPECT_EQ(State->Forums[3]->Code, DefaultForumCode(3));

  SelectForum(4);
  EXPECT_EQ(Dialog->edForumCode->text(), ToQ(DefaultForumCode(4)));
  EXPECT_EQ(Dialog->ForumCodes[3], "autre-code");  // selecting did not write
  Dialog->tvForum->setCurrentItem(Dialog->tvForum->topLevelItem(1));
  EXPECT_FALSE(CodeFieldShown());
  EXPECT_FALSE(Dialog->stForumCode->isVisibleTo(Dialog.get()));
}

TEST_F(OptionsDialogTest, ForumHintShowsTheCodeBeingEdited) {
  Dialog->resize(Dialog->size());
  // The item rectangles used below need a tree that has been laid out, hence the real window and
  // the events handled here.
  Dialog->show();
  QApplication::processEvents();
  QTreeWidgetItem* node = NodeWith(Dialog->tvForum, Qt::UserRole, 0);
  Dialog->tvForum->setCurrentItem(node);
  Type(Dialog->edForumCode, QStringLiteral("neuf"));
  // Calls the handler directly with a point inside the item, so the test does not depend on the
  // real mouse. The hint must hold "neuf", which so far exists only in the dialog.
  Dialog->tvForumMouseMove(Dialog->tvForum->visualItemRect(node).center());
  EXPECT_EQ(
      Dialog->tvForum->viewport()->toolTip(),
      QStringLiteral("<SG>") + node->text(0) + QStringLiteral("</SG/>\r\nCode : <SG>neuf</SG/>"));
  QTreeWidgetItem* heading = Dialog->tvForum->topLevelItem(0);
  Dialog->tvForumMouseMove(Dialog->tvForum->visualItemRect(heading).center());
  EXPECT_EQ(Dialog->tvForum->viewport()->toolTip(), QString());
}

TEST_F(OptionsDialogTest, OkTakesEveryValueOver) {
  Type(Dialog->edPrefURL, QStringLiteral("http://ailleurs.example/forum/"));
  SelectForum(7);
  Type(Dialog->edForumCode, QStringLiteral("board,77"));
  // Negative counts are accepted and stored as they are; this field has no lower limit at 0.
  Dialog->edNbDiscPForum->setValue(-5);
  Dialog->edNbMessPDisc->setValue(25);
  Dialog->cbCDAffImg->click();  // unchecked: the size is still taken
  EXPECT_FALSE(Dialog->edCDMaxLHImg->isEnabled());
  EXPECT_FALSE(Dialog->stCDMaxLHImg->isEnabled());
  Dialog->edCDMaxLHImg->setValue(300);
  // The list starts at size 8, so index 2 is size 10, and the line height follows it to 17.
  Dialog->cbCDTaillePolice->setCurrentIndex(2);
  Dialog->accept();
  ASSERT_EQ(Dialog->result(), QDialog::Accepted);
  // accept() just closes the dialog with its result; it is this call that copies the values into
  // State.
  ApplyOptions(*Dialog, *State);

  const TEnrParam& p = State->Params;
  EXPECT_EQ(p.PrefURL, "http://ailleurs.example/forum/");
  EXPECT_EQ(State->Forums[7]->Code, "board,77");
  EXPECT_EQ(State->Forums[6]->Code, DefaultForumCode(6));
  EXPECT_EQ(p.NbDiscPForum, -5);
  EXPECT_EQ(p.NbMessPDisc, 25);
  EXPECT_FALSE(p.AffImg);
  EXPECT_EQ(p.MaxLHImg, 300);
  EXPECT_EQ(p.TaillePolice, 10);
  EXPECT_EQ(State->LineHeight, 17);
}

// A code names files in the cache folder: OK refuses one that would lead out
// of it, says why, and the dialog stays open on the codes being edited.
TEST_F(OptionsDialogTest, OkRefusesACodeThatIsNotAPlainName) {
  for (const char* bad : {"../../ESCAPED", "a/b", "..", "a\\b"}) {
    // The round before ended with an accepted dialog, so each bad code gets a fresh one whose
    // result is not yet Accepted.
    Open();
    SelectForum(5);
    Type(Dialog->edForumCode, QString::fromLatin1(bad));
    TDialogs::ShownTexts().clear();
    // Queues the answer to the message box that the refusal brings up, so that the test does not
    // wait for a user.
    TDialogs::NextAnswers().assign(1, QMessageBox::Ok);
    Dialog->accept();
    EXPECT_NE(Dialog->result(), QDialog::Accepted) << bad;
    ASSERT_EQ(TDialogs::ShownTexts().size(), 1) << bad;
    EXPECT_TRUE(TDialogs::ShownTexts()[0].contains(QString::fromLatin1(bad))) << bad;
    Type(Dialog->edForumCode, QString());  // an empty code is allowed
    Dialog->accept();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted) << bad;
  }
  TDialogs::NextAnswers().clear();
}

TEST_F(OptionsDialogTest, CancelLeavesTheSettingsAlone) {
  // A copy, not a reference: it must keep the old values in case State changes.
  const TEnrParam before = State->Params;
  Type(Dialog->edPrefURL, QStringLiteral("x"));
  SelectForum(0);
  Type(Dialog->edForumCode, QStringLiteral("y"));
  Dialog->edNbDiscPForum->setValue(1);
  Dialog->cbCDTaillePolice->setCurrentIndex(4);
  Dialog->reject();
  EXPECT_EQ(Dialog->result(), QDialog::Rejected);
  EXPECT_EQ(State->Params.PrefURL, before.PrefURL);
  EXPECT_EQ(State->Params.NbDiscPForum, before.NbDiscPForum);
  EXPECT_EQ(State->Params.TaillePolice, before.TaillePolice);
  EXPECT_EQ(State->Forums[0]->Code, DefaultForumCode(0));
  EXPECT_EQ(State->LineHeight, 13);
}

TEST_F(OptionsDialogTest, AFontSizeOutsideTheListKeepsTheSizeOnOk) {
  State->Params.TaillePolice = 14;
  Open();
  // Size 14 is not in the list, so nothing is selected. ApplyOptions must then leave the size
  // alone instead of working one out from index -1.
  EXPECT_EQ(Dialog->cbCDTaillePolice->currentIndex(), -1);
  ApplyOptions(*Dialog, *State);
  EXPECT_EQ(State->Params.TaillePolice, 14);
}

TEST_F(OptionsDialogTest, NumberFieldsRanges) {
  TSpinEdit* size = Dialog->edCDMaxLHImg;
  EXPECT_EQ(size->minimum(), 60);
  EXPECT_EQ(size->maximum(), 360);
  EXPECT_EQ(size->singleStep(), 20);
  size->setValue(200);
  size->stepBy(1);
  EXPECT_EQ(size->value(), 220);

  State->Params.MaxLHImg = 1000;  // stored by hand
  Open();
  // A stored value beyond the range is brought to its nearest end when the dialog loads it, here
  // from 1000 to 360.
  EXPECT_EQ(Dialog->edCDMaxLHImg->value(), 360);

  struct {
    const char* typed;
    int left;  // the value once the field is left
  } cases[] = {{"400", 360}, {"-3", 60}, {"", 60}, {"59", 60}, {"140", 140}};
  // Value() already gives the number in range while the text is still as typed; leaving the field
  // then brings value() and the text into line. For "400", Value() gives 360 at once, and after
  // the focus is lost the field itself shows 360.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    size = Dialog->edCDMaxLHImg;
    size->setValue(200);
    Type(size->findChild<QLineEdit*>(), QString::fromLatin1(c.typed));
    EXPECT_EQ(size->Value(), c.left);  // OK before leaving reads it in range too
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(size, &out);
    EXPECT_EQ(size->value(), c.left);
    EXPECT_EQ(size->text(), QString::number(c.left));
  }

  TSpinEdit* count = Dialog->edNbMessPDisc;
  Type(count->findChild<QLineEdit*>(), QStringLiteral("-5"));
  EXPECT_EQ(count->Value(), -5);
  Type(count->findChild<QLineEdit*>(), QStringLiteral("2147483647"));
  // The largest 32-bit int is read whole, so this field has no upper limit below it.
  EXPECT_EQ(count->Value(), 2147483647);
  Type(count->findChild<QLineEdit*>(), QString());
  EXPECT_EQ(count->Value(), 0);  // no number reads as 0
  Type(count->findChild<QLineEdit*>(), QStringLiteral("12a"));
  // The step before left the field empty, and "12a" is refused as a whole: not even the "12"
  // stays.
  EXPECT_EQ(count->text(), QString());  // letters are refused
}

TEST_F(OptionsDialogTest, EscCancelsAndEnterConfirmsWhereverTheFocusIs) {
  Dialog->open();
  // Return on the Cancel button still confirms, so the dialog must get the key before the button
  // can act on it.
  PressKey(Dialog->btAnnuler, Qt::Key_Return);
  EXPECT_EQ(Dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(Dialog->isVisible());

  Dialog->open();
  PressKey(Dialog->edNbDiscPForum->findChild<QLineEdit*>(), Qt::Key_Enter);
  EXPECT_EQ(Dialog->result(), QDialog::Accepted);

  Dialog->open();
  PressKey(Dialog->tvBonus, Qt::Key_Escape);
  EXPECT_EQ(Dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(Dialog->isVisible());

  // Keys of other windows are theirs.
  QLineEdit other;
  Dialog->open();
  // The line edit is not a child of the dialog, so its Escape must not close it.
  PressKey(&other, Qt::Key_Escape);
  EXPECT_TRUE(Dialog->isVisible());
  Dialog->reject();
}

TEST_F(OptionsDialogTest, BonusAddressesChangeInTheCatalogueAsTypedAndAreStoredOnlyOnOk) {
  EXPECT_TRUE(Dialog->edBonusURL->isHidden());  // the root is selected
  QTreeWidgetItem* node = BonusNode(Dialog->tvBonus, 3);
  ASSERT_NE(node, nullptr);
  Dialog->tvBonus->setCurrentItem(node);
  ASSERT_FALSE(Dialog->edBonusURL->isHidden());
  EXPECT_EQ(Dialog->edBonusURL->text(), ToQ(BonusDefaultUrl(3)));
  Type(Dialog->edBonusURL, QStringLiteral("http://dpr.example/"));
  EXPECT_EQ(BonusCatalogue()[3].Url, "http://dpr.example/");
  EXPECT_EQ(node->toolTip(0), QStringLiteral("<SG>DPReview</SG/>\r\nhttp://dpr.example/"));

  Dialog->reject();
  // "?" is the default handed back for a missing key, which shows that nothing was written for
  // this entry.
  EXPECT_EQ(State->IniFile->ReadString("BONUS", "cURL3", "?"), "?");
  Open();  // a new tree: nothing stored, the typed address stays in use
  EXPECT_EQ(BonusCatalogue()[3].Url, "http://dpr.example/");

  Dialog->accept();
  ApplyOptions(*Dialog, *State);
  // ApplyOptions writes every entry, changed or not, under its plain number: entry 3 is "cURL3",
  // not "cURL03". The numbers end at 54, so "cURL55" stays missing.
  for (int n = 0; n < kBonusCount; ++n) {
    const std::string key = "cURL" + std::to_string(n);
    EXPECT_EQ(State->IniFile->ReadString("BONUS", key, "?"), BonusCatalogue()[n].Url) << key;
  }
  EXPECT_EQ(State->IniFile->ReadString("BONUS", "cURL0", "?"), "");  // a folder
  EXPECT_EQ(State->IniFile->ReadString("BONUS", "cURL3", "?"), "http://dpr.example/");
  EXPECT_EQ(State->IniFile->ReadString("BONUS", "cURL55", "?"), "?");
  EXPECT_EQ(State->IniFile->ReadString("BONUS", "cURL03", "?"), "?");
}

TEST_F(OptionsDialogTest, FoldersHideTheAddressAndItsHintWraps) {
  Dialog->tvBonus->setCurrentItem(BonusNode(Dialog->tvBonus, 10));
  ASSERT_FALSE(Dialog->edBonusURL->isHidden());
  // Together 205 characters: the hint breaks after 160 and puts the other 45 on a line of their
  // own.
  const QString a(160, QLatin1Char('a')), b(45, QLatin1Char('b'));
  Type(Dialog->edBonusURL, a + b);
  Dialog->edBonusURLMouseMove();
  EXPECT_EQ(Dialog->edBonusURL->toolTip(),
            QStringLiteral("<SG>URL</SG/>\r\n") + a + QStringLiteral("\r\n") + b);

  Dialog->tvBonus->setCurrentItem(Dialog->tvBonus->topLevelItem(0)->child(0));  // "Photo"
  EXPECT_TRUE(Dialog->edBonusURL->isHidden());
  // Text that reaches the hidden field must not become the address of the selected folder, which
  // stays empty.
  Type(Dialog->edBonusURL, QStringLiteral("typed while hidden"));
  EXPECT_EQ(BonusCatalogue()[0].Url, "");
}

TEST_F(OptionsDialogTest, TabsShowTheirImagesAndAreWidened) {
  TImagesPageControl* pc = Dialog->pcOptions;
  ASSERT_EQ(pc->count(), 2);
  EXPECT_EQ(pc->tabText(0), QStringLiteral("Général"));
  EXPECT_EQ(pc->tabText(1), QStringLiteral("Bonus"));
  EXPECT_TRUE(pc->ColorerSiOngletSelect());
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(pc->TabWidened(i));
    // Each tab draws the image that has its own index, so the order of the bitmaps must follow
    // that of the tabs.
    EXPECT_EQ(pc->TabDrawing(i, QRect(0, 0, 90, 18)).Image, i);
  }
  EXPECT_EQ(pc->TabBitmaps().size(), 2);
}

TEST_F(OptionsDialogTest, TheArchiveItsSizeItsLimitAndEmptyingIt) {
  TEnrDisc d;
  d.TopicId = "12";
  d.Title = "Sujet";
  auto m = std::make_unique<TEnrContDisc>();
  m->Author = "Luc";
  // 100,000 characters are enough for the size label to show more than "0,0 Mo".
  m->Texts.push_back({kTextPlain, std::string(100000, 'a')});
  d.Messages.push_back(std::move(m));
  State->Archive->Archive("4", d, 46000);
  // The archive does its writing in the background; the dialog must not read the size before that
  // has ended.
  ASSERT_TRUE(State->Archive->WaitIdle(60000));
  Dialog->LoadArchive(State->Archive.get(), State->ArchiveLimitMb);
  EXPECT_EQ(Dialog->edArchiveMax->value(), 500);
  const QString full = Dialog->stArchiveTaille->text();
  EXPECT_TRUE(full.startsWith(QStringLiteral("Taille de l'archive : "))) << full.toStdString();
  EXPECT_TRUE(full.endsWith(QStringLiteral(" Mo")));
  EXPECT_NE(full, QStringLiteral("Taille de l'archive : 0,0 Mo"));

  // Asked first: "Non" keeps it.
  TDialogs::NextAnswers() = {QMessageBox::No};
  Dialog->btViderArchive->click();
  // Waiting first makes the next check mean something: an emptying started in spite of "Non" would
  // have ended by then.
  ASSERT_TRUE(State->Archive->WaitIdle(60000));
  EXPECT_TRUE(State->Archive->Load("4", "12"));
  TDialogs::NextAnswers() = {QMessageBox::Yes};
  Dialog->btViderArchive->click();
  EXPECT_TRUE(TDialogs::ShownTexts().back().startsWith(QStringLiteral("Vider l'archive ?")));
  // The button stays disabled while the archive is being emptied, so its return marks the end.
  // Events must be handled meanwhile for the dialog to learn of it.
  ASSERT_TRUE(test::PumpUntil([&] { return Dialog->btViderArchive->isEnabled(); }));
  EXPECT_FALSE(State->Archive->Load("4", "12"));
  TDialogs::NextAnswers().clear();

  // The limit is taken on OK, and kept at exit.
  Dialog->edArchiveMax->setValue(50);
  ApplyOptions(*Dialog, *State);
  EXPECT_EQ(State->ArchiveLimitMb, 50);
  // The dialog counts in megabytes and the archive in bytes: 50 becomes 52,428,800.
  EXPECT_EQ(State->Archive->Limit(), 50 * 1024 * 1024);
  ASSERT_TRUE(State->SaveAtExit(0));
  // Opens the file anew, so the value comes from the disk and not from State; -1 would mean that
  // the key was not saved.
  TBigIniFile saved(dir_.file(kIniFileName));
  EXPECT_EQ(saved.ReadInteger("GENERAL", "nTailleMaxArchive", -1), 50);
}

}  // namespace
}  // namespace qfb
