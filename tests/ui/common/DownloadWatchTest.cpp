// What any window gets while one of its downloads runs: input held and
// given back in order, the window's own quit button let through, a close
// that ends the download at once.
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"

namespace qfb {
namespace {

class TWindow final : public QWidget {
 public:
  TWindow() {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    other = new QToolButton(this);
    other->setText(QStringLiteral("&Bonus"));
    quit = new QToolButton(this);
    quit->setObjectName(QStringLiteral("btQuitter"));
    quit->setText(QStringLiteral("&Quitter"));
    for (QWidget* w :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(other), static_cast<QWidget*>(quit)})
      layout->addWidget(w);
    QObject::connect(other, &QToolButton::clicked, [this] { log << QStringLiteral("bonus"); });
    QObject::connect(quit, &QToolButton::clicked, this, &QWidget::close);
  }
  QLineEdit* edit;
  QToolButton* other;
  QToolButton* quit;
  QStringList log;
};

// Turns the event loop for ms milliseconds, as the window's thread does
// while a download runs on its worker; true as soon as it must stop.
bool Download(TDownloadWatch& watch, int ms = 300) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (watch.Stopped()) return true;
    QTest::qSleep(5);
  }
  return false;
}

TEST(DownloadWatch, InputIsHeldThenGivenBackInOrder) {
  TWindow w;
  w.show();
  w.edit->setFocus();
  QCoreApplication::processEvents();
  bool aborted = false;
  {
    TDownloadWatch watch(&w, [&] { aborted = true; });
    QTest::keyClicks(w.edit, QStringLiteral("ab"));
    QTest::mouseClick(w.other, Qt::LeftButton);
    QTest::keyClicks(w.edit, QStringLiteral("c"));
    EXPECT_FALSE(Download(watch));
    EXPECT_EQ(w.edit->text(), QString()) << "typed during the download";
    EXPECT_TRUE(w.log.isEmpty()) << "clicked during the download";
  }
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.edit->text(), QStringLiteral("abc"));
  EXPECT_EQ(w.log, QStringList{QStringLiteral("bonus")});
  EXPECT_FALSE(aborted);
  EXPECT_TRUE(w.isVisible());
}

// The quit button, its Alt+Q and the window's close all stop the download
// without a question, and the window closes after it; what was held is
// dropped.
TEST(DownloadWatch, QuittingEndsTheDownloadAndClosesAfterIt) {
  const std::vector<std::pair<const char*, std::function<void(TWindow&)>>> ways = {
      {"button", [](TWindow& w) { QTest::mouseClick(w.quit, Qt::LeftButton); }},
      {"Alt+Q", [](TWindow& w) { QTest::keyClick(&w, Qt::Key_Q, Qt::AltModifier); }},
      {"close", [](TWindow& w) { w.close(); }},
  };
  for (const auto& [name, quit] : ways) {
    SCOPED_TRACE(name);
    TDialogs::ShownTexts().clear();
    TWindow w;
    w.show();
    w.activateWindow();  // shortcuts answer in the active window only
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    bool aborted = false;
    {
      TDownloadWatch watch(&w, [&] { aborted = true; });
      QTest::mouseClick(w.other, Qt::LeftButton);
      quit(w);
      EXPECT_TRUE(Download(watch, 2000));  // a shortcut clicks its button on a timer
      EXPECT_TRUE(w.isVisible()) << "closed under the download's feet";
    }
    EXPECT_TRUE(aborted);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.log.isEmpty());
    EXPECT_TRUE(TDialogs::ShownTexts().isEmpty());
  }
}

}  // namespace
}  // namespace qfb
