#pragma once
// One SQLite file of ours (what was read, the archive): opened only when it
// is a regular file; one that is not a database of ours, or is damaged, is
// renamed aside (path + ".damaged-YYYYMMDD-HHMMSS") and a new one started,
// unless another connection uses it. When even that fails the file stays
// closed and its owner reads nothing and writes nothing. The first reason
// anything was lost is kept, in French.
//
// The file is never opened by anything but SQLite: closing any descriptor
// of it would drop the locks SQLite holds on it for the whole process. A
// writer that closes it last leaves it in rollback mode, so that a reader
// opening it alone writes nothing at all.
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qfb {

enum class TSqliteMode {
  kChecked,    // written; its integrity checked at every opening
  kUnchecked,  // written; checked only when asked (Check)
  kReadOnly,   // read, never written nor set aside; no schema run
};

class TSqliteFile final {
 public:
  // schema: run once in a transaction with the version; prepare: prepares
  // the owner's statements (an SQLite result code); finalize: frees them,
  // before every close. A file of a version from oldestVersion on (0: only
  // this version) is brought to this one by the schema, which must only
  // add to it.
  TSqliteFile(std::string path, int version, std::string schema,
              std::function<int(sqlite3*)> prepare, std::function<void()> finalize,
              int oldestVersion = 0, TSqliteMode mode = TSqliteMode::kChecked);
  ~TSqliteFile();
  TSqliteFile(const TSqliteFile&) = delete;
  TSqliteFile& operator=(const TSqliteFile&) = delete;

  sqlite3* Db() const { return Db_; }
  bool IsOpen() const { return Db_ != nullptr; }
  const std::string& Path() const { return Path_; }
  // Where a damaged file went at opening; empty when none was.
  const std::string& SetAsideAs() const { return SetAside_; }
  // Given once, empty afterwards and while nothing was lost.
  std::string TakeFailure();
  // Why the last thing that failed did, however often; empty afterwards.
  std::string TakeLastFailure();
  // A result code of Db(): the system's errno of its last failure tells a
  // full disk from another failure.
  void NoteFailure(int code);
  void NoteFailure(std::string why);
  // Read-only: there is no such file (nothing was written yet).
  bool Missing() const { return Missing_; }
  // SQLite found the file damaged since it was opened.
  bool SawDamage() const { return SawDamage_; }

  // The integrity check, off the opening for a kUnchecked file. A damaged
  // file is set aside and a new one opened when no other connection uses
  // it (SetAsideAs() then says where it went).
  enum class TCheck { kHealthy, kSetAside, kDamagedInUse, kNotDone };
  TCheck Check();

  bool Run(const char* sql);
  bool Step(sqlite3_stmt* s);  // one statement to its end, then reset
  bool Begin();
  bool Commit(bool ok);

 private:
  enum class TOpen { Ok, Damaged, Failed };
  TOpen TryOpen();
  TOpen OpenReadOnly();
  void Close();
  // With the file locked for this connection alone; false when another
  // connection uses it, or the rename failed.
  bool SetAside();
  bool RenameAside();

  std::string Path_;
  int Version_;
  int OldestVersion_;
  TSqliteMode Mode_;
  std::string Schema_;
  std::function<int(sqlite3*)> Prepare_;
  std::function<void()> Finalize_;
  std::string SetAside_;
  std::string Failure_;
  std::string LastFailure_;
  bool FailureTaken_ = false;
  bool Missing_ = false;
  bool Opened_ = false;  // ours, healthy as far as known, written
  bool SawDamage_ = false;
  sqlite3* Db_ = nullptr;
};

void BindText(sqlite3_stmt* s, int i, const std::string& v);
// Column i of the row as bytes, NULs included; empty for NULL.
std::string ColumnText(sqlite3_stmt* s, int i);
// Column i of the row as the bytes SQLite holds, until the next step.
std::string_view ColumnBlob(sqlite3_stmt* s, int i);
// Why SQLite failed, in French; err is the system's errno (0: unknown).
std::string SqliteReason(int code, int err = 0);
// Only these mean the file itself is damaged.
bool IsDamageCode(int code);

// The name a damaged file is given: path + ".damaged-YYYYMMDD-HHMMSS" for
// the local time t (seconds since the epoch).
std::string DamagedName(const std::string& path, long long t);

}  // namespace qfb
