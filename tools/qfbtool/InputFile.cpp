#include "qfbtool/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#endif

#include "text/FileRead.h"

#ifndef MAP_POPULATE
#define MAP_POPULATE 0  // Linux only; elsewhere the pages fault in as read
#endif

namespace qfbtool {

namespace {

// The lines of a page of several megabytes are hundreds of thousands of
// small strings, in a process that has just started: each 4 KiB page of
// heap they fill costs a page fault, and under virtualisation those faults
// take longer than the parse. The heap grows once by about what the page
// will need, on huge pages where the system gives them on request.
void PrepareHeap(std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto cap = [](std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, 1u << 30));
  };
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the list of lines from the heap too
  mallopt(M_TRIM_THRESHOLD, cap(bytes * 4));
  mallopt(M_TOP_PAD, cap(bytes * 2));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* probe = std::malloc(256 << 10);  // more than the young heap holds: it grows
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  // Another allocator (a sanitizer's) keeps its blocks elsewhere: leave it be.
  if (probe && at >= before && at < after) {
    const std::uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = after & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  std::free(probe);
#else
  (void)bytes;
#endif
}

}  // namespace

TInputStatus ReadPageLines(const std::string& path, qfb::TStringList& lines, bool growHeap) {
  // Not blocking: opening a pipe with no writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return TInputStatus::Unreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return TInputStatus::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return TInputStatus::NotRegular;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    lines.clear();
    return TInputStatus::Read;
  }
  // The lines are cut straight from the page cache: no copy of the whole
  // file, and its pages mapped at once rather than one fault at a time.
  if (growHeap) PrepareHeap(size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    // A file system that cannot map: read it the ordinary way.
    return qfb::ReadFileLines(path, lines) ? TInputStatus::Read : TInputStatus::Unreadable;
  }
  lines = qfb::SplitLines(std::string_view(static_cast<const char*>(map), size));
  ::munmap(map, size);
  return TInputStatus::Read;
}

}  // namespace qfbtool
