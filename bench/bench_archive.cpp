// The archive of discussions read: a generated archive of many messages,
// its build time and size against its text, the write of one 5,000-message
// discussion, the index's merging done between writes as the writer does
// it when idle, and the latency of searches of one and two words, with and
// without a forum filter; then whole `qfbtool search` processes on the
// closed archive beside a one-query python3 script on a bare FTS5 table of
// the same messages (and QFB_BENCH_OLD_QFBTOOL, when set, an older qfbtool
// on a copy of the archive), with whether a search changed the file.
//
//   bench_archive [MESSAGES] [FOLDER]   (default 500000, a temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "forumgen/ForumGen.h"
#include "settings/ArchiveStore.h"
#include "text/DateTime.h"
#include "text/Win1252.h"

// Handed to posix_spawnp in RunMs, so each child starts with this process's environment, PATH
// included.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Takes a duration rather than two time points and keeps the fraction of a millisecond, which
// short searches need.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy to sort, so the caller's list keeps its order. The index is cut down to a
// whole number, with no interpolation: for 200 values and p = 0.95, 0.95 * 199 = 189.05 reads
// index 189, the 190th smallest. p = 1.0 gives the maximum, and an empty list gives 0.
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Words of four letters or more, as a user would type them.
void CollectWords(const std::string& text, std::vector<std::string>& words) {
  std::string w;
  // The added space ends the last word of the text, which would otherwise never be pushed.
  for (char c : text + " ") {
    const auto u = static_cast<unsigned char>(c);
    // The text is still in one byte per character here, and Windows-1252 keeps its accented
    // letters from 0xC0 up, so they stay inside a word. Digits, apostrophes and other bytes below
    // 0xC0 end it.
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0xC0) {
      w += c;
    } else {
      // The length is counted in bytes before any conversion to UTF-8, so an accented letter
      // counts as one.
      if (w.size() >= 4) words.push_back(w);
      w.clear();
    }
  }
}

// One whole process, its output thrown away; -1 when it failed.
double RunMs(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // posix_spawnp wants char* but does not write to the strings. The pointers stay good because
  // args outlives the call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  // The p variant looks up a name without a slash in PATH, which is how "python3" is found. It
  // returns an error number rather than setting errno, so anything but 0 is a failure.
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - t0);
  posix_spawn_file_actions_destroy(&fa);
  // The time counts only for a normal exit with status 0. A signal or another status gives -1,
  // which main leaves out of its lists, so a quick failure can't lower a percentile.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Size and modification time, down to the nanosecond, as one string: two equal stamps mean neither
// has moved.
std::string Stamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

// Builds the archive and the bare table from the same messages in one pass, then measures
// in-process searches, then whole processes. The words collected during the build serve as queries
// for both, so they are known to occur in the text.
int main(int argc, char** argv) {
  const long total = argc > 1 ? std::atol(argv[1]) : 500000;
  fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "qfb-bench-archive";
  // Everything the folder held is deleted first, also when it was named on the command line, so
  // the sizes measured later come from this run alone.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / qfb::kArchiveFileName).string();

  constexpr int kPerTopic = 5000;
  constexpr int kForums = 20;
  std::vector<std::string> words;
  std::int64_t textBytes = 0;
  std::vector<double> writes;
  std::vector<double> merges;  // each step
  double mergeTotal = 0;
  const std::string barePath = (folder / "bare.db").string();
  sqlite3* bare = nullptr;
  sqlite3_stmt* bareInsert = nullptr;
  sqlite3_open(barePath.c_str(), &bare);
  // One transaction stays open from this BEGIN to the COMMIT after the build, so the inserts don't
  // each pay for a commit. Journal and syncing are off because the table is only a yardstick and
  // can be built again.
  sqlite3_exec(bare,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE VIRTUAL TABLE t USING fts5(title, body, tokenize='unicode61 "
               "remove_diacritics 2'); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(bare, "INSERT INTO t(title, body) VALUES(?1, ?2)", -1, &bareInsert, nullptr);
  // This clock also covers the inserts into the bare table and the merging, not only generation
  // and writes to the archive.
  const auto buildStart = Clock::now();
  {
    // The writing store lives only in this block: it is destroyed before the file is measured and
    // opened again for reading.
    qfb::TArchiveStore store(path);
    if (!store.IsOpen()) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    for (long done = 0, topic = 0; done < total; ++topic) {
      qfb::gen::TGenTopicOptions o;
      o.Seed = static_cast<std::uint32_t>(1000 + topic);
      // The last discussion takes what is left: 12000 messages make discussions of 5000, 5000 and
      // 2000.
      o.MessageCount = static_cast<int>(std::min<long>(kPerTopic, total - done));
      const qfb::gen::TGenTopic t = qfb::gen::GenerateTopic(o);
      qfb::TEnrDisc d;
      d.TopicId = std::to_string(50000 + topic);
      d.Title = t.Subject;
      for (const auto& m : t.Messages) {
        auto r = std::make_unique<qfb::TEnrContDisc>(m.Expected);
        for (const qfb::TEnrTexte& x : r->Texts) {
          textBytes += static_cast<std::int64_t>(x.Text.size());
          // The sum is the message's number in the whole archive, since a message joins d.Messages
          // only at the end of its turn. One in 97 is sampled: in the second discussion, 5000 + 44
          // = 5044 = 52 * 97 is taken. This spreads the words over many messages until the list
          // reaches its limit.
          if (words.size() < 100000 && (done + static_cast<long>(d.Messages.size())) % 97 == 0)
            CollectWords(x.Text, words);
        }
        // Counted in the one-byte encoding, before conversion to UTF-8; this is the denominator of
        // the size ratio printed below.
        textBytes += static_cast<std::int64_t>(r->Title.size() + r->Author.size());
        std::string body;
        for (const qfb::TEnrTexte& x : r->Texts) body += qfb::ToUtf8(x.Text) + "\n";
        const std::string title = qfb::ToUtf8(r->Title);
        // SQLITE_TRANSIENT makes SQLite copy the string: a reset keeps the bindings, while title
        // and body die at the end of each turn.
        sqlite3_bind_text(bareInsert, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(bareInsert, 2, body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(bareInsert);
        sqlite3_reset(bareInsert);
        d.Messages.push_back(std::move(r));
      }
      // Discussions go round the forums 1 to 20: topic 0 to forum 1, topic 19 to forum 20, topic
      // 20 to forum 1 again. The filtered searches use the same numbering.
      const std::string forum = std::to_string(topic % kForums + 1);
      const auto w0 = Clock::now();
      if (!store.Put(forum, d, qfb::Now())) {
        std::fprintf(stderr, "write failed: %s\n", store.TakeFailure().c_str());
        return 1;
      }
      writes.push_back(Ms(Clock::now() - w0));
      // The writer merges the index in small steps while nothing waits.
      for (bool more = true; more;) {
        const auto m0 = Clock::now();
        // True means another step is wanted. The loop runs the index down before the next write,
        // so a write is not timed with merging left over from the one before.
        more = store.MergeStep();
        merges.push_back(Ms(Clock::now() - m0));
        mergeTotal += merges.back();
      }
      done += o.MessageCount;
    }
  }
  const double buildMs = Ms(Clock::now() - buildStart);
  sqlite3_finalize(bareInsert);
  // FTS5's optimize command merges the bare table's index into one structure, so python3 queries
  // it in its best form.
  sqlite3_exec(bare, "COMMIT; INSERT INTO t(t) VALUES('optimize');", nullptr, nullptr, nullptr);
  sqlite3_close(bare);
  std::uintmax_t fileBytes = 0;
  for (const char* side : {"", "-wal"}) {
    std::error_code ec;
    // The error_code form doesn't throw when there is no -wal file; that side then adds nothing.
    const auto n = fs::file_size(path + side, ec);
    if (!ec) fileBytes += n;
  }

  std::printf("archive of %ld messages in %zu discussions of up to %d\n", total, writes.size(),
              kPerTopic);
  std::printf("  build (generation included): %.0f ms\n", buildMs);
  std::printf("  write of one discussion: p50 %.0f ms, max %.0f ms (target under 1000 ms)\n",
              Percentile(writes, 0.5), Percentile(writes, 1.0));
  std::printf("  merging between writes: %.0f ms in all, %zu steps, longest %.0f ms\n", mergeTotal,
              merges.size(), Percentile(merges, 1.0));
  std::printf("  text %.1f MB, file %.1f MB: %.2fx the text (target under 1.5x)\n",
              static_cast<double>(textBytes) / 1e6, static_cast<double>(fileBytes) / 1e6,
              static_cast<double>(fileBytes) / static_cast<double>(textBytes));

  qfb::TArchiveStore store(path, qfb::TArchiveAccess::kRead);
  // A fixed seed makes the sequence of picks repeatable for the same word list.
  std::mt19937 random(7);
  auto pick = [&] {
    // The list keeps repeated words, so a frequent word is picked more often, in proportion to its
    // use in the sample.
    return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
  };
  const struct {
    const char* name;
    int words;
    bool forum;
  } kinds[] = {{"one word", 1, false},
               {"two words", 2, false},
               {"one word, one forum", 1, true},
               {"two words, one forum", 2, true}};
  double worst = 0;
  for (const auto& kind : kinds) {
    std::vector<double> times;
    std::size_t found = 0;
    for (int i = 0; i < 200; ++i) {
      qfb::TArchiveQuery q;
      q.Words = pick();
      if (kind.words == 2) q.Words += " " + pick();
      if (kind.forum) q.Forum = std::to_string(i % kForums + 1);
      const auto t0 = Clock::now();
      const qfb::TArchiveResult r = store.Search(q);
      times.push_back(Ms(Clock::now() - t0));
      found += r.Hits.size();
    }
    const double p95 = Percentile(times, 0.95);
    // Keeps the slowest p95 of the four kinds, so one slow kind is not hidden by the others.
    worst = std::max(worst, p95);
    std::printf("  %-22s p50 %6.1f ms  p95 %6.1f ms  (%.0f results a query on average)\n",
                kind.name, Percentile(times, 0.5), p95, static_cast<double>(found) / 200.0);
  }
  std::printf("  worst p95 %.1f ms (target under 150 ms)\n", worst);

  // Whole processes on the closed archive, interleaved query by query.
  const std::string script =
      "import sqlite3,sys\n"
      "c=sqlite3.connect('file:'+sys.argv[1]+'?mode=ro',uri=True)\n"
      "r=c.execute(\"SELECT rowid,snippet(t,-1,'[',']','...',16) FROM t WHERE t MATCH ?"
      " ORDER BY rowid DESC LIMIT 200\",('\"'+sys.argv[2]+'\"',)).fetchall()\n"
      "print(len(r))\n";
  const char* old = std::getenv("QFB_BENCH_OLD_QFBTOOL");
  const std::string oldPath = (folder / "old.db").string();
  // The older program gets its own copy, so anything it writes can't show up in the stamp of the
  // archive.
  if (old) fs::copy_file(path, oldPath, fs::copy_options::overwrite_existing);
  const std::string before = Stamp(path);
  std::vector<double> tool, python, older;
  for (int round = 0; round < 5; ++round)
    for (int i = 0; i < 31; ++i) {
      // The same 31 words, 211 apart in the list and wrapping at its end, come back in each of the
      // 5 rounds. Each program thus gets up to 155 times, over the same words.
      const std::string word = words[static_cast<std::size_t>(i * 211) % words.size()];
      const std::string utf8 = qfb::ToUtf8(word);
      const double t = RunMs({QFBTOOL_PATH, "search", "--db", path, utf8});
      const double p = RunMs({"python3", "-c", script, barePath, utf8});
      if (t >= 0) tool.push_back(t);
      if (p >= 0) python.push_back(p);
      if (old) {
        const double o = RunMs({old, "search", "--db", oldPath, utf8});
        if (o >= 0) older.push_back(o);
      }
    }
  // A leftover -wal file counts as a change even when the archive's own stamp is the same.
  const bool unchanged = Stamp(path) == before && !fs::exists(path + "-wal");
  std::printf("whole processes on the closed archive (%zu queries):\n", tool.size());
  std::printf("  qfbtool search          p50 %6.1f ms  p95 %6.1f ms\n", Percentile(tool, 0.5),
              Percentile(tool, 0.95));
  if (!python.empty()) {
    std::printf("  python3 bare FTS5       p50 %6.1f ms  p95 %6.1f ms\n", Percentile(python, 0.5),
                Percentile(python, 0.95));
    // These are ratios of percentiles, not percentiles of the ratios query by query.
    std::printf("  ratio                   p50 %6.2fx    p95 %6.2fx  (target under 1.5x)\n",
                Percentile(tool, 0.5) / Percentile(python, 0.5),
                Percentile(tool, 0.95) / Percentile(python, 0.95));
  } else {
    std::printf("  python3 bare FTS5: python3 did not run\n");
  }
  if (!older.empty())
    std::printf("  older qfbtool search    p50 %6.1f ms  p95 %6.1f ms\n", Percentile(older, 0.5),
                Percentile(older, 0.95));
  std::printf("  the archive after the searches: %s\n",
              unchanged ? "unchanged (size, date, no journal)" : "CHANGED");
  // A folder named on the command line is kept for inspection; the temporary one is removed.
  if (argc <= 2) fs::remove_all(folder);
  return 0;
}
