/*
 * Tests the handler that shows tool tips in a markup hint window instead of Qt's own. It is
 * installed on the application object, so the events the tests send to ordinary widgets reach it
 * without those widgets knowing of it. Each test rests the mouse by sending a tool tip event, then
 * reads from the handler whether a hint is shown, for which widget and with what text. The
 * remaining tests cover what ends a hint, hints from a model's items, and removal of the handler.
 */
#include "ui/controls/MarkupHint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/controls/MarkupRender.h"

namespace qfb {
namespace {

// Titled has a tool tip, Inner is its child without one, and Bare has none in itself or its
// parent. Each test installs its own handler, and the fixture's end removes it, so no hint carries
// over.
class MarkupHintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hints = InstallMarkupHints(*qApp);
    Host.resize(300, 200);
    auto* layout = new QVBoxLayout(&Host);
    Titled = new QWidget(&Host);
    Titled->setMinimumHeight(40);
    Inner = new QWidget(Titled);
    Inner->setGeometry(0, 0, 20, 20);
    Bare = new QWidget(&Host);
    Bare->setMinimumHeight(40);
    layout->addWidget(Titled);
    layout->addWidget(Bare);
    Titled->setToolTip("<SG>Titre</SG/>\r\nTexte");
    Host.show();
  }

  // What Qt sends when the mouse rests; true when some widget took it.
  bool Rest(QWidget* w, QPoint pos = {5, 5}) {
    QHelpEvent ev(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    // sendEvent() delivers at once, so the hint's state can be read as soon as this returns.
    QApplication::sendEvent(w, &ev);
    return ev.isAccepted();
  }

  // Declared before Host and therefore destroyed after it: the handler is still there while the
  // widgets go.
  std::unique_ptr<TMarkupHints> Hints;
  QWidget Host;
  QWidget* Titled = nullptr;
  QWidget* Inner = nullptr;
  QWidget* Bare = nullptr;
};

TEST_F(MarkupHintsTest, ShowsTheWidgetsToolTipInTheMarkupHint) {
  EXPECT_TRUE(Rest(Titled));
  ASSERT_TRUE(Hints->IsShown());
  EXPECT_EQ(Hints->Owner(), Titled);
  EXPECT_EQ(Hints->Window().HintText(), Titled->toolTip());
  const QRect markup = CalcHintRect(Titled->toolTip(), Hints->Window().font());
  // The width must match the markup's exactly, while the window may be taller than the text.
  EXPECT_EQ(Hints->Window().width(), markup.width());
  EXPECT_GE(Hints->Window().height(), markup.height());
  EXPECT_TRUE(Hints->Window().windowFlags().testFlag(Qt::ToolTip));
  // The event must not reach Qt's own handling as well, or two tips would show at once.
  EXPECT_FALSE(QToolTip::isVisible());
  // Near the cursor, below it.
  const QPoint cursor = Titled->mapToGlobal(QPoint(5, 5));
  // Horizontal and vertical distance are added: 10 across and 20 down make 30, which passes.
  EXPECT_LT((Hints->Window().pos() - cursor).manhattanLength(), 40);
}

TEST_F(MarkupHintsTest, ChildWithoutHintShowsItsParentsAndBareShowsNothing) {
  EXPECT_TRUE(Rest(Inner));
  EXPECT_TRUE(Hints->IsShown());
  // The owner is the widget whose text is shown, not the one under the mouse.
  EXPECT_EQ(Hints->Owner(), Titled);
  // Clears the parent's hint first, so that the last check can only see a hint caused by Bare.
  Hints->CancelHint();
  EXPECT_FALSE(Rest(Bare));
  EXPECT_FALSE(Hints->IsShown());
}

TEST_F(MarkupHintsTest, HidesOnLeavePressKeyAndWhenTheTextChanges) {
  // Brings the hint back before each case, as the case before has just ended it.
  auto shown = [&] {
    Rest(Titled);
    return Hints->IsShown();
  };
  ASSERT_TRUE(shown());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Titled, &leave);
  EXPECT_FALSE(Hints->IsShown());

  ASSERT_TRUE(shown());
  // Sent to Bare while Titled owns the hint: a press on another widget ends it too.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Bare->mapToGlobal(QPointF(1, 1)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Bare, &press);
  EXPECT_FALSE(Hints->IsShown());

  ASSERT_TRUE(shown());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(Titled, &key);
  EXPECT_FALSE(Hints->IsShown());

  ASSERT_TRUE(shown());
  // Qt announces a tool tip change even when the text is equal, so the handler has to compare the
  // texts itself.
  Titled->setToolTip(Titled->toolTip());  // same text: stays
  EXPECT_TRUE(Hints->IsShown());
  // An empty text is a change as well, and leaves nothing to show at the next rest.
  Titled->setToolTip(QString());
  EXPECT_FALSE(Hints->IsShown());
  EXPECT_FALSE(Rest(Titled));
}

TEST_F(MarkupHintsTest, SetHintIfChangedCancelsOnlyOnANewText) {
  ASSERT_TRUE(Rest(Titled));
  SetHintIfChanged(Titled, "<SG>Titre</SG/>\r\nTexte");
  EXPECT_TRUE(Hints->IsShown());

  SetHintIfChanged(Titled, "<SG>Autre</SG/>");
  EXPECT_FALSE(Hints->IsShown());
  EXPECT_EQ(Titled->toolTip(), "<SG>Autre</SG/>");
  // The new text does not appear by itself; the mouse has to rest again.
  Rest(Titled);
  EXPECT_EQ(Hints->Window().HintText(), "<SG>Autre</SG/>");

  // Another control's hint on show is cancelled too.
  SetHintIfChanged(Bare, "nouveau");
  EXPECT_FALSE(Hints->IsShown());
  EXPECT_EQ(Bare->toolTip(), "nouveau");
}

TEST_F(MarkupHintsTest, ItemHintsComeFromTheModel) {
  QStandardItemModel model;
  auto* first = new QStandardItem("premier");
  first->setToolTip("<SG>Premier</SG/>\r\nligne");
  model.appendRow(first);
  model.appendRow(new QStandardItem("second"));  // no hint of its own
  QListView view;
  view.setToolTip("la liste");
  view.setModel(&model);
  view.resize(200, 150);
  view.show();
  // Lays the items out now, so visualRect() gives real rectangles without waiting for the event
  // loop.
  view.doItemsLayout();

  const QRect r0 = view.visualRect(model.index(0, 0));
  ASSERT_TRUE(r0.isValid());
  // Item views get their mouse events on the viewport, and visualRect() uses the viewport's
  // coordinates, so the two fit without mapping.
  EXPECT_TRUE(Rest(view.viewport(), r0.center()));
  ASSERT_TRUE(Hints->IsShown());
  EXPECT_EQ(Hints->Window().HintText(), "<SG>Premier</SG/>\r\nligne");

  // Moving onto another item ends the item's hint.
  const QPoint p1 = view.visualRect(model.index(1, 0)).center();
  QMouseEvent move(QEvent::MouseMove, QPointF(p1), view.viewport()->mapToGlobal(QPointF(p1)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
  EXPECT_FALSE(Hints->IsShown());

  // An item without a hint shows the view's own.
  EXPECT_TRUE(Rest(view.viewport(), p1));
  EXPECT_EQ(Hints->Window().HintText(), "la liste");
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST(MarkupHintInstall, RemovedWithItsHandle) {
  QWidget w;
  w.setToolTip("texte");
  {
    auto hints = InstallMarkupHints(*qApp);
    // The handle owns the installation: the instance is reachable while it lives and null once the
    // block ends.
    EXPECT_EQ(TMarkupHints::Instance(), hints.get());
  }
  EXPECT_EQ(TMarkupHints::Instance(), nullptr);
}

}  // namespace
}  // namespace qfb
