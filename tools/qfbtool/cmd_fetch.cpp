// qfbtool fetch: the reader's fetch layer on a cache folder of one's choice,
// for archiving boards and topics; qfbtool pages: the page count of a
// downloaded first page.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "Command.h"
#include "forum/ForumPaging.h"
#include "net/FetchPage.h"
#include "text/TextTools.h"

namespace qfbtool {

namespace {

using json = nlohmann::ordered_json;  // keys in the order written

void PrintJson(const json& j) {
  // Paths are the user's bytes: never let an odd one stop the output.
  std::cout << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
}

int ToInt(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) throw UsageError(what + " must be a whole number");
  return value;
}

// A forum code or topic number names a cache file or folder: it must stay a
// single plain name inside the cache folder.
void CheckName(const std::string& s, const std::string& what) {
  if (s.empty() || s == "." || s == ".." || s.find('/') != std::string::npos ||
      s.find('\0') != std::string::npos)
    throw UsageError(what + " must be a plain name");
}

// Seconds for the whole fetch; 0 waits for ever.
double TimeoutSeconds(const Args& args) {
  const std::string text = OptionValue(args, "--timeout", "300");
  double value = -1;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !(value >= 0))
    throw UsageError("--timeout must be a number of seconds, 0 for none");
  return value;
}

std::string CacheFolder(const Args& args) {
  std::string dir = OptionValue(args, "--cache", "");
  if (dir.empty()) throw UsageError("--cache DIR is required");
  if (dir.back() != '/') dir += '/';
  return dir;
}

int RunFetch(const Args& args) {
  const std::vector<std::string> valued = {"--prefix", "--cache", "--per-page", "--timeout",
                                           "--ca-file"};
  const Args pos = Positionals(args, valued);
  if (pos.empty()) throw UsageError("missing kind (board, topic, picture or page)");
  const std::string& kind = pos[0];
  if (kind != "board" && kind != "topic" && kind != "picture" && kind != "page")
    throw UsageError("unknown kind '" + kind + "'");

  qfb::TFetchContext ctx;
  ctx.CacheDir = CacheFolder(args);
  ctx.Online = true;
  ctx.CacheAllowed = !HasFlag(args, "--refresh");
  const double timeout = TimeoutSeconds(args);

  qfb::TFetchRequest req;
  if (kind == "board" || kind == "topic") {
    const bool board = kind == "board";
    if (pos.size() != (board ? 2u : 3u))
      throw UsageError(board ? "expected: board CODE" : "expected: topic CODE TOPICID");
    const std::string prefix = OptionValue(args, "--prefix", "");
    if (prefix.empty()) throw UsageError("--prefix URL is required");
    req.Kind = board ? qfb::TPageKind::kBoard : qfb::TPageKind::kTopic;
    req.Paging = &qfb::ForumPaging();
    req.Code = pos[1];
    CheckName(req.Code, "CODE");
    if (!board) {
      req.Name = pos[2];
      CheckName(req.Name, "TOPICID");
    }
    req.UseCache = true;
    req.Address = board ? qfb::BoardAddress(prefix) : qfb::TopicAddress(prefix);
    req.ItemsPerPage = ToInt(OptionValue(args, "--per-page", board ? "50" : "40"), "--per-page");
    if (req.ItemsPerPage <= 0) throw UsageError("--per-page must be above 0");
  } else if (kind == "picture") {
    if (pos.size() != 6) throw UsageError("expected: picture CODE TOPICID I K URL");
    req.Kind = qfb::TPageKind::kPicture;
    req.Code = pos[1];
    req.Name = pos[2];
    CheckName(req.Code, "CODE");
    CheckName(req.Name, "TOPICID");
    req.MessNo = ToInt(pos[3], "I");
    req.PicNo = ToInt(pos[4], "K");
    req.UseCache = true;
    req.Address = pos[5];
  } else {
    if (pos.size() != 2) throw UsageError("expected: page URL");
    req.Kind = qfb::TPageKind::kOther;
    req.Address = pos[1];
  }
  req.CAFile = OptionValue(args, "--ca-file", "");

  // The reader creates its cache folder at start, and a forum's folder is
  // there before any of its pictures is fetched.
  std::error_code ec;
  std::filesystem::create_directories(ctx.CacheDir, ec);
  if (req.Kind == qfb::TPageKind::kPicture)
    std::filesystem::create_directories(ctx.CacheDir + req.Code, ec);

  // A server that accepts and never answers must not hold a script for
  // ever: the fetch is aborted as the reader's Escape key does.
  bool timedOut = false;
  if (timeout > 0) {
    const double seconds = std::min(timeout, 1e9);  // beyond that, no clock overflow
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    ctx.CheckAbort = [deadline, &timedOut] {
      timedOut = timedOut || std::chrono::steady_clock::now() >= deadline;
      return timedOut;
    };
  }

  const qfb::TFetchResult r = qfb::FetchPage(ctx, req);
  // The core speaks Windows-1252; a terminal and a script read UTF-8.
  if (!r.ErrorText.empty()) std::fprintf(stderr, "qfbtool fetch: %s\n", Utf8(r.ErrorText).c_str());
  const bool failed = r.Code == qfb::TFetchCode::kFailed;
  if (failed && !r.Reason.empty())
    std::fprintf(stderr, "qfbtool fetch: %s\n", Utf8(r.Reason).c_str());
  if (timedOut && failed) {
    // In French, as the reasons above: "0,5 s", not "0.5 s".
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", timeout);
    std::string shown = seconds;
    std::replace(shown.begin(), shown.end(), '.', ',');
    std::fprintf(stderr, "qfbtool fetch: %s\n",
                 Utf8("d\xE9lai de " + shown +
                      " s d\xE9pass\xE9, t\xE9l\xE9"
                      "chargement abandonn\xE9")
                     .c_str());
  }
  PrintJson({{"result", static_cast<int>(r.Code)}, {"file", failed ? "" : r.Path}});
  return timedOut && failed ? 1 : 0;
}

int RunPages(const Args& args) {
  const Args pos = Positionals(args, {});
  if (pos.size() != 1) throw UsageError("expected: FILE");
  qfb::TLines lines;
  if (!ReadInputLines("pages", pos[0], lines)) return 2;
  PrintJson({{"pages", qfb::CountPages(lines)}});
  return 0;
}

}  // namespace

QFBTOOL_COMMAND(
    fetchCommand, "fetch",
    "board CODE --prefix URL --cache DIR [--per-page N] [--refresh]\n"
    "              | topic CODE TOPICID --prefix URL --cache DIR [--per-page N] [--refresh]\n"
    "              | picture CODE TOPICID I K URL --cache DIR\n"
    "              | page URL --cache DIR\n"
    "                [--timeout SECONDS] (whole fetch, default 300, 0 for none)\n"
    "                [--ca-file FILE] (authorities trusted beside the system's)\n"
    "                (URL of --prefix: the forum's base address, ending with '/')",
    RunFetch);
QFBTOOL_COMMAND(pagesCommand, "pages", "FILE", RunPages);

}  // namespace qfbtool
