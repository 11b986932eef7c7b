#pragma once
// The picture viewer: the pictures of a discussion one at a time, fitted to
// the screen, at full size or zoomed from 25 % to 800 %, with the camera
// settings under them and, on demand (H), their histogram. It only shows:
// it asks for each picture by a signal and is handed it.
#include <QDialog>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "image/Histogram.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace qfb {

class THistogramView;
class TPictureView;
class TZoomedPicture;

// The zooms + and - step through, 1 being 100 %.
inline constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 1, 1.5, 2, 3, 4, 6, 8};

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
  // The histogram of picture n, worked out with it off this thread.
  void SetHistogram(int n, const THistogram& histogram);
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
  void ToggleHistogram();
  bool HistogramShown() const { return ShowHistogram_; }
  THistogramView* HistogramPanel() const { return pnHistogram; }
  // The zoom shown: 1 is 100 %; fitted, the fitted picture's share.
  double Zoom() const;
  // Zoom z (clamped to the steps' range), keeping the picture's point under
  // around (viewport coordinates) where it is; the centre by default.
  void SetZoom(double z, QPoint around = QPoint(-1, -1));
  // The next step up (+1) or down (-1) from the zoom shown.
  void ZoomStep(int direction, QPoint around = QPoint(-1, -1));

  // Input, X and Y relative to the picture.
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void imImageMouseDown(Qt::MouseButton button, int x, int y);
  void imImageMouseMove(int x, int y);
  void imImageMouseUp(Qt::MouseButton button);
  // Ctrl: the next or previous picture. Beyond fit: a zoom step around at
  // (viewport coordinates; the centre when outside), or with Shift five
  // lines of scroll, as in fit.
  void WheelScroll(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   QPoint at = QPoint(-1, -1));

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
  // G: the contact sheet of the discussion.
  void ContactSheetWanted();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowCurrent();
  void UpdateCaption();
  void PlaceHistogram();
  QSize ShownSize() const;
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
  THistogramView* pnHistogram = nullptr;
  TZoomedPicture* imZoom = nullptr;  // in the scroll area at a zoom but 100 %
  bool PointerSet_ = false;
  bool Revealed_ = false;

  std::vector<std::string> Addresses_;
  int Current_ = -1;
  QImage Full_, Fitted_;
  QString Camera_;
  bool Failed_ = false;
  bool FullSize_ = false;  // not fitted: at Zoom_
  double Zoom_ = 1;
  bool ShowCamera_ = true;
  bool ShowHistogram_ = false;
  THistogram Histogram_;
};

}  // namespace qfb
