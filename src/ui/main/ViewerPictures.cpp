/*
 * Loads pictures on a small thread pool and keeps them by number. Want() starts a job unless the
 * picture is kept or under way; the worker runs LoadFull() on copies of the settings and posts the
 * result to Arrived(), which stores it and emits Ready(). Jobs_ and Kept_ have no lock, so the
 * public methods belong on this object's thread; workers share only the job's Stop flag and the
 * handle.
 */
#include "ui/main/ViewerPictures.h"

#include "image/CameraSettings.h"
#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "net/FetchPage.h"
#include "ui/common/QtText.h"

namespace qfb {

namespace {

// The picture and its settings, on a worker.
TViewerPicture LoadFull(const TPictureSetup& setup, const TPictureRef& ref, int sample,
                        QSize fitBox, const std::atomic<bool>& stop) {
  TFetchContext ctx;
  ctx.Online = setup.Online;
  ctx.CacheAllowed = setup.CacheAllowed;
  ctx.CacheDir = setup.CacheDir;
  // Holds stop by reference: the flag lives as long as the worker's lambda, which owns a share of
  // the job.
  ctx.CheckAbort = [&stop] { return stop.load(); };
  const TFetchResult r = FetchPage(ctx, PictureRequest(ref, setup.LocalDir, sample));
  TViewerPicture out;
  // A failed picture still goes back, with Full null, so that its job ends and Ready() is emitted.
  if (stop || r.Code != TFetchCode::kReady) return out;
  auto decoded = std::make_unique<TDecodedImage>();
  if (!DecodeJpegFile(r.Path, *decoded, nullptr, &stop) || decoded->Empty()) return out;
  // Here, once a picture: never on the window's thread.
  out.Histogram = ComputeHistogram(decoded->Pixels.data(), decoded->Pixels.size());
  std::string camera = CameraSettingsLine(ReadCameraSettingsFile(r.Path));
  if (!decoded->ProfileProblem.empty())
    camera +=
        (camera.empty() ? "" : " \xB7 ") + decoded->ProfileProblem + ", couleurs non converties";
  // Gives decoded away: its pixels and ProfileProblem have to be read before this.
  out.Full = WrapDecoded(std::move(decoded));
  out.Camera = ToQ(camera);
  const TViewerLayout l = ViewerLayout(out.Full.width(), out.Full.height(), fitBox.width(),
                                       fitBox.height(), 0, 0, false);
  if (!stop && (l.Shown.Width != out.Full.width() || l.Shown.Height != out.Full.height()))
    out.Fitted = out.Full.scaled(l.Shown.Width, l.Shown.Height, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
  return out;
}

}  // namespace

TViewerPictures::TViewerPictures(QObject* parent, TPictureSetup setup, QSize fitBox)
    : QObject(parent),
      Setup_(std::move(setup)),
      FitBox_(fitBox),
      Handle_(std::make_shared<THandle>()) {
  Handle_->Owner = this;
  // The one on show and one on each side.
  Pool_.setMaxThreadCount(3);
}

TViewerPictures::~TViewerPictures() {
  {
    // Workers post to Owner under the same mutex, so none can post once it is null. Calls already
    // queued are discarded by Qt along with their receiver.
    std::lock_guard<std::mutex> lock(Handle_->Mutex);
    Handle_->Owner = nullptr;
  }
  for (auto& [n, job] : Jobs_) job->Stop = true;
  // Waits with the mutex released, since a worker needs it to finish.
  Pool_.waitForDone();
}

bool TViewerPictures::StopWithin(int ms) {
  for (auto& [n, job] : Jobs_) job->Stop = true;
  // With its job gone, a result already queued is ignored by Arrived(). When this returns false,
  // workers still run, and the destructor waits for them without a limit.
  Jobs_.clear();
  return Pool_.waitForDone(ms);
}

const TViewerPicture* TViewerPictures::Get(int n) const {
  const auto it = Kept_.find(n);
  return it == Kept_.end() ? nullptr : &it->second;
}

void TViewerPictures::Want(int n, const TPictureRef& picture, int sample) {
  // The number alone identifies a picture: asking again with another sample does not reload it.
  if (Kept_.count(n)) {
    emit Ready(n);
    return;
  }
  if (Jobs_.count(n)) return;
  auto job = std::make_shared<TJob>();
  Jobs_[n] = job;
  const std::shared_ptr<THandle> handle = Handle_;
  Pool_.start([handle, job, n, picture, sample, setup = Setup_, fit = FitBox_] {
    TViewerPicture p = LoadFull(setup, picture, sample, fit, job->Stop);
    std::lock_guard<std::mutex> lock(handle->Mutex);
    if (TViewerPictures* owner = handle->Owner; owner && !job->Stop)
      QMetaObject::invokeMethod(
          owner,
          [owner, n, job, p = std::move(p)]() mutable { owner->Arrived(n, job, std::move(p)); },
          Qt::QueuedConnection);
  });
}

void TViewerPictures::Arrived(int n, const std::shared_ptr<TJob>& job, TViewerPicture picture) {
  const auto it = Jobs_.find(n);
  // A number dropped and wanted again has a new job; comparing the jobs keeps the old one's late
  // result from passing for the new one's.
  if (it == Jobs_.end() || it->second != job) return;  // dropped meanwhile
  Jobs_.erase(it);
  Kept_[n] = std::move(picture);
  emit Ready(n);
}

void TViewerPictures::KeepOnly(const std::set<int>& keep) {
  for (auto it = Kept_.begin(); it != Kept_.end();)
    it = keep.count(it->first) ? std::next(it) : Kept_.erase(it);
  for (auto it = Jobs_.begin(); it != Jobs_.end();) {
    if (keep.count(it->first)) {
      ++it;
    } else {
      // The worker has its own share of the job, so the flag outlives the erased entry.
      it->second->Stop = true;
      it = Jobs_.erase(it);
    }
  }
}

}  // namespace qfb
