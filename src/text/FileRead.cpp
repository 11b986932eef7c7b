#include "text/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MAP_POPULATE
#define MAP_POPULATE 0  // Linux only; elsewhere the pages fault in as read
#endif

namespace qfb {

namespace {

// Closes the descriptor on every way out.
struct TFd {
  int Fd;
  ~TFd() {
    if (Fd >= 0) close(Fd);
  }
};

// Opened without blocking, then looked at through the descriptor: a pipe
// never waits for a writer, and a file swapped in after a check by name is
// still the one looked at. The size of a regular file within the limit.
bool OpenRegular(const std::string& path, std::uint64_t limit, TFd& f, std::uint64_t& size) {
  f.Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.Fd < 0) return false;
  struct stat st {};
  if (fstat(f.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return size <= limit;
}

bool ReadOpened(const TFd& f, std::uint64_t size, std::uint64_t limit, std::string& bytes) {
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

}  // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit) {
  TFd f{-1};
  std::uint64_t size = 0;
  return OpenRegular(path, limit, f, size) && ReadOpened(f, size, limit, bytes);
}

bool ReadFileLines(const std::string& path, TLines& lines, std::uint64_t limit) {
  TFd f{-1};
  std::uint64_t size = 0;
  if (!OpenRegular(path, limit, f, size)) return false;
  if (size == 0) {
    lines = TLines();
    return true;
  }
  // Mapped rather than copied, its pages at once rather than one fault at a
  // time. The files read this way are replaced by renaming, never rewritten
  // in place, so the mapping never loses its pages under the parse.
  void* map =
      mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, f.Fd, 0);
  if (map != MAP_FAILED) {
    lines = TLines::OfMapping(map, static_cast<std::size_t>(size));
    return true;
  }
  // A file system that cannot map: one read.
  std::string bytes;
  if (!ReadOpened(f, size, limit, bytes)) return false;
  lines = TLines(std::move(bytes));
  return true;
}

bool ReadFileLines(const std::string& path, TStringList& lines, std::uint64_t limit) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, limit)) return false;
  lines = SplitLines(bytes);
  return true;
}

bool SameFileBytes(const std::string& a, std::int64_t offset, std::int64_t size,
                   const std::string& b) {
  std::error_code ec;
  const auto bSize = std::filesystem::file_size(b, ec);
  if (ec || static_cast<std::int64_t>(bSize) != size) return false;
  const auto close = [](std::FILE* f) { std::fclose(f); };
  std::unique_ptr<std::FILE, decltype(close)> fa(std::fopen(a.c_str(), "rb"), close);
  std::unique_ptr<std::FILE, decltype(close)> fb(std::fopen(b.c_str(), "rb"), close);
  if (!fa || !fb || std::fseek(fa.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  std::vector<char> ba(65536), bb(65536);
  for (std::int64_t left = size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, 65536));
    if (std::fread(ba.data(), 1, n, fa.get()) != n || std::fread(bb.data(), 1, n, fb.get()) != n ||
        std::memcmp(ba.data(), bb.data(), n) != 0)
      return false;
    left -= static_cast<std::int64_t>(n);
  }
  return true;
}

}  // namespace qfb
