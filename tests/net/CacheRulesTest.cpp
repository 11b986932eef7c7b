// The fetch layer's rules that need no network: file names and the cache
// clean-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "net/FetchPage.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace qfb;
using namespace qfb::test;

namespace {

const std::string kPref = "http://forum.example/";

TEST(CacheFileNameTest, NamesOfEachKind) {
  EXPECT_EQ(CacheFileName("/c/", TPageKind::kBoard, "9", "", 0, 0), "/c/9.htm");
  EXPECT_EQ(CacheFileName("/c/", TPageKind::kTopic, "9", "123", 0, 0), "/c/9/123.htm");
  EXPECT_EQ(CacheFileName("/c/", TPageKind::kPicture, "9", "123", 4, 2), "/c/9/123_4_2.jpg");
  EXPECT_EQ(CacheFileName("/c/", TPageKind::kOther, "9", "123", 4, 2), "/c/9/123_4_2.jpg");
  EXPECT_EQ(BoardAddress(kPref), kPref + "index.php/board,");
  EXPECT_EQ(TopicAddress(kPref), kPref + "index.php/topic,");
  EXPECT_EQ(LocalPictureSample(3), "Loc_Img3.jpg");
  EXPECT_EQ(ValidatorFileName("/c/9.htm"), "/c/9.val");
  EXPECT_EQ(ValidatorFileName("/c/9/123.htm"), "/c/9/123.val");
}

// Only the names the cache makes, where it makes them, go: a board or the
// download file in the cache folder, a topic or a picture (or what is left
// of one cut short) in a forum's folder.
TEST(ClearCacheTest, DeletesOnlyTheNamesTheCacheMakesAndKeepsFolders) {
  TempDir dir;
  const std::string cache = dir.path() + "Cache/";
  const char* gone[] = {"9.htm",
                        "Res.htm",
                        "abc.htm",
                        "9/123.htm",
                        "9/123_0_1.jpg",
                        "9/123_4_-1.jpg",
                        "9/123_2_1.part.jpg",
                        "22/77.htm",
                        "9.val",
                        "9/123.val"};
  const char* kept[] = {"x.HTM",          "notes.txt",        "htm",
                        ".b.htm",         "9/y.JPG",          "9/y.jpg",
                        "9/a.b.jpg",      "9/x.html",         "9/123.HTM",
                        "9/12a.htm",      "9/12a.val",        "9/deeper/456.val",
                        "9/123_1.jpg",    "9/_1_2.jpg",       "9/123_x_2.jpg",
                        "9/123_1_2.jpeg", "9/deeper/456.htm", "9/deeper/456_0_0.jpg",
                        ".hidden/1.htm",  "123_0_1.jpg"};
  for (const char* f : gone) WriteAll(cache + f, "gone");
  for (const char* f : kept) WriteAll(cache + f, "stays");

  ClearCache(cache);

  for (const char* f : gone) EXPECT_FALSE(fs::exists(cache + f)) << f;
  for (const char* f : kept) EXPECT_EQ(ReadAll(cache + f), "stays") << f;
  EXPECT_TRUE(fs::is_directory(cache + "9/deeper"));
  EXPECT_TRUE(fs::is_directory(cache + "22"));

  ClearCache(dir.path() + "missing/");  // nothing to do, nothing raised
}

// A home full of photos and saved pages behind links, named as the cache
// names its own files: the clean-up never reaches them, whether the cache
// folder itself, a forum's folder or a file in it is the link.
TEST(ClearCacheTest, NeverFollowsALink) {
  TempDir dir;
  const std::string home = dir.path() + "home/";
  const char* photos[] = {"9.htm",
                          "Res.htm",
                          "9/123.htm",
                          "9/123_0_1.jpg",
                          "Photos/IMG_0001.jpg",
                          "Photos/2024/trip.jpg",
                          "Pages/saved.htm",
                          "Photos/1_2_3.jpg"};
  for (const char* f : photos) WriteAll(home + f, "mine");
  auto untouched = [&] {
    for (const char* f : photos) EXPECT_EQ(ReadAll(home + f), "mine") << f;
  };

  // The cache folder is a link, with or without its final slash.
  fs::create_directory_symlink(home, dir.path() + "Cache");
  ClearCache(dir.path() + "Cache/");
  ClearCache(dir.path() + "Cache");
  untouched();
  EXPECT_TRUE(fs::is_symlink(dir.path() + "Cache"));

  // Links inside a real cache folder.
  const std::string cache = dir.path() + "Real/";
  WriteAll(cache + "9/1_0_0.jpg", "gone");
  fs::create_directory_symlink(home, cache + "22");
  fs::create_directory_symlink(home + "Photos", cache + "9/Photos");
  fs::create_directory_symlink(home + "9", cache + "35");
  fs::create_symlink(home + "9.htm", cache + "4.htm");
  fs::create_symlink(home + "9/123.htm", cache + "9/5.htm");
  ClearCache(cache);
  untouched();
  EXPECT_FALSE(fs::exists(cache + "9/1_0_0.jpg"));
  // The links themselves named as the cache's files go; the others stay.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache + "4.htm")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache + "9/5.htm")));
  for (const char* link : {"22", "9/Photos", "35"}) EXPECT_TRUE(fs::is_symlink(cache + link));
}

}  // namespace
