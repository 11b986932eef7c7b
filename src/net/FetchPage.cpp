#include "net/FetchPage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "net/FetchGauge.h"
#include "net/HttpBatch.h"
#include "net/PageValidators.h"
#include "net/TransferEnd.h"
#include "text/FileRead.h"

namespace fs = std::filesystem;

namespace qfb {

namespace {

constexpr std::size_t kPictureBlock = 64000;
constexpr std::size_t kPageBlock = 10240;
// Later pages of a board or topic asked at once (the engine opens no more
// connections than that to a site), and how far ahead of the page being
// appended they may run.
constexpr int kParallelPages = 6;
constexpr int kPagesAhead = 12;
// On a connection that carries many streams they all go at once, up to the
// streams a server commonly allows on one connection (100 to 128): past
// that the engine would open another one.
constexpr int kStreamsAtOnce = 100;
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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A picture is written under another name and renamed when whole, so that a
// program killed in the middle leaves nothing that looks like a picture.
std::string PartialName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + ".part" + path.substr(dot);
}

// A picture or page that large is a bomb or has no end.
std::int64_t SizeLimit(const TFetchRequest& req) {
  const std::int64_t own = req.Kind == TPageKind::kPicture ? kMaxPictureBytes : kMaxPageBytes;
  return req.MaxBytes > 0 ? std::min(req.MaxBytes, own) : own;
}

// One FetchPage call: the site pages of a board or topic share the page
// count and the stored file.
class TPageFetch final {
 public:
  TPageFetch(const TFetchContext& ctx, const TFetchRequest& req) : Ctx_(ctx), Req_(req) {}

  TFetchResult Run() {
    TFetchResult result;
    const TPageKind kind = Req_.Kind;
    if (Ctx_.CacheAllowed && kind != TPageKind::kOther && Req_.UseCache) {
      std::string c =
          CacheFileName(Ctx_.CacheDir, kind, Req_.Code, Req_.Name, Req_.MessNo, Req_.PicNo);
      if (FileExists(c)) {
        result.Code = TFetchCode::kReady;
        result.Path = c;
        result.FromCache = true;
        return result;
      }
    }
    Pages_ = 1;
    TFetchCode r = DownloadUrl(PageUrl(1));
    if (r == TFetchCode::kReady && LastPage_ > 0) r = DownloadUrl(TopicPageUrl(LastPage_));
    if (r == TFetchCode::kReady && Ctx_.Online && IsMultiPage()) r = FetchLaterPages();
    result.Code = r;
    if (r != TFetchCode::kFailed) result.Path = OutPath_;
    result.ErrorText = ErrorText_;
    if (r == TFetchCode::kFailed && ErrorText_.empty()) result.Reason = Reason_;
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

  bool IsMultiPage() const {
    return Req_.Kind == TPageKind::kBoard || Req_.Kind == TPageKind::kTopic;
  }

  void Fail(const TTransferEnd& end) {
    if (Reason_.empty())
      Reason_ = ReasonOf(end, Req_.Kind, Req_.CAFile.empty() ? DefaultCAFile() : Req_.CAFile);
  }

  // The first page is in the download file, which gathers the later ones;
  // the whole takes its place in the cache only when every page has come.
  TFetchCode FetchLaterPages() {
    const std::string gathered = OutPath_;
    TFetchCode r = GatherLaterPages(gathered);
    OutPath_ = gathered;
    if (r == TFetchCode::kReady) r = Store(gathered);
    if (r == TFetchCode::kFailed) DeleteFile(gathered);
    if (r == TFetchCode::kReady) WriteValidators(Target_, Etag_, LastModified_);
    return r;
  }

  // A later page on its way: its bytes go to a part file of its own until
  // its turn to be appended comes.
  struct TLaterPage {
    explicit TLaterPage(std::unique_ptr<IRecordScan> records) : Records(std::move(records)) {}
    int Transfer = -1;
    std::string Path;
    std::unique_ptr<std::FILE, FileCloser> File;
    std::int64_t Size = 0;
    std::int64_t Announced = -1;
    bool Done = false;
    bool Whole = false;
    TTransferEnd End;
    std::unique_ptr<IRecordScan> Records;
  };

  std::string LaterPagePath(int page) const {
    return Ctx_.CacheDir + "Res." + std::to_string(page) + ".htm";
  }

  // The later pages are asked several at once and appended in page order;
  // each is judged when its turn comes, as if they had come one by one.
  TFetchCode GatherLaterPages(const std::string& gathered) {
    BusyScope busyScope(Ctx_.BusyPointer);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(gathered.c_str(), "ab"));
    if (!file) {
      ErrorText_ = CannotCreate(gathered, errno);
      return TFetchCode::kFailed;
    }
    std::error_code ec;
    std::int64_t gatheredSize = static_cast<std::int64_t>(fs::file_size(gathered, ec));
    // The page last appended, in the gathered file: the first page so far.
    const std::int64_t firstSize = gatheredSize;
    std::int64_t previousAt = 0, previousSize = gatheredSize;
    std::int64_t received = 0;
    TFetchGauge gauge(Req_.Gauge, Req_.Colour);

    THttpBatch batch;
    std::map<int, TLaterPage> pages;  // asked and not yet appended
    std::map<int, int> pageOfTransfer;
    struct PartsScope {
      std::map<int, TLaterPage>& pages;
      ~PartsScope() {
        for (auto& [n, p] : pages) {
          p.File.reset();
          if (!p.Path.empty()) DeleteFile(p.Path);
        }
      }
    } partsScope{pages};
    int next = 2;   // the page to append next
    int asked = 2;  // the page to ask next
    int running = 0;
    auto endPage = [&](int id, TLaterPage& p) {
      batch.Stop(id);
      --running;
      p.Done = true;
      p.File.reset();
    };
    for (;;) {
      for (auto it = pages.find(next); it != pages.end() && it->second.Done;
           it = pages.find(next)) {
        TLaterPage& p = it->second;
        if (!p.Whole) {
          Fail(p.End);
          return TFetchCode::kFailed;
        }
        // A page index that lies (or a site that answers any offset with
        // the same page) would have us ask without end.
        if (SameFileBytes(gathered, previousAt, previousSize, p.Path) || !p.Records->Found())
          return TFetchCode::kReady;
        if (!Append(p.Path, file.get(), gathered)) return TFetchCode::kFailed;
        previousAt = gatheredSize;
        previousSize = p.Size;
        gatheredSize += p.Size;
        DeleteFile(p.Path);
        pages.erase(it);
        ++next;
      }
      if (next > Pages_) return TFetchCode::kReady;

      const int atOnce = Multiplexed_ ? kStreamsAtOnce : kParallelPages;
      const int ahead = Multiplexed_ ? kStreamsAtOnce : kPagesAhead;
      while (asked <= Pages_ && running < atOnce && asked - next < ahead) {
        TLaterPage& p =
            pages.emplace(asked, TLaterPage(Req_.Paging->HasRecords(Req_.Kind))).first->second;
        p.Transfer = batch.Start(Request(PageUrl(asked), kPageBlock));
        pageOfTransfer[p.Transfer] = asked;
        ++asked;
        ++running;
      }

      THttpEvent e;
      if (!batch.Next(e, std::chrono::milliseconds(kWaitSliceMs))) {
        if (Aborted()) return UserStopped();
        continue;
      }
      TLaterPage& p = pages.at(pageOfTransfer[e.Id]);
      switch (e.Kind) {
        case THttpEvent::Response:
          p.End.Status = e.Status;
          // An error answer is no page, nor one longer than any page.
          if (e.Status >= 400 || e.Length > kMaxPageBytes) {
            p.End.TooLarge = e.Status < 400;
            endPage(e.Id, p);
            break;
          }
          p.Announced = e.Length;
          p.Path = LaterPagePath(pageOfTransfer[e.Id]);
          p.File.reset(std::fopen(p.Path.c_str(), "wb"));
          if (!p.File) {
            ErrorText_ = CannotCreate(p.Path, errno);
            return TFetchCode::kFailed;
          }
          gauge.Start(static_cast<std::int64_t>(Pages_) * 64000, false);
          break;
        case THttpEvent::Block:
          if (p.Size + static_cast<std::int64_t>(e.Data.size()) > kMaxPageBytes) {
            p.End.TooLarge = true;
            endPage(e.Id, p);
            break;
          }
          if (std::fwrite(e.Data.data(), 1, e.Data.size(), p.File.get()) != e.Data.size()) {
            ErrorText_ = CannotWrite(p.Path, errno);
            return TFetchCode::kFailed;
          }
          p.Records->Feed(e.Data.data(), e.Data.size());
          p.Size += static_cast<std::int64_t>(e.Data.size());
          received += static_cast<std::int64_t>(e.Data.size());
          gauge.Step(firstSize + received);
          if (Aborted()) return UserStopped();
          break;
        case THttpEvent::Done:
          --running;
          p.Done = true;
          TakeEnd(p.End, e);
          p.Whole = ReceivedWhole(p.End, p.Announced, p.Size);
          if (p.File && std::fflush(p.File.get()) != 0) {
            ErrorText_ = CannotWrite(p.Path, errno);
            return TFetchCode::kFailed;
          }
          p.File.reset();
          if (Aborted()) return UserStopped();
          break;
      }
    }
  }

  // Appends a part file to the gathered pages.
  bool Append(const std::string& part, std::FILE* to, const std::string& gathered) {
    std::unique_ptr<std::FILE, FileCloser> from(std::fopen(part.c_str(), "rb"));
    if (!from) {
      ErrorText_ = CannotCreate(part, errno);
      return false;
    }
    std::vector<char> buffer(65536);
    for (;;) {
      const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from.get());
      if (n == 0) break;
      if (std::fwrite(buffer.data(), 1, n, to) != n) {
        ErrorText_ = CannotWrite(gathered, errno);
        return false;
      }
    }
    if (std::ferror(from.get()) || std::fflush(to) != 0) {
      ErrorText_ = CannotWrite(gathered, errno);
      return false;
    }
    return true;
  }

  TFetchCode UserStopped() {
    TTransferEnd end;
    end.UserStop = true;
    Fail(end);
    return TFetchCode::kFailed;
  }

  std::string PageUrl(int i) {
    long long offset;
    std::string subject;
    if (Req_.Kind == TPageKind::kBoard) {
      subject = Req_.Code;
      offset = static_cast<long long>(Req_.ItemsPerPage) * (i - 1);
    } else if (Req_.Kind == TPageKind::kTopic) {
      // The first request asks far beyond the end: the site answers with the
      // topic's last page, whose index tells how many pages there are.
      subject = Req_.Name;
      if (Pages_ == 1) {
        FirstPage_ = 100 + (Ctx_.RandomPage ? Ctx_.RandomPage() : DefaultRandomPage());
        return TopicPageUrl(FirstPage_);
      }
      return TopicPageUrl(Pages_ + 1 - i);
    } else {
      return Req_.Address;
    }
    return Req_.Address + subject + "." + std::to_string(offset) + ".html";
  }

  std::string TopicPageUrl(int page) const {
    const long long offset = static_cast<long long>(Req_.ItemsPerPage) * (page - 1);
    return Req_.Address + Req_.Name + "." + std::to_string(offset) + ".html";
  }

  TFetchCode DownloadUrl(const std::string& url) {
    if (!Ctx_.Online) {
      if (!FileExists(Req_.LocalFile)) {
        Reason_ = "fichier d'exemple absent";
        return TFetchCode::kFailed;
      }
      OutPath_ = Req_.LocalFile;
      return TFetchCode::kReady;
    }

    BusyScope busyScope(Ctx_.BusyPointer);

    if (IsMultiPage())
      Target_ = CacheFileName(Ctx_.CacheDir, Req_.Kind, Req_.Code, Req_.Name, 0, 0);
    // Pages of a board or topic, and other pages, gather in the download
    // file; a picture goes beside its cache name.
    if (Req_.Kind == TPageKind::kPicture) {
      Target_ = CacheFileName(Ctx_.CacheDir, TPageKind::kPicture, Req_.Code, Req_.Name, Req_.MessNo,
                              Req_.PicNo);
      OutPath_ = PartialName(Target_);
    } else {
      OutPath_ = Ctx_.CacheDir + kDownloadFileName;
    }
    ShownPath_ = Req_.Kind == TPageKind::kPicture ? Target_ : OutPath_;
    File_.reset();
    Received_ = 0;
    Announced_ = -1;
    End_ = TTransferEnd{};
    WriteFailed_ = false;
    // A first page asked again may be answered "not modified" (304).
    const bool firstPage = IsMultiPage() && Pages_ == 1 && LastPage_ == 0;
    const bool conditional = firstPage && Req_.Paging && Req_.UseCache && FileExists(Target_);
    std::string ifNoneMatch, ifModifiedSince;
    if (conditional) ReadValidators(Target_, ifNoneMatch, ifModifiedSince);
    Asked304_ = !ifNoneMatch.empty() || !ifModifiedSince.empty();
    TFetchGauge gauge(Req_.Gauge, Req_.Colour);
    Gauge_ = &gauge;

    Transfer(url, ifNoneMatch, ifModifiedSince);
    Gauge_ = nullptr;
    bool transferred = ReceivedWhole(End_, Announced_, Received_);
    // The read that finds the end of the data is followed by a check too.
    if (transferred && Aborted()) End_.UserStop = true;

    TFetchCode r = TFetchCode::kFailed;
    if (transferred && !End_.UserStop && !WriteFailed_ && End_.Status == 304) {
      // The copy held is still the site's: nothing more to ask.
      File_.reset();
      DeleteFile(OutPath_);
      OutPath_ = Target_;
      return TFetchCode::kUnchanged;
    }
    if (transferred && !End_.UserStop && !WriteFailed_) {
      r = TFetchCode::kReady;
      if (IsMultiPage() && Pages_ == 1) {
        File_.reset();
        TLines lines;
        if (Req_.Paging) ReadFileLines(OutPath_, lines);
        const int n =
            std::min(Req_.Paging ? Req_.Paging->PageCount(Req_.Kind, lines) : 1, kMaxPages);
        if (Req_.Kind == TPageKind::kTopic && n > FirstPage_ && LastPage_ == 0) {
          // A topic that long has the page asked for: that page came back,
          // not the last one. The last page is asked for by its number.
          // Its validators are those of a page that will not be asked again.
          LastPage_ = n;
          Etag_.clear();
          LastModified_.clear();
        } else {
          LastPage_ = 0;
          r = FirstPageCame(lines);
          Pages_ = n;
        }
      }
    } else if (ErrorText_.empty()) {
      Fail(End_);
    }
    File_.reset();
    if (r == TFetchCode::kReady && Req_.Kind == TPageKind::kPicture) r = Store(OutPath_);
    // Half a page must never be served later as a whole one.
    if (r == TFetchCode::kFailed) DeleteFile(OutPath_);
    return r;
  }

  // The first page of a board or topic is in the download file: keep the
  // cached copy when the new page brings nothing new, else the cached copy
  // is out of date and goes.
  TFetchCode FirstPageCame(const TLines& fresh) {
    if (Req_.Paging && Req_.UseCache && FileExists(Target_)) {
      TLines cached;
      ReadFileLines(Target_, cached);
      if (Req_.Paging->SameAsCached(Req_.Kind, fresh, cached)) {
        DeleteFile(OutPath_);
        OutPath_ = Target_;
        WriteValidators(Target_, Etag_, LastModified_);
        return TFetchCode::kUnchanged;
      }
    }
    DeleteFile(Target_);
    DeleteFile(ValidatorFileName(Target_));
    return TFetchCode::kReady;
  }

  // Puts a whole download in its place in the cache.
  TFetchCode Store(const std::string& from) {
    std::error_code ec;
    if (Req_.Kind != TPageKind::kBoard) fs::create_directories(fs::path(Target_).parent_path(), ec);
    fs::rename(from, Target_, ec);
    if (ec) {
      ErrorText_ = "Impossible de ranger le fichier \"" + Target_ + "\". " + SystemText(ec.value());
      DeleteFile(from);
      return TFetchCode::kFailed;  // a page not in place is not there to read
    }
    OutPath_ = Target_;
    return TFetchCode::kReady;
  }

  bool Aborted() { return Ctx_.CheckAbort && Ctx_.CheckAbort(); }

  THttpRequest Request(const std::string& url, std::size_t block) const {
    THttpRequest r;
    r.Url = url;
    r.BlockSize = block;
    r.StallSeconds = Ctx_.StallSeconds;
    r.CAFile = Req_.CAFile;
    return r;
  }

  // One transfer on the engine, its events handed over as they come.
  void Transfer(const std::string& url, const std::string& ifNoneMatch,
                const std::string& ifModifiedSince) {
    const std::size_t block = Req_.Kind == TPageKind::kPicture ? kPictureBlock : kPageBlock;
    THttpBatch batch;
    THttpRequest request = Request(url, block);
    request.IfNoneMatch = ifNoneMatch;
    request.IfModifiedSince = ifModifiedSince;
    batch.Start(request);
    for (;;) {
      THttpEvent e;
      bool go = true;
      if (!batch.Next(e, std::chrono::milliseconds(kWaitSliceMs))) {
        go = OnWait();
      } else if (e.Kind == THttpEvent::Response) {
        if (IsMultiPage() && Pages_ == 1) {
          Multiplexed_ = e.HttpVersion >= 2;
          Etag_ = e.ETag;
          LastModified_ = e.LastModified;
        }
        go = OnResponse(e.Status, e.Length);
      } else if (e.Kind == THttpEvent::Block) {
        go = OnBlock(e.Data.data(), e.Data.size());
      } else {
        TakeEnd(End_, e);
        return;
      }
      if (!go) {
        End_.Outcome = THttpOutcome::Stopped;
        return;
      }
    }
  }

  // Each returns false to stop the transfer.
  bool OnResponse(long status, std::int64_t contentLength) {
    End_.Status = status;
    // An error answer is no page: it must not replace what the cache holds;
    // nor is a "not modified" that was not asked for.
    if (status >= 400 || (status == 304 && !Asked304_)) return false;
    if (contentLength > SizeLimit(Req_)) {
      End_.TooLarge = true;
      return false;
    }
    // The length a 304 gives is that of the copy held, not of its body.
    Announced_ = status == 304 ? -1 : contentLength;

    std::int64_t expected;
    switch (Req_.Kind) {
      case TPageKind::kPicture: expected = contentLength >= 0 ? contentLength : 640000; break;
      case TPageKind::kBoard:
      case TPageKind::kTopic: expected = Req_.Kind == TPageKind::kBoard ? 256000 : 128000; break;
      default: expected = contentLength >= 0 ? contentLength : 64000; break;
    }
    Gauge_->Start(expected, true);

    File_.reset(std::fopen(OutPath_.c_str(), "wb"));
    if (!File_) {
      ErrorText_ = CannotCreate(ShownPath_, errno);
      return false;
    }
    return true;
  }

  bool OnBlock(const char* data, std::size_t size) {
    if (Received_ + static_cast<std::int64_t>(size) > SizeLimit(Req_)) {
      End_.TooLarge = true;
      return false;
    }
    if (std::fwrite(data, 1, size, File_.get()) != size || std::fflush(File_.get()) != 0) {
      ErrorText_ = CannotWrite(ShownPath_, errno);
      WriteFailed_ = true;
      return false;
    }
    Received_ += static_cast<std::int64_t>(size);
    Gauge_->Step(Received_);
    if (Aborted()) {
      End_.UserStop = true;
      return false;
    }
    return true;
  }

  bool OnWait() {
    if (Aborted()) {
      End_.UserStop = true;
      return false;
    }
    return true;
  }

  const TFetchContext& Ctx_;
  const TFetchRequest& Req_;
  int Pages_ = 1;
  int FirstPage_ = 0;  // the page a topic's first request asked for
  int LastPage_ = 0;   // set when that request did not bring the last page
  std::string OutPath_;
  std::string ErrorText_;
  std::string Reason_;
  // One download.
  std::string Target_;
  std::string ShownPath_;  // the file named in an error report
  std::unique_ptr<std::FILE, FileCloser> File_;
  std::int64_t Received_ = 0;
  std::int64_t Announced_ = -1;
  TTransferEnd End_;
  bool WriteFailed_ = false;
  bool Asked304_ = false;
  TFetchGauge* Gauge_ = nullptr;
  // The first page's: how it travelled and its validators.
  bool Multiplexed_ = false;
  std::string Etag_;
  std::string LastModified_;
};

}  // namespace

std::string LocalPictureSample(int n) { return "Loc_Img" + std::to_string(n) + ".jpg"; }

std::string BoardAddress(const std::string& prefURL) { return prefURL + "index.php/board,"; }
std::string TopicAddress(const std::string& prefURL) { return prefURL + "index.php/topic,"; }

TFetchResult FetchPage(const TFetchContext& ctx, const TFetchRequest& req) {
  return TPageFetch(ctx, req).Run();
}

}  // namespace qfb
