#pragma once
// Every discussion shown, kept in an SQLite file beside the read marks with
// what the message panel needs to show it again, and indexed for search
// with FTS5 (accents and case folded). Its own file: emptying or losing the
// archive never touches the read marks. The text is kept once, deflated a
// few dozen messages together; the index reads it back through a view.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forum/Records.h"
#include "settings/SqliteFile.h"
#include "text/DateTime.h"

namespace qfb {

inline constexpr const char* kArchiveFileName = "Archive.db";
inline constexpr std::int64_t kDefaultArchiveLimit = 500LL * 1024 * 1024;
// The limit as the settings keep it, in megabytes, and its bounds.
inline constexpr int kDefaultArchiveLimitMb = 500;
inline constexpr int kMinArchiveLimitMb = 10;
inline constexpr int kMaxArchiveLimitMb = 100000;

// A discussion as it was archived.
struct TArchivedDisc {
  std::string Forum;
  std::string TopicId;
  std::string Title;
  TDateTime SavedAt = 0;
  std::vector<std::unique_ptr<TEnrContDisc>> Messages;  // in the order given
};

struct TArchiveQuery {
  std::string Words;                // as the user typed them (Windows-1252)
  std::string Forum;                // a forum code; empty: every forum
  std::string Author;               // whole, case and accents aside; empty: every author
  std::optional<TDateTime> From;    // messages at or after
  std::optional<TDateTime> Before;  // messages before
  int Limit = 200;
  int Offset = 0;
};

struct TArchiveHit {
  std::string Forum;
  std::string TopicId;
  std::string Title;  // the discussion's
  std::string Author;
  TDateTime Date = 0;
  int MessageIndex = 0;  // in the archived order, from 0
  // Around the words found; each (start, length) of Bold is a word found,
  // in bytes of Extract.
  std::string Extract;
  std::vector<std::pair<int, int>> Bold;
};

struct TArchiveResult {
  std::vector<TArchiveHit> Hits;  // newest first
  std::string Error;              // in French, when the query could not be run
  bool Interrupted = false;       // stopped for a newer search: nothing to show
  std::string Note;               // in French: the query was cut
  std::string NothingFound;       // in French: no hit, and which filter left none
};

// The user's words as an FTS5 query that FTS5 never rejects: words and
// "quoted phrases" are kept, a word ending with * is a prefix, all must be
// found; every other sign is a word's edge. Empty when nothing is left to
// look for. Each term is kept once, and only the first kMaxQueryWords
// (cut then says so). Input and output are UTF-8.
inline constexpr int kMaxQueryWords = 32;
std::string ArchiveMatchExpression(std::string_view words, bool* cut = nullptr);
// An author's name (Windows-1252) with case and accents folded as the
// index folds words: "Cédric" and "CEDRIC" are "cedric".
std::string FoldedName(std::string_view name);

// kRead: a search or a look at a copy; the file is opened read-only,
// nothing in it is written, and a missing one is an empty archive.
enum class TArchiveAccess { kWrite, kRead };

class TArchiveStore final {
 public:
  // A damaged file is set aside and the discussions that can still be read
  // of it are written into the new one (see Recovered).
  explicit TArchiveStore(std::string path, TArchiveAccess access = TArchiveAccess::kWrite);
  ~TArchiveStore();
  TArchiveStore(const TArchiveStore&) = delete;
  TArchiveStore& operator=(const TArchiveStore&) = delete;

  bool IsOpen() const { return File_.IsOpen(); }
  const std::string& Path() const { return File_.Path(); }
  const std::string& SetAsideAs() const { return File_.SetAsideAs(); }
  std::string TakeFailure() { return File_.TakeFailure(); }
  bool Missing() const { return File_.Missing(); }
  bool SawDamage() const { return File_.SawDamage(); }
  // Discussions taken back from a damaged file set aside; -1: none was.
  int Recovered() const { return Recovered_; }
  // The integrity check a run that did not end cleanly calls for; see
  // TSqliteFile::Check. What can be read of a damaged file is recovered.
  TSqliteFile::TCheck Check();
  // Why the last write failed (French); empty afterwards.
  std::string TakeLastFailure() { return File_.TakeLastFailure(); }

  // Keeps the discussion's messages, replacing any older copy of it; now is
  // when it was read.
  bool Put(const std::string& forum, const TEnrDisc& disc, TDateTime now);
  std::optional<TArchivedDisc> Load(const std::string& forum, const std::string& topicId);
  TArchiveResult Search(const TArchiveQuery& query);

  // Bytes the archive's content takes in its file.
  std::int64_t UsedBytes();
  // The discussions read longest ago go until the archive takes at most
  // limit bytes.
  bool Trim(std::int64_t limit);
  bool Clear();
  // One small step of the index's merging, kept out of the writes: true
  // while there is more to do.
  bool MergeStep();
  // From another thread: the write under way stops and is rolled back, and
  // nothing more is written.
  void Interrupt();

 private:
  struct TChunkCache;
  int Prepare(sqlite3* db);
  void Finalize();
  bool RemoveDisc(std::int64_t id);
  int RecoverFrom(const std::string& damaged);
  void Bind(const TArchiveQuery& query, const std::string& match);
  bool Finds(TArchiveQuery query, const std::string& match);
  std::string WhyNothing(const TArchiveQuery& query, const std::string& match);
  // The chunk's bytes as stored; nullopt when there is no such chunk.
  std::optional<std::string> ChunkData(std::int64_t chunk);

  sqlite3_stmt* FindDisc_ = nullptr;
  sqlite3_stmt* DiscChunks_ = nullptr;
  sqlite3_stmt* GetChunk_ = nullptr;
  sqlite3_stmt* NextChunk_ = nullptr;
  sqlite3_stmt* DropText_ = nullptr;
  sqlite3_stmt* DropMessage_ = nullptr;
  sqlite3_stmt* DropChunkMessages_ = nullptr;
  sqlite3_stmt* DropChunks_ = nullptr;
  sqlite3_stmt* DropDisc_ = nullptr;
  sqlite3_stmt* PutDisc_ = nullptr;
  sqlite3_stmt* PutMessage_ = nullptr;
  sqlite3_stmt* PutText_ = nullptr;
  sqlite3_stmt* PutChunk_ = nullptr;
  sqlite3_stmt* GetDisc_ = nullptr;
  sqlite3_stmt* Search_ = nullptr;
  sqlite3_stmt* Oldest_ = nullptr;
  sqlite3_stmt* FreeNumber_ = nullptr;
  int Recovered_ = -1;
  std::atomic<bool> Interrupted_{false};
  std::unique_ptr<TChunkCache> Cache_;  // before File_: its function uses it
  TSqliteFile File_;
};

}  // namespace qfb
