#include <QApplication>

#include "app/MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("QFB"));
  qfb::TfmMainQFB window(QCoreApplication::applicationDirPath());
  window.show();
  return app.exec();
}
