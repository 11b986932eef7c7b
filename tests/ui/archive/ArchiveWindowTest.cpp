// The archive's search window over an archive of a few discussions.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "settings/Archive.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/archive/ArchiveHitsModel.h"
#include "ui/archive/ArchiveWindow.h"
#include "ui/common/QtText.h"

namespace qfb {
namespace {

using test::PumpUntil;

// Dates are counted in days, so the hour is added as a fraction of a day. The noon default shows
// in the grid, where Day(3) reads "03/11/2026 12:00", while Day(2, 0) is the midnight that the day
// filters are compared with.
TDateTime Day(int d, int h = 12) {
  TDateTime v = 0;
  EncodeDate(2026, 11, d, v);
  return v + EncodeTime(h, 0, 0);
}

// Builds the discussion by hand, giving one text to each message and keeping the messages in the
// order of the list.
TEnrDisc Discussion(const std::string& topic, const std::string& title,
                    const std::vector<std::tuple<std::string, TDateTime, std::string>>& messages) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = title;
  for (const auto& [author, date, text] : messages) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Author = author;
    m->PostDate = date;
    TEnrTexte t;
    t.Text = text;
    m->Texts.push_back(t);
    // The discussion takes ownership of the message; m is null from here on.
    d.Messages.push_back(std::move(m));
  }
  return d;
}

class ArchiveWindowTest : public ::testing::Test {
 protected:
  // Fills two forums: "4" with Jean and Marie, "9" with Luc and the long discussion. The tests
  // count on these exact words, authors and dates, so a message added here can change their row
  // counts.
  void SetUp() override {
    // The accents are single Latin-1 bytes. The literals are split after \xC9 and \xE9 because the
    // next letter, c, is a hexadecimal digit and would be read as part of the escape.
    archive_.Archive("4",
                     Discussion("101",
                                "\xC9"
                                "clairage",
                                {{"Jean", Day(1),
                                  "L'\xE9"
                                  "clairage <cobra> au flash"},
                                 {"Marie", Day(3),
                                  "Un \xE9"
                                  "clair de lune"}}),
                     Day(20));
    archive_.Archive("9", Discussion("202", "Paysages", {{"Luc", Day(2), "Flash et paysage"}}),
                     Day(21));
    std::vector<std::tuple<std::string, TDateTime, std::string>> many;
    // One message a minute (1/1440 of a day) from noon on the 5th to 19:29. Every date differs,
    // which gives the newest-first order something to sort, and 450 rows do not fit in two pages
    // of 200.
    for (int i = 0; i < 450; ++i)
      many.emplace_back("Zo\xE9", Day(5) + i / 1440.0, "brume matinale");
    archive_.Archive("9", Discussion("303", "Brumes", many), Day(22));
    // A search made before the archive is idle could miss messages. A failure here keeps the test
    // body from running.
    ASSERT_TRUE(archive_.WaitIdle(60000));
  }

  // Searches as a user does, with Enter in the field, then turns the event loop until the window
  // has finished. Filters set beforehand stay in force. A failed ASSERT leaves this helper but not
  // the test that called it.
  void Search(const QString& words) {
    window_.edRecherche->setText(words);
    QTest::keyClick(window_.edRecherche, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !window_.Searching(); }));
  }
  QString Cell(int row, int column) {
    return window_.Model->data(window_.Model->index(row, column), Qt::DisplayRole).toString();
  }

  // The order matters: the archive's file lies in the folder and the window is given the archive.
  // Destruction runs in reverse, so the window goes first and the folder last.
  test::TempDir dir_;
  TArchive archive_{dir_.file(kArchiveFileName)};
  // In the forum list, index 0 is every forum, 1 is "4" and 2 is "9". The window is built before
  // SetUp has put anything in the archive.
  TfmArchive window_{
      nullptr,
      archive_,
      {{"4", QStringLiteral("Reflex numériques")}, {"9", QStringLiteral("Paysage")}}};
};

TEST_F(ArchiveWindowTest, ResultsNewestFirstWithTheirWordsInBold) {
  // Capitals without an accent must find both "éclairage" and "éclair", the star standing for any
  // ending.
  Search(QStringLiteral("ECLAIR*"));
  ASSERT_EQ(window_.Model->rowCount(), 2);
  EXPECT_EQ(Cell(0, TArchiveHitsModel::kDate), QStringLiteral("03/11/2026 12:00"));
  EXPECT_EQ(Cell(0, TArchiveHitsModel::kForum), QStringLiteral("Reflex numériques"));
  EXPECT_EQ(Cell(0, TArchiveHitsModel::kDiscussion), QStringLiteral("Éclairage"));
  EXPECT_EQ(Cell(0, TArchiveHitsModel::kAuthor), QStringLiteral("Marie"));
  EXPECT_EQ(Cell(1, TArchiveHitsModel::kAuthor), QStringLiteral("Jean"));
  // The whole word is marked, not just the part typed. The message's own angle brackets come out
  // escaped, so <cobra> is displayed instead of being taken for a tag.
  EXPECT_EQ(window_.Model->data(window_.Model->index(1, TArchiveHitsModel::kExtract),
                                TArchiveHitsModel::kMarkedRole),
            QStringLiteral("L'<b>éclairage</b> &lt;cobra&gt; au flash"));
  EXPECT_EQ(window_.stEtat->text(), QStringLiteral("2 messages trouvés."));

  // A query with nothing to look for, said in French; the grid emptied.
  Search(QStringLiteral("* ( ^ - \""));
  EXPECT_EQ(window_.Model->rowCount(), 0);
  EXPECT_TRUE(window_.stEtat->text().contains(QStringLiteral("Tapez au moins un mot à chercher")))
      << window_.stEtat->text().toStdString();
  Search(QStringLiteral("introuvable"));
  EXPECT_EQ(window_.stEtat->text(),
            QStringLiteral("Aucun message de l'archive ne contient ces mots."));
}

TEST_F(ArchiveWindowTest, FiltersMakeTheQuery) {
  window_.edRecherche->setText(QStringLiteral("flash"));
  window_.cbForum->setCurrentIndex(2);
  window_.edAuteur->setText(QStringLiteral(" luc "));
  TArchiveQuery q = window_.Query();
  EXPECT_EQ(q.Forum, "9");
  EXPECT_EQ(q.Author, "luc");
  // Until a day is chosen, both date limits stay unset instead of holding some extreme date.
  EXPECT_FALSE(q.From);
  EXPECT_FALSE(q.Before);
  window_.edDu->setDate(QDate(2026, 11, 2));
  window_.edAu->setDate(QDate(2026, 11, 2));
  q = window_.Query();
  ASSERT_TRUE(q.From && q.Before);
  EXPECT_DOUBLE_EQ(*q.From, Day(2, 0));
  EXPECT_DOUBLE_EQ(*q.Before, Day(3, 0));  // the last day included
  // "flash" is in Jean's message of the 1st and Luc's of the 2nd. The filters set above still
  // apply, and Luc's noon falls between the two midnights, so his row alone remains.
  Search(QStringLiteral("flash"));
  ASSERT_EQ(window_.Model->rowCount(), 1);
  EXPECT_EQ(Cell(0, TArchiveHitsModel::kDiscussion), QStringLiteral("Paysages"));
  window_.edDu->setDate(QDate(2000, 1, 1));  // the lowest day: no day
  EXPECT_FALSE(window_.Query().From);
}

TEST_F(ArchiveWindowTest, PagesComeAsTheGridIsScrolled) {
  // The window is kept low and is shown so that the first page overflows the grid; without a
  // scroll range, moving the bar would ask for nothing.
  window_.resize(900, 400);
  window_.show();
  Search(QStringLiteral("brume"));
  EXPECT_EQ(window_.Model->rowCount(), TfmArchive::kPageRows);
  EXPECT_TRUE(window_.stEtat->text().contains(QStringLiteral("en descendant")));
  // The limit of three passes keeps a model that never runs out from looping for ever. Going from
  // 200 rows to 450 should take fewer.
  for (int page = 0; page < 3 && window_.Model->canFetchMore(QModelIndex()); ++page) {
    const int before = window_.Model->rowCount();
    QScrollBar* bar = window_.grResultats->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Both conditions are needed: Searching() may still be false just after the scroll, so the
    // growth in rows proves that the page came.
    ASSERT_TRUE(
        PumpUntil([&] { return !window_.Searching() && window_.Model->rowCount() > before; }));
  }
  EXPECT_EQ(window_.Model->rowCount(), 450);
  EXPECT_FALSE(window_.Model->canFetchMore(QModelIndex()));
  EXPECT_EQ(window_.stEtat->text(), QStringLiteral("450 messages trouvés."));
  // Newest first across the pages.
  for (int r = 1; r < 450; ++r)
    ASSERT_GE(window_.Model->Hit(r - 1)->Date, window_.Model->Hit(r)->Date) << r;
}

TEST_F(ArchiveWindowTest, EnterAndDoubleClickAskToOpenTheResult) {
  window_.show();
  Search(QStringLiteral("flash"));
  ASSERT_EQ(window_.Model->rowCount(), 2);
  QSignalSpy spy(&window_, &TfmArchive::OpenAsked);
  // Row 1 is the older hit, Jean's of the 1st; Luc's of the 2nd is row 0. The signal must carry
  // the forum, topic, author and date of the selected row.
  window_.grResultats->setCurrentIndex(window_.Model->index(1, 0));
  QTest::keyClick(window_.grResultats, Qt::Key_Return);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toString(), QStringLiteral("4"));
  EXPECT_EQ(spy[0][1].toString(), QStringLiteral("101"));
  EXPECT_EQ(spy[0][2].toInt(), 0);
  EXPECT_EQ(spy[0][3].toString(), QStringLiteral("Jean"));
  EXPECT_DOUBLE_EQ(spy[0][4].toDouble(), Day(1));
  window_.grResultats->setCurrentIndex(window_.Model->index(0, 1));
  // The signal is emitted directly, so this checks the window's answer to it and not the mouse
  // handling of the grid. Column 1 shows that the row counts, whichever cell is hit.
  emit window_.grResultats->doubleClicked(window_.Model->index(0, 1));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy[1][1].toString(), QStringLiteral("202"));
}

// The author filter folds accents and case as the words do, and an empty
// page says which filter left nothing.
TEST_F(ArchiveWindowTest, TheAuthorFilterFoldsAccentsAndNothingFoundNamesTheFilter) {
  // The 200 rows are the first page of 450. Forum index 1 is "4", which has no "brume", and Marie
  // never wrote it either, so that case names both filters. For "flash", Luc has a hit and so has
  // forum "4", but not the same one: neither filter is at fault alone.
  const struct {
    const char* words;
    const char* author;
    int forum;  // index in the list; 0: every forum
    int rows;
    const char* said;  // when nothing is found
  } cases[] = {
      {"brume", "zoe", 0, 200, nullptr},
      {"brume", "ZOÉ", 0, 200, nullptr},
      {"eclair", "marie", 0, 1, nullptr},
      {"brume", "Marie", 0, 0,
       "Ces mots sont dans l'archive, mais dans aucun message de l'auteur « Marie »."},
      {"brume", "", 1, 0, "Ces mots sont dans l'archive, mais dans aucun message de ce forum."},
      {"brume", "Marie", 1, 0,
       "Ces mots sont dans l'archive, mais dans aucun message de l'auteur « Marie » ni de ce "
       "forum."},
      {"flash", "Luc", 1, 0,
       "Ces mots sont dans l'archive, mais dans aucun message qui réponde à tous les filtres "
       "ensemble."},
      {"introuvable", "Marie", 0, 0, "Aucun message de l'archive ne contient ces mots."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.words) + " / " + c.author);
    // These literals are UTF-8, unlike the Latin-1 bytes stored in the archive.
    window_.edAuteur->setText(QString::fromUtf8(c.author));
    window_.cbForum->setCurrentIndex(c.forum);
    Search(QString::fromUtf8(c.words));
    EXPECT_EQ(window_.Model->rowCount(), c.rows);
    if (c.said) EXPECT_EQ(window_.stEtat->text(), QString::fromUtf8(c.said));
  }
}

// A pasted page of words: each counts once, the rest past the limit is
// said left out, and a newer search does not wait for it.
TEST_F(ArchiveWindowTest, ALongQueryIsCutAndSaidSo) {
  QStringList words;
  for (int i = 0; i < 3000; ++i) words << QStringLiteral("brume");
  Search(words.join(QLatin1Char(' ')));
  EXPECT_EQ(window_.Model->rowCount(), 200);
  EXPECT_FALSE(window_.stEtat->text().contains(QStringLiteral("premiers mots")));
  words.clear();
  for (int i = 0; i < 500; ++i) words << QStringLiteral("mot%1").arg(i);
  // With "brume" first, the 32 words kept are "brume" and mot0 to mot30. No message holds those
  // others, so the result is empty although "brume" alone would match.
  Search(QStringLiteral("brume ") + words.join(QLatin1Char(' ')));
  EXPECT_EQ(window_.Model->rowCount(), 0);
  EXPECT_TRUE(window_.stEtat->text().contains(
      QStringLiteral("Seuls les 32 premiers mots différents ont été cherchés.")))
      << window_.stEtat->text().toStdString();
}

TEST_F(ArchiveWindowTest, EscapeClosesItAndItOpensOverTheMainWindowWithinTheScreen) {
  QWidget main;
  const QRect room = main.screen()->availableGeometry();
  // The three cases are a window that fits over the main one, a main window in the bottom right
  // corner where centring could overflow, and a window larger than the screen, which has to be
  // shrunk.
  const struct {
    QRect mainAt;
    QSize size;
  } cases[] = {
      {QRect(room.left() + 100, room.top() + 100, 800, 600), QSize(600, 400)},
      {QRect(room.right() - 300, room.bottom() - 200, 300, 200), QSize(1000, 560)},
      {QRect(room.left(), room.top(), 200, 150), QSize(room.width() + 400, room.height() + 300)},
  };
  for (const auto& c : cases) {
    main.setGeometry(c.mainAt);
    TfmArchive w(&main, archive_, {});
    w.resize(c.size);
    w.PlaceOver(&main);
    const QRect at = w.frameGeometry();
    EXPECT_TRUE(room.contains(at))
        << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    // Centring is checked where nothing should force the window aside: on a screen wider than
    // 1200, the 600-wide window qualifies if the main one is wholly on it. Two pixels are allowed
    // for rounding.
    if (c.size.width() < room.width() / 2 && room.contains(c.mainAt))
      EXPECT_LE((at.center() - c.mainAt.center()).manhattanLength(), 2);
  }
  // Escape must work from the field and from the grid. The second pass shows the same window
  // again, so closing has to hide it and leave it usable.
  for (QWidget* focus :
       {static_cast<QWidget*>(window_.edRecherche), static_cast<QWidget*>(window_.grResultats)}) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    window_.activateWindow();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return !window_.isVisible(); }));
  }
}

TEST(MarkedExtract, BoldWordsEscapedTextAndMarksThatDoNotFit) {
  // The marks are start and length, counted in the raw extract before escaping: in "a <b> c" the c
  // is at 6. A line break becomes a space and still counts as one. A mark running past the end (3
  // + 10 in 5 characters) is dropped, as is one that starts before the previous mark.
  const struct {
    const char* extract;
    std::vector<std::pair<int, int>> bold;
    QString marked;
  } cases[] = {
      {"a <b> c", {{0, 1}, {6, 1}}, QStringLiteral("<b>a</b> &lt;b&gt; <b>c</b>")},
      {"ligne\nsuivante", {{6, 8}}, QStringLiteral("ligne <b>suivante</b>")},
      {"court", {{3, 10}}, QStringLiteral("court")},                    // past the end
      {"abc abc", {{4, 3}, {0, 3}}, QStringLiteral("abc <b>abc</b>")},  // out of order
      {"\xE9t\xE9", {{0, 3}}, QStringLiteral("<b>été</b>")},
  };
  for (const auto& c : cases) {
    TArchiveHit h;
    h.Extract = c.extract;
    h.Bold = c.bold;
    EXPECT_EQ(MarkedExtract(h), c.marked) << c.extract;
  }
}

}  // namespace
}  // namespace qfb
