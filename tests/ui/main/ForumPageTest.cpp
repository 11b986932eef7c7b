// A forum page keeps its layout when a discussion cannot be shown: the
// grids stay where they were, the hidden parts leave their room empty.
#include <QApplication>
#include <QTableView>
#include <gtest/gtest.h>

#include "settings/MainState.h"
#include "support/TempDir.h"
#include "ui/controls/ExpColPanel.h"
#include "ui/main/ForumPage.h"
#include "ui/main/MessagePanel.h"

namespace qfb {
namespace {

TEST(ForumPageLayout, HidingTheMessagesKeepsTheGridsInPlace) {
  test::TempDir dir;
  test::WriteAll(dir.file("local.txt"), "x");
  TMainState state(dir.path());
  std::array<QPixmap, 4> pictures;
  TForumPage page(nullptr, 0, *state.Forums[0], state, &pictures);
  page.Panel->SetLargHautRef(300);
  page.resize(1024, 700);
  page.show();
  QApplication::processEvents();
  const QRect panel = page.Panel->geometry(), splitter = page.Splitter->geometry();
  const QRect discs = page.DiscGrid->geometry();

  page.MessGrid->hide();
  page.MessPanel->hide();
  QApplication::processEvents();
  EXPECT_EQ(page.Panel->geometry(), panel);
  EXPECT_EQ(page.Splitter->geometry(), splitter);
  EXPECT_EQ(page.DiscGrid->geometry(), discs);
}

}  // namespace
}  // namespace qfb
