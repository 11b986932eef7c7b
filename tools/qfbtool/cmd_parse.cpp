// qfbtool board / topic: a saved board or topic page as JSON.
#include <string>
#include <utility>

#include "Command.h"
#include "forum/BoardParser.h"
#include "forum/TopicParser.h"
#include "qfbtool/ForumJson.h"
#include "qfbtool/JsonOut.h"
#include "settings/MainState.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfbtool {

namespace {

struct TInput {
  std::string Path;
  std::string PrefURL;  // Windows-1252, as the pages hold it
  bool Indent = false;
};

TInput ReadArgs(const Args& args) {
  for (const auto& a : args)
    if (a.rfind("--", 0) == 0 && a != "--prefix" && a != "--indent")
      throw UsageError("unknown option " + a);
  Args files = Positionals(args, {"--prefix"});
  if (files.size() != 1) throw UsageError(files.empty() ? "missing FILE" : "only one FILE is read");
  TInput in;
  in.Path = files[0];
  in.PrefURL = qfb::FromUtf8(OptionValue(args, "--prefix", qfb::kDefaultPrefURL));
  in.Indent = HasFlag(args, "--indent");
  return in;
}

// The records outlive the command: the process ends with its output and
// the system takes their memory back at once, where freeing them one string
// at a time costs a tenth of a long discussion's run. A static holds them,
// so that a leak checker sees them reachable.
template <class T, class... A>
T& KeptTillExit(A&&... a) {
  static T* const kept = new T(std::forward<A>(a)...);
  return *kept;
}

int RunBoard(const Args& args) {
  const TInput in = ReadArgs(args);
  auto& forum = KeptTillExit<qfb::TEnrForum>("");
  auto& authors = KeptTillExit<qfb::TStringList>();
  {
    // The lines are done with once the records hold their texts.
    qfb::TLines lines;
    if (!ReadInputLines("board", in.Path, lines)) return 2;
    qfb::ParseBoardLines(forum, lines, in.PrefURL, authors);
  }
  JsonOut out(StdoutSink(), in.Indent);
  WriteBoardJson(out, forum, authors);
  return FinishOutput("board", out);
}

int RunTopic(const Args& args) {
  const TInput in = ReadArgs(args);
  auto& disc = KeptTillExit<qfb::TEnrDisc>();
  auto& authors = KeptTillExit<qfb::TStringList>();
  {
    qfb::TLines lines;
    if (!ReadInputLines("topic", in.Path, lines)) return 2;
    if (qfb::ParseTopicLines(disc, lines, in.PrefURL, authors)) qfb::SortMessages(disc);
  }
  JsonOut out(StdoutSink(), in.Indent);
  WriteTopicJson(out, disc, authors);
  return FinishOutput("topic", out);
}

}  // namespace

QFBTOOL_COMMAND(boardCommand, "board", "FILE [--prefix URL] [--indent]", RunBoard);
QFBTOOL_COMMAND(topicCommand, "topic", "FILE [--prefix URL] [--indent]", RunTopic);

}  // namespace qfbtool
