#pragma once
// What the targets share: the pinned day, the forum address and a check
// that stops the run loudly even in a build without assertions.
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace qfb::fuzz
