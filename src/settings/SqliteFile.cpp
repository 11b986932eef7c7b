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

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT ||
         code == SQLITE_SCHEMA || code == SQLITE_ERROR || code == SQLITE_MISMATCH;
}

// SQLite opens its files itself, and reading a pipe it opened for reading
// and writing waits for ever. The file and its journals are looked at
// first (opened without blocking, checked on the descriptor): anything but
// a regular file is refused; a missing one SQLite makes. Empty when all is
// well.
std::string WhyNotAFile(const std::string& path) {
  for (const char* side : {"", "-wal", "-shm", "-journal"}) {
    const int fd = open((path + side).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // made when needed
      if (errno == EACCES || errno == EPERM) return "l'acc\xE8s au fichier est refus\xE9";
      if (errno == ELOOP) return "le lien symbolique ne m\xE8ne nulle part";
      return "le fichier ne peut pas \xEAtre ouvert";
    }
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0;
    close(fd);
    if (!ok) return "le fichier ne peut pas \xEAtre lu";
    // The file itself is named by the message; a journal is named here.
    const std::string name = "\xAB " + fs::path(path + side).filename().string() + " \xBB ";
    if (S_ISDIR(st.st_mode)) return (*side ? name : "c'") + "est un dossier";
    if (!S_ISREG(st.st_mode)) return (*side ? name : "ce ") + "n'est pas un fichier ordinaire";
  }
  return {};
}

std::string ReasonOf(int code) {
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
      return "erreur d'entr\xE9"
             "e-sortie sur le disque";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "le fichier est occup\xE9 par un autre programme";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return "le fichier est endommag\xE9";
    default: return "erreur SQLite " + std::to_string(code);
  }
}

}  // namespace

void BindText(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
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
                         int oldestVersion)
    : Path_(std::move(path)),
      Version_(version),
      OldestVersion_(oldestVersion > 0 ? oldestVersion : version),
      Schema_(std::move(schema)),
      Prepare_(std::move(prepare)),
      Finalize_(std::move(finalize)) {
  if (std::string why = WhyNotAFile(Path_); !why.empty()) {
    NoteFailure(std::move(why));
    return;
  }
  const TOpen first = TryOpen();
  if (first != TOpen::Damaged) return;
  SetAside();
  TryOpen();
  if (!Db_) NoteFailure("le fichier est endommag\xE9 et n'a pas pu \xEAtre mis de c\xF4t\xE9");
}

TSqliteFile::~TSqliteFile() { Close(); }

void TSqliteFile::NoteFailure(std::string why) {
  LastFailure_ = why;
  if (Failure_.empty()) Failure_ = std::move(why);
}

void TSqliteFile::NoteFailure(int code) { NoteFailure(ReasonOf(code)); }

std::string TSqliteFile::TakeFailure() {
  if (FailureTaken_ || Failure_.empty()) return {};
  FailureTaken_ = true;
  return Failure_;
}

std::string TSqliteFile::TakeLastFailure() { return std::exchange(LastFailure_, std::string()); }

void TSqliteFile::Close() {
  if (Finalize_) Finalize_();
  if (Db_) sqlite3_close(Db_);
  Db_ = nullptr;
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
  sqlite3_stmt* s = nullptr;
  int version = -1;
  int rc = sqlite3_prepare_v2(Db_, "PRAGMA user_version", -1, &s, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) version = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW) {
    Close();
    if (IsDamage(rc)) return TOpen::Damaged;
    NoteFailure(rc);
    return TOpen::Failed;
  }

  bool healthy = false;
  rc = sqlite3_prepare_v2(Db_, "PRAGMA quick_check", -1, &s, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    healthy = text && std::string(text) == "ok";
  }
  sqlite3_finalize(s);
  if (!healthy) {
    Close();
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return TOpen::Damaged;
    NoteFailure(rc);
    return TOpen::Failed;
  }

  // A database, but maybe not ours: a version we cannot bring up to date,
  // or tables without our mark, is treated as damage.
  int tables = -1;
  if (sqlite3_prepare_v2(Db_, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    tables = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  const bool known = version >= OldestVersion_ && version <= Version_;
  if (!known && !(version == 0 && tables == 0)) {
    Close();
    return TOpen::Damaged;
  }

  sqlite3_db_config(Db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  rc = sqlite3_prepare_v2(Db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc != SQLITE_ROW) {
    NoteFailure(rc);
    Close();
    return TOpen::Failed;
  }
  // Commits in WAL mode need no sync with NORMAL: a crash may lose the
  // last writes, never the file.
  Run("PRAGMA synchronous=NORMAL");
  const std::string create = std::string("BEGIN IMMEDIATE;") + Schema_ +
                             "PRAGMA user_version=" + std::to_string(Version_) + ";COMMIT;";
  char* error = nullptr;
  rc = sqlite3_exec(Db_, create.c_str(), nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc == SQLITE_OK && Prepare_) rc = Prepare_(Db_);
  if (rc != SQLITE_OK) {
    Close();
    if (IsDamage(rc)) return TOpen::Damaged;
    NoteFailure(rc);
    return TOpen::Failed;
  }
  return TOpen::Ok;
}

void TSqliteFile::SetAside() {
  std::error_code ec;
  std::string target = DamagedName(Path_, static_cast<long long>(std::time(nullptr)));
  for (int n = 2; fs::exists(target, ec); ++n)
    target =
        DamagedName(Path_, static_cast<long long>(std::time(nullptr))) + "-" + std::to_string(n);
  fs::rename(Path_, target, ec);
  if (ec) return;
  SetAside_ = target;
  // Its journal belongs to it: left in place it would be replayed into the
  // new file.
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (fs::exists(Path_ + side, ec)) fs::rename(Path_ + side, target + side, ec);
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
