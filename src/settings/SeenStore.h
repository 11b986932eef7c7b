#pragma once
// What the reader has seen, kept between sessions in an SQLite file: per
// forum code and topic, the newest message date seen and how many messages
// there were; per forum, the date up to which everything counted as read on
// its first visit; per followed discussion, its newest message announced. Written only when asked
// (the user leaves a discussion or marks something), one transaction per write.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "forum/SeenMark.h"
#include "settings/SqliteFile.h"
#include "text/DateTime.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qfb {

inline constexpr const char* kSeenFileName = "QFB.db";

// A forum's newest message announced by topic id.
using TAnnounced = std::unordered_map<std::string, TDateTime>;

class TSeenStore final {
 public:
  // Opens the file, or starts one; see TSqliteFile for a file that is not
  // ours or is damaged. A store that could not open reads nothing and
  // writes nothing.
  explicit TSeenStore(std::string path);
  ~TSeenStore();
  TSeenStore(const TSeenStore&) = delete;
  TSeenStore& operator=(const TSeenStore&) = delete;

  bool IsOpen() const { return File_.IsOpen(); }
  const std::string& Path() const { return File_.Path(); }
  // Where a damaged file went at opening; empty when none was.
  const std::string& SetAsideAs() const { return File_.SetAsideAs(); }
  // Why marks could not be kept (the store could not be opened, or a write
  // failed), in French; given once, empty afterwards and while none was lost.
  std::string TakeFailure() { return File_.TakeFailure(); }

  // The forum's first-visit date; none before its first visit.
  std::optional<TDateTime> Baseline(const std::string& forum);
  bool SetBaseline(const std::string& forum, TDateTime upTo);
  // Every mark of the forum, in one query.
  TSeenMarks Marks(const std::string& forum);
  bool Mark(const std::string& forum, const std::string& topic, const TSeenMark& mark);
  // Everything up to upTo is read: the baseline moves there and the
  // discussions' own older marks go, so that none of them stays unread.
  bool MarkForumRead(const std::string& forum, TDateTime upTo);
  // The forum's baseline and marks become exactly these (none: no
  // baseline), in one transaction; undoes MarkForumRead.
  bool RestoreForum(const std::string& forum, std::optional<TDateTime> baseline,
                    const TSeenMarks& marks);

  // Discussions followed or ignored, in one query.
  TFollows Follows(const std::string& forum);
  // kNone forgets the choice.
  bool SetFollow(const std::string& forum, const std::string& topic, TFollow follow);

  // What was said of followed discussions' news, so that a message is
  // announced once, whatever the number of starts; in one query.
  TAnnounced Announced(const std::string& forum);
  // Only ever moves forward.
  bool SetAnnounced(const std::string& forum, const std::string& topic, TDateTime newest);

 private:
  int Prepare(sqlite3* db);
  void Finalize();

  // Before the file: it prepares them while it opens.
  sqlite3_stmt* GetBaseline_ = nullptr;
  sqlite3_stmt* PutBaseline_ = nullptr;
  sqlite3_stmt* GetMarks_ = nullptr;
  sqlite3_stmt* PutMark_ = nullptr;
  sqlite3_stmt* DropOlder_ = nullptr;
  sqlite3_stmt* DropBaseline_ = nullptr;
  sqlite3_stmt* DropMarks_ = nullptr;
  sqlite3_stmt* GetFollows_ = nullptr;
  sqlite3_stmt* PutFollow_ = nullptr;
  sqlite3_stmt* DropFollow_ = nullptr;
  sqlite3_stmt* GetAnnounced_ = nullptr;
  sqlite3_stmt* PutAnnounced_ = nullptr;
  TSqliteFile File_;
};

}  // namespace qfb
