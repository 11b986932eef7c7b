#pragma once
// The picture viewer: one picture at full size, dragged with the left
// button, closed by Escape or any other button.
#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

class QScrollArea;

namespace qfb {

class TPictureView;

class TfmImage final : public QDialog {
  Q_OBJECT
 public:
  // Fetches and decodes the picture to show; a null picture when it cannot
  // be had.
  using TPictureLoad = std::function<QImage()>;

  explicit TfmImage(QWidget* parent);
  ~TfmImage() override;

  // Shows the picture at address that load gives; false, after telling the
  // user, when it gives none.
  bool LoadPicture(const std::string& address, const TPictureLoad& load);

  // Input, X and Y relative to the picture.
  void FormKeyDown(int key);
  void imImageMouseDown(Qt::MouseButton button, int x, int y);
  void imImageMouseMove(int x, int y);
  void imImageMouseUp(Qt::MouseButton button);
  void WheelScroll(int delta);

  QScrollArea* ScrollBox() const { return sbImage; }
  TPictureView* Picture() const { return imImage; }

  bool Dragging = false;
  bool Moved = false;
  int GrabX = 0, GrabY = 0;
  int OffsetX = 0, OffsetY = 0;

  // Tests: called in place of the modal loop.
  static std::function<void(TfmImage&)>& ShowHook();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QScrollArea* sbImage = nullptr;
  TPictureView* imImage = nullptr;
  bool PointerSet_ = false;
};

}  // namespace qfb
