#pragma once
// Work that might block on a pipe or eat memory without end, run where it
// cannot take the test program down: in a child process with its memory
// capped, killed when it has not ended in time. Only for test programs
// without threads of their own (fork).
#include <functional>
#include <ostream>

namespace qfb::test {

enum class TChildEnd { Passed, Failed, Crashed, Hung };

const char* ChildEndName(TChildEnd end);
inline void PrintTo(TChildEnd end, std::ostream* os) { *os << ChildEndName(end); }

// work's answer, or how the child ended otherwise (a signal or an exception
// is a crash). The child may allocate about 1 GiB beyond what it holds at
// the fork.
TChildEnd RunInChild(const std::function<bool()>& work, int seconds = 30);

}  // namespace qfb::test
