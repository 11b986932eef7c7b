// qfbtool board and topic on the generated 5,000-discussion board and
// 5,000-message topic, beside the in-process parse of the same bytes. The
// tool should stay within 2.5 times the parse (counter x_parse), within 1.3
// times the same steps in-process (x_steps: start-up costs no more than
// that) and within 3 times the file in peak memory (counter peak_per_file).
// Each ratio compares the quickest run of each side, the two sides taking
// turns.
//   build/bin/bench_qfbtool
// Each whole run is also set against a line count of the same file by wc -l
// (counter x_wc, the quickest of 7 counts): the topic should stay within 4
// times it, the board within 2 times.
// With QFBTOOL_BASELINE=/path/to/another/qfbtool the same runs are made with
// that program too, for a before/after in one run; first, both programs read
// the generated pages and the test and fuzz pages, and the pages whose
// outputs are not the same bytes are listed.
// With QFB_BENCH_HUGE_BOARD=N (150000 for the board of issue 28, about 250
// MB) the tool also reads a board of N discussions, beside a line count of
// the same file by wc -l: the tool should stay within 10 times it (counter
// x_wc) and within 1.5 times the file in peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "forum/BoardParser.h"
#include "forum/TopicParser.h"
#include "forumgen/ForumGen.h"
#include "qfbtool/ForumJson.h"
#include "qfbtool/InputFile.h"
#include "text/FileRead.h"
#include "text/TextTools.h"

extern char** environ;

namespace {

using namespace qfb;
using Clock = std::chrono::steady_clock;

const std::string kPrefix = "http://www.lumivore.fr/forum/";

TDateTime FixedToday() { return 46000; }

// The generated pages, written once into a folder removed at exit.
struct TFiles {
  std::string Dir, Board, Topic, Out, Huge;
  TFiles() {
    char tmpl[] = "/tmp/bench_qfbtool_XXXXXX";
    Dir = mkdtemp(tmpl) ? std::string(tmpl) + "/" : std::string("./");
    Board = Dir + "board.htm";
    Topic = Dir + "topic.htm";
    Out = Dir + "out.json";
    gen::TGenForumOptions fo;
    fo.DiscCount = 5000;  // 100 site pages of 50
    Write(Board, gen::BoardFile(gen::GenerateForum(fo), kPrefix, 22, 50));
    gen::TGenTopicOptions to;
    to.MessageCount = 5000;  // 125 site pages of 40
    to.PicPrefix = kPrefix + "pics/";
    Write(Topic, gen::TopicFile(gen::GenerateTopic(to), kPrefix, 4242, 40));
    if (const char* n = std::getenv("QFB_BENCH_HUGE_BOARD"); n && std::atoi(n) > 0) {
      Huge = Dir + "huge.htm";
      gen::TGenForumOptions ho;
      ho.DiscCount = std::atoi(n);
      Write(Huge, gen::BoardFile(gen::GenerateForum(ho), kPrefix, 22, 50));
    }
  }
  ~TFiles() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

const TFiles& Files() {
  static const TFiles files;
  return files;
}

const std::string& Bytes(const std::string& path) {
  static std::string board, topic;
  std::string& b = path == Files().Board ? board : topic;
  if (b.empty()) ReadFileBytes(path, b);
  return b;
}

// From the bytes of the file to the records, splitting included.
std::size_t ParseBoard(const std::string& bytes) {
  TEnrForum forum("22");
  TStringList authors;
  const TLines lines{bytes};
  return ParseBoardLines(forum, lines, kPrefix, authors, FixedToday).DiscCount;
}

std::size_t ParseTopic(const std::string& bytes) {
  TEnrDisc disc;
  TStringList authors;
  const TLines lines{bytes};
  ParseTopicLines(disc, lines, kPrefix, authors, FixedToday);
  SortMessages(disc);
  return disc.Messages.size();
}

std::size_t Parse(const std::string& path) {
  if (path == Files().Huge) {
    TEnrForum forum("22");
    TStringList authors;
    return TakeBoard(forum, ParseBoardFile(path, kPrefix, FixedToday), authors).DiscCount;
  }
  return path == Files().Board ? ParseBoard(Bytes(path)) : ParseTopic(Bytes(path));
}

// The quickest of a few in-process parses, the yardstick of the tool.
double ParseSeconds(const std::string& path) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(Parse(path));
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

void BM_Parse(benchmark::State& state, const std::string& path) {
  const std::string& bytes = Bytes(path);
  std::size_t count = 0;
  for (auto _ : state) count = Parse(path);
  state.counters["records"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

std::size_t ToolSteps(const std::string& path);
constexpr int kRuns = 20;  // of each side, for the board and the topic

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct TBest {
  double Seconds = 1e9, CpuSeconds = 1e9;
  void Take(double seconds, double cpuSeconds) {
    Seconds = std::min(Seconds, seconds);
    CpuSeconds = std::min(CpuSeconds, cpuSeconds);
  }
};

// One in-process run of the tool's steps, taken into the yardstick of the
// whole process (counter x_steps, wanted within 1.3; x_steps_cpu in
// processor time; x_steps_pair the median of each process run against the
// in-process run just before it, steadiest when the machine is shared).
double TimeToolSteps(const std::string& path, TBest& best) {
  const auto t0 = Clock::now();
  const double c0 = CpuSeconds();
  benchmark::DoNotOptimize(ToolSteps(path));
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  best.Take(seconds, CpuSeconds() - c0);
  return seconds;
}

// What the tool does, in-process: read the file as the tool reads it (its
// heap made ready the same way), parse, write the JSON into the same file
// the process writes its standard output to, free the records.
void BM_ToolSteps(benchmark::State& state, const std::string& path) {
  std::size_t written = 0;
  for (auto _ : state) written = ToolSteps(path);
  state.counters["out_MB"] = static_cast<double>(written) / 1e6;
}

std::size_t ToolSteps(const std::string& path) {
  std::FILE* file = std::fopen(Files().Out.c_str(), "wb");
  if (!file) std::abort();
  std::size_t written = 0;
  {
    const qfbtool::JsonOut::Sink sink = qfbtool::FileSink(file);
    qfbtool::JsonOut out(
        [&](std::string_view s) {
          written += s.size();
          return sink(s);
        },
        false);
    TStringList authors;
    if (path != Files().Topic) {  // the huge board too
      TEnrForum forum("22");
      {
        TLines lines;
        qfbtool::ReadPageLines(path, lines, true);
        ParseBoardLines(forum, lines, kPrefix, authors, FixedToday);
      }
      qfbtool::WriteBoardJson(out, forum, authors);
    } else {
      TEnrDisc disc;
      {
        TLines lines;
        qfbtool::ReadPageLines(path, lines, true);
        ParseTopicLines(disc, lines, kPrefix, authors, FixedToday);
      }
      SortMessages(disc);
      qfbtool::WriteTopicJson(out, disc, authors);
    }
    if (!out.Finish()) std::abort();
  }
  std::fclose(file);
  return written;
}

// The programs are started by a small process forked before the pages are
// made: until its exec a child counts the memory of the process it came
// from, and peak memory must be the tool's own, not this program's.
class Launcher final {
 public:
  struct TRun {
    int ok = 0;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system
    long peakKB = 0;
  };

  Launcher() {
    int req[2], resp[2];
    if (pipe(req) != 0 || pipe(resp) != 0) std::abort();
    Pid_ = fork();
    if (Pid_ == 0) {
      close(req[1]);
      close(resp[0]);
      Serve(req[0], resp[1]);
      _exit(0);
    }
    close(req[0]);
    close(resp[1]);
    ToChild_ = req[1];
    FromChild_ = resp[0];
  }
  ~Launcher() {
    close(ToChild_);
    close(FromChild_);
    waitpid(Pid_, nullptr, 0);
  }

  // Runs args[0] with args, its standard output into out.
  TRun Run(const std::vector<std::string>& args, const std::string& out) {
    std::string block = out + '\0';
    for (const auto& a : args) block += a + '\0';
    const auto size = static_cast<std::uint32_t>(block.size());
    TRun r;
    if (!WriteAll(ToChild_, &size, sizeof size) || !WriteAll(ToChild_, block.data(), size) ||
        !ReadAll(FromChild_, &r, sizeof r))
      r.ok = 0;
    return r;
  }

 private:
  static bool WriteAll(int fd, const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
      const ssize_t w = write(fd, c, n);
      if (w <= 0) return false;
      c += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  static bool ReadAll(int fd, void* p, std::size_t n) {
    char* c = static_cast<char*>(p);
    while (n > 0) {
      const ssize_t r = read(fd, c, n);
      if (r <= 0) return false;
      c += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }

  static void Serve(int in, int out) {
    std::uint32_t size = 0;
    while (ReadAll(in, &size, sizeof size)) {
      std::string block(size, '\0');
      if (!ReadAll(in, block.data(), size)) return;
      std::vector<char*> argv;
      for (std::size_t i = 0; i < block.size(); i += std::strlen(&block[i]) + 1)
        argv.push_back(&block[i]);
      const char* outPath = argv.front();
      argv.erase(argv.begin());
      argv.push_back(nullptr);

      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      TRun r;
      const auto t0 = Clock::now();
      pid_t pid = 0;
      int status = 0;
      rusage usage{};
      r.ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
             wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      r.peakKB = usage.ru_maxrss;
      r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      posix_spawn_file_actions_destroy(&actions);
      if (!WriteAll(out, &r, sizeof r)) return;
    }
  }

  pid_t Pid_ = -1;
  int ToChild_ = -1, FromChild_ = -1;
};

Launcher* gLauncher = nullptr;

// The quickest of a few line counts of the file by wc -l, the floor of a
// parse.
double LineCountSeconds(const std::string& path) {
  double best = 1e9;
  for (int i = 0; i < 7; ++i) {
    const Launcher::TRun r = gLauncher->Run({"/usr/bin/wc", "-l", path}, Files().Out);
    if (r.ok) best = std::min(best, r.seconds);
  }
  return best;
}

// The whole program, its output into a file: wall time and peak resident
// memory.
void BM_Process(benchmark::State& state, const std::string& tool, const std::string& command,
                const std::string& path) {
  const double lineCount = LineCountSeconds(path);
  const double parse = ParseSeconds(path);
  TBest steps;
  const double fileMB = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  long peakKB = 0;
  TBest best;
  std::vector<double> pairs;
  for (auto _ : state) {
    // Each process run right after an in-process one: a machine that speeds
    // up or slows down during the benchmark weighs on both sides alike.
    const double stepsSeconds = TimeToolSteps(path, steps);
    const Launcher::TRun r =
        gLauncher->Run({tool, command, path, "--prefix", kPrefix}, Files().Out);
    if (!r.ok) {
      state.SkipWithError("qfbtool failed");
      break;
    }
    state.SetIterationTime(r.seconds);
    best.Take(r.seconds, r.cpuSeconds);
    pairs.push_back(r.seconds / stepsSeconds);
    peakKB = std::max(peakKB, r.peakKB);
  }
  if (state.iterations() == 0) return;
  const double peakMB = static_cast<double>(peakKB) * 1024 / 1e6;
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = peakMB;
  state.counters["peak_per_file"] = peakMB / fileMB;
  state.counters["parse_ms"] = parse * 1e3;
  state.counters["best_ms"] = best.Seconds * 1e3;
  state.counters["steps_ms"] = steps.Seconds * 1e3;
  state.counters["x_parse"] = best.Seconds / parse;
  state.counters["x_steps"] = best.Seconds / steps.Seconds;
  state.counters["x_steps_cpu"] = best.CpuSeconds / steps.CpuSeconds;
  std::nth_element(pairs.begin(), pairs.begin() + pairs.size() / 2, pairs.end());
  state.counters["x_steps_pair"] = pairs[pairs.size() / 2];
  state.counters["wc_ms"] = lineCount * 1e3;
  state.counters["x_wc"] = best.Seconds / lineCount;
}

void Register(const std::string& label, const std::string& tool) {
  for (const char* command : {"board", "topic", "hugeboard"}) {
    const std::string name = command;
    if (name == "hugeboard" && Files().Huge.empty()) continue;
    const std::string path = name == "board"   ? Files().Board
                             : name == "topic" ? Files().Topic
                                               : Files().Huge;
    const std::string run = name == "hugeboard" ? "board" : name;
    benchmark::RegisterBenchmark(
        ("BM_Process/" + name + label).c_str(),
        [tool, run, path](benchmark::State& s) { BM_Process(s, tool, run, path); })
        ->UseManualTime()
        ->Iterations(name == "hugeboard" ? 3 : kRuns)
        ->Unit(benchmark::kMillisecond);
  }
}

// The pages both programs read for the comparison of their outputs, with the
// address prefix each is cut with.
std::vector<std::pair<std::string, std::string>> ComparedPages(const std::string& command) {
  std::vector<std::pair<std::string, std::string>> pages{
      {command == "board" ? Files().Board : Files().Topic, kPrefix}};
  const std::filesystem::path source(QFB_SOURCE_DIR);
  std::error_code ec;
  for (const auto& dir : {source / "tests/data/forum", source / "fuzz/corpus" / command})
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.is_regular_file())
        for (const char* prefix : {"http://forum.test/", "http://forum.test/index.php/"})
          pages.emplace_back(e.path().string(), prefix);
  return pages;
}

std::string FileText(const std::string& path) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  return bytes;
}

// Whether the two programs give the same output (and exit status) for every
// page; the pages that differ are listed.
bool SameOutputs(const std::string& baseline) {
  const std::string a = Files().Dir + "a.json", b = Files().Dir + "b.json";
  std::size_t compared = 0, differ = 0;
  for (const char* command : {"board", "topic"})
    for (const auto& [path, prefix] : ComparedPages(command)) {
      const Launcher::TRun ra =
          gLauncher->Run({QFBTOOL_PATH, command, path, "--prefix", prefix}, a);
      const Launcher::TRun rb = gLauncher->Run({baseline, command, path, "--prefix", prefix}, b);
      ++compared;
      if (ra.ok != rb.ok || FileText(a) != FileText(b)) {
        ++differ;
        std::printf("Output differs from the baseline's: qfbtool %s %s --prefix %s\n", command,
                    path.c_str(), prefix.c_str());
      }
    }
  std::printf("Same outputs as the baseline on %zu of %zu pages\n", compared - differ, compared);
  return differ == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Launcher launcher;  // first, while this process is small
  gLauncher = &launcher;
  benchmark::Initialize(&argc, argv);
  for (const char* command : {"board", "topic"}) {
    const std::string path = std::string(command) == "board" ? Files().Board : Files().Topic;
    benchmark::RegisterBenchmark(("BM_Parse/" + std::string(command)).c_str(),
                                 [path](benchmark::State& s) { BM_Parse(s, path); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ToolSteps/" + std::string(command)).c_str(),
                                 [path](benchmark::State& s) { BM_ToolSteps(s, path); })
        ->Unit(benchmark::kMillisecond);
  }
  Register("", QFBTOOL_PATH);
  if (const char* baseline = std::getenv("QFBTOOL_BASELINE"); baseline && *baseline) {
    SameOutputs(baseline);
    Register("/baseline", baseline);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
