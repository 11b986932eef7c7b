// Decoded thumbnails are kept near the panel's view only, within a budget of
// bytes; scrolling back decodes them again from the cached file.
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>

#include <QPointer>

#include "ui/main/DiscPictures.h"
#include "ui/main/ImageViewer.h"
#include "ui/main/ViewerPictures.h"
#include "ui/panel/PanelFixture.h"

namespace qfb {
namespace {

using test::Msg;

TEST(ThumbnailsToDrop, TheFarthestGoFirstAndNeverThoseNearTheView) {
  struct Case {
    const char* what;
    std::vector<THeldThumbnail> held;
    std::int64_t budget;
    std::vector<std::size_t> dropped;
  };
  const std::vector<Case> cases = {
      {"within the budget", {{1, 0, 10}, {50, 0, 10}}, 20, {}},
      {"nothing held", {}, 0, {}},
      {"the farthest, above or below",
       {{1, 0, 10}, {10, 0, 10}, {12, 0, 10}, {40, 0, 10}},
       20,
       {3, 0}},
      {"only as many as needed", {{0, 0, 10}, {2, 0, 10}, {31, 0, 10}}, 25, {2}},
      {"the near ones stay over the budget", {{10, 0, 50}, {11, 1, 50}, {3, 0, 5}}, 20, {2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbnailsToDrop(c.held, 10, 20, c.budget), c.dropped) << c.what;
}

constexpr int kMessages = 120;

// Message i's picture in the cache, of a colour of its own.
std::uint32_t Colour(int i) { return i % 2 ? 0x20C040 : 0xC02040; }

class ThumbnailCache : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    std::vector<test::TMessageLines> messages;
    for (int n = 0; n < kMessages; ++n)
      messages.push_back(Msg(
          "Membre", n, "Photo <img src=\"http://pics.test/p" + std::to_string(n) + ".jpg\" />"));
    SetMessages(messages);
    for (int n = 0; n < kMessages; ++n) Cache(n, 0, test::JpegBytes(400, 300, Colour(n)));
  }

  static TPictureControl* Picture(TfmMainQFB& w, int i) {
    const TPictureBox* box = Content(w).PictureBox(i);
    return box ? box->Picture(0) : nullptr;
  }
  static void Settle(TfmMainQFB& w) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::PumpUntil([&] { return !w.Pictures().Loaders().Busy(); }));
  }
};

TEST_F(ThumbnailCache, FarThumbnailsAreDroppedWithinTheBudgetAndReadAgainFromTheCache) {
  // Room for about ten thumbnails of 200 x 150.
  constexpr std::int64_t kBudget = 10 * 200 * 150 * 3;
  auto w = Open([](TfmMainQFB& w) { w.Pictures().SetBudget(kBudget); });
  WaitForLoader(*w);
  Settle(*w);
  TForumPage& fp = w->ForumPage(0);
  QScrollBar* bar = fp.MessPanel()->verticalScrollBar();
  ASSERT_NE(Picture(*w, 0), nullptr);
  ASSERT_TRUE(Picture(*w, 0)->HasPicture());
  const QColor colour = Picture(*w, 0)->Picture().pixelColor(100, 75);
  EXPECT_NE(colour, Picture(*w, 1)->Picture().pixelColor(100, 75));
  // Had by the loader, though not decoded for far messages.
  for (const auto& m : w->CurrentDiscussion()->Messages) EXPECT_EQ(m->Images[0].State, 1);

  // Blocks further down built first: Tab still goes in the messages' order.
  fp.MessPanel()->ScrollToMessage(60);
  Settle(*w);
  fp.MessPanel()->ScrollToMessage(0);
  Settle(*w);

  // Down to the end, a page at a time: what is near has its thumbnail.
  int steps = 0;
  while (bar->value() < bar->maximum() && steps++ < 500) {
    bar->setValue(bar->value() + bar->pageStep());
    Settle(*w);
    EXPECT_LE(w->Pictures().HeldBytes(), kBudget + 8 * 200 * 150 * 3);
    const int i = Content(*w).BlockAt(bar->value() + 10);
    ASSERT_NE(Picture(*w, i), nullptr) << i;
    EXPECT_TRUE(Picture(*w, i)->HasPicture()) << i;
  }
  EXPECT_LE(w->Pictures().HeldBytes(), kBudget);
  // The first message's thumbnail was dropped; its control stays, as large.
  TPictureControl* first = Picture(*w, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->HasPicture());
  EXPECT_EQ(first->size(), QSize(200, 150));

  // Every picture's Tab goes to the next message's.
  std::vector<TPictureControl*> controls;
  for (int i = 0; i < kMessages; ++i)
    if (TPictureControl* c = Picture(*w, i)) controls.push_back(c);
  ASSERT_EQ(controls.size(), size_t{kMessages});
  for (size_t n = 0; n + 1 < controls.size(); ++n) {
    QWidget* next = controls[n]->nextInFocusChain();
    for (int guard = 0; guard < 100000 && !qobject_cast<TPictureControl*>(next); ++guard)
      next = next->nextInFocusChain();
    EXPECT_EQ(next, controls[n + 1]) << n;
  }

  // Back up: decoded again from the cached file, the samples gone.
  for (int n = 0; n < 4; ++n) std::filesystem::remove(dir_.file("Local/" + LocalPictureSample(n)));
  fp.MessPanel()->ScrollToMessage(0);
  Settle(*w);
  ASSERT_TRUE(first->HasPicture());
  EXPECT_EQ(first->Picture().pixelColor(100, 75), colour);
}

// The viewer's full-size pictures go with the viewer when it closes.
TEST_F(ThumbnailCache, TheViewersPicturesAreFreedWhenItCloses) {
  auto w = Open();
  QPointer<TfmImage> viewer =
      w->Pictures().OpenImageViewer("http://pics.test/p0.jpg", kForumCode, 0, 0, kTopic);
  ASSERT_TRUE(test::PumpUntil([&] { return !viewer || viewer->Revealed(); }));
  ASSERT_TRUE(viewer);
  QPointer<TViewerPictures> pictures = w->Pictures().ViewerPictures();
  ASSERT_TRUE(pictures);
  ASSERT_NE(pictures->Get(viewer->Current()), nullptr);
  viewer->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(viewer);
  EXPECT_FALSE(pictures);
  EXPECT_EQ(w->Pictures().Viewer(), nullptr);
}

}  // namespace
}  // namespace qfb
