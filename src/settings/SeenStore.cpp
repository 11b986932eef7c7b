#include "settings/SeenStore.h"

#include <sqlite3.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qfb {

namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS forum("
    " code TEXT PRIMARY KEY NOT NULL, baseline REAL NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS seen("
    " code TEXT NOT NULL, topic TEXT NOT NULL, date REAL NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY(code, topic)) WITHOUT ROWID;";

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_FORMAT ||
         code == SQLITE_SCHEMA || code == SQLITE_ERROR || code == SQLITE_MISMATCH;
}

void BindText(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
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
    case SQLITE_AUTH: return "l'\xE9" "criture y est refus\xE9" "e";
    case SQLITE_CANTOPEN: return "le fichier ne peut pas \xEAtre ouvert ni cr\xE9\xE9";
    case SQLITE_IOERR: return "erreur d'entr\xE9" "e-sortie sur le disque";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "le fichier est occup\xE9 par un autre programme";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return "le fichier est endommag\xE9";
    default: return "erreur SQLite " + std::to_string(code);
  }
}

}  // namespace

std::string DamagedName(const std::string& path, long long t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return path + ".damaged-" + stamp;
}

TSeenStore::TSeenStore(std::string path) : Path_(std::move(path)) {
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

void TSeenStore::NoteFailure(std::string why) {
  if (Failure_.empty()) Failure_ = std::move(why);
}

void TSeenStore::NoteFailure(int code) { NoteFailure(ReasonOf(code)); }

std::string TSeenStore::TakeFailure() {
  if (FailureTaken_ || Failure_.empty()) return {};
  FailureTaken_ = true;
  return Failure_;
}

TSeenStore::~TSeenStore() { Close(); }

void TSeenStore::Close() {
  for (sqlite3_stmt** s : {&GetBaseline_, &PutBaseline_, &GetMarks_, &PutMark_, &DropOlder_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (Db_) sqlite3_close(Db_);
  Db_ = nullptr;
}

TSeenStore::TOpen TSeenStore::TryOpen() {
  if (const int rc = sqlite3_open_v2(Path_.c_str(), &Db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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

  // A database, but maybe not ours: another version, or tables without our
  // mark, is treated as damage.
  int tables = -1;
  if (sqlite3_prepare_v2(Db_, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    tables = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  if (version != kSchemaVersion && !(version == 0 && tables == 0)) {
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
  // last marks, never the file.
  Run("PRAGMA synchronous=NORMAL");
  const std::string create = std::string("BEGIN IMMEDIATE;") + kSchema +
                             "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
  char* error = nullptr;
  rc = sqlite3_exec(Db_, create.c_str(), nullptr, nullptr, &error);
  sqlite3_free(error);
  const struct {
    sqlite3_stmt** Stmt;
    const char* Sql;
  } statements[] = {
      {&GetBaseline_, "SELECT baseline FROM forum WHERE code=?1"},
      {&PutBaseline_,
       "INSERT INTO forum(code, baseline) VALUES(?1, ?2)"
       " ON CONFLICT(code) DO UPDATE SET baseline=excluded.baseline"},
      {&GetMarks_, "SELECT topic, date, count FROM seen WHERE code=?1"},
      {&PutMark_,
       "INSERT INTO seen(code, topic, date, count) VALUES(?1, ?2, ?3, ?4)"
       " ON CONFLICT(code, topic) DO UPDATE SET date=excluded.date, count=excluded.count"},
      {&DropOlder_, "DELETE FROM seen WHERE code=?1 AND date<?2"},
  };
  for (const auto& st : statements) {
    if (rc != SQLITE_OK) break;
    rc = sqlite3_prepare_v3(Db_, st.Sql, -1, SQLITE_PREPARE_PERSISTENT, st.Stmt, nullptr);
  }
  if (rc != SQLITE_OK) {
    Close();
    if (IsDamage(rc)) return TOpen::Damaged;
    NoteFailure(rc);
    return TOpen::Failed;
  }
  return TOpen::Ok;
}

void TSeenStore::SetAside() {
  std::error_code ec;
  std::string target = DamagedName(Path_, static_cast<long long>(std::time(nullptr)));
  for (int n = 2; fs::exists(target, ec); ++n)
    target = DamagedName(Path_, static_cast<long long>(std::time(nullptr))) + "-" +
             std::to_string(n);
  fs::rename(Path_, target, ec);
  if (ec) return;
  SetAside_ = target;
  // Its journal belongs to it: left in place it would be replayed into the
  // new file.
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (fs::exists(Path_ + side, ec)) fs::rename(Path_ + side, target + side, ec);
}

bool TSeenStore::Run(const char* sql) {
  return Db_ && sqlite3_exec(Db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TSeenStore::Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  NoteFailure(rc);
  return false;
}

bool TSeenStore::Begin() {
  if (Run("BEGIN IMMEDIATE")) return true;
  NoteFailure(sqlite3_errcode(Db_));
  return false;
}

bool TSeenStore::Commit(bool ok) {
  if (ok && Run("COMMIT")) return true;
  if (ok) NoteFailure(sqlite3_errcode(Db_));
  Run("ROLLBACK");
  return false;
}

std::optional<TDateTime> TSeenStore::Baseline(const std::string& forum) {
  if (!Db_) return std::nullopt;
  BindText(GetBaseline_, 1, forum);
  std::optional<TDateTime> out;
  if (sqlite3_step(GetBaseline_) == SQLITE_ROW) out = sqlite3_column_double(GetBaseline_, 0);
  sqlite3_reset(GetBaseline_);
  sqlite3_clear_bindings(GetBaseline_);
  return out;
}

bool TSeenStore::SetBaseline(const std::string& forum, TDateTime upTo) {
  if (!Db_ || !Begin()) return false;
  BindText(PutBaseline_, 1, forum);
  sqlite3_bind_double(PutBaseline_, 2, upTo);
  return Commit(Step(PutBaseline_));
}

TSeenMarks TSeenStore::Marks(const std::string& forum) {
  TSeenMarks out;
  if (!Db_) return out;
  BindText(GetMarks_, 1, forum);
  while (sqlite3_step(GetMarks_) == SQLITE_ROW) {
    const auto* topic = reinterpret_cast<const char*>(sqlite3_column_text(GetMarks_, 0));
    const int length = sqlite3_column_bytes(GetMarks_, 0);
    TSeenMark m;
    m.Date = sqlite3_column_double(GetMarks_, 1);
    m.Count = sqlite3_column_int(GetMarks_, 2);
    out.emplace(std::string(topic ? topic : "", static_cast<size_t>(length)), m);
  }
  sqlite3_reset(GetMarks_);
  sqlite3_clear_bindings(GetMarks_);
  return out;
}

bool TSeenStore::Mark(const std::string& forum, const std::string& topic, const TSeenMark& mark) {
  if (!Db_ || !Begin()) return false;
  BindText(PutMark_, 1, forum);
  BindText(PutMark_, 2, topic);
  sqlite3_bind_double(PutMark_, 3, mark.Date);
  sqlite3_bind_int(PutMark_, 4, mark.Count);
  return Commit(Step(PutMark_));
}

bool TSeenStore::MarkForumRead(const std::string& forum, TDateTime upTo) {
  if (!Db_ || !Begin()) return false;
  BindText(PutBaseline_, 1, forum);
  sqlite3_bind_double(PutBaseline_, 2, upTo);
  bool ok = Step(PutBaseline_);
  if (ok) {
    BindText(DropOlder_, 1, forum);
    sqlite3_bind_double(DropOlder_, 2, upTo);
    ok = Step(DropOlder_);
  }
  return Commit(ok);
}

}  // namespace qfb
