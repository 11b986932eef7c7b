// qfbtool archive add / search: the reader's archive of discussions read.
#include <cstdio>
#include <optional>
#include <string>

#include "Command.h"
#include "forum/ForumAddress.h"
#include "forum/TopicParser.h"
#include "qfbtool/JsonOut.h"
#include "settings/ArchiveStore.h"
#include "text/DateTime.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfbtool {

namespace {

// Two commands on one archive database: 'archive add' parses a saved topic page and stores it,
// 'search' queries the store and writes the hits as JSON. Both check the options first, then pick
// out the positional arguments, and raise their usage errors before the store is opened. A parsed
// topic is sorted, titled and put in the store, in that order, before the index is merged and the
// count printed. An unreadable input file ends with code 2, a store or output failure with 1.
void CheckOptions(const Args& args, const std::vector<std::string>& valued,
                  const std::vector<std::string>& flags) {
  for (const auto& a : args) {
    if (a.rfind("--", 0) != 0) continue;
    bool known = false;
    for (const auto& v : valued) known = known || a == v;
    for (const auto& f : flags) known = known || a == f;
    if (!known) throw UsageError("unknown option " + a);
  }
}

// An option left out and one given an empty value are refused alike, since both come back as the
// empty default.
std::string Required(const Args& args, const std::string& name) {
  std::string v = OptionValue(args, name, "");
  if (v.empty()) throw UsageError("missing " + name);
  return v;
}

// "YYYY-MM-DD" at midnight.
qfb::TDateTime DateOption(const Args& args, const std::string& name, bool& given) {
  const std::string v = OptionValue(args, name, "");
  given = !v.empty();
  if (!given) return 0;
  int y = 0, m = 0, d = 0;
  char end = 0;
  qfb::TDateTime value = 0;
  // The final %c is there to fail: "2024-03-05" converts three fields and passes, "2024-03-05x"
  // converts four and is refused. EncodeDate then has to accept the three numbers as a date.
  if (std::sscanf(v.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &end) != 3 ||
      !qfb::EncodeDate(y, m, d, value))
    throw UsageError(name + " wants a date YYYY-MM-DD");
  return value;
}

// The store's French reasons, in UTF-8 on standard error.
int Failed(const std::string& command, const std::string& why) {
  std::fprintf(stderr, "qfbtool %s: %s\n", command.c_str(), qfb::ToUtf8(why).c_str());
  return 1;
}

// TakeFailure may give no reason; the message then ends after "ouverte" without a dangling colon.
// The escaped bytes are Windows-1252, which Failed turns into UTF-8.
int NotOpened(const std::string& command, const std::string& db, qfb::TArchiveStore& store) {
  const std::string why = store.TakeFailure();
  return Failed(command, "l'archive \xAB " + db + " \xBB ne peut pas \xEAtre ouverte" +
                             (why.empty() ? std::string() : " : " + why) + ".");
}

int RunArchive(const Args& args) {
  const std::vector<std::string> valued = {"--db", "--forum", "--topic", "--prefix"};
  CheckOptions(args, valued, {});
  const Args rest = Positionals(args, valued);
  // The word 'add' is judged before the number of arguments, so the message about TOPICFILE
  // appears only once the subcommand is right.
  if (rest.size() != 2 || rest[0] != "add")
    throw UsageError(rest.empty() || rest[0] != "add" ? "only 'add' is known" : "one TOPICFILE");
  const std::string db = Required(args, "--db");
  const std::string forum = Required(args, "--forum");
  const std::string topic = Required(args, "--topic");
  if (!qfb::IsPlainName(topic)) throw UsageError("--topic is a topic number");
  const std::string prefix = qfb::FromUtf8(OptionValue(args, "--prefix", qfb::kDefaultPrefURL));

  qfb::TEnrDisc disc;
  disc.TopicId = topic;
  qfb::TStringList authors;
  {
    // The inner block frees the page's lines before the store is opened; the records are what is
    // used from here on.
    qfb::TLines lines;
    if (!ReadInputLines("archive", rest[1], lines)) return 2;
    if (qfb::ParseTopicLines(disc, lines, prefix, authors)) qfb::SortMessages(disc);
  }
  // This must follow the sort, as the title is that of whichever message then stands first. With
  // no message there is no front() to read, and the title stays as the record was built.
  if (!disc.Messages.empty()) disc.Title = disc.Messages.front()->Title;

  qfb::TArchiveStore store(db);
  if (!store.IsOpen()) return NotOpened("archive", db, store);
  if (!store.Put(forum, disc, qfb::Now()))
    return Failed("archive",
                  "la discussion n'a pas pu \xEAtre archiv\xE9"
                  "e : " +
                      store.TakeFailure() + ".");
  // The reader merges the index while idle; a tool run has no later.
  for (int step = 0; step < 100000 && store.MergeStep(); ++step) {
  }
  JsonOut out(StdoutSink(), false);
  out.BeginObject();
  out.Key("archived");
  out.Int(static_cast<std::int64_t>(disc.Messages.size()));
  out.EndObject();
  return FinishOutput("archive", out);
}

int RunSearch(const Args& args) {
  const std::vector<std::string> valued = {"--db",   "--forum", "--author",
                                           "--from", "--to",    "--limit"};
  CheckOptions(args, valued, {"--indent"});
  const Args rest = Positionals(args, valued);
  if (rest.size() != 1) throw UsageError(rest.empty() ? "missing QUERY" : "one QUERY, quoted");
  // The words and the author are turned from UTF-8 into Windows-1252 to match what the store's
  // texts are written out from; the forum code is passed as given.
  qfb::TArchiveQuery q;
  q.Words = qfb::FromUtf8(rest[0]);
  q.Forum = OptionValue(args, "--forum", "");
  q.Author = qfb::FromUtf8(OptionValue(args, "--author", ""));
  bool given = false;
  const qfb::TDateTime from = DateOption(args, "--from", given);
  // The bounds are set only when their option was given: DateOption returns 0 for an absent one,
  // which must not be taken for a date.
  if (given) q.From = from;
  const qfb::TDateTime to = DateOption(args, "--to", given);
  // Before is set to the next midnight: --to 2024-03-05 gives the start of 2024-03-06, so a
  // discussion dated 23:00 on the 5th still falls before it.
  if (given) q.Before = to + 1;  // the whole day
  const std::string limit = OptionValue(args, "--limit", "200");
  // Text that is no integer gives an empty optional, tested before *n is read; 0 and negative
  // numbers are refused too.
  const std::optional<int> n = qfb::ParseInteger(limit);
  if (!n || *n < 1) throw UsageError("--limit wants a number from 1");
  q.Limit = *n;
  const std::string db = Required(args, "--db");

  // Read-only: a search writes nothing, and a missing file is an empty
  // archive.
  qfb::TArchiveStore store(db, qfb::TArchiveAccess::kRead);
  // A store that is not open counts as a failure only if the file exists; for a missing one the
  // search still runs, and the JSON is written as usual.
  if (!store.IsOpen() && !store.Missing()) return NotOpened("search", db, store);
  const qfb::TArchiveResult r = store.Search(q);
  // An error ends the command before any JSON is begun. A note goes to standard error, so standard
  // output still holds one whole document.
  if (!r.Error.empty()) return Failed("search", r.Error);
  if (!r.Note.empty()) std::fprintf(stderr, "qfbtool search: %s\n", qfb::ToUtf8(r.Note).c_str());
  JsonOut out(StdoutSink(), HasFlag(args, "--indent"));
  out.BeginObject();
  out.Key("results");
  out.BeginArray();
  for (const qfb::TArchiveHit& h : r.Hits) {
    out.BeginObject();
    out.Key("topicId");
    out.Text(h.TopicId);
    out.Key("forum");
    out.Text(h.Forum);
    out.Key("title");
    out.Text(h.Title);
    out.Key("author");
    out.Text(h.Author);
    out.Key("date");
    out.Text(qfb::IsoDateTimeText(h.Date));
    out.Key("message");
    out.Int(h.MessageIndex);
    out.Key("extract");
    out.Text(h.Extract);
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
  return FinishOutput("search", out);
}

}  // namespace

QFBTOOL_COMMAND(archiveCommand, "archive",
                "add --db FILE --forum CODE --topic ID [--prefix URL] TOPICFILE", RunArchive);
QFBTOOL_COMMAND(searchCommand, "search",
                "--db FILE [--forum CODE] [--author NAME] [--from DATE] [--to DATE] [--limit N] "
                "[--indent] QUERY",
                RunSearch);

}  // namespace qfbtool
