#pragma once
// The viewer's pictures at full size: fetched and decoded on worker threads,
// the one on show and its neighbours ahead of time, kept while they are
// near the one on show. Results come back by a signal on the window's
// thread; stopping ends the workers' fetches and decodes soon.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "image/Histogram.h"
#include "ui/main/ImageLoader.h"
#include "ui/main/PictureRequest.h"

namespace qfb {

struct TViewerPicture {
  QImage Full;     // null: could not be had
  QImage Fitted;   // within the fit box, or null when the full picture fits
  QString Camera;  // its camera settings, and a profile that was not used
  THistogram Histogram;
};

class TViewerPictures final : public QObject {
  Q_OBJECT
 public:
  // fitBox: the room of a fitted picture on the screen.
  TViewerPictures(QObject* parent, TPictureSetup setup, QSize fitBox);
  ~TViewerPictures() override;  // stops every worker and waits for it

  // Picture n: Ready(n) now when it is kept, else once a worker has it.
  void Want(int n, const TPictureRef& picture, int sample);
  // Drops every picture but those of keep, and stops their workers.
  void KeepOnly(const std::set<int>& keep);
  const TViewerPicture* Get(int n) const;
  bool Loading(int n) const { return Jobs_.count(n) > 0; }

  // Stops every worker; true when all have ended within ms.
  bool StopWithin(int ms);

 signals:
  void Ready(int n);

 private:
  struct TJob {
    std::atomic<bool> Stop{false};
  };
  // What the workers reach this object through: null once it is gone.
  struct THandle {
    std::mutex Mutex;
    TViewerPictures* Owner = nullptr;
  };
  void Arrived(int n, const std::shared_ptr<TJob>& job, TViewerPicture picture);

  const TPictureSetup Setup_;
  const QSize FitBox_;
  QThreadPool Pool_;
  std::shared_ptr<THandle> Handle_;
  std::map<int, std::shared_ptr<TJob>> Jobs_;
  std::map<int, TViewerPicture> Kept_;
};

}  // namespace qfb
