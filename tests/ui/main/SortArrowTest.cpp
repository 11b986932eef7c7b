// The discussion grid's sort pictures point down for a descending sort and
// up otherwise, whatever the option the style was handed says.
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOption>
#include <gtest/gtest.h>

#include "ui/main/SortArrowStyle.h"

namespace qfb {
namespace {

// Dark pixels in the first and last rows that hold any.
std::pair<int, int> EdgeRows(const QImage& img) {
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
    if (n > 0) rows.push_back(n);
  }
  return rows.empty() ? std::make_pair(0, 0) : std::make_pair(rows.front(), rows.back());
}

TEST(SortArrows, DownForDescendingUpForAscending) {
  QStandardItemModel model(1, 4);
  QHeaderView header(Qt::Horizontal);
  header.setModel(&model);
  TSortArrowStyle style;
  for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder})
    for (auto told : {QStyleOptionHeader::SortUp, QStyleOptionHeader::SortDown}) {
      header.setSortIndicator(3, order);
      QStyleOptionHeader opt;
      opt.rect = QRect(2, 2, 13, 13);
      opt.sortIndicator = told;
      opt.palette.setColor(QPalette::ButtonText, Qt::black);
      QImage img(17, 17, QImage::Format_RGB32);
      img.fill(Qt::white);
      {
        QPainter p(&img);
        style.drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &opt, &p, &header);
      }
      const auto [top, bottom] = EdgeRows(img);
      ASSERT_GT(top + bottom, 0);
      if (order == Qt::DescendingOrder)
        EXPECT_GT(top, bottom) << "should point down";
      else
        EXPECT_LT(top, bottom) << "should point up";
    }
}

}  // namespace
}  // namespace qfb
