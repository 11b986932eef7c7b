// The archive from one session to the next: a discussion read on the demo
// forum is found by the archive's search once the forum has stopped, and
// opened from the archive with the line that says so.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/OtherWindows.h"
#include "demo/DemoFixture.h"
#include "settings/ArchiveStore.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/archive/ArchiveHitsModel.h"
#include "ui/archive/ArchiveWindow.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/Notice.h"
#include "ui/common/QtText.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"

namespace qfb {
namespace {

using test::PumpUntil;

// Runs the main window twice on one folder, with the demo forum up the first time and gone the
// second. The first session notes the identity, size and a searchable word of the discussion
// shown, then quits; the archive is then read straight from disk to prove the write. The second
// session starts from the same settings file, whose forum address no longer answers, and goes
// through the archive window to open that discussion again. The steps depend on their order, since
// each one uses what the previous one left in the folder or in the test's variables.
constexpr int kForum = 7;  // code 4: shown at start

class ArchiveSession : public ::testing::Test {
 protected:
  void SetUp() override {
    TDialogs::NextAnswers().clear();
    demo::TDemoOptions o = test::DemoOptions(11);
    // The board and page sizes match those written to QFB.ini below, so the window asks for pages
    // of the size the demo serves.
    o.BoardSize = 30;
    o.TopicSize = 25;
    o.PerPageBoard = 30;
    o.PerPageTopic = 10;
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    test::WriteAll(
        dir_.file("QFB.ini"),
        "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
            "\r\nnNbDiscPForum=30\r\nnNbMessPDisc=10\r\nlAffImg=0\r\n[URL]\r\ncPrefURL=" +
            demo_->Forum.PrefUrl() + "\r\n");
  }
  // The queued answers are static, so any left over would reach the next test.
  void TearDown() override { TDialogs::NextAnswers().clear(); }

  // Serves both sessions: the wait ends on message rows when the forum answers, or on a notice
  // when it doesn't. A timeout is only recorded, and the window is still returned, so callers
  // check what they need.
  std::unique_ptr<TfmMainQFB> Start() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    ConnectOtherWindows(*w);
    w->resize(TfmMainQFB::kWidth, 800);
    w->show();
    // Its board and first discussion shown, or said to be out of reach.
    EXPECT_TRUE(PumpUntil([&] {
      TForumPage& fp = w->ForumPage(kForum);
      return w->State().CurrentForum == kForum && w->Fetcher().Downloading() == 0 &&
             (fp.MessModel()->rowCount() > 0 || !fp.NoticeText().isEmpty());
    }));
    return w;
  }

  test::TempDir dir_;
  std::unique_ptr<test::RunningDemo> demo_;
};

TEST_F(ArchiveSession, ADiscussionReadIsFoundAndReadAgainWithoutTheForum) {
  std::string topic, title, word, author;
  int messages = 0;
  {
    auto w = Start();
    TForumPage& fp = w->ForumPage(kForum);
    ASSERT_GT(fp.MessModel()->rowCount(), 0);
    const TEnrDisc* d = w->CurrentDiscussion();
    ASSERT_TRUE(d);
    topic = d->TopicId;
    title = d->Title;
    messages = static_cast<int>(d->Messages.size());
    // A word of the last message, long enough to be rare.
    const TEnrContDisc& last = *d->Messages.back();
    author = last.Author;
    for (const TEnrTexte& t : last.Texts) {
      if (t.Kind != kTextPlain) continue;
      std::string w8;
      // Keeps the longest run of ASCII letters, the first one on a tie. The added space ends a
      // word that closes the text, which would otherwise never be compared. Accented letters split
      // words: "forêt" yields "for" and "t".
      for (char c : t.Text + " ") {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          w8 += c;
        } else {
          if (w8.size() > word.size()) word = w8;
          w8.clear();
        }
      }
    }
    ASSERT_GE(word.size(), 4u) << "no word to look for";
    EXPECT_TRUE(w->ArchiveLineText(kForum).isEmpty());
    w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
    QApplication::processEvents();
  }  // quitting gives the write its time
  {
    TArchiveStore store(dir_.file(kArchiveFileName));
    // The store is keyed by the forum's code, "4", and not by its number, 7.
    const auto kept = store.Load("4", topic);
    ASSERT_TRUE(kept) << "the discussion shown was not archived";
    EXPECT_EQ(static_cast<int>(kept->Messages.size()), messages);
  }

  demo_.reset();  // the forum is gone
  auto w = Start();
  TForumPage& fp = w->ForumPage(kForum);
  EXPECT_FALSE(fp.NoticeText().isEmpty());  // its board could not be had

  w->findChild<QToolButton*>(QStringLiteral("btArchive"))->click();
  auto* archive = w->findChild<TfmArchive*>();
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->isVisible());
  archive->edRecherche->setText(ToQ(word));
  QTest::keyClick(archive->edRecherche, Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return !archive->Searching(); }));
  ASSERT_GT(archive->Model->rowCount(), 0) << archive->stEtat->text().toStdString();
  // The word may also occur in other discussions, so the hit is picked by topic and author. The
  // same author may have several matching messages, hence the index is read from the hit and not
  // assumed to be the last.
  int row = -1;
  for (int r = 0; r < archive->Model->rowCount() && row < 0; ++r)
    if (archive->Model->Hit(r)->TopicId == topic && archive->Model->Hit(r)->Author == author)
      row = r;
  ASSERT_GE(row, 0);
  EXPECT_EQ(ToQ(title), archive->Model->data(archive->Model->index(row, 2), Qt::DisplayRole));
  const int message = archive->Model->Hit(row)->MessageIndex;

  archive->grResultats->setCurrentIndex(archive->Model->index(row, 0));
  QTest::keyClick(archive->grResultats, Qt::Key_Return);
  // The grid's row is one more than the hit's message index: a hit at index 24 must select row 25.
  ASSERT_TRUE(PumpUntil([&] {
    return w->Fetcher().Downloading() == 0 && !w->ArchiveLineText(kForum).isEmpty() &&
           fp.CurrentMessRow() == message + 1;
  }));
  EXPECT_TRUE(w->ArchiveLineText(kForum).startsWith(QStringLiteral("Copie enregistrée le ")))
      << w->ArchiveLineText(kForum).toStdString();
  EXPECT_TRUE(
      w->ArchiveLineText(kForum).contains(QStringLiteral("le forum n'a pas pu être joint (")));
  ASSERT_TRUE(w->CurrentDiscussion());
  EXPECT_EQ(w->CurrentDiscussion()->TopicId, topic);
  // The archive gives back the whole discussion, not just the message that was found.
  EXPECT_EQ(fp.MessModel()->rowCount(), messages);
  EXPECT_TRUE(fp.TopicNotice()->Text().isEmpty());
  EXPECT_TRUE(fp.MessPanel()->isVisible());
}

}  // namespace
}  // namespace qfb
