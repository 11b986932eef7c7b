// qfbtool's input page, read by a process that starts with it: the heap its
// index and records fill is advised onto huge pages, where a fault per 4 KiB
// page costs more than the parse under virtualisation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "qfbtool/InputFile.h"
#include "support/TempDir.h"

namespace {

using namespace qfb::test;

// True when addr lies in a mapping of this process advised for huge pages.
bool OnHugePageHeap(const void* addr) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  std::ifstream maps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &lo, &hi) == 2)  // a mapping's first line
      inside = a >= lo && a < hi;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return (line + " ").find(" hg ") != std::string::npos;
  }
  return false;
}

bool HugePagesOffered() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  return std::getline(f, modes) && modes.find("[never]") == std::string::npos;
}

TEST(QfbtoolInputTest, RecordsOfALargePageGoOnHugePages) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
  GTEST_SKIP() << "the heap is glibc's only";
#endif
  if (!HugePagesOffered()) GTEST_SKIP() << "no transparent huge pages";
  TempDir dir;
  const std::string path = dir.file("board.htm");
  {
    // Written a line at a time: no large block freed before the read.
    std::ofstream out(path, std::ios::binary);
    const std::string line(79, 'x');
    for (int i = 0; i < 100000; ++i) out << line << '\n';  // 8 MB
  }
  // In a child of its own: the heap's settings stay there.
  EXPECT_EXIT(
      {
        qfb::TLines lines;
        if (qfbtool::ReadPageLines(path, lines, true) != qfbtool::TInputStatus::Read ||
            lines.size() != 100000)
          std::_Exit(2);
        // The next large block of the heap, after the lines' index.
        void* block = std::malloc(100000);
        std::_Exit(OnHugePageHeap(block) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
