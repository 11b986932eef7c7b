/*
 * Keeps per-forum reading state in four SQLite tables, through statements prepared once and reused
 * by every call. File_ owns the connection: it calls Prepare while opening and Finalize before
 * closing, so the statements live exactly as long as the connection they belong to. Reads bind a
 * forum code, step through the rows, then reset the statement themselves. Writes go through Begin,
 * Step and Commit of File_, where Step does the reset and a false result makes Commit roll back.
 * While the file is not open, reads return empty results and writes return false.
 */
#include "settings/SeenStore.h"

#include <sqlite3.h>

namespace qfb {

namespace {

// 2 added the follow table, 3 the announced one; an older file gets them
// and keeps the rest.
constexpr int kSchemaVersion = 3;
constexpr int kOldestVersion = 1;

// The same script serves a new file and an older one: IF NOT EXISTS leaves present tables and
// their rows alone, so a changed column here would not reach a file that already has the table.
// The primary keys are also what the ON CONFLICT clauses below rely on.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS forum("
    " code TEXT PRIMARY KEY NOT NULL, baseline REAL NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS seen("
    " code TEXT NOT NULL, topic TEXT NOT NULL, date REAL NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY(code, topic)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS follow("
    " code TEXT NOT NULL, topic TEXT NOT NULL, state INTEGER NOT NULL,"
    " PRIMARY KEY(code, topic)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS announced("
    " code TEXT NOT NULL, topic TEXT NOT NULL, date REAL NOT NULL,"
    " PRIMARY KEY(code, topic)) WITHOUT ROWID;";

}  // namespace

// The constructor of File_ already runs the first lambda, and may run both again when a damaged
// file is replaced. They hold this, so the store must stay at its address.
TSeenStore::TSeenStore(std::string path)
    : File_(
          std::move(path), kSchemaVersion, kSchema, [this](sqlite3* db) { return Prepare(db); },
          [this] { Finalize(); }, kOldestVersion) {}

// File_ is declared last and so destroyed first: its closing calls Finalize while the statement
// pointers still exist.
TSeenStore::~TSeenStore() = default;

// Fills the statement members and returns the SQLite code by which File_ judges whether the
// opening succeeded. A statement added here must also be listed in Finalize, or it would keep the
// connection from closing.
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
      {&DropBaseline_, "DELETE FROM forum WHERE code=?1"},
      {&DropMarks_, "DELETE FROM seen WHERE code=?1"},
      {&GetFollows_, "SELECT topic, state FROM follow WHERE code=?1"},
      {&PutFollow_,
       "INSERT INTO follow(code, topic, state) VALUES(?1, ?2, ?3)"
       " ON CONFLICT(code, topic) DO UPDATE SET state=excluded.state"},
      {&DropFollow_, "DELETE FROM follow WHERE code=?1 AND topic=?2"},
      {&GetAnnounced_, "SELECT topic, date FROM announced WHERE code=?1"},
      {&PutAnnounced_,
       "INSERT INTO announced(code, topic, date) VALUES(?1, ?2, ?3)"
       " ON CONFLICT(code, topic) DO UPDATE SET date=max(date, excluded.date)"},
  };
  int rc = SQLITE_OK;
  for (const auto& st : statements) {
    // Stops at the first failure so that its code is the one returned; the later pointers stay
    // null.
    if (rc != SQLITE_OK) break;
    rc = sqlite3_prepare_v3(db, st.Sql, -1, SQLITE_PREPARE_PERSISTENT, st.Stmt, nullptr);
  }
  return rc;
}

// Can run twice in a row, as when a damaged file is set aside and then closed. Nulling each
// pointer makes the second pass harmless, since sqlite3_finalize ignores null.
void TSeenStore::Finalize() {
  for (sqlite3_stmt** s :
       {&GetBaseline_, &PutBaseline_, &GetMarks_, &PutMark_, &DropOlder_, &DropBaseline_,
        &DropMarks_, &GetFollows_, &PutFollow_, &DropFollow_, &GetAnnounced_, &PutAnnounced_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

std::optional<TDateTime> TSeenStore::Baseline(const std::string& forum) {
  if (!File_.IsOpen()) return std::nullopt;
  BindText(GetBaseline_, 1, forum);
  std::optional<TDateTime> out;
  if (sqlite3_step(GetBaseline_) == SQLITE_ROW) out = sqlite3_column_double(GetBaseline_, 0);
  // After a row the statement is still active; the reset ends its read and readies it for the next
  // call.
  sqlite3_reset(GetBaseline_);
  sqlite3_clear_bindings(GetBaseline_);
  return out;
}

bool TSeenStore::SetBaseline(const std::string& forum, TDateTime upTo) {
  if (!File_.IsOpen() || !File_.Begin()) return false;
  BindText(PutBaseline_, 1, forum);
  sqlite3_bind_double(PutBaseline_, 2, upTo);
  // Step's result decides between commit and rollback, and the value returned tells whether the
  // date was really stored.
  return File_.Commit(File_.Step(PutBaseline_));
}

TSeenMarks TSeenStore::Marks(const std::string& forum) {
  TSeenMarks out;
  if (!File_.IsOpen()) return out;
  BindText(GetMarks_, 1, forum);
  while (sqlite3_step(GetMarks_) == SQLITE_ROW) {
    TSeenMark m;
    m.Date = sqlite3_column_double(GetMarks_, 1);
    m.Count = sqlite3_column_int(GetMarks_, 2);
    // The primary key allows one row per topic within a forum, so emplace meets no duplicate.
    out.emplace(ColumnText(GetMarks_, 0), m);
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

// Both changes share one transaction, so a failure leaves the old baseline with the old marks. The
// comparison is strict: with upTo 100, a mark dated 90 goes while those dated 100 and 120 stay.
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

// Replaces rather than merges: all the forum's marks are deleted before the given ones are
// inserted, so a topic absent from marks ends with none. After a failed step the rest is skipped
// and Commit undoes what was done.
bool TSeenStore::RestoreForum(const std::string& forum, std::optional<TDateTime> baseline,
                              const TSeenMarks& marks) {
  if (!File_.IsOpen() || !File_.Begin()) return false;
  bool ok;
  if (baseline) {
    BindText(PutBaseline_, 1, forum);
    sqlite3_bind_double(PutBaseline_, 2, *baseline);
    ok = File_.Step(PutBaseline_);
  } else {
    BindText(DropBaseline_, 1, forum);
    // Deleting a baseline that is not there still counts as success.
    ok = File_.Step(DropBaseline_);
  }
  if (ok) {
    BindText(DropMarks_, 1, forum);
    ok = File_.Step(DropMarks_);
  }
  for (auto it = marks.begin(); ok && it != marks.end(); ++it) {
    BindText(PutMark_, 1, forum);
    BindText(PutMark_, 2, it->first);
    sqlite3_bind_double(PutMark_, 3, it->second.Date);
    sqlite3_bind_int(PutMark_, 4, it->second.Count);
    ok = File_.Step(PutMark_);
  }
  return File_.Commit(ok);
}

// Rows with an unknown state are left out of the result but stay in the table.
TFollows TSeenStore::Follows(const std::string& forum) {
  TFollows out;
  if (!File_.IsOpen()) return out;
  BindText(GetFollows_, 1, forum);
  while (sqlite3_step(GetFollows_) == SQLITE_ROW) {
    const int state = sqlite3_column_int(GetFollows_, 1);
    // A value of a later version is no choice of ours.
    if (state != static_cast<int>(TFollow::kFollowed) &&
        state != static_cast<int>(TFollow::kIgnored))
      continue;
    out.emplace(ColumnText(GetFollows_, 0), static_cast<TFollow>(state));
  }
  sqlite3_reset(GetFollows_);
  sqlite3_clear_bindings(GetFollows_);
  return out;
}

bool TSeenStore::SetFollow(const std::string& forum, const std::string& topic, TFollow follow) {
  if (!File_.IsOpen() || !File_.Begin()) return false;
  // No choice is stored as no row, so kNone deletes, and succeeds even when there was nothing to
  // delete.
  sqlite3_stmt* s = follow == TFollow::kNone ? DropFollow_ : PutFollow_;
  BindText(s, 1, forum);
  BindText(s, 2, topic);
  // The delete has only two parameters; the state exists only in the insert.
  if (follow != TFollow::kNone) sqlite3_bind_int(s, 3, static_cast<int>(follow));
  return File_.Commit(File_.Step(s));
}

TAnnounced TSeenStore::Announced(const std::string& forum) {
  TAnnounced out;
  if (!File_.IsOpen()) return out;
  BindText(GetAnnounced_, 1, forum);
  while (sqlite3_step(GetAnnounced_) == SQLITE_ROW)
    out.emplace(ColumnText(GetAnnounced_, 0), sqlite3_column_double(GetAnnounced_, 1));
  sqlite3_reset(GetAnnounced_);
  sqlite3_clear_bindings(GetAnnounced_);
  return out;
}

// The statement keeps the larger date: with 200 stored, a call with 150 leaves 200 and still
// returns true.
bool TSeenStore::SetAnnounced(const std::string& forum, const std::string& topic,
                              TDateTime newest) {
  if (!File_.IsOpen() || !File_.Begin()) return false;
  BindText(PutAnnounced_, 1, forum);
  BindText(PutAnnounced_, 2, topic);
  sqlite3_bind_double(PutAnnounced_, 3, newest);
  return File_.Commit(File_.Step(PutAnnounced_));
}

}  // namespace qfb
