// qfb-demo-forum: the whole forum, generated from a seed, served on
// 127.0.0.1 for the reader (see DemoUsage for the options).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "demo-forum/DemoCommand.h"

namespace {

qfb::gen::TGenDay LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Written beside and renamed, so that a script polling for it never reads
// half a number.
bool WritePortFile(const std::string& path, int port) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << port << "\n";
    if (!f) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  qfb::demo::TDemoCommand cmd;
  cmd.Options.Log = true;
  std::string error;
  if (!qfb::demo::ParseDemoCommand(std::vector<std::string>(argv + 1, argv + argc), cmd, error)) {
    std::fprintf(stderr, "qfb-demo-forum: %s\n%s", error.c_str(), qfb::demo::DemoUsage().c_str());
    return 2;
  }
  if (cmd.Help) {
    std::printf("%s", qfb::demo::DemoUsage().c_str());
    return 0;
  }
  if (!cmd.TodayGiven) cmd.Options.Today = LocalToday();

  // SIGINT and SIGTERM are taken by one thread with sigwait; blocked here,
  // before any other thread exists, so that every thread inherits the mask.
  // A shell may have started us with them ignored; they stop us all the same.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  qfb::demo::DemoForum forum(cmd.Options);
  const int port = forum.Bind(cmd.Port);
  if (port < 0) {
    std::fprintf(stderr, "qfb-demo-forum: cannot listen on 127.0.0.1:%d\n", cmd.Port);
    return 1;
  }
  if (!cmd.PortFile.empty() && !WritePortFile(cmd.PortFile, port)) {
    std::fprintf(stderr, "qfb-demo-forum: cannot write %s\n", cmd.PortFile.c_str());
    return 1;
  }
  // Its own address, whatever address its pages give.
  std::printf("listening on http://127.0.0.1:%d%s\n", port, cmd.Options.Prefix.c_str());
  std::fflush(stdout);

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    forum.Stop();
  });
  forum.Run();
  // Run may also end on its own (a failing socket): wake the waiter.
  kill(getpid(), SIGTERM);
  waiter.join();
  return 0;
}
