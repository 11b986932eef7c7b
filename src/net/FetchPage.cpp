#include "net/FetchPage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "net/HttpClient.h"

namespace fs = std::filesystem;

namespace qfb {

namespace {

constexpr const char* kPageIndexMarker = "<td class=\"middletext\"";
constexpr const char* kBoardLinkEnd = "</a></span>";
constexpr const char* kTopicDateEnd = " &#187;</div></td>";

constexpr std::size_t kPictureBlock = 64000;
constexpr std::size_t kPageBlock = 10240;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void DeleteFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// A whole decimal integer with an optional sign, nothing around it.
bool ParseInteger(const std::string& s, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  value = static_cast<int>(v);
  return true;
}

std::string WithoutLast(const std::string& s, std::size_t n) {
  return s.size() <= n ? std::string() : s.substr(0, s.size() - n);
}

int DefaultRandomPage() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 99)(generator);
}

std::string SystemText(int error) { return std::generic_category().message(error); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One FetchPage call: the site pages of a board or topic share the page
// count and the stored file.
class TPageFetch final : private IHttpReceiver {
 public:
  TPageFetch(const TFetchContext& ctx, const TFetchRequest& req) : ctx_(ctx), req_(req) {}

  TFetchResult Run() {
    TFetchResult result;
    const int kind = req_.Kind;
    if (ctx_.CacheAllowed && kind >= kPagePicture && kind <= kPageTopic && req_.UseCache) {
      std::string c = CacheFileName(ctx_.CacheDir, kind, req_.Code, req_.Name, req_.MessNo,
                                    req_.PicNo);
      if (FileExists(c)) {
        result.Code = kFetchReady;
        result.Path = c;
        return result;
      }
    }
    pages_ = 1;
    int r = DownloadUrl(PageUrl(1));
    if (r == kFetchReady && lastPage_ > 0) r = DownloadUrl(TopicPageUrl(lastPage_));
    if (r == kFetchReady && pages_ > 1)
      for (int i = 2; i <= pages_; ++i)
        if (DownloadUrl(PageUrl(i)) == kFetchFailed) {
          r = kFetchFailed;
          break;
        }
    result.Code = r;
    if (r != kFetchFailed) result.Path = outPath_;
    result.ErrorText = errorText_;
    return result;
  }

 private:
  bool IsMultiPage() const { return req_.Kind == kPageBoard || req_.Kind == kPageTopic; }

  std::string PageUrl(int i) {
    long long offset;
    std::string subject;
    if (req_.Kind == kPageBoard) {
      subject = req_.Code;
      offset = static_cast<long long>(req_.ItemsPerPage) * (i - 1);
    } else if (req_.Kind == kPageTopic) {
      // The first request asks far beyond the end: the site answers with the
      // topic's last page, whose index tells how many pages there are.
      subject = req_.Name;
      if (pages_ == 1) {
        firstPage_ = 100 + (ctx_.RandomPage ? ctx_.RandomPage() : DefaultRandomPage());
        return TopicPageUrl(firstPage_);
      }
      return TopicPageUrl(pages_ + 1 - i);
    } else {
      return req_.Address;
    }
    return req_.Address + subject + "." + std::to_string(offset) + ".html";
  }

  std::string TopicPageUrl(int page) const {
    const long long offset = static_cast<long long>(req_.ItemsPerPage) * (page - 1);
    return req_.Address + req_.Name + "." + std::to_string(offset) + ".html";
  }

  int DownloadUrl(const std::string& url) {
    if (!ctx_.Online) {
      if (!FileExists(req_.LocalFile)) return kFetchFailed;
      outPath_ = req_.LocalFile;
      return kFetchReady;
    }

    struct BusyScope {
      const std::function<void(bool)>& busy;
      explicit BusyScope(const std::function<void(bool)>& b) : busy(b) {
        if (busy) busy(true);
      }
      ~BusyScope() {
        if (busy) busy(false);
      }
    } busyScope(ctx_.BusyPointer);

    if (IsMultiPage())
      target_ = CacheFileName(ctx_.CacheDir, req_.Kind, req_.Code, req_.Name, 0, 0);
    // Later pages are appended to the stored file, which an abort deletes
    // even before the site answers.
    if (pages_ >= 2)
      outPath_ = target_;
    else if (req_.Kind == kPagePicture)
      outPath_ = CacheFileName(ctx_.CacheDir, kPagePicture, req_.Code, req_.Name, req_.MessNo,
                               req_.PicNo);
    else
      outPath_ = ctx_.CacheDir + kDownloadFileName;
    file_.reset();
    received_ = 0;
    startSize_ = 0;
    aborted_ = false;
    writeFailed_ = false;
    gaugeShown_ = false;

    const std::size_t block = req_.Kind == kPagePicture ? kPictureBlock : kPageBlock;
    const THttpOutcome outcome = HttpGet(url, block, *this);
    const bool transferred =
        outcome == THttpOutcome::Complete || outcome == THttpOutcome::Interrupted;
    // The read that finds the end of the data is followed by a check too.
    if (transferred && Aborted()) aborted_ = true;

    int r = kFetchFailed;
    if (transferred && !aborted_) {
      // A broken connection ends the page like its end: what came is kept.
      r = kFetchReady;
      if (IsMultiPage() && pages_ == 1) {
        file_.reset();
        const int n = CountPagesOfFile(outPath_);
        if (req_.Kind == kPageTopic && n > firstPage_ && lastPage_ == 0) {
          // A topic that long has the page asked for: that page came back,
          // not the last one. The last page is asked for by its number.
          lastPage_ = n;
        } else {
          lastPage_ = 0;
          r = StoreFirstPage();
          pages_ = n;
        }
      }
    }
    file_.reset();
    // Half a page must never be served later as a whole one.
    if (aborted_ || writeFailed_) DeleteFile(outPath_);
    if (gaugeShown_) ShowProgress(req_.Gauge, 2, 0, 0, false);
    return r;
  }

  // The first page of a board or topic is in the download file: keep the
  // cached copy when the new page brings nothing new, else replace it.
  int StoreFirstPage() {
    bool unchanged = false;
    if (req_.UseCache && FileExists(target_)) {
      TStringList fresh, cached;
      ReadFileLines(outPath_, fresh);
      ReadFileLines(target_, cached);
      unchanged = SameAsCached(req_.Kind, fresh, cached);
    }
    if (unchanged) {
      DeleteFile(outPath_);
      outPath_ = target_;
      return kFetchUnchanged;
    }
    DeleteFile(target_);
    std::error_code ec;
    if (req_.Kind == kPageTopic) fs::create_directories(ctx_.CacheDir + req_.Code + "/", ec);
    fs::rename(outPath_, target_, ec);
    const bool stored = !ec;
    outPath_ = target_;
    // A page that could not be put in place is not there to read.
    return stored ? kFetchReady : kFetchFailed;
  }

  bool Aborted() { return ctx_.CheckAbort && ctx_.CheckAbort(); }

  bool OnResponse(long status, std::int64_t contentLength) override {
    // An error answer is no page: it must not replace what the cache holds.
    if (status >= 400) return false;

    std::int64_t expected;
    switch (req_.Kind) {
      case kPagePicture: expected = contentLength >= 0 ? contentLength : 640000; break;
      case kPageBoard:
      case kPageTopic:
        expected = pages_ == 1 ? (req_.Kind == kPageBoard ? 256000 : 128000)
                               : static_cast<std::int64_t>(pages_) * 64000;
        break;
      default: expected = contentLength >= 0 ? contentLength : 64000; break;
    }
    if (req_.Gauge) {
      ShowProgress(req_.Gauge, 0, req_.Colour, expected, pages_ == 1);
      gaugeShown_ = true;
    }

    if (pages_ < 2) {
      file_.reset(std::fopen(outPath_.c_str(), "wb"));
    } else {
      file_.reset(std::fopen(outPath_.c_str(), "r+b"));
      if (file_ && std::fseek(file_.get(), 0, SEEK_END) == 0) startSize_ = std::ftell(file_.get());
    }
    if (!file_) {
      const int error = errno;
      errorText_ = "Cannot create file \"" + outPath_ + "\". " + SystemText(error);
      return false;
    }
    return true;
  }

  bool OnBlock(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, file_.get()) != size) {
      const int error = errno;
      errorText_ = "Cannot write file \"" + outPath_ + "\". " + SystemText(error);
      writeFailed_ = true;
      return false;
    }
    received_ += static_cast<std::int64_t>(size);
    if (req_.Gauge)
      ShowProgress(req_.Gauge, 1, req_.Colour, pages_ < 2 ? received_ : startSize_ + received_,
                   false);
    if (Aborted()) {
      aborted_ = true;
      return false;
    }
    return true;
  }

  bool OnWait() override {
    if (Aborted()) {
      aborted_ = true;
      return false;
    }
    return true;
  }

  const TFetchContext& ctx_;
  const TFetchRequest& req_;
  int pages_ = 1;
  int firstPage_ = 0;  // the page a topic's first request asked for
  int lastPage_ = 0;   // set when that request did not bring the last page
  std::string outPath_;
  std::string errorText_;
  // One download.
  std::string target_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::int64_t received_ = 0;
  std::int64_t startSize_ = 0;
  bool aborted_ = false;
  bool writeFailed_ = false;
  bool gaugeShown_ = false;
};

void CollectCacheFiles(const fs::path& folder, std::vector<fs::path>& files) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A link is never followed: one to a folder outside would take us there.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (fs::is_directory(st)) {
      CollectCacheFiles(it->path(), files);
      continue;
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string ext = name.substr(dot);
    if (ext == ".htm" || ext == ".jpg") files.push_back(it->path());
  }
}

}  // namespace

std::string LocalPictureSample(int n) { return "Loc_Img" + std::to_string(n) + ".jpg"; }

std::string BoardAddress(const std::string& prefURL) { return prefURL + "index.php/board,"; }
std::string TopicAddress(const std::string& prefURL) { return prefURL + "index.php/topic,"; }

void ShowProgress(IProgressSink* gauge, int action, TColour colour, std::int64_t value,
                  bool reset) {
  if (!gauge) return;
  switch (action) {
    case 0: gauge->StartProgress(colour, value, reset); break;
    case 1: gauge->StepProgress(value); break;
    case 2: gauge->HideProgress(); break;
    default: break;
  }
}

std::string CacheFileName(const std::string& cacheDir, int kind, const std::string& code,
                          const std::string& name, int messNo, int picNo) {
  if (kind == kPageBoard) return cacheDir + code + ".htm";
  if (kind == kPageTopic) return cacheDir + code + "/" + name + ".htm";
  return cacheDir + code + "/" + name + "_" + std::to_string(messNo) + "_" +
         std::to_string(picNo) + ".jpg";
}

TFetchResult FetchPage(const TFetchContext& ctx, const TFetchRequest& req) {
  return TPageFetch(ctx, req).Run();
}

int CountPages(const TStringList& lines) {
  const std::string marker = kPageIndexMarker;
  for (const std::string& line : lines) {
    std::string s = TrimLeft(line);
    if (s.compare(0, marker.size(), marker) != 0) continue;
    const std::size_t nbsp = s.find("&nbsp;");
    if (nbsp == std::string::npos) return 1;
    s = TrimRight(s.substr(0, nbsp));
    // Drop the tag after the last number: "</a>", or "</b>]" around the
    // current page.
    s = WithoutLast(s, !s.empty() && s.back() == ']' ? 5 : 4);
    std::size_t start = s.size();
    while (start > 0 && s[start - 1] >= '0' && s[start - 1] <= '9') --start;
    int pages = 1;
    if (start == s.size() || !ParseInteger(s.substr(start), pages)) return 1;
    return pages;
  }
  return 1;
}

int CountPagesOfFile(const std::string& path) {
  TStringList lines;
  ReadFileLines(path, lines);
  return CountPages(lines);
}

int NextBoardKey(const TStringList& lines, int position, std::string& key) {
  const int n = static_cast<int>(lines.size());
  int k = position + 1;
  while (k < n && RightChars(lines[k], 11) != kBoardLinkEnd) ++k;
  if (k >= n) return -1;
  std::string s = lines[k];
  while (SkipPast("\">", s)) {
  }
  const std::string title = WithoutLast(s, 11);
  const int countLine = k + 7;
  if (countLine >= n) return -1;
  int replies = 0;
  if (!ParseInteger(TrimLeft(lines[countLine]), replies)) return -1;
  key = title + std::to_string(replies);
  return countLine;
}

bool SameAsCached(int kind, const TStringList& newPage, const TStringList& cached) {
  if (kind == kPageBoard) {
    // Every discussion of the new page, in order, has the title and reply
    // count of the one at the same rank in the cached board.
    int pn = -1, pc = -1;
    for (;;) {
      std::string kn, kc;
      pn = NextBoardKey(newPage, pn, kn);
      if (pn < 0) return true;
      pc = NextBoardKey(cached, pc, kc);
      if (pc < 0 || kn != kc) return false;
    }
  }
  if (kind == kPageTopic) {
    // The date line of the newest message of the page is already cached.
    for (auto it = newPage.rbegin(); it != newPage.rend(); ++it)
      if (RightChars(*it, 18) == kTopicDateEnd) {
        for (const std::string& line : cached)
          if (line == *it) return true;
        return false;
      }
  }
  return false;
}

void ClearCache(const std::string& cacheDir) {
  std::vector<fs::path> files;
  CollectCacheFiles(cacheDir, files);
  std::error_code ec;
  for (const fs::path& f : files) fs::remove(f, ec);
}

}  // namespace qfb
