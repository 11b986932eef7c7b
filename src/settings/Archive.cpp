/*
 * Queues archive work on two workers, one writing and trimming, the other searching and loading,
 * and keeps what went wrong until the window asks. A discussion goes from Archive into a copied
 * job, then through Put and Trim on the writer's store, after which NoteFailure and WriteDone
 * record the outcome. Mutex_ guards the texts shared between threads, while Failing_ and CheckDue_
 * belong to the writer. OpenStore leaves a marker file that Stop removes after a clean run; one
 * found at opening makes IdleStep check the file.
 */
#include "settings/Archive.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <system_error>
#include <utility>

namespace qfb {

namespace {

constexpr const char* kUnknownReason = "le serveur n'a pas donn\xE9 la page";

}  // namespace

std::string ArchivedCopyLine(TDateTime savedAt, const std::string& reason) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(savedAt, y, mo, d);
  DecodeTime(savedAt, h, mi, s, ms);
  char when[64];
  std::snprintf(when, sizeof when, "%02d/%02d/%04d \xE0 %02d:%02d", d, mo, y, h, mi);
  std::string why = reason;
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the e would be read as part of it.
  return std::string("Copie enregistr\xE9") + "e le " + when +
         " \x97 le forum n'a pas pu \xEAtre joint (" + (why.empty() ? kUnknownReason : why) + ")";
}

void TakeArchivedMessages(TArchivedDisc& from, TEnrDisc& into) {
  into.Messages = std::move(from.Messages);
  from.Messages.clear();
  into.NbMess = static_cast<std::int32_t>(into.Messages.size());
  // Relies on the last message being the newest; with no messages, the date already there stays.
  if (!into.Messages.empty()) into.LastDate = into.Messages.back()->PostDate;
  if (into.Title.empty()) into.Title = from.Title;
}

TArchive::TArchive(std::string path, std::int64_t limit)
    : Path_(std::move(path)),
      Limit_(limit),
      Writer_([this] { return OpenStore(); },
              [this](TArchiveStore& store) { return IdleStep(store); }),
      Reader_([this] { return OpenReader(); }, nullptr, false) {}

TArchive::~TArchive() { Stop(0); }

std::unique_ptr<TArchiveStore> TArchive::OpenStore() {
  // One at a time: two connections finding the same damaged file must not
  // both set it aside.
  std::lock_guard<std::mutex> lock(Mutex_);
  auto store = std::make_unique<TArchiveStore>(Path_);
  if (SetAside_.empty() && !store->SetAsideAs().empty()) {
    SetAside_ = store->SetAsideAs();
    Recovered_ = store->Recovered();
  }
  // Taken once and kept twice: Failure_ is emptied when read, while OpenFailure_ stays for
  // WriteDone to explain later writes.
  const std::string why = store->TakeFailure();
  if (!store->IsOpen()) OpenFailure_ = why;
  if (Failure_.empty()) Failure_ = why;
  if (store->IsOpen() && !Marked_) {
    std::error_code ec;
    // Looked for before this run writes its own marker, which would otherwise pass for one left
    // behind.
    CheckDue_ = std::filesystem::exists(RunningMarker(), ec);
    if (std::FILE* f = std::fopen(RunningMarker().c_str(), "wb")) {
      std::fclose(f);
      Marked_ = true;
    }
  }
  return store;
}

std::unique_ptr<TArchiveStore> TArchive::OpenReader() {
  return std::make_unique<TArchiveStore>(Path_, TArchiveAccess::kRead);
}

bool TArchive::IdleStep(TArchiveStore& store) {
  if (CheckDue_) {
    CheckDue_ = false;
    switch (store.Check()) {
      case TSqliteFile::TCheck::kSetAside: {
        std::lock_guard<std::mutex> lock(Mutex_);
        SetAside_ = store.SetAsideAs();
        Recovered_ = store.Recovered();
        if (Failure_.empty()) Failure_ = store.TakeFailure();
        KeepMarker_ = store.SawDamage();  // the damage seen before went with the file
        break;
      }
      case TSqliteFile::TCheck::kDamagedInUse: KeepMarker_ = true; break;
      case TSqliteFile::TCheck::kNotDone: KeepMarker_ = true; break;  // the next run checks
      case TSqliteFile::TCheck::kHealthy: break;
    }
    return true;
  }
  // Merging is for a file that takes writes.
  return !Failing_ && store.MergeStep();
}

void TArchive::NoteFailure(TArchiveStore& store) {
  // The first reason is kept until TakeFailure empties it; a later one is taken from the store and
  // dropped.
  std::string why = store.TakeFailure();
  std::lock_guard<std::mutex> lock(Mutex_);
  if (Failure_.empty()) Failure_ = std::move(why);
}

void TArchive::SetFailureSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(Mutex_);
  Sink_ = std::move(sink);
}

void TArchive::WriteDone(TArchiveStore& store, bool ok) {
  std::string why = store.TakeLastFailure();
  if (store.SawDamage()) KeepMarker_ = true;
  if (ok) {
    Failing_ = false;
    return;
  }
  if (Failing_ || Stopping_) return;  // said already; a write cut short by quitting is no failure
  // Failures in a row are told once: fail, fail, success, fail calls the sink twice.
  Failing_ = true;
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    if (why.empty()) why = OpenFailure_;
    if (Failure_.empty()) Failure_ = why;
    sink = Sink_;
  }
  // Called on a copy with Mutex_ released, because a sink that calls TakeFailure would otherwise
  // lock the same mutex twice.
  if (sink) sink(why);
}

void TArchive::Archive(const std::string& forum, const TEnrDisc& disc, TDateTime now) {
  if (disc.Messages.empty()) return;  // nothing worth replacing a copy with
  // Only what the store keeps: the messages, not the panel's places.
  auto copy = std::make_shared<TEnrDisc>();
  copy->Title = disc.Title;
  copy->TopicId = disc.TopicId;
  copy->Messages.reserve(disc.Messages.size());
  for (const auto& m : disc.Messages) copy->Messages.push_back(std::make_unique<TEnrContDisc>(*m));
  Writer_.Post(
      [this, forum, copy, now](TArchiveStore& store) {
        // Limit_ is read when the job runs, so a SetLimit made while it waits counts; a failed Put
        // skips the trim.
        const bool ok = store.Put(forum, *copy, now) && store.Trim(Limit_);
        if (!ok) NoteFailure(store);
        WriteDone(store, ok);
      },
      "put " + forum + "/" + disc.TopicId);
}

void TArchive::TrimNow() {
  Writer_.Post(
      [this](TArchiveStore& store) {
        // WriteDone is not called here, so a failed trim reaches TakeFailure but not the sink, and
        // Failing_ keeps its value.
        if (!store.Trim(Limit_)) NoteFailure(store);
      },
      "trim");
}

void TArchive::Clear(std::function<void(bool)> done) {
  Writer_.Post([this, done](TArchiveStore& store) {
    const bool ok = store.Clear();
    if (!ok) NoteFailure(store);
    if (done) done(ok);
  });
}

void TArchive::Search(const TArchiveQuery& query, std::function<void(TArchiveResult)> done) {
  Reader_.Interrupt("search");
  Reader_.Post([query, done](TArchiveStore& store) { done(store.Search(query)); }, "search");
}

// Must not be called from a Search callback: that runs on the reading worker, which this waits
// for.
std::optional<TArchivedDisc> TArchive::Load(const std::string& forum, const std::string& topicId) {
  auto promise = std::make_shared<std::promise<std::optional<TArchivedDisc>>>();
  std::future<std::optional<TArchivedDisc>> result = promise->get_future();
  if (!Reader_.Post([promise, forum, topicId](TArchiveStore& store) {
        promise->set_value(store.Load(forum, topicId));
      }))
    return std::nullopt;
  try {
    return result.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // dropped by a stop
  }
}

std::int64_t TArchive::FileBytes() const {
  std::int64_t total = 0;
  for (const char* side : {"", "-wal"}) {
    std::error_code ec;
    // With an error code a missing file does not throw and counts for nothing: a 4096-byte file
    // without a journal gives 4096.
    const auto n = std::filesystem::file_size(Path_ + side, ec);
    if (!ec) total += static_cast<std::int64_t>(n);
  }
  return total;
}

bool TArchive::WaitIdle(int ms) { return Writer_.WaitIdle(ms) && Reader_.WaitIdle(ms); }

// Stopping_ is set first so that WriteDone stays quiet about writes cut short. A check still due
// keeps the marker for the next run, and the exchange makes a second Stop, such as the
// destructor's after an explicit one, leave the marker alone.
void TArchive::Stop(int ms) {
  Stopping_ = true;
  Reader_.Stop(0);
  Writer_.Stop(ms);
  // A clean end: the next run need not check the file.
  if (Marked_.exchange(false) && !KeepMarker_ && !CheckDue_) {
    std::error_code ec;
    std::filesystem::remove(RunningMarker(), ec);
  }
}

std::string TArchive::TakeFailure() {
  std::lock_guard<std::mutex> lock(Mutex_);
  return std::exchange(Failure_, std::string());
}

std::string TArchive::TakeSetAside() {
  std::lock_guard<std::mutex> lock(Mutex_);
  return std::exchange(SetAside_, std::string());
}

}  // namespace qfb
