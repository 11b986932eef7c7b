// The reading session's tests: Qt Core's event loop, no widget.
#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
