// Board and topic parsers on generated pages, beside a plain line-splitting
// pass over the same bytes: the parsers should stay within a few times it.
//   build/bin/bench_parsers
#include <benchmark/benchmark.h>

#include "forumgen/ForumGen.h"
#include "forum/BoardParser.h"
#include "forum/TopicParser.h"
#include "text/Lines.h"
#include "text/TextTools.h"

namespace {

using namespace qfb;

// Used both to generate the pages and to parse them: the two sides must agree, since the parsers
// are given it to read the pages' addresses.
const std::string kPrefix = "http://www.lumivore.fr/forum/";

// Generated once, at the first call, then shared by the board benchmarks. They call it before
// their timing loop, so generation is not in the figures.
const std::string& BoardBytes() {
  static const std::string bytes = [] {
    gen::TGenForumOptions o;
    o.DiscCount = 5000;  // 100 site pages of 50
    return gen::BoardFile(gen::GenerateForum(o), kPrefix, 22, 50);
  }();
  return bytes;
}

const std::string& TopicBytes() {
  static const std::string bytes = [] {
    gen::TGenTopicOptions o;
    o.MessageCount = 5000;  // 125 site pages of 40
    o.PicPrefix = kPrefix + "pics/";
    return gen::TopicFile(gen::GenerateTopic(o), kPrefix, 4242, 40);
  }();
  return bytes;
}

// Passed to the parsers in place of the real clock, so that a run on another day parses against
// the same date.
TDateTime FixedToday() { return 46000; }

void SplitOnly(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    TStringList lines = SplitLines(bytes);
    // Keeps the compiler from dropping a split whose result nothing reads.
    benchmark::DoNotOptimize(lines.data());
  }
  // Total bytes over all iterations, from which the library prints a rate comparable between the
  // passes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The views the parsers read: one copy of the bytes and the index of lines.
void ViewsOnly(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    TLines lines{bytes};
    benchmark::DoNotOptimize(lines.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_BoardSplitLines(benchmark::State& state) { SplitOnly(state, BoardBytes()); }
void BM_TopicSplitLines(benchmark::State& state) { SplitOnly(state, TopicBytes()); }
void BM_BoardLineViews(benchmark::State& state) { ViewsOnly(state, BoardBytes()); }
void BM_TopicLineViews(benchmark::State& state) { ViewsOnly(state, TopicBytes()); }

// From the bytes of the file to the records, splitting included.
void BM_BoardParse(benchmark::State& state) {
  const std::string& bytes = BoardBytes();
  size_t count = 0;
  for (auto _ : state) {
    // New records and authors for each iteration, so none starts with the results of the one
    // before. Freeing them is timed too.
    TEnrForum forum("22");
    TStringList authors;
    const TLines lines{bytes};
    count = ParseBoardLines(forum, lines, kPrefix, authors, FixedToday).DiscCount;
  }
  // Taken from the last iteration: 5000 is expected, and another figure means the speed was
  // measured on a different amount of work.
  state.counters["discussions"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_TopicParse(benchmark::State& state) {
  const std::string& bytes = TopicBytes();
  size_t count = 0;
  for (auto _ : state) {
    TEnrDisc disc;
    TStringList authors;
    const TLines lines{bytes};
    ParseTopicLines(disc, lines, kPrefix, authors, FixedToday);
    // Sorting is part of the measured work here, unlike for the board.
    SortMessages(disc);
    count = disc.Messages.size();
  }
  state.counters["messages"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// For each kind of page, the two splitting passes come before the full parse, so its cost reads
// directly against theirs.
BENCHMARK(BM_BoardSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardLineViews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicLineViews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicParse)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
