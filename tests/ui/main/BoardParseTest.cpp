// A board parsed on a worker: the window shows what reading it on the
// window's thread gave, and a parse left behind by a newer click never
// reaches the grid.
#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forum/BoardParser.h"
#include "forum/DiscSort.h"
#include "forum/Unread.h"
#include "net/Cache.h"
#include "settings/SeenStore.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/TreeNode.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

using test::Node;

constexpr int kForum = 1;  // "Critique photo", code 22, tree row 2
constexpr int kPerPage = 4;

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

void Settle(TfmMainQFB& w) {
  EXPECT_TRUE(test::PumpUntil([&] { return w.Fetcher().Downloading() == 0; }));
}

class BoardParse : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.SetBoard("22", Pages(2, 0, false));
    // No topic is served: the discussion opened after the board fails and
    // leaves its record as the board gave it.
    server_.Start();
    test::WriteAll(dir_.file("QFB.ini"),
                   "[URL]\r\ncPrefURL=" + site_.PrefURL() +
                       "\r\n[GENERAL]\r\nnNbDiscPForum=" + std::to_string(kPerPage) + "\r\n");
  }

  // pages site pages of 4 discussions whose titles and authors are not as
  // wide as they are long; later is a day newer on the last page.
  std::vector<std::string> Pages(int pages, int replyBase, bool later) {
    std::vector<std::string> out;
    for (int p = 1; p <= pages; ++p) {
      std::string s = test::BoardPage(site_.PrefURL(), "22", p, pages, kPerPage, replyBase);
      const std::string n = std::to_string(p);
      ReplaceAll(s, "Sujet 22-" + n + "-1<", "iiiiiiiiiiiiiiiiiiiiiiiiii " + n + "<");
      ReplaceAll(s, "Sujet 22-" + n + "-2<", "WWW AVA " + n + "<");
      ReplaceAll(s, "Sujet 22-" + n + "-3<",
                 "\xC9t\xE9 \xE0 l'\xE9"
                 "cole " +
                     n + "<");
      ReplaceAll(s, ">Auteur1<", ">iiiiiiiiiiiiiiii<");
      ReplaceAll(s, ">Auteur2<", ">MWMW<");
      ReplaceAll(s, ">Auteur3<", ">\xC9lodie<");
      if (later && p == pages) ReplaceAll(s, "janvier 12, 2008", "janvier 13, 2008");
      out.push_back(s);
    }
    return out;
  }

  // act runs once, when the board's download has ended and its parse
  // begun: before the parse can hand anything back. Says whether a parse
  // was running then.
  struct TParseHook {
    bool Ran = false;
    bool Parsing = false;
  };
  static std::shared_ptr<TParseHook> WhenTheParseBegins(TfmMainQFB& w, std::function<void()> act) {
    auto hook = std::make_shared<TParseHook>();
    QObject::connect(&w.Fetcher(), &TFetchRunner::Finished, &w, [&w, hook, act] {
      if (std::exchange(hook->Ran, true)) return;
      hook->Parsing = w.Fetcher().Downloading() > 0 && !w.Fetcher().Transferring();
      act();
    });
    return hook;
  }

  std::unique_ptr<TfmMainQFB> Open() {
    auto w = std::make_unique<TfmMainQFB>(QString::fromStdString(dir_.path()));
    w->resize(TfmMainQFB::kWidth, 700);
    return w;
  }

  test::TempDir dir_;
  test::LoopbackServer server_;
  test::ForumSite site_{server_, kPerPage, 40};
};

// The grid and the records after the worker's parse are those of the file
// read, marked and sorted on the window's thread: order, counts, dates,
// marks, authors, and the columns as wide as measuring every text makes
// them.
TEST_F(BoardParse, TheBoardShownIsTheOneReadOnTheWindowsThread) {
  {
    auto w = Open();
    w->Tree()->setCurrentItem(Node(w->Tree(), 2));
    Settle(*w);
    ASSERT_EQ(w->ForumPage(kForum).DiscModel()->rowCount(), 8);
    w->MarkDiscussionRead(2);
    w->MarkDiscussionRead(7);
  }
  // New replies everywhere, and the last page a day newer.
  site_.SetBoard("22", Pages(2, 2, true));
  auto w = Open();
  TEnrForum& forum = *w->State().Forums[kForum];
  forum.SortCol = kSortTitle;
  forum.SortDesc = true;
  w->Tree()->setCurrentItem(Node(w->Tree(), 2));
  Settle(*w);

  TEnrForum old(forum.Code);
  old.SortCol = kSortTitle;
  old.SortDesc = true;
  TStringList authors;
  const std::string file =
      CacheFileName(w->State().CacheDir, TPageKind::kBoard, forum.Code, "", 0, 0);
  ASSERT_TRUE(ParseBoard(old, file, site_.PrefURL(), authors).Found);
  TSeenStore& store = *w->State().Seen;
  ApplySeenMarks(old, store.Marks(old.Code), store.Baseline(old.Code));
  SortDiscussionList(old);

  ASSERT_EQ(forum.Discs.size(), old.Discs.size());
  int unread = 0;
  for (std::size_t i = 0; i < old.Discs.size(); ++i) {
    const TEnrDisc& a = *forum.Discs[i];
    const TEnrDisc& b = *old.Discs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(a.TopicId, b.TopicId);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Author, b.Author);
    EXPECT_EQ(a.NbMess, b.NbMess);
    EXPECT_EQ(a.LastDate, b.LastDate);
    EXPECT_EQ(a.ReadUpTo, b.ReadUpTo);
    EXPECT_EQ(HasUnread(a), HasUnread(b));
    unread += HasUnread(a);
  }
  EXPECT_GT(unread, 0) << "the fixture shows no news";
  EXPECT_LT(unread, 8) << "the fixture shows no mark";
  EXPECT_EQ(w->State().DiscAuthors, authors);
  EXPECT_EQ(Node(w->Tree(), 2)->text(0),
            QStringLiteral("Critique photo (8, %1 nouvelles)").arg(unread));

  QTableView* grid = w->ForumPage(kForum).DiscGrid();
  const QFontMetrics fm(grid->font());
  QFont boldFont = grid->font();
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);
  int t = 0, au = 0;
  for (const auto& d : old.Discs) {
    t = std::max(t, (HasUnread(*d) ? bold : fm).horizontalAdvance(ToQ(d->Title)));
    au = std::max(au, fm.horizontalAdvance(ToQ(d->Author)));
  }
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  const int pad = std::max(6, 2 * margin + 2);
  EXPECT_EQ(grid->columnWidth(0), std::min(t + pad, 300));
  EXPECT_EQ(grid->columnWidth(1), au + pad);
}

// A header clicked while the board is parsed (on the board shown before):
// the board comes in the order asked last, not the one its parse began with.
TEST_F(BoardParse, AHeaderClickedDuringTheParseOrdersTheBoardTaken) {
  auto w = Open();
  TForumPage& fp = w->ForumPage(kForum);
  w->Tree()->setCurrentItem(Node(w->Tree(), 2));
  Settle(*w);
  ASSERT_EQ(fp.DiscModel()->rowCount(), 8);
  site_.SetBoard("22", Pages(3, 0, true));
  auto* refresh = w->findChild<QToolButton*>(QStringLiteral("btRafraichir"));
  ASSERT_NE(refresh, nullptr);
  const auto hook = WhenTheParseBegins(*w, [&] { w->SortByColumn(kSortTitle); });
  refresh->click();
  Settle(*w);
  ASSERT_TRUE(hook->Parsing) << "the board was not being parsed when the header was clicked";
  const TEnrForum& forum = *w->State().Forums[kForum];
  EXPECT_EQ(forum.SortCol, kSortTitle);
  EXPECT_FALSE(forum.SortDesc);
  ASSERT_EQ(forum.Discs.size(), 12u);
  for (std::size_t i = 1; i < forum.Discs.size(); ++i)
    EXPECT_LE(CompareDiscussions(*forum.Discs[i - 1], *forum.Discs[i], kSortTitle, false), 0) << i;
}

// A newer click while a board is parsed: the parse's records are dropped,
// never shown before or over the newer board.
struct TNewerClick {
  const char* Name;
  bool Refresh;  // Rafraîchir; else another forum in the tree
};

class BoardParseSuperseded : public BoardParse,
                             public ::testing::WithParamInterface<TNewerClick> {};

TEST_P(BoardParseSuperseded, TheOlderParseIsNeverShown) {
  auto w = Open();
  TForumPage& fp = w->ForumPage(kForum);
  if (GetParam().Refresh) {
    w->Tree()->setCurrentItem(Node(w->Tree(), 2));
    Settle(*w);
    ASSERT_EQ(fp.DiscModel()->rowCount(), 8);
    site_.SetBoard("22", Pages(3, 0, false));  // what the older parse reads
  }
  // The grid's row counts each time it is filled, and the window's titles,
  // which say every board taken (a board that reads as none hides its grid).
  std::vector<int> shown;
  QObject::connect(fp.DiscModel(), &QAbstractItemModel::modelReset,
                   [&] { shown.push_back(fp.DiscModel()->rowCount()); });
  QStringList titles;
  QObject::connect(w.get(), &QWidget::windowTitleChanged,
                   [&](const QString& title) { titles.push_back(title); });
  auto* refresh = w->findChild<QToolButton*>(QStringLiteral("btRafraichir"));
  ASSERT_NE(refresh, nullptr);
  // The newer click comes before the parse can hand anything back.
  const auto hook = WhenTheParseBegins(*w, [&] {
    if (GetParam().Refresh) {
      site_.SetBoard("22", Pages(4, 0, false));
      refresh->click();
    } else {
      w->Tree()->setCurrentItem(Node(w->Tree(), 1));
    }
  });
  if (GetParam().Refresh)
    refresh->click();
  else
    w->Tree()->setCurrentItem(Node(w->Tree(), 2));
  Settle(*w);
  ASSERT_TRUE(hook->Ran);
  EXPECT_TRUE(hook->Parsing) << "the board was not being parsed when the click came";
  for (int rows : shown) EXPECT_NE(rows, 12) << "the older parse was shown";
  for (const QString& title : titles)
    if (GetParam().Refresh)
      EXPECT_EQ(title.toStdString(), "QFB - News Lumivore - Critique photo (16)");
    else
      EXPECT_FALSE(title.contains(QStringLiteral("Critique photo"))) << title.toStdString();
  if (GetParam().Refresh) {
    EXPECT_EQ(w->State().CurrentForum, kForum);
    EXPECT_EQ(fp.DiscModel()->rowCount(), 16);
    EXPECT_EQ(w->State().Forums[kForum]->Discs.size(), 16u);
  } else {
    EXPECT_EQ(w->State().CurrentForum, 0);
    EXPECT_TRUE(shown.empty()) << "the board left behind filled its grid";
    EXPECT_TRUE(w->State().Forums[kForum]->Discs.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, BoardParseSuperseded,
                         ::testing::Values(TNewerClick{"AnotherForum", false},
                                           TNewerClick{"Refresh", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qfb
