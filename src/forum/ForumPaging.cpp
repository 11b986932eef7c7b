#include "forum/ForumPaging.h"

#include <cstddef>
#include <memory>

#include "text/FileRead.h"

namespace qfb {

namespace {

// The markers are kept as the site writes them.
constexpr std::string_view kPageIndexMarker = "<td class=\"middletext\"";
constexpr std::string_view kBoardLinkEnd = "</a></span>";
constexpr std::string_view kTopicDateEnd = " &#187;</div></td>";

// Whether a page holds records, by the rules of NextBoardKey and of the
// topic's date lines, judged line by line as its bytes arrive.
class TRecordScan final : public IRecordScan {
 public:
  explicit TRecordScan(TPageKind kind) : Kind_(kind) {}

  void Feed(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size && !Decided_; ++i) {
      // A NUL reads as a space, as in the lines the parsers read.
      const char c = data[i] == '\0' ? ' ' : data[i];
      if (AfterCr_ && c == '\n') {
        AfterCr_ = false;
        continue;
      }
      AfterCr_ = c == '\r';
      if (c == '\r' || c == '\n') {
        EndLine();
        continue;
      }
      InLine_ = true;
      Tail_.push_back(c);
      if (Tail_.size() > 18) Tail_.erase(0, 1);
      if (After_ == 6 && CountLine_.size() <= kMaxCountLine) CountLine_.push_back(c);
    }
  }

  bool Found() override {
    Finish();
    return Found_;
  }

 private:
  // A reply count longer than that is no number.
  static constexpr std::size_t kMaxCountLine = 4096;

  void Finish() {
    if (InLine_ && !Decided_) EndLine();
    Decided_ = true;
  }

  void EndLine() {
    InLine_ = false;
    const bool linkEnd = RightChars(Tail_, 11) == kBoardLinkEnd;
    const bool dateEnd = Tail_ == kTopicDateEnd;
    Tail_.clear();
    if (Kind_ != TPageKind::kBoard) {
      if (dateEnd) Found_ = Decided_ = true;
      return;
    }
    if (After_ < 0) {
      if (linkEnd) After_ = 0;
    } else if (After_ == 6) {
      // Only the first discussion counts: its reply count seven lines down.
      Found_ = CountLine_.size() <= kMaxCountLine && ParseInteger(TrimLeft(CountLine_)).has_value();
      Decided_ = true;
    } else {
      ++After_;
    }
  }

  TPageKind Kind_;
  bool Decided_ = false;
  bool Found_ = false;
  bool AfterCr_ = false;
  bool InLine_ = false;
  std::string Tail_;  // the last 18 characters of the line
  int After_ = -1;    // boards: lines ended since the first link line
  std::string CountLine_;
};

class TForumPaging final : public IPagingPolicy {
 public:
  int PageCount(TPageKind /*kind*/, const TLines& firstPage) const override {
    return CountPages(firstPage);
  }
  bool SameAsCached(TPageKind kind, const TLines& newPage, const TLines& cached) const override {
    return qfb::SameAsCached(kind, newPage, cached);
  }
  std::unique_ptr<IRecordScan> HasRecords(TPageKind kind) const override {
    return std::make_unique<TRecordScan>(kind);
  }
};

}  // namespace

int CountPages(const TLines& lines) {
  const std::string_view marker = kPageIndexMarker;
  for (const std::string_view line : lines) {
    std::string_view s = TrimLeftView(line);
    if (!s.starts_with(marker)) continue;
    const std::size_t nbsp = s.find("&nbsp;");
    if (nbsp == std::string_view::npos) return 1;
    s = TrimRightView(s.substr(0, nbsp));
    // Drop the tag after the last number: "</a>", or "</b>]" around the
    // current page.
    const std::size_t cut = !s.empty() && s.back() == ']' ? 5 : 4;
    s = s.size() > cut ? s.substr(0, s.size() - cut) : std::string_view();
    std::size_t start = s.size();
    while (start > 0 && s[start - 1] >= '0' && s[start - 1] <= '9') --start;
    if (start == s.size()) return 1;
    return ParseInteger(s.substr(start)).value_or(1);
  }
  return 1;
}

int CountPagesOfFile(const std::string& path) {
  TLines lines;
  ReadFileLines(path, lines);
  return CountPages(lines);
}

std::optional<TBoardKey> NextBoardKey(const TLines& lines, int position) {
  const int n = static_cast<int>(lines.size());
  int k = position + 1;
  while (k < n && !EndsWith(lines[k], kBoardLinkEnd)) ++k;
  if (k >= n) return std::nullopt;
  std::string_view s = lines[k];
  while (SkipPast("\">", s)) {
  }
  const std::string title = WithoutLast(s, 11);
  const int countLine = k + 7;
  if (countLine >= n) return std::nullopt;
  const auto replies = ParseInteger(TrimLeftView(lines[countLine]));
  if (!replies) return std::nullopt;
  return TBoardKey{countLine, title + std::to_string(*replies)};
}

bool SameAsCached(TPageKind kind, const TLines& newPage, const TLines& cached) {
  if (kind == TPageKind::kBoard) {
    // Every discussion of the new page, in order, has the title and reply
    // count of the one at the same rank in the cached board.
    int pn = -1, pc = -1;
    for (;;) {
      const auto kn = NextBoardKey(newPage, pn);
      if (!kn) return true;
      const auto kc = NextBoardKey(cached, pc);
      if (!kc || kn->Key != kc->Key) return false;
      pn = kn->Line;
      pc = kc->Line;
    }
  }
  if (kind == TPageKind::kTopic) {
    // The date line of the newest message of the page is already cached.
    for (auto it = newPage.rbegin(); it != newPage.rend(); ++it)
      if (EndsWith(*it, kTopicDateEnd)) {
        for (const std::string_view line : cached)
          if (line == *it) return true;
        return false;
      }
  }
  return false;
}

const IPagingPolicy& ForumPaging() {
  static const TForumPaging paging;
  return paging;
}

}  // namespace qfb
