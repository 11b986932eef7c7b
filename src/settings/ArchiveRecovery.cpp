// Taking back what can still be read of a damaged archive.
#include <sqlite3.h>

#include "settings/ArchiveRecord.h"
#include "settings/ArchiveStore.h"
#include "text/Win1252.h"

namespace qfb {

// Reads the damaged file through its own read-only connection and puts each discussion found into
// the open store. A file that cannot be opened, or lacks the tables, gives 0.
int TArchiveStore::RecoverFrom(const std::string& damaged) {
  if (!File_.IsOpen()) return 0;
  sqlite3* old = nullptr;
  sqlite3_stmt* next = nullptr;
  sqlite3_stmt* chunk = nullptr;
  int recovered = 0;
  if (sqlite3_open_v2(damaged.c_str(), &old, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(old,
                         "SELECT id, forum, topic, title, saved, chunk, chunks FROM discussion"
                         " WHERE id > ?1 ORDER BY id LIMIT 1",
                         -1, &next, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(old, "SELECT data FROM chunk WHERE id=?1", -1, &chunk, nullptr) ==
          SQLITE_OK) {
    sqlite3_db_config(old, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Row by row, each read on its own: a damaged page loses what it held,
    // and the rows past it are looked for further on.
    std::int64_t after = 0, skip = 1;
    while (!Interrupted_ && skip < (std::int64_t{1} << 40)) {
      sqlite3_bind_int64(next, 1, after);
      const int rc = sqlite3_step(next);
      if (rc != SQLITE_ROW) {
        sqlite3_reset(next);
        if (rc == SQLITE_DONE) break;
        // The step doubles at each error and returns to 1 at the next row read: after row 10 the
        // query asks past 11, 13, then 17. Forty errors in a row end the search.
        after += skip;
        skip *= 2;
        continue;
      }
      skip = 1;
      after = sqlite3_column_int64(next, 0);
      const std::string forum = ColumnText(next, 1);
      TEnrDisc disc;
      disc.TopicId = ColumnText(next, 2);
      disc.Title = FromUtf8(ColumnText(next, 3));
      const TDateTime saved = sqlite3_column_double(next, 4);
      const std::int64_t first = sqlite3_column_int64(next, 5);
      const std::int64_t count = sqlite3_column_int64(next, 6);
      sqlite3_reset(next);
      // The two numbers may be damaged too, hence the bounds; 40 and 3 read chunks 40, 41 and 42.
      for (std::int64_t c = first; c >= 0 && c < first + count && c - first < 1000000; ++c) {
        sqlite3_bind_int64(chunk, 1, c);
        std::optional<std::string_view> blob;
        if (sqlite3_step(chunk) == SQLITE_ROW) blob = ColumnBlob(chunk, 0);
        std::string raw;
        std::vector<TChunkEntry> entries;
        // blob points into the statement's memory, so it is unpacked before the reset. A missing
        // or unreadable chunk loses its own messages and the others are kept.
        if (UnpackChunk(blob, raw, entries))
          for (const TChunkEntry& e : entries) disc.Messages.push_back(MessageOf(e));
        sqlite3_reset(chunk);
      }
      // The old saving date goes with it, so Trim still takes the oldest first.
      if (!disc.Messages.empty() && Put(forum, disc, saved)) ++recovered;
    }
  }
  // Statements go first, since sqlite3_close refuses while one is open; a null one is ignored.
  sqlite3_finalize(next);
  sqlite3_finalize(chunk);
  sqlite3_close(old);
  return recovered;
}

}  // namespace qfb
