// The contact sheet: every picture of the discussion with its author, the
// arrows and Enter to show one in the viewer, G from the viewer, the panel's
// menu, and its thumbnails kept under the panel's budget.
#include <QAction>
#include <QMenu>
#include <QTest>

#include "PanelFixture.h"
#include "ui/main/ContactSheet.h"
#include "ui/main/MessagePanel.h"

namespace qfb {
namespace {

using test::Msg;

class Sheet : public test::PanelFixture {
 protected:
  void TearDown() override {
    if (TContactSheet* s = w_ ? w_->Pictures().ContactSheet() : nullptr) s->close();
    if (TfmImage* v = w_ ? w_->Pictures().Viewer() : nullptr) v->close();
    PanelFixture::TearDown();
  }
  static std::string Img(const std::string& name) {
    return "<img src=\"http://pics.test/" + name + ".jpg\" />";
  }
  TContactSheet* Loaded(TContactSheet* s) {
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    EXPECT_TRUE(test::PumpUntil([s] {
      const auto [first, last] = s->Visible();
      for (int n = first; n <= last; ++n)
        if (!s->HasThumbnail(n)) return false;
      return true;
    }));
    return s;
  }
  std::unique_ptr<TfmMainQFB> w_;
};

TEST_F(Sheet, ListsEveryPictureWithItsAuthorAndEnterShowsTheOneChosen) {
  SetMessages({Msg("Alice", 1, Img("a0") + Img("a1")), Msg("Bob", 2, "Sans image"),
               Msg("Claire", 3, Img("c0")), Msg("Bob", 4, Img("b0"))});
  Cache(0, 0, test::JpegBytes(120, 80));
  Cache(0, 1, test::JpegBytes(60, 90));
  Cache(2, 0, test::JpegBytes(300, 200));
  Cache(3, 0, test::JpegBytes(90, 60));
  w_ = Open();
  WaitForLoader(*w_);

  // From the panel's menu.
  QMenu* menu = w_->ForumPage(0).MessPanel()->PanelMenu();
  auto* item = menu->findChild<QAction*>(QStringLiteral("miPanneauPlanche"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("&Planche contact"));
  item->trigger();
  TContactSheet* s = Loaded(w_->Pictures().ContactSheet());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral("Planche contact - 4 images"));
  struct Case {
    const char* author;
    const char* url;
    QSize thumbnail;
  };
  const Case cases[] = {{"Alice", "http://pics.test/a0.jpg", QSize(120, 80)},
                        {"Alice", "http://pics.test/a1.jpg", QSize(60, 90)},
                        {"Claire", "http://pics.test/c0.jpg", QSize(150, 100)},
                        {"Bob", "http://pics.test/b0.jpg", QSize(90, 60)}};
  ASSERT_EQ(s->Count(), 4);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(s->Author(n), QString::fromLatin1(cases[n].author)) << n;
    EXPECT_EQ(s->Picture(n).Url, cases[n].url) << n;
  }
  EXPECT_EQ(s->Current(), 0);

  // Right, Right, Left, Right, Right: the last; Enter shows it in a viewer.
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right})
    QTest::keyClick(s, key);
  EXPECT_EQ(s->Current(), 3);
  QTest::keyClick(s, Qt::Key_Right);  // nothing after the last
  EXPECT_EQ(s->Current(), 3);
  QPointer<TContactSheet> gone = s;
  QTest::keyClick(s, Qt::Key_Return);
  ASSERT_TRUE(test::PumpUntil([&] { return !gone; }));
  TfmImage* v = w_->Pictures().Viewer();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(test::PumpUntil([v] { return v->Revealed() && v->HasPicture(); }));
  EXPECT_EQ(v->Current(), 3);
  EXPECT_EQ(v->windowTitle(), QStringLiteral("http://pics.test/b0.jpg (90x60) (4/4)"));

  // G in the viewer: the sheet on the picture shown; Up then Enter takes
  // the viewer to the one above it (the sheet is wider than four cells).
  QTest::keyClick(v, Qt::Key_G);
  s = Loaded(w_->Pictures().ContactSheet());
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->Columns(), 4);
  EXPECT_EQ(s->Current(), 3);
  QTest::keyClick(s, Qt::Key_Up);  // nothing above the first row
  EXPECT_EQ(s->Current(), 3);
  QTest::keyClick(s, Qt::Key_Home);
  QTest::keyClick(s, Qt::Key_Right);
  QTest::keyClick(s, Qt::Key_Enter);
  EXPECT_EQ(w_->Pictures().Viewer(), v);  // the same viewer, moved
  EXPECT_EQ(v->Current(), 1);
  ASSERT_TRUE(test::PumpUntil([v] { return v->HasPicture(); }));
  EXPECT_EQ(v->windowTitle(), QStringLiteral("http://pics.test/a1.jpg (60x90) (2/4)"));
}

TEST_F(Sheet, ArrowsMoveByRowsAndThumbnailsStayUnderTheBudget) {
  std::vector<test::TMessageLines> messages;
  for (int m = 0; m < 60; ++m)
    messages.push_back(Msg(m % 2 ? "Bob" : "Alice", 1 + m, Img("p" + std::to_string(m))));
  SetMessages(messages);
  for (int m = 0; m < 60; ++m) Cache(m, 0, test::JpegBytes(300, 200));
  w_ = Open();
  WaitForLoader(*w_);
  TContactSheet* s = w_->Pictures().OpenContactSheet();
  ASSERT_NE(s, nullptr);
  const std::int64_t one = 452 * 100;  // 150x100, lines of 4 bytes
  const auto [first, last] = s->Visible();
  ASSERT_EQ(first, 0);
  ASSERT_LT(last, 30);
  // Room for one and a half screens of thumbnails.
  const std::int64_t budget = one * (last + 1) * 3 / 2;
  s->SetBudget(budget);
  ASSERT_NE(Loaded(s), nullptr);
  // Every picture was had; far ones were let go.
  ASSERT_TRUE(test::PumpUntil([s] { return !s->Loading(); }));
  for (int n = 0; n < 60; ++n) EXPECT_FALSE(s->Failed(n)) << n;
  EXPECT_LE(s->HeldBytes(), budget);
  EXPECT_EQ(s->Author(1), QStringLiteral("Bob"));

  const int columns = s->Columns();
  QTest::keyClick(s, Qt::Key_Down);
  EXPECT_EQ(s->Current(), columns);
  QTest::keyClick(s, Qt::Key_End);
  EXPECT_EQ(s->Current(), 59);
  QTest::keyClick(s, Qt::Key_Down);  // nothing below the last row
  EXPECT_EQ(s->Current(), 59);
  // At the end: those now in view are loaded again, those at the top go.
  ASSERT_NE(Loaded(s), nullptr);
  EXPECT_GT(s->Visible().first, last);
  EXPECT_TRUE(s->HasThumbnail(59));
  EXPECT_FALSE(s->HasThumbnail(0));
  EXPECT_LE(s->HeldBytes(), budget);
}

}  // namespace
}  // namespace qfb
