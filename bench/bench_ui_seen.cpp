// What was read, at the scale of a big board, offscreen:
//  - a board of 5,000 discussions parsed and filled into its grid (then
//    painted once), without marks and with the marks of the store applied
//    (one query for the forum); the difference is what the marks cost;
//  - the store's write when the user leaves a discussion of 5,000 messages;
//  - the marks of a 150,000-discussion board: one query, applied to records.
// Medians of the runs given (default 21), the two fills taking turns.
//   bench_ui_seen [runs]
#include <QApplication>
#include <QTableView>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "forum/BoardParser.h"
#include "forum/Unread.h"
#include "forumgen/ForumGen.h"
#include "settings/MainState.h"
#include "settings/SeenStore.h"
#include "ui/common/Fonts.h"
#include "ui/main/ForumPage.h"

namespace {

using qfb::bench::Clock;
using qfb::bench::Ms;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qfb;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LoadProgramFonts();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qfb-bench-seen-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pref = kDefaultPrefURL;
  {
    TMainState state(dir.string() + "/");
    TEnrForum& forum = *state.Forums[0];
    const std::string code = forum.Code;

    gen::TGenForumOptions o;
    o.DiscCount = 5000;
    const gen::TGenForum board = gen::GenerateForum(o);
    const std::string file = (dir / "board.htm").string();
    std::ofstream(file, std::ios::binary) << gen::BoardFile(board, pref, 22, 50);

    // A store as after weeks of reading: a mark for every discussion, one in
    // four older than its last message (bold), the baseline in the middle.
    TSeenStore& store = *state.Seen;
    {
      TEnrForum parsed(code);
      TStringList authors;
      ParseBoard(parsed, file, pref, authors);
      std::vector<TDateTime> dates;
      for (const auto& d : parsed.Discs) dates.push_back(d->LastDate);
      std::sort(dates.begin(), dates.end());
      store.SetBaseline(code, dates[dates.size() / 2]);
      for (size_t i = 0; i < parsed.Discs.size(); ++i)
        store.Mark(code, parsed.Discs[i]->TopicId,
                   {parsed.Discs[i]->LastDate - (i % 4 == 0 ? 1.0 : 0.0), 10});
    }

    const std::array<QPixmap, 4> pictures{};
    TForumPage page(nullptr, 0, forum, state, &pictures);
    page.resize(1024, 700);
    page.show();
    QCoreApplication::processEvents();

    std::vector<double> plain, marked, marksOnly;
    size_t bold = 0;
    for (int r = 0; r < runs; ++r) {
      for (const bool withMarks : {false, true}) {
        const auto t0 = Clock::now();
        TStringList authors;
        ParseBoard(forum, file, pref, authors);
        const auto t1 = Clock::now();
        if (withMarks) ApplySeenMarks(forum, store.Marks(code), store.Baseline(code));
        const auto t2 = Clock::now();
        page.FillDiscussionGrid();
        page.DiscGrid()->viewport()->repaint();
        const auto t3 = Clock::now();
        (withMarks ? marked : plain).push_back(Ms(t0, t3));
        if (withMarks) {
          marksOnly.push_back(Ms(t1, t2));
          bold = static_cast<size_t>(std::count_if(forum.Discs.begin(), forum.Discs.end(),
                                                   [](const auto& d) { return HasUnread(*d); }));
        }
      }
    }
    std::printf("board of %zu discussions, %zu of them bold, median of %d runs:\n",
                forum.Discs.size(), bold, runs);
    std::printf("  fill without marks  %8.2f ms\n", Median(plain));
    std::printf("  fill with marks     %8.2f ms\n", Median(marked));
    std::printf("  added by the marks  %8.2f ms (query and apply alone: %.2f ms)\n",
                Median(marked) - Median(plain), Median(marksOnly));

    // Leaving a discussion of 5,000 messages.
    TEnrDisc disc;
    disc.TopicId = forum.Discs[0]->TopicId;
    for (int i = 0; i < 5000; ++i) {
      auto m = std::make_unique<TEnrContDisc>();
      m->PostDate = 45000.0 + i / 1440.0;
      disc.Messages.push_back(std::move(m));
    }
    std::vector<double> writes;
    for (int r = 0; r < std::max(runs, 51); ++r) {
      disc.Messages.back()->PostDate += 1.0 / 86400;  // a new message each time
      const auto t0 = Clock::now();
      store.Mark(code, disc.TopicId, SeenOnLeaving(disc));
      writes.push_back(Ms(t0, Clock::now()));
    }
    std::printf(
        "leaving a discussion of %zu messages: write median %.3f ms, worst %.3f ms "
        "(%zu writes)\n",
        disc.Messages.size(), Median(writes), *std::max_element(writes.begin(), writes.end()),
        writes.size());

    // The largest board: the marks of 150,000 discussions, one query.
    TEnrForum big("150k");
    {
      for (int i = 0; i < 150000; ++i) {
        auto d = std::make_unique<TEnrDisc>();
        d->TopicId = std::to_string(1000000 + i);
        d->LastDate = 40000.0 + i / 100.0;
        big.Discs.push_back(std::move(d));
      }
      const auto t0 = Clock::now();
      for (size_t i = 0; i < big.Discs.size(); i += 2)
        store.Mark(big.Code, big.Discs[i]->TopicId, {big.Discs[i]->LastDate, 1});
      std::printf("150,000-discussion board: %zu marks written one by one in %.0f ms\n",
                  big.Discs.size() / 2, Ms(t0, Clock::now()));
    }
    std::vector<double> bigApply;
    for (int r = 0; r < 5; ++r) {
      const auto t0 = Clock::now();
      ApplySeenMarks(big, store.Marks(big.Code), 40000.0);
      bigApply.push_back(Ms(t0, Clock::now()));
    }
    std::printf("  query and apply its marks: median %.1f ms (5 runs)\n", Median(bigApply));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
