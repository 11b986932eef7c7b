// The picture viewer: the discussion's pictures one after the other, fitted
// or at full size, the camera line, dragging, the wheel, the keys, closing.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "PanelFixture.h"
#include "demo-forum/DemoExif.h"
#include "image/CameraSettings.h"
#include "ui/common/QtText.h"
#include "ui/main/HistogramView.h"
#include "ui/main/ViewerPictures.h"

namespace qfb {
namespace {

using test::Msg;

class Viewer : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    SetMessages({Msg("Alice", 1, "Texte")});
  }
  void TearDown() override {
    if (v_) v_->close();
    PanelFixture::TearDown();
  }
  // Opens the viewer on picture k of message i and waits for it to show.
  TfmImage* OpenShown(int i, int k, const std::string& url = "http://pics.test/v.jpg") {
    if (!w_) w_ = Open();
    v_ = w_->Pictures().OpenImageViewer(url, kForumCode, i, k, kTopic);
    EXPECT_TRUE(test::PumpUntil([this] { return !v_ || v_->Revealed(); }));
    return v_;
  }
  static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  std::unique_ptr<TfmMainQFB> w_;
  QPointer<TfmImage> v_;
};

TEST_F(Viewer, OpensWithoutWaitingThenFitsItsPictureExactly) {
  Cache(0, 0, test::JpegBytes(300, 200));
  w_ = Open();
  v_ = w_->Pictures().OpenImageViewer("http://pics.test/v.jpg", kForumCode, 0, 0, kTopic);
  // The window's thread did not wait for the picture.
  ASSERT_TRUE(v_);
  EXPECT_FALSE(v_->Revealed());
  ASSERT_TRUE(test::PumpUntil([this] { return v_->Revealed(); }));
  EXPECT_TRUE(v_->isVisible());
  EXPECT_EQ(v_->windowTitle(), QStringLiteral("http://pics.test/v.jpg (300x200) (1/1)"));
  EXPECT_EQ(v_->Picture()->size(), QSize(300, 200));
  // No strip under the picture: the window is the picture and its bar.
  EXPECT_EQ(v_->height(), 200 + 26);
  EXPECT_GE(v_->width(), 300);
  EXPECT_GE(v_->width(), v_->fontMetrics().horizontalAdvance(v_->windowTitle()));
  EXPECT_EQ(v_->ScrollBox()->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(v_->ScrollBox()->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(Screen().contains(v_->geometry()));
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
    ASSERT_NE(OpenShown(c.i, c.k), nullptr);
    EXPECT_EQ(v_->Picture()->size(), c.size) << c.i << " " << c.k;
  }
}

TEST_F(Viewer, APictureThatCannotBeDecodedIsReportedAndNoViewerShows) {
  Cache(0, 0, test::WithFrameSize(test::JpegBytes(30, 20), 8000, 8000));
  TDialogs::NextAnswers().push_back(QMessageBox::Ok);
  w_ = Open();
  v_ = w_->Pictures().OpenImageViewer("http://pics.test/v.jpg", kForumCode, 0, 0, kTopic);
  ASSERT_TRUE(test::PumpUntil([] { return !TDialogs::ShownTexts().isEmpty(); }));
  EXPECT_EQ(TDialogs::ShownTexts(), QStringList{QStringLiteral("Image non trouvée.")});
  ASSERT_TRUE(test::PumpUntil([this] { return !v_; }));
}

TEST_F(Viewer, ABigPictureIsFittedAndZShowsItAtFullSizeToScroll) {
  Cache(0, 0, test::JpegBytes(3000, 2500));
  ASSERT_NE(OpenShown(0, 0), nullptr);
  TfmImage& v = *v_;
  const QRect screen = Screen();
  QScrollBar* h = v.ScrollBox()->horizontalScrollBar();
  QScrollBar* vb = v.ScrollBox()->verticalScrollBar();
  // Fitted: as high as the screen allows, in proportion, nothing to scroll.
  const QSize fitted = v.Picture()->size();
  EXPECT_LE(fitted.height() + 26, screen.height());
  EXPECT_NEAR(fitted.width() * 2500.0 / 3000.0, fitted.height(), 1.0);
  EXPECT_EQ(v.height(), fitted.height() + 26);
  // The caption gives the fitted share of the full size.
  EXPECT_TRUE(v.windowTitle().endsWith(
      QStringLiteral("(3000x2500) (1/1) %1 %").arg(std::lround(fitted.width() / 30.0))))
      << v.windowTitle().toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(h->maximum(), 0);

  // Z, or a double-click: full size, the window within the screen.
  QTest::keyClick(&v, Qt::Key_Z);
  EXPECT_TRUE(v.FullSize());
  EXPECT_EQ(v.Picture()->size(), QSize(3000, 2500));
  EXPECT_TRUE(screen.contains(v.frameGeometry()));
  QCoreApplication::processEvents();
  ASSERT_GT(h->maximum(), 200);
  ASSERT_GT(vb->maximum(), 200);
  // The arrows and the page keys scroll.
  QTest::keyClick(&v, Qt::Key_Right);
  EXPECT_EQ(h->value(), 40);
  QTest::keyClick(&v, Qt::Key_Down);
  EXPECT_EQ(vb->value(), 40);
  QTest::keyClick(&v, Qt::Key_PageDown);
  EXPECT_EQ(vb->value(), 40 + vb->pageStep());
  QTest::keyClick(&v, Qt::Key_Left);
  QTest::keyClick(&v, Qt::Key_PageUp);
  QTest::keyClick(&v, Qt::Key_Up);
  EXPECT_EQ(h->value(), 0);
  EXPECT_EQ(vb->value(), 0);

  // Dragging scrolls the big picture with the pointer.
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

  // With Shift, five lines per wheel message, whatever its size (the wheel
  // alone zooms beyond fit).
  vb->setValue(0);
  v.WheelScroll(-120, Qt::ShiftModifier);
  EXPECT_EQ(vb->value(), 5 * vb->singleStep());
  v.WheelScroll(-360, Qt::ShiftModifier);
  EXPECT_EQ(vb->value(), 10 * vb->singleStep());
  v.WheelScroll(120, Qt::ShiftModifier);
  EXPECT_EQ(vb->value(), 5 * vb->singleStep());

  QTest::mouseDClick(v.Picture(), Qt::LeftButton);
  EXPECT_FALSE(v.FullSize());
  EXPECT_NEAR(v.Picture()->width(), fitted.width(), 8);  // the frame is known now
  EXPECT_NEAR(v.Picture()->width() * 2500.0 / 3000.0, v.Picture()->height(), 1.0);
}

TEST_F(Viewer, ZoomStepsKeysAndTheWheelAroundThePointer) {
  Cache(0, 0, test::JpegBytes(3000, 2500));
  ASSERT_NE(OpenShown(0, 0), nullptr);
  TfmImage& v = *v_;
  QCoreApplication::processEvents();
  const double fit = v.Zoom();
  ASSERT_LT(fit, 0.5);
  // + from fit: the first step above it; 1: 100 %; then the steps.
  struct Step {
    Qt::Key Key;
    double Zoom;
  };
  const double above = *std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps),
                                     [fit](double s) { return s > fit + 1e-3; });
  const Step steps[] = {{Qt::Key_Plus, above}, {Qt::Key_1, 1},       {Qt::Key_Plus, 1.5},
                        {Qt::Key_Equal, 2},    {Qt::Key_Minus, 1.5}, {Qt::Key_Minus, 1},
                        {Qt::Key_Minus, 0.67}};
  for (const Step& s : steps) {
    QTest::keyClick(&v, s.Key);
    EXPECT_DOUBLE_EQ(v.Zoom(), s.Zoom) << s.Key;
    EXPECT_TRUE(v.windowTitle().endsWith(QStringLiteral(" %1 %").arg(std::lround(s.Zoom * 100))))
        << v.windowTitle().toStdString();
    EXPECT_EQ(v.ScrollBox()->widget()->size(),
              QSize(std::lround(3000 * s.Zoom), std::lround(2500 * s.Zoom)));
  }
  for (int n = 0; n < 12; ++n) QTest::keyClick(&v, Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(v.Zoom(), 0.25);
  for (int n = 0; n < 12; ++n) QTest::keyClick(&v, Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(v.Zoom(), 8);
  // 800 % of 3000 x 2500 is not held as a bitmap: drawn where it shows.
  EXPECT_EQ(v.ScrollBox()->widget()->size(), QSize(24000, 20000));

  // The wheel zooms keeping the picture's point under the pointer.
  QTest::keyClick(&v, Qt::Key_1);
  QCoreApplication::processEvents();
  QScrollBar* h = v.ScrollBox()->horizontalScrollBar();
  QScrollBar* vb = v.ScrollBox()->verticalScrollBar();
  h->setValue(500);
  vb->setValue(400);
  const QPoint at(100, 80);
  const QPointF point(500 + 100, 400 + 80);  // in the picture's pixels at 100 %
  v.WheelScroll(120, Qt::NoModifier, at);
  EXPECT_DOUBLE_EQ(v.Zoom(), 1.5);
  EXPECT_NEAR(h->value() + at.x(), point.x() * 1.5, 1.0);
  EXPECT_NEAR(vb->value() + at.y(), point.y() * 1.5, 1.0);
  v.WheelScroll(-120, Qt::NoModifier, at);
  EXPECT_DOUBLE_EQ(v.Zoom(), 1);
  EXPECT_NEAR(h->value(), 500, 1.0);
  // Dragging pans at any zoom.
  QTest::keyClick(&v, Qt::Key_Plus);
  const int before = h->value();
  v.imImageMouseDown(Qt::LeftButton, 300, 300);
  v.imImageMouseMove(260, 300);
  EXPECT_EQ(h->value(), before + 40);
  v.imImageMouseUp(Qt::LeftButton);
  // Z goes back to fit (the frame is known now: a little apart).
  QTest::keyClick(&v, Qt::Key_Z);
  EXPECT_FALSE(v.FullSize());
  EXPECT_NEAR(v.Zoom(), fit, 0.01);
}

TEST_F(Viewer, HShowsTheHistogramOfThePictureOnShow) {
  // Half black, half white: clipped at both ends.
  std::vector<std::uint32_t> px(200 * 100, 0x000000);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) px[y * 200 + x] = 0xFFFFFF;
  std::string jpeg;
  ASSERT_TRUE(EncodeJpegData(200, 100, px.data(), 95, jpeg));
  Cache(0, 0, jpeg);
  ASSERT_NE(OpenShown(0, 0), nullptr);
  TfmImage& v = *v_;
  EXPECT_FALSE(v.HistogramShown());
  EXPECT_FALSE(v.HistogramPanel()->isVisible());
  QTest::keyClick(&v, Qt::Key_H);
  EXPECT_TRUE(v.HistogramPanel()->isVisible());
  const THistogram& h = v.HistogramPanel()->Histogram();
  EXPECT_EQ(h.Pixels, 200u * 100u);
  EXPECT_NEAR(h.ClippedShadows, 0.5, 0.05);
  EXPECT_NEAR(h.ClippedHighlights, 0.5, 0.05);
  EXPECT_TRUE(v.HistogramPanel()->ShadowsText().startsWith(QStringLiteral("Ombres bouchées : ")));
  EXPECT_TRUE(v.HistogramPanel()->HighlightsText().startsWith(
      QStringLiteral("Hautes lumières brûlées : ")));
  QTest::keyClick(&v, Qt::Key_H);
  EXPECT_FALSE(v.HistogramPanel()->isVisible());
}

TEST_F(Viewer, EscapeAndOtherButtonsClose) {
  Cache(0, 0, test::JpegBytes(300, 200));
  ASSERT_NE(OpenShown(0, 0), nullptr);
  TfmImage& v = *v_;
  v.imImageMouseUp(Qt::LeftButton);
  EXPECT_TRUE(v.isVisible());
  v.imImageMouseUp(Qt::RightButton);
  EXPECT_FALSE(v.isVisible());
  ASSERT_TRUE(test::PumpUntil([this] { return !v_; }));  // gone with its workers

  ASSERT_NE(OpenShown(0, 0), nullptr);
  QTest::keyClick(v_.data(), Qt::Key_Escape);
  EXPECT_FALSE(v_ && v_->isVisible());
}

// 60 pictures in the messages' picture boxes, one of them linked from a
// text: the keys step through all of them in the panel's order, the next and
// the previous ones loaded ahead.
TEST_F(Viewer, StepsThroughEveryPictureOfTheDiscussion) {
  std::vector<test::TMessageLines> messages;
  messages.push_back(Msg("Alice", 1, "Voir <a href=\"http://pics.test/lien.jpg\">la photo</a>"));
  for (int m = 0; m < 20; ++m) {
    std::string body;
    for (int p = 0; p < 3 && m * 3 + p < 59; ++p)
      body += "<img src=\"http://pics.test/p" + std::to_string(m * 3 + p) + ".jpg\" />";
    messages.push_back(Msg("Bob", 2 + m, body));
  }
  SetMessages(messages);
  Cache(0, 0, test::JpegBytes(90, 60));   // the linked one, in its box
  Cache(1, 0, test::JpegBytes(120, 80));  // p0
  Cache(20, 1, test::JpegBytes(60, 40));  // p58, the last
  ASSERT_NE(OpenShown(1, 0, "http://pics.test/p0.jpg"), nullptr);
  TfmImage& v = *v_;
  TViewerPictures* pictures = w_->Pictures().ViewerPictures();
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(v.Count(), 60);
  EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/p0.jpg (120x80) (2/60)"));

  QTest::keyClick(&v, Qt::Key_Left);  // the linked picture comes first
  ASSERT_TRUE(test::PumpUntil([&] { return v.HasPicture(); }));
  EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/lien.jpg (90x60) (1/60)"));
  QTest::keyClick(&v, Qt::Key_Left);  // nothing before the first
  EXPECT_EQ(v.Current(), 0);

  // Once the next one is loaded ahead, stepping shows it at once.
  for (int n = 1; n <= 5; ++n) {
    ASSERT_TRUE(test::PumpUntil([&] { return pictures->Get(n) != nullptr; })) << n;
    QTest::keyClick(&v, Qt::Key_Right);
    EXPECT_TRUE(v.HasPicture()) << n;
    EXPECT_TRUE(v.windowTitle().endsWith(QStringLiteral(" (%1/60)").arg(n + 1))) << n;
  }
  // Only the neighbours are kept.
  EXPECT_EQ(pictures->Get(1), nullptr);
  EXPECT_NE(pictures->Get(4), nullptr);

  QTest::keyClick(&v, Qt::Key_End);
  ASSERT_TRUE(test::PumpUntil([&] { return v.HasPicture(); }));
  EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/p58.jpg (60x40) (60/60)"));
  QTest::keyClick(&v, Qt::Key_Right);
  EXPECT_EQ(v.Current(), 59);
  v.WheelScroll(120, Qt::ControlModifier);  // the wheel with Ctrl steps back
  EXPECT_EQ(v.Current(), 58);
  ASSERT_TRUE(test::PumpUntil([&] { return v.HasPicture(); }));
  EXPECT_TRUE(v.windowTitle().startsWith(QStringLiteral("http://pics.test/p57.jpg (400x300)")));
  QTest::keyClick(&v, Qt::Key_Home);
  EXPECT_EQ(v.Current(), 0);
  ASSERT_TRUE(test::PumpUntil([&] { return v.HasPicture(); }));
  EXPECT_EQ(v.Picture()->size(), QSize(90, 60));
}

TEST_F(Viewer, TheCameraLineShowsWhatThePictureCarriesAndIToggles) {
  test::TMessageLines m = Msg("Alice", 1,
                              "<img src=\"http://pics.test/a.jpg\" /><img "
                              "src=\"http://pics.test/b.jpg\" />");
  SetMessages({m});
  const std::string block = demo::ExifBlock(
      {demo::ExifText(false, 0x010F, "Canon"), demo::ExifText(false, 0x0110, "Canon EOS 40D"),
       demo::ExifRational(true, 0x829D, 56, 10), demo::ExifShort(true, 0x8827, 400)});
  Cache(0, 0, demo::WithExif(test::JpegBytes(300, 200), block));
  Cache(0, 1, test::JpegBytes(300, 200));
  ASSERT_NE(OpenShown(0, 0, "http://pics.test/a.jpg"), nullptr);
  TfmImage& v = *v_;
  EXPECT_EQ(v.CameraText(), QStringLiteral("Canon EOS 40D · f/5,6 · ISO 400"));
  EXPECT_TRUE(v.CameraLineVisible());
  QTest::keyClick(&v, Qt::Key_I);
  EXPECT_FALSE(v.CameraLineVisible());
  QTest::keyClick(&v, Qt::Key_I);
  EXPECT_TRUE(v.CameraLineVisible());

  QTest::keyClick(&v, Qt::Key_Right);  // a picture without EXIF: no line
  ASSERT_TRUE(test::PumpUntil([&] { return v.HasPicture(); }));
  EXPECT_EQ(v.CameraText(), QString());
  EXPECT_FALSE(v.CameraLineVisible());
}

// The viewer on its own shows what it is handed for the picture on show,
// and says when there is none.
TEST(ViewerAlone, ShowsWhatItIsHandedForThePictureOnShow) {
  TfmImage v(nullptr);
  std::vector<int> wanted;
  QObject::connect(&v, &TfmImage::PictureWanted, [&](int n) { wanted.push_back(n); });
  v.SetGallery({"http://pics.test/a.jpg", "http://pics.test/b.jpg"}, 0);
  EXPECT_EQ(wanted, std::vector<int>{0});
  EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/a.jpg (1/2)"));
  EXPECT_EQ(v.MessageText(), QStringLiteral("Chargement de l'image..."));

  QImage p(QSize(300, 200), QImage::Format_RGB32);
  p.fill(Qt::gray);
  v.SetPicture(1, p, {}, QStringLiteral("x"));  // not the one on show
  EXPECT_FALSE(v.HasPicture());
  v.SetPicture(0, p, {}, QString());
  EXPECT_TRUE(v.HasPicture());
  EXPECT_EQ(v.windowTitle(), QStringLiteral("http://pics.test/a.jpg (300x200) (1/2)"));
  EXPECT_EQ(v.Picture()->size(), QSize(300, 200));
  EXPECT_FALSE(v.CameraLineVisible());

  v.Step(1);
  EXPECT_EQ(wanted, (std::vector<int>{0, 1}));
  v.SetPicture(1, QImage(), {}, QStringLiteral("x"));
  EXPECT_FALSE(v.HasPicture());
  EXPECT_EQ(v.MessageText(), QStringLiteral("Image non trouvée."));
  v.Step(1);  // past the end: nothing asked
  EXPECT_EQ(wanted, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace qfb
