#pragma once
// A small forum served on a LoopbackServer: boards and topics split into
// site pages with their page index, in the markup the reader parses. A
// request for an offset past the last page gets the last page, as the
// board software does.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace qfb::test {

// "<td class=\"middletext\">Pages: ..." with page `current` of `pages` in
// square brackets and links to the others.
std::string PageIndexLine(int current, int pages);

// One board page: the page index line (when withIndex) and `count`
// discussions "Sujet <code>-<page>-<n>" with n + replyBase replies, each on
// the 16 lines the board parser reads.
std::string BoardPage(const std::string& prefURL, const std::string& code, int page, int pages,
                      int count, int replyBase = 0, bool withIndex = true);

// One topic page: messages firstMessage .. firstMessage + count - 1, each
// with its author, title, date and body lines; later messages have later
// dates.
std::string TopicPage(const std::string& prefURL, const std::string& topicId, int page, int pages,
                      int firstMessage, int count);

class ForumSite final {
 public:
  // Routes "/forum/index.php/board,CODE.OFFSET.html" and
  // "/forum/index.php/topic,ID.OFFSET.html" on server, which is not started.
  ForumSite(LoopbackServer& server, int boardPerPage, int topicPerPage);
  // Stops the server: a request the client gave up on may still be under way.
  ~ForumSite();
  ForumSite(const ForumSite&) = delete;
  ForumSite& operator=(const ForumSite&) = delete;

  std::string PrefURL() const;  // "http://127.0.0.1:PORT/forum/"

  void SetPerPage(int boardPerPage, int topicPerPage);
  void SetBoard(const std::string& code, std::vector<std::string> pages);
  void SetTopic(const std::string& id, std::vector<std::string> pages);
  // The site page at this path answers with this status and a short body.
  void FailPath(const std::string& path, int status);
  // The site page at this path announces its whole length and hangs up
  // half-way.
  void CutPath(const std::string& path);

  // Paths of the site pages requested, in order.
  std::vector<std::string> PagePaths() const;

  // How the pages travel: as the server library likes (it compresses text
  // for a client that asks), never compressed, or gzip for a client that
  // asks for gzip.
  enum class TEncoding { Library, Plain, Gzip };
  void SetEncoding(TEncoding encoding);
  // Pages answered in gzip so far.
  int GzipAnswers() const;
  // Milliseconds each page waits before it is answered, by path.
  void SetDelay(std::function<int(const std::string& path)> delay);
  // The most site pages being answered at one time so far.
  int MostAtOnce() const;

 private:
  void Answer(const httplib::Request& req, httplib::Response& res);

  LoopbackServer& server_;
  int boardPerPage_;
  int topicPerPage_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> boards_;
  std::map<std::string, std::vector<std::string>> topics_;
  static constexpr int kCut = -1;
  std::map<std::string, int> failing_;
  TEncoding encoding_ = TEncoding::Library;
  int gzipAnswers_ = 0;
  std::function<int(const std::string&)> delay_;
  int atOnce_ = 0;
  int mostAtOnce_ = 0;
};

// The gzip stream of bytes.
std::string GzipBytes(const std::string& bytes);
// The bytes of a gzip stream; empty when it is not one.
std::string GunzipBytes(const std::string& gzip);

}  // namespace qfb::test
