/*
 * Makes Tahoma available from Wine's font files when the system lacks it; a file that is absent is
 * passed over silently.
 */
#include "ui/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace qfb {

void LoadProgramFonts() {
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
    const QString path = QString::fromLatin1(file);
    if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
  }
}

}  // namespace qfb
