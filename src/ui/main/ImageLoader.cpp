/*
 * Fetches and decodes a discussion's pictures on worker threads and hands the thumbnails to the
 * thread that owns the loaders' host. Start and StartSome make a loader from a list of jobs; its
 * workers post results into one queue guarded by DoneMutex_, and Drain empties that queue in short
 * slices, emitting a signal for each result still wanted. Stopping is cooperative: a loader is
 * flagged, its workers leave at their next check, and it stays in Loaders_ until Ended removes it.
 */
#include "ui/main/ImageLoader.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "net/FetchPage.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/main/PictureRequest.h"

namespace qfb {

// The image uses the decoded pixels without copying them. Ownership passes to its cleanup
// function, which deletes the decoded object when the last QImage sharing the buffer goes.
QImage WrapDecoded(std::unique_ptr<TDecodedImage> decoded) {
  TDecodedImage* raw = decoded.release();
  return QImage(
      reinterpret_cast<uchar*>(raw->Pixels.data()), raw->Width, raw->Height, raw->BytesPerLine(),
      QImage::Format_RGB32, [](void* p) { delete static_cast<TDecodedImage*>(p); }, raw);
}

// ---- One loader ----

TThreadRemplisSB::TThreadRemplisSB(TImageLoaders& host, TMessages* messages, TPanelContent* panel,
                                   std::string forumCode, std::string topicId,
                                   std::vector<TPictureJob> jobs, TPictureSetup setup)
    : Messages(messages),
      Panel(panel),
      ForumCode(std::move(forumCode)),
      TopicId(std::move(topicId)),
      Host_(host),
      Jobs_(std::move(jobs)),
      Setup_(std::move(setup)) {}

// The workers use this object's members, so it must not go before run has returned; the stop
// request comes first to keep the wait short.
TThreadRemplisSB::~TThreadRemplisSB() {
  RequestStop();
  wait();
}

void TThreadRemplisSB::run() {
  // The QThread is itself a worker, hence the minus one: a single job starts no helper, and an
  // empty list gives -1, which the loop below also treats as none.
  const int helpers = std::min<int>(kPictureWorkers, static_cast<int>(Jobs_.size())) - 1;
  std::vector<std::thread> others;
  for (int n = 0; n < helpers; ++n) others.emplace_back([this] { Work(); });
  Work();
  for (auto& t : others) t.join();
}

void TThreadRemplisSB::Work() {
  for (;;) {
    if (Stop_) return;
    // Each worker claims the next index, so jobs start in list order but may finish in another; an
    // index past the end means nothing is left.
    const std::size_t n = Next_++;
    if (n >= Jobs_.size()) return;
    Load(Jobs_[n]);
  }
}

void TThreadRemplisSB::Load(const TPictureJob& job) {
  const TPictureRef ref{ForumCode, TopicId, job.I, job.K, job.Url};
  // A picture not asked for now is taken only if the cache already has it; otherwise a placeholder
  // is posted and the network is left alone.
  if (!job.FetchNow && !PictureInCache(Setup_.CacheDir, ref)) {
    Host_.Post(this, job.I, job.K, TPictureOutcome::Placeholder, {}, {});
    return;
  }
  TFetchContext ctx;
  ctx.Online = Setup_.Online;
  ctx.CacheAllowed = Setup_.CacheAllowed;
  ctx.CacheDir = Setup_.CacheDir;
  ctx.CheckAbort = [this] { return Stop_.load(); };
  const TFetchResult r = FetchPage(ctx, PictureRequest(ref, Setup_.LocalDir, job.Sample));
  // Checked before the result code, so that a fetch cut short by a stop is not reported as a
  // failure.
  if (Stop_) return;
  if (r.Code != TFetchCode::kReady) {
    Host_.Post(this, job.I, job.K, TPictureOutcome::Failed, {}, r.ErrorText);
    return;
  }
  auto decoded = std::make_unique<TDecodedImage>();
  TSize full;
  std::string why;
  // A stop ends a decode under way too: a picture may take long to decode.
  const bool decodedOk = DecodeJpegThumbnail(r.Path, Setup_.MaxLH, *decoded, &full, &why, &Stop_);
  if (Stop_) return;
  if (!decodedOk || decoded->Empty()) {
    Host_.Post(this, job.I, job.K, TPictureOutcome::Undecodable, {}, {}, why);
    return;
  }
  // Far from the view, the thumbnail is not kept: decoded again from the
  // cache when its message comes near.
  if (!job.DecodeFar && !Host_.IsNear(job.I)) {
    Host_.Post(this, job.I, job.K, TPictureOutcome::Had, {}, {});
    return;
  }
  // The final size comes from the full picture's dimensions, not from what the decoder returned,
  // so the thumbnail is rescaled when the two differ.
  const TSize s = ThumbnailSize(full.Width, full.Height, Setup_.MaxLH);
  QImage picture = WrapDecoded(std::move(decoded));
  if (s.Width != picture.width() || s.Height != picture.height())
    picture = picture.scaled(s.Width, s.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Three bytes a pixel: a long discussion holds thousands of thumbnails.
  picture = picture.convertToFormat(QImage::Format_RGB888);
  Host_.Post(this, job.I, job.K, TPictureOutcome::Shown, std::move(picture), {});
}

// ---- The loaders ----

TImageLoaders::~TImageLoaders() { StopAllAndWait(); }

void TImageLoaders::Start(TThreadRemplisSB::TMessages* messages, TPanelContent* panel,
                          const std::string& forumCode, const std::string& topicId,
                          const TPictureSetup& setup) {
  // Earlier loaders are only flagged, not waited for, so the new one may start while they wind
  // down; Deliver drops what they still post.
  StopCurrent();
  std::vector<TPictureJob> jobs;
  for (std::size_t i = 0; i < messages->size(); ++i) {
    const auto& images = (*messages)[i]->Images;
    for (std::size_t k = 0; k < images.size(); ++k)
      jobs.push_back({static_cast<int>(i), static_cast<int>(k), images[k].Url,
                      images[k].Kind == kImageAttached, TFetchRunner::RandomSample(4), false});
  }
  const int near = NearFirst_;
  // Messages from the first near one onwards go first, the earlier ones after, each group keeping
  // its order: with near = 10 and messages 0 to 49, the jobs run 10 to 49, then 0 to 9.
  std::stable_partition(jobs.begin(), jobs.end(),
                        [near](const TPictureJob& j) { return j.I >= near; });
  auto loader = std::make_unique<TThreadRemplisSB>(*this, messages, panel, forumCode, topicId,
                                                   std::move(jobs), setup);
  // Only a loader made here becomes Current_ and drives the progress signals; those from StartSome
  // report pictures alone.
  Current_ = loader.get();
  emit ProgressStarted(loader->JobCount());
  Launch(std::move(loader));
}

void TImageLoaders::StartOne(TPanelContent* panel, TPictureJob job, const TPictureSetup& setup) {
  std::vector<TPictureJob> jobs{std::move(job)};
  StartSome(panel, std::move(jobs), setup);
}

void TImageLoaders::StartSome(TPanelContent* panel, std::vector<TPictureJob> jobs,
                              const TPictureSetup& setup) {
  if (!panel || !panel->Disc || jobs.empty()) return;
  Launch(std::make_unique<TThreadRemplisSB>(*this, &panel->Disc->Messages, panel, panel->ForumCode,
                                            panel->Disc->TopicId, std::move(jobs), setup));
}

void TImageLoaders::Launch(std::unique_ptr<TThreadRemplisSB> loader) {
  TThreadRemplisSB* l = loader.get();
  // Queued, so that Ended runs on the host's thread, where the loader can be removed, and not on
  // the thread that is finishing.
  connect(
      l, &QThread::finished, this, [this, l] { Ended(l); }, Qt::QueuedConnection);
  Loaders_.push_back(std::move(loader));
  l->start(QThread::LowPriority);
}

// Flags every loader, the small ones included. Clearing Current_ means Ended will emit no
// ProgressEnded for the stopped one; the return value tells the caller that one was under way.
bool TImageLoaders::StopCurrent() {
  for (auto& l : Loaders_) l->RequestStop();
  const bool running = Current_ != nullptr;
  Current_ = nullptr;
  return running;
}

void TImageLoaders::StopAllAndWait() {
  // All are flagged before any is waited for, so they wind down together. The queue is cleared
  // only after the waits, since a worker may post until then.
  for (auto& l : Loaders_) l->RequestStop();
  for (auto& l : Loaders_) l->wait();
  {
    std::lock_guard<std::mutex> lock(DoneMutex_);
    Done_.clear();
  }
  Loaders_.clear();
  Current_ = nullptr;
}

void TImageLoaders::SetNear(int first, int last) {
  NearFirst_ = first;
  NearLast_ = last;
}

bool TImageLoaders::Alive(TThreadRemplisSB* loader) const {
  for (const auto& l : Loaders_)
    if (l.get() == loader) return true;
  return false;
}

// Called from the workers. DrainQueued_ changes under the same lock as the queue, so fifty results
// posted in a burst queue one Drain, not fifty.
void TImageLoaders::Post(TThreadRemplisSB* loader, int i, int k, TPictureOutcome outcome,
                         QImage thumbnail, std::string errorText, std::string reason) {
  bool queue = false;
  {
    std::lock_guard<std::mutex> lock(DoneMutex_);
    Done_.push_back(
        {loader, i, k, outcome, std::move(thumbnail), std::move(errorText), std::move(reason)});
    queue = !DrainQueued_;
    DrainQueued_ = true;
  }
  if (queue)
    QMetaObject::invokeMethod(
        this, [this] { Drain(); }, Qt::QueuedConnection);
}

void TImageLoaders::Drain() {
  // The workers may finish faster than pictures can be placed: the window
  // gets its turn every few milliseconds.
  constexpr qint64 kSliceMs = 8;
  QElapsedTimer slice;
  slice.start();
  std::vector<TThreadRemplisSB*> stepped;
  for (;;) {
    TDone done;
    {
      std::lock_guard<std::mutex> lock(DoneMutex_);
      if (Done_.empty()) {
        // Reset under the lock that found the queue empty; otherwise a result posted in between
        // would see the flag still set and wait with no Drain coming.
        DrainQueued_ = false;
        break;
      }
      // DrainQueued_ stays true here, because the timer's call is the Drain already on its way.
      if (slice.elapsed() >= kSliceMs) {
        QTimer::singleShot(0, this, [this] { Drain(); });
        break;
      }
      done = std::move(Done_.front());
      Done_.pop_front();
    }
    // Delivered outside the lock, so that the workers can go on posting while the receivers place
    // the picture.
    Deliver(done);
  }
  if (Current_ && Current_->Delivered > 0) emit ProgressStepped(Current_->Delivered);
}

void TImageLoaders::Deliver(TDone& done) {
  TThreadRemplisSB* loader = done.Loader;
  // Alive compares addresses only, so it must come before anything is read through the pointer:
  // the loader may have been removed since it posted.
  if (!Alive(loader) || loader->StopRequested()) return;
  ++loader->Delivered;
  if (!done.ErrorText.empty()) emit Error(done.ErrorText);
  TPanelContent* panel = loader->Panel;
  // The panel may show another discussion by now; the address of its message list tells. The
  // result was counted above all the same, so progress still advances.
  if (!panel || panel->Disc == nullptr || &panel->Disc->Messages != loader->Messages) return;
  emit PictureReady(panel, done.I, done.K, done.Outcome, done.Thumbnail, ToQ(done.Reason));
}

bool TImageLoaders::Pending(TThreadRemplisSB* loader, bool forget) {
  std::lock_guard<std::mutex> lock(DoneMutex_);
  const auto mine = [loader](const TDone& d) { return d.Loader == loader; };
  if (!forget) return std::any_of(Done_.begin(), Done_.end(), mine);
  Done_.erase(std::remove_if(Done_.begin(), Done_.end(), mine), Done_.end());
  return false;
}

// The finished signal can arrive while Drain still holds results back for a later slice. Removing
// the loader then would make Alive fail and lose those pictures, so its end is put off until none
// are queued.
void TImageLoaders::Ended(TThreadRemplisSB* loader) {
  // Its last pictures are placed first; a stopped loader's are dropped.
  if (!loader->StopRequested() && Pending(loader, false)) {
    QTimer::singleShot(1, this, [this, loader] { Ended(loader); });
    return;
  }
  Pending(loader, true);  // no later loader at the same address gets them
  if (Current_ == loader) {
    Current_ = nullptr;
    if (!loader->StopRequested()) emit ProgressEnded();
  }
  for (auto it = Loaders_.begin(); it != Loaders_.end(); ++it)
    if (it->get() == loader) {
      // The finished signal is emitted just before the thread really ends, and a QThread must not
      // be destroyed while running.
      loader->wait();
      Loaders_.erase(it);
      break;
    }
}

}  // namespace qfb
