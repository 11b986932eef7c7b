#pragma once
// A desktop of the test's own: an X display (Xvfb, through xvfb-run) and a
// session bus (dbus-run-session) on which a command runs, such as a
// notification daemon. The bus starts no service by itself. Everything
// it started is stopped by the destructor.
#include <initializer_list>
#include <string>

#include "support/TempDir.h"

namespace qfb::test {

class TPrivateDesktop final {
 public:
  // command: run by sh on the private display and bus; it should exec the
  // service, whose end ends the desktop.
  explicit TPrivateDesktop(const std::string& command);
  ~TPrivateDesktop();
  TPrivateDesktop(const TPrivateDesktop&) = delete;
  TPrivateDesktop& operator=(const TPrivateDesktop&) = delete;

  // Empty when the desktop runs; else which program is missing or failed,
  // for the test to skip or fail with.
  const std::string& Error() const { return Error_; }
  const std::string& BusAddress() const { return Bus_; }
  const std::string& Display() const { return Display_; }
  // A folder for the test's files, removed with the desktop.
  const TempDir& Dir() const { return Dir_; }
  // Runs a shell command on the desktop's display and bus; its exit code.
  int Run(const std::string& command) const;

 private:
  TempDir Dir_;
  std::string Error_, Bus_, Display_;
  int Pid_ = -1;
};

// The first of these programs that cannot be found in PATH; empty when all
// can.
std::string MissingProgram(std::initializer_list<const char*> programs);

}  // namespace qfb::test
