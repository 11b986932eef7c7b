#pragma once
// The background picture loader. Pictures are downloaded and decoded on
// worker threads, a few at once, from copies of what the records say; only
// placing a finished thumbnail in its box happens on the user-interface
// thread, which never waits for the loader (except when the window goes).
// The loader reports by signals: whoever owns the boxes places the pictures.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <deque>
#include <limits>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "forum/Records.h"
#include "ui/main/PanelContent.h"

namespace qfb {

class TImageLoaders;

struct TDecodedImage;

// The decoded pixels become the picture's own buffer, without a copy.
QImage WrapDecoded(std::unique_ptr<TDecodedImage> decoded);

// Pictures fetched and decoded at once by one loader.
inline constexpr int kPictureWorkers = 4;

// Picture k of message i, as the workers need it.
struct TPictureJob {
  int I = 0;
  int K = 0;
  std::string Url;
  bool FetchNow = false;  // else only from the cache, a placeholder otherwise
  int Sample = 0;         // local mode: which sample picture
  bool DecodeFar = true;  // else its thumbnail is kept only near the view
};

// What the workers read: copied from the settings when the loader starts.
struct TPictureSetup {
  bool Online = true;
  bool CacheAllowed = true;
  std::string CacheDir;
  std::string LocalDir;
  int MaxLH = 0;
};

enum class TPictureOutcome {
  Shown,
  Placeholder,  // not in the cache, and not to be downloaded yet
  Failed,       // could not be had
  Undecodable,  // had, but not a picture we can show
  Had,          // had and decodable, its thumbnail not kept: far from the view
};

class TThreadRemplisSB final : public QThread {
  Q_OBJECT
 public:
  using TMessages = std::vector<std::unique_ptr<TEnrContDisc>>;

  TThreadRemplisSB(TImageLoaders& host, TMessages* messages, TPanelContent* panel,
                   std::string forumCode, std::string topicId, std::vector<TPictureJob> jobs,
                   TPictureSetup setup);
  ~TThreadRemplisSB() override;

  // Any thread: no further picture is placed, and the workers end soon.
  void RequestStop() { Stop_ = true; }
  bool StopRequested() const { return Stop_; }

  // User-interface thread only, but for ForumCode and TopicId, which never
  // change after construction and which the workers read.
  TMessages* Messages;
  QPointer<TPanelContent> Panel;
  const std::string ForumCode;
  const std::string TopicId;
  int JobCount() const { return static_cast<int>(Jobs_.size()); }
  int Delivered = 0;

 protected:
  void run() override;

 private:
  void Work();
  void Load(const TPictureJob& job);

  TImageLoaders& Host_;
  const std::vector<TPictureJob> Jobs_;
  const TPictureSetup Setup_;
  std::atomic<std::size_t> Next_{0};
  std::atomic<bool> Stop_{false};
};

// The loaders of a discussion's pictures: the one filling the discussion and
// those of single pictures asked for by a click, plus any asked to stop that
// have not ended yet. Results are delivered to this object, so that none
// arrives once it is gone.
class TImageLoaders final : public QObject {
  Q_OBJECT
 public:
  TImageLoaders() = default;
  ~TImageLoaders() override;  // stops every loader and waits for it

  // The loader filling the shown discussion, or null once it has ended.
  TThreadRemplisSB* Current() const { return Current_; }
  // Every picture of the discussion in panel, those of the messages near the
  // view first, then in message order.
  void Start(TThreadRemplisSB::TMessages* messages, TPanelContent* panel,
             const std::string& forumCode, const std::string& topicId, const TPictureSetup& setup);
  // One picture (a placeholder that was clicked).
  void StartOne(TPanelContent* panel, TPictureJob job, const TPictureSetup& setup);
  // A few pictures (thumbnails dropped, decoded again from the cache).
  void StartSome(TPanelContent* panel, std::vector<TPictureJob> jobs, const TPictureSetup& setup);
  // Stops every loader of the shown discussion; true when the filling one
  // was running.
  bool StopCurrent();
  // Stops every loader and waits for its thread to end.
  void StopAllAndWait();
  // Some loader has not ended yet, stopped or not.
  bool Busy() const { return !Loaders_.empty(); }
  // The messages whose pictures are decoded once had; the others' are only
  // fetched into the cache. All of them until said otherwise.
  void SetNear(int first, int last);
  // Any thread.
  bool IsNear(int i) const { return NearFirst_ <= i && i <= NearLast_; }

  // Worker threads: hands a finished picture to the user-interface thread.
  // reason: why a picture had is Undecodable (Windows-1252), else empty.
  void Post(TThreadRemplisSB* loader, int i, int k, TPictureOutcome outcome, QImage thumbnail,
            std::string errorText, std::string reason = {});

 signals:
  // Picture k of message i of the discussion that panel still shows;
  // reason says why one that was had cannot be shown.
  void PictureReady(TPanelContent* panel, int i, int k, TPictureOutcome outcome,
                    const QImage& thumbnail, const QString& reason);
  // A file that could not be written while loading pictures.
  void Error(const std::string& text);
  // The filling loader's progress: count pictures to come, done of them
  // had, and its end (not sent for a loader that was stopped).
  void ProgressStarted(int count);
  void ProgressStepped(int done);
  void ProgressEnded();

 private:
  struct TDone {
    TThreadRemplisSB* Loader = nullptr;
    int I = 0, K = 0;
    TPictureOutcome Outcome = TPictureOutcome::Failed;
    QImage Thumbnail;
    std::string ErrorText;
    std::string Reason;
  };
  void Launch(std::unique_ptr<TThreadRemplisSB> loader);
  // Places what the workers have finished, for a few milliseconds at a time.
  void Drain();
  void Deliver(TDone& done);
  void Ended(TThreadRemplisSB* loader);
  // Whether finished pictures of loader wait to be placed; with forget, they
  // are dropped instead.
  bool Pending(TThreadRemplisSB* loader, bool forget);
  bool Alive(TThreadRemplisSB* loader) const;

  TThreadRemplisSB* Current_ = nullptr;
  std::vector<std::unique_ptr<TThreadRemplisSB>> Loaders_;
  std::mutex DoneMutex_;
  std::deque<TDone> Done_;    // under DoneMutex_
  bool DrainQueued_ = false;  // under DoneMutex_
  std::atomic<int> NearFirst_{0};
  std::atomic<int> NearLast_{std::numeric_limits<int>::max()};
};

}  // namespace qfb
