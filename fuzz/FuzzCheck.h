#pragma once
// What the targets share: the pinned day, the forum address, a check that
// stops the run loudly even in a build without assertions, and a scratch
// file for targets that read files too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "text/DateTime.h"

namespace qfb::fuzz {

inline const std::string kPref = "http://forum.test/";

inline TDateTime PinnedToday() {
  TDateTime d = 0;
  EncodeDate(2008, 1, 20, d);
  return d;
}

#define QFB_FUZZ_CHECK(cond)                                                        \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// One scratch file for the whole run, removed at exit.
inline const std::string& ScratchPath() {
  static std::string path;
  if (path.empty()) {
    char name[] = "/tmp/qfb-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    QFB_FUZZ_CHECK(fd >= 0);
    close(fd);
    path = name;
    std::atexit([] { std::remove(ScratchPath().c_str()); });
  }
  return path;
}

// The input as the scratch file's content; false when it could not be.
inline bool WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (!f) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

}  // namespace qfb::fuzz
