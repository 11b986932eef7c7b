/*
 * Turns the end of a transfer into a verdict on its body and a short French reason, in
 * Windows-1252 bytes. TakeEnd copies what the last event reported, ReceivedWhole then checks it
 * against the byte counts and may change Error, and ReasonOf words the result, so it has to come
 * last. The errno texts at the end stand apart from that path and share no state with it.
 */
#include "net/TransferEnd.h"

#include <cerrno>

namespace qfb {

namespace {

// An empty result tells HttpReason to fall back on its general phrase about the connection.
std::string TlsText(TTlsProblem problem) {
  switch (problem) {
    case TTlsProblem::Expired: return "expir\xE9";
    case TTlsProblem::NotYetValid: return "pas encore valide";
    case TTlsProblem::UnknownIssuer: return "autorit\xE9 de certification inconnue";
    case TTlsProblem::WrongHost: return "d\xE9livr\xE9 pour un autre nom";
    case TTlsProblem::Revoked: return "r\xE9voqu\xE9";
    case TTlsProblem::None:
    case TTlsProblem::BadCAFile:
    case TTlsProblem::Other: break;
  }
  return {};
}

std::string HttpReason(THttpError error, TTlsProblem tls, const std::string& host,
                       const std::string& caFile) {
  switch (error) {
    case THttpError::Tls:
      if (tls == TTlsProblem::BadCAFile) return "fichier de certificats illisible : " + caFile;
      if (!TlsText(tls).empty()) return "certificat non valide pour " + host + " : " + TlsText(tls);
      // A hex escape takes in every hex digit after it, so the literal is split wherever a c or an
      // e follows \xE9.
      return "connexion s\xE9"
             "curis\xE9"
             "e impossible avec " +
             host;
    case THttpError::Downgrade:
      return "redirection de https vers http refus\xE9"
             "e";
    case THttpError::Timeout: return "d\xE9lai d\xE9pass\xE9";
    case THttpError::Refused:
      return "connexion refus\xE9"
             "e";
    case THttpError::NoHost: return "adresse introuvable";
    case THttpError::None:  // a length announced and not sent
    case THttpError::Cut: return "r\xE9ponse incompl\xE8te";
    case THttpError::Unreadable: return "r\xE9ponse illisible";
    case THttpError::BadAddress:
      return "adresse refus\xE9"
             "e";
    case THttpError::Other: break;
  }
  return "erreur de r\xE9seau";
}

}  // namespace

bool ReceivedWhole(TTransferEnd& end, std::int64_t announced, std::int64_t received) {
  if (end.Outcome != THttpOutcome::Complete) return false;
  // A negative length means unknown and skips the check. With 5000 announced and 4200 received,
  // Error becomes Cut while Outcome stays Complete.
  if (announced >= 0 && received != announced) {
    end.Error = THttpError::Cut;
    return false;
  }
  return true;
}

std::string ReasonOf(const TTransferEnd& end, TPageKind kind, const std::string& caFile) {
  if (end.UserStop) return {};
  if (end.TooLarge) return kind == TPageKind::kPicture ? "image trop grande" : "page trop grande";
  // Tested before Error, since an error page can arrive whole with no transfer error. 304 is below
  // 400 and needs its own test.
  if (end.Status >= 400 || end.Status == 304)
    return "le serveur a r\xE9pondu " + std::to_string(end.Status);
  return HttpReason(end.Error, end.Tls, end.Host, caFile);
}

// Status, TooLarge and UserStop keep what the caller put there.
void TakeEnd(TTransferEnd& end, const THttpEvent& e) {
  end.Outcome = e.Outcome;
  end.Error = e.Error;
  end.Tls = e.Tls;
  end.Host = e.Host;
}

std::string SystemText(int error) {
  switch (error) {
    case ENOSPC: return "Il n'y a plus de place sur le disque.";
    case EDQUOT: return "Le quota de disque est d\xE9pass\xE9.";
    case EACCES:
    case EPERM: return "Acc\xE8s refus\xE9.";
    case EROFS: return "Le disque est en lecture seule.";
    case ENOENT: return "Le dossier n'existe pas.";
    case ENOTDIR: return "Un \xE9l\xE9ment du chemin n'est pas un dossier.";
    case EISDIR: return "Un dossier porte ce nom.";
    case EIO:
      return "Erreur d'entr\xE9"
             "e-sortie.";
    case EMFILE:
    case ENFILE: return "Trop de fichiers ouverts.";
    default: return "Erreur syst\xE8me " + std::to_string(error) + ".";
  }
}

// DiskErrorKind drops the text from the first double quote to the last, so SystemText's phrases
// must contain none.
std::string CannotCreate(const std::string& path, int error) {
  return "Impossible de cr\xE9"
         "er le fichier \"" +
         path + "\". " + SystemText(error);
}

std::string CannotWrite(const std::string& path, int error) {
  return "Impossible d'\xE9"
         "crire le fichier \"" +
         path + "\". " + SystemText(error);
}

}  // namespace qfb
