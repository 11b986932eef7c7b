// qfbtool fetch: the reader's fetch layer on a cache folder of one's choice,
// for archiving boards and topics; qfbtool pages: the page count of a
// downloaded first page.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "Command.h"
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

std::string CacheFolder(const Args& args) {
  std::string dir = OptionValue(args, "--cache", "");
  if (dir.empty()) throw UsageError("--cache DIR is required");
  if (dir.back() != '/') dir += '/';
  return dir;
}

int RunFetch(const Args& args) {
  const std::vector<std::string> valued = {"--prefix", "--cache", "--per-page"};
  const Args pos = Positionals(args, valued);
  if (pos.empty()) throw UsageError("missing kind (board, topic, picture or page)");
  const std::string& kind = pos[0];

  qfb::TFetchContext ctx;
  ctx.CacheDir = CacheFolder(args);
  ctx.Online = true;
  ctx.CacheAllowed = !HasFlag(args, "--refresh");

  qfb::TFetchRequest req;
  if (kind == "board" || kind == "topic") {
    const bool board = kind == "board";
    if (pos.size() != (board ? 2u : 3u))
      throw UsageError(board ? "expected: board CODE" : "expected: topic CODE TOPICID");
    const std::string prefix = OptionValue(args, "--prefix", "");
    if (prefix.empty()) throw UsageError("--prefix URL is required");
    req.Kind = board ? qfb::kPageBoard : qfb::kPageTopic;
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
    req.Kind = qfb::kPagePicture;
    req.Code = pos[1];
    req.Name = pos[2];
    CheckName(req.Code, "CODE");
    CheckName(req.Name, "TOPICID");
    req.MessNo = ToInt(pos[3], "I");
    req.PicNo = ToInt(pos[4], "K");
    req.UseCache = true;
    req.Address = pos[5];
  } else if (kind == "page") {
    if (pos.size() != 2) throw UsageError("expected: page URL");
    req.Kind = qfb::kPageOther;
    req.Address = pos[1];
  } else {
    throw UsageError("unknown kind '" + kind + "'");
  }

  // The reader creates its cache folder at start, and a forum's folder is
  // there before any of its pictures is fetched.
  std::error_code ec;
  std::filesystem::create_directories(ctx.CacheDir, ec);
  if (req.Kind == qfb::kPagePicture)
    std::filesystem::create_directories(ctx.CacheDir + req.Code, ec);

  const qfb::TFetchResult r = qfb::FetchPage(ctx, req);
  if (!r.ErrorText.empty()) std::fprintf(stderr, "qfbtool fetch: %s\n", r.ErrorText.c_str());
  PrintJson({{"result", r.Code}, {"file", r.Code == qfb::kFetchFailed ? "" : r.Path}});
  return 0;
}

int RunPages(const Args& args) {
  const Args pos = Positionals(args, {});
  if (pos.size() != 1) throw UsageError("expected: FILE");
  qfb::TStringList lines;
  if (!qfb::ReadFileLines(pos[0], lines)) {
    std::fprintf(stderr, "qfbtool pages: cannot read '%s'\n", pos[0].c_str());
    return 2;
  }
  PrintJson({{"pages", qfb::CountPages(lines)}});
  return 0;
}

}  // namespace

QFBTOOL_COMMAND(fetchCommand, "fetch",
                "board CODE --prefix URL --cache DIR [--per-page N] [--refresh]\n"
                "              | topic CODE TOPICID --prefix URL --cache DIR [--per-page N] [--refresh]\n"
                "              | picture CODE TOPICID I K URL --cache DIR\n"
                "              | page URL --cache DIR\n"
                "                (URL of --prefix: the forum's base address, ending with '/')",
                RunFetch);
QFBTOOL_COMMAND(pagesCommand, "pages", "FILE", RunPages);

}  // namespace qfbtool
