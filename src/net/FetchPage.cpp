#include "net/FetchPage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <system_error>

#include "net/HttpBatch.h"
#include "net/HttpClient.h"
#include "text/FileRead.h"

namespace fs = std::filesystem;

namespace qfb {

namespace {

constexpr const char* kPageIndexMarker = "<td class=\"middletext\"";
constexpr const char* kBoardLinkEnd = "</a></span>";
constexpr const char* kTopicDateEnd = " &#187;</div></td>";

constexpr std::size_t kPictureBlock = 64000;
constexpr std::size_t kPageBlock = 10240;
// Later pages of a board or topic asked at once (the engine opens no more
// connections than that to a site), and how far ahead of the page being
// appended they may run.
constexpr int kParallelPages = 6;
constexpr int kPagesAhead = 12;
constexpr int kWaitSliceMs = 100;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void DeleteFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

int DefaultRandomPage() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 99)(generator);
}

// The reader speaks French: the few reasons a cache file cannot be written
// are said in French, the rest by number.
std::string SystemText(int error) {
  switch (error) {
    case ENOSPC: return "Il n'y a plus de place sur le disque.";
    case EDQUOT: return "Le quota de disque est d\xE9pass\xE9.";
    case EACCES:
    case EPERM: return "Acc\xE8s refus\xE9.";
    case EROFS: return "Le disque est en lecture seule.";
    case ENOENT: return "Le dossier n'existe pas.";
    case ENOTDIR: return "Un \xE9l\xE9ment du chemin n'est pas un dossier.";
    case EISDIR: return "Un dossier porte ce nom.";
    case EIO: return "Erreur d'entr\xE9" "e-sortie.";
    case EMFILE:
    case ENFILE: return "Trop de fichiers ouverts.";
    default: return "Erreur syst\xE8me " + std::to_string(error) + ".";
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A picture is written under another name and renamed when whole, so that a
// program killed in the middle leaves nothing that looks like a picture.
std::string PartialName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + ".part" + path.substr(dot);
}

bool HasRecords(int kind, const TStringList& lines) {
  if (kind == kPageBoard) {
    std::string key;
    return NextBoardKey(lines, -1, key) >= 0;
  }
  for (const std::string& line : lines)
    if (RightChars(line, 18) == kTopicDateEnd) return true;
  return false;
}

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
    if (r == kFetchReady && ctx_.Online && IsMultiPage()) r = FetchLaterPages();
    result.Code = r;
    if (r != kFetchFailed) result.Path = outPath_;
    result.ErrorText = errorText_;
    return result;
  }

 private:
  struct BusyScope {
    const std::function<void(bool)>& busy;
    explicit BusyScope(const std::function<void(bool)>& b) : busy(b) {
      if (busy) busy(true);
    }
    ~BusyScope() {
      if (busy) busy(false);
    }
  };

  bool IsMultiPage() const { return req_.Kind == kPageBoard || req_.Kind == kPageTopic; }

  // The first page is in the download file, which gathers the later ones;
  // the whole takes its place in the cache only when every page has come.
  int FetchLaterPages() {
    const std::string gathered = outPath_;
    int r = GatherLaterPages(gathered);
    outPath_ = gathered;
    if (r == kFetchReady) r = Store(gathered);
    if (r == kFetchFailed) DeleteFile(gathered);
    return r;
  }

  struct TLaterPage {
    int Transfer = -1;
    std::string Body;
    std::int64_t Announced = -1;
    bool Done = false;
    bool Whole = false;
  };

  // The later pages are asked several at once and appended in page order;
  // each is judged when its turn comes, as if they had come one by one.
  int GatherLaterPages(const std::string& gathered) {
    BusyScope busyScope(ctx_.BusyPointer);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(gathered.c_str(), "ab"));
    if (!file) {
      const int error = errno;
      errorText_ = "Impossible de cr\xE9" "er le fichier \"" + gathered + "\". " + SystemText(error);
      return kFetchFailed;
    }
    std::error_code ec;
    const auto firstSize = static_cast<std::int64_t>(fs::file_size(gathered, ec));
    std::int64_t received = 0;
    bool gaugeShown = false;
    struct GaugeScope {
      IProgressSink* gauge;
      bool& shown;
      ~GaugeScope() {
        if (shown) ShowProgress(gauge, kProgressHide, 0, 0, false);
      }
    } gaugeScope{req_.Gauge, gaugeShown};

    THttpBatch batch;
    std::map<int, TLaterPage> pages;  // asked and not yet appended
    std::map<int, int> pageOfTransfer;
    int next = 2;   // the page to append next
    int asked = 2;  // the page to ask next
    int running = 0;
    for (;;) {
      for (auto it = pages.find(next); it != pages.end() && it->second.Done;
           it = pages.find(next)) {
        if (!it->second.Whole) return kFetchFailed;
        // A page index that lies (or a site that answers any offset with
        // the same page) would have us ask without end.
        const std::string& page = it->second.Body;
        if (page == previousPage_ || !HasRecords(req_.Kind, SplitLines(page))) return kFetchReady;
        if (std::fwrite(page.data(), 1, page.size(), file.get()) != page.size() ||
            std::fflush(file.get()) != 0) {
          const int error = errno;
          errorText_ = "Impossible d'\xE9" "crire le fichier \"" + gathered + "\". " + SystemText(error);
          return kFetchFailed;
        }
        previousPage_ = std::move(it->second.Body);
        pages.erase(it);
        ++next;
      }
      if (next > pages_) return kFetchReady;

      while (asked <= pages_ && running < kParallelPages && asked - next < kPagesAhead) {
        TLaterPage& p = pages[asked];
        p.Transfer = batch.Start(PageUrl(asked), kPageBlock, ctx_.StallSeconds);
        pageOfTransfer[p.Transfer] = asked;
        ++asked;
        ++running;
      }

      THttpEvent e;
      if (!batch.Next(e, std::chrono::milliseconds(kWaitSliceMs))) {
        if (Aborted()) return kFetchFailed;
        continue;
      }
      TLaterPage& p = pages[pageOfTransfer[e.Id]];
      switch (e.Kind) {
        case THttpEvent::Response:
          // An error answer is no page.
          if (e.Status >= 400) {
            batch.Stop(e.Id);
            --running;
            p.Done = true;
            break;
          }
          p.Announced = e.Length;
          if (req_.Gauge) {
            ShowProgress(req_.Gauge, kProgressStart, req_.Colour,
                         static_cast<std::int64_t>(pages_) * 64000, false);
            gaugeShown = true;
          }
          break;
        case THttpEvent::Block:
          p.Body += e.Data;
          received += static_cast<std::int64_t>(e.Data.size());
          if (req_.Gauge)
            ShowProgress(req_.Gauge, kProgressStep, req_.Colour, firstSize + received, false);
          if (Aborted()) return kFetchFailed;
          break;
        case THttpEvent::Done:
          --running;
          p.Done = true;
          // A broken connection ends the page like its end, unless the
          // server said how long the page was.
          p.Whole = e.Outcome == THttpOutcome::Complete ||
                    (e.Outcome == THttpOutcome::Interrupted && p.Announced < 0);
          if (p.Announced >= 0 && static_cast<std::int64_t>(p.Body.size()) < p.Announced)
            p.Whole = false;
          if (Aborted()) return kFetchFailed;
          break;
      }
    }
  }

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

    BusyScope busyScope(ctx_.BusyPointer);

    if (IsMultiPage())
      target_ = CacheFileName(ctx_.CacheDir, req_.Kind, req_.Code, req_.Name, 0, 0);
    // Pages of a board or topic, and other pages, gather in the download
    // file; a picture goes beside its cache name.
    if (req_.Kind == kPagePicture) {
      target_ = CacheFileName(ctx_.CacheDir, kPagePicture, req_.Code, req_.Name, req_.MessNo,
                              req_.PicNo);
      outPath_ = PartialName(target_);
    } else {
      outPath_ = ctx_.CacheDir + kDownloadFileName;
    }
    shownPath_ = req_.Kind == kPagePicture ? target_ : outPath_;
    file_.reset();
    received_ = 0;
    announced_ = -1;
    aborted_ = false;
    writeFailed_ = false;
    gaugeShown_ = false;

    const std::size_t block = req_.Kind == kPagePicture ? kPictureBlock : kPageBlock;
    const THttpOutcome outcome = HttpGet(url, block, *this, ctx_.StallSeconds);
    bool transferred = outcome == THttpOutcome::Complete;
    // A broken connection ends the page like its end, unless the server said
    // how long the page was: then half a page is no page.
    if (outcome == THttpOutcome::Interrupted) transferred = announced_ < 0;
    if (transferred && announced_ >= 0 && received_ < announced_) transferred = false;
    // The read that finds the end of the data is followed by a check too.
    if (transferred && Aborted()) aborted_ = true;

    int r = kFetchFailed;
    if (transferred && !aborted_ && !writeFailed_) {
      r = kFetchReady;
      if (IsMultiPage() && pages_ == 1) {
        file_.reset();
        TStringList lines;
        ReadFileLines(outPath_, lines);
        const int n = std::min(CountPages(lines), kMaxPages);
        if (req_.Kind == kPageTopic && n > firstPage_ && lastPage_ == 0) {
          // A topic that long has the page asked for: that page came back,
          // not the last one. The last page is asked for by its number.
          lastPage_ = n;
        } else {
          lastPage_ = 0;
          r = FirstPageCame(lines);
          pages_ = n;
        }
      }
    }
    file_.reset();
    if (r == kFetchReady && req_.Kind == kPagePicture) r = Store(outPath_);
    // Half a page must never be served later as a whole one.
    if (r == kFetchFailed) DeleteFile(outPath_);
    if (gaugeShown_) ShowProgress(req_.Gauge, kProgressHide, 0, 0, false);
    return r;
  }

  // The first page of a board or topic is in the download file: keep the
  // cached copy when the new page brings nothing new, else the cached copy
  // is out of date and goes.
  int FirstPageCame(const TStringList& fresh) {
    if (req_.UseCache && FileExists(target_)) {
      TStringList cached;
      ReadFileLines(target_, cached);
      if (SameAsCached(req_.Kind, fresh, cached)) {
        DeleteFile(outPath_);
        outPath_ = target_;
        return kFetchUnchanged;
      }
    }
    DeleteFile(target_);
    previousPage_.clear();
    ReadFileBytes(outPath_, previousPage_);
    return kFetchReady;
  }

  // Puts a whole download in its place in the cache.
  int Store(const std::string& from) {
    std::error_code ec;
    if (req_.Kind != kPageBoard) fs::create_directories(fs::path(target_).parent_path(), ec);
    fs::rename(from, target_, ec);
    if (ec) {
      DeleteFile(from);
      return kFetchFailed;  // a page not in place is not there to read
    }
    outPath_ = target_;
    return kFetchReady;
  }

  bool Aborted() { return ctx_.CheckAbort && ctx_.CheckAbort(); }

  bool OnResponse(long status, std::int64_t contentLength) override {
    // An error answer is no page: it must not replace what the cache holds.
    if (status >= 400) return false;
    announced_ = contentLength;

    std::int64_t expected;
    switch (req_.Kind) {
      case kPagePicture: expected = contentLength >= 0 ? contentLength : 640000; break;
      case kPageBoard:
      case kPageTopic:
        expected = req_.Kind == kPageBoard ? 256000 : 128000;
        break;
      default: expected = contentLength >= 0 ? contentLength : 64000; break;
    }
    if (req_.Gauge) {
      ShowProgress(req_.Gauge, kProgressStart, req_.Colour, expected, true);
      gaugeShown_ = true;
    }

    file_.reset(std::fopen(outPath_.c_str(), "wb"));
    if (!file_) {
      const int error = errno;
      errorText_ = "Impossible de cr\xE9" "er le fichier \"" + shownPath_ + "\". " + SystemText(error);
      return false;
    }
    return true;
  }

  bool OnBlock(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, file_.get()) != size || std::fflush(file_.get()) != 0) {
      const int error = errno;
      errorText_ = "Impossible d'\xE9" "crire le fichier \"" + shownPath_ + "\". " + SystemText(error);
      writeFailed_ = true;
      return false;
    }
    received_ += static_cast<std::int64_t>(size);
    if (req_.Gauge)
      ShowProgress(req_.Gauge, kProgressStep, req_.Colour, received_, false);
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
  std::string previousPage_;  // the bytes of the last page gathered
  // One download.
  std::string target_;
  std::string shownPath_;  // the file named in an error report
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::int64_t received_ = 0;
  std::int64_t announced_ = -1;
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
    case kProgressStart: gauge->StartProgress(colour, value, reset); break;
    case kProgressStep: gauge->StepProgress(value); break;
    case kProgressHide: gauge->HideProgress(); break;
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
