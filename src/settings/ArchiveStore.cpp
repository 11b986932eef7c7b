#include "settings/ArchiveStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "settings/ArchiveRecord.h"
#include "text/Win1252.h"

namespace qfb {

namespace {

// 3: the text deflated in chunks of messages, read back by the index
// through a view.
constexpr int kSchemaVersion = 3;

// The messages of a discussion are kept together, a few dozen to a chunk:
// deflated one by one, forum messages (short, quoting each other) shrank
// only to about 0.8 of their size; together, to about 0.3.
constexpr int kChunkMessages = 32;

// The message table holds only what the search filters on, and where the
// message's text is; its number grows with its date. The index keeps no
// copy of the text: it reads it through message_text, which takes it out
// of its chunk. Its merging is left to MergeStep, between writes.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS discussion("
    " id INTEGER PRIMARY KEY, forum TEXT NOT NULL, topic TEXT NOT NULL, title TEXT NOT NULL,"
    " saved REAL NOT NULL, bytes INTEGER NOT NULL, chunk INTEGER NOT NULL,"
    " chunks INTEGER NOT NULL, UNIQUE(forum, topic));"
    "CREATE INDEX IF NOT EXISTS discussion_saved ON discussion(saved);"
    "CREATE TABLE IF NOT EXISTS chunk(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS message("
    " id INTEGER PRIMARY KEY, disc INTEGER NOT NULL, idx INTEGER NOT NULL,"
    " author TEXT NOT NULL, date REAL NOT NULL, chunk INTEGER NOT NULL, slot INTEGER NOT NULL);"
    "CREATE VIEW IF NOT EXISTS message_text AS"
    " SELECT m.id AS id, archive_text(c.data, m.slot, 0) AS title,"
    " archive_text(c.data, m.slot, 1) AS body FROM message m JOIN chunk c ON c.id = m.chunk;"
    "CREATE VIRTUAL TABLE IF NOT EXISTS message_fts USING fts5("
    " title, body, content='message_text', content_rowid='id', columnsize=0,"
    " tokenize='unicode61 remove_diacritics 2');"
    // One segment for a large discussion, and no merging inside a write.
    "INSERT INTO message_fts(message_fts, rank) VALUES('automerge', 0);"
    "INSERT INTO message_fts(message_fts, rank) VALUES('crisismerge', 32);"
    "INSERT INTO message_fts(message_fts, rank) VALUES('hashsize', 16777216);";

// The pages of merging done in one step: a few milliseconds.
constexpr int kMergePages = 64;

// The extract's marks around a word found: bytes that UTF-8 text never holds.
constexpr char kBoldOn = '\xFF';
constexpr char kBoldOff = '\xFE';

// A message's number grows with its date, so that the index hands the
// newest messages first and a search stops at its page of results instead
// of sorting every message found. Eight numbers a second, no more: the
// index stores the gaps between numbers, and wider gaps cost it bytes.
// Messages of the same second, or without a date, take the next free
// numbers.
std::int64_t DatedId(TDateTime date) {
  const double seconds = std::max(0.0, std::min(date, 2000000.0)) * 86400.0;
  return static_cast<std::int64_t>(seconds) << 3;
}

// The text of one message of a chunk, for the view the index reads: the
// last chunk inflated is kept, a search's extracts asking its messages in
// turn.
struct TChunkCacheData {
  std::string Blob;
  std::string Raw;
  std::vector<TChunkEntry> Entries;
};

void ArchiveText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* cache = static_cast<TChunkCacheData*>(sqlite3_user_data(ctx));
  const auto* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
  const std::string_view blob(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  if (blob != cache->Blob || cache->Blob.empty()) {
    cache->Blob.assign(blob);
    cache->Entries.clear();
    if (!UnpackChunk(cache->Blob, cache->Raw, cache->Entries)) cache->Entries.clear();
  }
  const std::int64_t slot = sqlite3_value_int64(argv[1]);
  if (slot < 0 || slot >= static_cast<std::int64_t>(cache->Entries.size())) {
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    return;
  }
  const TChunkEntry& e = cache->Entries[static_cast<std::size_t>(slot)];
  const std::string_view text = sqlite3_value_int(argv[2]) == 0 ? e.Title : e.Body;
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// archive_fold(author): the name as FoldedName gives it, to compare.
void ArchiveFold(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const std::string folded = FoldedName(
      FromUtf8(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])))));
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// The extract without its marks, and where they were.
void TakeMarks(std::string& extract, std::vector<std::pair<int, int>>& bold) {
  std::string plain;
  int start = -1;
  for (char c : extract) {
    if (c == kBoldOn) {
      start = static_cast<int>(plain.size());
    } else if (c == kBoldOff) {
      if (start >= 0) bold.emplace_back(start, static_cast<int>(plain.size()) - start);
      start = -1;
    } else {
      plain += c;
    }
  }
  extract = std::move(plain);
}

std::string SearchFailure(sqlite3* db, int rc) {
  return "La recherche n'a pas pu \xEAtre faite dans l'archive (" +
         SqliteReason(rc, sqlite3_system_errno(db)) + ").";
}

}  // namespace

struct TArchiveStore::TChunkCache : TChunkCacheData {};

TArchiveStore::TArchiveStore(std::string path, TArchiveAccess access)
    : Cache_(std::make_unique<TChunkCache>()),
      File_(
          std::move(path), kSchemaVersion, kSchema, [this](sqlite3* db) { return Prepare(db); },
          [this] { Finalize(); }, 0,
          access == TArchiveAccess::kRead ? TSqliteMode::kReadOnly : TSqliteMode::kUnchecked) {
  if (!File_.SetAsideAs().empty()) Recovered_ = RecoverFrom(File_.SetAsideAs());
}

TArchiveStore::~TArchiveStore() = default;

TSqliteFile::TCheck TArchiveStore::Check() {
  const TSqliteFile::TCheck verdict = File_.Check();
  if (verdict == TSqliteFile::TCheck::kSetAside) Recovered_ = RecoverFrom(File_.SetAsideAs());
  return verdict;
}

int TArchiveStore::Prepare(sqlite3* db) {
  // A discussion's messages land all over the message table (numbered by
  // date): with SQLite's 2 MB of cache, most of a large write went in
  // reading back pages it had just written.
  sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
  int rc = sqlite3_create_function_v2(db, "archive_text", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      static_cast<TChunkCacheData*>(Cache_.get()), ArchiveText,
                                      nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "archive_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, ArchiveFold, nullptr, nullptr, nullptr);
  const struct {
    sqlite3_stmt** Stmt;
    const char* Sql;
  } statements[] = {
      {&FindDisc_, "SELECT id FROM discussion WHERE forum=?1 AND topic=?2"},
      {&DiscChunks_, "SELECT chunk, chunks FROM discussion WHERE id=?1"},
      {&GetChunk_, "SELECT data FROM chunk WHERE id=?1"},
      {&NextChunk_, "SELECT coalesce(max(id), 0) + 1 FROM chunk"},
      {&DropText_,
       "INSERT INTO message_fts(message_fts, rowid, title, body) VALUES('delete', ?1, ?2, ?3)"},
      {&DropMessage_, "DELETE FROM message WHERE id=?1"},
      {&DropChunkMessages_, "DELETE FROM message WHERE chunk=?1"},
      {&DropChunks_, "DELETE FROM chunk WHERE id BETWEEN ?1 AND ?2"},
      {&DropDisc_, "DELETE FROM discussion WHERE id=?1"},
      {&PutDisc_,
       "INSERT INTO discussion(forum, topic, title, saved, bytes, chunk, chunks)"
       " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
      {&PutMessage_,
       "INSERT INTO message(id, disc, idx, author, date, chunk, slot)"
       " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
      {&PutText_, "INSERT INTO message_fts(rowid, title, body) VALUES(?1, ?2, ?3)"},
      {&PutChunk_, "INSERT INTO chunk(id, data) VALUES(?1, ?2)"},
      {&GetDisc_,
       "SELECT id, title, saved, chunk, chunks FROM discussion WHERE forum=?1 AND topic=?2"},
      // The index finds the messages; the filters only look at those.
      {&Search_,
       "SELECT d.forum, d.topic, d.title, m.author, m.date, m.idx,"
       " snippet(message_fts, -1, ?8, ?9, '\xE2\x80\xA6', 16)"
       " FROM message_fts JOIN message m ON m.id = message_fts.rowid"
       " JOIN discussion d ON d.id = m.disc"
       " WHERE message_fts MATCH ?1"
       " AND (?2 IS NULL OR d.forum = ?2)"
       " AND (?3 IS NULL OR archive_fold(m.author) = ?3)"
       " AND (?4 IS NULL OR m.date >= ?4)"
       " AND (?5 IS NULL OR m.date < ?5)"
       " ORDER BY message_fts.rowid DESC LIMIT ?6 OFFSET ?7"},
      {&Oldest_, "SELECT id, bytes FROM discussion ORDER BY saved LIMIT 1"},
      {&FreeNumber_,
       "SELECT m.id + 1 FROM message m WHERE m.id >= ?1"
       " AND NOT EXISTS(SELECT 1 FROM message n WHERE n.id = m.id + 1) ORDER BY m.id LIMIT 1"},
  };
  for (const auto& st : statements) {
    if (rc != SQLITE_OK) break;
    rc = sqlite3_prepare_v3(db, st.Sql, -1, SQLITE_PREPARE_PERSISTENT, st.Stmt, nullptr);
  }
  return rc;
}

void TArchiveStore::Finalize() {
  for (sqlite3_stmt** s :
       {&FindDisc_, &DiscChunks_, &GetChunk_, &NextChunk_, &DropText_, &DropMessage_,
        &DropChunkMessages_, &DropChunks_, &DropDisc_, &PutDisc_, &PutMessage_, &PutText_,
        &PutChunk_, &GetDisc_, &Search_, &Oldest_, &FreeNumber_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

std::optional<std::string> TArchiveStore::ChunkData(std::int64_t chunk) {
  std::optional<std::string> out;
  sqlite3_bind_int64(GetChunk_, 1, chunk);
  const int rc = sqlite3_step(GetChunk_);
  if (rc == SQLITE_ROW) out.emplace(ColumnBlob(GetChunk_, 0));
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) File_.NoteFailure(rc);
  sqlite3_reset(GetChunk_);
  sqlite3_clear_bindings(GetChunk_);
  return out;
}

bool TArchiveStore::RemoveDisc(std::int64_t id) {
  std::int64_t first = 0, count = 0;
  sqlite3_bind_int64(DiscChunks_, 1, id);
  if (sqlite3_step(DiscChunks_) == SQLITE_ROW) {
    first = sqlite3_column_int64(DiscChunks_, 0);
    count = sqlite3_column_int64(DiscChunks_, 1);
  }
  sqlite3_reset(DiscChunks_);
  sqlite3_clear_bindings(DiscChunks_);
  bool ok = true;
  for (std::int64_t c = first; ok && c < first + count; ++c) {
    std::string raw;
    std::vector<TChunkEntry> entries;
    if (!UnpackChunk(ChunkData(c), raw, entries)) {
      // Its words cannot be taken out of the index without them: its
      // messages go, and the join drops what the index still finds of them.
      sqlite3_bind_int64(DropChunkMessages_, 1, c);
      ok = File_.Step(DropChunkMessages_);
      continue;
    }
    for (const TChunkEntry& e : entries) {
      if (!ok) break;
      sqlite3_bind_int64(DropText_, 1, e.Id);
      sqlite3_bind_text(DropText_, 2, e.Title.data(), static_cast<int>(e.Title.size()),
                        SQLITE_STATIC);
      sqlite3_bind_text(DropText_, 3, e.Body.data(), static_cast<int>(e.Body.size()),
                        SQLITE_STATIC);
      ok = File_.Step(DropText_);
      sqlite3_bind_int64(DropMessage_, 1, e.Id);
      ok = ok && File_.Step(DropMessage_);
    }
  }
  if (ok && count > 0) {
    sqlite3_bind_int64(DropChunks_, 1, first);
    sqlite3_bind_int64(DropChunks_, 2, first + count - 1);
    ok = File_.Step(DropChunks_);
  }
  sqlite3_bind_int64(DropDisc_, 1, id);
  return ok && File_.Step(DropDisc_);
}

bool TArchiveStore::Put(const std::string& forum, const TEnrDisc& disc, TDateTime now) {
  if (!File_.IsOpen() || Interrupted_ || !File_.Begin()) return false;
  bool ok = true;
  BindText(FindDisc_, 1, forum);
  BindText(FindDisc_, 2, disc.TopicId);
  std::optional<std::int64_t> old;
  int rc = sqlite3_step(FindDisc_);
  if (rc == SQLITE_ROW) old = sqlite3_column_int64(FindDisc_, 0);
  ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  if (!ok) File_.NoteFailure(rc);
  sqlite3_reset(FindDisc_);
  sqlite3_clear_bindings(FindDisc_);
  if (ok && old) ok = RemoveDisc(*old);

  std::int64_t firstChunk = 1;
  if (ok) {
    rc = sqlite3_step(NextChunk_);
    if (rc == SQLITE_ROW) firstChunk = sqlite3_column_int64(NextChunk_, 0);
    ok = rc == SQLITE_ROW;
    if (!ok) File_.NoteFailure(rc);
    sqlite3_reset(NextChunk_);
  }
  const auto count = static_cast<std::int64_t>(disc.Messages.size());
  const std::int64_t chunks = (count + kChunkMessages - 1) / kChunkMessages;
  std::int64_t bytes = 0;
  for (const auto& m : disc.Messages)
    for (const TEnrTexte& t : m->Texts) bytes += static_cast<std::int64_t>(t.Text.size());
  if (ok) {
    BindText(PutDisc_, 1, forum);
    BindText(PutDisc_, 2, disc.TopicId);
    BindText(PutDisc_, 3, ToUtf8(disc.Title));
    sqlite3_bind_double(PutDisc_, 4, now);
    sqlite3_bind_int64(PutDisc_, 5, bytes);
    sqlite3_bind_int64(PutDisc_, 6, firstChunk);
    sqlite3_bind_int64(PutDisc_, 7, chunks);
    ok = File_.Step(PutDisc_);
  }
  const std::int64_t id = sqlite3_last_insert_rowid(File_.Db());
  std::map<std::int64_t, std::int64_t> nextFree;  // by second: the next number to try
  for (std::int64_t c = 0; ok && c < chunks; ++c) {
    const std::int64_t begin = c * kChunkMessages;
    const std::int64_t end = std::min(count, begin + kChunkMessages);
    TRecordWriter chunk;
    chunk.V(static_cast<std::uint64_t>(end - begin));
    for (std::int64_t i = begin; ok && i < end; ++i) {
      if (Interrupted_) {
        ok = false;
        break;
      }
      const TEnrContDisc& m = *disc.Messages[static_cast<std::size_t>(i)];
      std::string body, layout;
      Flatten(m, body, layout);
      const std::string title = ToUtf8(m.Title), author = ToUtf8(m.Author);
      sqlite3_bind_int64(PutMessage_, 2, id);
      sqlite3_bind_int64(PutMessage_, 3, i);
      BindText(PutMessage_, 4, author);
      sqlite3_bind_double(PutMessage_, 5, m.PostDate);
      sqlite3_bind_int64(PutMessage_, 6, firstChunk + c);
      sqlite3_bind_int64(PutMessage_, 7, i - begin);
      const std::int64_t base = DatedId(m.PostDate);
      const auto known = nextFree.find(base);
      std::int64_t number = known == nextFree.end() ? base : known->second;
      sqlite3_bind_int64(PutMessage_, 1, number);
      rc = sqlite3_step(PutMessage_);
      sqlite3_reset(PutMessage_);
      if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        // Taken: the first gap after the run of numbers it falls in.
        sqlite3_bind_int64(FreeNumber_, 1, number);
        if (sqlite3_step(FreeNumber_) == SQLITE_ROW) number = sqlite3_column_int64(FreeNumber_, 0);
        sqlite3_reset(FreeNumber_);
        sqlite3_bind_int64(PutMessage_, 1, number);
        rc = sqlite3_step(PutMessage_);
        sqlite3_reset(PutMessage_);
      }
      nextFree[base] = number + 1;
      sqlite3_clear_bindings(PutMessage_);
      ok = rc == SQLITE_DONE;
      if (!ok) {
        File_.NoteFailure(rc);
        break;
      }
      sqlite3_bind_int64(PutText_, 1, number);
      BindText(PutText_, 2, title);
      BindText(PutText_, 3, body);
      ok = File_.Step(PutText_);
      WriteEntry(chunk, number, title, author, m.PostDate, body, layout);
    }
    if (!ok) break;
    const std::string data = Deflate(chunk.Bytes);
    sqlite3_bind_int64(PutChunk_, 1, firstChunk + c);
    sqlite3_bind_blob(PutChunk_, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    ok = File_.Step(PutChunk_);
  }
  return File_.Commit(ok);
}

std::optional<TArchivedDisc> TArchiveStore::Load(const std::string& forum,
                                                 const std::string& topicId) {
  if (!File_.IsOpen()) return std::nullopt;
  BindText(GetDisc_, 1, forum);
  BindText(GetDisc_, 2, topicId);
  std::optional<TArchivedDisc> out;
  std::int64_t first = 0, count = 0;
  if (sqlite3_step(GetDisc_) == SQLITE_ROW) {
    out.emplace();
    out->Forum = forum;
    out->TopicId = topicId;
    out->Title = FromUtf8(ColumnText(GetDisc_, 1));
    out->SavedAt = sqlite3_column_double(GetDisc_, 2);
    first = sqlite3_column_int64(GetDisc_, 3);
    count = sqlite3_column_int64(GetDisc_, 4);
  }
  sqlite3_reset(GetDisc_);
  sqlite3_clear_bindings(GetDisc_);
  if (!out) return out;
  for (std::int64_t c = first; c < first + count; ++c) {
    std::string raw;
    std::vector<TChunkEntry> entries;
    if (!UnpackChunk(ChunkData(c), raw, entries)) continue;  // those messages are lost
    for (const TChunkEntry& e : entries) out->Messages.push_back(MessageOf(e));
  }
  return out;
}

TArchiveResult TArchiveStore::Search(const TArchiveQuery& query) {
  TArchiveResult result;
  if (!File_.IsOpen() && File_.Missing()) {  // nothing archived yet
    result.NothingFound = "Aucun message de l'archive ne contient ces mots.";
    return result;
  }
  if (!File_.IsOpen()) {
    const std::string why = File_.TakeFailure();
    result.Error = why.empty() ? "L'archive n'est pas disponible."
                               : "L'archive ne peut pas \xEAtre lue : " + why + ".";
    return result;
  }
  bool cut = false;
  const std::string match = ArchiveMatchExpression(ToUtf8(query.Words), &cut);
  if (cut)
    result.Note = "Seuls les " + std::to_string(kMaxQueryWords) +
                  " premiers mots diff\xE9rents ont \xE9t\xE9 cherch\xE9s.";
  if (match.empty()) {
    result.Error = "Tapez au moins un mot \xE0 chercher.";
    return result;
  }
  sqlite3_stmt* s = Search_;
  Bind(query, match);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    TArchiveHit h;
    h.Forum = ColumnText(s, 0);
    h.TopicId = ColumnText(s, 1);
    h.Title = FromUtf8(ColumnText(s, 2));
    h.Author = FromUtf8(ColumnText(s, 3));
    h.Date = sqlite3_column_double(s, 4);
    h.MessageIndex = sqlite3_column_int(s, 5);
    h.Extract = ColumnText(s, 6);
    TakeMarks(h.Extract, h.Bold);
    // Back to the reader's bytes, the marks' places with them.
    std::vector<std::pair<int, int>> bold;
    for (const auto& [start, length] : h.Bold) {
      const int s8 = static_cast<int>(FromUtf8(h.Extract.substr(0, start)).size());
      const int l8 = static_cast<int>(FromUtf8(h.Extract.substr(start, length)).size());
      bold.emplace_back(s8, l8);
    }
    h.Bold = std::move(bold);
    h.Extract = FromUtf8(h.Extract);
    result.Hits.push_back(std::move(h));
  }
  if (rc != SQLITE_DONE) {
    result.Hits.clear();
    if ((rc & 0xFF) == SQLITE_INTERRUPT || Interrupted_)
      result.Interrupted = true;
    else
      result.Error = SearchFailure(File_.Db(), rc);
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (result.Hits.empty() && result.Error.empty() && !result.Interrupted && query.Offset == 0)
    result.NothingFound = WhyNothing(query, match);
  return result;
}

void TArchiveStore::Bind(const TArchiveQuery& query, const std::string& match) {
  sqlite3_stmt* s = Search_;
  BindText(s, 1, match);
  if (!query.Forum.empty()) BindText(s, 2, query.Forum);
  if (!query.Author.empty()) BindText(s, 3, FoldedName(query.Author));
  if (query.From) sqlite3_bind_double(s, 4, *query.From);
  if (query.Before) sqlite3_bind_double(s, 5, *query.Before);
  sqlite3_bind_int(s, 6, query.Limit);
  sqlite3_bind_int(s, 7, query.Offset);
  sqlite3_bind_text(s, 8, &kBoldOn, 1, SQLITE_STATIC);
  sqlite3_bind_text(s, 9, &kBoldOff, 1, SQLITE_STATIC);
}

bool TArchiveStore::Finds(TArchiveQuery query, const std::string& match) {
  query.Limit = 1;
  query.Offset = 0;
  Bind(query, match);
  const bool found = sqlite3_step(Search_) == SQLITE_ROW;
  sqlite3_reset(Search_);
  sqlite3_clear_bindings(Search_);
  return found;
}

std::string TArchiveStore::WhyNothing(const TArchiveQuery& query, const std::string& match) {
  const std::string none = "Aucun message de l'archive ne contient ces mots.";
  TArchiveQuery words;
  words.Words = query.Words;
  const bool filtered = !query.Forum.empty() || !query.Author.empty() || query.From || query.Before;
  if (!filtered || !Finds(words, match)) return none;
  // Each filter alone with the words: those that find nothing are named.
  std::vector<std::string> which;
  TArchiveQuery one = words;
  one.Author = query.Author;
  if (!query.Author.empty() && !Finds(one, match))
    which.push_back("de l'auteur \xAB " + query.Author + " \xBB");
  one = words;
  one.Forum = query.Forum;
  if (!query.Forum.empty() && !Finds(one, match)) which.push_back("de ce forum");
  one = words;
  one.From = query.From;
  one.Before = query.Before;
  if ((query.From || query.Before) && !Finds(one, match)) which.push_back("de ces dates");
  std::string out = "Ces mots sont dans l'archive, mais dans aucun message ";
  if (which.empty()) return out + "qui r\xE9ponde \xE0 tous les filtres ensemble.";
  for (std::size_t i = 0; i < which.size(); ++i) out += (i ? " ni " : "") + which[i];
  return out + ".";
}

std::int64_t TArchiveStore::UsedBytes() {
  if (!File_.IsOpen()) return 0;
  std::int64_t pages = 0, freePages = 0, pageSize = 0;
  for (auto [sql, out] :
       {std::pair{"PRAGMA page_count", &pages}, std::pair{"PRAGMA freelist_count", &freePages},
        std::pair{"PRAGMA page_size", &pageSize}}) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(File_.Db(), sql, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      *out = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  return (pages - freePages) * pageSize;
}

bool TArchiveStore::Trim(std::int64_t limit) {
  if (!File_.IsOpen()) return false;
  const std::int64_t used = UsedBytes();
  if (used <= limit) return true;
  // The index frees the room of what is deleted only when its segments
  // merge, later: measured after each deletion, the archive would seem
  // as large and lose every discussion. Each goes with its share of the
  // file, counted from its text.
  std::int64_t text = 0;
  {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(File_.Db(), "SELECT total(bytes) FROM discussion", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      text = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  const double perByte = text > 0 ? static_cast<double>(used) / static_cast<double>(text) : 0;
  // A little under the limit, so that the index is not rewritten at every
  // discussion read once the archive is full.
  const double target = static_cast<double>(limit) * 0.95;
  double freed = 0;
  if (!File_.Begin()) return false;
  bool ok = true;
  while (ok && !Interrupted_ && static_cast<double>(used) - freed > target) {
    std::optional<std::pair<std::int64_t, std::int64_t>> oldest;
    if (sqlite3_step(Oldest_) == SQLITE_ROW)
      oldest.emplace(sqlite3_column_int64(Oldest_, 0), sqlite3_column_int64(Oldest_, 1));
    sqlite3_reset(Oldest_);
    if (!oldest) break;  // empty: what is left is the tables themselves
    ok = RemoveDisc(oldest->first);
    // A discussion without text still frees its rows.
    freed += std::max(1.0, perByte * static_cast<double>(oldest->second));
  }
  if (!File_.Commit(ok && !Interrupted_)) return false;
  // The index gives back the room of what went.
  return Interrupted_ || File_.Run("INSERT INTO message_fts(message_fts) VALUES('optimize')");
}

bool TArchiveStore::MergeStep() {
  if (!File_.IsOpen() || Interrupted_) return false;
  sqlite3* db = File_.Db();
  const int before = sqlite3_total_changes(db);
  const std::string sql = "INSERT INTO message_fts(message_fts, rank) VALUES('merge', " +
                          std::to_string(kMergePages) + ")";
  if (!File_.Run(sql.c_str())) return false;
  // The command itself counts as one change; more means it merged.
  return sqlite3_total_changes(db) - before > 1;
}

void TArchiveStore::Interrupt() {
  Interrupted_ = true;
  if (sqlite3* db = File_.Db()) sqlite3_interrupt(db);
}

bool TArchiveStore::Clear() {
  if (!File_.IsOpen() || Interrupted_) return false;
  if (!File_.Begin()) return false;
  const bool ok = File_.Run("DELETE FROM message") && File_.Run("DELETE FROM chunk") &&
                  File_.Run("DELETE FROM discussion") &&
                  File_.Run("INSERT INTO message_fts(message_fts) VALUES('delete-all')");
  if (!File_.Commit(ok)) return false;
  // The file itself shrinks only once the journal is folded into it.
  return File_.Run("VACUUM") && File_.Run("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace qfb
