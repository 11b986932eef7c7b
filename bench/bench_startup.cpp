// From launch to the first screen, the reader beside the least a Qt Widgets
// program does (bench/startup/MinimalWindow.cpp, one QMainWindow), launched
// in turn on an X server: the reader's first screen is its main window
// mapped and titled with the forum and its count ("... (86)"), the minimal
// program's its window mapped. Resident memory is read from /proc the moment
// that screen is seen. Counters: the medians of the pairs (reader_ms,
// minimal_ms, reader_MB, minimal_MB) and their ratios x_time and x_memory,
// the goal being 1.5 for both.
//   build/bin/bench_startup
// The reader runs in local mode from a copy of itself in a folder of its own
// with the samples beside it: this build's qfb (built first), or the one
// QFB_STARTUP_READER names, for a before/after. Without DISPLAY the bench
// starts Xvfb itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPairs = 15;
constexpr auto kScreenTimeout = std::chrono::seconds(30);

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// An Xvfb of our own, on the display it chose, when none is given.
class TXServer final {
 public:
  TXServer() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      display_ = d;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                     "0",    "1280x1000x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buf[32] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], buf, sizeof buf - 1) : 0;
    close(fds[0]);
    if (n > 0) display_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
  }
  ~TXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The top-level windows that appear on the display, their mapping and title.
class TWatcher final {
 public:
  explicit TWatcher(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
    netName_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
    xcb_flush(conn_);
    ok_ = true;
  }
  ~TWatcher() {
    if (conn_) xcb_disconnect(conn_);
  }
  bool Ok() const { return ok_; }

  // Waits until a window created since the last call is mapped and its
  // title satisfies want; false after the time-out.
  template <typename Want>
  bool WaitFor(Want want, Clock::time_point deadline) {
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
        Take(e);
        std::free(e);
        for (xcb_window_t w : mapped_)
          if (want(Title(w))) {
            Forget();
            return true;
          }
      }
      if (xcb_connection_has_error(conn_) || Clock::now() > deadline) {
        Forget();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }

  void Take(xcb_generic_event_t* e) {
    switch (e->response_type & 0x7F) {
      case XCB_CREATE_NOTIFY: {
        const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(conn_, c->window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn_);
        created_.insert(c->window);
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
        if (created_.count(m->window)) mapped_.insert(m->window);
        break;
      }
      default: break;  // a title change: read when asked
    }
  }

  std::string Title(xcb_window_t w) {
    for (const auto& [atom, type] :
         {std::pair{netName_, utf8_}, {XCB_ATOM_WM_NAME, XCB_ATOM_STRING}}) {
      auto* r = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, atom, type, 0, 1024),
                                       nullptr);
      std::string title;
      if (r && xcb_get_property_value_length(r) > 0)
        title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<std::size_t>(xcb_get_property_value_length(r)));
      std::free(r);
      if (!title.empty()) return title;
    }
    return {};
  }

  void Forget() {
    created_.clear();
    mapped_.clear();
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t netName_ = 0, utf8_ = 0;
  std::set<xcb_window_t> created_, mapped_;
  bool ok_ = false;
};

long ResidentKB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct TLaunch {
  bool Ok = false;
  double Seconds = 0;
  double MB = 0;
};

// Starts the program on the display, waits for its first screen, measures,
// then ends it (SIGTERM, as a session's end does) and waits for its exit.
template <typename Want>
TLaunch Launch(TWatcher& watcher, const std::string& display, const std::string& program,
               Want want) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(v);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  TLaunch r;
  pid_t pid = -1;
  const auto t0 = Clock::now();
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
    r.Ok = watcher.WaitFor(want, t0 + kScreenTimeout);
    r.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.MB = static_cast<double>(ResidentKB(pid)) * 1024 / 1e6;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The reader's copy and its samples, in local mode, removed at the end.
struct TReaderCopy {
  std::string Dir, Program;
  TReaderCopy() {
    char tmpl[] = "/tmp/bench_startup_XXXXXX";
    if (!mkdtemp(tmpl)) return;
    Dir = std::string(tmpl) + "/";
    Program = Dir + "qfb";
    std::error_code ec;
    const char* other = std::getenv("QFB_STARTUP_READER");
    fs::copy_file(other && *other ? other : QFB_PATH, Program, ec);
    fs::copy(QFB_LOCAL_SAMPLES, Dir + "Local", fs::copy_options::recursive, ec);
    std::ofstream(Dir + "local.txt") << "";
  }
  ~TReaderCopy() {
    std::error_code ec;
    if (!Dir.empty()) fs::remove_all(Dir, ec);
  }
};

void BM_FirstScreen(benchmark::State& state) {
  TXServer x;
  if (x.Display().empty()) {
    state.SkipWithError("no X server (Xvfb not found)");
    return;
  }
  TWatcher watcher(x.Display());
  TReaderCopy reader;
  if (!watcher.Ok() || reader.Dir.empty()) {
    state.SkipWithError("cannot watch the display or copy the reader");
    return;
  }
  const std::regex titled(R"(.* \(\d+\)$)");
  const auto readerReady = [&](const std::string& title) {
    return std::regex_match(title, titled);
  };
  const auto anyWindow = [](const std::string&) { return true; };
  // One pair first, not counted: the files the reader writes at its first
  // exit, and the system's caches, are then as at every later start.
  Launch(watcher, x.Display(), MINIMAL_WINDOW_PATH, anyWindow);
  Launch(watcher, x.Display(), reader.Program, readerReady);

  std::vector<double> readerMs, minimalMs, readerMB, minimalMB;
  for (auto _ : state) {
    const TLaunch m = Launch(watcher, x.Display(), MINIMAL_WINDOW_PATH, anyWindow);
    const TLaunch q = Launch(watcher, x.Display(), reader.Program, readerReady);
    if (!m.Ok || !q.Ok) {
      state.SkipWithError(!m.Ok ? "the minimal window was not seen"
                                : "the reader's titled window was not seen");
      return;
    }
    state.SetIterationTime(q.Seconds);
    readerMs.push_back(q.Seconds * 1e3);
    minimalMs.push_back(m.Seconds * 1e3);
    readerMB.push_back(q.MB);
    minimalMB.push_back(m.MB);
  }
  state.counters["reader_ms"] = Median(readerMs);
  state.counters["minimal_ms"] = Median(minimalMs);
  state.counters["reader_MB"] = Median(readerMB);
  state.counters["minimal_MB"] = Median(minimalMB);
  state.counters["x_time"] = Median(readerMs) / Median(minimalMs);
  state.counters["x_memory"] = Median(readerMB) / Median(minimalMB);
}

BENCHMARK(BM_FirstScreen)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
