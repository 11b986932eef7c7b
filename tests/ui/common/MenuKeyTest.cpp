// Shift+F10 opens the menu of the control with the focus, at a grid's
// current row, and only for the window it serves.
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/common/MenuKey.h"

namespace qfb {
namespace {

TEST(MenuKey, ShiftF10AsksTheFocusedGridForItsMenuAtItsRow) {
  QWidget window;
  auto* grid = new QTableView(&window);
  QStandardItemModel model(5, 2);
  grid->setModel(&model);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  std::vector<QPoint> asked;
  QObject::connect(grid, &QWidget::customContextMenuRequested,
                   [&](const QPoint& at) { asked.push_back(at); });
  qApp->installEventFilter(new TMenuKeyFilter(&window));
  window.resize(400, 300);
  grid->resize(400, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  grid->setFocus();
  grid->setCurrentIndex(model.index(3, 1));
  ASSERT_TRUE(grid->hasFocus());

  QTest::keyClick(grid, Qt::Key_F10);  // F10 alone is not the menu
  EXPECT_TRUE(asked.empty());
  QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(grid->indexAt(asked[0]), model.index(3, 1));

  // Another window's controls are not its to serve.
  QWidget other;
  auto* otherGrid = new QTableView(&other);
  otherGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  int otherAsked = 0;
  QObject::connect(otherGrid, &QWidget::customContextMenuRequested, [&] { ++otherAsked; });
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  otherGrid->setFocus();
  QTest::keyClick(otherGrid, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(otherAsked, 0);
}

}  // namespace
}  // namespace qfb
