// Undoing "Marquer le forum comme lu", following and ignoring discussions,
// their notifications, and resuming where the last session ended; against
// the demo forum, whose discussions get new messages while the reader runs.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/DemoFixture.h"
#include "forum/Catalogue.h"
#include "support/TempDir.h"
#include "ui/GridMarks.h"
#include "ui/e2e/DemoSession.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Tray.h"

namespace qfb {
namespace {

constexpr int kForum = 7;  // shown at start
constexpr int kPerBoard = 20;

using test::PumpUntil;

using test::Bold;
using test::BoldRows;

QAction* Action(TForumPage& page, const char* name) {
  return page.DiscMenu()->findChild<QAction*>(QString::fromLatin1(name));
}

// The menu as it would show on row (from 0).
void OpenMenuOn(TForumPage& page, int row) {
  QTableView* grid = page.DiscGrid();
  const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
  emit grid->customContextMenuRequested(at);
  page.DiscMenu()->hide();
  // The menu took the activation; the keys go to the window again.
  page.window()->activateWindow();
  QApplication::processEvents();
}

struct TNotice {
  QString Title, Text;
};

class TRecorder final : public INotifier {
 public:
  explicit TRecorder(std::vector<TNotice>* out) : Out_(out) {}
  void Notify(const QString& title, const QString& text, const TNoticeTopic&) override {
    Out_->push_back({title, text});
  }

 private:
  std::vector<TNotice>* Out_;
};

class ReadOnSession : public test::TDemoSession {
 protected:
  ReadOnSession() : TDemoSession(kForum) {}
  void SetUp() override {
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
    demo::TDemoOptions o = test::DemoOptions(5);
    o.BoardSize = 30;
    o.TopicSize = 8;
    o.PerPageBoard = kPerBoard;
    o.PerPageTopic = 10;
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    WriteIni(0);
  }
  // checkMinutes 0: no request but the user's.
  void WriteIni(int checkMinutes) {
    test::WriteAll(dir_.file("QFB.ini"),
                   "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
                       "\r\nnNbDiscPForum=" + std::to_string(kPerBoard) +
                       "\r\nnNbMessPDisc=10\r\nlAffImg=0\r\nnDelaiLu=0\r\nnVerifMinutes=" +
                       std::to_string(checkMinutes) +
                       "\r\n[URL]\r\ncPrefURL=" + demo_->Forum.PrefUrl() + "\r\n");
  }

  static void Refresh(TfmMainQFB& w) {
    w.btRafraichirClick();
    EXPECT_TRUE(PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
  }
  static QTreeWidgetItem* Node(TfmMainQFB& w, int forum) {
    for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == forum) return *it;
    return nullptr;
  }
  // What the store holds of the forum, and what the records say.
  struct TSnapshot {
    std::optional<TDateTime> Baseline;
    std::map<std::string, std::pair<TDateTime, int>> Marks;
    std::vector<TDateTime> ReadUpTo;
    std::vector<int> Bold;
    QString Node;
    bool operator==(const TSnapshot&) const = default;
  };
  static TSnapshot Snapshot(TfmMainQFB& w) {
    TSnapshot s;
    const TEnrForum& forum = *w.State().Forums[kForum];
    s.Baseline = w.State().Seen->Baseline(forum.Code);
    for (const auto& [topic, mark] : w.State().Seen->Marks(forum.Code))
      s.Marks[topic] = {mark.Date, mark.Count};
    for (const auto& d : forum.Discs) s.ReadUpTo.push_back(d->ReadUpTo);
    s.Bold = BoldRows(w.ForumPage(kForum).DiscModel());
    s.Node = Node(w, kForum)->text(0);
    return s;
  }
};

TEST_F(ReadOnSession, MarkingTheForumReadIsUndoneOnceAndTextFieldsKeepTheirCtrlZ) {
  auto w = Start();
  if (HasFatalFailure()) return;
  TForumPage& fp = w->ForumPage(kForum);
  const auto& discs = w->State().Forums[kForum]->Discs;
  const std::string open = w->CurrentDiscussion()->TopicId;
  const std::string p = discs[4]->TopicId, q = discs[9]->TopicId;
  AddMessages(p, 2);
  AddMessages(q, 1);
  Refresh(*w);
  // One read since its news: its own mark is stored, older than the
  // forum's read.
  Choose(*w, q);
  Choose(*w, open);
  const TSnapshot before = Snapshot(*w);
  ASSERT_EQ(before.Bold, std::vector<int>{RowOf(*w, p)});
  ASSERT_TRUE(before.Node.endsWith(QStringLiteral(", 1 nouvelle)"))) << before.Node.toStdString();
  ASSERT_FALSE(before.Marks.empty());
  QAction* undo = Action(fp, "acAnnuler");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->text(), QStringLiteral("Annuler"));
  EXPECT_FALSE(undo->isEnabled());

  QAction* forumRead = nullptr;
  for (QAction* a : fp.DiscMenu()->actions())
    if (a->text() == QStringLiteral("Marquer le forum comme lu")) forumRead = a;
  ASSERT_NE(forumRead, nullptr);
  forumRead->trigger();
  const TSnapshot read = Snapshot(*w);
  EXPECT_TRUE(read.Bold.empty());
  EXPECT_NE(read.Baseline, before.Baseline);
  EXPECT_TRUE(undo->isEnabled());

  // Ctrl+Z in the search field undoes its own typing, not the marks.
  QComboBox* search = w->findChild<QComboBox*>(QStringLiteral("cbRech"));
  search->setFocus();
  QTest::keyClicks(search, QStringLiteral("zut"));
  QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Snapshot(*w), read);
  EXPECT_NE(search->currentText(), QStringLiteral("zut"));

  // Ctrl+Z elsewhere: the marks, bold rows and counts as they were.
  fp.DiscGrid()->setFocus();
  QTest::keyClick(fp.DiscGrid(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Snapshot(*w), before);
  EXPECT_FALSE(undo->isEnabled());
  // Once: a second undo changes nothing, here nor after a reading.
  QTest::keyClick(fp.DiscGrid(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Snapshot(*w), before);
  undo->trigger();
  EXPECT_EQ(Snapshot(*w), before);

  // The menu's entry does the same; and leaving the open discussion still
  // stores it as read, as before the marking.
  forumRead->trigger();
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(Snapshot(*w), before);
  Quit(w);
  w = Start();
  if (HasFatalFailure()) return;
  EXPECT_EQ(BoldRows(w->ForumPage(kForum).DiscModel()), std::vector<int>{RowOf(*w, p)});
  Quit(w);
}

TEST_F(ReadOnSession, FollowedAreMarkedIgnoredNeverCount) {
  auto w = Start();
  if (HasFatalFailure()) return;
  TForumPage* fp = &w->ForumPage(kForum);
  const auto& discs = w->State().Forums[kForum]->Discs;
  const std::string open = w->CurrentDiscussion()->TopicId;
  const std::string a = discs[3]->TopicId, b = discs[6]->TopicId, c = discs[12]->TopicId;

  OpenMenuOn(*fp, RowOf(*w, a));
  EXPECT_EQ(Action(*fp, "acSuivre")->text(), QStringLiteral("Suivre cette discussion"));
  Action(*fp, "acSuivre")->trigger();
  OpenMenuOn(*fp, RowOf(*w, b));
  EXPECT_EQ(Action(*fp, "acIgnorer")->text(), QStringLiteral("Ignorer cette discussion"));
  Action(*fp, "acIgnorer")->trigger();
  // The menu acted on the rows clicked, not the one open.
  EXPECT_EQ(w->CurrentDiscussion()->TopicId, open);

  for (const std::string& t : {a, b, c}) AddMessages(t, 1);
  Refresh(*w);
  const auto check = [&](TfmMainQFB& win) {
    TForumPage& page = win.ForumPage(kForum);
    const QAbstractItemModel* m = page.DiscModel();
    const int ra = RowOf(win, a), rb = RowOf(win, b), rc = RowOf(win, c);
    EXPECT_FALSE(m->data(m->index(ra, 0), Qt::DecorationRole).isNull());
    EXPECT_TRUE(m->data(m->index(rc, 0), Qt::DecorationRole).isNull());
    EXPECT_TRUE(m->data(m->index(rb, 0), Qt::DecorationRole).isNull());
    // Greyed, every column; the others keep their colours.
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(m->data(m->index(rb, col), Qt::ForegroundRole).value<QColor>(),
                QColor(0x98, 0x98, 0x98))
          << col;
    }
    EXPECT_NE(m->data(m->index(rc, 1), Qt::ForegroundRole).value<QColor>(),
              QColor(0x98, 0x98, 0x98));
    std::vector<int> bold = {ra, rc};
    std::sort(bold.begin(), bold.end());
    EXPECT_EQ(BoldRows(m), bold);
    EXPECT_TRUE(Node(win, kForum)->text(0).endsWith(QStringLiteral("2 nouvelles)")));
    EXPECT_EQ(win.NewDiscussionsEverywhere(), 2);
    OpenMenuOn(page, ra);
    EXPECT_EQ(Action(page, "acSuivre")->text(), QStringLiteral("Ne plus suivre"));
    EXPECT_EQ(Action(page, "acIgnorer")->text(), QStringLiteral("Ignorer cette discussion"));
    OpenMenuOn(page, rb);
    EXPECT_EQ(Action(page, "acSuivre")->text(), QStringLiteral("Suivre cette discussion"));
    EXPECT_EQ(Action(page, "acIgnorer")->text(), QStringLiteral("Ne plus ignorer"));
  };
  check(*w);
  // N passes the ignored one by: the two others, then nothing.
  std::vector<std::string> reached;
  for (int step = 0; step < 3; ++step) {
    QTest::keyClick(w.get(), Qt::Key_N);
    ASSERT_TRUE(PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
    reached.push_back(w->CurrentDiscussion()->TopicId);
  }
  EXPECT_EQ(reached[2], reached[1]);  // the third N finds nothing
  reached.pop_back();
  std::sort(reached.begin(), reached.end());
  std::vector<std::string> expected = {a, c};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reached, expected);

  // Kept in QFB.db: the next session shows them the same.
  Quit(w);
  for (const std::string& t : {a, b, c}) AddMessages(t, 1);
  w = Start();
  if (HasFatalFailure()) return;
  check(*w);
  // "Ne plus ignorer": its news count again.
  fp = &w->ForumPage(kForum);
  OpenMenuOn(*fp, RowOf(*w, b));
  Action(*fp, "acIgnorer")->trigger();
  EXPECT_TRUE(Bold(fp->DiscModel(), RowOf(*w, b)));
  EXPECT_TRUE(Node(*w, kForum)->text(0).endsWith(QStringLiteral("3 nouvelles)")));
  Quit(w);
}

TEST_F(ReadOnSession, ANewMessageInAFollowedDiscussionIsNotifiedOnce) {
  WriteIni(10);  // a check at start, then the test's own
  auto w = Start();
  if (HasFatalFailure()) return;
  std::vector<TNotice> notices;
  w->SetNotifier(std::make_unique<TRecorder>(&notices));
  ASSERT_TRUE(PumpUntil([&] { return !w->Check().Running(); }, 15000));
  TForumPage& fp = w->ForumPage(kForum);
  const TEnrDisc& followed = *w->State().Forums[kForum]->Discs[5];
  const std::string topic = followed.TopicId;
  const QString title = ToQ(followed.Title);
  OpenMenuOn(fp, 5);
  Action(fp, "acSuivre")->trigger();
  // Another one's news, followed or not, is not this one's notification.
  AddMessages(w->State().Forums[kForum]->Discs[8]->TopicId, 1);
  AddMessages(topic, 2);

  int ended = 0;
  QObject::connect(&w->Check(), &TForumCheck::RoundEnded, [&] { ++ended; });
  w->Check().CheckNow();
  ASSERT_TRUE(PumpUntil([&] { return ended == 1; }, 15000));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].Title, QStringLiteral("Nouveaux messages"));
  EXPECT_TRUE(notices[0].Text.contains(title)) << notices[0].Text.toStdString();
  EXPECT_EQ(w->NewDiscussionsEverywhere(), 2);
  // Nothing new since: no second notification.
  w->Check().CheckNow();
  ASSERT_TRUE(PumpUntil([&] { return ended == 2; }, 15000));
  EXPECT_EQ(notices.size(), 1u);
  // News the user is reading when the check comes are not notified.
  AddMessages(topic, 1);
  Refresh(*w);
  Choose(*w, topic);
  w->Check().CheckNow();
  ASSERT_TRUE(PumpUntil([&] { return ended == 3; }, 15000));
  EXPECT_EQ(notices.size(), 1u);
  // Where the desktop has no tray (here), nothing is shown and nothing fails.
  EXPECT_FALSE(w->Tray().Shown());
  EXPECT_EQ(w->Tray().Count(), 2);
  // A click on the tray brings the window back.
  w->showMinimized();
  ASSERT_TRUE(PumpUntil([&] { return w->isMinimized(); }));
  emit w->Tray().Activated();
  EXPECT_TRUE(PumpUntil([&] { return !w->isMinimized() && w->isVisible(); }));
  Quit(w);
}

TEST_F(ReadOnSession, ANewWindowResumesWhereTheLastSessionEnded) {
  auto w = Start();
  if (HasFatalFailure()) return;
  TForumPage* fp = &w->ForumPage(kForum);
  // Sorted by author, descending; the sixth row; its third message.
  w->SortByColumn(kSortAuthor);
  if (!w->State().Forums[kForum]->SortDesc) w->SortByColumn(kSortAuthor);
  ASSERT_EQ(w->State().Forums[kForum]->SortCol, kSortAuthor);
  ASSERT_TRUE(w->State().Forums[kForum]->SortDesc);
  const std::string d = w->State().Forums[kForum]->Discs[5]->TopicId;
  Choose(*w, d);
  ASSERT_GE(fp->MessModel()->rowCount(), 5);
  fp->MessGrid()->selectRow(2);
  std::vector<std::string> order;
  for (const auto& disc : w->State().Forums[kForum]->Discs) order.push_back(disc->TopicId);
  Quit(w);
  const std::string ini = test::ReadAll(dir_.file("QFB.ini"));
  EXPECT_NE(ini.find("nTriColonne=2\r\nlTriDecroissant=1\r\ncDiscussion=" + d + "\r\n"),
            std::string::npos)
      << ini;

  // Two discussions move meanwhile: one above it in the grid, one below.
  AddMessages(order[2], 1);
  AddMessages(order[9], 1);
  w = Start();
  if (HasFatalFailure()) return;
  fp = &w->ForumPage(kForum);
  EXPECT_EQ(w->State().CurrentForum, kForum);
  EXPECT_EQ(w->State().Forums[kForum]->SortCol, kSortAuthor);
  EXPECT_TRUE(w->State().Forums[kForum]->SortDesc);
  EXPECT_EQ(fp->DiscGrid()->horizontalHeader()->sortIndicatorSection(), kSortAuthor - 1);
  EXPECT_EQ(fp->DiscGrid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  ASSERT_NE(w->CurrentDiscussion(), nullptr);
  EXPECT_EQ(w->CurrentDiscussion()->TopicId, d);
  EXPECT_EQ(fp->CurrentMessRow(), 3);
  // Space goes on from there: the next news below it first.
  ASSERT_LT(RowOf(*w, order[2]), RowOf(*w, d));
  ASSERT_GT(RowOf(*w, order[9]), RowOf(*w, d));
  w->Pages()->setFocus();
  for (int step = 0; step < 30 && w->CurrentDiscussion()->TopicId == d; ++step) {
    QTest::keyClick(w.get(), Qt::Key_Space);
    ASSERT_TRUE(PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  }
  EXPECT_EQ(w->CurrentDiscussion()->TopicId, order[9]);
  Quit(w);
}

}  // namespace
}  // namespace qfb
