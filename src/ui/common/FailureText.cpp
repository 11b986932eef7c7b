/*
 * Builds the French sentences shown in place of a page. The text starts with what happened, chosen
 * from the fetch code, the user's stop, the error text and the reason, in that order, and ends
 * with the advice on how to try again that suits the kind of page.
 */
#include "ui/common/FailureText.h"

#include "ui/common/QtText.h"

namespace qfb {

namespace {

// Until the transfer says why, a failure still reads as a sentence.
constexpr const char* kUnknownReason = "le serveur n'a pas donn\xE9 la page";

QString Retry(TFailedPage page) {
  switch (page) {
    case TFailedPage::Board: return QStringLiteral("« Rafraîchir » pour réessayer.");
    case TFailedPage::Topic:
      return QStringLiteral(
          "Cliquez de nouveau sur la discussion ou sur "
          "« Rafraîchir » pour réessayer.");
    case TFailedPage::Bonus: break;
  }
  return QStringLiteral("Choisissez de nouveau la page pour réessayer.");
}

// Callers add their own ". ", so spaces around the text and then every final dot go: "Erreur... "
// becomes "Erreur". A text made of dots alone comes out empty, which FailureText treats as no
// reason given.
QString WithoutEndStop(QString s) {
  s = s.trimmed();
  while (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

}  // namespace

QString FailureText(TFailedPage page, const TFetchResult& r, bool stopped) {
  const QString retry = Retry(page);
  // Any code but kFailed means that nothing was found, and `stopped` is then ignored.
  if (r.Code != TFetchCode::kFailed) {
    QString none;
    switch (page) {
      case TFailedPage::Board:
        none = QStringLiteral("Aucune discussion n'a été trouvée sur le forum. ");
        break;
      case TFailedPage::Topic:
        none = QStringLiteral("Aucun message n'a été trouvé dans la discussion. ");
        break;
      case TFailedPage::Bonus:
        none = QStringLiteral("Aucun résultat n'a été trouvé dans la page. ");
        break;
    }
    return none + retry;
  }
  // Tested before the error texts: after the user's own stop, no error or reason is shown.
  if (stopped) return QStringLiteral("Téléchargement interrompu. ") + retry;
  // A file that could not be written says so in full.
  if (!r.ErrorText.empty()) return WithoutEndStop(ToQ(r.ErrorText)) + QStringLiteral(". ") + retry;
  QString reason = WithoutEndStop(ToQ(r.Reason));
  if (reason.isEmpty()) reason = ToQ(kUnknownReason);
  QString what;
  switch (page) {
    case TFailedPage::Board: what = QStringLiteral("Le forum n'a pas pu être joint"); break;
    case TFailedPage::Topic:
      what = QStringLiteral("La discussion n'a pas pu être téléchargée");
      break;
    case TFailedPage::Bonus: what = QStringLiteral("La page n'a pas pu être téléchargée"); break;
  }
  return what + QStringLiteral(" : ") + reason + QStringLiteral(". ") + retry;
}

QString LocalRefreshText() {
  return QStringLiteral(
      "Mode local : les forums sont lus dans les fichiers d'exemple, "
      "rien n'est téléchargé ni à rafraîchir.");
}

}  // namespace qfb
