/*
 * Runs a callable in a forked child and turns the way the child ends into one of four results. The
 * child reports by exit code alone: 0 for true, 1 for false, 2 for an exception. The parent polls
 * for that code and kills the child when time runs out.
 */
#include "support/ChildRun.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qfb::test {

namespace {

// The address space the process holds now, in bytes; 0 when unknown.
unsigned long long AddressSpace() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmSize:", 7) == 0) kb = std::strtoull(line + 7, nullptr, 10);
  std::fclose(f);
  return kb * 1024;
}

}  // namespace

const char* ChildEndName(TChildEnd end) {
  switch (end) {
    case TChildEnd::Passed: return "passed";
    case TChildEnd::Failed: return "failed";
    case TChildEnd::Crashed: return "crashed";
    case TChildEnd::Hung: return "hung";
  }
  return "?";
}

TChildEnd RunInChild(const std::function<bool()>& work, int seconds) {
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return TChildEnd::Crashed;
  if (pid == 0) {
    if (const unsigned long long held = AddressSpace(); held > 0) {
      // With 200 MiB held, the limit is 1224 MiB; beyond it operator new throws, which ends as
      // code 2, a crash.
      const rlimit cap{held + (1ull << 30), held + (1ull << 30)};
      setrlimit(RLIMIT_AS, &cap);
    }
    alarm(static_cast<unsigned>(seconds) + 5);  // even if the parent is gone
    // Never back into the test program: an exception ends the child too.
    int code = 2;
    try {
      code = work() ? 0 : 1;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  for (int waited = 0; waited < seconds * 100; ++waited) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return TChildEnd::Crashed;
      return WEXITSTATUS(status) == 0 ? TChildEnd::Passed : TChildEnd::Failed;
    }
    usleep(10000);
  }
  kill(pid, SIGKILL);
  // Collects the killed child, which would otherwise stay a zombie.
  waitpid(pid, &status, 0);
  return TChildEnd::Hung;
}

}  // namespace qfb::test
