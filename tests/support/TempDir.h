#pragma once
#include <string>

namespace qfb::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir final {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder's path ending with '/'.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
std::string DataPath(const std::string& name);  // tests/data/name
// A device that reads zeros without end, for a settings or data file that
// is a link to a device: a node of its own in dir when the tests run as root,
// so that a regression that writes through the link (a save renamed over
// its target) cannot replace the machine's /dev/zero; /dev/zero otherwise,
// which such a user cannot replace.
std::string ZeroDevice(const TempDir& dir);

}  // namespace qfb::test
