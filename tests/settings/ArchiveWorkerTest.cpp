/*
 * Checks the thread that writes the archive, first as a bare TArchiveWorker running posted jobs on
 * a store, then through TArchive, which queues saves and searches and reports failures to a sink.
 * Jobs run on another thread, so the tests line things up with promises and read results only
 * after WaitIdle, Stop or a future has returned. Several reopen the file with a store of their own
 * to see what really reached it.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <utility>
#include <future>
#include <string>
#include <vector>

#include "settings/Archive.h"
#include "settings/ArchiveWorker.h"
#include "support/TempDir.h"

namespace qfb {
namespace {

TDateTime Day(int d, int h = 12, int mi = 0) {
  TDateTime v = 0;
  EncodeDate(2026, 12, d, v);
  return v + EncodeTime(h, mi, 0);
}

// Each text starts with word, so a search or a substr can recognise it, then is filled up with
// common words until it reaches size bytes; the last word added may go a little past it.
TEnrDisc Discussion(const std::string& topic, int messages, const std::string& word,
                    std::size_t size = 200) {
  TEnrDisc d;
  d.TopicId = topic;
  d.Title = "Sujet " + topic;
  for (int i = 0; i < messages; ++i) {
    auto m = std::make_unique<TEnrContDisc>();
    m->Author = "Luc";
    // A day is 1.0, so i / 1440.0 puts the messages one minute apart.
    m->PostDate = Day(1) + i / 1440.0;
    TEnrTexte t;
    // Words as messages hold them, about size bytes.
    static const char* const kWords[] = {"lumi\xE8re", "ombre", "objectif", "bo\xEEtier",
                                         "flash",      "ciel",  "portrait", "paysage"};
    t.Text = word + " num\xE9ro " + std::to_string(i);
    for (std::size_t k = 0; t.Text.size() < size; ++k)
      t.Text += std::string(" ") + kWords[(i + k) % 8];
    m->Texts.push_back(t);
    d.Messages.push_back(std::move(m));
  }
  return d;
}

class ArchiveWorkerTest : public ::testing::Test {
 protected:
  // The function returned holds this, so the fixture has to outlive the worker; the workers are
  // locals of the test bodies, which end first.
  TArchiveWorker::TOpenFunc Opener() {
    return [this] { return std::make_unique<TArchiveStore>(dir_.file(kArchiveFileName)); };
  }
  test::TempDir dir_;
};

TEST_F(ArchiveWorkerTest, ANewerJobOfTheSameKeyTakesTheWaitingOnesPlace) {
  TArchiveWorker worker(Opener());
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::vector<std::string> done;  // written by the worker only
  // Keeps the worker busy until the gate opens, so that the six jobs below are all waiting
  // together. Without it some would run before a newer one could replace them.
  worker.Post([gate](TArchiveStore&) { gate.wait(); });
  // The key is the first letter. a2 takes the place of a1 at the head, b2 that of b1, and a3 that
  // of a2, so the queue ends as a3, b2, c1: the newest job at the oldest one's position.
  for (const char* name : {"a1", "b1", "a2", "c1", "b2", "a3"})
    worker.Post([&done, name](TArchiveStore&) { done.push_back(name); }, std::string(1, name[0]));
  open.set_value();
  ASSERT_TRUE(worker.WaitIdle(60000));
  EXPECT_EQ(done, (std::vector<std::string>{"a3", "b2", "c1"}));
  // Without a key, every job is done.
  worker.Post([&done](TArchiveStore&) { done.push_back("x"); });
  worker.Post([&done](TArchiveStore&) { done.push_back("x"); });
  worker.Stop(60000);
  // Three keyed jobs and two without a key. The list has no lock, so it is read only once WaitIdle
  // or Stop has returned.
  EXPECT_EQ(done.size(), 5u);
  // After Stop a job is refused, with false, and never run.
  EXPECT_FALSE(worker.Post([&done](TArchiveStore&) { done.push_back("late"); }));
  EXPECT_EQ(done.size(), 5u);
}

TEST_F(ArchiveWorkerTest, StoppingGivesTheWaitingWritesTheirTime) {
  {
    TArchiveWorker worker(Opener());
    for (int i = 0; i < 5; ++i) {
      // Shared, so that the job still owns its discussion when the loop has moved on.
      auto d = std::make_shared<TEnrDisc>(Discussion(std::to_string(100 + i), 50, "vent"));
      worker.Post([d](TArchiveStore& s) { ASSERT_TRUE(s.Put("4", *d, Day(2))); });
    }
    // Stop comes right after the posts, with most likely several writes still queued; the time
    // given lets them finish.
    worker.Stop(60000);
  }
  // Opened once the worker is gone, so it reads what is in the file, not what the worker held.
  TArchiveStore store(dir_.file(kArchiveFileName));
  for (int i = 0; i < 5; ++i) {
    const auto back = store.Load("4", std::to_string(100 + i));
    ASSERT_TRUE(back) << i;
    EXPECT_EQ(back->Messages.size(), 50u);
  }
}

TEST_F(ArchiveWorkerTest, AStopWithoutTimeRollsTheWriteBackAndLeavesTheFileWhole) {
  const auto small = std::make_shared<TEnrDisc>(Discussion("1", 3, "avant"));
  const auto big = std::make_shared<TEnrDisc>(Discussion("2", 3000, "pendant"));
  std::atomic<int> failed{0};
  std::promise<void> started;
  {
    TArchiveWorker worker(Opener());
    worker.Post([small](TArchiveStore& s) { ASSERT_TRUE(s.Put("4", *small, Day(2))); });
    // Writes that go on until they are interrupted.
    worker.Post([&, big](TArchiveStore& s) {
      // Tells the test that this job is running, so Stop(0) falls on a write under way and not on
      // an empty queue. It stays outside the loop because a promise can be set only once.
      started.set_value();
      for (int i = 0; i < 200 && failed == 0; ++i)
        if (!s.Put("4", *big, Day(3))) ++failed;
    });
    worker.Post([small](TArchiveStore& s) { s.Put("4", *small, Day(4)); }, "dropped");
    started.get_future().wait();
    worker.Stop(0);
  }
  // The loop ends at its first failed Put, so an interrupted run counts exactly one.
  EXPECT_EQ(failed, 1);
  TArchiveStore store(dir_.file(kArchiveFileName));
  ASSERT_TRUE(store.IsOpen());
  // Nothing was set aside: the interrupted file opens again as a valid archive.
  EXPECT_TRUE(store.SetAsideAs().empty());
  const auto first = store.Load("4", "1");
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->SavedAt, Day(2));  // the last job never ran
  // The big one is there whole or not at all.
  if (const auto second = store.Load("4", "2")) EXPECT_EQ(second->Messages.size(), 3000u);
}

TEST_F(ArchiveWorkerTest, TheArchiveWritesACopyTakenWhenAsked) {
  TArchive archive(dir_.file(kArchiveFileName));
  TEnrDisc d = Discussion("300", 4, "orage");
  // The discussion is changed right after this call, possibly before the writer gets to it;
  // "orage" coming back shows that the copy was taken during the call.
  archive.Archive("9", d, Day(5, 14, 3));
  d.Messages[0]->Texts[0].Text = "chang\xE9";  // after the call: not archived
  d.Messages.clear();
  archive.Archive("9", d, Day(6));  // nothing to keep: the copy stays
  ASSERT_TRUE(archive.WaitIdle(60000));
  auto back = archive.Load("9", "300");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Messages.size(), 4u);
  EXPECT_EQ(back->Messages[0]->Texts[0].Text.substr(0, 5), "orage");
  EXPECT_DOUBLE_EQ(back->SavedAt, Day(5, 14, 3));

  std::promise<TArchiveResult> found;
  TArchiveQuery q;
  q.Words = "ORAGE numero";
  // The answer comes through a callback; waiting on the future also keeps found and its promise
  // alive until it has been called.
  archive.Search(q, [&found](TArchiveResult r) { found.set_value(std::move(r)); });
  EXPECT_EQ(found.get_future().get().Hits.size(), 4u);
  EXPECT_GT(archive.FileBytes(), 0);

  TArchivedDisc a = std::move(*back);
  TEnrDisc shown;
  shown.TopicId = "300";
  TakeArchivedMessages(a, shown);
  EXPECT_EQ(shown.NbMess, 4);
  EXPECT_EQ(shown.Title, "Sujet 300");
  // Four messages a minute apart: the last one, with index 3, gives the date.
  EXPECT_DOUBLE_EQ(shown.LastDate, Day(1) + 3 / 1440.0);

  std::promise<bool> cleared;
  archive.Clear([&cleared](bool ok) { cleared.set_value(ok); });
  EXPECT_TRUE(cleared.get_future().get());
  EXPECT_FALSE(archive.Load("9", "300"));
  archive.Stop(0);
  EXPECT_FALSE(archive.Load("9", "300"));  // stopped: answers at once
}

TEST_F(ArchiveWorkerTest, PastItsLimitTheArchiveDropsWhatWasReadLongestAgo) {
  TArchive archive(dir_.file(kArchiveFileName));
  // Four of about 400 kB of text, and a limit that holds about one.
  archive.SetLimit(std::int64_t{1} << 40);
  for (int i = 0; i < 4; ++i)
    archive.Archive("4", Discussion(std::to_string(400 + i), 400, "neige", 1000), Day(1 + i));
  ASSERT_TRUE(archive.WaitIdle(60000));
  // Read again: the first becomes the newest read.
  archive.Archive("4", Discussion("400", 400, "neige", 1000), Day(9));
  // Their text deflates to little: the limit is taken from what they use.
  ASSERT_TRUE(archive.WaitIdle(60000));
  // A second store on the same file, gone at the end of the statement, gives the space used by the
  // four.
  const std::int64_t four = TArchiveStore(dir_.file(kArchiveFileName)).UsedBytes();
  // Each large discussion uses about a quarter, so a third holds one of them and the small 404 but
  // not two. By date, 401 is the oldest, then 402, 403, 400 and 404: the first goes and the last
  // two stay.
  archive.SetLimit(four / 3);
  archive.Archive("4", Discussion("404", 10, "neige"), Day(10));
  ASSERT_TRUE(archive.WaitIdle(60000));
  EXPECT_TRUE(archive.Load("4", "404"));
  EXPECT_TRUE(archive.Load("4", "400"));
  EXPECT_FALSE(archive.Load("4", "401"));
  // Older ones went first.
  if (archive.Load("4", "402")) EXPECT_TRUE(archive.Load("4", "403"));
  EXPECT_EQ(archive.TakeFailure(), "");
}

TEST_F(ArchiveWorkerTest, IdleWorkFollowsTheJobsAStepAtATimeAndGivesWayToThem) {
  std::mutex mutex;
  std::vector<std::string> log;
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(what);
  };
  int steps = 0;  // the worker's
  // The idle function is written before the worker exists, so it reaches it through this pointer,
  // which is set before the first job is posted.
  TArchiveWorker* self = nullptr;
  TArchiveWorker worker(Opener(), [&](TArchiveStore&) {
    note("step");
    // A job asked during the first step goes before the next one.
    if (++steps == 1) self->Post([&](TArchiveStore&) { note("b"); });
    // True asks for another step. The first two calls return it and the third does not, hence
    // three steps in the log, with "b" between the first and the second.
    return steps < 3;
  });
  self = &worker;
  worker.Post([&](TArchiveStore&) { note("a"); });
  ASSERT_TRUE(worker.WaitIdle(60000));
  EXPECT_EQ(log, (std::vector<std::string>{"a", "step", "b", "step", "step"}));
}

// Said to the sink, on the writer's thread.
class TSaid {
 public:
  // The function holds this, so it may be called only while the TSaid exists.
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& why) {
      std::lock_guard<std::mutex> lock(Mutex_);
      Said_.push_back(why);
    };
  }
  // Empties the list as it reads it, so a later call returns only what was said since.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(Mutex_);
    return std::exchange(Said_, {});
  }

 private:
  std::mutex Mutex_;
  std::vector<std::string> Said_;
};

TEST_F(ArchiveWorkerTest, AFileThatCannotBeWrittenIsSaidOnceForARunOfWrites) {
  // A folder where the file should be.
  std::filesystem::create_directory(dir_.file(kArchiveFileName));
  TArchive archive(dir_.file(kArchiveFileName));
  TSaid said;
  archive.SetFailureSink(said.Sink());
  archive.Archive("4", Discussion("100", 3, "givre"), Day(1));
  // A second failure in a row, with no successful write between them, adds no second message.
  archive.Archive("4", Discussion("101", 3, "givre"), Day(1));
  ASSERT_TRUE(archive.WaitIdle(60000));
  EXPECT_EQ(said.Take(), (std::vector<std::string>{"c'est un dossier"}));
}

TEST_F(ArchiveWorkerTest, ALockedFileIsSaidAgainAfterAWriteWentThrough) {
  TArchive archive(dir_.file(kArchiveFileName));
  TSaid said;
  archive.SetFailureSink(said.Sink());
  // Creates the archive first, so the other connection below opens a finished file.
  archive.Archive("4", Discussion("100", 3, "givre"), Day(1));
  ASSERT_TRUE(archive.WaitIdle(60000));
  // Another program holds the file's write lock past the writer's wait.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir_.file(kArchiveFileName).c_str(), &other), SQLITE_OK);
  const std::string busy = "le fichier est occup\xE9 par un autre programme";
  // Each round makes two writes fail, which is said once, then lets one through. That success ends
  // the run of failures, so the second round is expected to speak again.
  for (int round = 0; round < 2; ++round) {
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first read or write and
    // block nobody.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    archive.Archive("4", Discussion("101", 3, "givre"), Day(2));
    archive.Archive("4", Discussion("102", 3, "givre"), Day(2));
    ASSERT_TRUE(archive.WaitIdle(60000));
    EXPECT_EQ(said.Take(), std::vector<std::string>{busy}) << round;
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    archive.Archive("4", Discussion("103", 3, "givre"), Day(3));
    ASSERT_TRUE(archive.WaitIdle(60000));
    EXPECT_TRUE(said.Take().empty());
  }
  sqlite3_close(other);
  EXPECT_TRUE(archive.Load("4", "103"));
  // The writes refused during the lock are not tried again later.
  EXPECT_FALSE(archive.Load("4", "101"));
}

// Day, month, hour and minute are padded to two digits, as in 01/12/2026 and 00:00. A full stop at
// the end of the reason is dropped before the closing bracket, and an empty reason is replaced by
// a general one. The literals are cut after \xE9 wherever an "e" follows, which the escape would
// otherwise take as a hex digit.
TEST(ArchivedCopyLine, SaysWhenAndWhy) {
  const struct {
    TDateTime at;
    const char* reason;
    const char* line;
  } cases[] = {
      {Day(12, 14, 3),
       "connexion refus\xE9"
       "e",
       "Copie enregistr\xE9"
       "e le 12/12/2026 \xE0 14:03 \x97 le forum n'a pas pu \xEAtre "
       "joint (connexion refus\xE9"
       "e)"},
      {Day(1, 0, 0), "d\xE9lai d\xE9pass\xE9.",
       "Copie enregistr\xE9"
       "e le 01/12/2026 \xE0 00:00 \x97 le forum n'a pas pu \xEAtre "
       "joint (d\xE9lai d\xE9pass\xE9)"},
      {Day(31, 23, 59), "",
       "Copie enregistr\xE9"
       "e le 31/12/2026 \xE0 23:59 \x97 le forum n'a pas pu \xEAtre "
       "joint (le serveur n'a pas donn\xE9 la page)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchivedCopyLine(c.at, c.reason), c.line) << c.reason;
}

}  // namespace
}  // namespace qfb
