// A forum page on its own: it keeps its layout when a discussion cannot be
// shown, and shows a discussion handed to it at the right message.
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/common/Notice.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MessagePanel.h"

namespace qfb {
namespace {

// Drives a forum page directly, with no main window, on records built in memory over a temporary
// folder holding local.txt. The first test compares the page's geometry before and after its
// message half is hidden. The others share a fixture that puts two discussions in forum 0 and
// fills the grid; they then show, fail or clear discussions, or act on a grid as a user would, and
// read the outcome back from the page, its models and its signals. Page rows count from 1, while
// model indexes and the record vectors count from 0.
TEST(ForumPageLayout, HidingTheMessagesKeepsTheGridsInPlace) {
  test::TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  TMainState state(dir.path());
  std::array<QPixmap, 4> pictures;
  TForumPage page(nullptr, 0, *state.Forums[0], state, &pictures);
  page.Panel()->SetLargHautRef(300);
  page.resize(1024, 700);
  page.show();
  QApplication::processEvents();
  // Measured only after show and a round of events: before that the layout has not placed the
  // widgets, and there would be nothing real to compare with.
  const QRect panel = page.Panel()->geometry(), splitter = page.Splitter()->geometry();
  const QRect discs = page.DiscGrid()->geometry();

  page.MessGrid()->hide();
  page.MessPanel()->hide();
  QApplication::processEvents();
  EXPECT_EQ(page.Panel()->geometry(), panel);
  EXPECT_EQ(page.Splitter()->geometry(), splitter);
  EXPECT_EQ(page.DiscGrid()->geometry(), discs);
}

// Needs at least one message, since LastDate is taken from the last one. Messages are dated one
// day apart in rising order, so a reading limit can fall on any of them: Discussion("22", 3) is
// dated 46000, 46001 and 46002, and its LastDate is 46002.
std::unique_ptr<TEnrDisc> Discussion(const char* topic, int messages) {
  auto d = std::make_unique<TEnrDisc>();
  d->Title = std::string("Discussion ") + topic;
  d->TopicId = topic;
  d->NbMess = messages;
  for (int i = 0; i < messages; ++i) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Author = "Auteur" + std::to_string(i);
    m->PostDate = 46000.0 + i;
    m->Texts.push_back(TEnrTexte{});
    m->Texts.back().Text = "Message " + std::to_string(i);
    d->Messages.push_back(std::move(m));
  }
  d->LastDate = d->Messages.back()->PostDate;
  return d;
}

class ForumPageFlow : public ::testing::Test {
 protected:
  // The initializer calls LocalDir(), which writes into dir_, so dir_ has to be declared before
  // state_: members are built in the order of declaration.
  ForumPageFlow() : state_(LocalDir()) {
    forum_ = state_.Forums[0].get();
    forum_->Discs.push_back(Discussion("11", 6));
    forum_->Discs.push_back(Discussion("22", 3));
    page_ = std::make_unique<TForumPage>(nullptr, 0, *forum_, state_, &pictures_);
    page_->resize(1024, 700);
    page_->show();
    // Puts the two records in the grid. A test that adds a discussion or changes an author
    // afterwards has to call this again.
    page_->FillDiscussionGrid();
  }
  // local.txt must be there before the state is built on the folder, hence a function that writes
  // it and then hands over the path.
  std::string LocalDir() {
    test::WriteAll(dir_.file("local.txt"), "x");
    return dir_.path();
  }
  // Counts from 0: Disc(1) is row 2 of the grid. The index is not checked.
  TEnrDisc& Disc(int i) { return *forum_->Discs[i]; }

  test::TempDir dir_;
  TMainState state_;
  TEnrForum* forum_ = nullptr;
  std::array<QPixmap, 4> pictures_;
  // Last member, so first destroyed: the page was given the state, the forum and the pictures by
  // reference or pointer, and they must outlive it.
  std::unique_ptr<TForumPage> page_;
};

TEST_F(ForumPageFlow, OpensAtTheFirstNewMessageElseWhereTheUserLeftIt) {
  Disc(0).ReadUpTo = Disc(0).Messages[2]->PostDate;  // messages 4 to 6 are new
  page_->ShowDiscussion(Disc(0), forum_->Code);
  EXPECT_EQ(page_->Shown(), &Disc(0));
  EXPECT_EQ(page_->MessModel()->rowCount(), 6);
  // A message dated exactly at the limit counts as read. The limit is 46002, the date of index 2,
  // so the first new one is index 3, dated 46003, which is row 4.
  EXPECT_EQ(page_->CurrentMessRow(), 4);
  ASSERT_NE(page_->MessPanel()->Content(), nullptr);

  // Nothing new: the message chosen last time, kept when the page let the
  // discussion go.
  Disc(0).ReadUpTo = kReadToTheEnd;
  // With new messages left, the page would open at the first of them and the remembered row would
  // not show. Row 5 also differs from the 4 found above, so the two rules cannot be confused.
  page_->SetCurrentMessRow(5);
  page_->ShowDiscussion(Disc(1), forum_->Code);
  // The second discussion has only 3 messages: row 5 of the first must not carry over to it.
  EXPECT_EQ(page_->CurrentMessRow(), 1);
  EXPECT_EQ(page_->MessModel()->rowCount(), 3);
  page_->ShowDiscussion(Disc(0), forum_->Code);
  EXPECT_EQ(page_->CurrentMessRow(), 5);

  // Shown record, rows and panel content must go together: one left behind would still refer to a
  // discussion that the forum owns and may free.
  page_->ClearDiscussion();
  EXPECT_EQ(page_->Shown(), nullptr);
  EXPECT_EQ(page_->MessModel()->rowCount(), 0);
  EXPECT_EQ(page_->MessPanel()->Content(), nullptr);
}

TEST_F(ForumPageFlow, AFailedDiscussionIsSaidInItsPlaceUntilTheNextOneShows) {
  page_->ShowDiscussion(Disc(0), forum_->Code);
  page_->ShowTopicFailure(Disc(1), QStringLiteral("Le forum n'a pas pu être joint."));
  QApplication::processEvents();
  EXPECT_FALSE(page_->MessPanel()->isVisible());
  EXPECT_FALSE(page_->MessGrid()->isVisible());
  EXPECT_EQ(page_->NoticeText(), QStringLiteral("Le forum n'a pas pu être joint."));
  // A failed topic is kept apart from a failed board, whose list would be missing as well.
  EXPECT_FALSE(page_->BoardFailed());
  // The heading already names the discussion that failed, with its count of 3, not the one shown
  // before it.
  EXPECT_EQ(page_->MessModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("\"Discussion 22\" (3)"));

  // Showing a discussion is enough to bring back the grid and panel and drop the notice; no
  // separate reset is called.
  page_->ShowDiscussion(Disc(1), forum_->Code);
  QApplication::processEvents();
  EXPECT_TRUE(page_->MessPanel()->isVisible());
  EXPECT_TRUE(page_->NoticeText().isEmpty());
}

TEST_F(ForumPageFlow, RowsChosenByTheProgramAreNotReported) {
  int reported = 0;
  QObject::connect(page_.get(), &TForumPage::DiscussionChanged, [&](int, int) { ++reported; });
  page_->SetCurrentDiscRow(2);
  page_->FillDiscussionGrid();
  EXPECT_EQ(reported, 0);
  // Index 0 is row 1. Row 2 was chosen above, so this is a real change of the current row.
  page_->DiscGrid()->setCurrentIndex(page_->DiscModel()->index(0, 0));  // the user's choice
  EXPECT_EQ(reported, 1);
}

TEST_F(ForumPageFlow, ARightClickShowsTheRowsMenuWithoutOpeningIt) {
  page_->SetCurrentDiscRow(1);
  // 0 is no row at all, so a markedRow of 2 or 1 can only come from the signal.
  int opened = 0, markedRow = 0;
  QObject::connect(page_.get(), &TForumPage::DiscussionChanged, [&](int, int) { ++opened; });
  QObject::connect(page_.get(), &TForumPage::MarkReadAsked, [&](int row) { markedRow = row; });
  QTableView* grid = page_->DiscGrid();
  const QPoint second = grid->visualRect(page_->DiscModel()->index(1, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, second);
  // QTest's click sends a press and a release but no context menu event, so the request is emitted
  // by hand. Its position is in viewport coordinates, as visualRect gives them.
  emit grid->customContextMenuRequested(second);  // as the right press asks
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(page_->CurrentDiscRow(), 1);
  ASSERT_TRUE(page_->DiscMenu()->isVisible());
  page_->DiscMenu()->actions().front()->trigger();  // "Marquer comme lu"
  page_->DiscMenu()->hide();
  EXPECT_EQ(markedRow, 2);
  // From the keyboard, with no row under the pointer: the current one.
  page_->DiscMenu()->actions().front()->trigger();
  // Row 2, pointed at for the menu, must not linger once the menu is hidden: the same action now
  // reports row 1.
  EXPECT_EQ(markedRow, 1);
}

// Home and End go to the first and last row of either grid (Ctrl not held).
TEST_F(ForumPageFlow, HomeAndEndGoToTheFirstAndLastRow) {
  forum_->Discs.push_back(Discussion("33", 2));
  page_->FillDiscussionGrid();
  page_->ShowDiscussion(Disc(0), forum_->Code);
  struct Case {
    const char* grid;
    QTableView* view;
    std::function<int()> current;
    int last;
  } cases[] = {
      {"discussions", page_->DiscGrid(), [&] { return page_->CurrentDiscRow(); }, 3},
      {"messages", page_->MessGrid(), [&] { return page_->CurrentMessRow(); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    // Index 1 is row 2, neither first nor last of the 3 discussions or 6 messages, so both keys
    // have to move.
    c.view->setCurrentIndex(c.view->model()->index(1, 0));
    QTest::keyClick(c.view, Qt::Key_End);
    EXPECT_EQ(c.current(), c.last);
    QTest::keyClick(c.view, Qt::Key_Home);
    EXPECT_EQ(c.current(), 1);
  }
}

// A name of 90 letters is cut in its column, whole in the tooltip, and Nb
// and Date stay in view.
TEST_F(ForumPageFlow, ALongAuthorNameDoesNotPushTheOtherColumnsAway) {
  const std::string name(90, 'W');
  Disc(0).Author = name;
  Disc(0).Messages[1]->Author = name;
  // The names were changed after the fixture filled the grid, so it is filled again to size the
  // columns on them.
  page_->FillDiscussionGrid();
  page_->ShowDiscussion(Disc(0), forum_->Code);
  QApplication::processEvents();
  for (QTableView* grid : {page_->DiscGrid(), page_->MessGrid()}) {
    SCOPED_TRACE(grid == page_->DiscGrid() ? "discussions" : "messages");
    EXPECT_LE(grid->columnWidth(1), TForumPage::kAuthorColumnMax);
    // Left edge plus width gives the right edge of the date column. Within the viewport, it is
    // readable without scrolling sideways.
    const int dateEnd = grid->columnViewportPosition(3) + grid->columnWidth(3);
    EXPECT_LE(dateEnd, grid->viewport()->width());
    // The long name was given to discussion 0 but to message 1, so the row differs by grid.
    const int row = grid == page_->DiscGrid() ? 0 : 1;
    EXPECT_EQ(grid->model()->index(row, 1).data(Qt::ToolTipRole).toString(),
              QString::fromStdString(name));
  }
}

}  // namespace
}  // namespace qfb
