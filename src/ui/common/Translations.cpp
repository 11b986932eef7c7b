#include "ui/common/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace qfb {

namespace {

// What Qt's own French translations leave in English in the file dialog
// (Debian's files name some texts under older contexts).
struct TLeftover {
  const char* Context;
  const char* Source;
  const char* French;  // UTF-8
};

constexpr TLeftover kLeftovers[] = {
    {"QAbstractFileIconProvider", "Folder", "Dossier"},
    {"QAbstractFileIconProvider", "File Folder", "Dossier de fichiers"},
    {"QAbstractFileIconProvider", "Alias", "Alias"},
    {"QAbstractFileIconProvider", "Shortcut", "Raccourci"},
    {"QAbstractFileIconProvider", "Drive", "Lecteur"},
    {"QAbstractFileIconProvider", "File", "Fichier"},
    {"QAbstractFileIconProvider", "Unknown", "Inconnu"},
};

class TFrenchLeftovers final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    (void)disambiguation;
    (void)n;
    if (!context || !source) return QString();
    for (const TLeftover& t : kLeftovers)
      if (std::strcmp(t.Context, context) == 0 && std::strcmp(t.Source, source) == 0)
        return QString::fromUtf8(t.French);
    return QString();
  }
};

}  // namespace

bool InstallFrenchQt(QCoreApplication& app) {
  const QLocale french(QLocale::French, QLocale::France);
  QLocale::setDefault(french);
  // Asked last, after Qt's own: only what those leave out.
  QCoreApplication::installTranslator(new TFrenchLeftovers(&app));
  auto* translator = new QTranslator(&app);
  // qtbase holds the standard buttons, message boxes and file dialogs.
  if (!translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace qfb
