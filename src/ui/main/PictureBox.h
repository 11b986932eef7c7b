#pragma once
#include <QWidget>

#include "ui/main/PictureControl.h"

namespace qfb {

// The grey box of square cells holding a message's pictures.
class TPictureBox final : public QWidget {
  Q_OBJECT
 public:
  TPictureBox(QWidget* parent, int messageIndex);
  int MessageIndex() const { return MessageIndex_; }
  // The picture control k, or null.
  TPictureControl* Picture(int k) const;
  // The pictures of lowest and highest index, or null.
  TPictureControl* FirstPicture() const { return EndPicture(false); }
  TPictureControl* LastPicture() const { return EndPicture(true); }
  // Tab through the pictures in their order, whatever order they came in.
  void OrderTabs();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TPictureControl* EndPicture(bool last) const;
  int MessageIndex_;
};

}  // namespace qfb
