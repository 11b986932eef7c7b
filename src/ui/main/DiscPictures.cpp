#include "ui/main/DiscPictures.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QGuiApplication>
#include <QMenu>
#include <filesystem>
#include <vector>

#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/QtText.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/ImageViewer.h"
#include "ui/main/PanelControls.h"

namespace qfb {

namespace {

// The decoded pixels become the picture's own buffer: a full-size picture of
// the viewer is not copied.
bool DecodePicture(const std::string& path, QImage& out) {
  auto decoded = std::make_unique<TDecodedImage>();
  if (!DecodeJpegFile(path, *decoded) || decoded->Empty()) return false;
  out = WrapDecoded(std::move(decoded));
  return !out.isNull();
}

}  // namespace

TDiscPictures::TDiscPictures(QWidget* window, const TMainState& state, TFetchRunner& runner)
    : QObject(window), Window_(window), State_(state), Runner_(runner) {}

TDiscPictures::~TDiscPictures() { StopAllAndWait(); }

TImageLoaders& TDiscPictures::Loaders() {
  if (!Loaders_) {
    Loaders_ = std::make_unique<TImageLoaders>();
    TImageLoaders* l = Loaders_.get();
    connect(l, &TImageLoaders::PictureReady, this, &TDiscPictures::PlacePicture);
    connect(l, &TImageLoaders::Error, this, &TDiscPictures::ReportError);
    // The gauge's colour while pictures load.
    constexpr TColour kLoaderGaugeColour = 0x000000;
    connect(l, &TImageLoaders::ProgressStarted, this, [this](int count) {
      if (IProgressSink* g = Runner_.Gauge()) g->StartProgress(kLoaderGaugeColour, count, true);
    });
    connect(l, &TImageLoaders::ProgressStepped, this, [this](int done) {
      if (IProgressSink* g = Runner_.Gauge()) g->StepProgress(done);
    });
    connect(l, &TImageLoaders::ProgressEnded, this, [this] {
      if (IProgressSink* g = Runner_.Gauge()) g->HideProgress();
    });
  }
  return *Loaders_;
}

TThreadRemplisSB* TDiscPictures::Loader() const { return Loaders_ ? Loaders_->Current() : nullptr; }

void TDiscPictures::Show(TPanelContent* panel) {
  if (State_.Params.AffImg && panel && panel->Disc)
    Loaders().Start(&panel->Disc->Messages, panel, panel->ForumCode, panel->Disc->TopicId, Setup());
}

void TDiscPictures::StopLoader() {
  // A stopped loader's steps do nothing, hiding its gauge included.
  if (Loaders_ && Loaders_->StopCurrent()) Runner_.Gauge()->HideProgress();
}

void TDiscPictures::StopAllAndWait() {
  if (Loaders_) Loaders_->StopAllAndWait();
}

bool TDiscPictures::StopAllWithin(int ms) {
  if (!Loaders_) return true;
  Loaders_->StopCurrent();
  const QDeadlineTimer deadline(ms);
  for (;;) {
    // Only the loaders' own hand-overs run here: their ends are seen, and
    // nothing else of the closing window.
    QCoreApplication::sendPostedEvents(Loaders_.get(), QEvent::MetaCall);
    if (!Loaders_->Busy()) return true;
    if (deadline.hasExpired()) break;
    QThread::msleep(5);
  }
  // Stopped and never placing anything again; a decode that cannot be
  // interrupted ends with the process. Kept where they can be reached: no
  // leak for the sanitizers to report.
  static auto* abandoned = new std::vector<std::unique_ptr<TImageLoaders>>;
  abandoned->push_back(std::move(Loaders_));
  return false;
}

TEnrImage* TDiscPictures::Image(QWidget* w, int i, int k) {
  const TPanelContent* panel = TPanelContent::Of(w);
  const TEnrDisc* disc = panel ? panel->Disc : nullptr;
  if (!disc || i < 0 || i >= static_cast<int>(disc->Messages.size())) return nullptr;
  auto& images = disc->Messages[static_cast<size_t>(i)]->Images;
  if (k < 0 || k >= static_cast<int>(images.size())) return nullptr;
  return &images[static_cast<size_t>(k)];
}

TPictureSetup TDiscPictures::Setup() const {
  TPictureSetup s;
  s.Online = State_.Online;
  s.CacheAllowed = State_.CacheAllowed;
  s.CacheDir = State_.CacheDir;
  s.LocalDir = State_.LocalDir;
  s.MaxLH = State_.Params.MaxLHImg;
  return s;
}

void TDiscPictures::ReportError(const std::string& text) {
  TFetchResult r;
  r.ErrorText = text;
  Runner_.Report(r);
}

TPictureControl* TDiscPictures::NewControl(TPictureBox* box, int i, int k, const TEnrImage* image) {
  auto* control = new TPictureControl(box, i, k);
  if (image)
    control->setToolTip(
        QStringLiteral("<SG>%1</SG/>\r\n%2").arg(ToQ(image->Label), ToQ(image->Url)));
  control->OnClick = [this](TPictureControl* c, Qt::KeyboardModifiers m) { ImageClick(c, m); };
  control->OnMenu = [this](TPictureControl* c, const QPoint& at) { ShowImageMenu(c, at); };
  return control;
}

void TDiscPictures::PlacePicture(TPanelContent* panel, int i, int k, TPictureOutcome outcome,
                                 const QImage& thumbnail) {
  TPictureBox* box = panel ? panel->PictureBox(i) : nullptr;
  TEnrImage* image = box ? Image(box, i, k) : nullptr;
  if (!image) return;
  TPictureControl* control = box->Picture(k);
  const int M = State_.Params.MaxLHImg;
  switch (outcome) {
    case TPictureOutcome::Failed: return;
    case TPictureOutcome::Undecodable:
      // A clicked placeholder stays as it was; a new cell stays empty.
      if (!control) image->State = kImageBusy;
      return;
    case TPictureOutcome::Placeholder:
      if (control) return;
      control = NewControl(box, i, k, image);
      control->SetPlaceholder(ToQ(image->Label), M);
      break;
    case TPictureOutcome::Shown:
      if (!control) control = NewControl(box, i, k, image);
      control->SetPicture(thumbnail);
      image->State = kImageShown;
      break;
  }
  PlaceImage(control, box, k);
  control->show();
}

bool TDiscPictures::LoadInBox(TPictureBox* box, const TPictureRef& picture, bool fetchNow) {
  TPanelContent* panel = box ? TPanelContent::Of(box) : nullptr;
  if (!panel || panel->ForumCode != picture.ForumCode || !panel->Disc ||
      panel->Disc->TopicId != picture.TopicId)
    return false;
  Loaders().StartOne(
      panel, {picture.I, picture.K, picture.Url, fetchNow, TFetchRunner::RandomSample(4)}, Setup());
  return true;
}

QImage TDiscPictures::FetchPicture(const TPictureRef& picture) {
  const TFetchResult r =
      Runner_.Run(PictureRequest(picture, State_.LocalDir, TFetchRunner::RandomSample(4)),
                  [this] { StopLoader(); });
  QImage out;
  if (r.Code != TFetchCode::kReady || !DecodePicture(r.Path, out)) return {};
  return out;
}

void TDiscPictures::ScaleImage(const QImage& picture, TPictureView* target, TEnrImage* image,
                               QWidget* box, int k) {
  const TSize s = ThumbnailSize(picture.width(), picture.height(), State_.Params.MaxLHImg);
  if (s.Width != picture.width() || s.Height != picture.height())
    target->SetPicture(
        picture.scaled(s.Width, s.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  else
    target->SetPicture(picture.copy());  // the box keeps no tie to the decoder's buffer
  if (image) image->State = kImageShown;
  if (box) PlaceImage(target, box, k);
}

void TDiscPictures::PlaceImage(QWidget* control, QWidget* box, int k) {
  const TPoint p =
      PlaceInCell(control->width(), control->height(), k, box->width(), State_.Params.MaxLHImg);
  control->move(p.X, p.Y);
}

void TDiscPictures::ImageClick(TPictureControl* control, Qt::KeyboardModifiers modifiers) {
  const int i = control->MessageIndex(), k = control->PictureIndex();
  TEnrImage* image = Image(control, i, k);
  if (!image) return;
  const TPanelContent* panel = TPanelContent::Of(control);
  // Copies: the records may change while a picture loads.
  const std::string url = image->Url, code = panel->ForumCode, topic = panel->Disc->TopicId;
  if (modifiers & Qt::ControlModifier)
    OpenAddress(url);
  else if (image->State == kImageShown)
    OpenImageViewer(url, code, i, k, topic);
  else
    LoadInBox(qobject_cast<TPictureBox*>(control->parentWidget()), {code, topic, i, k, url}, true);
}

void TDiscPictures::OpenImageViewer(const std::string& address, const std::string& forumCode, int i,
                                    int k, const std::string& topicId) {
  // Copies: the records may change while the viewer is shown.
  const TPictureRef picture{forumCode, topicId, i, k, address};
  TfmImage viewer(Window_);
  if (!viewer.LoadPicture(picture.Url, [this, picture] { return FetchPicture(picture); })) return;
  if (TfmImage::ShowHook())
    TfmImage::ShowHook()(viewer);
  else
    viewer.exec();
}

QMenu* TDiscPictures::ImageMenu() {
  if (!pmImage) {
    pmImage = new QMenu(Window_);
    pmImage->setObjectName(QStringLiteral("pmImage"));
    miImageCopierAdresse = pmImage->addAction(QStringLiteral("&Copier l'adresse"));
    miImageCopierAdresse->setObjectName(QStringLiteral("miImageCopierAdresse"));
    miImageEnregistrerSous = pmImage->addAction(QStringLiteral("&Enregistrer sous..."));
    miImageEnregistrerSous->setObjectName(QStringLiteral("miImageEnregistrerSous"));
    connect(pmImage, &QMenu::triggered, this, [this](QAction* item) { miImageClick(item); });
  }
  return pmImage;
}

void TDiscPictures::ShowImageMenu(TPictureControl* control, const QPoint& globalPos) {
  pmImagePopup(control);
  ImageMenu()->popup(globalPos);
}

const TEnrImage* TDiscPictures::MenuImage() const {
  return MenuPicture ? Image(MenuPicture, MenuPicture->MessageIndex(), MenuPicture->PictureIndex())
                     : nullptr;
}

void TDiscPictures::pmImagePopup(QWidget* underPointer) {
  ImageMenu();
  MenuPicture = qobject_cast<TPictureControl*>(underPointer);
  const TEnrImage* image = MenuImage();
  miImageEnregistrerSous->setEnabled(image && image->State == kImageShown);
  miImageCopierAdresse->setEnabled(true);
}

void TDiscPictures::miImageClick(QAction* item) {
  const TEnrImage* image = MenuImage();
  if (!image) return;
  if (item == miImageEnregistrerSous) {
    const QString name = TDialogs::AskSaveFileName(Window_, ToQ(image->Label));
    if (name.isEmpty()) return;
    // The dialog let events through: the picture may be gone.
    const TPanelContent* panel = MenuPicture ? TPanelContent::Of(MenuPicture) : nullptr;
    if (!panel || !panel->Disc) return;
    const std::string cached = PictureCacheFile(
        State_.CacheDir, {panel->ForumCode, panel->Disc->TopicId, MenuPicture->MessageIndex(),
                          MenuPicture->PictureIndex(), image->Url});
    std::error_code ec;  // a failed copy is ignored
    std::filesystem::copy_file(cached, std::filesystem::path(name.toStdU16String()),
                               std::filesystem::copy_options::overwrite_existing, ec);
  } else if (item == miImageCopierAdresse) {
    QGuiApplication::clipboard()->setText(ToQ(image->Url));
  }
}

}  // namespace qfb
