// The window while something downloads, against the demo forum: pictures
// loading in the background block nothing; input made during a discussion's
// download is held and takes effect after it; quitting ends a download at
// once.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "demo/DemoFixture.h"
#include "demo-forum/DemoCommand.h"
#include "forum/Catalogue.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/main/ForumPage.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

constexpr int kForum = 7;  // shown at start
constexpr int kPerBoard = 20;
constexpr int kPerTopic = 10;

class BusyWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
  }

  // The demo forum with one fault rule; the window on it, once its first
  // discussion is shown.
  void Start(const std::string& rule, int dripBytes, int dripMs) {
    demo::TDemoOptions o = test::DemoOptions(11);
    o.BoardSize = 40;
    o.TopicSize = 25;
    o.PerPageBoard = kPerBoard;
    o.PerPageTopic = kPerTopic;
    o.DripBytes = dripBytes;
    o.DripIntervalMs = dripMs;
    // Chosen before the faults: the same pages either way.
    demo::DemoForum probe(o);
    const auto board = probe.Board(kForum);
    for (size_t i = 1; i < static_cast<size_t>(kPerBoard) && pictures_ < 0; ++i) {
      int attached = 0;
      for (const auto& m : probe.Topic(board->Forum.Discs[i].TopicId)->Messages)
        for (const auto& im : m.Expected.Images) attached += im.Kind == kImageAttached;
      if (attached >= 2) pictures_ = board->Forum.Discs[i].TopicId;
    }
    ASSERT_GT(pictures_, 0) << "no discussion with attached pictures";
    other_ = board->Forum.Discs[pictures_ == board->Forum.Discs[1].TopicId ? 2 : 1].TopicId;
    if (!rule.empty()) {
      demo::TFaultRule r;
      std::string error;
      ASSERT_TRUE(demo::ParseFaultRule(
          rule == "endless" ? "topic," + std::to_string(pictures_) + "\\.=endless" : rule, r,
          error))
          << error;
      o.Faults.push_back(std::move(r));
    }
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    test::WriteAll(dir_.file("QFB.ini"),
                   "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) + "\r\nnNbDiscPForum=" +
                       std::to_string(kPerBoard) + "\r\nnNbMessPDisc=" + std::to_string(kPerTopic) +
                       "\r\n[URL]\r\ncPrefURL=" + demo_->Forum.PrefUrl() + "\r\n");
    w_ = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    w_->resize(TfmMainQFB::kWidth, 800);
    // The message grid's width whenever a discussion downloads at start.
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
      TForumPage& fp = w_->ForumPage(kForum);
      if (w_->Fetcher().Downloading() > 0 && fp.DiscModel()->rowCount() > 0)
        startWidths_.push_back(fp.MessGrid()->width());
    });
    sample.start(10);
    w_->show();
    ASSERT_TRUE(test::PumpUntil(
        [&] { return w_->CurrentDiscussion() && w_->Fetcher().Downloading() == 0; }));
  }

  int Row(int topicId) {
    const auto& discs = w_->State().Forums[kForum]->Discs;
    for (size_t i = 0; i < discs.size(); ++i)
      if (discs[i]->TopicId == std::to_string(topicId)) return static_cast<int>(i);
    return -1;
  }
  bool Showing(int topicId) {
    return w_->CurrentDiscussion() && w_->CurrentDiscussion()->TopicId == std::to_string(topicId);
  }
  // A real click on a discussion's row, through the window system's path.
  void ClickRow(int topicId) {
    TForumPage& fp = w_->ForumPage(kForum);
    const QModelIndex index = fp.DiscGrid()->model()->index(Row(topicId), 1);
    fp.DiscGrid()->scrollTo(index);
    QTest::mouseClick(fp.DiscGrid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      fp.DiscGrid()->visualRect(index).center());
  }
  bool Downloading() { return w_->Fetcher().Downloading() > 0; }
  QToolButton* QuitButton() { return w_->findChild<QToolButton*>(QStringLiteral("btQuitter")); }

  test::TempDir dir_;
  std::unique_ptr<test::RunningDemo> demo_;
  std::unique_ptr<TfmMainQFB> w_;
  std::vector<int> startWidths_;
  int pictures_ = -1;  // a discussion with attached pictures
  int other_ = -1;     // another one
};

TEST_F(BusyWindow, PicturesLoadingBlockNeitherClicksNorQuitting) {
  // A picture takes seconds to trickle in.
  Start("pics/=drip", 64, 100);
  ASSERT_GE(Row(pictures_), 0);
  w_->ForumPage(kForum).DiscGrid()->selectRow(Row(pictures_));
  ASSERT_TRUE(test::PumpUntil([&] { return Showing(pictures_) && !Downloading(); }));
  ASSERT_NE(w_->Pictures().Loader(), nullptr);

  ClickRow(other_);
  EXPECT_TRUE(test::PumpUntil([&] { return Showing(other_) && !Downloading(); }, 3000))
      << "the click was lost while pictures loaded";
  EXPECT_NE(w_->Pictures().Loader(), nullptr) << "the other discussion's pictures load too";

  QTest::mouseClick(QuitButton(), Qt::LeftButton);
  EXPECT_TRUE(test::PumpUntil([&] { return !w_->isVisible(); }, 3000));
}

TEST_F(BusyWindow, AClickDuringADiscussionsDownloadTakesEffectAfterIt) {
  Start("topic,=drip", 4096, 30);
  ASSERT_GE(Row(other_), 0);
  bool clickedDuringDownload = false;
  QTimer::singleShot(300, w_.get(), [&] {
    clickedDuringDownload = Downloading();
    ClickRow(other_);
  });
  // What the window shows when the first download has ended.
  std::vector<bool> shownAtEnd;
  QObject::connect(&w_->Fetcher(), &TFetchRunner::Finished, w_.get(),
                   [&] { shownAtEnd.push_back(Showing(pictures_)); });
  w_->ForumPage(kForum).DiscGrid()->selectRow(Row(pictures_));
  EXPECT_TRUE(Downloading()) << "the window waited for the download";
  EXPECT_TRUE(test::PumpUntil([&] { return Showing(other_) && !Downloading(); }))
      << "the click made during the download was lost";
  ASSERT_TRUE(clickedDuringDownload) << "the download ended too soon for the test";
  ASSERT_FALSE(shownAtEnd.empty());
  EXPECT_TRUE(shownAtEnd[0]) << "the held click went ahead of the download";
  EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
}

// While a discussion downloads, its row is already the chosen one, and the
// message grid has the width it keeps afterwards.
TEST_F(BusyWindow, DuringADownloadTheClickedRowIsChosenAndNoGridChangesSize) {
  Start("topic,=drip", 4096, 30);
  TForumPage& fp = w_->ForumPage(kForum);
  ASSERT_FALSE(startWidths_.empty()) << "the first discussion came too fast for the test";
  for (int width : startWidths_) EXPECT_EQ(width, fp.MessGrid()->width());

  bool sampled = false, chosen = false;
  QTimer::singleShot(200, w_.get(), [&] {
    sampled = w_->Fetcher().Downloading() > 0;
    chosen = fp.DiscGrid()->selectionModel()->isRowSelected(Row(pictures_)) &&
             fp.DiscGrid()->selectionModel()->selectedRows().size() == 1;
  });
  ClickRow(pictures_);
  ASSERT_TRUE(test::PumpUntil([&] { return Showing(pictures_) && !Downloading(); }));
  ASSERT_TRUE(sampled) << "the download ended too soon for the test";
  EXPECT_TRUE(chosen) << "the clicked row was not shown chosen during its download";
  EXPECT_TRUE(Showing(pictures_));
}

// A discussion's download runs while the window's loop turns (its timers
// fire); a click and a key made meanwhile take effect after it, in the order
// they were made.
TEST_F(BusyWindow, DuringADownloadTheLoopTurnsAndInputComesBackInOrder) {
  Start("topic,=drip", 1024, 30);
  TForumPage& fp = w_->ForumPage(kForum);
  const int next = Row(other_) + 1;
  ASSERT_LT(next, kPerBoard);
  const std::string nextTopic = w_->State().Forums[kForum]->Discs[next]->TopicId;
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ticks += Downloading(); });
  tick.start(20);
  fp.DiscGrid()->selectRow(Row(pictures_));
  ASSERT_TRUE(Downloading()) << "the window waited for the download";
  ClickRow(other_);
  QTest::keyClick(fp.DiscGrid(), Qt::Key_Down);  // after the click: the row below other_
  ASSERT_TRUE(Downloading()) << "the download ended too soon for the test";
  EXPECT_TRUE(Showing(pictures_)) << "input went through during the download";
  EXPECT_TRUE(test::PumpUntil([&] {
    return !Downloading() && w_->CurrentDiscussion() &&
           w_->CurrentDiscussion()->TopicId == nextTopic;
  })) << "the input made during the download was lost or replayed out of order";
  EXPECT_GE(ticks, 3) << "the event loop stood still during the download";
  EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
}

// Escape asks in a box that leaves the loop turning; "Non" lets the download
// go on, "Oui" stops it and the page says so.
TEST_F(BusyWindow, EscapeAsksAndOuiStopsTheDownload) {
  Start("endless", 64, 50);
  TForumPage& fp = w_->ForumPage(kForum);
  fp.DiscGrid()->selectRow(Row(pictures_));
  ASSERT_TRUE(Downloading());
  const auto question = [&] {
    QMessageBox* box = nullptr;
    test::PumpUntil(
        [&] {
          box = w_->findChild<QMessageBox*>();
          return box && box->isVisible();
        },
        3000);
    return box;
  };
  QTest::keyClick(fp.DiscGrid(), Qt::Key_Escape);
  QMessageBox* box = question();
  ASSERT_NE(box, nullptr) << "Escape asked nothing";
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Attention"));
  EXPECT_EQ(box->text(), QStringLiteral("Interrompre le téléchargement ?"));
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  test::PumpUntil([&] { return ticks >= 5; }, 3000);
  EXPECT_GE(ticks, 5) << "the question stopped the event loop";
  box->button(QMessageBox::No)->click();
  test::PumpUntil([&] { return !Downloading(); }, 300);
  EXPECT_TRUE(Downloading()) << "\"Non\" stopped the download";

  QTest::keyClick(fp.DiscGrid(), Qt::Key_Escape);
  box = question();
  ASSERT_NE(box, nullptr) << "the second Escape asked nothing";
  box->button(QMessageBox::Yes)->click();
  EXPECT_TRUE(test::PumpUntil([&] { return !Downloading(); }, 5000));
  EXPECT_EQ(w_->LastFetchResult(), TFetchCode::kFailed);
  EXPECT_TRUE(w_->isVisible());
  EXPECT_TRUE(fp.NoticeText().contains(QStringLiteral("interrompu")))
      << fp.NoticeText().toStdString();
}

// However the user quits during a download that would never end, it ends at
// once, without the question, and the window closes.
TEST_F(BusyWindow, QuittingEndsADownloadAtOnce) {
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Quitter", [this] { QTest::mouseClick(QuitButton(), Qt::LeftButton); }},
      {"Alt+Q", [this] { QTest::keyClick(w_.get(), Qt::Key_Q, Qt::AltModifier); }},
      {"close", [this] { w_->close(); }},
  };
  for (const auto& [name, quit] : ways) {
    SCOPED_TRACE(name);
    w_.reset();
    demo_.reset();
    pictures_ = other_ = -1;
    Start("endless", 64, 50);
    TDialogs::ShownTexts().clear();
    bool quitDuringDownload = false;
    QTimer::singleShot(300, w_.get(), [&, quit = quit] {
      quitDuringDownload = Downloading();
      quit();
    });
    QElapsedTimer t;
    t.start();
    w_->ForumPage(kForum).DiscGrid()->selectRow(Row(pictures_));
    EXPECT_TRUE(test::PumpUntil([&] { return quitDuringDownload && !Downloading(); }, 10000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(w_->LastFetchResult(), TFetchCode::kFailed);
    EXPECT_TRUE(TDialogs::ShownTexts().isEmpty()) << "no question when quitting";
    EXPECT_TRUE(test::PumpUntil([&] { return !w_->isVisible(); }, 3000));
  }
}

}  // namespace
}  // namespace qfb
