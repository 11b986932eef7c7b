#pragma once
// The pictures of the discussion shown in a message panel: loading one
// (thumbnail, placeholder or the viewer's full picture), scaling and placing
// it in its box, the picture menu, the viewer, and the background loaders.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "forum/Records.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/PictureRequest.h"

class QAction;
class QImage;
class QMenu;
class QWidget;

namespace qfb {

class IProgressSink;
class TFetchRunner;
class TMainState;
class TPanelContent;
class TPictureBox;
class TPictureControl;
class TPictureView;
class TThreadRemplisSB;
class TViewerPictures;
class TfmImage;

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
  TViewerPictures* ViewerPictures() const;
  // "Enregistrer toutes les images de la discussion...": asks for a folder,
  // then saves every picture of the discussion shown there, one after the
  // other with the gauge; Escape (or StopSaving) stops between two. A file
  // of the folder is replaced only when the user says so.
  void SaveAllPictures();
  void StopSaving();
  bool Saving() const { return Save_ != nullptr; }
  QMenu* ImageMenu();
  void ShowImageMenu(TPictureControl* control, const QPoint& globalPos);
  void pmImagePopup(QWidget* underPointer);
  void miImageClick(QAction* item);

 private:
  // A loader's finished picture k of message i, placed in its box: a new
  // control, or the placeholder that was there.
  void PlacePicture(TPanelContent* panel, int i, int k, TPictureOutcome outcome,
                    const QImage& thumbnail);
  void ReportError(const std::string& text);
  struct TSaveJob;
  void SaveNext();
  void EndSave();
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
  std::shared_ptr<TSaveJob> Save_;
  QPointer<TPictureControl> MenuPicture;
  QPointer<TPanelContent> Panel_;  // the discussion shown
  QPointer<TfmImage> Viewer_;
  QPointer<TViewerPictures> ViewerPictures_;
};

}  // namespace qfb
