/*
 * Tests a tab widget that puts a picture from an image list beside each tab's caption. Preparing
 * the pictures makes their background transparent and can widen the tabs to make room. A callback
 * then picks the picture for each tab. Most checks read the computed drawing data or the tab
 * geometry; one test grabs the painted tab bar and compares pixels. The fixture holds two tabs,
 * and the image list holds red at index 0 and blue at index 1.
 */
#include "ui/controls/ImagesPageControl.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace qfb {
namespace {

// A picture with a clear border and a coloured middle, as image lists hold.
QPixmap Badge(QColor colour) {
  QPixmap p(16, 16);
  // A new pixmap has undefined contents, so the border is only clear because of this fill.
  p.fill(Qt::transparent);
  QPainter g(&p);
  // Covers pixels 4 to 11 both ways, so the corners stay clear and the centre is coloured.
  g.fillRect(4, 4, 8, 8, colour);
  return p;
}

TImageList TwoBadges() { return {QSize(16, 16), {Badge(Qt::red), Badge(Qt::blue)}}; }

class ImagesPageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pc.resize(400, 200);
    Pc.addTab(new QLabel("one"), QStringLiteral("Général"));
    Pc.addTab(new QLabel("two"), QStringLiteral("Bonus"));
  }
  int TabWidth(int i) const { return Pc.tabBar()->tabRect(i).width(); }

  TImagesPageControl Pc;
};

TEST_F(ImagesPageControlTest, WideningAddsTheWidthOfXXXxOnlyWithAnImageList) {
  const QFontMetrics fm(Pc.tabBar()->font());
  const int xxx = fm.horizontalAdvance(QStringLiteral("XXXx"));
  // Measured before any preparation, as the later widths are compared with these.
  const int before[2] = {TabWidth(0), TabWidth(1)};
  EXPECT_EQ(Pc.tabBar()->tabRect(0).height(), TImagesPageControl::kTabHeight);

  Pc.PrepareTabImages(true);  // no image list: nothing to make room for
  EXPECT_EQ(TabWidth(0), before[0]);
  EXPECT_FALSE(Pc.TabWidened(0));

  Pc.SetImageList(TwoBadges());
  // Having a list is not enough: without the widening flag the tabs keep their width.
  Pc.PrepareTabImages(false);
  EXPECT_EQ(TabWidth(1), before[1]);
  Pc.PrepareTabImages(true);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Pc.TabWidened(i));
    EXPECT_EQ(TabWidth(i), before[i] + xxx) << i;
  }
  EXPECT_EQ(Pc.tabText(0), QStringLiteral("Général"));  // the caption shown stays
}

TEST_F(ImagesPageControlTest, PreparedPicturesLetTheTabShowThroughTheirBottomLeftColour) {
  Pc.SetImageList(TwoBadges());
  Pc.PrepareTabImages(false);
  ASSERT_EQ(Pc.TabBitmaps().size(), 2);
  const QImage first = Pc.TabBitmaps()[0].toImage().convertToFormat(QImage::Format_ARGB32);
  // The bottom-left pixel gives the colour to clear. The opposite corner, checked next, has the
  // same colour and must be clear as well.
  EXPECT_EQ(qAlpha(first.pixel(0, 15)), 0);
  EXPECT_EQ(qAlpha(first.pixel(15, 0)), 0);
  EXPECT_EQ(first.pixelColor(8, 8), QColor(Qt::red));
  Pc.PrepareTabImages(false);  // made again, not added to
  EXPECT_EQ(Pc.TabBitmaps().size(), 2);
}

TEST_F(ImagesPageControlTest, ImageAndCaptionPlaces) {
  const QRect tab(10, 20, 80, 18);  // bottom edge at 38
  // Horizontally, the picture starts 4 in from the tab's corner, at (14, 24), and the caption
  // follows 4 after it: 14 + 16 + 4 = 34. Vertically the caption runs upwards: it starts at 12, 4
  // above the picture's top of 16, or without a picture at 34, 4 above the bottom edge. An answer
  // of -1 or one past the list's two pictures counts as no picture, and so does any answer when
  // there is no list.
  struct Case {
    const char* name;
    bool list;
    int answer;
    bool vertical;
    int image;
    QRect imageRect;
    QPoint caption;
  } cases[] = {
      {"no image list", false, 0, false, -1, {}, {14, 24}},
      {"picture 1", true, 1, false, 1, {14, 24, 16, 16}, {34, 24}},
      {"no picture", true, -1, false, -1, {}, {14, 24}},
      {"beyond the list", true, 2, false, -1, {}, {14, 24}},
      {"vertical picture", true, 0, true, 0, {14, 16, 16, 16}, {14, 12}},
      {"vertical, none", true, 7, true, -1, {}, {14, 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new control for each case, so that no list or orientation carries over from the one
    // before.
    TImagesPageControl pc;
    pc.addTab(new QLabel, QStringLiteral("A"));
    pc.SetVertical(c.vertical);
    if (c.list) pc.SetImageList(TwoBadges());
    pc.SetOnGetImageIndex([&](TImagesPageControl*, int, bool) { return c.answer; });
    const TTabDrawing d = pc.TabDrawing(0, tab);
    EXPECT_EQ(d.Image, c.image);
    EXPECT_EQ(d.ImageRect, c.imageRect);
    EXPECT_EQ(d.CaptionAt, c.caption);
  }
}

TEST_F(ImagesPageControlTest, EachTabIsAskedItsPictureAndDrawsIt) {
  Pc.SetImageList(TwoBadges());
  Pc.PrepareTabImages(true);
  std::vector<std::pair<int, bool>> asked;
  Pc.SetOnGetImageIndex([&](TImagesPageControl* sender, int index, bool selected) {
    EXPECT_EQ(sender, &Pc);
    asked.emplace_back(index, selected);
    return index;
  });
  // Selected before the first paint, so tab 1 must never be asked about as unselected.
  Pc.setCurrentIndex(1);
  Pc.show();
  const QImage shot = Pc.tabBar()->grab().toImage();
  // Looks for each question instead of comparing the whole list, as the number of times a tab is
  // painted is not fixed.
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(0, false)), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(1, true)), asked.end());
  EXPECT_EQ(std::find(asked.begin(), asked.end(), std::make_pair(1, false)), asked.end());
  // The grab is in device pixels while the tab rectangles are in logical ones, so positions are
  // scaled by this ratio.
  const qreal dpr = shot.devicePixelRatio();
  for (int i = 0; i < 2; ++i) {
    const QRect inner = Pc.tabBar()->tabRect(i).adjusted(2, 2, -2, -2);
    // The centre of a 16-pixel rectangle lies 7 pixels in, well inside the coloured block from 4
    // to 11.
    const QPoint middle = Pc.TabDrawing(i, inner).ImageRect.center();
    EXPECT_EQ(shot.pixelColor(middle * dpr), i == 0 ? QColor(Qt::red) : QColor(Qt::blue)) << i;
  }
}

TEST_F(ImagesPageControlTest, SelectedCaptionColourFollowsTheSelection) {
  const QRect r(0, 0, 60, 18);
  const QColor text = Pc.palette().color(QPalette::WindowText);
  EXPECT_EQ(Pc.TabDrawing(0, r).CaptionColour, text);  // off by default
  // The colour alone changes nothing; this switch turns it on, and then only for the current tab.
  Pc.SetColorerSiOngletSelect(true);
  Pc.SetCouleurOngletSelect(Qt::darkGreen);
  Pc.setCurrentIndex(0);
  EXPECT_EQ(Pc.TabDrawing(0, r).CaptionColour, QColor(Qt::darkGreen));
  EXPECT_EQ(Pc.TabDrawing(1, r).CaptionColour, text);
  Pc.setCurrentIndex(1);
  EXPECT_EQ(Pc.TabDrawing(0, r).CaptionColour, text);
  EXPECT_EQ(Pc.TabDrawing(1, r).CaptionColour, QColor(Qt::darkGreen));
}

TEST_F(ImagesPageControlTest, VerticalTabsStandOnTheLeftAndAreNotReachedByTab) {
  // Tests just the Tab-key bit, so focus by mouse click is left open.
  EXPECT_EQ(Pc.focusPolicy() & Qt::TabFocus, 0);
  EXPECT_EQ(Pc.tabBar()->focusPolicy() & Qt::TabFocus, 0);
  Pc.SetVertical(true);
  Pc.SetImageList(TwoBadges());
  Pc.PrepareTabImages(true);
  EXPECT_EQ(Pc.tabPosition(), QTabWidget::West);
  const QRect tab = Pc.tabBar()->tabRect(0);
  EXPECT_GT(tab.height(), tab.width());
  const QFontMetrics fm(Pc.VerticalFont());
  // On a vertical tab the caption runs along the height, so the height must hold the caption plus
  // the room added for the picture. Padding may make it larger, hence no exact match.
  EXPECT_GE(tab.height(), fm.horizontalAdvance(QStringLiteral("GénéralXXXx")));
  Pc.SetVertical(false);
  EXPECT_EQ(Pc.tabPosition(), QTabWidget::North);
  EXPECT_EQ(Pc.tabBar()->tabRect(0).height(), TImagesPageControl::kTabHeight);
}

}  // namespace
}  // namespace qfb
