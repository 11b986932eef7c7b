#pragma once
// The background check of every forum: the first board page of each is
// fetched and parsed on worker threads, with no gauge, no box and nothing
// held of the user's input; each forum's records reach the window by a
// queued signal.
#include <QObject>
#include <QTimer>
#include <atomic>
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
  // The day relative dates count from; the machine's when empty.
  TodayFunc Clock;

 signals:
  void Checked(std::shared_ptr<TCheckedBoard> board);
  void RoundEnded();

 private:
  void Join();
  void WorkerDone(const std::shared_ptr<std::atomic<bool>>& round);

  const TMainState& State_;
  QTimer Timer_;
  std::vector<std::thread> Workers_;
  std::shared_ptr<std::atomic<bool>> Stop_;             // the round's own: it names it
  int Running_ = 0;                                     // workers whose end has not been seen yet
  std::set<std::pair<std::string, std::string>> Made_;  // cache folder, forum code
};

}  // namespace qfb
