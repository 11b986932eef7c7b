#include "ui/main/ImageLoader.h"

#include <QProgressBar>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <filesystem>

#include "ui/main/DiscPictures.h"
#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "ui/common/QtText.h"
#include "ui/common/Download.h"
#include "ui/main/PanelControls.h"

namespace qfb {

namespace {

constexpr TColour kLoaderGaugeColour = 0x000000;
// A step that arrives while the user-interface thread fetches a picture is
// tried again after this many milliseconds.
constexpr int kStepRetryMs = 20;

}  // namespace

// ---- The loader thread ----

TThreadRemplisSB::TThreadRemplisSB(TImageLoaders& host, TMessages* messages, TPanelContent* panel,
                                   std::string forumCode, std::string topicId)
    : Messages(messages),
      Panel(panel),
      ForumCode(std::move(forumCode)),
      TopicId(std::move(topicId)),
      Host_(host),
      Channel_(std::make_shared<TStepChannel>()) {}

TThreadRemplisSB::~TThreadRemplisSB() {
  RequestStop();
  wait();
}

void TThreadRemplisSB::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(Channel_->Mutex);
    Channel_->Stop = true;
  }
  Channel_->Changed.notify_all();
}

bool TThreadRemplisSB::Step(std::function<void()> f) {
  const std::shared_ptr<TStepChannel> channel = Channel_;
  std::unique_lock<std::mutex> lock(channel->Mutex);
  if (channel->Stop) return false;
  channel->State = TStepChannel::Queued;
  TImageLoaders* host = &Host_;
  QMetaObject::invokeMethod(
      host, [host, channel, f = std::move(f)] { host->RunStep(channel, f); },
      Qt::QueuedConnection);
  // A step that has begun is waited for even when a stop comes meanwhile:
  // it may be using this loader's fields.
  channel->Changed.wait(lock, [&] {
    return channel->State == TStepChannel::Done ||
           (channel->Stop && channel->State == TStepChannel::Queued);
  });
  return !channel->Stop;
}

void TThreadRemplisSB::run() {
  TDiscPictures& pictures = Host_.Pictures();
  int n = 0;
  if (!Step([&] {
        n = static_cast<int>(Messages->size());
        ShowProgress(pictures.Gauge(), kProgressStart, kLoaderGaugeColour, n - 1, true);
      }))
    return;
  for (int i = 0; i < n; ++i) {
    int count = 0;
    if (!Step([&, i] {
          CurrentBox = nullptr;
          if (i >= static_cast<int>(Messages->size()) || !Panel) return;
          const TEnrContDisc& m = *(*Messages)[static_cast<size_t>(i)];
          if (m.Images.empty()) return;
          CurrentBox = Panel->PictureBox(i);
          if (CurrentBox) count = static_cast<int>(m.Images.size());
        }))
      return;
    for (int k = 0; k < count; ++k) {
      if (!Step([&, i, k] {
            if (i >= static_cast<int>(Messages->size())) return;
            auto& images = (*Messages)[static_cast<size_t>(i)]->Images;
            if (k >= static_cast<int>(images.size()) || !CurrentBox) return;
            MessageIndex = i;
            PictureIndex = k;
            CurrentImage = &images[static_cast<size_t>(k)];
            CurrentUrl = CurrentImage->Url;
            FetchNow = CurrentImage->Kind == kImageAttached;
            pictures.LoadImage(CurrentUrl, nullptr, CurrentBox, ForumCode, TopicId, i, k,
                             CurrentImage, FetchNow);
            if (Host_.AfterPictureStep) Host_.AfterPictureStep(i, k);
          }))
        return;
    }
    if (!Step([&, i] { ShowProgress(pictures.Gauge(), kProgressStep, 0, i, false); })) return;
    if (StopRequested()) return;
  }
  Step([&] { ShowProgress(pictures.Gauge(), kProgressHide, 0, 0, false); });
}

// ---- The loaders ----

TImageLoaders::TImageLoaders(TDiscPictures& pictures) : Pictures_(pictures) {}

TImageLoaders::~TImageLoaders() { StopAllAndWait(); }

void TImageLoaders::Start(TThreadRemplisSB::TMessages* messages, TPanelContent* panel,
                          const std::string& forumCode, const std::string& topicId) {
  StopCurrent();
  auto loader = std::make_unique<TThreadRemplisSB>(*this, messages, panel, forumCode, topicId);
  TThreadRemplisSB* l = loader.get();
  connect(l, &QThread::finished, this, [this, l] { Ended(l); }, Qt::QueuedConnection);
  Loaders_.push_back(std::move(loader));
  Current_ = l;
  l->start(QThread::IdlePriority);
}

bool TImageLoaders::StopCurrent() {
  if (!Current_) return false;
  Current_->RequestStop();
  return true;
}

void TImageLoaders::StopAllAndWait() {
  for (auto& l : Loaders_) l->RequestStop();
  for (auto& l : Loaders_) l->wait();
  Loaders_.clear();
  Current_ = nullptr;
}

void TImageLoaders::Ended(TThreadRemplisSB* loader) {
  if (Current_ == loader) Current_ = nullptr;
  for (auto it = Loaders_.begin(); it != Loaders_.end(); ++it)
    if (it->get() == loader) {
      loader->wait();
      Loaders_.erase(it);
      break;
    }
}

void TImageLoaders::RunStep(const std::shared_ptr<TStepChannel>& channel,
                            const std::function<void()>& f) {
  bool now = false;
  {
    std::lock_guard<std::mutex> lock(channel->Mutex);
    if (channel->Stop) return;  // its loader no longer waits for it
    now = !StepRunning_ && Fetching_ == 0;
    if (now) channel->State = TStepChannel::Running;
  }
  if (!now) {
    // Never two pictures at once: this one comes back when the other is done.
    QTimer::singleShot(kStepRetryMs, this, [this, channel, f] { RunStep(channel, f); });
    return;
  }
  StepRunning_ = true;
  f();
  StepRunning_ = false;
  {
    std::lock_guard<std::mutex> lock(channel->Mutex);
    channel->State = TStepChannel::Done;
  }
  channel->Changed.notify_all();
}

}  // namespace qfb
