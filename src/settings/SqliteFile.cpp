#include "settings/SqliteFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <utility>

namespace fs = std::filesystem;

namespace qfb {

namespace {

// SQLite opens its files itself, and reading a pipe it opened for reading
// and writing waits for ever. The file and its journals are looked at
// first by their names only (lstat, stat, access): opening and closing one
// would drop every lock SQLite holds on it in this process. Anything but a
// regular file is refused; a missing one SQLite makes. Empty when all is
// well.
std::string WhyNotAFile(const std::string& path) {
  for (const char* side : {"", "-wal", "-shm", "-journal"}) {
    const std::string name = path + side;
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
      const int err = errno;
      struct stat link {};
      if (err == ENOENT && lstat(name.c_str(), &link) == 0)
        return "le lien symbolique ne m\xE8ne nulle part";
      if (err == ENOENT) continue;  // made when needed
      if (err == EACCES || err == EPERM) return "l'acc\xE8s au fichier est refus\xE9";
      if (err == ELOOP) return "le lien symbolique ne m\xE8ne nulle part";
      return "le fichier ne peut pas \xEAtre lu";
    }
    // The file itself is named by the message; a journal is named here.
    const std::string named = "\xAB " + fs::path(name).filename().string() + " \xBB ";
    if (S_ISDIR(st.st_mode)) return (*side ? named : "c'") + "est un dossier";
    if (!S_ISREG(st.st_mode)) return (*side ? named : "ce ") + "n'est pas un fichier ordinaire";
    if (access(name.c_str(), R_OK) != 0 && (errno == EACCES || errno == EPERM))
      return "l'acc\xE8s au fichier est refus\xE9";
  }
  return {};
}

std::string Step1(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) out = ColumnText(s, 0);
  sqlite3_finalize(s);
  return out;
}

}  // namespace

bool IsDamageCode(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

std::string SqliteReason(int code, int err) {
  if (err == ENOSPC || err == EDQUOT) return "le disque est plein";
  switch (code & 0xFF) {
    case SQLITE_FULL: return "le disque est plein";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "l'\xE9"
             "criture y est refus\xE9"
             "e";
    case SQLITE_CANTOPEN: return "le fichier ne peut pas \xEAtre ouvert ni cr\xE9\xE9";
    case SQLITE_IOERR:
      if (err == EROFS)
        return "le disque n'accepte pas l'\xE9"
               "criture";
      if (err == EACCES || err == EPERM) return "l'acc\xE8s au fichier est refus\xE9";
      return "erreur d'entr\xE9"
             "e-sortie sur le disque";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "le fichier est occup\xE9 par un autre programme";
    case SQLITE_PROTOCOL: return "le fichier n'a pas pu \xEAtre verrouill\xE9";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return "le fichier est endommag\xE9";
    case SQLITE_NOMEM: return "la m\xE9moire manque";
    case SQLITE_TOOBIG:
      return "la discussion est trop grande pour y \xEAtre enregistr\xE9"
             "e";
    case SQLITE_NOLFS: return "le fichier est trop grand pour ce disque";
    case SQLITE_INTERRUPT: return "l'op\xE9ration a \xE9t\xE9 interrompue";
    case SQLITE_ABORT:
      return "l'op\xE9ration a \xE9t\xE9 abandonn\xE9"
             "e";
    case SQLITE_CONSTRAINT:
      return "une donn\xE9"
             "e existe d\xE9j\xE0 dans le fichier";
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
    case SQLITE_ERROR: return "le fichier n'a pas la forme attendue";
    default:
      return "le fichier n'a pas pu \xEAtre lu ni \xE9"
             "crit";
  }
}

void BindText(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

std::string_view ColumnBlob(sqlite3_stmt* s, int i) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
  return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
}

std::string DamagedName(const std::string& path, long long t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return path + ".damaged-" + stamp;
}

TSqliteFile::TSqliteFile(std::string path, int version, std::string schema,
                         std::function<int(sqlite3*)> prepare, std::function<void()> finalize,
                         int oldestVersion, TSqliteMode mode)
    : Path_(std::move(path)),
      Version_(version),
      OldestVersion_(oldestVersion > 0 ? oldestVersion : version),
      Mode_(mode),
      Schema_(std::move(schema)),
      Prepare_(std::move(prepare)),
      Finalize_(std::move(finalize)) {
  if (std::string why = WhyNotAFile(Path_); !why.empty()) {
    NoteFailure(std::move(why));
    return;
  }
  if (Mode_ == TSqliteMode::kReadOnly) {
    OpenReadOnly();
    return;
  }
  const TOpen first = TryOpen();
  if (first != TOpen::Damaged) return;
  if (!SetAside()) {
    Close();
    return;
  }
  Close();
  TryOpen();
  if (!Db_) NoteFailure("le fichier est endommag\xE9 et n'a pas pu \xEAtre mis de c\xF4t\xE9");
}

TSqliteFile::~TSqliteFile() { Close(); }

void TSqliteFile::NoteFailure(std::string why) {
  LastFailure_ = why;
  if (Failure_.empty()) Failure_ = std::move(why);
}

void TSqliteFile::NoteFailure(int code) {
  if (IsDamageCode(code)) SawDamage_ = true;
  NoteFailure(SqliteReason(code, Db_ ? sqlite3_system_errno(Db_) : 0));
}

std::string TSqliteFile::TakeFailure() {
  if (FailureTaken_ || Failure_.empty()) return {};
  FailureTaken_ = true;
  return Failure_;
}

std::string TSqliteFile::TakeLastFailure() { return std::exchange(LastFailure_, std::string()); }

void TSqliteFile::Close() {
  if (Finalize_) Finalize_();
  if (!Db_) return;
  if (Mode_ != TSqliteMode::kReadOnly && Opened_) {
    // Left in rollback mode by the last connection, the file is read by
    // the next one alone without a journal or shared memory made for it.
    // Another connection still there keeps it as it is, at once.
    sqlite3_busy_timeout(Db_, 0);
    sqlite3_exec(Db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  }
  sqlite3_close(Db_);
  Db_ = nullptr;
  Opened_ = false;
}

TSqliteFile::TOpen TSqliteFile::OpenReadOnly() {
  struct stat st {};
  if (stat(Path_.c_str(), &st) != 0 || st.st_size == 0) {
    Missing_ = true;
    return TOpen::Failed;
  }
  if (const int rc = sqlite3_open_v2(Path_.c_str(), &Db_, SQLITE_OPEN_READONLY, nullptr);
      rc != SQLITE_OK) {
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  sqlite3_extended_result_codes(Db_, 0);
  sqlite3_busy_timeout(Db_, 2000);
  sqlite3_db_config(Db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  int rc = SQLITE_OK;
  const std::string version = Step1(Db_, "PRAGMA user_version", rc);
  if (rc != SQLITE_ROW) {
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  const int v = std::atoi(version.c_str());
  if (v == 0 && Step1(Db_, "SELECT count(*) FROM sqlite_master", rc) == "0") {
    Missing_ = true;  // made, nothing written yet
    Close();
    return TOpen::Failed;
  }
  if (v < OldestVersion_ || v > Version_) {
    NoteFailure("le fichier n'est pas de la version attendue");
    Close();
    return TOpen::Failed;
  }
  if (Prepare_ && (rc = Prepare_(Db_)) != SQLITE_OK) {
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  return TOpen::Ok;
}

TSqliteFile::TOpen TSqliteFile::TryOpen() {
  if (const int rc =
          sqlite3_open_v2(Path_.c_str(), &Db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      rc != SQLITE_OK) {
    NoteFailure(rc);
    Close();  // a folder that cannot be written: not the file's fault
    return TOpen::Failed;
  }
  sqlite3_extended_result_codes(Db_, 0);
  sqlite3_busy_timeout(Db_, 2000);  // another reader on another display
  // Until the file is known to be healthy, closing it must not fold its
  // journal into it.
  sqlite3_db_config(Db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Nothing is written before the file is known to be ours: a file set
  // aside keeps the bytes it had. The first read tells a database from
  // anything else.
  int rc = SQLITE_OK;
  const std::string version = Step1(Db_, "PRAGMA user_version", rc);
  if (rc != SQLITE_ROW) {
    if (IsDamageCode(rc)) return TOpen::Damaged;
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }

  if (Mode_ == TSqliteMode::kChecked) {
    const std::string verdict = Step1(Db_, "PRAGMA quick_check", rc);
    if (rc == SQLITE_ROW && verdict != "ok") return TOpen::Damaged;
    if (rc != SQLITE_ROW) {
      if (IsDamageCode(rc)) return TOpen::Damaged;
      NoteFailure(rc);
      Close();
      return TOpen::Failed;
    }
  }

  // A database, but maybe not ours: a version we cannot bring up to date,
  // or tables without our mark, is set aside as a damaged one is.
  const int v = std::atoi(version.c_str());
  const std::string tables = Step1(Db_, "SELECT count(*) FROM sqlite_master", rc);
  if (rc != SQLITE_ROW) {
    if (IsDamageCode(rc)) return TOpen::Damaged;
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  const bool known = v >= OldestVersion_ && v <= Version_;
  if (!known && !(v == 0 && tables == "0")) return TOpen::Damaged;

  sqlite3_db_config(Db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  Step1(Db_, "PRAGMA journal_mode=WAL", rc);
  if (rc != SQLITE_ROW) {
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  // Commits in WAL mode need no sync with NORMAL: a crash may lose the
  // last writes, never the file.
  Run("PRAGMA synchronous=NORMAL");
  rc = SQLITE_OK;
  // The schema only adds what is missing: a file of this version takes no
  // write at all.
  if (v != Version_) {
    const std::string create = std::string("BEGIN IMMEDIATE;") + Schema_ +
                               "PRAGMA user_version=" + std::to_string(Version_) + ";COMMIT;";
    rc = sqlite3_exec(Db_, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Run("ROLLBACK");
  }
  if (rc == SQLITE_OK && Prepare_) rc = Prepare_(Db_);
  if (rc != SQLITE_OK) {
    if (IsDamageCode(rc)) return TOpen::Damaged;
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  Opened_ = true;
  return TOpen::Ok;
}

TSqliteFile::TCheck TSqliteFile::Check() {
  if (!Db_) return TCheck::kNotDone;
  int rc = SQLITE_OK;
  const std::string verdict = Step1(Db_, "PRAGMA quick_check", rc);
  if (rc == SQLITE_ROW && verdict == "ok") return TCheck::kHealthy;
  if (rc != SQLITE_ROW && !IsDamageCode(rc)) return TCheck::kNotDone;  // interrupted, busy
  SawDamage_ = true;
  if (!SetAside()) {
    NoteFailure(
        "le fichier est endommag\xE9 ; il sera mis de c\xF4t\xE9 quand aucun autre "
        "programme ne s'en servira");
    return TCheck::kDamagedInUse;
  }
  // The old connection's journal went with the file: it must not fold it
  // anywhere.
  sqlite3_db_config(Db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  Opened_ = false;
  Close();
  SawDamage_ = false;  // that file is gone
  TryOpen();
  if (!Db_) NoteFailure("le fichier est endommag\xE9 et n'a pas pu \xEAtre remplac\xE9");
  return TCheck::kSetAside;
}

bool TSqliteFile::SetAside() {
  // Only with the file to this connection alone: any other, in this
  // process or another, holds at least a shared lock on it, and renaming
  // the file under it would split the archive in two.
  sqlite3_file* file = nullptr;
  if (!Db_ || sqlite3_file_control(Db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      !file || !file->pMethods) {
    NoteFailure("le fichier est endommag\xE9 et n'a pas pu \xEAtre mis de c\xF4t\xE9");
    return false;
  }
  if (Finalize_) Finalize_();  // statements keep no read open
  Run("ROLLBACK");
  bool alone = file->pMethods->xLock(file, SQLITE_LOCK_SHARED) == SQLITE_OK;
  if (alone) alone = file->pMethods->xLock(file, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK;
  bool moved = false;
  if (alone) moved = RenameAside();
  file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
  if (!alone)
    NoteFailure("le fichier est endommag\xE9 mais un autre programme s'en sert encore");
  else if (!moved)
    NoteFailure("le fichier est endommag\xE9 et n'a pas pu \xEAtre mis de c\xF4t\xE9");
  return moved;
}

bool TSqliteFile::RenameAside() {
  std::error_code ec;
  std::string target = DamagedName(Path_, static_cast<long long>(std::time(nullptr)));
  for (int n = 2; fs::exists(target, ec); ++n)
    target =
        DamagedName(Path_, static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
  fs::rename(Path_, target, ec);
  if (ec) return false;
  SetAside_ = target;
  // Its journal belongs to it: left in place it would be replayed into the
  // new file.
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (fs::exists(Path_ + side, ec)) fs::rename(Path_ + side, target + side, ec);
  return true;
}

bool TSqliteFile::Run(const char* sql) {
  return Db_ && sqlite3_exec(Db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TSqliteFile::Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  NoteFailure(rc);
  return false;
}

bool TSqliteFile::Begin() {
  if (Run("BEGIN IMMEDIATE")) return true;
  NoteFailure(sqlite3_errcode(Db_));
  return false;
}

bool TSqliteFile::Commit(bool ok) {
  if (ok && Run("COMMIT")) return true;
  if (ok) NoteFailure(sqlite3_errcode(Db_));
  Run("ROLLBACK");
  return false;
}

}  // namespace qfb
