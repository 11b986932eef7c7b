// The whole reader against the demo forum, as a person would use it: start,
// forums, sorting, discussions, pictures, refresh, search and copy, the Bonus
// window, quit. The same session runs again with the forum breaking its
// answers in one way after another: the reader must keep working, show what
// it can, and leave neither half files in its cache nor a damaged settings
// file.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "ui/TreeNode.h"
#include "ui/Pump.h"
#include "ui/common/FetchRunner.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/ForumPage.h"
#include "ui/main/DiscPictures.h"
#include "ui/main/MainWindow.h"
#include "ui/main/MessagePanel.h"
#include "demo/DemoFixture.h"
#include "demo-forum/DemoCommand.h"
#include "forum/Catalogue.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "settings/BigIniFile.h"
#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/common/Dialogs.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"
#include "ui/common/BonusTree.h"
#include "ui/bonus/BonusWindow.h"
#include "ui/common/Flash.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/MessagePanel.h"
#include "bonus/BonusCatalogue.h"

namespace qfb {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Small boards and topics over several site pages each, so that a session
// stays within a few seconds.
constexpr int kBoardSize = 60;
constexpr int kPerBoard = 20;  // 3 board pages
constexpr int kTopicSize = 25;
constexpr int kPerTopic = 10;  // 3 topic pages
constexpr int kMaxPicture = 100;
constexpr int kForumA = 1;  // "Critique photo", code 22: where things break
constexpr int kForumB = 7;  // code 4: shown at start
constexpr int kWaitMs = 20000;

enum class TBreak {
  None,
  DripTopics,     // every topic trickles in
  CutBoardPage2,  // page 2 of A's board: half of it, then the line drops
  Topic500,       // one topic of A answers 500
  Board404,       // A's board answers 404
  TruncJpeg,      // every picture cut in its scan data
  CorruptJpeg,    // every picture with noise in its scan data
  GiantJpeg,      // every picture announcing 60000 x 60000 pixels
  BoardGarbage,   // A's board is random bytes
  EndlessTopic,   // one topic of A never ends: stopped with Escape
};

struct TFaultCase {
  const char* Name;
  TBreak Break;
};

// A board with a page cut short is no board: half of it must never pass for
// the whole.
bool BoardBroken(TBreak b) {
  return b == TBreak::Board404 || b == TBreak::BoardGarbage || b == TBreak::CutBoardPage2;
}
bool PicturesBroken(TBreak b) {
  return b == TBreak::TruncJpeg || b == TBreak::CorruptJpeg || b == TBreak::GiantJpeg;
}
bool TopicBroken(TBreak b) { return b == TBreak::Topic500 || b == TBreak::EndlessTopic; }

using test::Node;

bool PumpUntil(const std::function<bool()>& done, int ms = kWaitMs) {
  return test::PumpUntil(done, ms);
}

// What the reader should make of one topic of the demo forum: guests'
// messages are not read, the others come oldest first.
struct TExpectedTopic {
  int Id = 0;
  std::string Title;
  std::vector<std::vector<int>> PictureKinds;  // per message read, per picture
  int Messages() const { return static_cast<int>(PictureKinds.size()); }
  int Count(int kind) const {
    int n = 0;
    for (const auto& m : PictureKinds)
      for (int k : m) n += k == kind;
    return n;
  }
};

TExpectedTopic Expect(demo::DemoForum& forum, int forumIndex, size_t disc) {
  TExpectedTopic e;
  const auto board = forum.Board(forumIndex);
  e.Id = board->Forum.Discs[disc].TopicId;
  e.Title = board->Forum.Discs[disc].Title;
  // Guests' messages are read like members' ones.
  for (const auto& m : forum.Topic(e.Id)->Messages) {
    std::vector<int> kinds;
    for (const auto& im : m.Expected.Images) kinds.push_back(im.Kind);
    e.PictureKinds.push_back(kinds);
  }
  return e;
}

// The discussions the session opens, taken from the first board page so
// that they are there even when a later page is cut.
struct TTargets {
  TExpectedTopic First;     // the newest: opened when the forum is shown
  TExpectedTopic Pictures;  // attached pictures and pictures of the text
  TExpectedTopic Other;     // the one a topic fault hits
};

TTargets ChooseTargets(demo::DemoForum& forum, int forumIndex) {
  TTargets t;
  t.First = Expect(forum, forumIndex, 0);
  size_t pictures = 0;
  for (size_t i = 1; i < static_cast<size_t>(kPerBoard) && pictures == 0; ++i) {
    const TExpectedTopic e = Expect(forum, forumIndex, i);
    if (e.Count(1) >= 2 && e.Count(0) >= 1) pictures = i;
  }
  EXPECT_NE(pictures, 0u) << "no discussion with both kinds of pictures";
  t.Pictures = Expect(forum, forumIndex, pictures);
  t.Other = Expect(forum, forumIndex, pictures == 1 ? 2 : 1);
  return t;
}

demo::TDemoOptions SessionOptions() {
  demo::TDemoOptions o = test::DemoOptions(11);
  o.BoardSize = kBoardSize;
  o.TopicSize = kTopicSize;
  o.PerPageBoard = kPerBoard;
  o.PerPageTopic = kPerTopic;
  o.DripBytes = 4096;
  o.DripIntervalMs = 3;
  return o;
}

void AddRule(demo::TDemoOptions& o, const std::string& text) {
  demo::TFaultRule rule;
  std::string error;
  ASSERT_TRUE(demo::ParseFaultRule(text, rule, error)) << error;
  o.Faults.push_back(std::move(rule));
}

// Every page and picture file under the cache folder.
std::vector<std::string> CachedFiles(const std::string& cacheDir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cacheDir, ec), end; it != end; it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".htm" || ext == ".jpg"))
      out.push_back(it->path().string());
  }
  return out;
}

struct TFileStamp {
  bool Exists = false;
  std::string Bytes;
  fs::file_time_type Time;
  bool operator==(const TFileStamp& o) const {
    return Exists == o.Exists && Bytes == o.Bytes && Time == o.Time;
  }
};

TFileStamp Stamp(const std::string& path) {
  TFileStamp s;
  std::error_code ec;
  s.Exists = fs::is_regular_file(path, ec);
  if (s.Exists) {
    s.Bytes = test::ReadAll(path);
    s.Time = fs::last_write_time(path, ec);
  }
  return s;
}

class ReaderSession : public ::testing::TestWithParam<TFaultCase> {
 protected:
  void SetUp() override {
    FlashStepMs() = 0;
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
    AddressOpener() = [](const QString&) {};  // never a real browser
    // Chosen on a forum of the same seed without faults: same pages.
    demo::DemoForum probe(SessionOptions());
    targetsA_ = ChooseTargets(probe, kForumA);
    targetsB_ = ChooseTargets(probe, kForumB);

    demo::TDemoOptions o = SessionOptions();
    const std::string code = DefaultForumCode(kForumA);
    const std::string other = std::to_string(targetsA_.Other.Id);
    switch (GetParam().Break) {
      case TBreak::None: break;
      case TBreak::DripTopics: AddRule(o, "topic,=drip"); break;
      case TBreak::CutBoardPage2:
        AddRule(o, "board," + code + "\\." + std::to_string(kPerBoard) + "\\.html=cut");
        break;
      case TBreak::Topic500: AddRule(o, "topic," + other + "\\.=500"); break;
      case TBreak::Board404: AddRule(o, "board," + code + "\\.=404"); break;
      case TBreak::TruncJpeg: AddRule(o, "pics/=truncjpeg"); break;
      case TBreak::CorruptJpeg: AddRule(o, "pics/=corruptjpeg"); break;
      case TBreak::GiantJpeg: AddRule(o, "pics/=giantjpeg"); break;
      case TBreak::BoardGarbage: AddRule(o, "board," + code + "\\.=garbage"); break;
      case TBreak::EndlessTopic: AddRule(o, "topic," + other + "\\.=endless"); break;
    }
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    test::WriteAll(dir_.file("QFB.ini"),
                   "[GENERAL]\r\nnNumForum=" + std::to_string(kForumB) + "\r\nnNbDiscPForum=" +
                       std::to_string(kPerBoard) + "\r\nnNbMessPDisc=" + std::to_string(kPerTopic) +
                       "\r\nnMaxLHImg=" + std::to_string(kMaxPicture) +
                       "\r\n[URL]\r\ncPrefURL=" + demo_->Forum.PrefUrl() + "\r\n");
  }

  void TearDown() override {
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
    AddressOpener() = nullptr;
  }

  TBreak Break() const { return GetParam().Break; }
  std::string CacheDir() const { return dir_.path() + "Cache/"; }
  std::string BoardFile(int f) const {
    return CacheFileName(CacheDir(), TPageKind::kBoard, DefaultForumCode(f), "", 0, 0);
  }
  std::string TopicFile(int f, int id) const {
    return CacheFileName(CacheDir(), TPageKind::kTopic, DefaultForumCode(f), std::to_string(id), 0,
                         0);
  }
  bool NoDownloadFileLeft() const { return !fs::exists(CacheDir() + kDownloadFileName); }

  // Row (from 0) of a topic in the forum's grid, -1 when absent.
  static int RowOf(TfmMainQFB& w, int f, int topicId) {
    const auto& discs = w.State().Forums[f]->Discs;
    for (size_t i = 0; i < discs.size(); ++i)
      if (discs[i]->TopicId == std::to_string(topicId)) return static_cast<int>(i);
    return -1;
  }

  // Chooses a discussion in the grid, as a click does.
  static void Choose(TfmMainQFB& w, int f, const TExpectedTopic& t) {
    const int row = RowOf(w, f, t.Id);
    ASSERT_GE(row, 0) << "topic " << t.Id << " is not in the grid";
    w.ForumPage(f).DiscGrid()->selectRow(row);
    EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
  }

  // downloaded: the count of the grid follows the messages read (guests'
  // are not); a topic kept unchanged keeps the board's count.
  static void ExpectOpened(TfmMainQFB& w, int f, const TExpectedTopic& t, bool downloaded = true) {
    TForumPage& fp = w.ForumPage(f);
    ASSERT_NE(w.CurrentDiscussion(), nullptr);
    EXPECT_EQ(w.CurrentDiscussion()->TopicId, std::to_string(t.Id));
    EXPECT_EQ(fp.MessModel()->rowCount(), t.Messages()) << t.Title;
    EXPECT_EQ(w.CurrentDiscussion()->NbMess, downloaded ? t.Messages() : kTopicSize);
    EXPECT_TRUE(fp.MessGrid()->isVisibleTo(&w));
    EXPECT_TRUE(fp.MessPanel()->isVisibleTo(&w));
    TPanelContent* panel = w.ForumPage(f).MessPanel()->Content();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->MessageCount(), t.Messages());
  }

  void StartAndShowTheStoredForum(TfmMainQFB& w);
  int ChooseForumA(TfmMainQFB& w);  // the forum the discussions are read in
  void Sort(TfmMainQFB& w, int f);
  void OpenTheDiscussionThatMayFail(TfmMainQFB& w, int f, const TTargets& t);
  void PicturesArriveAndAPlaceholderLoads(TfmMainQFB& w, int f, const TTargets& t);
  void RefreshFindsTheTopicUnchanged(TfmMainQFB& w, int f, const TTargets& t);
  void SearchAndCopy(TfmMainQFB& w, int f, const TTargets& t);
  void BonusInLocalMode();
  void QuitAndCheckWhatIsLeft(std::unique_ptr<TfmMainQFB>& w, int f);

  TempDir dir_;
  std::unique_ptr<test::RunningDemo> demo_;
  TTargets targetsA_, targetsB_;
};

void ReaderSession::StartAndShowTheStoredForum(TfmMainQFB& w) {
  // "Aujourd'hui" and "Hier" are the forum's days, not the machine's.
  const TDateTime today = gen::GenDayValue(demo_->Forum.Options().Today);
  w.Clock = [today] { return today; };
  w.resize(TfmMainQFB::kWidth, 800);
  w.show();
  // The first activation shows nNumForum's board and its newest discussion.
  ASSERT_TRUE(PumpUntil([&] {
    return w.State().CurrentForum == kForumB && w.ForumPage(kForumB).MessModel()->rowCount() > 0;
  })) << "the stored forum was not shown";
  TForumPage& fp = w.ForumPage(kForumB);
  EXPECT_EQ(fp.DiscModel()->rowCount(), kBoardSize);
  const QString node = QStringLiteral("%1 (%2)").arg(ToQ(ForumName(kForumB))).arg(kBoardSize);
  EXPECT_EQ(w.Tree()->currentItem()->text(0), node);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("QFB - News Lumivore - ") + node);
  EXPECT_TRUE(fp.isVisibleTo(&w));
  ExpectOpened(w, kForumB, targetsB_.First);
}

int ReaderSession::ChooseForumA(TfmMainQFB& w) {
  w.Tree()->setCurrentItem(Node(w.Tree(), ForumNodeOf(kForumA)));
  EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
  EXPECT_EQ(w.State().CurrentForum, kForumA);
  TForumPage& fp = w.ForumPage(kForumA);
  const int rows = fp.DiscModel()->rowCount();
  const QString name = ToQ(ForumName(kForumA));
  if (BoardBroken(Break())) {
    // Nothing to show: the page says so in place of its grids and the node
    // counts nothing; the session goes on in the forum shown at start.
    EXPECT_FALSE(fp.Panel()->isVisibleTo(&w));
    EXPECT_TRUE(fp.NoticeText().endsWith(QStringLiteral("« Rafraîchir » pour réessayer.")))
        << fp.NoticeText().toStdString();
    // Random bytes came whole: no network fault is claimed for them.
    EXPECT_EQ(fp.NoticeText().startsWith(QStringLiteral("Le forum n'a pas pu être joint : ")),
              Break() != TBreak::BoardGarbage)
        << fp.NoticeText().toStdString();
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(w.Tree()->currentItem()->text(0), name + QStringLiteral(" (0)"));
    // An error page is no board: nothing stays in the cache for it. Random
    // bytes came with status 200 and stay what they are, the board's page.
    EXPECT_EQ(fs::exists(BoardFile(kForumA)), Break() == TBreak::BoardGarbage);
    EXPECT_TRUE(NoDownloadFileLeft());
    w.Tree()->setCurrentItem(Node(w.Tree(), ForumNodeOf(kForumB)));
    EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
    EXPECT_EQ(w.State().CurrentForum, kForumB);
    EXPECT_TRUE(w.ForumPage(kForumB).isVisibleTo(&w));
    EXPECT_EQ(w.ForumPage(kForumB).DiscModel()->rowCount(), kBoardSize);
    return kForumB;
  }
  EXPECT_TRUE(fp.isVisibleTo(&w));
  EXPECT_EQ(rows, kBoardSize);
  EXPECT_EQ(w.Tree()->currentItem()->text(0), QStringLiteral("%1 (%2)").arg(name).arg(rows));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("QFB - News Lumivore - %1 (%2)").arg(name).arg(rows));
  ExpectOpened(w, kForumA, targetsA_.First);
  return kForumA;
}

void ReaderSession::Sort(TfmMainQFB& w, int f) {
  const TEnrDisc* current = w.CurrentDiscussion();
  auto& discs = w.State().Forums[f]->Discs;
  w.SortByColumn(3);  // fewest messages first
  for (size_t i = 1; i < discs.size(); ++i) ASSERT_LE(discs[i - 1]->NbMess, discs[i]->NbMess);
  w.SortByColumn(2);  // authors A to Z
  for (size_t i = 1; i < discs.size(); ++i)
    ASSERT_LE(ToQ(discs[i - 1]->Author).toUpper(), ToQ(discs[i]->Author).toUpper());
  w.SortByColumn(4);
  w.SortByColumn(4);  // back to newest first
  EXPECT_TRUE(w.State().Forums[f]->SortDesc);
  for (size_t i = 1; i < discs.size(); ++i) ASSERT_GE(discs[i - 1]->LastDate, discs[i]->LastDate);
  EXPECT_EQ(w.CurrentDiscussion(), current);  // kept, not reopened
}

void ReaderSession::OpenTheDiscussionThatMayFail(TfmMainQFB& w, int f, const TTargets& t) {
  const bool fails = f == kForumA && TopicBroken(Break());
  if (fails && Break() == TBreak::EndlessTopic) {
    // The page never ends: Escape, and Yes to "Interrompre le téléchargement ?".
    TDialogs::NextAnswers().push_back(QMessageBox::Yes);
    QTimer::singleShot(400, &w, [&w] {
      QCoreApplication::postEvent(&w,
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
  }
  QElapsedTimer timer;
  timer.start();
  Choose(w, f, t.Other);
  TForumPage& fp = w.ForumPage(f);
  if (!fails) {
    EXPECT_EQ(w.LastFetchResult(), TFetchCode::kReady);
    ExpectOpened(w, f, t.Other);
    EXPECT_TRUE(fs::exists(TopicFile(f, t.Other.Id)));
    return;
  }
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_EQ(w.LastFetchResult(), TFetchCode::kFailed);
  EXPECT_FALSE(fp.MessGrid()->isVisibleTo(&w));
  EXPECT_FALSE(fp.MessPanel()->isVisibleTo(&w));
  // Said where the messages would be: stopped by the user, or failed.
  const QString said = Break() == TBreak::EndlessTopic
                           ? QStringLiteral("Téléchargement interrompu. ")
                           : QStringLiteral("La discussion n'a pas pu être téléchargée : ");
  EXPECT_TRUE(fp.NoticeText().startsWith(said)) << fp.NoticeText().toStdString();
  // The discussion stays chosen and the heading still names it.
  ASSERT_NE(w.CurrentDiscussion(), nullptr);
  EXPECT_EQ(w.CurrentDiscussion()->TopicId, std::to_string(t.Other.Id));
  EXPECT_TRUE(fp.MessModel()
                  ->headerData(0, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .startsWith(QStringLiteral("\"%1\"").arg(ToQ(t.Other.Title))));
  // No half page to be served later as a whole one.
  EXPECT_FALSE(fs::exists(TopicFile(f, t.Other.Id)));
  EXPECT_TRUE(NoDownloadFileLeft());
  if (Break() == TBreak::EndlessTopic) {
    EXPECT_TRUE(TDialogs::NextAnswers().empty()) << "Escape was not seen";
    EXPECT_EQ(TDialogs::ShownTexts(),
              QStringList{QStringLiteral("Interrompre le téléchargement ?")});
  }
}

void ReaderSession::PicturesArriveAndAPlaceholderLoads(TfmMainQFB& w, int f, const TTargets& t) {
  Choose(w, f, t.Pictures);
  ExpectOpened(w, f, t.Pictures);
  TEnrDisc* d = w.CurrentDiscussion();
  ASSERT_NE(d, nullptr);
  auto picturesDone = [&] {
    for (const auto& m : d->Messages)
      for (const auto& im : m->Images)
        if (im.Kind == 1 && im.State != 1) return false;
    return true;
  };
  if (!PicturesBroken(Break())) {
    ASSERT_TRUE(PumpUntil(picturesDone))
        << "the attached pictures did not all arrive as thumbnails";
  }
  ASSERT_TRUE(PumpUntil([&] { return w.Pictures().Loader() == nullptr; }))
      << "the loader did not end";

  TPanelContent* panel = w.ForumPage(f).MessPanel()->Content();
  ASSERT_NE(panel, nullptr);
  int thumbnails = 0;
  TPictureControl* placeholder = nullptr;
  TEnrImage* placeholderImage = nullptr;
  for (int i = 0; i < t.Pictures.Messages(); ++i) {
    auto& images = d->Messages[static_cast<size_t>(i)]->Images;
    ASSERT_EQ(images.size(), t.Pictures.PictureKinds[static_cast<size_t>(i)].size()) << i;
    // A block and its thumbnails are made once it comes near the view.
    w.ForumPage(f).MessPanel()->ScrollToMessage(i);
    ASSERT_TRUE(PumpUntil([&] { return !w.Pictures().Loaders().Busy(); })) << i;
    TPictureBox* box = panel->PictureBox(i);
    ASSERT_EQ(box != nullptr, !images.empty()) << i;
    for (size_t k = 0; k < images.size(); ++k) {
      const TEnrImage& im = images[k];
      TPictureControl* control = box->Picture(static_cast<int>(k));
      SCOPED_TRACE(im.Url);
      if (im.Kind == 0) {
        // Not in the cache and from the text: a placeholder to click.
        EXPECT_EQ(im.State, 0);
        ASSERT_NE(control, nullptr);
        if (!placeholder) {
          placeholder = control;
          placeholderImage = &images[k];
        }
        continue;
      }
      // Attached: fetched at once. A picture that cannot be decoded leaves
      // its cell empty; one that can is a thumbnail no larger than the cell.
      EXPECT_NE(im.State, 0);
      EXPECT_EQ(control != nullptr, im.State == 1);
      if (im.State == 1) {
        ++thumbnails;
        EXPECT_LE(control->width(), kMaxPicture);
        EXPECT_LE(control->height(), kMaxPicture);
      }
      if (Break() == TBreak::None || Break() == TBreak::DripTopics) {
        EXPECT_EQ(im.State, 1);
      }
      if (Break() == TBreak::GiantJpeg) {
        EXPECT_EQ(im.State, 2);
      }
    }
  }
  if (!PicturesBroken(Break())) {
    EXPECT_EQ(thumbnails, t.Pictures.Count(1));
  }
  if (Break() == TBreak::GiantJpeg) {
    EXPECT_EQ(thumbnails, 0);
  }
  ASSERT_NE(placeholder, nullptr);

  // A click loads the placeholder in place.
  const QImage before = placeholder->Picture();
  w.Pictures().ImageClick(placeholder, Qt::NoModifier);  // loaded in the background
  ASSERT_TRUE(PumpUntil([&] { return !w.Pictures().Loaders().Busy(); }))
      << "the click's load did not end";
  if (PicturesBroken(Break())) {
    EXPECT_NE(placeholderImage->State, 2);
    if (placeholderImage->State == 0) {
      EXPECT_EQ(placeholder->Picture(), before);
    }
    if (Break() == TBreak::GiantJpeg) {
      EXPECT_EQ(placeholderImage->State, 0);
    }
  } else {
    EXPECT_EQ(placeholderImage->State, 1);
    EXPECT_NE(placeholder->Picture(), before);
    EXPECT_LE(placeholder->width(), kMaxPicture);
  }
}

void ReaderSession::RefreshFindsTheTopicUnchanged(TfmMainQFB& w, int f, const TTargets& t) {
  const std::string topic = TopicFile(f, t.Pictures.Id);
  const TFileStamp topicBefore = Stamp(topic);
  const TFileStamp boardBefore = Stamp(BoardFile(f));
  ASSERT_TRUE(topicBefore.Exists);
  ASSERT_TRUE(boardBefore.Exists);
  const int rows = w.ForumPage(f).DiscModel()->rowCount();

  w.btRafraichirClick();
  EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
  // The board was deleted and fetched again whole, the same pages; the
  // discussion chosen before is chosen again, and its topic, whose last
  // page has not changed, is kept as it was: result 2.
  EXPECT_TRUE(w.State().CacheAllowed);
  EXPECT_EQ(w.LastFetchResult(), TFetchCode::kUnchanged);
  EXPECT_EQ(Stamp(topic), topicBefore);
  EXPECT_EQ(Stamp(BoardFile(f)).Bytes, boardBefore.Bytes);
  EXPECT_EQ(w.ForumPage(f).DiscModel()->rowCount(), rows);
  ExpectOpened(w, f, t.Pictures, false);
  EXPECT_TRUE(NoDownloadFileLeft());
  ASSERT_TRUE(PumpUntil([&] { return w.Pictures().Loader() == nullptr; }))
      << "the loader did not end";

  // The board itself against its cached copy, as the fetch layer compares
  // them when the cache may not serve: unchanged, the file left alone.
  const TFileStamp boardNow = Stamp(BoardFile(f));
  TFetchContext ctx;
  ctx.CacheAllowed = false;
  ctx.CacheDir = CacheDir();
  TFetchRequest req;
  req.Kind = TPageKind::kBoard;
  req.Paging = &ForumPaging();
  req.Code = DefaultForumCode(f);
  req.UseCache = true;
  req.Address = BoardAddress(demo_->Forum.PrefUrl());
  req.ItemsPerPage = kPerBoard;
  const TFetchResult r = FetchPage(ctx, req);
  EXPECT_EQ(r.Code, TFetchCode::kUnchanged);
  EXPECT_EQ(r.Path, BoardFile(f));
  EXPECT_EQ(Stamp(BoardFile(f)), boardNow);
  EXPECT_TRUE(NoDownloadFileLeft());
}

void ReaderSession::SearchAndCopy(TfmMainQFB& w, int f, const TTargets& t) {
  // The newest discussion, found by its title typed in lower case.
  auto* box = w.findChild<QComboBox*>(QStringLiteral("cbRech"));
  auto* next = w.findChild<QToolButton*>(QStringLiteral("btRechSuiv"));
  ASSERT_TRUE(box && next);
  const QString wanted = ToQ(t.First.Title);
  box->setEditText(wanted.toLower());
  ASSERT_TRUE(next->isEnabled());
  next->click();
  EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
  ASSERT_NE(w.CurrentDiscussion(), nullptr);
  EXPECT_TRUE(ToQ(w.CurrentDiscussion()->Title).toUpper().contains(wanted.toUpper()))
      << w.CurrentDiscussion()->Title;
  if (w.CurrentDiscussion()->TopicId == std::to_string(t.First.Id)) {
    ExpectOpened(w, f, t.First);
  } else {  // another discussion of that title, opened all the same
    EXPECT_GT(w.ForumPage(f).MessModel()->rowCount(), 0);
  }

  // The list of discussions, then the current discussion whole.
  const QString node = w.Tree()->currentItem()->text(0);
  TForumPage& fp = w.ForumPage(f);
  auto* what = w.findChild<QComboBox*>(QStringLiteral("cbCopierPP"));
  auto* copy = w.findChild<QToolButton*>(QStringLiteral("btCopierPP"));
  ASSERT_TRUE(what && copy);
  what->setCurrentIndex(0);
  copy->click();
  QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.startsWith(node + QStringLiteral("\r\n\r\nTitre|Auteur|Nb|Date|\r\n")))
      << copied.left(200).toStdString();
  EXPECT_EQ(copied.count(QStringLiteral("\r\n")), 3 + fp.DiscModel()->rowCount());

  what->setCurrentIndex(1);
  w.findChild<QCheckBox*>(QStringLiteral("cbCopierPPAuteurDate"))->setChecked(true);
  w.findChild<QCheckBox*>(QStringLiteral("cbCopierPPTexte"))->setChecked(true);
  ASSERT_TRUE(copy->isEnabled());
  copy->click();
  copied = QGuiApplication::clipboard()->text();
  const TEnrDisc* d = w.CurrentDiscussion();
  ASSERT_FALSE(d->Messages.empty());
  const TEnrContDisc& first = *d->Messages.front();
  EXPECT_TRUE(copied.startsWith(node + QStringLiteral("\r\n\r\n") + ToQ(d->Title) +
                                QStringLiteral("\r\n\r\nTitre : ") + ToQ(first.Title) +
                                QStringLiteral("\r\nAuteur  : ") + ToQ(first.Author)))
      << copied.left(300).toStdString();
  EXPECT_EQ(copied.count(QStringLiteral("Titre : ")), static_cast<int>(d->Messages.size()));
  what->setCurrentIndex(0);
}

void ReaderSession::BonusInLocalMode() {
  // A program folder of its own in local mode, with the samples beside it.
  TempDir local;
  test::WriteAll(local.file("local.txt"), "x");
  fs::copy(QFB_LOCAL_SAMPLES, local.path() + "Local", fs::copy_options::recursive);
  TMainState state(local.path());
  ASSERT_FALSE(state.Online);
  TfmBonus bonus(nullptr, state, QStringLiteral("|"));
  bonus.open();  // not exec(): nothing may block
  // Entries spread over the catalogue, each read from its sample.
  std::vector<QTreeWidgetItem*> entries;
  for (QTreeWidgetItemIterator it(bonus.Tree()); *it; ++it) {
    const int entry = BonusEntryOf(*it);
    if (entry >= 0 && fs::exists(local.path() + "Local/" + BonusOfflineFiles()[entry]))
      entries.push_back(*it);
  }
  ASSERT_GE(entries.size(), 6u);
  for (size_t n = 0; n < 6; ++n) {
    QTreeWidgetItem* node = entries[n * (entries.size() - 1) / 5];
    SCOPED_TRACE(node->text(0).toStdString());
    bonus.Tree()->setCurrentItem(node);
    QApplication::processEvents();
    EXPECT_GT(bonus.Results()->topLevelItemCount(), 0);
    EXPECT_TRUE(bonus.ResultSide()->isVisibleTo(&bonus));
    if (bonus.Results()->topLevelItemCount() > 0) {
      EXPECT_FALSE(bonus.Results()->topLevelItem(0)->text(0).trimmed().isEmpty());
    }
  }
  bonus.close();
  // Local mode reads the samples and leaves them where they are.
  EXPECT_TRUE(fs::exists(local.path() + "Local/" + BonusOfflineFiles()[1]));
}

void ReaderSession::QuitAndCheckWhatIsLeft(std::unique_ptr<TfmMainQFB>& w, int f) {
  ASSERT_TRUE(PumpUntil([&] { return w->Pictures().Loader() == nullptr; }))
      << "the loader did not end";
  EXPECT_FALSE(CachedFiles(CacheDir()).empty());
  w->findChild<QToolButton*>(QStringLiteral("btQuitter"))->click();
  QApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  // Online: every page and picture went at close, the folders stay.
  EXPECT_EQ(CachedFiles(CacheDir()), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_directory(CacheDir()));
  w.reset();  // the settings are written now, once

  const std::string text = test::ReadAll(dir_.file("QFB.ini"));
  // Every line a section or a key with its value.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    const std::string line = text.substr(start, end - start);
    EXPECT_TRUE((line.size() > 2 && line.front() == '[' && line.back() == ']') ||
                line.find('=') != std::string::npos)
        << line;
    start = end + 2;
  }
  TBigIniFile ini(dir_.file("QFB.ini"));
  EXPECT_EQ(ini.ReadString("GENERAL", "kcVersion", ""), kVersionText);
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNumForum", -1), f);
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNbDiscPForum", -1), kPerBoard);
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nNbMessPDisc", -1), kPerTopic);
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nMaxLHImg", -1), kMaxPicture);
  EXPECT_EQ(ini.ReadInteger("GENERAL", "nTaillePolice", -1), 8);
  EXPECT_TRUE(ini.ReadBool("GENERAL", "lAffImg", false));
  EXPECT_EQ(ini.ReadString("URL", "cPrefURL", ""), demo_->Forum.PrefUrl());
  for (int i = 0; i < kForumCount; ++i)
    EXPECT_EQ(ini.ReadString("URL", "cURL" + std::to_string(i), ""), DefaultForumCode(i));
}

TEST_P(ReaderSession, KeepsWorkingAndLeavesNothingBroken) {
  auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
  StartAndShowTheStoredForum(*w);
  if (HasFatalFailure()) return;
  const int f = ChooseForumA(*w);
  const TTargets& t = f == kForumA ? targetsA_ : targetsB_;
  Sort(*w, f);
  OpenTheDiscussionThatMayFail(*w, f, t);
  PicturesArriveAndAPlaceholderLoads(*w, f, t);
  RefreshFindsTheTopicUnchanged(*w, f, t);
  SearchAndCopy(*w, f, t);
  BonusInLocalMode();
  QuitAndCheckWhatIsLeft(w, f);
}

const TFaultCase kCases[] = {
    {"NoFault", TBreak::None},
    {"DripOnTopics", TBreak::DripTopics},
    {"CutOnBoardPage2", TBreak::CutBoardPage2},
    {"Status500OnATopic", TBreak::Topic500},
    {"Status404OnABoard", TBreak::Board404},
    {"TruncatedPictures", TBreak::TruncJpeg},
    {"CorruptPictures", TBreak::CorruptJpeg},
    {"GiantPictures", TBreak::GiantJpeg},
    {"GarbageBoard", TBreak::BoardGarbage},
    {"EndlessTopicStoppedByEscape", TBreak::EndlessTopic},
};

INSTANTIATE_TEST_SUITE_P(FaultModes, ReaderSession, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qfb
