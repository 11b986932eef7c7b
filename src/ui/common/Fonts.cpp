#include "ui/common/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace qfb {

void LoadProgramFonts() {
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  // Only the regular face: Wine's bold face draws hardly heavier at 8 points,
  // while the bold made from the regular face reads as bold.
  const QString path = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
  if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
}

}  // namespace qfb
