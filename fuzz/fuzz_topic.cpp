// Topic pages: any bytes parse without fault; messages sort, and their
// links stay inside the text they are drawn on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "forum/TopicParser.h"
#include "text/Win1252.h"

namespace {

using namespace qfb;

void CheckMessage(const TEnrContDisc& m, const TStringList& authors) {
  QFB_FUZZ_CHECK(m.LinkKinds == MessageLinkKinds(m));
  bool listed = false;
  for (const auto& a : authors) listed = listed || SameText(a, m.Author);
  QFB_FUZZ_CHECK(listed);
  // Where each segment starts in the shown text, two characters of line
  // break after each: a link lies inside one segment, never over a break.
  std::vector<std::int64_t> starts;
  std::int64_t shown = 0;
  for (const auto& t : m.Texts) {
    starts.push_back(shown);
    shown += static_cast<std::int64_t>(t.Text.size()) + 2;
  }
  for (const auto& l : m.Links) {
    QFB_FUZZ_CHECK(l.Start >= 0 && l.Length > 0);
    const auto seg = std::upper_bound(starts.begin(), starts.end(), std::int64_t{l.Start});
    QFB_FUZZ_CHECK(seg != starts.begin());
    const auto& text = m.Texts[static_cast<std::size_t>(seg - starts.begin() - 1)].Text;
    QFB_FUZZ_CHECK(std::int64_t{l.Start} + l.Length <=
                   *(seg - 1) + static_cast<std::int64_t>(text.size()));
  }
}

void ParseWith(const TLines& lines, const std::string& pref) {
  TEnrDisc disc;
  TStringList authors;
  const bool found = ParseTopicLines(disc, lines, pref, authors, fuzz::PinnedToday);
  QFB_FUZZ_CHECK(found == !disc.Messages.empty());
  for (const auto& m : disc.Messages) CheckMessage(*m, authors);
  const std::size_t count = disc.Messages.size();
  SortMessages(disc);
  QFB_FUZZ_CHECK(disc.Messages.size() == count);
  for (std::size_t i = 1; i < count; ++i)
    QFB_FUZZ_CHECK(disc.Messages[i - 1]->PostDate <= disc.Messages[i]->PostDate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TLines lines{std::string(reinterpret_cast<const char*>(data), size)};
  ParseWith(lines, fuzz::kPref);
  // A forum address that the page does not use, and none at all.
  ParseWith(lines, "https://autre.test/forum/");
  ParseWith(lines, std::string());
  return 0;
}
