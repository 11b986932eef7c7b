// qfbtool board / topic, run as a program on the fixture pages.
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RunQfbtool.h"
#include "support/TempDir.h"
#include "text/TextTools.h"

namespace qfb {
namespace {

using TRun = test::TToolRun;
TRun Qfbtool(const std::vector<std::string>& args) { return test::RunQfbtool(args); }

const std::string kPrefix = "http://forum.test/";

TEST(QfbtoolParse, BoardAsJson) {
  TRun r = Qfbtool({"board", test::DataPath("forum/board.htm"), "--prefix", kPrefix});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  const auto expected = nlohmann::json::parse(R"({
    "discussions": [
      {"title": "Caf\u00e9 & th\u00e9", "preview": "Aper&ccedil;u \"1234\"", "author": "Jean", "authorLinked": true,
       "topicId": "1234", "nbMess": 13, "lastDate": "2007-12-13 14:23:45", "textColour": 0},
      {"title": "Objectif 50 mm", "preview": "Aper&ccedil;u \"88\"", "author": "Invit\u00e9", "authorLinked": false,
       "topicId": "88", "nbMess": 0, "lastDate": "2008-01-02 08:00:00", "textColour": 0}],
    "authors": ["Jean", "Invit\u00e9", "Zo\u00e9"]})");
  auto want = expected;
  want["discussions"][0]["textColour"] = AuthorColour("Jean", true);
  want["discussions"][1]["textColour"] = AuthorColour("Invit\xE9", true);
  EXPECT_EQ(j, want);
}

TEST(QfbtoolParse, TopicAsJsonOldestFirst) {
  TRun r = Qfbtool({"topic", test::DataPath("forum/topic.htm"), "--prefix", kPrefix});
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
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
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({"discussions": [], "authors": []})"));
  // Another prefix than the page's: no title line matches, but the first
  // author line was read before the search for its title ran to the end.
  r = Qfbtool({"topic", test::DataPath("forum/topic.htm"), "--prefix", "http://ailleurs.test/"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(R"({"messages": [], "authors": ["Paul"]})"));
}

TEST(QfbtoolParse, UsageAndFileErrors) {
  test::TempDir dir;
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
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace qfb
