/*
 * Builds the fixed-width main window, loads its state from the program folder and writes that
 * state back when the window is destroyed. The constructor first sets a default size, then
 * PlaceWindow replaces it if there is a screen to measure.
 */
#include "app/MainWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "ui/QtText.h"

namespace qfb {

namespace {
// Qt needs a positive point size, so zero or less falls back to 8.
int MessageLineSpacing(int points) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(points > 0 ? points : 8);
  return QFontMetrics(f).lineSpacing();
}
}  // namespace

TfmMainQFB::TfmMainQFB(const QString& programDir, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmMainQFB"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);
  State_ = std::make_unique<TMainState>(FromQ(programDir), MessageLineSpacing);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(kWidth, kMinHeight);
  setMaximumWidth(kWidth);
  resize(kWidth, 640);
  PlaceWindow();
  setWindowTitle(QString());  // set when a forum is shown
}

TfmMainQFB::~TfmMainQFB() { State_->SaveAtExit(State_->CurrentForum); }

void TfmMainQFB::PlaceWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->geometry();
  // A 1920 by 1080 screen gives a height of 1048 and a left edge of 448.
  const int h = std::max(kMinHeight, avail.height() - 32);
  setGeometry(avail.x() + (avail.width() - kWidth) / 2, avail.y(), kWidth, h);
}

}  // namespace qfb
