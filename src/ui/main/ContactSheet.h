#pragma once
// The contact sheet: every picture of a discussion as a grid of thumbnails
// with its author's name. The arrows move through it, Enter (or a double
// click) asks for one in the viewer. Thumbnails are loaded by the panel's
// kind of loader, and those far from the view are dropped beyond the same
// budget, loaded again when they come near.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "ui/main/ImageLoader.h"
#include "ui/main/PictureRequest.h"

class QScrollArea;

namespace qfb {

class TContactSheet final : public QDialog {
  Q_OBJECT
 public:
  // pictures: those of the discussion panel shows, authors their messages'
  // authors; current is the one selected first.
  TContactSheet(QWidget* parent, TPanelContent* panel, std::vector<TPictureRef> pictures,
                std::vector<QString> authors, const TPictureSetup& setup, int current);
  ~TContactSheet() override;  // stops its loaders and waits for them

  int Count() const { return static_cast<int>(Pictures_.size()); }
  int Current() const { return Current_; }
  void SetCurrent(int n);
  const TPictureRef& Picture(int n) const { return Pictures_[static_cast<std::size_t>(n)]; }
  QString Author(int n) const { return Authors_[static_cast<std::size_t>(n)]; }
  bool HasThumbnail(int n) const { return !Thumbs_[static_cast<std::size_t>(n)].isNull(); }
  // Whether picture n could not be had or decoded.
  bool Failed(int n) const { return States_[static_cast<std::size_t>(n)] == TState::Failed; }
  // Whether some thumbnail asked for has not come yet.
  bool Loading() const {
    return std::find(States_.begin(), States_.end(), TState::Asked) != States_.end();
  }
  int Columns() const;
  // The bytes of thumbnails held, and the most kept.
  std::int64_t HeldBytes() const { return HeldBytes_; }
  void SetBudget(std::int64_t bytes);
  // The pictures whose cells show, first and last.
  std::pair<int, int> Visible() const;
  QScrollArea* ScrollBox() const { return sbSheet; }
  // The room of a thumbnail in its cell.
  static constexpr int kBox = 150;

 signals:
  // Picture n is to be shown in the viewer.
  void Chosen(int n);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  enum class TState : std::uint8_t { Asked, Held, Dropped, Failed };
  void Arrived(int i, int k, TPictureOutcome outcome, const QImage& thumbnail);
  // Thumbnails dropped that now show are asked for again, and those far
  // from the view go beyond the budget.
  void ViewMoved();
  void DropFar();
  void Ask(const std::vector<int>& cells);
  void Layout();
  void Paint();
  QRect CellRect(int n) const;
  int CellAt(QPoint p) const;
  void Choose();

  QPointer<TPanelContent> Panel_;
  const std::vector<TPictureRef> Pictures_;
  const std::vector<QString> Authors_;
  const TPictureSetup Setup_;
  std::map<std::pair<int, int>, int> Index_;  // by message and picture
  std::vector<QImage> Thumbs_;
  std::vector<TState> States_;
  std::int64_t HeldBytes_ = 0;
  std::int64_t Budget_;
  int Current_ = 0;
  QScrollArea* sbSheet = nullptr;
  QWidget* pnGrid = nullptr;
  std::unique_ptr<TImageLoaders> Loaders_;
};

}  // namespace qfb
