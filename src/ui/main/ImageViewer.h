#pragma once
// The picture viewer: the pictures of a discussion one at a time, fitted to
// the screen or at full size, with the camera settings under them. It only
// shows: it asks for each picture by a signal and is handed it.
#include <QDialog>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace qfb {

class TPictureView;

class TfmImage final : public QDialog {
  Q_OBJECT
 public:
  explicit TfmImage(QWidget* parent);
  ~TfmImage() override;

  // The pictures to step through, by address, and the one to show first.
  void SetGallery(std::vector<std::string> addresses, int current);
  int Current() const { return Current_; }
  int Count() const { return static_cast<int>(Addresses_.size()); }
  // Picture n, as asked by PictureWanted: full is the picture, fitted the
  // same fitted to the screen (or null when full fits), camera the line of
  // its settings. A null full picture could not be had.
  void SetPicture(int n, const QImage& full, const QImage& fitted, const QString& camera);
  // The room a fitted picture takes at most on the screen.
  QSize FitBox() const;
  // Whether a picture is on show (not a loading or failure text).
  bool HasPicture() const { return !Full_.isNull(); }
  bool FullSize() const { return FullSize_; }
  bool CameraShown() const { return ShowCamera_; }
  QString CameraText() const;
  bool CameraLineVisible() const;
  // What the picture area says when there is no picture.
  QString MessageText() const;

  void Step(int delta);
  void GoTo(int n);
  void ToggleFullSize();
  void ToggleCamera();

  // Input, X and Y relative to the picture.
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void imImageMouseDown(Qt::MouseButton button, int x, int y);
  void imImageMouseMove(int x, int y);
  void imImageMouseUp(Qt::MouseButton button);
  void WheelScroll(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  QScrollArea* ScrollBox() const { return sbImage; }
  TPictureView* Picture() const { return imImage; }

  bool Dragging = false;
  bool Moved = false;
  int GrabX = 0, GrabY = 0;
  int OffsetX = 0, OffsetY = 0;

  // Tests: called in place of showing the viewer, once its first picture is
  // there.
  static std::function<void(TfmImage&)>& ShowHook();
  // Shows the viewer (or calls the hook) once.
  void Reveal();
  bool Revealed() const { return Revealed_; }

 signals:
  // Picture n is to be shown; its neighbours will be asked for next.
  void PictureWanted(int n);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowCurrent();
  void UpdateCaption();
  void FitWindow();
  int BarHeight() const;
  QMargins FrameMargins() const;

  QScrollArea* sbImage = nullptr;
  TPictureView* imImage = nullptr;
  QLabel* lbMessage = nullptr;
  QWidget* pnBar = nullptr;
  QToolButton* btPrecedente = nullptr;
  QToolButton* btSuivante = nullptr;
  QLabel* lbExif = nullptr;
  bool PointerSet_ = false;
  bool Revealed_ = false;

  std::vector<std::string> Addresses_;
  int Current_ = -1;
  QImage Full_, Fitted_;
  QString Camera_;
  bool Failed_ = false;
  bool FullSize_ = false;
  bool ShowCamera_ = true;
};

}  // namespace qfb
