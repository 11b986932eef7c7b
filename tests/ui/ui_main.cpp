// One QApplication for a whole UI test program, headless unless told otherwise.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "ui/common/Fonts.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  QApplication app(argc, argv);
  qfb::LoadProgramFonts();
  return RUN_ALL_TESTS();
}
