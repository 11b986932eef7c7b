#include "settings/ArchiveStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "text/Win1252.h"

namespace qfb {

namespace {

// 2: the layout blob compressed.
constexpr int kSchemaVersion = 2;

// The message text is kept once, in UTF-8 (FTS5 folds accents only there):
// the index reads it from the message table, and the layout blob says how
// to cut it back into the lines, links and pictures the panel shows.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS discussion("
    " id INTEGER PRIMARY KEY, forum TEXT NOT NULL, topic TEXT NOT NULL, title TEXT NOT NULL,"
    " saved REAL NOT NULL, bytes INTEGER NOT NULL, UNIQUE(forum, topic));"
    "CREATE INDEX IF NOT EXISTS discussion_saved ON discussion(saved);"
    "CREATE TABLE IF NOT EXISTS message("
    " id INTEGER PRIMARY KEY, disc INTEGER NOT NULL, idx INTEGER NOT NULL,"
    " title TEXT NOT NULL, author TEXT NOT NULL, date REAL NOT NULL, body TEXT NOT NULL,"
    " layout BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS message_disc ON message(disc, idx);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS message_fts USING fts5("
    " title, body, content='message', content_rowid='id',"
    " tokenize='unicode61 remove_diacritics 2');"
    "CREATE TRIGGER IF NOT EXISTS message_in AFTER INSERT ON message BEGIN"
    " INSERT INTO message_fts(rowid, title, body) VALUES(new.id, new.title, new.body); END;"
    "CREATE TRIGGER IF NOT EXISTS message_out AFTER DELETE ON message BEGIN"
    " INSERT INTO message_fts(message_fts, rowid, title, body)"
    " VALUES('delete', old.id, old.title, old.body); END;";

// The extract's marks around a word found: bytes that UTF-8 text never holds.
constexpr char kBoldOn = '\xFF';
constexpr char kBoldOff = '\xFE';

std::string ColumnText(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

// A message's number grows with its date, so that the index hands the
// newest messages first and a search stops at its page of results instead
// of sorting every message found.
std::int64_t DatedId(TDateTime date, std::int64_t sequence) {
  const double seconds = std::max(0.0, std::min(date, 2000000.0)) * 86400.0;
  return (static_cast<std::int64_t>(seconds) << 20) | (sequence & 0xFFFFF);
}

// ---- the layout blob

class TWriter {
 public:
  void U32(std::uint32_t v) { Bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void Text(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Bytes += s;
  }
  std::string Bytes;
};

// Reads what TWriter wrote; a blob cut short or lying about its sizes reads
// as nothing more.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : Bytes_(bytes) {}
  bool U32(std::uint32_t& v) {
    if (Bytes_.size() - Pos_ < sizeof v) return false;
    std::memcpy(&v, Bytes_.data() + Pos_, sizeof v);
    Pos_ += sizeof v;
    return true;
  }
  bool Text(std::string& s) {
    std::uint32_t n;
    if (!U32(n) || Bytes_.size() - Pos_ < n) return false;
    s.assign(Bytes_.data() + Pos_, n);
    Pos_ += n;
    return true;
  }

 private:
  std::string_view Bytes_;
  std::size_t Pos_ = 0;
};

// The blob is mostly addresses of links and pictures, which deflate well:
// its size first, then its deflated bytes.
constexpr std::uint32_t kMaxLayout = 64u << 20;

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(4 + size, '\0');
  const auto n = static_cast<std::uint32_t>(raw.size());
  std::memcpy(out.data(), &n, 4);
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK)
    return {};
  out.resize(4 + size);
  return out;
}

// Empty when the blob is not one Deflate made (or claims too much).
std::optional<std::string> Inflate(std::string_view blob) {
  std::uint32_t n = 0;
  if (blob.size() < 4) return std::nullopt;
  std::memcpy(&n, blob.data(), 4);
  if (n > kMaxLayout) return std::nullopt;
  std::string out(n, '\0');
  uLongf size = n;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(blob.data() + 4),
                 static_cast<uLong>(blob.size() - 4)) != Z_OK ||
      size != n)
    return std::nullopt;
  return out;
}

// The lines joined by "\n" in UTF-8, and the blob of the rest.
void Flatten(const TEnrContDisc& m, std::string& body, std::string& layout) {
  TWriter w;
  w.U32(m.TextColour);
  w.U32(m.BackColour);
  w.U32(static_cast<std::uint32_t>(m.LinkKinds));
  w.U32(static_cast<std::uint32_t>(m.Texts.size()));
  for (std::size_t i = 0; i < m.Texts.size(); ++i) {
    const std::string line = ToUtf8(m.Texts[i].Text);
    if (i > 0) body += '\n';
    body += line;
    w.U32(m.Texts[i].Kind);
    w.U32(static_cast<std::uint32_t>(line.size()));
  }
  w.U32(static_cast<std::uint32_t>(m.Links.size()));
  for (const TEnrLien& l : m.Links) {
    w.U32(static_cast<std::uint32_t>(l.Start));
    w.U32(static_cast<std::uint32_t>(l.Length));
    w.Text(l.Url);
  }
  w.U32(static_cast<std::uint32_t>(m.Images.size()));
  for (const TEnrImage& im : m.Images) {
    w.U32(im.Kind);
    w.Text(im.Url);
    w.Text(im.Label);
  }
  layout = Deflate(w.Bytes);
}

// At most as many items as the blob could hold: a damaged count must not
// reserve gigabytes.
bool Count(TReader& r, std::uint32_t& n, std::size_t blobSize) { return r.U32(n) && n <= blobSize; }

bool Unflatten(std::string_view body, std::string_view blob, TEnrContDisc& m) {
  const std::optional<std::string> raw = Inflate(blob);
  if (!raw) return false;
  const std::string_view layout = *raw;
  TReader r(layout);
  std::uint32_t v, n;
  if (!r.U32(v)) return false;
  m.TextColour = v;
  if (!r.U32(v)) return false;
  m.BackColour = v;
  if (!r.U32(v)) return false;
  m.LinkKinds = static_cast<std::int32_t>(v);
  if (!Count(r, n, layout.size())) return false;
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t kind, size;
    if (!r.U32(kind) || !r.U32(size)) return false;
    if (i > 0) ++pos;  // the "\n" between lines
    if (pos > body.size() || body.size() - pos < size) return false;
    TEnrTexte t;
    t.Kind = static_cast<std::uint8_t>(kind);
    t.Text = FromUtf8(body.substr(pos, size));
    pos += size;
    m.Texts.push_back(std::move(t));
  }
  if (!Count(r, n, layout.size())) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    TEnrLien l;
    std::uint32_t start, length;
    if (!r.U32(start) || !r.U32(length) || !r.Text(l.Url)) return false;
    l.Start = static_cast<std::int32_t>(start);
    l.Length = static_cast<std::int32_t>(length);
    m.Links.push_back(std::move(l));
  }
  if (!Count(r, n, layout.size())) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    TEnrImage im;
    std::uint32_t kind;
    if (!r.U32(kind) || !r.Text(im.Url) || !r.Text(im.Label)) return false;
    im.Kind = static_cast<std::uint8_t>(kind);
    m.Images.push_back(std::move(im));
  }
  return true;
}

// ---- the user's words

bool IsWordByte(unsigned char c) {
  // Bytes of UTF-8 letters, and ASCII letters and digits: the tokenizer
  // decides the rest, inside quotes where it cannot be read as syntax.
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AddTerm(std::string& out, std::string_view term, bool prefix) {
  bool any = false;
  for (char c : term) any = any || IsWordByte(static_cast<unsigned char>(c));
  if (!any) return;
  if (!out.empty()) out += ' ';
  out += '"';
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  if (prefix) out += '*';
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

std::string SearchFailure(sqlite3* db) {
  return "La recherche n'a pas pu \xEAtre faite dans l'archive (" + FromUtf8(sqlite3_errmsg(db)) +
         ").";
}

}  // namespace

std::string ArchiveMatchExpression(std::string_view words) {
  std::string out;
  std::size_t i = 0;
  const std::size_t n = words.size();
  while (i < n) {
    const char c = words[i];
    if (c == '"') {
      // A phrase, to its closing quote or the end.
      const std::size_t end = words.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? n : end;
      AddTerm(out, words.substr(i + 1, stop - i - 1), false);
      i = stop == n ? n : stop + 1;
      continue;
    }
    if (!IsWordByte(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && IsWordByte(static_cast<unsigned char>(words[j]))) ++j;
    const bool prefix = j < n && words[j] == '*';
    AddTerm(out, words.substr(i, j - i), prefix);
    i = prefix ? j + 1 : j;
  }
  return out;
}

TArchiveStore::TArchiveStore(std::string path)
    : File_(
          std::move(path), kSchemaVersion, kSchema, [this](sqlite3* db) { return Prepare(db); },
          [this] { Finalize(); }) {}

TArchiveStore::~TArchiveStore() = default;

int TArchiveStore::Prepare(sqlite3* db) {
  // A discussion's messages land all over the index and the message table
  // (numbered by date): with SQLite's 2 MB of cache, most of a large write
  // went in reading back pages it had just written.
  sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
  const struct {
    sqlite3_stmt** Stmt;
    const char* Sql;
  } statements[] = {
      {&FindDisc_, "SELECT id FROM discussion WHERE forum=?1 AND topic=?2"},
      {&DropDisc_, "DELETE FROM discussion WHERE id=?1"},
      {&DropMessages_, "DELETE FROM message WHERE disc=?1"},
      {&PutDisc_,
       "INSERT INTO discussion(forum, topic, title, saved, bytes) VALUES(?1, ?2, ?3, ?4, ?5)"},
      {&PutMessage_,
       "INSERT INTO message(id, disc, idx, title, author, date, body, layout)"
       " VALUES(?8, ?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
      {&GetDisc_, "SELECT id, title, saved FROM discussion WHERE forum=?1 AND topic=?2"},
      {&GetMessages_,
       "SELECT title, author, date, body, layout FROM message WHERE disc=?1 ORDER BY idx"},
      // The index finds the messages; the filters only look at those.
      {&Search_,
       "SELECT d.forum, d.topic, d.title, m.author, m.date, m.idx,"
       " snippet(message_fts, -1, ?8, ?9, '\xE2\x80\xA6', 16)"
       " FROM message_fts JOIN message m ON m.id = message_fts.rowid"
       " JOIN discussion d ON d.id = m.disc"
       " WHERE message_fts MATCH ?1"
       " AND (?2 IS NULL OR d.forum = ?2)"
       " AND (?3 IS NULL OR m.author = ?3 COLLATE NOCASE)"
       " AND (?4 IS NULL OR m.date >= ?4)"
       " AND (?5 IS NULL OR m.date < ?5)"
       " ORDER BY message_fts.rowid DESC LIMIT ?6 OFFSET ?7"},
      {&Oldest_, "SELECT id, bytes FROM discussion ORDER BY saved LIMIT 1"},
  };
  int rc = SQLITE_OK;
  for (const auto& st : statements) {
    if (rc != SQLITE_OK) break;
    rc = sqlite3_prepare_v3(db, st.Sql, -1, SQLITE_PREPARE_PERSISTENT, st.Stmt, nullptr);
  }
  return rc;
}

void TArchiveStore::Finalize() {
  for (sqlite3_stmt** s : {&FindDisc_, &DropDisc_, &DropMessages_, &PutDisc_, &PutMessage_,
                           &GetDisc_, &GetMessages_, &Search_, &Oldest_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

bool TArchiveStore::RemoveDisc(std::int64_t id) {
  sqlite3_bind_int64(DropMessages_, 1, id);
  if (!File_.Step(DropMessages_)) return false;
  sqlite3_bind_int64(DropDisc_, 1, id);
  return File_.Step(DropDisc_);
}

bool TArchiveStore::Put(const std::string& forum, const TEnrDisc& disc, TDateTime now) {
  if (!File_.IsOpen() || Interrupted_ || !File_.Begin()) return false;
  bool ok = true;
  BindText(FindDisc_, 1, forum);
  BindText(FindDisc_, 2, disc.TopicId);
  std::optional<std::int64_t> old;
  const int rc = sqlite3_step(FindDisc_);
  if (rc == SQLITE_ROW) old = sqlite3_column_int64(FindDisc_, 0);
  ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  if (!ok) File_.NoteFailure(rc);
  sqlite3_reset(FindDisc_);
  sqlite3_clear_bindings(FindDisc_);
  if (ok && old) ok = RemoveDisc(*old);

  std::int64_t bytes = 0;
  for (const auto& m : disc.Messages)
    for (const TEnrTexte& t : m->Texts) bytes += static_cast<std::int64_t>(t.Text.size());
  if (ok) {
    BindText(PutDisc_, 1, forum);
    BindText(PutDisc_, 2, disc.TopicId);
    BindText(PutDisc_, 3, ToUtf8(disc.Title));
    sqlite3_bind_double(PutDisc_, 4, now);
    sqlite3_bind_int64(PutDisc_, 5, bytes);
    ok = File_.Step(PutDisc_);
  }
  const std::int64_t id = sqlite3_last_insert_rowid(File_.Db());
  for (std::size_t i = 0; ok && i < disc.Messages.size(); ++i) {
    if (Interrupted_) {
      ok = false;
      break;
    }
    const TEnrContDisc& m = *disc.Messages[i];
    std::string body, layout;
    Flatten(m, body, layout);
    sqlite3_bind_int64(PutMessage_, 1, id);
    sqlite3_bind_int(PutMessage_, 2, static_cast<int>(i));
    BindText(PutMessage_, 3, ToUtf8(m.Title));
    BindText(PutMessage_, 4, ToUtf8(m.Author));
    sqlite3_bind_double(PutMessage_, 5, m.PostDate);
    BindText(PutMessage_, 6, body);
    sqlite3_bind_blob(PutMessage_, 7, layout.data(), static_cast<int>(layout.size()),
                      SQLITE_TRANSIENT);
    // Two messages of the same second: the next free number.
    int rc = SQLITE_CONSTRAINT;
    for (std::int64_t seq = id * 7919 + static_cast<std::int64_t>(i), tries = 0;
         (rc & 0xFF) == SQLITE_CONSTRAINT && tries < 64; ++seq, ++tries) {
      sqlite3_bind_int64(PutMessage_, 8, DatedId(m.PostDate, seq));
      rc = sqlite3_step(PutMessage_);
      sqlite3_reset(PutMessage_);
    }
    sqlite3_clear_bindings(PutMessage_);
    ok = rc == SQLITE_DONE;
    if (!ok) File_.NoteFailure(rc);
  }
  return File_.Commit(ok);
}

std::optional<TArchivedDisc> TArchiveStore::Load(const std::string& forum,
                                                 const std::string& topicId) {
  if (!File_.IsOpen()) return std::nullopt;
  BindText(GetDisc_, 1, forum);
  BindText(GetDisc_, 2, topicId);
  std::optional<TArchivedDisc> out;
  std::int64_t id = 0;
  if (sqlite3_step(GetDisc_) == SQLITE_ROW) {
    out.emplace();
    out->Forum = forum;
    out->TopicId = topicId;
    id = sqlite3_column_int64(GetDisc_, 0);
    out->Title = FromUtf8(ColumnText(GetDisc_, 1));
    out->SavedAt = sqlite3_column_double(GetDisc_, 2);
  }
  sqlite3_reset(GetDisc_);
  sqlite3_clear_bindings(GetDisc_);
  if (!out) return out;
  sqlite3_bind_int64(GetMessages_, 1, id);
  while (sqlite3_step(GetMessages_) == SQLITE_ROW) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Title = FromUtf8(ColumnText(GetMessages_, 0));
    m->Author = FromUtf8(ColumnText(GetMessages_, 1));
    m->PostDate = sqlite3_column_double(GetMessages_, 2);
    const std::string body = ColumnText(GetMessages_, 3);
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(GetMessages_, 4));
    const std::string_view layout(blob ? blob : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(GetMessages_, 4)));
    // A message whose layout cannot be read is still shown, as one line.
    if (!Unflatten(body, layout, *m)) {
      m->Texts.clear();
      m->Links.clear();
      m->Images.clear();
      TEnrTexte t;
      t.Text = FromUtf8(body);
      m->Texts.push_back(std::move(t));
    }
    out->Messages.push_back(std::move(m));
  }
  sqlite3_reset(GetMessages_);
  sqlite3_clear_bindings(GetMessages_);
  return out;
}

TArchiveResult TArchiveStore::Search(const TArchiveQuery& query) {
  TArchiveResult result;
  if (!File_.IsOpen()) {
    result.Error = "L'archive n'est pas disponible.";
    return result;
  }
  const std::string match = ArchiveMatchExpression(ToUtf8(query.Words));
  if (match.empty()) {
    result.Error = "Tapez au moins un mot \xE0 chercher.";
    return result;
  }
  sqlite3_stmt* s = Search_;
  BindText(s, 1, match);
  if (!query.Forum.empty()) BindText(s, 2, query.Forum);
  if (!query.Author.empty()) BindText(s, 3, ToUtf8(query.Author));
  if (query.From) sqlite3_bind_double(s, 4, *query.From);
  if (query.Before) sqlite3_bind_double(s, 5, *query.Before);
  sqlite3_bind_int(s, 6, query.Limit);
  sqlite3_bind_int(s, 7, query.Offset);
  sqlite3_bind_text(s, 8, &kBoldOn, 1, SQLITE_STATIC);
  sqlite3_bind_text(s, 9, &kBoldOff, 1, SQLITE_STATIC);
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
    result.Error = SearchFailure(File_.Db());
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return result;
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

void TArchiveStore::Interrupt() {
  Interrupted_ = true;
  if (sqlite3* db = File_.Db()) sqlite3_interrupt(db);
}

bool TArchiveStore::Clear() {
  if (!File_.IsOpen() || Interrupted_) return false;
  if (!File_.Begin()) return false;
  const bool ok = File_.Run("DELETE FROM message") && File_.Run("DELETE FROM discussion");
  if (!File_.Commit(ok)) return false;
  File_.Run("INSERT INTO message_fts(message_fts) VALUES('optimize')");
  // The file itself shrinks only once the journal is folded into it.
  return File_.Run("VACUUM") && File_.Run("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace qfb
