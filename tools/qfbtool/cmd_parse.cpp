// qfbtool board / topic: a saved board or topic page as JSON.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "forum/BoardParser.h"
#include "forum/TopicParser.h"
#include "settings/MainState.h"
#include "text/DateTime.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfbtool {

namespace {

using Json = nlohmann::ordered_json;

struct TInput {
  std::string Path;
  std::string PrefURL;  // Windows-1252, as the pages hold it
};

TInput ReadArgs(const Args& args) {
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0 && a != "--prefix") throw UsageError("unknown option " + a);
  Args files = Positionals(args, {"--prefix"});
  if (files.size() != 1) throw UsageError(files.empty() ? "missing FILE" : "only one FILE is read");
  TInput in;
  in.Path = files[0];
  in.PrefURL = qfb::FromUtf8(OptionValue(args, "--prefix", qfb::kDefaultPrefURL));
  return in;
}

bool ReadLines(const std::string& command, const std::string& path, qfb::TStringList& lines) {
  return qfbtool::ReadInputLines(command, path, lines);
}

std::string Text(const std::string& s) { return qfbtool::Utf8(s); }

Json AuthorList(const qfb::TStringList& authors) {
  Json list = Json::array();
  for (const auto& a : authors) list.push_back(Text(a));
  return list;
}

void Print(const Json& j) {
  std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  std::cout.flush();
}

int RunBoard(const Args& args) {
  TInput in = ReadArgs(args);
  qfb::TStringList lines;
  if (!ReadLines("board", in.Path, lines)) return 2;
  qfb::TEnrForum forum("");
  qfb::TStringList authors;
  qfb::ParseBoardLines(forum, lines, in.PrefURL, authors);
  Json discs = Json::array();
  for (const auto& d : forum.Discs)
    discs.push_back({{"title", Text(d->Title)},
                     {"preview", Text(d->Preview)},
                     {"author", Text(d->Author)},
                     {"authorLinked", d->AuthorLinked},
                     {"topicId", Text(d->TopicId)},
                     {"nbMess", d->NbMess},
                     {"lastDate", qfb::IsoDateTimeText(d->LastDate)},
                     {"textColour", d->TextColour}});
  Print({{"discussions", std::move(discs)}, {"authors", AuthorList(authors)}});
  return 0;
}

int RunTopic(const Args& args) {
  TInput in = ReadArgs(args);
  qfb::TStringList lines;
  if (!ReadLines("topic", in.Path, lines)) return 2;
  qfb::TEnrDisc disc;
  qfb::TStringList authors;
  if (qfb::ParseTopicLines(disc, lines, in.PrefURL, authors)) qfb::SortMessages(disc);
  Json messages = Json::array();
  for (const auto& m : disc.Messages) {
    Json texts = Json::array(), links = Json::array(), images = Json::array();
    for (const auto& t : m->Texts) texts.push_back({{"kind", t.Kind}, {"text", Text(t.Text)}});
    for (const auto& l : m->Links)
      links.push_back({{"start", l.Start}, {"length", l.Length}, {"url", Text(l.Url)}});
    for (const auto& i : m->Images)
      images.push_back({{"kind", i.Kind}, {"url", Text(i.Url)}, {"label", Text(i.Label)}});
    messages.push_back({{"title", Text(m->Title)},
                        {"author", Text(m->Author)},
                        {"postDate", qfb::IsoDateTimeText(m->PostDate)},
                        {"textColour", m->TextColour},
                        {"backColour", m->BackColour},
                        {"linkKinds", m->LinkKinds},
                        {"texts", std::move(texts)},
                        {"links", std::move(links)},
                        {"images", std::move(images)}});
  }
  Print({{"messages", std::move(messages)}, {"authors", AuthorList(authors)}});
  return 0;
}

}  // namespace

QFBTOOL_COMMAND(boardCommand, "board", "FILE [--prefix URL]", RunBoard);
QFBTOOL_COMMAND(topicCommand, "topic", "FILE [--prefix URL]", RunTopic);

}  // namespace qfbtool
