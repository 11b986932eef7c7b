#pragma once
// The background check of every forum: the first board page of each is
// fetched and parsed on worker threads, with no gauge, no box and nothing
// held of the user's input; each forum's records reach the window by a
// queued signal.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "forum/ForumText.h"
#include "forum/Records.h"

namespace qfb {

class TMainState;

// One forum's first board page, as the check found it.
struct TCheckedBoard {
  int Forum = -1;
  bool Ok = false;
  std::string Reason;      // why it failed (Windows-1252), empty when stopped
  bool Unchanged = false;  // the same page as the last round's: no Board
  std::unique_ptr<TEnrForum> Board;
};

class TForumCheck final : public QObject {
  Q_OBJECT
 public:
  // Forums fetched at once: the engine keeps their connections.
  static constexpr int kWorkers = 6;
  // A first board page is under 200 KB: one past this is no board.
  static constexpr std::int64_t kMaxFirstPageBytes = std::int64_t{4} << 20;

  // Rounds a forum sits out after its failures-th failed check in a row
  // (2, 4, 8...), at most a day's worth of rounds `minutes` apart.
  static int RetryRounds(int failures, int minutes);

  TForumCheck(QObject* parent, const TMainState& state);
  ~TForumCheck() override;  // stops the round and waits for its workers

  // A round every `minutes` (0: never), the first one now.
  void SetPeriod(int minutes);
  // A round now, unless one runs.
  void CheckNow();
  bool Running() const { return !Workers_.empty(); }
  void Stop();
  // Stops, and deletes the files the rounds made in the cache.
  void RemoveFiles();
  // When a forum whose check failed is asked again; invalid when its last
  // check did not fail or the rounds are not timed.
  QDateTime NextTry(const std::string& code) const;
  // The day relative dates count from; the machine's when empty.
  TodayFunc Clock;

 signals:
  void Checked(std::shared_ptr<TCheckedBoard> board);
  void RoundEnded();

 private:
  void Join();
  void WorkerDone(const std::shared_ptr<std::atomic<bool>>& round);
  void Note(const std::string& code, const TCheckedBoard& board);

  // A forum whose check failed: how many times in a row, and the round and
  // time of its next try.
  struct TRetry {
    int Failures = 0;
    std::int64_t Round = 0;
    QDateTime At;
  };

  const TMainState& State_;
  QTimer Timer_;
  std::vector<std::thread> Workers_;
  std::shared_ptr<std::atomic<bool>> Stop_;             // the round's own: it names it
  int Running_ = 0;                                     // workers whose end has not been seen yet
  std::set<std::pair<std::string, std::string>> Made_;  // cache folder, forum code
  std::map<std::string, TRetry> Retry_;                 // by forum code
  std::int64_t Round_ = 0;                              // rounds started
  QDateTime RoundStart_;
  int Minutes_ = 0;
};

}  // namespace qfb
