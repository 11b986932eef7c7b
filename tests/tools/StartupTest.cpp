// qfbtool's parsing commands start without the libraries of the network and
// of the archive; those commands run in companion programs it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunQfbtool.h"

namespace fs = std::filesystem;
using namespace qfb::test;

namespace {

// The shared libraries a program loads at start, as ldd lists them.
std::string Libraries(const std::string& program) {
  TempDir dir;
  const std::string cmd = "ldd '" + program + "' >" + dir.file("out") + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return ReadAll(dir.file("out"));
}

TEST(QfbtoolStartupTest, ParsingProgramLoadsNoNetworkNorDatabase) {
  const std::string tool = Libraries(QFBTOOL_PATH);
  for (const char* lib : {"libcurl", "libsqlite3", "libjpeg", "libssl"})
    EXPECT_EQ(tool.find(lib), std::string::npos) << lib << " in\n" << tool;
  // ldd does list them where they are needed.
  const fs::path dir = fs::path(QFBTOOL_PATH).parent_path();
  EXPECT_NE(Libraries((dir / "qfbtool-fetch").string()).find("libcurl"), std::string::npos);
  EXPECT_NE(Libraries((dir / "qfbtool-archive").string()).find("libsqlite3"), std::string::npos);
}

TEST(QfbtoolStartupTest, CompanionCommandsAnswerAsBefore) {
  struct TCase {
    const char* Command;
    const char* Usage;
  };
  for (const TCase& c :
       {TCase{"fetch", "usage: qfbtool fetch "}, TCase{"pages", "usage: qfbtool pages "},
        TCase{"archive", "usage: qfbtool archive "}, TCase{"search", "usage: qfbtool search "}}) {
    SCOPED_TRACE(c.Command);
    const TToolRun r = RunQfbtool({c.Command});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.Usage), std::string::npos) << r.err;
  }
  const TToolRun r = RunQfbtool({});
  for (const char* name : {"board", "topic", "scrape", "fetch", "archive", "search", "pages"})
    EXPECT_NE(r.err.find(std::string("qfbtool ") + name + " "), std::string::npos) << name;
}

}  // namespace
