// Pictures of the messages: the background loader, thumbnails and
// placeholders, clicks, undecodable files and the image menu.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

#include "PanelFixture.h"
#include "ui/common/QtText.h"
#include "ui/main/PictureView.h"

namespace qfb {
namespace {

using test::Msg;

// Message 0: three pictures in its text; message 1: one attached picture.
class PanelPictures : public test::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    test::TMessageLines attached = Msg("Bob", 2, "Mes vacances");
    attached.Attach1 = "http://pics.test/a.jpg";
    attached.Label1 = "vacances.jpg";
    SetMessages({Msg("Alice", 1,
                     "<img src=\"http://pics.test/p0.jpg\" /> <img src=\"http://pics.test/p1.jpg\" "
                     "/><br /><img src=\"http://pics.test/p2.jpg\" />"),
                 attached});
  }

  TEnrImage& Image(TfmMainQFB& w, int i, int k) {
    return w.CurrentDiscussion()->Messages[static_cast<size_t>(i)]->Images[static_cast<size_t>(k)];
  }
  static QRect Geometry(const QWidget* w) { return w ? w->geometry() : QRect(); }

  std::vector<std::string> opened_;
  std::vector<QString> viewers_;
};

TEST_F(PanelPictures, CachedAndAttachedPicturesShowAsThumbnailsTheOthersAsPlaceholders) {
  Cache(0, 0, test::JpegBytes(400, 300));
  Cache(0, 1, test::JpegBytes(120, 80));
  auto w = Open();
  WaitForLoader(*w);
  TPanelContent& c = Content(*w);
  TPictureBox* box = c.PictureBox(0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), QSize(660, 220));

  EXPECT_EQ(Geometry(box->Picture(0)), QRect(10, 35, 200, 150));
  EXPECT_EQ(Geometry(box->Picture(1)), QRect(220 + 50, 70, 120, 80));
  // Not in the cache and from the text: a placeholder with its label.
  EXPECT_EQ(Geometry(box->Picture(2)), QRect(440 + 10, 10, 200, 200));
  EXPECT_EQ(Image(*w, 0, 0).State, 1);
  EXPECT_EQ(Image(*w, 0, 1).State, 1);
  EXPECT_EQ(Image(*w, 0, 2).State, 0);
  EXPECT_EQ(box->Picture(2)->toolTip(),
            QStringLiteral("<SG>p2.jpg</SG/>\r\nhttp://pics.test/p2.jpg"));
  EXPECT_EQ(box->Picture(2)->cursor().shape(), Qt::PointingHandCursor);
  const QImage placeholder = box->Picture(2)->Picture();
  EXPECT_EQ(placeholder.pixel(2, 2), qRgb(255, 255, 255));
  bool labelDrawn = false;  // the label is dark text near the middle
  for (int x = 60; x < 140 && !labelDrawn; ++x)
    for (int y = 90; y < 110; ++y)
      if (qGray(placeholder.pixel(x, y)) < 128) labelDrawn = true;
  EXPECT_TRUE(labelDrawn);

  // An attached picture is fetched at once: a local sample, 400 x 300.
  TPictureBox* box1 = c.PictureBox(1);
  ASSERT_NE(box1, nullptr);
  EXPECT_EQ(Geometry(box1->Picture(0)), QRect(10, 35, 200, 150));
  EXPECT_EQ(Image(*w, 1, 0).State, 1);
  EXPECT_EQ(box1->Picture(0)->toolTip(),
            QStringLiteral("<SG>vacances.jpg</SG/>\r\nhttp://pics.test/a.jpg"));
}

TEST_F(PanelPictures, ClicksLoadAPlaceholderThenOpenTheViewerOrTheBrowser) {
  auto w = Open();
  WaitForLoader(*w);
  AddressOpener() = [this](const QString& u) { opened_.push_back(u.toStdString()); };
  TfmImage::ShowHook() = [this](TfmImage& v) { viewers_.push_back(v.windowTitle()); };
  TPictureBox* box = Content(*w).PictureBox(0);
  ASSERT_NE(box, nullptr);
  TPictureControl* p2 = box->Picture(2);
  ASSERT_NE(p2, nullptr);

  // Loaded in place, from a sample, in the background.
  w->Pictures().ImageClick(p2, Qt::NoModifier);
  ASSERT_TRUE(test::PumpUntil([&] { return !w->Pictures().Loaders().Busy(); }));
  EXPECT_EQ(Image(*w, 0, 2).State, 1);
  EXPECT_EQ(Geometry(p2), QRect(440 + 10, 35, 200, 150));
  EXPECT_TRUE(viewers_.empty());

  w->Pictures().ImageClick(p2, Qt::NoModifier);  // now the viewer
  ASSERT_TRUE(test::PumpUntil([this] { return !viewers_.empty(); }));
  ASSERT_EQ(viewers_.size(), 1u);
  EXPECT_EQ(viewers_[0], QStringLiteral("http://pics.test/p2.jpg (400x300) (3/4)"));

  w->Pictures().ImageClick(box->Picture(0), Qt::ControlModifier);  // always the browser
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://pics.test/p0.jpg"}));
  EXPECT_EQ(viewers_.size(), 1u);
  EXPECT_EQ(Image(*w, 0, 0).State, 0);
}

// Without a mouse: Tab goes from picture to picture in the box's order,
// Enter opens the viewer, Shift+F10 and the Menu key the picture's menu.
TEST_F(PanelPictures, TheKeyboardReachesThePicturesAndTheirMenu) {
  Cache(0, 0, test::JpegBytes(400, 300));
  Cache(0, 1, test::JpegBytes(120, 80));
  auto w = Open();
  WaitForLoader(*w);
  w->activateWindow();
  TfmImage::ShowHook() = [this](TfmImage& v) { viewers_.push_back(v.windowTitle()); };
  TPictureBox* box = Content(*w).PictureBox(0);
  ASSERT_NE(box, nullptr);
  TPictureControl* p0 = box->Picture(0);
  ASSERT_NE(p0, nullptr);
  p0->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(p0->hasFocus());
  const QImage drawn = p0->grab().toImage();
  int framed = 0;  // the focus frame along the top
  for (int x = 0; x < drawn.width(); ++x)
    framed += drawn.pixelColor(x, 1) == p0->palette().color(QPalette::Highlight);
  EXPECT_GT(framed, drawn.width() / 4);
  for (int k : {1, 2}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box->Picture(k))
        << k << " " << QApplication::focusWidget()->metaObject()->className() << " "
        << QApplication::focusWidget()->objectName().toStdString();
  }
  QTest::keyClick(box->Picture(2), Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), box->Picture(1));

  QTest::keyClick(box->Picture(1), Qt::Key_Return);
  ASSERT_TRUE(test::PumpUntil([this] { return !viewers_.empty(); }));
  EXPECT_EQ(viewers_[0], QStringLiteral("http://pics.test/p1.jpg (120x80) (2/4)"));

  for (auto [key, modifiers] :
       {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
    QTest::keyClick(box->Picture(1), key, modifiers);
    QMenu* menu = w->Pictures().ImageMenu();
    EXPECT_TRUE(menu->isVisible()) << key;
    menu->hide();
  }
  // The menu is the picture's: "Copier l'adresse" copies its address.
  w->Pictures().miImageClick(w->findChild<QAction*>(QStringLiteral("miImageCopierAdresse")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://pics.test/p1.jpg"));
}

TEST_F(PanelPictures, ThumbnailSizesAndPlaces) {
  SetMessages({Msg("Alice", 1, "Texte")});
  auto w = Open();
  struct {
    int W, H, K, BoxWidth;
    QRect Expected;
  } const cases[] = {
      {400, 300, 0, 880, QRect(10, 35, 200, 150)}, {300, 400, 0, 880, QRect(35, 10, 150, 200)},
      {400, 400, 0, 880, QRect(10, 10, 200, 200)}, {120, 80, 0, 880, QRect(50, 70, 120, 80)},
      {120, 80, 1, 880, QRect(270, 70, 120, 80)},  {400, 400, 5, 660, QRect(450, 230, 200, 200)},
      {1000, 10, 2, 100, QRect(10, 549, 200, 2)},  // one cell across, however narrow
  };
  for (const auto& c : cases) {
    TPictureBox box(nullptr, 0);
    box.resize(c.BoxWidth, 1000);
    TPictureControl control(&box, 0, c.K);
    TEnrImage record;
    QImage picture(c.W, c.H, QImage::Format_RGB32);
    picture.fill(Qt::red);
    w->Pictures().ScaleImage(picture, &control, &record, &box, c.K);
    EXPECT_EQ(control.geometry(), c.Expected) << c.W << "x" << c.H << " k " << c.K;
    EXPECT_EQ(control.Picture().size(), c.Expected.size());
    EXPECT_EQ(record.State, 1);
  }
}

TEST_F(PanelPictures, UndecodableFilesLeaveTheirCellEmpty) {
  Cache(0, 0, "not a picture at all");
  // 10000 x 6000: 60 million pixels announced by a 40 x 30 picture.
  Cache(0, 1, test::WithFrameSize(test::JpegBytes(40, 30), 6000, 10000));
  auto w = Open();
  WaitForLoader(*w);
  TPictureBox* box = Content(*w).PictureBox(0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Picture(0), nullptr);
  EXPECT_EQ(box->Picture(1), nullptr);
  EXPECT_EQ(Image(*w, 0, 0).State, 2);
  EXPECT_EQ(Image(*w, 0, 1).State, 2);
  ASSERT_NE(box->Picture(2), nullptr);

  // A clicked placeholder whose file cannot be decoded stays as it was.
  Cache(0, 2, test::WithFrameSize(test::JpegBytes(40, 30), 6000, 10000));
  TPictureControl* p2 = box->Picture(2);
  const QImage before = p2->Picture();
  w->Pictures().ImageClick(p2, Qt::NoModifier);
  ASSERT_TRUE(test::PumpUntil([&] { return !w->Pictures().Loaders().Busy(); }));
  EXPECT_EQ(Image(*w, 0, 2).State, 0);
  EXPECT_EQ(p2->Picture(), before);
  EXPECT_EQ(Geometry(p2), QRect(440 + 10, 10, 200, 200));
}

// A small progressive JPEG whose header announces side x side pixels: the
// coefficients of so many would take about 93 MB to decode.
std::string ProgressiveBomb(unsigned side) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = cinfo.image_height = 16;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(16, 128);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  const std::size_t at = jpeg.find("\xFF\xC2");
  EXPECT_NE(at, std::string::npos);
  for (std::size_t n : {at + 5, at + 7}) {
    jpeg[n] = static_cast<char>(side >> 8);
    jpeg[n + 1] = static_cast<char>(side & 0xFF);
  }
  return jpeg;
}

TEST_F(PanelPictures, APictureTooCostlyToDecodeSaysSoInItsCell) {
  Cache(0, 0, ProgressiveBomb(7000));
  auto w = Open();
  WaitForLoader(*w);
  TPictureBox* box = Content(*w).PictureBox(0);
  ASSERT_NE(box, nullptr);
  TPictureControl* cell = box->Picture(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->toolTip().startsWith(QStringLiteral("image trop gourmande à décoder (")))
      << cell->toolTip().toStdString();
  // The words are drawn on a white cell, not left grey.
  const QImage drawn = cell->Picture();
  EXPECT_EQ(drawn.pixel(2, 2), qRgb(255, 255, 255));
  int dark = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 128;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(UndecodableLabel(cell->toolTip()), QStringLiteral("Image trop gourmande à décoder"));
}

// The workers load several pictures at once, in any order: once the loader
// is stopped, nothing more is placed, whatever was under way.
TEST_F(PanelPictures, AStopLeavesTheRestUntouched) {
  int placed = 0;
  auto w = Open([&placed](TfmMainQFB& w) {
    // Connected after the window's own placing: it runs once a picture is in.
    QObject::connect(&w.Pictures().Loaders(), &TImageLoaders::PictureReady, &w, [&w, &placed] {
      if (++placed == 2) w.StopImageLoader();
    });
  });
  ASSERT_TRUE(test::PumpUntil([&] { return !w->Pictures().Loaders().Busy(); }));
  EXPECT_EQ(placed, 2);
  TPanelContent& c = Content(*w);
  int controls = 0, shown = 0;
  for (int i = 0; i < 2; ++i) {
    controls += static_cast<int>(c.PictureBox(i)->findChildren<TPictureControl*>().size());
    for (const TEnrImage& im : w->CurrentDiscussion()->Messages[static_cast<size_t>(i)]->Images)
      shown += im.State == 1;
  }
  EXPECT_EQ(controls, 2);
  EXPECT_LE(shown, 2);
}

TEST_F(PanelPictures, ANewDiscussionStopsTheOldLoaderAndClosingWaitsForIt) {
  auto w = Open();
  TThreadRemplisSB* first = w->Pictures().Loader();
  ASSERT_NE(first, nullptr);
  w->OpenDiscussion(1);  // before the first loader could do anything
  EXPECT_TRUE(first->StopRequested());
  ASSERT_NE(w->Pictures().Loader(), nullptr);
  EXPECT_NE(w->Pictures().Loader(), first);
  WaitForLoader(*w);
  EXPECT_EQ(Image(*w, 1, 0).State, 1);
  // A window destroyed while its loader waits for a step.
  w->OpenDiscussion(1);
  ASSERT_NE(w->Pictures().Loader(), nullptr);
  w.reset();
  QCoreApplication::processEvents();
}

TEST_F(PanelPictures, TheImageMenuActsOnThePictureItWasOpenedOn) {
  Cache(0, 0, test::JpegBytes(400, 300));
  auto w = Open();
  WaitForLoader(*w);
  TPictureBox* box = Content(*w).PictureBox(0);
  QMenu* menu = w->Pictures().ImageMenu();
  auto* copy = menu->findChild<QAction*>(QStringLiteral("miImageCopierAdresse"));
  auto* save = menu->findChild<QAction*>(QStringLiteral("miImageEnregistrerSous"));
  ASSERT_TRUE(copy && save);
  EXPECT_EQ(copy->text(), QStringLiteral("&Copier l'adresse"));
  EXPECT_EQ(save->text(), QStringLiteral("&Enregistrer sous..."));

  w->Pictures().pmImagePopup(box->Picture(2));  // a placeholder
  EXPECT_TRUE(copy->isEnabled());
  EXPECT_FALSE(save->isEnabled());
  w->Pictures().pmImagePopup(box);  // not a picture
  EXPECT_FALSE(save->isEnabled());
  w->Pictures().miImageClick(copy);  // no picture: nothing
  w->Pictures().pmImagePopup(box->Picture(0));
  EXPECT_TRUE(save->isEnabled());

  QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
  w->Pictures().miImageClick(copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://pics.test/p0.jpg"));

  const std::string target = dir_.file("copie.jpg");
  test::WriteAll(target, "old");
  TDialogs::NextFileNames().push_back(QString::fromStdString(target));
  w->Pictures().miImageClick(save);
  EXPECT_EQ(TDialogs::PresetFileNames(), QStringList{QStringLiteral("p0.jpg")});
  EXPECT_EQ(test::ReadAll(target), test::JpegBytes(400, 300));
  // Cancelled: nothing written.
  TDialogs::NextFileNames().push_back(QString());
  std::filesystem::remove(target);
  w->Pictures().miImageClick(save);
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Tab from the message grid goes to the first picture of the message on
// show, Shift+Tab from there back to the grid.
TEST_F(PanelPictures, TabFromTheGridReachesThePicturesOfTheMessageOnShow) {
  auto w = Open();
  WaitForLoader(*w);
  w->activateWindow();
  TForumPage& page = w->ForumPage(0);
  for (int message : {1, 0}) {
    SCOPED_TRACE(message);
    page.SetCurrentMessRow(message + 1);
    TPictureBox* box = Content(*w).PictureBox(message);
    ASSERT_NE(box, nullptr);
    page.MessGrid()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(page.MessGrid()->hasFocus());
    QTest::keyClick(page.MessGrid(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box->FirstPicture());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), page.MessGrid());
  }
}

// A placeholder's address too long for its box is cut in the middle, its
// file name kept whole while it fits.
TEST(PlaceholderText, CutInTheMiddleKeepingTheFileName) {
  const QFontMetrics fm(QApplication::font());
  const QString address = QStringLiteral("http://127.0.0.1:49091/forum/pics/grand/IMG_7012.jpg");
  const QString name = QStringLiteral("IMG_7012.jpg");
  const int nameWidth = fm.horizontalAdvance(QStringLiteral("…/") + name);
  struct Case {
    const char* what;
    QString label;
    int width;
  } cases[] = {
      {"fits", name, nameWidth + 40},
      {"a wide box", address, fm.horizontalAdvance(address) - 10},
      {"the name and little more", address, nameWidth + 2},
      {"narrower than the name", address, nameWidth / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString shown = TPictureView::PlaceholderText(fm, c.label, c.width);
    EXPECT_LE(fm.horizontalAdvance(shown), c.width) << shown.toStdString();
    if (fm.horizontalAdvance(c.label) <= c.width) {
      EXPECT_EQ(shown, c.label);
    } else if (c.width >= nameWidth) {
      EXPECT_TRUE(shown.endsWith(name)) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    }
  }
}

}  // namespace
}  // namespace qfb
