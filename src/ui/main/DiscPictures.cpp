/*
 * Puts a discussion's pictures into its panel and runs what the user does with them: the menu, the
 * viewer, the contact sheet and saving. Show() resets the records kept per picture and starts the
 * loaders, whose results come back through PlacePicture(). Scrolling comes in through
 * NearChanged(), which asks again for thumbnails missing near the view, while DropFarThumbnails()
 * keeps the bytes held within the budget. Known_, Decoding_ and Held_ are keyed by message and
 * picture index and describe only the panel on show, so results for another panel must leave them
 * alone.
 */
#include "ui/main/DiscPictures.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "image/ImageGeometry.h"
#include "image/JpegCodec.h"
#include "image/PictureNames.h"
#include "net/FetchPage.h"
#include "settings/MainState.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FetchRunner.h"
#include "ui/common/OpenUrl.h"
#include "ui/common/QtText.h"
#include "ui/main/ContactSheet.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/ImageViewer.h"
#include "ui/main/PanelContent.h"
#include "ui/main/PictureSaver.h"
#include "ui/main/ScreenProfile.h"
#include "ui/main/ViewerPictures.h"

namespace qfb {

TDiscPictures::TDiscPictures(QWidget* window, const TMainState& state, TFetchRunner& runner)
    : QObject(window), Window_(window), State_(state), Runner_(runner) {
  // Before any picture is decoded: their colours go to the screen's.
  UseScreenProfile();
}

// Waits without a time limit, unless StopAllWithin() has already given the loaders away and left
// nothing to wait for.
TDiscPictures::~TDiscPictures() { StopAllAndWait(); }

// Created on first use, so the signals are connected just once. The gauge is asked for at each
// step because there may be none at that moment.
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
  // Otherwise scrolling in the former panel would still reach NearChanged() and overwrite the
  // range of the new one.
  if (Panel_) disconnect(Panel_, nullptr, this, nullptr);
  Panel_ = panel;
  Known_.clear();
  Decoding_.clear();
  Held_.clear();
  HeldBytes_ = 0;
  // A range whose last is below its first is empty: no block is near until the panel says so.
  Near_ = {0, -1};
  if (!State_.Params.AffImg || !panel || !panel->Disc) return;
  // One row per message and one slot per picture, so messages with 2, 0 and 3 pictures give rows
  // of those lengths. The rows must exist before the loaders start, as PlacePicture() records
  // results in them.
  for (const auto& m : panel->Disc->Messages)
    Known_.emplace_back(m->Images.size(), TKnown::Nothing);
  Near_ = panel->Near();
  // Given before Start(), so that the loaders know the near blocks from the first picture on.
  Loaders().SetNear(Near_.first, Near_.second);
  connect(panel, &TPanelContent::NearChanged, this, &TDiscPictures::NearChanged);
  Loaders().Start(&panel->Disc->Messages, panel, panel->ForumCode, panel->Disc->TopicId, Setup());
}

// Keeps what stands before the first bracket, so the example below becomes "Image trop gourmande à
// décoder". A reason without a bracket is kept whole.
QString UndecodableLabel(const QString& reason) {
  // "image trop gourmande à décoder (93 Mo de mémoire)": the words, shown
  // capitalised in the cell.
  QString label = reason.section(QLatin1Char('('), 0, 0).trimmed();
  // A reason that starts with a bracket leaves no text, and then there is no first letter to
  // change.
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

// Returns a reference in every case so that callers need no check. Outside the table it is a
// shared scratch value, reset at each call, and what is written there is lost.
TDiscPictures::TKnown& TDiscPictures::Known(int i, int k) {
  static TKnown none;
  none = TKnown::Nothing;
  if (i < 0 || i >= static_cast<int>(Known_.size())) return none;
  auto& row = Known_[static_cast<std::size_t>(i)];
  if (k < 0 || k >= static_cast<int>(row.size())) return none;
  return row[static_cast<std::size_t>(k)];
}

// Called when the panel's range of near blocks moves. It fills the cells that lack their picture
// or placeholder, then applies the budget to the new range.
void TDiscPictures::NearChanged(int first, int last) {
  Near_ = {first, last};
  TPanelContent* panel = Panel_;
  if (!panel || !panel->Disc || !Loaders_) return;
  Loaders_->SetNear(first, last);
  std::vector<TPictureJob> again;
  // Both ends are clamped: with 4 messages, a range of -2 to 5 visits blocks 0 to 3.
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(Known_.size()); ++i) {
    // A near block may not be built yet, and then there is no cell to fill.
    TPictureBox* box = panel->PictureBox(i);
    if (!box) continue;
    const auto& images = panel->Disc->Messages[static_cast<std::size_t>(i)]->Images;
    for (int k = 0; k < static_cast<int>(images.size()); ++k) {
      TPictureControl* control = box->Picture(k);
      switch (Known(i, k)) {
        case TKnown::Had:
          // Had while its block was far or not built: read from the cache.
          if (!control || !control->HasPicture())
            AskAgain(i, k, images[static_cast<std::size_t>(k)], again);
          break;
        case TKnown::Placeholder:
          // An empty image is enough, since a placeholder shows only the picture's label.
          if (!control) PlacePicture(panel, i, k, TPictureOutcome::Placeholder, {});
          break;
        // Pictures without a result yet, and those that failed, are not asked for again by
        // scrolling.
        default: break;
      }
    }
  }
  if (!again.empty()) Loaders_->StartSome(panel, std::move(again), Setup());
  // Done even when nothing was asked for, because the move alone changes which thumbnails count as
  // far.
  DropFarThumbnails();
}

// Adds a job unless the same picture is already awaited, so quick scrolling does not queue it
// twice. The mark goes when PlacePicture() gets a result for the panel on show, or when Show()
// clears them all.
bool TDiscPictures::AskAgain(int i, int k, const TEnrImage& image, std::vector<TPictureJob>& jobs) {
  if (!Decoding_.insert({i, k}).second) return false;  // asked already
  jobs.push_back({i, k, image.Url, true, TFetchRunner::RandomSample(4)});
  return true;
}

// Counts a thumbnail's bytes and replaces any earlier figure for the same picture. If 40,000 bytes
// were held and 60,000 come, the total grows by 20,000; a new entry starts from zero.
void TDiscPictures::Hold(int i, int k, std::int64_t bytes) {
  std::int64_t& held = Held_[{i, k}];
  HeldBytes_ += bytes - held;
  held = bytes;
}

void TDiscPictures::DropFarThumbnails() {
  if (HeldBytes_ <= Budget_) return;
  // A copy of the entries, because the chosen numbers index this list while the loop erases from
  // Held_.
  std::vector<THeldThumbnail> held;
  held.reserve(Held_.size());
  for (const auto& [at, bytes] : Held_) held.push_back({at.first, at.second, bytes});
  TPanelContent* panel = Panel_;
  for (std::size_t n : ThumbnailsToDrop(held, Near_.first, Near_.second, Budget_)) {
    const THeldThumbnail& h = held[n];
    // The block or its control may be gone; the bytes are taken off the count all the same. Known_
    // still says Had, which is what makes NearChanged() load the picture again.
    if (TPictureBox* box = panel ? panel->PictureBox(h.I) : nullptr)
      if (TPictureControl* control = box->Picture(h.K)) control->DropPicture();
    HeldBytes_ -= h.Bytes;
    Held_.erase({h.I, h.K});
  }
}

void TDiscPictures::StopLoader() {
  // A stopped loader's steps do nothing, hiding its gauge included.
  if (Loaders_ && Loaders_->StopCurrent()) Runner_.Gauge()->HideProgress();
}

void TDiscPictures::StopAllAndWait() {
  if (Loaders_) Loaders_->StopAllAndWait();
}

// Used for a bounded stop. True means that no loader is busy any more, false that the time ran out
// and the loaders were set aside still running.
bool TDiscPictures::StopAllWithin(int ms) {
  // The viewer's pictures get their own ms before the deadline below is set, so the whole call can
  // last longer than ms.
  if (ViewerPictures_) ViewerPictures_->StopWithin(ms);
  if (!Loaders_) return true;
  Loaders_->StopCurrent();
  const QDeadlineTimer deadline(ms);
  for (;;) {
    // Only the loaders' own hand-overs run here: their ends are seen, and
    // nothing else of the closing window.
    QCoreApplication::sendPostedEvents(Loaders_.get(), QEvent::MetaCall);
    // Looked at before the deadline, so even a limit of 0 ms notices loaders that have already
    // ended.
    if (!Loaders_->Busy()) return true;
    if (deadline.hasExpired()) break;
    QThread::msleep(5);
  }
  // Stopped and never placing anything again; a decode that cannot be
  // interrupted ends with the process. Kept where they can be reached: no
  // leak for the sanitizers to report.
  static auto* abandoned = new std::vector<std::unique_ptr<TImageLoaders>>;
  // The move leaves Loaders_ null, so the destructor will not wait for these loaders.
  abandoned->push_back(std::move(Loaders_));
  return false;
}

// Finds the record behind a widget through the panel that holds it, or null when the panel, its
// discussion or either index does not fit. The pointer leads into the discussion's own list, so
// look it up again rather than keep it across changes to the records.
TEnrImage* TDiscPictures::Image(QWidget* w, int i, int k) {
  const TPanelContent* panel = TPanelContent::Of(w);
  const TEnrDisc* disc = panel ? panel->Disc : nullptr;
  if (!disc || i < 0 || i >= static_cast<int>(disc->Messages.size())) return nullptr;
  auto& images = disc->Messages[static_cast<size_t>(i)]->Images;
  if (k < 0 || k >= static_cast<int>(images.size())) return nullptr;
  return &images[static_cast<size_t>(k)];
}

// A copy of the settings at the time of the call; work already started keeps the values it was
// given.
TPictureSetup TDiscPictures::Setup() const {
  TPictureSetup s;
  s.Online = State_.Online;
  s.CacheAllowed = State_.CacheAllowed;
  s.CacheDir = State_.CacheDir;
  s.LocalDir = State_.LocalDir;
  s.MaxLH = State_.Params.MaxLHImg;
  return s;
}

// Wraps the text in a fetch result so that a loader's error is reported by the runner.
void TDiscPictures::ReportError(const std::string& text) {
  TFetchResult r;
  r.ErrorText = text;
  Runner_.Report(r);
}

// Makes the cell's control and ties its click and menu to this object. Without a record it simply
// has no tooltip. ImageClick() expects the control's parent to be the picture box.
TPictureControl* TDiscPictures::NewControl(TPictureBox* box, int i, int k, const TEnrImage* image) {
  auto* control = new TPictureControl(box, i, k);
  if (image)
    control->setToolTip(
        QStringLiteral("<SG>%1</SG/>\r\n%2").arg(ToQ(image->Label), ToQ(image->Url)));
  control->OnClick = [this](TPictureControl* c, Qt::KeyboardModifiers m) { ImageClick(c, m); };
  control->OnMenu = [this](TPictureControl* c, const QPoint& at) { ShowImageMenu(c, at); };
  // Pictures and blocks come in any order; Tab goes through them in the
  // panel's.
  if (const TPanelContent* panel = TPanelContent::Of(box))
    panel->OrderTab(control);
  else
    box->OrderTabs();
  return control;
}

// Receives each loader result in two steps: the first switch updates what is known of the picture,
// the second changes the record and the screen. Indexes are checked again because the discussion
// may differ from the one the job was made for.
void TDiscPictures::PlacePicture(TPanelContent* panel, int i, int k, TPictureOutcome outcome,
                                 const QImage& thumbnail, const QString& reason) {
  if (!panel || !panel->Disc || i < 0 || i >= static_cast<int>(panel->Disc->Messages.size()))
    return;
  auto& images = panel->Disc->Messages[static_cast<std::size_t>(i)]->Images;
  if (k < 0 || k >= static_cast<int>(images.size())) return;
  TEnrImage* image = &images[static_cast<std::size_t>(k)];
  // A result can arrive for a panel no longer on show. Its own record and cells are still updated,
  // but the tables here belong to another discussion, so its state goes to a scratch value.
  const bool shown = panel == Panel_;
  if (shown) Decoding_.erase({i, k});
  TKnown scratch = TKnown::Nothing;
  TKnown& known = shown ? Known(i, k) : scratch;
  switch (outcome) {
    case TPictureOutcome::Shown:
    case TPictureOutcome::Had: known = TKnown::Had; break;
    case TPictureOutcome::Placeholder:
      // A picture once had is not demoted, or scrolling would stop asking for its thumbnail.
      if (known != TKnown::Had) known = TKnown::Placeholder;
      break;
    default:
      // Failure is noted only where nothing was known: a placeholder whose load fails stays a
      // placeholder and is placed again when its block comes near.
      if (known == TKnown::Nothing) known = TKnown::Failed;
      break;
  }
  // A block not built yet gets its pictures when it comes near.
  TPictureBox* box = panel->PictureBox(i);
  TPictureControl* control = box ? box->Picture(k) : nullptr;
  const int M = State_.Params.MaxLHImg;
  switch (outcome) {
    case TPictureOutcome::Failed: return;
    case TPictureOutcome::Undecodable:
      // A picture refused for a reason of its own says it in its cell; a
      // clicked placeholder otherwise stays as it was, a new cell empty.
      if (!control) image->State = kImageBusy;
      // Only a refusal for lack of memory is written in the cell; other reasons leave the screen
      // as it is.
      if (!box || !reason.startsWith(ToQ(kJpegTooMuchMemory))) return;
      if (!control) control = NewControl(box, i, k, image);
      control->SetPlaceholder(UndecodableLabel(reason), M);
      control->setToolTip(reason);
      break;
    // The picture is available but came without a thumbnail.
    case TPictureOutcome::Had:
      image->State = kImageShown;
      // Near again since the worker looked: decoded now.
      if (box && shown && (!control || !control->HasPicture()) && Loaders_ && Loaders_->IsNear(i)) {
        std::vector<TPictureJob> again;
        // AskAgain() refuses a picture already awaited, and then no second job starts.
        if (AskAgain(i, k, *image, again)) Loaders_->StartSome(panel, std::move(again), Setup());
      }
      return;
    case TPictureOutcome::Placeholder:
      // An existing control may already show the picture or a message, so a placeholder does not
      // replace it.
      if (control || !box) return;
      control = NewControl(box, i, k, image);
      control->SetPlaceholder(ToQ(image->Label), M);
      break;
    case TPictureOutcome::Shown:
      // Set before the box is checked: the picture counts as shown even if its block is not built.
      // The thumbnail is then let go, and NearChanged() asks for it again through the Had state.
      image->State = kImageShown;
      if (!box) return;
      if (!control) control = NewControl(box, i, k, image);
      control->SetPicture(thumbnail);
      if (shown) {
        Hold(i, k, thumbnail.sizeInBytes());
        // Comes after Hold(), so the new thumbnail counts towards the budget and may itself be
        // dropped if it is far from the view.
        DropFarThumbnails();
      }
      break;
  }
  // Comes last because the position in the cell depends on the control's final size. A child added
  // to a visible parent stays hidden until show().
  PlaceImage(control, box, k);
  control->show();
}

// Starts loading one picture if the box still belongs to the discussion the picture came from;
// forum and topic must both match. True means that the load was started, not that the picture
// arrived.
bool TDiscPictures::LoadInBox(TPictureBox* box, const TPictureRef& picture, bool fetchNow) {
  TPanelContent* panel = box ? TPanelContent::Of(box) : nullptr;
  if (!panel || panel->ForumCode != picture.ForumCode || !panel->Disc ||
      panel->Disc->TopicId != picture.TopicId)
    return false;
  Loaders().StartOne(
      panel, {picture.I, picture.K, picture.Url, fetchNow, TFetchRunner::RandomSample(4)}, Setup());
  return true;
}

// Fits a decoded picture to the thumbnail size and hands it to the view. The record and the box
// are optional: without a box nothing is moved and k is not used.
void TDiscPictures::ScaleImage(const QImage& picture, TPictureView* target, TEnrImage* image,
                               QWidget* box, int k) {
  const TSize s = ThumbnailSize(picture.width(), picture.height(), State_.Params.MaxLHImg);
  // ThumbnailSize() has already settled both sides, so the scaling need not keep the proportions
  // itself.
  if (s.Width != picture.width() || s.Height != picture.height())
    target->SetPicture(
        picture.scaled(s.Width, s.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  else
    target->SetPicture(picture.copy());  // the box keeps no tie to the decoder's buffer
  if (image) image->State = kImageShown;
  if (box) PlaceImage(target, box, k);
}

// Uses the control's present width and height, so call it after the picture or placeholder is set.
void TDiscPictures::PlaceImage(QWidget* control, QWidget* box, int k) {
  const TPoint p =
      PlaceInCell(control->width(), control->height(), k, box->width(), State_.Params.MaxLHImg);
  control->move(p.X, p.Y);
}

// Ctrl opens the address whatever the picture's state. Otherwise a shown picture opens in the
// viewer, and any other is loaded into its cell.
void TDiscPictures::ImageClick(TPictureControl* control, Qt::KeyboardModifiers modifiers) {
  const int i = control->MessageIndex(), k = control->PictureIndex();
  TEnrImage* image = Image(control, i, k);
  if (!image) return;
  // Not null here: Image() has just found a record through the same control's panel and
  // discussion.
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

TfmImage* TDiscPictures::Viewer() const { return Viewer_; }
TViewerPictures* TDiscPictures::ViewerPictures() const { return ViewerPictures_; }

// Opens a viewer on the whole discussion when the panel still shows it, else on the one picture.
// The window is not shown here: it is revealed when its first picture is ready.
TfmImage* TDiscPictures::OpenImageViewer(const std::string& address, const std::string& forumCode,
                                         int i, int k, const std::string& topicId) {
  if (Viewer_) Viewer_->close();
  // Copies: the records may change while the viewer is shown.
  std::vector<TPictureRef> gallery;
  // Stays negative when the panel shows another discussion or the picture is not in its list; the
  // gallery is then the single picture asked for, at index 0.
  int current = -1;
  if (const TPanelContent* panel = Panel_;
      panel && panel->Disc && panel->ForumCode == forumCode && panel->Disc->TopicId == topicId) {
    gallery = DiscussionPictures(*panel->Disc, forumCode, State_.Params.AffImg);
    current = PictureIndex(gallery, i, k, address);
  }
  if (current < 0) {
    gallery = {{forumCode, topicId, i, k, address}};
    current = 0;
  }
  auto* viewer = new TfmImage(Window_);
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  Viewer_ = viewer;
  auto* pictures = new TViewerPictures(viewer, Setup(), viewer->FitBox());
  ViewerPictures_ = pictures;
  // The gallery is captured by value, so later changes to the records do not shift its numbers. At
  // picture 0 of 5, pictures 0 and 1 are wanted and -1 is skipped.
  connect(viewer, &TfmImage::PictureWanted, pictures, [pictures, gallery](int n) {
    const int count = static_cast<int>(gallery.size());
    pictures->KeepOnly({n - 1, n, n + 1});
    // The one asked for first, then the next and the previous ahead.
    for (int m : {n, n + 1, n - 1})
      if (m >= 0 && m < count)
        pictures->Want(m, gallery[static_cast<size_t>(m)], TFetchRunner::RandomSample(4));
  });
  connect(pictures, &TViewerPictures::Ready, viewer, [this, viewer, pictures](int n) {
    const TViewerPicture* p = pictures->Get(n);
    // Neighbours loaded ahead also report here; they wait in the store until the viewer moves to
    // them.
    if (!p || n != viewer->Current()) return;
    // If the first picture has no image, the viewer closes without having been revealed and a
    // message takes its place. Once revealed, it stays open when a later picture fails.
    if (!viewer->Revealed() && p->Full.isNull()) {
      viewer->close();
      TDialogs::ShowCritical(Window_, QStringLiteral("Erreur"),
                             QStringLiteral("Image non trouvée."));
      return;
    }
    viewer->SetPicture(n, p->Full, p->Fitted, p->Camera);
    viewer->SetHistogram(n, p->Histogram);
    viewer->Reveal();
  });
  connect(viewer, &TfmImage::ContactSheetWanted, this,
          [this, viewer] { OpenContactSheet(viewer->Current()); });
  std::vector<std::string> addresses;
  for (const TPictureRef& p : gallery) addresses.push_back(p.Url);
  // Comes after the connections, so that a picture wanted as soon as the gallery is set already
  // has a receiver.
  viewer->SetGallery(std::move(addresses), current);
  return viewer;
}

TContactSheet* TDiscPictures::ContactSheet() const { return Sheet_; }

// Shows the discussion's thumbnails in place of any sheet already open, and returns null when no
// discussion is on show.
TContactSheet* TDiscPictures::OpenContactSheet(int current) {
  TPanelContent* panel = Panel_;
  if (!panel || !panel->Disc) return nullptr;
  if (Sheet_) Sheet_->close();
  std::vector<TPictureRef> pictures =
      DiscussionPictures(*panel->Disc, panel->ForumCode, State_.Params.AffImg);
  // Filled in the order of the pictures, since the sheet matches names and pictures by index.
  std::vector<QString> authors;
  for (const TPictureRef& p : pictures)
    authors.push_back(ToQ(panel->Disc->Messages[static_cast<std::size_t>(p.I)]->Author));
  auto* sheet = new TContactSheet(Window_, panel, pictures, std::move(authors), Setup(), current);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  Sheet_ = sheet;
  // The number sent by the sheet indexes this captured copy of the list, whatever becomes of the
  // panel meanwhile.
  connect(sheet, &TContactSheet::Chosen, this, [this, pictures](int n) {
    const TPictureRef& p = pictures[static_cast<std::size_t>(n)];
    // The viewer open on this discussion goes there; else one opens.
    if (TfmImage* v = Viewer_; v && v->Count() == static_cast<int>(pictures.size())) {
      v->GoTo(n);
      v->raise();
      v->activateWindow();
    } else {
      OpenImageViewer(p.Url, p.ForumCode, p.I, p.K, p.TopicId);
    }
  });
  sheet->show();
  sheet->activateWindow();
  return sheet;
}

// Built once on first use; miImageClick() tells the items apart by their pointers.
QMenu* TDiscPictures::ImageMenu() {
  if (!pmImage) {
    pmImage = new QMenu(Window_);
    pmImage->setObjectName(QStringLiteral("pmImage"));
    miImageCopierAdresse = pmImage->addAction(QStringLiteral("&Copier l'adresse"));
    miImageCopierAdresse->setObjectName(QStringLiteral("miImageCopierAdresse"));
    miImageEnregistrerSous = pmImage->addAction(QStringLiteral("&Enregistrer sous..."));
    miImageEnregistrerSous->setObjectName(QStringLiteral("miImageEnregistrerSous"));
    miImageEnregistrerTout =
        pmImage->addAction(QStringLiteral("Enregistrer &toutes les images de la discussion..."));
    miImageEnregistrerTout->setObjectName(QStringLiteral("miImageEnregistrerTout"));
    connect(pmImage, &QMenu::triggered, this, [this](QAction* item) { miImageClick(item); });
  }
  return pmImage;
}

void TDiscPictures::ShowImageMenu(TPictureControl* control, const QPoint& globalPos) {
  // Prepares the items first, since popup() returns at once and the choice comes later through
  // miImageClick().
  pmImagePopup(control);
  ImageMenu()->popup(globalPos);
}

// Searches the records at each call, so a picture that has left them gives null.
const TEnrImage* TDiscPictures::MenuImage() const {
  return MenuPicture ? Image(MenuPicture, MenuPicture->MessageIndex(), MenuPicture->PictureIndex())
                     : nullptr;
}

void TDiscPictures::pmImagePopup(QWidget* underPointer) {
  // Called for its effect: the item pointers used below are set only once the menu exists.
  ImageMenu();
  // Another kind of widget, or none, gives null, which disables "Enregistrer sous...".
  MenuPicture = qobject_cast<TPictureControl*>(underPointer);
  const TEnrImage* image = MenuImage();
  // Saving copies the file in the cache, so it is offered only for a picture already shown.
  miImageEnregistrerSous->setEnabled(image && image->State == kImageShown);
  miImageCopierAdresse->setEnabled(true);
  miImageEnregistrerTout->setEnabled(!Saving());
}

void TDiscPictures::miImageClick(QAction* item) {
  // Handled before the picture is looked up, because it concerns the whole discussion and needs no
  // picture under the pointer.
  if (item == miImageEnregistrerTout) {
    SaveAllPictures();
    return;
  }
  const TEnrImage* image = MenuImage();
  if (!image) return;
  if (item == miImageEnregistrerSous) {
    const QString name = TDialogs::AskSaveFileName(Window_, ToQ(image->Label));
    if (name.isEmpty()) return;
    // The dialog let events through: the picture may be gone.
    const TPanelContent* panel = MenuPicture ? TPanelContent::Of(MenuPicture) : nullptr;
    if (!panel || !panel->Disc) return;
    // The cached file itself is copied, so what is saved is not encoded again from the thumbnail.
    const std::string cached = PictureCacheFile(
        State_.CacheDir, {panel->ForumCode, panel->Disc->TopicId, MenuPicture->MessageIndex(),
                          MenuPicture->PictureIndex(), image->Url});
    std::error_code ec;  // a failed copy is ignored
    std::filesystem::copy_file(cached, std::filesystem::path(name.toStdU16String()),
                               std::filesystem::copy_options::overwrite_existing, ec);
  } else if (item == miImageEnregistrerTout) {
    SaveAllPictures();
  } else if (item == miImageCopierAdresse) {
    QGuiApplication::clipboard()->setText(ToQ(image->Url));
  }
}

// ---- Saving every picture ----

TPictureSaver& TDiscPictures::Saver() {
  // Made at the first save; until then Saving() is false and StopSaving() does nothing.
  if (!Saver_) {
    Saver_ = new TPictureSaver(Window_, State_, Runner_);
    connect(Saver_, &TPictureSaver::Status, this, &TDiscPictures::Status);
  }
  return *Saver_;
}

void TDiscPictures::SaveAllPictures() {
  const TPanelContent* panel = Panel_;
  // One save at a time: a request made while another runs is ignored.
  if (Saving() || !panel || !panel->Disc) return;
  Saver().SaveAll(DiscussionPictures(*panel->Disc, panel->ForumCode, State_.Params.AffImg));
}

void TDiscPictures::StopSaving() {
  if (Saver_) Saver_->Stop();
}

bool TDiscPictures::Saving() const { return Saver_ && Saver_->Saving(); }

}  // namespace qfb
