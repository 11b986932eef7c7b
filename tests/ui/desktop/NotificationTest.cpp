// Followed discussions' news said through the desktop's own notification
// service: Debian's dunst on a private display and session bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <vector>

#include "demo/DemoFixture.h"
#include "forum/Catalogue.h"
#include "support/PrivateDesktop.h"
#include "support/TempDir.h"
#include "ui/Pump.h"
#include "ui/common/Dialogs.h"
#include "ui/common/QtText.h"
#include "ui/e2e/DemoSession.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/ForumCheck.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

constexpr int kForum = 7;
// Used for both the demo forum's page size and the reader's nNbDiscPForum, so that the two agree
// on how a board is cut into pages.
constexpr int kPerBoard = 20;
const QString kService = QStringLiteral("org.freedesktop.Notifications");

using test::PumpUntil;
using test::TPrivateDesktop;

// A notice as dunst showed it.
struct TShown {
  std::string Id, Summary, Body;  // the body's lines joined by '|'
};

// dunst running with a rule that writes down every notice it shows, shown
// until closed.
class TDunst {
 public:
  // The script writes one line per notice, with its fields split by tabs. Line ends in the body
  // become '|', since a real one would look like a further notice to Shown().
  TDunst() {
    test::WriteAll(conf_.file("record.sh"),
                   "#!/bin/sh\nprintf '%s\\t%s\\t%s\\n' \"$DUNST_ID\" \"$DUNST_SUMMARY\" "
                   "\"$(printf '%s' \"$DUNST_BODY\" | tr '\\n' '|')\" >> " +
                       conf_.file("shown") + "\n");
    // dunst runs the script as a program, so it needs the execute bit.
    chmod(conf_.file("record.sh").c_str(), 0755);
    // A timeout of 0 keeps a notice up until it is closed, so a later action still finds it. The
    // summary pattern "*" makes the rule match whatever the title is.
    test::WriteAll(conf_.file("dunstrc"),
                   "[global]\n    monitor = 0\n    stack_duplicates = false\n[urgency_normal]\n    "
                   "timeout = 0\n"
                   "[record]\n    summary = \"*\"\n    script = " +
                       conf_.file("record.sh") + "\n");
    desktop_ = std::make_unique<TPrivateDesktop>("exec dunst -config " + conf_.file("dunstrc"));
  }
  TPrivateDesktop& Desktop() { return *desktop_; }
  // Reads the whole record again at each call, so it can be polled. A notice that replaces another
  // adds a line of its own: the size counts showings, not the notices now on screen.
  std::vector<TShown> Shown() const {
    std::vector<TShown> out;
    std::istringstream in(test::ReadAll(conf_.file("shown")));
    for (std::string line; std::getline(in, line);) {
      TShown s;
      std::istringstream fields(line);
      std::getline(fields, s.Id, '\t');
      std::getline(fields, s.Summary, '\t');
      std::getline(fields, s.Body);
      out.push_back(s);
    }
    return out;
  }

 private:
  test::TempDir conf_;
  // Declared after conf_ and so destroyed before it: the folder with dunst's configuration
  // outlives the desktop that uses it. It is made in the constructor's body because the files must
  // be written first.
  std::unique_ptr<TPrivateDesktop> desktop_;
};

class NotificationSession : public test::TDemoSession {
 protected:
  NotificationSession() : TDemoSession(kForum) {}
  void SetUp() override {
    if (const std::string m = test::MissingProgram({"dunst", "dunstctl", "xvfb-run"}); !m.empty())
      GTEST_SKIP() << m << " is not installed (scripts/install-deps.sh)";
    // The queued answers and recorded texts are shared by the whole program, so what an earlier
    // test left is dropped.
    TDialogs::NextAnswers().clear();
    TDialogs::ShownTexts().clear();
    demo::TDemoOptions o = test::DemoOptions(5);
    o.BoardSize = 30;
    o.TopicSize = 8;
    o.PerPageBoard = kPerBoard;
    o.PerPageTopic = 10;
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
  }
  // Must come before Start(), so that the new window finds these settings.
  void WriteIni(int checkMinutes) {
    test::WriteAll(dir_.file("QFB.ini"),
                   "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
                       "\r\nnNbDiscPForum=" + std::to_string(kPerBoard) +
                       "\r\nnNbMessPDisc=10\r\nlAffImg=0\r\nnDelaiLu=0\r\nnVerifMinutes=" +
                       std::to_string(checkMinutes) +
                       "\r\n[URL]\r\ncPrefURL=" + demo_->Forum.PrefUrl() + "\r\n");
  }
  // A check round, ended.
  static void CheckRound(TfmMainQFB& w) {
    // A round may already be running; waiting for its end first makes sure that CheckNow starts
    // one that sees the messages just added. A failed ASSERT leaves this helper but not the test
    // that called it.
    ASSERT_TRUE(PumpUntil([&] { return !w.Check().Running(); }, 15000));
    w.Check().CheckNow();
    ASSERT_TRUE(PumpUntil([&] { return !w.Check().Running(); }, 15000));
  }
  static void Follow(TfmMainQFB& w, int row) {
    TForumPage& page = w.ForumPage(kForum);
    QTableView* grid = page.DiscGrid();
    // The menu is asked for at the middle of the row, as a right click would do, so the page knows
    // which discussion is meant. It is hidden at once and its action triggered directly.
    emit grid->customContextMenuRequested(grid->visualRect(grid->model()->index(row, 0)).center());
    page.DiscMenu()->hide();
    page.DiscMenu()->findChild<QAction*>(QStringLiteral("acSuivre"))->trigger();
  }
};

TEST_F(NotificationSession, FollowedNewsReachTheDesktopOnceAndOuvrirOpensIt) {
  TDunst dunst;
  ASSERT_EQ(dunst.Desktop().Error(), "");
  QDBusConnection bus = QDBusConnection::connectToBus(
      QString::fromStdString(dunst.Desktop().BusAddress()), QStringLiteral("dunst"));
  ASSERT_TRUE(bus.isConnected());
  // dunst takes the service name some time after it starts, so a notice sent before that would
  // find no service.
  ASSERT_TRUE(PumpUntil([&] { return bus.interface()->isServiceRegistered(kService).value(); }));

  WriteIni(10);
  auto w = Start();
  if (HasFatalFailure()) return;
  w->UseNotificationBus(bus);
  const auto& discs = w->State().Forums[kForum]->Discs;
  // The ids are copied out because discs belongs to the first window, and they are needed again
  // with the second.
  const std::string topic = discs[5]->TopicId, other = discs[8]->TopicId;
  const std::string title = ToQ(discs[5]->Title).toStdString();
  // Read, left, followed.
  Choose(*w, topic);
  Choose(*w, other);
  Follow(*w, RowOf(*w, topic));
  // This discussion is not followed, so its new message must add no notice to the one expected
  // below.
  AddMessages(other, 1);
  AddMessages(topic, 2);

  CheckRound(*w);
  ASSERT_TRUE(PumpUntil([&] { return dunst.Shown().size() == 1; }, 5000));
  std::vector<TShown> shown = dunst.Shown();
  EXPECT_EQ(shown[0].Summary, "Nouveaux messages");
  EXPECT_EQ(shown[0].Body, "« " + title + " »|" + ToQ(ForumName(kForum)).toStdString());
  EXPECT_EQ(shown[0].Id, std::to_string(w->DesktopNotifier().IdOf({kForum, topic})));
  // Nothing new: nothing said.
  CheckRound(*w);
  // The condition is never true, so events are handled for the full 300 ms and a late notice has
  // time to show up.
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(dunst.Shown().size(), 1u);
  // Newer news replace the notice of the same discussion.
  AddMessages(topic, 1);
  CheckRound(*w);
  ASSERT_TRUE(PumpUntil([&] { return dunst.Shown().size() == 2; }, 5000));
  // The same id tells that dunst replaced the notice, though the record now holds two lines.
  EXPECT_EQ(dunst.Shown()[1].Id, shown[0].Id);

  // A new start does not say again what is still unread. (The notices of
  // the reader that quit are put away: "Ouvrir" on them finds no one.)
  Quit(w);
  ASSERT_EQ(dunst.Desktop().Run("dunstctl close-all"), 0);
  WriteIni(0);
  w = Start();
  if (HasFatalFailure()) return;
  w->UseNotificationBus(bus);
  CheckRound(*w);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(dunst.Shown().size(), 2u);

  // "Ouvrir": the discussion.
  Choose(*w, other);
  AddMessages(topic, 1);
  CheckRound(*w);
  ASSERT_TRUE(PumpUntil([&] { return dunst.Shown().size() == 3; }, 5000));
  // Makes sure that the action has something to change: another discussion must be open before it.
  ASSERT_NE(w->CurrentDiscussion()->TopicId, topic);
  ASSERT_EQ(dunst.Desktop().Run("dunstctl action 0"), 0);
  EXPECT_TRUE(PumpUntil([&] {
    return w->CurrentDiscussion()->TopicId == topic && w->Fetcher().Downloading() == 0 &&
           w->ForumPage(kForum).DiscGrid()->currentIndex().row() == RowOf(*w, topic);
  }));
  EXPECT_TRUE(TDialogs::ShownTexts().empty());
  Quit(w);
}

TEST_F(NotificationSession, ABusWithoutNotificationServiceSaysNothingAndNothingFails) {
  // A desktop whose only program sleeps: the bus answers, but no one owns the notification
  // service.
  TPrivateDesktop desktop("exec sleep 600");
  ASSERT_EQ(desktop.Error(), "");
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(desktop.BusAddress()),
                                                      QStringLiteral("bare"));
  ASSERT_TRUE(bus.isConnected());
  WriteIni(0);
  auto w = Start();
  if (HasFatalFailure()) return;
  w->UseNotificationBus(bus);
  const std::string topic = w->State().Forums[kForum]->Discs[3]->TopicId;
  Follow(*w, RowOf(*w, topic));
  AddMessages(topic, 1);
  CheckRound(*w);
  PumpUntil([] { return false; }, 300);
  // An id of 0 means that no notice stands for the discussion.
  EXPECT_EQ(w->DesktopNotifier().IdOf({kForum, topic}), 0u);
  EXPECT_TRUE(TDialogs::ShownTexts().empty());
  EXPECT_TRUE(w->isVisible());
  Quit(w);
}

}  // namespace
}  // namespace qfb
