// What was read, from one session to the next, against the demo forum whose
// discussions get new messages while the reader runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "ui/GridMarks.h"
#include "ui/e2e/DemoSession.h"
#include "ui/Pump.h"
#include "ui/common/FetchRunner.h"
#include "demo/DemoFixture.h"
#include "demo-forum/DemoLive.h"
#include "forum/Catalogue.h"
#include "settings/SeenStore.h"
#include "support/TempDir.h"
#include "ui/common/Dialogs.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "ui/main/PanelContent.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kForum = 7;  // code 4: shown at start
constexpr int kBoardSize = 40;
constexpr int kPerBoard = 20;
constexpr int kTopicSize = 12;
constexpr int kPerTopic = 10;

using test::PumpUntil;

using test::Bold;
using test::BoldRows;

QAction* MenuAction(QMenu* menu, const char* text) {
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8(text)) return a;
  return nullptr;
}

class SeenSession : public test::TDemoSession {
 protected:
  SeenSession() : TDemoSession(kForum) {}
  void SetUp() override {
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
    demo::TDemoOptions o = test::DemoOptions(5);
    o.BoardSize = kBoardSize;
    o.TopicSize = kTopicSize;
    o.PerPageBoard = kPerBoard;
    o.PerPageTopic = kPerTopic;
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    ini_ = "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
           "\r\nnNbDiscPForum=" + std::to_string(kPerBoard) +
           "\r\nnNbMessPDisc=" + std::to_string(kPerTopic) +
           "\r\nlAffImg=0\r\nnDelaiLu=0\r\n[URL]\r\ncPrefURL=" + demo_->Forum.PrefUrl() +
           "\r\n";  // read as soon as shown: the delay has a test of its own
    test::WriteAll(dir_.file("QFB.ini"), ini_);
  }
  void TearDown() override { TDialogs::NextAnswers().clear(); }

  // Bold as drawn: in the tree's font (the application's font, bold, was
  // once set on the node and drew in another face).
  static bool NodeBold(TfmMainQFB& w) {
    for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == kForum) {
        const QFont f = (*it)->font(0);
        EXPECT_EQ(f.family(), w.Tree()->font().family());
        EXPECT_EQ(f.pixelSize(), w.Tree()->font().pixelSize());
        return f.bold();
      }
    return false;
  }
  // The title bars of the panel that carry the new-message mark.
  static std::vector<int> MarkedBars(TfmMainQFB& w) {
    std::vector<int> out;
    TPanelContent* content = w.ForumPage(kForum).MessPanel()->Content();
    if (!content) return out;
    for (int i = 0; i < content->MessageCount(); ++i)
      if (content->TitleBar(i) && content->TitleBar(i)->NewMark()) out.push_back(i);
    return out;
  }
  static void ExpectNothingNew(TfmMainQFB& w) {
    TForumPage& fp = w.ForumPage(kForum);
    EXPECT_EQ(BoldRows(fp.DiscModel()), std::vector<int>{});
    EXPECT_EQ(BoldRows(fp.MessModel()), std::vector<int>{});
    EXPECT_EQ(MarkedBars(w), std::vector<int>{});
    EXPECT_FALSE(NodeBold(w));
  }

  std::string ini_;
};

TEST_F(SeenSession, WhatIsNewFromOneSessionToTheNext) {
  auto w = Start();
  if (HasFatalFailure()) return;
  TForumPage& fp = w->ForumPage(kForum);
  // First visit: the whole board counts as read.
  ExpectNothingNew(*w);
  const std::string x = w->CurrentDiscussion()->TopicId;
  const int oldCount = fp.MessModel()->rowCount();

  AddMessages(x, 1);
  w->btRafraichirClick();
  EXPECT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  ASSERT_EQ(w->CurrentDiscussion()->TopicId, x);  // still the current one
  const int row = RowOf(*w, x);
  EXPECT_EQ(BoldRows(fp.DiscModel()), std::vector<int>{row});
  EXPECT_TRUE(NodeBold(*w));
  ASSERT_EQ(fp.MessModel()->rowCount(), oldCount + 1);
  // Its new message, and only it, is new; it is the current one, on show.
  EXPECT_EQ(BoldRows(fp.MessModel()), std::vector<int>{oldCount});
  EXPECT_EQ(MarkedBars(*w), std::vector<int>{oldCount});
  EXPECT_EQ(fp.CurrentMessRow(), oldCount + 1);
  // As far down as the panel goes: the last message cannot come to the top.
  const QScrollBar* bar = fp.MessPanel()->verticalScrollBar();
  EXPECT_GT(bar->value(), 0);
  EXPECT_EQ(bar->value(),
            std::min(bar->maximum(), w->CurrentDiscussion()->Messages.back()->PanelTop));

  // Leave it: read. Back to it: nothing new, the message chosen last.
  const std::string y = w->State().Forums[kForum]->Discs[row == 0 ? 1 : 0]->TopicId;
  Choose(*w, y);
  EXPECT_EQ(BoldRows(fp.DiscModel()), std::vector<int>{});
  EXPECT_FALSE(NodeBold(*w));
  Choose(*w, x);
  ExpectNothingNew(*w);
  EXPECT_EQ(fp.CurrentMessRow(), oldCount + 1);

  // Quit and start again: still read.
  Quit(w);
  w = Start();
  if (HasFatalFailure()) return;
  ExpectNothingNew(*w);
  TForumPage& again = w->ForumPage(kForum);

  // Two others move; "Marquer le forum comme lu" takes them both.
  const auto& discs = w->State().Forums[kForum]->Discs;
  const std::string p = discs[5]->TopicId, q = discs[9]->TopicId;
  AddMessages(p, 2);
  AddMessages(q, 1);
  w->btRafraichirClick();
  EXPECT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  EXPECT_EQ(BoldRows(again.DiscModel()).size(), 2u);
  EXPECT_TRUE(Bold(again.DiscModel(), RowOf(*w, p)));
  EXPECT_TRUE(Bold(again.DiscModel(), RowOf(*w, q)));
  EXPECT_TRUE(NodeBold(*w));
  ASSERT_NE(again.DiscMenu(), nullptr);
  QAction* forumRead = MenuAction(again.DiscMenu(), "Marquer le forum comme lu");
  ASSERT_NE(forumRead, nullptr);
  forumRead->trigger();
  ExpectNothingNew(*w);

  // "Marquer comme non lu à partir d'ici" on the fifth message of the open one.
  const std::string open = w->CurrentDiscussion()->TopicId;
  const int messages = again.MessModel()->rowCount();
  ASSERT_GE(messages, 6);
  again.MessGrid()->selectRow(4);
  QAction* unread = MenuAction(again.MessMenu(), "Marquer comme non lu \xC3\xA0 partir d'ici");
  ASSERT_NE(unread, nullptr);
  unread->trigger();
  std::vector<int> fromFifth;
  for (int i = 4; i < messages; ++i) fromFifth.push_back(i);
  EXPECT_EQ(BoldRows(again.MessModel()), fromFifth);
  EXPECT_EQ(MarkedBars(*w), fromFifth);
  EXPECT_EQ(BoldRows(again.DiscModel()), std::vector<int>{RowOf(*w, open)});
  EXPECT_TRUE(NodeBold(*w));
  // Leaving it does not undo that, nor does a new session; back in it, the
  // fifth message is where reading starts again.
  Choose(*w, p == open ? q : p);
  EXPECT_EQ(BoldRows(again.DiscModel()), std::vector<int>{RowOf(*w, open)});
  Quit(w);
  w = Start();
  if (HasFatalFailure()) return;
  TForumPage& third = w->ForumPage(kForum);
  EXPECT_EQ(BoldRows(third.DiscModel()), std::vector<int>{RowOf(*w, open)});
  Choose(*w, open);
  EXPECT_EQ(third.CurrentMessRow(), 5);
  EXPECT_EQ(BoldRows(third.MessModel()), fromFifth);

  // "Marquer comme lu" on it: read at once, the next session too.
  MenuAction(third.DiscMenu(), "Marquer comme lu")->trigger();
  ExpectNothingNew(*w);
  Quit(w);
  w = Start();
  if (HasFatalFailure()) return;
  ExpectNothingNew(*w);
  Quit(w);
}

TEST_F(SeenSession, DamagedFileIsSetAsideOnceAndTheSettingsLeftAlone) {
  const std::string db = dir_.file(kSeenFileName);
  test::WriteAll(db, "this is not a database, just some words\n");
  TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  auto w = Start();
  if (HasFatalFailure()) return;
  ASSERT_EQ(TDialogs::ShownTexts().size(), 1);
  EXPECT_TRUE(TDialogs::ShownTexts()[0].contains(QStringLiteral("endommagé")));
  EXPECT_EQ(test::ReadAll(dir_.file("QFB.ini")), ini_);
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(dir_.path()))
    if (e.path().filename().string().rfind("QFB.db.damaged-", 0) == 0)
      aside.push_back(e.path().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::ReadAll(aside[0]), "this is not a database, just some words\n");
  EXPECT_TRUE(TDialogs::ShownTexts()[0].contains(QString::fromStdString(aside[0])));

  // The new file works: a new message shows, and it is read once left.
  ExpectNothingNew(*w);
  const std::string x = w->CurrentDiscussion()->TopicId;
  AddMessages(x, 1);
  w->btRafraichirClick();
  EXPECT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  EXPECT_EQ(BoldRows(w->ForumPage(kForum).DiscModel()), std::vector<int>{RowOf(*w, x)});
  Quit(w);

  // Said once, not at every start: the answer queued is still there.
  TDialogs::ShownTexts().clear();
  TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  w = Start();
  if (HasFatalFailure()) return;
  ExpectNothingNew(*w);
  EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
  EXPECT_EQ(TDialogs::NextAnswers().size(), 1u);
  Quit(w);
}

// Local mode: the samples stand for every forum and discussion; marks are
// kept by forum and topic all the same.
TEST_F(SeenSession, LocalModeKeepsMarksOnTheSamples) {
  test::WriteAll(dir_.file("local.txt"), "x");
  fs::copy(QFB_LOCAL_SAMPLES, dir_.path() + "Local", fs::copy_options::recursive);
  // The samples link to the forum at its own address.
  test::WriteAll(dir_.file("QFB.ini"),
                 "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) + "\r\nnDelaiLu=0\r\n");
  auto w = Start();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(w->State().Online);
  TForumPage& fp = w->ForumPage(kForum);
  ASSERT_GE(fp.DiscModel()->rowCount(), 2);
  ASSERT_GE(fp.MessModel()->rowCount(), 4);
  ExpectNothingNew(*w);
  const std::string first = w->CurrentDiscussion()->TopicId;

  fp.MessGrid()->selectRow(3);
  MenuAction(fp.MessMenu(), "Marquer comme non lu \xC3\xA0 partir d'ici")->trigger();
  EXPECT_TRUE(Bold(fp.DiscModel(), RowOf(*w, first)));
  Choose(*w, w->State().Forums[kForum]->Discs[1]->TopicId);
  Quit(w);

  w = Start();
  if (HasFatalFailure()) return;
  TForumPage& again = w->ForumPage(kForum);
  EXPECT_EQ(BoldRows(again.DiscModel()), std::vector<int>{RowOf(*w, first)});
  EXPECT_TRUE(NodeBold(*w));
  Choose(*w, first);
  EXPECT_EQ(again.CurrentMessRow(), 4);
  Choose(*w, w->State().Forums[kForum]->Discs[1]->TopicId);  // read now
  ExpectNothingNew(*w);
  // The samples stay as they were.
  EXPECT_TRUE(fs::exists(dir_.path() + "Local/Loc_Disc.htm"));
  Quit(w);
}

// Passing over rows with the arrow keys reads nothing; a discussion that
// stays shown for the delay is read.
TEST_F(SeenSession, OnlyWhatStayedShownCountsAsRead) {
  std::string ini = ini_;
  ini.replace(ini.find("nDelaiLu=0"), 10, "nDelaiLu=1");
  test::WriteAll(dir_.file("QFB.ini"), ini);
  auto w = Start();
  if (HasFatalFailure()) return;
  TForumPage& fp = w->ForumPage(kForum);
  const auto& discs = w->State().Forums[kForum]->Discs;
  ASSERT_GE(discs.size(), 7u);
  for (int row = 1; row <= 6; ++row) AddMessages(discs[row]->TopicId, 1);
  w->btRafraichirClick();
  ASSERT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  fp.SetCurrentDiscRow(1);
  const std::vector<int> moved = BoldRows(fp.DiscModel());
  ASSERT_EQ(moved.size(), 6u);
  // From the first row down over four, then stay on the sixth.
  fp.DiscGrid()->setFocus();
  for (int step = 0; step < 5; ++step) {
    QTest::keyClick(fp.DiscGrid(), Qt::Key_Down);
    ASSERT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  }
  const std::string stayed = w->CurrentDiscussion()->TopicId;
  test::PumpUntil([] { return false; }, 1500);
  QTest::keyClick(fp.DiscGrid(), Qt::Key_Home, Qt::ControlModifier);
  ASSERT_TRUE(test::PumpUntil([&] { return w->Fetcher().Downloading() == 0; }));
  std::vector<int> expected = moved;
  expected.erase(std::find(expected.begin(), expected.end(), RowOf(*w, stayed)));
  EXPECT_EQ(BoldRows(fp.DiscModel()), expected);
}

}  // namespace
}  // namespace qfb
