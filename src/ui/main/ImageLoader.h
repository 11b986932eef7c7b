#pragma once
// The background picture loader. Its thread only sequences the work: every
// step that touches records, controls, the cache or the network is handed to
// the user-interface thread, and the loader waits for it. The user-interface
// thread never waits for the loader, except when the window is destroyed.
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forum/Records.h"

namespace qfb {

class TDiscPictures;
class TImageLoaders;
class TPanelContent;
class TPictureBox;

// One hand-over of a step between the loader and the user-interface thread.
struct TStepChannel {
  enum TState { Idle, Queued, Running, Done };
  std::mutex Mutex;
  std::condition_variable Changed;
  TState State = Idle;
  std::atomic<bool> Stop{false};
};

class TThreadRemplisSB final : public QThread {
  Q_OBJECT
 public:
  using TMessages = std::vector<std::unique_ptr<TEnrContDisc>>;

  TThreadRemplisSB(TImageLoaders& host, TMessages* messages, TPanelContent* panel,
                   std::string forumCode, std::string topicId);
  ~TThreadRemplisSB() override;

  // User-interface thread: from now on no step of this loader acts, and the
  // loader ends after the step it may be waiting for.
  void RequestStop();
  bool StopRequested() const { return Channel_->Stop; }

  // Read and written only inside steps, on the user-interface thread.
  TMessages* Messages;
  QPointer<TPanelContent> Panel;
  TPictureBox* CurrentBox = nullptr;
  std::string CurrentUrl;
  std::string ForumCode;
  std::string TopicId;
  int MessageIndex = 0;
  int PictureIndex = 0;
  TEnrImage* CurrentImage = nullptr;
  bool FetchNow = false;

 protected:
  void run() override;

 private:
  // Runs f on the user-interface thread and waits until it has run. False,
  // with f not run, once a stop has been requested.
  bool Step(std::function<void()> f);

  TImageLoaders& Host_;
  std::shared_ptr<TStepChannel> Channel_;
};

// The loaders of a discussion's pictures: the current one and those asked to stop that
// have not ended yet. Steps are delivered to this object, so that none is
// left once it is gone.
class TImageLoaders final : public QObject {
  Q_OBJECT
 public:
  explicit TImageLoaders(TDiscPictures& pictures);
  ~TImageLoaders() override;  // stops every loader and waits for it

  TDiscPictures& Pictures() { return Pictures_; }
  TThreadRemplisSB* Current() const { return Current_; }
  void Start(TThreadRemplisSB::TMessages* messages, TPanelContent* panel,
             const std::string& forumCode, const std::string& topicId);
  bool StopCurrent();  // true when a loader was running
  // Stops every loader and waits for its thread to end.
  void StopAllAndWait();

  // A picture is being fetched on the user-interface thread: a step that
  // arrives meanwhile (the fetch lets events through) waits for its end.
  class TFetchScope final {
   public:
    explicit TFetchScope(TImageLoaders& l) : L_(l) { ++L_.Fetching_; }
    ~TFetchScope() { --L_.Fetching_; }
    TFetchScope(const TFetchScope&) = delete;
    TFetchScope& operator=(const TFetchScope&) = delete;

   private:
    TImageLoaders& L_;
  };

  // Tests: called after each picture step with the message and picture index.
  std::function<void(int i, int k)> AfterPictureStep;

  // User-interface thread.
  void RunStep(const std::shared_ptr<TStepChannel>& channel, const std::function<void()>& f);

 private:
  void Ended(TThreadRemplisSB* loader);

  TDiscPictures& Pictures_;
  TThreadRemplisSB* Current_ = nullptr;
  std::vector<std::unique_ptr<TThreadRemplisSB>> Loaders_;
  int Fetching_ = 0;
  bool StepRunning_ = false;
};

}  // namespace qfb
