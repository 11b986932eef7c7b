/*
 * Starts xvfb-run with dbus-run-session and a shell inside it, and learns the bus address and the
 * display from two files which that shell writes into the temporary folder. The constructor polls
 * for the first file and ends with either an address in Bus_ or a text in Error_. Run hands both
 * values to later commands. The destructor stops the process group before the members go, so the
 * folder is removed last.
 */
#include "support/PrivateDesktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace qfb::test {

namespace {

// Wraps the text in single quotes, within which sh expands nothing. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string FirstLine(const std::string& file) {
  std::string s = ReadAll(file);
  if (const auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  return s;
}

}  // namespace

std::string MissingProgram(std::initializer_list<const char*> programs) {
  const char* path = std::getenv("PATH");
  for (const char* p : programs) {
    bool found = false;
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Cuts PATH at its colons; min turns the npos after the last colon into the end of the string.
    // For "/usr/bin:/bin" at goes 0, 9, 14, and 14 is past the size of 13, which ends the loop.
    for (std::size_t at = 0; !found && at <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      found = access((dirs.substr(at, end - at) + "/" + p).c_str(), X_OK) == 0;
      at = end + 1;
    }
    if (!found) return p;
  }
  return {};
}

TPrivateDesktop::TPrivateDesktop(const std::string& command) {
  if (std::string missing = MissingProgram({"xvfb-run", "Xvfb", "dbus-run-session"});
      !missing.empty()) {
    Error_ = missing + " is not installed";
    return;
  }
  const std::string bus = Dir_.file("bus"), display = Dir_.file("display");
  // The address is written under a temporary name and then renamed, because the constructor waits
  // for the name alone: once the file is there, it holds its whole line.
  const std::string inner = "echo \"$DBUS_SESSION_BUS_ADDRESS\" > " + Quoted(bus + ".tmp") +
                            " && mv " + Quoted(bus + ".tmp") + " " + Quoted(bus) +
                            " && echo \"$DISPLAY\" > " + Quoted(display) + " && " + command;
  // No service files: only what the command starts answers on the bus.
  const std::string config = Dir_.file("bus.conf");
  WriteAll(config,
           "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" +
               Dir_.path() +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n");
  const std::string log = Dir_.file("desktop.log");
  std::vector<std::string> args = {"xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1280x1000x24",
                                   "dbus-run-session",
                                   "--config-file=" + config,
                                   "--",
                                   "sh",
                                   "-c",
                                   inner};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Comes after the open: descriptor 2 copies what 1 is by then, so both streams end in the log
  // that Error_ quotes.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own: the whole desktop is stopped at once.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // 0 makes the child's own pid the number of the group, which is why the destructor can signal
  // -Pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (!started) {
    Error_ = "xvfb-run could not be started";
    return;
  }
  Pid_ = pid;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(bus) && std::chrono::steady_clock::now() < until) {
    if (waitpid(Pid_, nullptr, WNOHANG) == Pid_) {
      // waitpid has reaped the child, so its number may go to another process; -1 keeps the
      // destructor from signalling it.
      Pid_ = -1;
      Error_ = "the desktop ended at once: " + ReadAll(log);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Bus_ = FirstLine(bus);
  Display_ = FirstLine(display);
  // Also reached after 20 seconds without a bus, as a missing file reads as an empty line. Pid_
  // stays set, so the destructor still stops the group.
  if (Bus_.empty()) Error_ = "no session bus came: " + ReadAll(log);
}

TPrivateDesktop::~TPrivateDesktop() {
  if (Pid_ <= 0) return;
  kill(-Pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(Pid_, nullptr, WNOHANG) == Pid_) {
      kill(-Pid_, SIGKILL);  // whatever of the group did not stop
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-Pid_, SIGKILL);
  waitpid(Pid_, nullptr, 0);
}

int TPrivateDesktop::Run(const std::string& command) const {
  const std::string line =
      "DISPLAY=" + Quoted(Display_) + " DBUS_SESSION_BUS_ADDRESS=" + Quoted(Bus_) + " " + command;
  const int rc = std::system(line.c_str());
  // -1 tells that a signal ended the shell or that system itself failed.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace qfb::test
