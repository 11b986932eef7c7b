#include <QApplication>

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "ui/Fonts.h"
#include "ui/controls/MarkupHint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("QFB"));
  // A second start brings the first window to the front and ends.
  qfb::TSingleInstance instance(QStringLiteral("TfmMainQFB"));
  if (instance.AnotherIsRunning()) return 0;
  qfb::LoadProgramFonts();
  auto hints = qfb::InstallMarkupHints(app);
  qfb::TfmMainQFB window(QCoreApplication::applicationDirPath());
  instance.SetWindow(&window);
  window.show();
  return app.exec();
}
