// The picture viewer: its caption and size, dragging, the wheel, closing.
#include <QScrollArea>
#include <QScrollBar>

#include "PanelFixture.h"

namespace qfb {
namespace {

using test::Msg;

class Viewer : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    SetMessages({Msg("Alice", 1, "Texte")});
    w_ = Open();
  }
  // The window's own fetch of picture k of message i, as its viewer gets it.
  TfmImage::TPictureLoad Fetch(const std::string& url, int i = 0, int k = 0) {
    return [this, url, i, k] {
      return w_->Pictures().FetchPicture({kForumCode, kTopic, i, k, url});
    };
  }
  std::unique_ptr<TfmMainQFB> w_;
};

TEST_F(Viewer, APictureSetsTheCaptionAndTheWindowSize) {
  Cache(0, 0, test::JpegBytes(300, 200));
  TfmImage v(w_.get());
  ASSERT_TRUE(v.LoadPicture("http://pics.test/v.jpg", Fetch("http://pics.test/v.jpg")));
  EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/v.jpg (300x200)"));
  EXPECT_EQ(v.size(), QSize(310, 228));
  EXPECT_EQ(v.pos(), QPoint(0, 0));
  EXPECT_EQ(v.Picture()->size(), QSize(300, 200));

  // The whole picture is visible: no drag, no pointer change.
  v.show();
  v.imImageMouseDown(Qt::LeftButton, 50, 50);
  EXPECT_FALSE(v.Dragging);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The viewer is asked (message, picture) like its siblings: with i != k the
// cached file of that very message and picture is shown.
TEST_F(Viewer, OpensTheCachedPictureOfThatMessageAndPicture) {
  Cache(1, 2, test::JpegBytes(120, 80));
  Cache(2, 1, test::JpegBytes(60, 40));
  struct Case {
    int i, k;
    QSize size;
  };
  for (const Case& c : {Case{1, 2, QSize(120, 80)}, Case{2, 1, QSize(60, 40)}}) {
    QSize shown;
    TfmImage::ShowHook() = [&](TfmImage& v) { shown = v.Picture()->size(); };
    w_->Pictures().OpenImageViewer("http://pics.test/v.jpg", kForumCode, c.i, c.k, kTopic);
    EXPECT_EQ(shown, c.size) << c.i << " " << c.k;
  }
  TfmImage::ShowHook() = nullptr;
}

TEST_F(Viewer, APictureThatCannotBeDecodedIsReported) {
  Cache(0, 0, test::WithFrameSize(test::JpegBytes(30, 20), 8000, 8000));
  TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  TfmImage v(w_.get());
  EXPECT_FALSE(v.LoadPicture("http://pics.test/v.jpg", Fetch("http://pics.test/v.jpg")));
  EXPECT_EQ(TDialogs::ShownTexts(), QStringList{QStringLiteral("Image non trouvée.")});

  // The main window does not show a viewer that failed.
  bool shown = false;
  TfmImage::ShowHook() = [&](TfmImage&) { shown = true; };
  TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  w_->Pictures().OpenImageViewer("http://pics.test/v.jpg", kForumCode, 0, 0, kTopic);
  EXPECT_FALSE(shown);
}

TEST_F(Viewer, DraggingScrollsTheBigPictureWithThePointer) {
  Cache(0, 0, test::JpegBytes(3000, 2500));
  TfmImage v(w_.get());
  ASSERT_TRUE(v.LoadPicture("http://pics.test/big.jpg", Fetch("http://pics.test/big.jpg")));
  v.show();
  QCoreApplication::processEvents();
  QScrollBar* h = v.ScrollBox()->horizontalScrollBar();
  QScrollBar* vb = v.ScrollBox()->verticalScrollBar();
  ASSERT_GT(h->maximum(), 200);
  ASSERT_GT(vb->maximum(), 200);

  v.imImageMouseDown(Qt::LeftButton, 300, 300);
  EXPECT_TRUE(v.Dragging);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  v.imImageMouseMove(260, 270);  // 40 left, 30 up
  EXPECT_EQ(h->value(), 40);
  EXPECT_EQ(vb->value(), 30);
  // The picture moved with the scroll: the pointer, still, is now further in.
  v.imImageMouseMove(260 + 40, 270 + 30);
  EXPECT_EQ(h->value(), 40);
  v.imImageMouseMove(200 + 40, 200 + 30);
  EXPECT_EQ(h->value(), 100);
  EXPECT_EQ(vb->value(), 100);
  v.imImageMouseUp(Qt::LeftButton);
  EXPECT_FALSE(v.Dragging);
  EXPECT_EQ(v.OffsetX, 0);
  EXPECT_EQ(v.OffsetY, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Past the start of the range the scroll stops and the offset keeps the rest.
  v.imImageMouseDown(Qt::LeftButton, 500, 500);
  v.imImageMouseMove(500 + 300, 500);
  EXPECT_EQ(h->value(), 0);
  v.imImageMouseUp(Qt::LeftButton);
  EXPECT_EQ(v.OffsetX, 200);

  // Five lines per wheel message, whatever its size.
  vb->setValue(0);
  v.WheelScroll(-120);
  EXPECT_EQ(vb->value(), 5 * vb->singleStep());
  v.WheelScroll(-360);
  EXPECT_EQ(vb->value(), 10 * vb->singleStep());
  v.WheelScroll(120);
  EXPECT_EQ(vb->value(), 5 * vb->singleStep());
}

TEST_F(Viewer, EscapeAndOtherButtonsClose) {
  Cache(0, 0, test::JpegBytes(300, 200));
  TfmImage v(w_.get());
  ASSERT_TRUE(v.LoadPicture("http://pics.test/v.jpg", Fetch("http://pics.test/v.jpg")));
  v.show();
  v.imImageMouseUp(Qt::RightButton);
  EXPECT_FALSE(v.isVisible());
  v.show();
  v.imImageMouseUp(Qt::LeftButton);
  EXPECT_TRUE(v.isVisible());
  v.FormKeyDown(Qt::Key_Escape);
  EXPECT_FALSE(v.isVisible());
}

// The viewer on its own shows whatever its load function gives, and tells the
// user when it gives nothing.
TEST(ViewerAlone, ShowsWhatTheLoadGivesOrSaysItIsMissing) {
  struct Case {
    QSize picture;  // empty: the load gives a null picture
    bool shown;
  };
  for (const Case& c : {Case{QSize(300, 200), true}, Case{QSize(), false}}) {
    TDialogs::ShownTexts().clear();
    if (!c.shown) TDialogs::NextAnswers().push_back(QMessageBox::Ok);
    int calls = 0;
    TfmImage v(nullptr);
    const bool ok = v.LoadPicture("http://pics.test/a.jpg", [&] {
      ++calls;
      if (c.picture.isEmpty()) return QImage();
      QImage p(c.picture, QImage::Format_RGB32);
      p.fill(Qt::gray);
      return p;
    });
    EXPECT_EQ(ok, c.shown);
    EXPECT_EQ(calls, 1);
    if (c.shown) {
      EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/a.jpg (300x200)"));
      EXPECT_EQ(v.Picture()->size(), c.picture);
      EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
    } else {
      EXPECT_EQ(TDialogs::ShownTexts(), QStringList{QStringLiteral("Image non trouvée.")});
    }
  }
  TDialogs::NextAnswers().clear();
  TDialogs::ShownTexts().clear();
}

}  // namespace
}  // namespace qfb
