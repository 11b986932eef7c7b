// qfbtool: the reader's parsers and fetch layer from the command line.
// The parsing commands start fast: the commands that need libcurl or SQLite
// live in companion programs, started in their place.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "Command.h"
#include "qfbtool/InputFile.h"
#include "qfbtool/JsonOut.h"
#include "text/TextTools.h"
#include "text/Win1252.h"

namespace qfbtool {

namespace {
// Keeps the table of commands, finds the one named by the first argument and runs it, or replaces
// this process with the companion program that holds it. Commands enter the table through
// CommandRegistrar, and main hands them the arguments after their name. The helpers between are
// what commands use to read options, load input lines and finish their output. Usage errors travel
// as exceptions up to main, which prints them with the command's usage and returns 2.
struct Entry {
  std::string usage;
  CommandFunc run;
};
// The map is built at the first call, so a registrar that runs before main finds it ready,
// whatever order the source files are initialised in.
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> r;
  return r;
}
}  // namespace

// Registering a name twice keeps the later entry.
CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFunc run) {
  Registry()[name] = Entry{usage, std::move(run)};
}

// The first occurrence wins. The argument after it is taken as it stands, even one starting with
// "--"; only an option at the very end has no value and throws.
std::string OptionValue(const Args& args, const std::string& name, const std::string& def) {
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == name) {
      if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
      return args[i + 1];
    }
  return def;
}

bool HasFlag(const Args& args, const std::string& name) {
  for (const auto& a : args)
    if (a == name) return true;
  return false;
}

// valued must list the options that take a value, or their values are taken for positionals: with
// "--db" listed, "--db a.db add t.html" gives "add" and "t.html"; without it, "a.db" comes first.
Args Positionals(const Args& args, const std::vector<std::string>& valued) {
  Args out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0) {
      for (const auto& v : valued)
        if (a == v) {
          // Steps the outer loop's index over the option's value.
          ++i;
          break;
        }
      continue;
    }
    out.push_back(a);
  }
  return out;
}

namespace {

// False means the reason has already been printed, so callers only have to return their exit code.
bool SayInputStatus(const std::string& command, const std::string& path, TInputStatus status) {
  switch (status) {
    case TInputStatus::Read: return true;
    case TInputStatus::NotRegular:
      std::fprintf(stderr, "qfbtool %s: '%s' is not a regular file\n", command.c_str(),
                   path.c_str());
      return false;
    case TInputStatus::Unreadable: break;
  }
  std::fprintf(stderr, "qfbtool %s: cannot read file '%s'\n", command.c_str(), path.c_str());
  return false;
}

}  // namespace

bool ReadInputLines(const std::string& command, const std::string& path, qfb::TLines& lines) {
  return SayInputStatus(command, path, ReadPageLines(path, lines, true));
}

bool ReadInputLines(const std::string& command, const std::string& path,
                    std::vector<std::string>& lines) {
  return SayInputStatus(command, path, ReadPageLines(path, lines, true));
}

std::string Utf8(const std::string& s) { return qfb::ToUtf8(s); }

// Write failures are remembered by JsonOut and surface here, which is why commands need no check
// after each value and end with this call.
int FinishOutput(const std::string& command, JsonOut& out) {
  if (out.Finish()) return 0;
  std::fprintf(stderr, "qfbtool %s: cannot write the output\n", command.c_str());
  return 1;
}

}  // namespace qfbtool

namespace {

// Commands of the companions, and the program that holds each.
const std::map<std::string, const char*>& Companions() {
  static const std::map<std::string, const char*> c = {{"fetch", "qfbtool-fetch"},
                                                       {"pages", "qfbtool-fetch"},
                                                       {"archive", "qfbtool-archive"},
                                                       {"search", "qfbtool-archive"},
                                                       {"picture", "qfbtool-picture"}};
  return c;
}

// Beside this program in the build, in lib/qfb of the prefix once installed.
int RunCompanion(const char* program, char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path dir = self.parent_path();
  // For /usr/bin/qfbtool the places tried are /usr/bin and then /usr/bin/../lib/qfb; the first
  // that holds an executable file of that name is used.
  for (const std::filesystem::path& p : {dir / program, dir / ".." / "lib" / "qfb" / program}) {
    if (access(p.c_str(), X_OK) != 0) continue;
    const std::string path = p.string();
    // Only argv[0] changes: the command name stays in argv[1], where the companion expects to find
    // it. The string behind path has to live until execv has taken it.
    argv[0] = const_cast<char*>(path.c_str());
    execv(path.c_str(), argv);
    // execv returns only when it failed, so reaching this line is the error case; the second place
    // is not tried after that.
    std::fprintf(stderr, "qfbtool: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    return 2;
  }
  std::fprintf(stderr, "qfbtool: %s is missing beside qfbtool\n", program);
  return 2;
}

}  // namespace

static void PrintUsage() {
  std::fprintf(stderr, "usage: qfbtool COMMAND ...\n");
  for (const auto& [name, e] : qfbtool::Registry())
    std::fprintf(stderr, "  qfbtool %s %s\n", name.c_str(), e.usage.c_str());
  // Companion commands registered in this very program were listed above with their full usage,
  // and are left out here.
  for (const auto& [name, program] : Companions())
    if (!qfbtool::Registry().count(name))
      std::fprintf(stderr, "  qfbtool %s ... (\"qfbtool %s\" alone tells how)\n", name.c_str(),
                   name.c_str());
}

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage();
    return 2;
  }
  auto it = qfbtool::Registry().find(argv[1]);
  // The program's own table comes first: one that holds "fetch" itself runs it and does not start
  // a companion.
  if (it == qfbtool::Registry().end() && Companions().count(argv[1]))
    return RunCompanion(Companions().at(argv[1]), argv);
  if (it == qfbtool::Registry().end()) {
    std::fprintf(stderr, "qfbtool: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 2;
  }
  // Skips the program and command names, so a command's first positional is its own first
  // argument.
  qfbtool::Args args(argv + 2, argv + argc);
  try {
    return it->second.run(args);
  } catch (const qfbtool::UsageError& e) {
    std::fprintf(stderr, "qfbtool %s: %s\nusage: qfbtool %s %s\n", argv[1], e.what(), argv[1],
                 it->second.usage.c_str());
    return 2;
  }
}
