/*
 * Builds forum pages as HTML text and serves them from tables in memory, through one route on the
 * loopback server. For each request the route's handler counts it, waits out the test's delay,
 * then has Answer pick the page by its offset and send it whole, cut, gzipped or replaced by an
 * error status. The handlers run on the server's threads, so one mutex guards the tables, settings
 * and counters, and tests may change them between or during requests. The page builders and the
 * gzip helpers keep no state.
 */
#include "support/ForumSite.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace qfb::test {

std::string PageIndexLine(int current, int pages) {
  std::string s = "\t\t<td class=\"middletext\">Pages: ";
  for (int p = 1; p <= pages; ++p)
    if (p == current)
      s += "[<b>" + std::to_string(p) + "</b>] ";
    else
      s += "<a class=\"navPages\" href=\"#p" + std::to_string(p) + "\">" + std::to_string(p) +
           "</a> ";
  return s + "&nbsp;&nbsp;<a href=\"#bot\"><b>Aller en bas</b></a></td>";
}

std::string BoardPage(const std::string& prefURL, const std::string& code, int page, int pages,
                      int count, int replyBase, bool withIndex) {
  std::string s = "<html><body>\r\n<table>\r\n";
  if (withIndex) s += PageIndexLine(page, pages) + "\r\n";
  for (int n = 1; n <= count; ++n) {
    // The id carries the page: entry 3 on page 2 of board X is topic X203. Ids stay unique up to
    // 100 entries a page; entry 101 on page 1 would be 201, the same as entry 1 on page 2.
    const std::string topic = code + std::to_string(page * 100 + n);
    const std::string title =
        "Sujet " + code + "-" + std::to_string(page) + "-" + std::to_string(n);
    s += "<td class=\"windowbg\"><span id=\"msg_" + topic + "\" title=\"Aper&ccedil;u " + title +
         "\"><a href=\"" + prefURL + "index.php/topic," + topic + ".0.html\">" + title +
         "</a></span>\r\n";
    s += "</td>\r\n<td class=\"windowbg2\">\r\n<small></small>\r\n";
    s += "<a href=\"" + prefURL + "index.php?action=profile;u=" + std::to_string(n) + "\">Auteur" +
         std::to_string(n) + "</a>\r\n";
    s += "</td>\r\n<td class=\"windowbg\" valign=\"middle\" width=\"4%\" align=\"center\">\r\n";
    s += "\t" + std::to_string(replyBase + n) + "\r\n";
    for (int f = 0; f < 7; ++f) s += "\t\t\r\n";
    s += "\t\t\tjanvier 12, 2008, 10:" + std::to_string(10 + n % 50) + ":00<br />\r\n";
  }
  return s + "</table>\r\n</body></html>\r\n";
}

std::string TopicPage(const std::string& prefURL, const std::string& topicId, int page, int pages,
                      int firstMessage, int count) {
  std::string s = "<html><body>\r\n";
  s += PageIndexLine(page, pages) + "\r\n";
  for (int m = firstMessage; m < firstMessage + count; ++m) {
    const std::string num = std::to_string(m);
    // Seven authors take turns: messages 2 and 9 are both by Membre2.
    s += "<td><b><a href=\"" + prefURL + "index.php?action=profile;u=" + std::to_string(m % 7) +
         "\" title=\"Voir le profil\">Membre" + std::to_string(m % 7) + "</a></b>\r\n";
    s += "<td>\r\n";
    s += "\t<a href=\"" + prefURL + "index.php/topic," + topicId + ".msg" + num + "#msg" + num +
         "\">Message " + num + "</a>\r\n";
    s += "</div>\r\n";
    // A later message has a later date: minutes and seconds from its number.
    s += "<div class=\"smalltext\">&#171; <b>le :</b> janvier 12, 2008, 10:" +
         std::to_string(10 + m / 60 % 50) + ":" + std::to_string(10 + m % 60 % 50) +
         " &#187;</div></td>\r\n";
    for (int f = 0; f < 4; ++f) s += "</tr>\r\n";
    s += "<div class=\"post\">Texte du message " + num + "</div>\r\n";
  }
  return s + "</body></html>\r\n";
}

// Keeps a reference to the server and gives its route a pointer to this object. The server must
// therefore outlive the site, whose destructor stops it.
ForumSite::ForumSite(LoopbackServer& server, int boardPerPage, int topicPerPage)
    : server_(server), boardPerPage_(boardPerPage), topicPerPage_(topicPerPage) {
  // The three groups are the kind, the code or id, and the offset; Answer reads them by number.
  server_.Routes().Get(R"(/forum/index\.php/(board|topic),(\w+)\.(\d+)\.html)",
                       [this](const httplib::Request& req, httplib::Response& res) {
                         std::function<int(const std::string&)> delay;
                         {
                           // The delay function is copied under the lock but called and slept on
                           // without it. Otherwise one waiting page would hold up the others and
                           // no overlap could be measured. It may run on several threads at once.
                           std::lock_guard<std::mutex> lock(mutex_);
                           delay = delay_;
                           mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
                         }
                         if (delay)
                           std::this_thread::sleep_for(std::chrono::milliseconds(delay(req.path)));
                         // Answer locks the same mutex, which is not recursive, so it must not be
                         // held here.
                         Answer(req, res);
                         std::lock_guard<std::mutex> lock(mutex_);
                         --atOnce_;
                       });
}

ForumSite::~ForumSite() { server_.Stop(); }

void ForumSite::Answer(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto fail = failing_.find(req.path);
  // A path with an error status is answered before the tables are looked at, so it needs no page
  // behind it. A cut path goes on, because it needs a real page to send half of.
  if (fail != failing_.end() && fail->second != kCut) {
    res.status = fail->second;
    res.set_content("<html>Erreur</html>", "text/html");
    return;
  }
  const bool board = req.matches[1] == "board";
  const auto& table = board ? boards_ : topics_;
  auto it = table.find(req.matches[2]);
  if (it == table.end() || it->second.empty()) {
    res.status = 404;
    return;
  }
  // Offset 45 at 20 a page gives index 2, the third page; with only two pages set, it is held to
  // index 1. The page size divides here and must not be zero.
  const long long offset = std::stoll(req.matches[3]);
  const long long perPage = board ? boardPerPage_ : topicPerPage_;
  const long long last = static_cast<long long>(it->second.size()) - 1;
  // The providers below run after this method has returned and freed the lock. Each shares
  // ownership of this copy, so a page replaced in the table meanwhile does no harm.
  auto page = std::make_shared<std::string>(it->second[std::min(offset / perPage, last)]);
  if (fail != failing_.end()) {
    // The whole length announced, half the page sent.
    res.set_content_provider(page->size(), "text/html",
                             [page](size_t offset, size_t, httplib::DataSink& sink) {
                               // The first call sends half, say 500 of 1000 bytes. The next one
                               // comes with offset 500 and returns false, which makes the library
                               // give up the connection.
                               if (offset > 0) return false;
                               sink.write(page->data(), page->size() / 2);
                               return true;
                             });
    return;
  }
  if (encoding_ == TEncoding::Library) {
    res.set_content(*page, "text/html");
    return;
  }
  // The page is replaced by its gzip form before its size is read below, so the announced length
  // is the compressed one. A client that does not name gzip gets plain bytes and is not counted.
  if (encoding_ == TEncoding::Gzip &&
      req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
    *page = GzipBytes(*page);
    res.set_header("Content-Encoding", "gzip");
    ++gzipAnswers_;
  }
  // A body of known length from a provider goes as it is.
  res.set_content_provider(
      page->size(), "text/html", [page](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(page->data() + offset, std::min(length, page->size() - offset));
      });
}

void ForumSite::SetEncoding(TEncoding encoding) {
  std::lock_guard<std::mutex> lock(mutex_);
  encoding_ = encoding;
}

int ForumSite::GzipAnswers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return gzipAnswers_;
}

void ForumSite::SetDelay(std::function<int(const std::string& path)> delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  delay_ = std::move(delay);
}

int ForumSite::MostAtOnce() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mostAtOnce_;
}

std::string GzipBytes(const std::string& bytes) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so a single deflate call with Z_FINISH can complete; the string is
  // cut to the real length afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string GunzipBytes(const std::string& gzip) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::string();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  z.avail_in = static_cast<uInt>(gzip.size());
  std::string out;
  char buf[65536];
  int r;
  // Runs until inflate returns something other than Z_OK. A stream that breaks off ends in an
  // error when no more progress is possible, and then the part already unpacked is dropped.
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (r == Z_OK);
  inflateEnd(&z);
  return r == Z_STREAM_END ? out : std::string();
}

std::string ForumSite::PrefURL() const { return server_.Url("/forum/"); }

// Changes only how offsets map to pages. The pages already set are not split anew, so the caller
// must keep the two in step.
void ForumSite::SetPerPage(int boardPerPage, int topicPerPage) {
  std::lock_guard<std::mutex> lock(mutex_);
  boardPerPage_ = boardPerPage;
  topicPerPage_ = topicPerPage;
}

// Replaces the pages the board had; an empty list makes it answer 404.
void ForumSite::SetBoard(const std::string& code, std::vector<std::string> pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  boards_[code] = std::move(pages);
}

void ForumSite::SetTopic(const std::string& id, std::vector<std::string> pages) {
  std::lock_guard<std::mutex> lock(mutex_);
  topics_[id] = std::move(pages);
}

// The path must equal the request's exactly, as in /forum/index.php/board,X.0.html. A later
// FailPath or CutPath for the same path replaces this one.
void ForumSite::FailPath(const std::string& path, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  failing_[path] = status;
}

void ForumSite::CutPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  failing_[path] = kCut;
}

// Filters the server's own record, so requests to other routes are left out, while site pages that
// failed or were not found are included.
std::vector<std::string> ForumSite::PagePaths() const {
  std::vector<std::string> out;
  for (const auto& p : server_.Paths())
    if (p.rfind("/forum/index.php/", 0) == 0) out.push_back(p);
  return out;
}

}  // namespace qfb::test
