// qfbtool's input page, read by a process that starts with it: the heap its
// index and records fill is advised onto huge pages, where a fault per 4 KiB
// page costs more than the parse under virtualisation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "qfbtool/InputFile.h"
#include "support/TempDir.h"

namespace {

using namespace qfb::test;

// A field of the mapping of this process that holds addr: what follows
// its name on its line of /proc/self/smaps.
std::string MappingField(const void* addr, const std::string& name) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  std::ifstream maps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &lo, &hi) == 2)  // a mapping's first line
      inside = a >= lo && a < hi;
    else if (inside && line.rfind(name, 0) == 0)
      return line.substr(name.size());
  }
  return {};
}

// True when addr lies in a mapping advised for huge pages.
bool OnHugePageHeap(const void* addr) {
  return (MappingField(addr, "VmFlags:") + " ").find(" hg ") != std::string::npos;
}

// The huge pages laid in the mapping that holds addr, in KiB.
long HugeKiBAround(const void* addr) {
  return std::atol(MappingField(addr, "AnonHugePages:").c_str());
}

bool HugePagesOffered() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  return std::getline(f, modes) && modes.find("[never]") == std::string::npos;
}

// A page of 8 MB, written a line at a time: no large block freed before
// the read. Each case reads it in a child of its own, where the heap's
// settings stay.
class QfbtoolInputTest : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the heap is glibc's only";
#endif
    if (!HugePagesOffered()) GTEST_SKIP() << "no transparent huge pages";
    std::ofstream out(path_, std::ios::binary);
    const std::string line(79, 'x');
    for (int i = 0; i < 100000; ++i) out << line << '\n';
  }

  TempDir dir_;
  const std::string path_ = dir_.file("board.htm");
};

TEST_F(QfbtoolInputTest, RecordsOfALargePageGoOnHugePages) {
  EXPECT_EXIT(
      {
        qfb::TLines lines;
        if (qfbtool::ReadPageLines(path_, lines, true) != qfbtool::TInputStatus::Read ||
            lines.size() != 100000)
          std::_Exit(2);
        // The next large block of the heap, after the lines' index.
        void* block = std::malloc(100000);
        std::_Exit(OnHugePageHeap(block) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A page of 2 MiB cannot be laid where a 4 KiB one already is: the heap's
// first huge page must start past everything written before the advice,
// wherever the heap's top happened to be.
TEST_F(QfbtoolInputTest, TheHeapsFirstHugePageIsOneWhereverTheTopWas) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // The top of the heap 64 KiB to 1 MiB below a 2 MiB line: where the heap
  // grows from, the young heap's last pages share a huge page's range with
  // the new ones.
  for (const std::uintptr_t below :
       {std::uintptr_t{64} << 10, std::uintptr_t{200} << 10, std::uintptr_t{1} << 20}) {
    EXPECT_EXIT(
        {
#if defined(__GLIBC__)
          mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the filler from the heap
#endif
          const auto top = reinterpret_cast<std::uintptr_t>(std::malloc(64)) + 64;
          const std::uintptr_t line = (top + (std::uintptr_t{1} << 20) + kHuge - 1) & ~(kHuge - 1);
          static void* volatile filler = nullptr;
          filler = std::malloc(line - below - top);
          qfb::TLines lines;
          if (!filler || qfbtool::ReadPageLines(path_, lines, true) != qfbtool::TInputStatus::Read)
            std::_Exit(2);
          // The lines' index sits at the start of the advised heap.
          char* block = static_cast<char*>(std::malloc(100000));
          for (std::size_t i = 0; i < 100000; i += 4096) block[i] = 1;
          std::_Exit(HugeKiBAround(block) >= 2048 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "top " << (below >> 10) << " KiB below a 2 MiB line";
  }
}

}  // namespace
