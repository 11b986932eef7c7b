// Board pages: any bytes parse without fault, and what comes out keeps the
// promises the rest of the program relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "forum/BoardParser.h"
#include "text/Win1252.h"

namespace {

using namespace qfb;

void ParseWith(const TLines& lines, const std::string& pref) {
  TEnrForum forum("fz");
  TStringList authors;
  const TBoardResult r = ParseBoardLines(forum, lines, pref, authors, fuzz::PinnedToday);
  QFB_FUZZ_CHECK(r.DiscCount == forum.Discs.size());
  QFB_FUZZ_CHECK(r.Found == (r.DiscCount > 0));
  for (const auto& d : forum.Discs) {
    // The topic number names cache files. (A reply count is not checked: a
    // negative one is read as written, and the grid only shows it.)
    QFB_FUZZ_CHECK(!d->TopicId.empty());
    QFB_FUZZ_CHECK(d->TopicId.find_first_not_of("0123456789") == std::string::npos);
    bool listed = false;
    for (const auto& a : authors) listed = listed || SameText(a, d->Author);
    QFB_FUZZ_CHECK(listed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TLines lines{std::string(bytes)};
  // The views cut the lines exactly as the list of strings does.
  QFB_FUZZ_CHECK(lines.ToList() == SplitLines(bytes));
  ParseWith(lines, fuzz::kPref);
  // A forum address that the page does not use, and none at all.
  ParseWith(lines, "https://autre.test/forum/");
  ParseWith(lines, std::string());
  return 0;
}
