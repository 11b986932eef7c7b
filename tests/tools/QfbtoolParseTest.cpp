// qfbtool board / topic, run as a program on the fixture pages.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RunQfbtool.h"
#include "forum/ForumText.h"
#include "support/ForumSite.h"
#include "support/TempDir.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfb {
namespace {

using TRun = test::TToolRun;
TRun Qfbtool(const std::vector<std::string>& args) { return test::RunQfbtool(args); }

// Must be the prefix of the links in the fixture pages: with another one, the topic page gives no
// message, as NothingRecognisedIsNoError shows.
const std::string kPrefix = "http://forum.test/";

TEST(QfbtoolParse, BoardAsJson) {
  TRun r = Qfbtool({"board", test::DataPath("forum/board.htm"), "--prefix", kPrefix});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  // The preview is expected with its &ccedil; still an entity, while the title is in plain
  // characters. The authors' list also holds Zoé, who starts neither discussion.
  const auto expected = nlohmann::json::parse(R"({
    "discussions": [
      {"title": "Caf\u00e9 & th\u00e9", "preview": "Aper&ccedil;u \"1234\"", "author": "Jean", "authorLinked": true,
       "topicId": "1234", "nbMess": 13, "lastDate": "2007-12-13 14:23:45", "textColour": 0},
      {"title": "Objectif 50 mm", "preview": "Aper&ccedil;u \"88\"", "author": "Invit\u00e9", "authorLinked": false,
       "topicId": "88", "nbMess": 0, "lastDate": "2008-01-02 08:00:00", "textColour": 0}],
    "authors": ["Jean", "Invit\u00e9", "Zo\u00e9"]})");
  auto want = expected;
  // The zero colours above are replaced by what AuthorColour gives, so the test does not depend on
  // its actual numbers.
  want["discussions"][0]["textColour"] = AuthorColour("Jean", true);
  // The name is passed in Windows-1252, where é is the single byte E9; in the JSON it is UTF-8.
  want["discussions"][1]["textColour"] = AuthorColour("Invit\xE9", true);
  EXPECT_EQ(j, want);
}

TEST(QfbtoolParse, TopicAsJsonOldestFirst) {
  TRun r = Qfbtool({"topic", test::DataPath("forum/topic.htm"), "--prefix", kPrefix});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  // Link positions count characters over all the texts of a message, with two more between one
  // text and the next. In the second message the texts before "un  deux" have 29, 9 and 8
  // characters, and 29 + 2 + 9 + 2 + 8 + 2 gives 52 for "un"; "deux" follows four further on, at
  // 56. Each é counts once: counted in UTF-8 bytes the first link would start at 54. Jean and JEAN
  // make one entry in the authors' list.
  auto expected = nlohmann::json::parse(R"({
    "messages": [
      {"title": "Caf\u00e9 & th\u00e9", "author": "Jean", "postDate": "2007-12-13 14:23:45",
       "textColour": 0, "backColour": 0, "linkKinds": 1,
       "texts": [{"kind": 1, "text": "Bonjour"}, {"kind": 1, "text": "Voir http://x.test/vue.jpg"}],
       "links": [{"start": 14, "length": 21, "url": "http://x.test/vue.jpg"}],
       "images": [{"kind": 0, "url": "http://x.test/vue.jpg", "label": "vue.jpg"},
                  {"kind": 1, "url": "http://forum.test/index.php?action=dlattach;attach=1;image", "label": "terrasse.jpg"},
                  {"kind": 1, "url": "http://forum.test/index.php?action=dlattach;attach=2;image", "label": "Image 3"}]},
      {"title": "Re: Caf\u00e9 & th\u00e9", "author": "Paul", "postDate": "2007-12-14 09:30:00",
       "textColour": 0, "backColour": 0, "linkKinds": 3,
       "texts": [{"kind": 0, "text": "Jean le 13/12/2007 14:23:45 :"}, {"kind": 0, "text": "Du caf\u00e9 ?"},
                 {"kind": 1, "text": "Du th\u00e9 !"}, {"kind": 1, "text": "un  deux"}],
       "links": [{"start": 52, "length": 2, "url": "http://a.test/"},
                 {"start": 56, "length": 4, "url": "http://b.test/photo.jpg"}],
       "images": [{"kind": 0, "url": "http://b.test/photo.jpg", "label": "photo.jpg"}]},
      {"title": "Re: Caf\u00e9", "author": "JEAN", "postDate": "2007-12-15 00:00:00",
       "textColour": 0, "backColour": 0, "linkKinds": 0, "texts": [], "links": [], "images": []}],
    "authors": ["Paul", "Jean"]})");
  // The loop takes a reference so that the expected document itself is changed. The names come
  // from JSON as UTF-8 and go to AuthorColour as they are, which works because these are plain
  // ASCII; an accented name would first have to be put in Windows-1252, as in BoardAsJson.
  for (auto& m : expected["messages"]) {
    std::string author = m["author"];
    m["textColour"] = AuthorColour(author, true);
    m["backColour"] = AuthorColour(author, false);
  }
  EXPECT_EQ(j, expected);
}

TEST(QfbtoolParse, NothingRecognisedIsNoError) {
  test::TempDir dir;
  test::WriteAll(dir.file("vide.htm"), "<html></html>\r\n");
  TRun r = Qfbtool({"board", dir.file("vide.htm"), "--prefix", kPrefix});
  // A page without any discussion is a success with empty lists, not a failure, so a caller must
  // look at the lists and not at the exit code.
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out),
            nlohmann::json::parse(R"({"discussions": [], "authors": []})"));
  // Another prefix than the page's: no title line matches, but the first
  // author line was read before the search for its title ran to the end.
  r = Qfbtool({"topic", test::DataPath("forum/topic.htm"), "--prefix", "http://ailleurs.test/"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out),
            nlohmann::json::parse(R"({"messages": [], "authors": ["Paul"]})"));
}

TEST(QfbtoolParse, CompactByDefaultIndentedOnRequest) {
  // Both layouts are nlohmann::json's, keys in the order written.
  using Ordered = nlohmann::ordered_json;
  // The expected layout is made by parsing the compact output and dumping it again, so the test
  // needs no copy of either text. The indented output is held against that same document, which
  // also proves that both carry the same content.
  for (const char* kind : {"board", "topic"}) {
    SCOPED_TRACE(kind);
    const std::string file = test::DataPath(std::string("forum/") + kind + ".htm");
    const TRun compact = Qfbtool({kind, file, "--prefix", kPrefix});
    const TRun indented = Qfbtool({kind, file, "--indent", "--prefix", kPrefix});
    ASSERT_EQ(compact.code, 0) << compact.err;
    ASSERT_EQ(indented.code, 0) << indented.err;
    const Ordered doc = Ordered::parse(compact.out);
    EXPECT_EQ(compact.out, doc.dump() + "\n");
    EXPECT_EQ(indented.out, doc.dump(2) + "\n");
    // The one newline is the final one; any other would mean that layout had slipped into the
    // compact form.
    EXPECT_EQ(std::count(compact.out.begin(), compact.out.end(), '\n'), 1);
  }
}

TEST(QfbtoolParse, HostileTitlesComeOutAsValidJson) {
  // Everything a line of a page can hold ("&" would start an entity).
  std::string controls, c1, upper;
  // NUL is left out by starting at 1, and CR and LF because they would end the page's line in the
  // middle of the title.
  for (int b = 1; b < 0x20; ++b)
    if (b != '\r' && b != '\n') controls += static_cast<char>(b);
  controls += '\x7F';
  for (int b = 0x80; b < 0xA0; ++b) c1 += static_cast<char>(b);
  for (int b = 0xA0; b <= 0xFF; ++b) upper += static_cast<char>(b);
  // The second title imitates JSON: written without escapes, its quotes and brackets would close
  // the string and the objects around it. The last one joins all three byte ranges in a single
  // title.
  const std::vector<std::string> titles = {controls, "\"quoted\" \\ back\\slash \\u0041 \\\" }]",
                                           c1, upper, controls + c1 + upper};

  // The page is made with as many topics as there are titles, so each title has a subject line to
  // replace.
  std::string page = test::BoardPage(kPrefix, "9", 1, 1, static_cast<int>(titles.size()), 0, false);
  for (std::size_t n = 0; n < titles.size(); ++n) {
    // The closing tag is part of the search, so that number 1 could not match the start of number
    // 10 if the list grew.
    const std::string was = ">Sujet 9-1-" + std::to_string(n + 1) + "</a>";
    const std::size_t at = page.find(was);
    ASSERT_NE(at, std::string::npos) << was;
    // The letters a and z keep the hostile bytes away from the title's edges, so the comparison
    // does not depend on how blanks there are treated.
    page.replace(at, was.size(), ">a" + titles[n] + "z</a>");
  }
  test::TempDir dir;
  test::WriteAll(dir.file("hostile.htm"), page);
  for (bool indent : {false, true}) {
    std::vector<std::string> args = {"board", dir.file("hostile.htm"), "--prefix", kPrefix};
    if (indent) args.push_back("--indent");
    const TRun r = Qfbtool(args);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(nlohmann::json::accept(r.out));
    const auto j = nlohmann::json::parse(r.out);
    // Stops here if a title broke its line and a discussion was lost, before the loop indexes by
    // title number.
    ASSERT_EQ(j["discussions"].size(), titles.size());
    for (std::size_t n = 0; n < titles.size(); ++n)
      EXPECT_EQ(j["discussions"][n]["title"].get<std::string>(), ToUtf8("a" + titles[n] + "z"))
          << n;
  }
}

TEST(QfbtoolParse, OnlyRegularFilesAreRead) {
  // A device or a pipe would be read for ever, or wait for a writer.
  test::TempDir dir;
  // Nobody ever opens this pipe for writing, so a command that opened it in the ordinary way would
  // block and the test with it.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const std::string shop = test::DataPath("bonus/shop.htm");
  for (const std::string& input : {std::string("/dev/zero"), dir.file("pipe"), dir.path()}) {
    // The commands that take a page are each tried on a device, a pipe and a folder. For scrape
    // the entry number 28 is a valid one, so the refusal can only come from the file.
    const std::vector<std::vector<std::string>> commands = {{"board", input},
                                                            {"topic", input},
                                                            {"scrape", "28", input},
                                                            {"weather", input},
                                                            {"pages", input}};
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0] + " " + input);
      const TRun r = Qfbtool(args);
      EXPECT_EQ(r.code, 2);
      // The message is checked as well as the code, because 2 is also the answer to a wrong
      // command line.
      EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty());
    }
  }
}

TEST(QfbtoolParse, UsageAndFileErrors) {
  test::TempDir dir;
  // In order: no file, a file that does not exist, a folder, an option without its value, an
  // unknown option, and two files where one is expected.
  const std::vector<std::vector<std::string>> bad = {
      {"board"},
      {"topic", dir.file("absent.htm")},
      {"board", dir.path()},
      {"board", test::DataPath("forum/board.htm"), "--prefix"},
      {"board", test::DataPath("forum/board.htm"), "--frobnicate"},
      {"topic", test::DataPath("forum/topic.htm"), test::DataPath("forum/board.htm")},
  };
  for (const auto& args : bad) {
    TRun r = Qfbtool(args);
    // A missing file gives 2 here, like a usage error, whereas the picture command answers 1 for
    // it.
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_FALSE(r.err.empty());
    // Nothing may reach standard output on failure, so that a program reading it never takes a
    // partial document for a result.
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace qfb
