#pragma once
// A page control whose tabs are drawn here: a 16 x 16 picture beside each
// caption, the selected caption in a colour of its own, and vertical tabs
// (on the left) with captions written upwards.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTabWidget>
#include <functional>
#include <optional>

class QPainter;

namespace qfb {

class TImagesPageControl;

// Which picture of the image list tab Index shows; any value outside the
// list shows none. lSelect: the tab belongs to the active page.
using TGetImageIndexEvent = std::function<int(TImagesPageControl* Sender, int Index, bool lSelect)>;

// The pictures a page control takes its tab images from, all of one size.
struct TImageList {
  QSize ImageSize{16, 16};
  QList<QPixmap> Images;
};

// What one tab shows and where, inside the rectangle its frame leaves.
struct TTabDrawing {
  int Image = -1;    // index in the image list, -1 for none
  QRect ImageRect;   // the 16 x 16 square; empty without a picture
  QPoint CaptionAt;  // horizontal: top-left of the caption; vertical: the
                     // foot of the caption, which runs upwards from there
  QColor CaptionColour;
};

class TImagesPageControl final : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(bool _ColorerSiOngletSelect READ ColorerSiOngletSelect WRITE SetColorerSiOngletSelect)
  Q_PROPERTY(QColor _CouleurOngletSelect READ CouleurOngletSelect WRITE SetCouleurOngletSelect)
  Q_PROPERTY(bool _Vertical READ Vertical WRITE SetVertical)

 public:
  static constexpr int kTabHeight = 22;
  static constexpr int kImageSide = 16;
  // Added to a widened tab's caption only to size the tab.
  static constexpr const char* kWidening = "XXXx";

  explicit TImagesPageControl(QWidget* parent = nullptr);
  ~TImagesPageControl() override;

  bool ColorerSiOngletSelect() const { return ColorerSiOngletSelect_; }
  void SetColorerSiOngletSelect(bool on);
  QColor CouleurOngletSelect() const { return CouleurOngletSelect_; }
  void SetCouleurOngletSelect(const QColor& colour);
  const std::optional<TImageList>& ImageList() const { return ImageList_; }
  void SetImageList(std::optional<TImageList> list);
  bool Vertical() const { return Vertical_; }
  void SetVertical(bool on);
  void SetOnGetImageIndex(TGetImageIndexEvent handler);

  // Call once the image list and the pages exist: prepares the pictures
  // and, with widen, makes every tab room for its picture.
  void PrepareTabImages(bool widen);
  void WidenTabText(int page);
  bool TabWidened(int page) const;

  // The pictures as PrepareTabImages made them, one per image of the list.
  const QList<QPixmap>& TabBitmaps() const { return TabBitmaps_; }
  const QFont& VerticalFont() const { return VerticalFont_; }

  // The layout DrawTab follows, for tab index in rect (inside its frame).
  TTabDrawing TabDrawing(int index, const QRect& rect);
  void DrawTab(QPainter& painter, int index, const QRect& rect);

 private:
  bool ColorerSiOngletSelect_ = false;
  QColor CouleurOngletSelect_;
  std::optional<TImageList> ImageList_;
  bool Vertical_ = false;
  TGetImageIndexEvent OnGetImageIndex_;
  QList<QPixmap> TabBitmaps_;
  QFont VerticalFont_;
};

}  // namespace qfb
