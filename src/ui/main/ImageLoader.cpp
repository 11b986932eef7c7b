#include "ui/main/ImageLoader.h"

#include <QProgressBar>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <filesystem>

#include "ui/main/MainWindow.h"
#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "ui/common/QtText.h"
#include "ui/common/Download.h"
#include "ui/main/MessagePanel.h"

namespace qfb {

namespace {

constexpr TColour kLoaderGaugeColour = 0x000000;
// A step that arrives while the user-interface thread fetches a picture is
// tried again after this many milliseconds.
constexpr int kStepRetryMs = 20;

// The decoded pixels become the picture's own buffer: a full-size picture of
// the viewer is not copied.
bool DecodePicture(const std::string& path, QImage& out) {
  auto decoded = std::make_unique<TDecodedImage>();
  if (!DecodeJpegFile(path, *decoded) || decoded->Empty()) return false;
  TDecodedImage* raw = decoded.release();
  out = QImage(
      reinterpret_cast<uchar*>(raw->Pixels.data()), raw->Width, raw->Height, raw->BytesPerLine(),
      QImage::Format_RGB32, [](void* p) { delete static_cast<TDecodedImage*>(p); }, raw);
  return !out.isNull();
}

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
  TfmMainQFB& window = Host_.Window();
  int n = 0;
  if (!Step([&] {
        n = static_cast<int>(Messages->size());
        ShowProgress(window.GaugeSink(), 0, kLoaderGaugeColour, n - 1, true);
      }))
    return;
  for (int i = 0; i < n; ++i) {
    int count = 0;
    if (!Step([&, i] {
          CurrentBox = nullptr;
          if (i >= static_cast<int>(Messages->size()) || !Panel) return;
          const TEnrContDisc& m = *(*Messages)[static_cast<size_t>(i)];
          if (m.Images.empty()) return;
          CurrentBox = qobject_cast<TPictureBox*>(
              Panel->FindControl(QStringLiteral("sbImage%1").arg(i)));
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
            FetchNow = CurrentImage->Kind == 1;
            window.LoadImage(CurrentUrl, nullptr, CurrentBox, ForumCode, TopicId, i, k,
                             CurrentImage, FetchNow);
            if (Host_.AfterPictureStep) Host_.AfterPictureStep(i, k);
          }))
        return;
    }
    if (!Step([&, i] { ShowProgress(window.GaugeSink(), 1, 0, i, false); })) return;
    if (StopRequested()) return;
  }
  Step([&] { ShowProgress(window.GaugeSink(), 2, 0, 0, false); });
}

// ---- The window's loaders ----

TImageLoaders::TImageLoaders(TfmMainQFB& window) : Window_(window) {}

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

// ---- The main window's pictures ----

TImageLoaders& TfmMainQFB::Loaders() {
  if (!Loaders_) Loaders_ = std::make_unique<TImageLoaders>(*this);
  return *Loaders_;
}

TThreadRemplisSB* TfmMainQFB::ImageLoader() const {
  return Loaders_ ? Loaders_->Current() : nullptr;
}

void TfmMainQFB::StartImageLoader(std::vector<std::unique_ptr<TEnrContDisc>>* messages,
                                  TPanelContent* panel, const std::string& forumCode,
                                  const std::string& topicId) {
  Loaders().Start(messages, panel, forumCode, topicId);
}

void TfmMainQFB::StopImageLoader() {
  // A stopped loader's steps do nothing, hiding its gauge included.
  if (Loaders_ && Loaders_->StopCurrent()) Gauge()->hide();
}

bool TfmMainQFB::LoadImage(const std::string& url, TPictureView* target, TPictureBox* box,
                           const std::string& forumCode, const std::string& topicId, int i, int k,
                           TEnrImage* image, bool fetchNow) {
  const QPointer<TPictureView> targetAlive(target);
  const QPointer<TPictureBox> boxAlive(box);
  std::string file;
  if (!fetchNow) {
    std::error_code ec;
    fetchNow = std::filesystem::exists(
        CacheFileName(State_->CacheDir, kPagePicture, forumCode, topicId, i, k), ec);
  }
  if (fetchNow) {
    TImageLoaders::TFetchScope fetching(Loaders());
    TDownloadWatch watch(this, [this] { StopImageLoader(); });
    TFetchRequest req;
    req.Kind = kPagePicture;
    req.Code = forumCode;
    req.Name = topicId;
    req.MessNo = i;
    req.PicNo = k;
    req.Address = url;
    req.UseCache = true;
    req.LocalFile =
        State_->LocalDir + LocalPictureSample(QRandomGenerator::global()->bounded(4));
    ++Downloading_;  // a forum chosen by a timer meanwhile waits for the end
    const TFetchResult r = FetchPage(MakeFetchContext(&watch), req);
    --Downloading_;
    LastFetchResult_ = r.Code;
    if (r.Code != kFetchReady) return false;
    // The fetch let events through: the controls may be gone.
    if ((target && !targetAlive) || (box && !boxAlive)) return false;
    file = r.Path;
  }

  const int M = State_->Params.MaxLHImg;
  if (!target) {
    if (!box) return false;
    auto* control = new TPictureControl(box, i, k);
    if (image)
      control->setToolTip(QStringLiteral("<SG>%1</SG/>\r\n%2").arg(ToQ(image->Label), ToQ(url)));
    control->OnClick = [this](TPictureControl* c, Qt::KeyboardModifiers m) { ImageClick(c, m); };
    control->OnMenu = [this](TPictureControl* c, const QPoint& at) { ShowImageMenu(c, at); };
    if (!file.empty()) {
      if (image) image->State = 2;
      QImage picture;
      if (!DecodePicture(file, picture)) {
        delete control;
        return false;
      }
      ScaleImage(picture, control, image, box, k);
      control->show();
      return true;
    }
    // A placeholder with the picture's label, loaded when clicked.
    QImage blank(std::max(M, 1), std::max(M, 1), QImage::Format_RGB32);
    blank.fill(Qt::white);
    if (image) {
      QPainter p(&blank);
      p.setFont(control->font());
      p.setPen(Qt::black);
      const QFontMetrics fm(control->font());
      const QString label = ToQ(image->Label);
      const TPoint at = PlaceholderLabelPos(fm.horizontalAdvance(label), fm.height(), M);
      p.drawText(at.X, at.Y + fm.ascent(), label);
    }
    control->SetPicture(blank);
    PlaceImage(control, box, k);
    control->show();
    return false;
  }

  QImage picture;
  if (image) {
    if (!file.empty() && DecodePicture(file, picture)) ScaleImage(picture, target, image, box, k);
    return true;
  }
  if (file.empty() || !DecodePicture(file, picture)) return false;
  target->SetPicture(std::move(picture));
  return true;
}

void TfmMainQFB::ScaleImage(const QImage& picture, TPictureView* target, TEnrImage* image,
                            QWidget* box, int k) {
  const TSize s = ThumbnailSize(picture.width(), picture.height(), State_->Params.MaxLHImg);
  if (s.Width != picture.width() || s.Height != picture.height())
    target->SetPicture(
        picture.scaled(s.Width, s.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  else
    target->SetPicture(picture.copy());  // the box keeps no tie to the decoder's buffer
  if (image) image->State = 1;
  if (box) PlaceImage(target, box, k);
}

void TfmMainQFB::PlaceImage(QWidget* control, QWidget* box, int k) {
  const TPoint p =
      PlaceInCell(control->width(), control->height(), k, box->width(), State_->Params.MaxLHImg);
  control->move(p.X, p.Y);
}

void TfmMainQFB::ImageClick(TPictureControl* control, Qt::KeyboardModifiers modifiers) {
  TEnrDisc* disc = CurrentDiscussion();
  const int i = control->MessageIndex(), k = control->PictureIndex();
  if (!disc || i < 0 || i >= static_cast<int>(disc->Messages.size())) return;
  auto& images = disc->Messages[static_cast<size_t>(i)]->Images;
  if (k < 0 || k >= static_cast<int>(images.size())) return;
  TEnrImage& image = images[static_cast<size_t>(k)];
  const std::string url = image.Url;
  const std::string code = State_->Forums[State_->CurrentForum]->Code;
  const std::string topic = disc->TopicId;
  if (modifiers & Qt::ControlModifier) OpenImageInBrowser(i, k);
  else if (image.State == 1) OpenImageViewer(url, code, k, i, topic);
  else
    LoadImage(url, control, qobject_cast<TPictureBox*>(control->parentWidget()), code, topic, i,
              k, &image, true);
}

void TfmMainQFB::OpenImageInBrowser(int i, int k) {
  const TEnrDisc* disc = CurrentDiscussion();
  if (!disc || i < 0 || i >= static_cast<int>(disc->Messages.size())) return;
  const auto& images = disc->Messages[static_cast<size_t>(i)]->Images;
  if (k < 0 || k >= static_cast<int>(images.size())) return;
  OpenAddress(images[static_cast<size_t>(k)].Url);
}

}  // namespace qfb
