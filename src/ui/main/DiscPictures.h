#pragma once
// The pictures of the discussion shown in a message panel: loading one
// (thumbnail, placeholder or the viewer's full picture), scaling and placing
// it in its box, the picture menu, the viewer, and the background loaders.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "forum/Records.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/PictureRequest.h"
#include "ui/main/ThumbnailBudget.h"

class QAction;
class QImage;
class QMenu;
class QWidget;

namespace qfb {

class IProgressSink;
class TFetchRunner;
class TMainState;
class TContactSheet;
class TPanelContent;
class TPictureBox;
class TPictureControl;
class TPictureSaver;
class TPictureView;
class TThreadRemplisSB;
class TViewerPictures;
class TfmImage;

// What the cell of a picture refused by the decoder says, from its reason.
QString UndecodableLabel(const QString& reason);

class TDiscPictures final : public QObject {
  Q_OBJECT
 public:
  // window: the parent of the viewer, the menu and the boxes it shows.
  TDiscPictures(QWidget* window, const TMainState& state, TFetchRunner& runner);
  ~TDiscPictures() override;  // stops every loader and waits for it

  // The discussion just built in panel: its pictures start loading in the
  // background when pictures are shown.
  void Show(TPanelContent* panel);
  void StopLoader();
  void StopAllAndWait();
  // Stops every loader and waits at most ms for them; those still running
  // then are left to end on their own (the program is quitting). True when
  // all had ended.
  bool StopAllWithin(int ms);
  TThreadRemplisSB* Loader() const;  // the current loader, or null
  // The loaders; their signals are already tied to the boxes and the gauge.
  TImageLoaders& Loaders();

  // What the loaders' workers need of the settings.
  TPictureSetup Setup() const;
  // The bytes of decoded thumbnails held, and the most kept: those of the
  // messages far from the view are dropped beyond it, and decoded again
  // from the cache when their messages come near.
  std::int64_t HeldBytes() const { return HeldBytes_; }
  int HeldCount() const { return static_cast<int>(Held_.size()); }
  void SetBudget(std::int64_t bytes) { Budget_ = bytes; }

  // One picture, in the background, into its box of the discussion that the
  // panel holding box shows. fetchNow: download it now, else only when it is
  // in the cache (a placeholder otherwise). False when that panel shows
  // another discussion.
  bool LoadInBox(TPictureBox* box, const TPictureRef& picture, bool fetchNow);
  void ScaleImage(const QImage& picture, TPictureView* target, TEnrImage* image, QWidget* box,
                  int k);
  void PlaceImage(QWidget* control, QWidget* box, int k);
  void ImageClick(TPictureControl* control, Qt::KeyboardModifiers modifiers);
  // The viewer on the pictures of the discussion, picture k of message i
  // first (k below 0: the picture at address linked from its text). It shows
  // once that picture is there; one that cannot be had is said in a box and
  // no viewer shows. The viewer goes when closed.
  TfmImage* OpenImageViewer(const std::string& address, const std::string& forumCode, int i, int k,
                            const std::string& topicId);
  TfmImage* Viewer() const;
  // "Planche contact": every picture of the discussion shown as a grid,
  // picture current selected first; the one chosen shows in the viewer (the
  // one open, or a new one).
  TContactSheet* OpenContactSheet(int current = 0);
  TContactSheet* ContactSheet() const;
  TViewerPictures* ViewerPictures() const;
  // "Enregistrer toutes les images de la discussion...": asks for a folder,
  // then saves every picture of the discussion shown there, one after the
  // other with the gauge; Escape (or StopSaving) stops between two. A file
  // of the folder is replaced only when the user says so.
  void SaveAllPictures();
  void StopSaving();
  bool Saving() const;
  QMenu* ImageMenu();
  void ShowImageMenu(TPictureControl* control, const QPoint& globalPos);
  void pmImagePopup(QWidget* underPointer);
  void miImageClick(QAction* item);

 signals:
  // A passing word for the status bar (how many pictures were saved).
  void Status(const QString& text);

 private:
  // What a loader said of a picture of the discussion shown.
  enum class TKnown : std::uint8_t { Nothing, Placeholder, Had, Failed };
  TKnown& Known(int i, int k);
  // The messages near the panel's view changed: their pictures had are
  // decoded again, and thumbnails far away go beyond the budget.
  void NearChanged(int first, int last);
  void DropFarThumbnails();
  // Picture k of message i, had but not held, asked of the cache again:
  // once until it comes back. False when it was asked already.
  bool AskAgain(int i, int k, const TEnrImage& image, std::vector<TPictureJob>& jobs);
  void Hold(int i, int k, std::int64_t bytes);
  // A loader's finished picture k of message i, placed in its box: a new
  // control, or the placeholder that was there.
  void PlacePicture(TPanelContent* panel, int i, int k, TPictureOutcome outcome,
                    const QImage& thumbnail, const QString& reason = {});
  void ReportError(const std::string& text);
  TPictureSaver& Saver();
  // Picture k of message i of the discussion that the panel holding w shows.
  static TEnrImage* Image(QWidget* w, int i, int k);
  const TEnrImage* MenuImage() const;
  TPictureControl* NewControl(TPictureBox* box, int i, int k, const TEnrImage* image);

  QWidget* Window_;
  const TMainState& State_;
  TFetchRunner& Runner_;
  std::unique_ptr<TImageLoaders> Loaders_;
  QMenu* pmImage = nullptr;
  QAction* miImageCopierAdresse = nullptr;
  QAction* miImageEnregistrerSous = nullptr;
  QAction* miImageEnregistrerTout = nullptr;
  TPictureSaver* Saver_ = nullptr;  // a child of the window, made when first asked
  QPointer<TPictureControl> MenuPicture;
  QPointer<TPanelContent> Panel_;           // the discussion shown
  std::vector<std::vector<TKnown>> Known_;  // by message and picture
  std::set<std::pair<int, int>> Decoding_;  // asked again of the cache
  std::map<std::pair<int, int>, std::int64_t> Held_;
  std::int64_t HeldBytes_ = 0;
  std::int64_t Budget_ = kThumbnailBudget;
  std::pair<int, int> Near_{0, -1};
  QPointer<TfmImage> Viewer_;
  QPointer<TViewerPictures> ViewerPictures_;
  QPointer<TContactSheet> Sheet_;
};

}  // namespace qfb
