#include "settings/SeenStore.h"

#include <sqlite3.h>

namespace qfb {

namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS forum("
    " code TEXT PRIMARY KEY NOT NULL, baseline REAL NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS seen("
    " code TEXT NOT NULL, topic TEXT NOT NULL, date REAL NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY(code, topic)) WITHOUT ROWID;";

}  // namespace

TSeenStore::TSeenStore(std::string path)
    : File_(
          std::move(path), kSchemaVersion, kSchema, [this](sqlite3* db) { return Prepare(db); },
          [this] { Finalize(); }) {}

TSeenStore::~TSeenStore() = default;

int TSeenStore::Prepare(sqlite3* db) {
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
  int rc = SQLITE_OK;
  for (const auto& st : statements) {
    if (rc != SQLITE_OK) break;
    rc = sqlite3_prepare_v3(db, st.Sql, -1, SQLITE_PREPARE_PERSISTENT, st.Stmt, nullptr);
  }
  return rc;
}

void TSeenStore::Finalize() {
  for (sqlite3_stmt** s : {&GetBaseline_, &PutBaseline_, &GetMarks_, &PutMark_, &DropOlder_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

std::optional<TDateTime> TSeenStore::Baseline(const std::string& forum) {
  if (!File_.IsOpen()) return std::nullopt;
  BindText(GetBaseline_, 1, forum);
  std::optional<TDateTime> out;
  if (sqlite3_step(GetBaseline_) == SQLITE_ROW) out = sqlite3_column_double(GetBaseline_, 0);
  sqlite3_reset(GetBaseline_);
  sqlite3_clear_bindings(GetBaseline_);
  return out;
}

bool TSeenStore::SetBaseline(const std::string& forum, TDateTime upTo) {
  if (!File_.IsOpen() || !File_.Begin()) return false;
  BindText(PutBaseline_, 1, forum);
  sqlite3_bind_double(PutBaseline_, 2, upTo);
  return File_.Commit(File_.Step(PutBaseline_));
}

TSeenMarks TSeenStore::Marks(const std::string& forum) {
  TSeenMarks out;
  if (!File_.IsOpen()) return out;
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
  if (!File_.IsOpen() || !File_.Begin()) return false;
  BindText(PutMark_, 1, forum);
  BindText(PutMark_, 2, topic);
  sqlite3_bind_double(PutMark_, 3, mark.Date);
  sqlite3_bind_int(PutMark_, 4, mark.Count);
  return File_.Commit(File_.Step(PutMark_));
}

bool TSeenStore::MarkForumRead(const std::string& forum, TDateTime upTo) {
  if (!File_.IsOpen() || !File_.Begin()) return false;
  BindText(PutBaseline_, 1, forum);
  sqlite3_bind_double(PutBaseline_, 2, upTo);
  bool ok = File_.Step(PutBaseline_);
  if (ok) {
    BindText(DropOlder_, 1, forum);
    sqlite3_bind_double(DropOlder_, 2, upTo);
    ok = File_.Step(DropOlder_);
  }
  return File_.Commit(ok);
}

}  // namespace qfb
