#include "qfbtool/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#endif

#include "text/FileRead.h"

namespace qfbtool {

namespace {

// The records of a page of several megabytes are hundreds of thousands of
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
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the list of records from the heap too
  mallopt(M_TRIM_THRESHOLD, cap(bytes * 4));
  mallopt(M_TOP_PAD, cap(bytes * 2));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  constexpr std::size_t kProbe = 256 << 10;  // more than the young heap holds: it grows
  void* probe = std::malloc(kProbe);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  // The probe is cut from the old top of the heap, below the old break. Another
  // allocator (a sanitizer's) keeps its blocks elsewhere: leave it be.
  if (!probe || after <= before || at >= after) return;
  // Cutting the probe wrote the new top's header past its end: a huge page
  // cannot be laid over that 4 KiB page, so the advice starts after it.
  const std::uintptr_t written = at + kProbe + 4 * sizeof(std::size_t);
  const std::uintptr_t from = (written + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = after & ~(kHuge - 1);
  if (to <= from || madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0) return;
  // The heap below the first huge page is held by one block never touched
  // (it costs no memory), so that the lines' index and the records start on
  // huge pages: the block ends where the next one's header sits. Volatile,
  // or the compiler drops a block nobody reads.
  static void* volatile below = nullptr;
  if (!below && from > at) below = std::malloc(from - at);
#else
  (void)bytes;
#endif
}

}  // namespace

TInputStatus ReadPageLines(const std::string& path, qfb::TLines& lines, bool growHeap) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return TInputStatus::Unreadable;
  if (!S_ISREG(st.st_mode)) return TInputStatus::NotRegular;
  // The records of a page that size, not its lines: those are views.
  if (growHeap) PrepareHeap(static_cast<std::size_t>(st.st_size) / 2);
  // As large as the views of one buffer reach.
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max() - 1;
  return qfb::ReadFileLines(path, lines, kLimit) ? TInputStatus::Read : TInputStatus::Unreadable;
}

TInputStatus ReadPageLines(const std::string& path, qfb::TStringList& lines, bool growHeap) {
  qfb::TLines views;
  const TInputStatus status = ReadPageLines(path, views, growHeap);
  if (status == TInputStatus::Read) lines = views.ToList();
  return status;
}

}  // namespace qfbtool
