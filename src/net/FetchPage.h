#pragma once
// Every page and picture the reader shows comes through FetchPage: from the
// cache folder when it holds it, else downloaded into it. A board or topic
// spread over several site pages is stored as one file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/Cache.h"
#include "net/PageKind.h"
#include "net/ProgressSink.h"
#include "text/Lines.h"
#include "text/TextTools.h"

namespace qfb {

// What a fetch gives; the values reach qfbtool's output.
enum class TFetchCode : int {
  kReady = 0,
  kFailed = 1,
  kUnchanged = 2,  // boards and topics: same as the cached copy
};

// Sample files of local mode, in the Local folder beside the cache folder.
inline constexpr const char* kLocalBoardSample = "Loc_Disc.htm";
inline constexpr const char* kLocalTopicSample = "Loc_ContDisc.htm";
// "Loc_Img0.jpg" .. "Loc_Img3.jpg".
std::string LocalPictureSample(int n);

// Decoded sizes past which a site page or a picture is refused, counted as
// the bytes arrive: a small gzip body may inflate without end, and a page
// may never end at all.
inline constexpr std::int64_t kMaxPageBytes = std::int64_t{64} << 20;
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{32} << 20;

// No real forum has that many pages to a board or topic; a page index that
// claims more is not believed.
constexpr int kMaxPages = 20000;

// Address prefixes of boards and topics, from the forum's base address.
std::string BoardAddress(const std::string& prefURL);
std::string TopicAddress(const std::string& prefURL);

// Whether a later page of a board or topic holds records, judged as its
// bytes arrive: a later page is never held whole in memory.
class IRecordScan {
 public:
  virtual ~IRecordScan() = default;
  virtual void Feed(const char* data, std::size_t size) = 0;
  // The verdict once the page has ended.
  virtual bool Found() = 0;
};

// The paging rules of the site a board or topic comes from: they read its
// markup, which the fetch itself never does.
class IPagingPolicy {
 public:
  virtual ~IPagingPolicy() = default;
  // Site pages a downloaded first page announces; 1 when it says nothing.
  virtual int PageCount(TPageKind kind, const TLines& firstPage) const = 0;
  // True when a newly downloaded first page brings nothing new over the
  // cached board or topic.
  virtual bool SameAsCached(TPageKind kind, const TLines& newPage, const TLines& cached) const = 0;
  // A fresh judge of one later page.
  virtual std::unique_ptr<IRecordScan> HasRecords(TPageKind kind) const = 0;
};

// What a fetch needs of the main window.
struct TFetchContext {
  bool Online = true;        // false in local mode: sample files, no network
  bool CacheAllowed = true;  // false while the refresh command runs
  std::string CacheDir;      // ends with '/'
  // Asked after every block and while the server is silent; true aborts the
  // download (the window asks the user when Escape was pressed).
  std::function<bool()> CheckAbort;
  // The random part (0..99) of a topic's first page; a clock-seeded
  // generator when empty.
  std::function<int()> RandomPage;
  // Busy pointer on (true) and off around each download.
  std::function<void(bool)> BusyPointer;
  // A transfer that receives nothing for this long fails (0: no limit).
  int StallSeconds = 60;
};

struct TFetchRequest {
  TPageKind Kind = TPageKind::kOther;
  std::string Code;  // forum code
  std::string Name;  // topic number
  int MessNo = 0;    // pictures: message index in the topic
  int PicNo = 0;     // pictures: picture index in the message
  IProgressSink* Gauge = nullptr;
  TColour Colour = 0;
  bool UseCache = false;
  // Boards and topics: the prefix the page part is added to; others: the
  // whole address.
  std::string Address;
  int ItemsPerPage = 0;
  std::string LocalFile;  // served in local mode
  // Authorities trusted beside the system's own, for a private server;
  // empty: the reader's setting (SetDefaultCAFile).
  std::string CAFile;
  // Boards and topics: how the site pages them. Without it the first page
  // is the whole and always replaces the cached copy.
  const IPagingPolicy* Paging = nullptr;
  // A limit below the kind's own (kMaxPageBytes, kMaxPictureBytes) for the
  // first page; 0: the kind's own.
  std::int64_t MaxBytes = 0;
};

struct TFetchResult {
  TFetchCode Code = TFetchCode::kFailed;
  std::string Path;  // the file to read, when ready or unchanged
  // Set when a file could not be created or written: a French text with the
  // system's reason, for the window's error report. Nothing else is ever
  // reported.
  std::string ErrorText;
  // Failed without ErrorText: why the page could not be had, a short
  // French phrase for the window's message ("d\xE9lai d\xE9pass\xE9",
  // "connexion refus\xE9e", "le serveur a r\xE9pondu 404", "page trop
  // grande", "certificat non valide pour HOST : expir\xE9", ...). Empty
  // when the user stopped the download.
  std::string Reason;
  // Served from the cache folder as it stood, without asking the site: what
  // a previous run left there too.
  bool FromCache = false;
};

TFetchResult FetchPage(const TFetchContext& ctx, const TFetchRequest& req);

}  // namespace qfb
