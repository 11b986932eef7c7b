// The yardstick of bench_startup: the least a Qt Widgets program does to
// show one main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Minimal"));
  window.resize(1000, 700);
  window.show();
  return app.exec();
}
