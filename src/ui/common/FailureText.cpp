#include "ui/common/FailureText.h"

#include "ui/common/QtText.h"

namespace qfb {

namespace {

// Until the transfer says why, a failure still reads as a sentence.
constexpr const char* kUnknownReason = "le serveur n'a pas donn\xE9 la page";

QString Retry(TFailedPage page) {
  switch (page) {
    case TFailedPage::Board:
      return QStringLiteral("\u00ab Rafra\u00eechir \u00bb pour r\u00e9essayer.");
    case TFailedPage::Topic:
      return QStringLiteral("Cliquez de nouveau sur la discussion ou sur "
                            "\u00ab Rafra\u00eechir \u00bb pour r\u00e9essayer.");
    case TFailedPage::Bonus:
      break;
  }
  return QStringLiteral("Choisissez de nouveau la page pour r\u00e9essayer.");
}

QString WithoutEndStop(QString s) {
  s = s.trimmed();
  while (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

}  // namespace

QString FailureText(TFailedPage page, const TFetchResult& r, bool stopped) {
  const QString retry = Retry(page);
  if (r.Code != TFetchCode::kFailed) {
    QString none;
    switch (page) {
      case TFailedPage::Board:
        none = QStringLiteral("Aucune discussion n'a \u00e9t\u00e9 trouv\u00e9e sur le forum. ");
        break;
      case TFailedPage::Topic:
        none = QStringLiteral("Aucun message n'a \u00e9t\u00e9 trouv\u00e9 dans la discussion. ");
        break;
      case TFailedPage::Bonus:
        none = QStringLiteral("Aucun r\u00e9sultat n'a \u00e9t\u00e9 trouv\u00e9 dans la page. ");
        break;
    }
    return none + retry;
  }
  if (stopped) return QStringLiteral("T\u00e9l\u00e9chargement interrompu. ") + retry;
  // A file that could not be written says so in full.
  if (!r.ErrorText.empty()) return WithoutEndStop(ToQ(r.ErrorText)) + QStringLiteral(". ") + retry;
  QString reason = WithoutEndStop(ToQ(r.Reason));
  if (reason.isEmpty()) reason = ToQ(kUnknownReason);
  QString what;
  switch (page) {
    case TFailedPage::Board:
      what = QStringLiteral("Le forum n'a pas pu \u00eatre joint");
      break;
    case TFailedPage::Topic:
      what = QStringLiteral("La discussion n'a pas pu \u00eatre t\u00e9l\u00e9charg\u00e9e");
      break;
    case TFailedPage::Bonus:
      what = QStringLiteral("La page n'a pas pu \u00eatre t\u00e9l\u00e9charg\u00e9e");
      break;
  }
  return what + QStringLiteral(" : ") + reason + QStringLiteral(". ") + retry;
}

QString LocalRefreshText() {
  return QStringLiteral("Mode local : les forums sont lus dans les fichiers d'exemple, "
                        "rien n'est t\u00e9l\u00e9charg\u00e9 ni \u00e0 rafra\u00eechir.");
}

}  // namespace qfb
