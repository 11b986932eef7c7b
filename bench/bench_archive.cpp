// The archive of discussions read: a generated archive of many messages,
// its build time and size against its text, the write of one 5,000-message
// discussion, the index's merging done between writes as the writer does
// it when idle, and the latency of searches of one and two words, with and
// without a forum filter.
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

#include "forumgen/ForumGen.h"
#include "settings/ArchiveStore.h"
#include "text/DateTime.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Words of four letters or more, as a user would type them.
void CollectWords(const std::string& text, std::vector<std::string>& words) {
  std::string w;
  for (char c : text + " ") {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0xC0) {
      w += c;
    } else {
      if (w.size() >= 4) words.push_back(w);
      w.clear();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long total = argc > 1 ? std::atol(argv[1]) : 500000;
  fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "qfb-bench-archive";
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
  const auto buildStart = Clock::now();
  {
    qfb::TArchiveStore store(path);
    if (!store.IsOpen()) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    for (long done = 0, topic = 0; done < total; ++topic) {
      qfb::gen::TGenTopicOptions o;
      o.Seed = static_cast<std::uint32_t>(1000 + topic);
      o.MessageCount = static_cast<int>(std::min<long>(kPerTopic, total - done));
      const qfb::gen::TGenTopic t = qfb::gen::GenerateTopic(o);
      qfb::TEnrDisc d;
      d.TopicId = std::to_string(50000 + topic);
      d.Title = t.Subject;
      for (const auto& m : t.Messages) {
        auto r = std::make_unique<qfb::TEnrContDisc>(m.Expected);
        for (const qfb::TEnrTexte& x : r->Texts) {
          textBytes += static_cast<std::int64_t>(x.Text.size());
          if (words.size() < 100000 && (done + static_cast<long>(d.Messages.size())) % 97 == 0)
            CollectWords(x.Text, words);
        }
        textBytes += static_cast<std::int64_t>(r->Title.size() + r->Author.size());
        d.Messages.push_back(std::move(r));
      }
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
        more = store.MergeStep();
        merges.push_back(Ms(Clock::now() - m0));
        mergeTotal += merges.back();
      }
      done += o.MessageCount;
    }
  }
  const double buildMs = Ms(Clock::now() - buildStart);
  std::uintmax_t fileBytes = 0;
  for (const char* side : {"", "-wal"}) {
    std::error_code ec;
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

  qfb::TArchiveStore store(path);
  std::mt19937 random(7);
  auto pick = [&] {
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
    worst = std::max(worst, p95);
    std::printf("  %-22s p50 %6.1f ms  p95 %6.1f ms  (%.0f results a query on average)\n",
                kind.name, Percentile(times, 0.5), p95, static_cast<double>(found) / 200.0);
  }
  std::printf("  worst p95 %.1f ms (target under 150 ms)\n", worst);
  if (argc <= 2) fs::remove_all(folder);
  return 0;
}
