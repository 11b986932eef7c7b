#pragma once
// The picture viewer: one picture at full size, dragged with the left
// button, closed by Escape or any other button.
#include <QDialog>
#include <functional>
#include <string>

class QScrollArea;

namespace qfb {

class TDiscPictures;
class TPictureView;

class TfmImage final : public QDialog {
  Q_OBJECT
 public:
  TfmImage(TDiscPictures& pictures, QWidget* parent);
  ~TfmImage() override;

  // Fetches and shows the picture; false, after telling the user, when it
  // cannot be fetched or decoded. k is -1 for a link of a message text.
  bool LoadPicture(const std::string& address, const std::string& forumCode,
                   const std::string& topicId, int i, int k);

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
  TDiscPictures& Pictures_;
  QScrollArea* sbImage = nullptr;
  TPictureView* imImage = nullptr;
  bool PointerSet_ = false;
};

}  // namespace qfb
