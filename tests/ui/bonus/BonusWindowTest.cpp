// The Bonus window on the catalogue, in local mode.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <gtest/gtest.h>

#include "bonus/BonusCatalogue.h"
#include "settings/MainState.h"
#include "support/LoopbackServer.h"
#include "ui/Pump.h"
#include "ui/common/FetchRunner.h"
#include "support/TempDir.h"
#include "text/DateTime.h"
#include "ui/common/BonusTree.h"
#include "ui/common/Dialogs.h"
#include "ui/bonus/BonusWindow.h"
#include "ui/common/Flash.h"

namespace qfb {
namespace {

using test::TempDir;

// Gives each test a folder, a state and a window of its own. The window is built on the state and
// the state on the folder, so SetUp creates them in that order and the members are destroyed in
// the reverse one.
class BonusWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function returns a reference to a shared setting, so the zero stays in force after this
    // test.
    FlashStepMs() = 0;
    // This file puts the program in local mode, and it must exist before the state is built on the
    // folder.
    test::WriteAll(dir_.file("local.txt"), "x");
    state_ = std::make_unique<TMainState>(dir_.path());
    window_ = std::make_unique<TfmBonus>(nullptr, *state_, QStringLiteral("|"));
  }
  QStringList Captions() const {
    QStringList out;
    for (int i = 0; i < window_->Results()->topLevelItemCount(); ++i)
      out << window_->Results()->topLevelItem(i)->text(0);
    return out;
  }
  // The first heading also carries the row count in brackets, which lets the tests check both at
  // once.
  QString FirstHeading() const { return window_->Results()->headerItem()->text(0); }
  // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to the
  // list. The window must be shown first for the row to have its real place. The events are then
  // run so that what the click queued is done on return.
  void Click(int row) {
    QTreeWidget* list = window_->Results();
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QApplication::processEvents();
  }
  void Key(int key) {
    QTest::keyClick(window_->Results(), static_cast<Qt::Key>(key));
    QApplication::processEvents();
  }

  TempDir dir_;
  std::unique_ptr<TMainState> state_;
  std::unique_ptr<TfmBonus> window_;
};

TEST_F(BonusWindowTest, OpensOnTheRootAndGoesDownFromTheList) {
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Photo"), QStringLiteral("Vie pratique")}));
  EXPECT_EQ(FirstHeading(), QStringLiteral("Elément (2)"));
  // The root's rows are folders, which have no address to open.
  EXPECT_TRUE(window_->ResultUrls().empty());
  window_->show();
  // A single click on a row is enough to go down, and the tree's selection must follow the list.
  Click(1);
  EXPECT_EQ(window_->Tree()->currentItem()->text(0), QStringLiteral("Vie pratique"));
  EXPECT_EQ(Captions().size(), 5);
  EXPECT_EQ(FirstHeading(), QStringLiteral("Elément (5)"));
}

TEST_F(BonusWindowTest, APageThatCannotBeHadHidesTheResults) {
  // Local mode without samples: the page of entry 3 cannot be read.
  QTreeWidgetItem* dpreview = nullptr;
  for (QTreeWidgetItemIterator it(window_->Tree()); *it; ++it)
    if (BonusEntryOf(*it) == 3) dpreview = *it;
  ASSERT_NE(dpreview, nullptr);
  window_->show();
  // Measured once the window is laid out and before the page fails, to be compared with the width
  // afterwards.
  const int treeWidth = window_->Tree()->width();
  window_->Tree()->setCurrentItem(dpreview);
  QApplication::processEvents();
  EXPECT_EQ(window_->Results()->topLevelItemCount(), 0);
  // isVisibleTo asks whether the panel would show within this window, whatever the state of the
  // window itself.
  EXPECT_FALSE(window_->ResultSide()->isVisibleTo(window_.get()));
  EXPECT_EQ(window_->Tree()->width(), treeWidth) << "the tree took the room of the results";
  EXPECT_EQ(FirstHeading(), QStringLiteral("Nom (0)"));
  // Said in the result area, with what to do.
  const QString said = window_->NoticeText();
  // The start and the end of the notice are checked; the reason between them depends on the
  // failure.
  EXPECT_TRUE(said.startsWith(QStringLiteral("La page n'a pas pu être téléchargée : ")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith(QStringLiteral("pour réessayer."))) << said.toStdString();
  auto* notice = window_->findChild<QLabel*>(QStringLiteral("stNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisibleTo(window_.get()));
  // A label can be visible and yet squeezed to nothing, so its width is checked too.
  EXPECT_GT(notice->width(), 100);
  // A folder lists its children again, and says nothing more.
  window_->Tree()->setCurrentItem(window_->Tree()->topLevelItem(0));
  QApplication::processEvents();
  EXPECT_TRUE(window_->NoticeText().isEmpty());
  EXPECT_FALSE(notice->isVisibleTo(window_.get()));
}

// The arrows only move the selection: online, each row passed would start
// the browser. Enter opens the row chosen.
TEST_F(BonusWindowTest, ArrowsSelectAndEnterOpens) {
  window_->show();
  QTreeWidgetItem* root = window_->Tree()->currentItem();
  window_->Results()->setFocus();
  // The list has two rows, so these keys end on the second one whether the first Down lands on row
  // 0 or on row 1.
  for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) Key(key);
  EXPECT_EQ(window_->Tree()->currentItem(), root) << "an arrow opened a row";
  ASSERT_NE(window_->Results()->currentItem(), nullptr);
  EXPECT_EQ(window_->Results()->currentItem()->text(0), QStringLiteral("Vie pratique"));
  EXPECT_TRUE(window_->Results()->currentItem()->isSelected());
  Key(Qt::Key_Return);
  EXPECT_EQ(window_->Tree()->currentItem()->text(0), QStringLiteral("Vie pratique"));
  EXPECT_TRUE(window_->isVisible()) << "Enter closed the window";
}

TEST_F(BonusWindowTest, SearchWrapsAndOnlyCaptionsCount) {
  // Goes down into "Vie pratique", whose five rows are the ones searched.
  window_->OpenResult(1);
  QApplication::processEvents();
  // Without a selection the search has no row to start from.
  window_->Results()->clearSelection();
  window_->SearchEdit()->setText(QStringLiteral(" yahoo "));
  ASSERT_TRUE(window_->FindInResults(false));
  EXPECT_EQ(window_->SearchPos(), 2);  // backward from nothing: the last match
  window_->SearchEdit()->setText(QStringLiteral("yahoo"));
  // Editing the text forgets the last match, so the next search forward starts again from the top.
  EXPECT_EQ(window_->SearchPos(), -1);
  // Four searches for three matches: rows 0, 1 and 2, then 0 again by wrapping round.
  int found[4];
  for (int& f : found) {
    ASSERT_TRUE(window_->FindInResults(true));
    f = window_->SearchPos();
  }
  EXPECT_EQ(found[0], 0);
  EXPECT_EQ(found[1], 1);
  EXPECT_EQ(found[2], 2);
  EXPECT_EQ(found[3], 0);
  window_->SearchEdit()->setText(QStringLiteral("absent"));
  // Wrapping must still end when no row matches.
  EXPECT_FALSE(window_->FindInResults(true));
}

TEST_F(BonusWindowTest, CopyWritesEveryFieldWithItsSeparator) {
  // The heading line comes first. The separator follows every field, the last of a line included,
  // and each line ends with CR LF.
  EXPECT_EQ(window_->ListText(), QStringLiteral("Elément (2)|\r\nPhoto|\r\nVie pratique|\r\n"));
}

// Online, a page that fails is asked for once by the click that chooses it,
// and once more by a click on it again.
TEST(BonusWindowOnline, AFailingPageIsAskedForOnceByEachClick) {
  test::LoopbackServer server;
  int asked = 0;
  server.Routes().Get("/bonus.htm", [&asked](const httplib::Request&, httplib::Response& res) {
    ++asked;
    res.status = 500;
    // No kept connection: the engine sends a request again, once, when a
    // kept one dies under it, which is not the window asking twice.
    res.set_header("Connection", "close");
  });
  server.Start();
  TempDir dir;
  // Points entry 3 at the test server. The settings are written before the state reads them, and
  // with no local.txt in the folder the program is online.
  test::WriteAll(dir.file("QFB.ini"), "[BONUS]\r\ncURL3=" + server.Url("/bonus.htm") + "\r\n");
  TMainState state(dir.path());
  ASSERT_TRUE(state.Online);
  TfmBonus w(nullptr, state, QStringLiteral("|"));
  w.show();
  QTreeWidgetItem* page = nullptr;
  for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
    if (BonusEntryOf(*it) == 3) page = *it;
  ASSERT_NE(page, nullptr);
  // The item has to be scrolled into view before its rectangle is taken, or the click could fall
  // outside the viewport.
  w.Tree()->scrollToItem(page);
  const QPoint at = w.Tree()->visualItemRect(page).center();
  // Zero downloads running is also true before the request has left, so the count of requests is
  // awaited as well. It is compared with >= so that one request too many ends the wait and is
  // caught by the exact check after it.
  const auto settled = [&w, &asked](int n) {
    return test::PumpUntil([&] { return asked >= n && w.Fetcher().Downloading() == 0; });
  };
  QTest::mouseClick(w.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(settled(1));
  EXPECT_EQ(w.Tree()->currentItem(), page);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(w.NoticeText().isEmpty());
  // The page is already the current item, so no change of selection can start this request: the
  // click itself has to.
  QTest::mouseClick(w.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(settled(2));
  QApplication::processEvents();
  EXPECT_EQ(asked, 2);
}

// With the samples beside the program every page lists its results; a city
// fills its five days.
TEST(BonusWindowSamples, PagesListResultsAndACityGetsItsWeather) {
  FlashStepMs() = 0;
  TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  // Without the recursive option, the files directly in the folder are copied but not its
  // subfolders.
  std::filesystem::copy(test::DataPath("../../Local"), dir.file("Local"));
  TMainState state(dir.path());
  TfmBonus w(nullptr, state, QStringLiteral(";"));
  // Makes the entry's item current, which loads its page; the checks below read the results at
  // once. An unknown number leaves the selection as it was.
  auto select = [&w](int entry) {
    for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
      if (BonusEntryOf(*it) == entry) w.Tree()->setCurrentItem(*it);
  };
  for (int entry : {2, 16, 27, 32, 45, 50, 53}) {
    select(entry);
    EXPECT_GE(w.Results()->topLevelItemCount(), 3) << "entry " << entry;
    // OpenResult and the addresses go by row number, so there must be exactly one address per row.
    EXPECT_EQ(w.ResultUrls().size(), static_cast<size_t>(w.Results()->topLevelItemCount()));
    EXPECT_TRUE(w.ResultSide()->isVisibleTo(&w));
  }
  select(48);
  ASSERT_GE(w.Results()->topLevelItemCount(), 1);
  EXPECT_EQ(w.Results()->columnCount(), 11);
  EXPECT_EQ(w.Results()->headerItem()->text(2), QStringLiteral("t°"));
  // The weather columns stay empty until the city is opened; OpenResult then fills columns 1 to 10
  // of the same row instead of going to another page.
  EXPECT_TRUE(w.Results()->topLevelItem(0)->text(1).isEmpty());
  w.OpenResult(0);
  for (int c = 1; c <= 10; ++c)
    EXPECT_FALSE(w.Results()->topLevelItem(0)->text(c).isEmpty()) << "column " << c;
  EXPECT_TRUE(w.Results()->topLevelItem(0)->text(2).contains(QStringLiteral(" à ")));
  // In local mode a result only shows its address in the caption.
  select(32);
  w.OpenResult(1);
  EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("http://")));

  // A brochure (a PDF) cannot be had in local mode: the error box says so
  // with the error icon.
  int brochures = -1;
  // Found by its label, so the test does not depend on its place in the catalogue. The index is
  // also the entry number that select() expects.
  for (int e = 0; e < static_cast<int>(BonusCatalogue().size()); ++e)
    if (BonusCatalogue()[e].Label == "Brochures") brochures = e;
  select(brochures);
  int pdf = -1;
  // Keeps the last address ending in ".pdf". The length is tested first because size() - 4 is
  // unsigned and would wrap round on a shorter one.
  for (size_t r = 0; r < w.ResultUrls().size(); ++r)
    if (w.ResultUrls()[r].size() > 4 &&
        w.ResultUrls()[r].compare(w.ResultUrls()[r].size() - 4, 4, ".pdf") == 0)
      pdf = static_cast<int>(r);
  ASSERT_GE(pdf, 0);
  // The file name and the answer to the error box must be queued before OpenResult asks for them.
  // The records are cleared so that the comparison below sees this box alone.
  TDialogs::NextFileNames().push_back(QString::fromStdString(dir.file("brochure.pdf")));
  TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  TDialogs::ShownTexts().clear();
  TDialogs::ShownIcons().clear();
  w.OpenResult(pdf);
  EXPECT_EQ(TDialogs::ShownTexts(), QStringList{QStringLiteral("Fichier non trouvé.")});
  EXPECT_EQ(TDialogs::ShownIcons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
  // The queue is shared by the whole program, so an answer left over would go to a later test's
  // dialog.
  TDialogs::NextAnswers().clear();
}

}  // namespace
}  // namespace qfb
