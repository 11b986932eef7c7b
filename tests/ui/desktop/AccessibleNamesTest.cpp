// What a screen reader is told of the main window: every control the user
// can reach with the keyboard has a French name.
#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

#include "demo/DemoFixture.h"
#include "ui/e2e/DemoSession.h"
#include "ui/main/MainWindow.h"

namespace qfb {
namespace {

constexpr int kForum = 7;

class AccessibleWindow : public test::TDemoSession {
 protected:
  AccessibleWindow() : TDemoSession(kForum) {}
  void SetUp() override {
    demo::TDemoOptions o = test::DemoOptions(5);
    o.BoardSize = 12;
    o.TopicSize = 6;
    demo_ = std::make_unique<test::RunningDemo>(o);
    ASSERT_GT(demo_->Port, 0);
    test::WriteAll(dir_.file("QFB.ini"),
                   "[GENERAL]\r\nnNumForum=" + std::to_string(kForum) +
                       "\r\nlAffImg=0\r\nnVerifMinutes=0\r\n[URL]\r\ncPrefURL=" +
                       demo_->Forum.PrefUrl() + "\r\n");
  }
};

TEST_F(AccessibleWindow, EveryFocusableControlOnShowHasAName) {
  auto w = Start();
  if (HasFatalFailure()) return;
  int checked = 0;
  for (QWidget* c : w->findChildren<QWidget*>()) {
    if (!c->isVisible() || c->focusPolicy() == Qt::NoFocus || !c->isEnabled()) continue;
    // A control inside another (a combo box's line edit) speaks through it.
    if (c->focusProxy() || (c->parentWidget() && c->parentWidget()->focusProxy() == c)) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
    ASSERT_NE(a, nullptr) << c->objectName().toStdString();
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
        << c->metaObject()->className() << " " << c->objectName().toStdString();
    ++checked;
  }
  EXPECT_GT(checked, 5);
  Quit(w);
}

}  // namespace
}  // namespace qfb
