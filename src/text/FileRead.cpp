#include "text/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qfb {

namespace {

// Closes the descriptor on every way out.
struct TFd {
  int Fd;
  ~TFd() {
    if (Fd >= 0) close(Fd);
  }
};

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit) {
  // Opened without blocking, then looked at through the descriptor: a pipe
  // never waits for a writer, and a file swapped in after a check by name
  // is still the one looked at.
  TFd f{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (f.Fd < 0) return false;
  struct stat st {};
  if (fstat(f.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit) return false;
  // Read straight into a string of the file's size: a growing string would
  // copy large pages over and over and hold up to twice their size. One
  // byte more tells a file that grew meanwhile.
  std::string data;
  data.resize(static_cast<std::size_t>(size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      if (used > limit) return false;
      data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(used * 2, limit + 1)));
    }
    const ssize_t got = read(f.Fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  if (used > limit) return false;
  data.resize(used);
  bytes = std::move(data);
  return true;
}

bool ReadFileLines(const std::string& path, TStringList& lines, std::uint64_t limit) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, limit)) return false;
  lines = SplitLines(bytes);
  return true;
}

}  // namespace qfb
