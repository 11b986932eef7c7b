#pragma once
// The reader's archive as the windows use it: discussions written on one
// worker, searches and reads on another, each with its own connection, so
// that the window never waits for a write. The file is opened by the first
// job that needs it: for writing by the first write, read-only by each
// search or read.
//
// A marker beside the file (path + ".running") says a run is writing it;
// left by a run that did not end cleanly, it has the next one check the
// file, in the background after its first write.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "settings/ArchiveStore.h"
#include "settings/ArchiveWorker.h"

namespace qfb {

// The line over an archived copy shown in place of a discussion that
// could not be had; reason as the fetch gave it (empty: unknown).
std::string ArchivedCopyLine(TDateTime savedAt, const std::string& reason);

// The archived messages become the discussion's, as a download would have
// left them; its count and last date follow.
void TakeArchivedMessages(TArchivedDisc& from, TEnrDisc& into);

class TArchive final {
 public:
  explicit TArchive(std::string path, std::int64_t limit = kDefaultArchiveLimit);
  ~TArchive();  // Stop(0)
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;

  const std::string& Path() const { return Path_; }
  // The messages are copied now and written later, then the archive is
  // brought under its limit. A copy of the same discussion still waiting
  // is replaced: only the newest is written.
  void Archive(const std::string& forum, const TEnrDisc& disc, TDateTime now);
  void SetLimit(std::int64_t bytes) { Limit_ = bytes; }
  std::int64_t Limit() const { return Limit_; }
  // Brings the archive under its limit now, after the writes asked.
  void TrimNow();
  // After the writes asked before it; done(ok) runs on the worker.
  void Clear(std::function<void(bool)> done = nullptr);
  // A newer search takes the place of one still waiting, and stops one
  // running (its done is given an interrupted result); done runs on the
  // worker.
  void Search(const TArchiveQuery& query, std::function<void(TArchiveResult)> done);
  // Waits for the reading worker: for a discussion that could not be had.
  std::optional<TArchivedDisc> Load(const std::string& forum, const std::string& topicId);
  // What the file and its journal take on the disk.
  std::int64_t FileBytes() const;

  bool WaitIdle(int ms);
  // See TArchiveWorker::Stop: the writes get ms milliseconds.
  void Stop(int ms);
  // Why a write was lost (French), and where a damaged file went; each
  // given once.
  std::string TakeFailure();
  // Told, on the writer's thread, why a discussion could not be archived
  // (French): at the first failure of a run of them, again only after a
  // write has gone through.
  void SetFailureSink(std::function<void(const std::string&)> sink);
  std::string TakeSetAside();
  // Discussions taken back from the file set aside (see TakeSetAside).
  int Recovered() const { return Recovered_; }
  // The marker of a run writing the file.
  std::string RunningMarker() const { return Path_ + ".running"; }

 private:
  std::unique_ptr<TArchiveStore> OpenStore();
  std::unique_ptr<TArchiveStore> OpenReader();
  // The writer's idle work: the check a previous run calls for, then the
  // index's merging.
  bool IdleStep(TArchiveStore& store);
  void NoteFailure(TArchiveStore& store);
  // After each write, on the writer's thread.
  void WriteDone(TArchiveStore& store, bool ok);

  std::string Path_;
  std::atomic<std::int64_t> Limit_;
  std::mutex Mutex_;  // opening, and the two texts
  std::string Failure_;
  std::string SetAside_;
  std::string OpenFailure_;  // why the file could not be opened
  std::function<void(const std::string&)> Sink_;
  bool Failing_ = false;   // the writer's
  bool CheckDue_ = false;  // the writer's
  std::atomic<int> Recovered_{-1};
  std::atomic<bool> Marked_{false};      // this run wrote the marker
  std::atomic<bool> KeepMarker_{false};  // damage seen, or the check not done
  std::atomic<bool> Stopping_{false};
  TArchiveWorker Writer_;
  TArchiveWorker Reader_;
};

}  // namespace qfb
