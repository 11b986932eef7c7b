/*
 * Gives tests a folder of their own and whole-file reading and writing in binary, so that bytes
 * such as CR and NUL pass unchanged.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace qfb::test {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "qfbtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl then holds the folder's real name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure instead of throwing, which in a destructor
  // would end the program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ZeroDevice(const TempDir& dir) {
  const std::string node = dir.file("zero-device");
  // Making a device node needs privileges; without them mknod fails and the system's device
  // serves.
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) return node;
  return "/dev/zero";
}

std::string DataPath(const std::string& name) { return std::string(QFB_TEST_DATA) + "/" + name; }

}  // namespace qfb::test
