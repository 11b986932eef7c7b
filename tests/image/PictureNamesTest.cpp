/*
 * Checks how picture addresses become file names for saving: first one address at a time, then a
 * list whose names must differ from each other and from those already in the folder.
 */
#include "image/PictureNames.h"

#include <gtest/gtest.h>

#include <set>

namespace qfb {
namespace {

// Whatever the address says, the name is one plain file of the folder.
TEST(PictureNames, ANameIsNeverAPath) {
  // The query and fragment are cut before percent-decoding, so an encoded %3F becomes _ in the
  // name, while an encoded slash still splits the path. A name without a picture extension gains
  // .jpg, as win.ini does.
  const struct {
    const char* address;
    const char* name;
  } cases[] = {
      {"http://pics.test/vacances/plage.jpg", "plage.jpg"},
      {"http://pics.test/a.JPEG?size=2#top", "a.JPEG"},
      {"http://pics.test/../../etc/passwd", "passwd.jpg"},
      {"http://pics.test/x/..", "image.jpg"},
      {"http://pics.test/x/%2E%2E", "image.jpg"},
      {"http://pics.test/x/..%2F..%2F.bashrc", "bashrc.jpg"},
      {"http://pics.test/x/..%5C..%5Cwin.ini", "win.ini.jpg"},
      {"http://pics.test/", "image.jpg"},
      {"", "image.jpg"},
      {"http://pics.test/a%00b%0A%1Fc.jpg", "abc.jpg"},
      {"http://pics.test/what%3F%3Cnot%3E%3A%22ok%22%7C*.jpg", "what__not___ok___.jpg"},
      {"http://pics.test/%C3%A9t%C3%A9.jpg", "\xE9t\xE9.jpg"},
      {"http://pics.test/%E9t%E9.jpg", "\xE9t\xE9.jpg"},
      {"http://pics.test/photo. . ", "photo.jpg"},
      {"http://pics.test/100%25.jpg", "100%.jpg"},
      {"http://pics.test/bad%zz.jpg", "bad%zz.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedPictureName(c.address), c.name) << c.address;

  const std::string longName =
      SavedPictureName("http://pics.test/" + std::string(300, 'a') + ".jpg");
  // The stem is shortened, not the extension: 116 letters plus .jpg make 120.
  EXPECT_EQ(longName.size(), 120u);
  EXPECT_EQ(longName.substr(116), ".jpg");
}

TEST(PictureNames, SameNamesAndTakenNamesGetASuffix) {
  const std::set<std::string> inFolder{"b.jpg", "a (3).jpg"};
  const auto taken = [&inFolder](const std::string& n) { return inFolder.count(n) > 0; };
  // Names clash regardless of case: for the third address, (2) is held by A (2).JPG and (3) by the
  // folder, so it gets (4).
  const std::vector<std::string> names =
      SavedPictureNames({"http://x.test/1/a.jpg", "http://x.test/2/A.JPG", "http://x.test/3/a.jpg",
                         "http://x.test/b.jpg", "http://x.test/c", "http://x.test/c.jpg"},
                        taken);
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "A (2).JPG", "a (4).jpg", "b (2).jpg",
                                             "c.jpg", "c (2).jpg"}));
  // With a null predicate, only names within the list can clash.
  EXPECT_EQ(SavedPictureNames({"http://x.test/b.jpg"}, nullptr), std::vector<std::string>{"b.jpg"});
}

}  // namespace
}  // namespace qfb
