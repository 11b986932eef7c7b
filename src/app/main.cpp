#include <QApplication>
#include <QFile>

#include "ui/main/MainWindow.h"
#include "app/OtherWindows.h"
#include "app/QuitOnSignal.h"
#include "app/SingleInstance.h"
#include "settings/ProgramFiles.h"
#include "ui/common/Fonts.h"
#include "ui/common/Translations.h"
#include "ui/controls/MarkupHint.h"

int main(int argc, char** argv) {
  // Without a session bus, the first part of Qt to ask for one (the tray,
  // the screen reader's bridge, the theme) would have libdbus start
  // dbus-launch and a bus daemon that outlive the reader: an address no
  // one can reach keeps them all away.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("QFB"));
  // The desktop entry's name: on Wayland the window takes its icon from it.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.qfb.QFB"));
  // A second start on the same desktop brings the first window to the front
  // and ends.
  qfb::TSingleInstance instance(QStringLiteral("TfmMainQFB"));
  if (instance.AnotherIsRunning()) return 0;
  qfb::InstallFrenchQt(app);
  qfb::LoadProgramFonts();
  const qfb::TProgramFiles files = qfb::ChooseProgramFiles(qfb::GatherStartFacts(
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()));
  // A reader on another display may use the same folders: it keeps them.
  qfb::TFolderLock folders;
  if (!qfb::TakeProgramFolders(files, folders)) return 1;
  qfb::QuitOnTerminationSignals(&app);
  auto hints = qfb::InstallMarkupHints(app);
  qfb::TfmMainQFB window(files);
  qfb::ConnectOtherWindows(window);
  instance.SetWindow(&window);
  window.show();
  return app.exec();
}
